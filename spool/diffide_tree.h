#pragma once
// The DIFFIDE document tree built from the row list, and its ready/total count.

#include "common/format.h"
#include "spool/model.h"

#include <functional>
#include <string>

namespace tuk {

// How the build reports its progress; either member may be empty.
struct TreeHooks {
    std::function<void(int maximum)> range; // progress from 0 to maximum, value 0
    std::function<void(int value)> value;
};

// Rebuilds the tree from the rows (an empty row list leaves an empty tree) and unticks the rows of the
// documents held back: those whose last invoice falls due in the month of `today` or later, and those
// without invoice rows. `today` also stamps the node keys.
void nodesLoadDI(Model& model, const DateTime& today, const TreeHooks& hooks = {});

struct DiffideCount {
    int ready = 0;     // documents with image 3
    int documents = 0; // nodes with children
};
DiffideCount contaDIFFIDE(const Model& model, const TreeHooks& hooks = {});
// Status panel 8: ready "/" documents, both "#,##0".
std::string diffideCountText(const DiffideCount& count, const Regional& regional);

// A due date as the invoice rows write it (d/m/yy, dd/mm/yyyy; also with "." or "-"); false when invalid.
bool parseDueDate(std::string_view text, DateTime& out);

} // namespace tuk
