/*
 * Each log line gets the current time of day in front, is shown on the operator's activity list,
 * and is then appended with CR LF to the log file, all under one mutex.
 */
#include "activity_log.h"

#include "common/format.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/platform.h"

#include <cstdio>

namespace tuk {

void ActivityLog::logWRITE(std::string_view text) {
    std::lock_guard<std::mutex> guard(lock_);
    const std::string shown = formatDateTime(clock_.now(), "hh:mm:ss") + " " + std::string(text);
    op_.showActivity(shown);
    const std::string line = shown + "\r\n";
    if (FILE* f = platform::openFile(file_, "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

} // namespace tuk
