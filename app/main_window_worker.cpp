// The worker thread of loads and compositions: the core runs there while the window's thread keeps
// painting and handling the stop request; what the core shows or asks comes back to the window's thread.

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
    if (error) std::rethrow_exception(error);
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
                f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

} // namespace tuk::ui
