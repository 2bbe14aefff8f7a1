#pragma once
// A fixed set of threads that run posted tasks in posting order of start. Destroying the pool drops the
// tasks not yet started and waits for the running ones.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tuk {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The task must not throw.
    void post(std::function<void()> task);

private:
    void work();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// Threads for `jobs`: 0 is one per processor core (at least 1).
int resolveJobs(int jobs);

} // namespace tuk
