#pragma once
// The pace of a sending run: a steady clock to measure and a pause to wait with, so tests run without
// waiting, and the per-minute limit of the server ("limiteMINUTO").

#include <cstddef>
#include <deque>

namespace tuk {

class SendTimer {
public:
    virtual ~SendTimer() = default;
    virtual double seconds() = 0; // steady, from any origin
    virtual void pause(double seconds) = 0;
};

class SteadyTimer final : public SendTimer {
public:
    double seconds() override;
    void pause(double seconds) override;
};

// At most `perMinute` messages in any 60 seconds; a value below 1 sets no limit.
class MinuteLimit {
public:
    explicit MinuteLimit(int perMinute) : perMinute_(perMinute < 1 ? 0 : static_cast<size_t>(perMinute)) {}
    // Seconds to wait at `now` before the next message may go; 0 when it may go now.
    double waitAt(double now);
    // A message went at `now`.
    void sent(double now);

private:
    size_t perMinute_;
    std::deque<double> times_; // the messages of the last 60 seconds
};

} // namespace tuk
