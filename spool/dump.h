#pragma once
// A plain-text picture of a loaded model, one record a line, fields separated by TAB, texts as their
// Windows-1252 bytes, indexes from 1, ticks 0 or 1:
//
//   ROW    index tick code text
//   REC    index col0 ... col8
//   NODE   index depth image tick key6 text     (depth 0: document node, 1: its children)
//   META   line
//   STATUS panel text                           (panels 1, 2, 3 and 8)
//   MODE   appMODE

#include "spool/model.h"

#include <array>
#include <ostream>
#include <string>

namespace tuk {

struct DumpStatus {
    std::array<std::string, 4> panels; // texts of panels 1, 2, 3 and 8
    int appMODE = 0;
};

void writeDump(std::ostream& out, const Model& model, const DumpStatus& status);
std::string dumpText(const Model& model, const DumpStatus& status);

} // namespace tuk
