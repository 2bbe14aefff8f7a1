#include "activity_log.h"

#include "common/format.h"
#include "common/fs_name.h"
#include "common/operator.h"

#include <cstdio>

namespace tuk {

void ActivityLog::logWRITE(std::string_view text) {
    op_.showActivity(formatDateTime(clock_.now(), "hh:mm:ss") + " " + std::string(text));
    std::string line = formatDateTime(clock_.now(), "hh:mm:ss") + " " + std::string(text) + "\r\n";
    if (FILE* f = std::fopen(fsPath(file_).c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

} // namespace tuk
