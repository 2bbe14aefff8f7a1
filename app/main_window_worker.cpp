// The worker thread of loads and compositions: the core runs there while the window's thread keeps
// painting and handling the stop request; what the core shows or asks comes back to the window's thread.

#include "controls/my_progress_bar.h"
#include "main_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <exception>

namespace tuk::ui {

void MainWindow::offThread(const std::function<void()>& work) {
    if (onWorker()) { // a composition started by a load already runs there
        work();
        return;
    }
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(
            this, [] {}, Qt::QueuedConnection); // wakes the loop below
    });
    // Not a QEventLoop: a request to end the application leaves every event loop, and this one must go on
    // until the worker has ended.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
    QCoreApplication::processEvents(); // what the worker showed last
    flushShown();
    if (error) std::rethrow_exception(error);
}

// Often enough for counters and the progress bar to move, rarely enough to leave both cores to the work.
constexpr auto kShownMs = std::chrono::milliseconds(50);

void MainWindow::queueShown() {
    const auto now = std::chrono::steady_clock::now();
    if (flushQueued_ || now - lastQueued_ < kShownMs) return;
    lastQueued_ = now;
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { flushShown(); }, Qt::QueuedConnection);
}

void MainWindow::flushShown() {
    flushQueued_ = false;
    std::array<std::optional<std::string>, 10> texts;
    std::optional<std::array<int, 3>> progress;
    {
        std::lock_guard<std::mutex> guard(queuedLock_);
        texts.swap(queuedStatus_);
        progress.swap(queuedProgress_);
    }
    for (size_t panel = 1; panel < texts.size(); ++panel)
        if (texts[panel]) showStatus(static_cast<int>(panel), *texts[panel]);
    if (progress) pBAR_->setRange((*progress)[0], (*progress)[1], (*progress)[2]);
}

void MainWindow::onGui(const std::function<void()>& f) {
    if (!onWorker()) {
        f();
        return;
    }
    // What `f` throws goes on from the worker, as it would have from a call on the window's thread.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                flushShown(); // what the operator sees first, as it stood when the core asked
                f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

} // namespace tuk::ui
