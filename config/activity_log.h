#pragma once
// `logWRITE`: one time-stamped line into the activity log file and onto the operator's activity list.

#include <mutex>
#include <string>
#include <string_view>

namespace tuk {

class Clock;
class Operator;

inline constexpr const char* kLogFileName = "Tuk_SpoolManager_BRIX.log";

class ActivityLog {
public:
    // `file` is the full name of the log file; it is opened, appended and closed on every line.
    ActivityLog(std::string file, const Clock& clock, Operator& op)
        : file_(std::move(file)), clock_(clock), op_(op) {}

    // The line still reaches the operator's list when the file cannot be written. Lines written from
    // several threads follow each other whole.
    void logWRITE(std::string_view text);

    const std::string& file() const { return file_; }

private:
    std::string file_;
    const Clock& clock_;
    Operator& op_;
    std::mutex lock_;
};

} // namespace tuk
