/*
 * Runs posted tasks on a fixed set of threads that share one queue under one mutex. The destructor
 * marks the pool closing, drops the tasks not yet taken and joins every thread, so only the tasks
 * already running complete.
 */
#include "compose/worker_pool.h"

namespace tuk {

WorkerPool::WorkerPool(int threads) {
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [this] { return closing_ || !tasks_.empty(); });
            if (closing_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Run outside the lock, so other threads can take tasks and post can queue more meanwhile.
        task();
    }
}

int resolveJobs(int jobs) {
    // Zero or negative asks for one thread per core; hardware_concurrency may report 0, and then
    // one thread is used.
    if (jobs > 0) return jobs;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

} // namespace tuk
