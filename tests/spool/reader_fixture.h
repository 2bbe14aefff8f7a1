#pragma once
// Loads a fixture of tests/spool/fixtures with one reader, as a window-less load does.

#include "common/format.h"
#include "spool/model.h"
#include "spool/readers.h"

#include <string>
#include <string_view>

namespace tuk::test {

std::string fixturePath(std::string_view name);
std::string readFixture(std::string_view name);

// "DI", "NE", "PR", "SA", "PS", "SA_ASC", "PS_ASC". DIFFIDE also builds its tree on 15/05/2023.
ReadResult readKind(std::string_view kind, std::string_view bytes, Model& model);

// The dump's ROW, REC, NODE and META records.
std::string modelRecords(const Model& model);

inline const DateTime kToday{2023, 5, 15, 10, 30, 0};

} // namespace tuk::test
