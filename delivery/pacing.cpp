/*
 * Real steady timer, and a sliding 60-second window of send times: waitAt drops expired times
 * before judging, and sent records one.
 */
#include "delivery/pacing.h"

#include <chrono>
#include <thread>

namespace tuk {

namespace {

constexpr double kMinute = 60.0;

} // namespace

double SteadyTimer::seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyTimer::pause(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double MinuteLimit::waitAt(double now) {
    while (!times_.empty() && times_.front() + kMinute <= now)
        times_.pop_front();
    if (perMinute_ == 0 || times_.size() < perMinute_) return 0;
    // With a limit of 2, sends at 10 and 30, and now at 40, the wait is 10 + 60 - 40 = 30 seconds,
    // until the oldest send leaves the window.
    return times_.front() + kMinute - now;
}

void MinuteLimit::sent(double now) {
    if (perMinute_ == 0) return;
    times_.push_back(now);
    while (times_.size() > perMinute_)
        times_.pop_front();
}

} // namespace tuk
