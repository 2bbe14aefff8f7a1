/*
 * Installs one handler for SIGINT, SIGTERM and, where defined, SIGBREAK. The handler sets a shared
 * flag, which stopSignalled reads, and resets that signal to its default action.
 */
#include "stop_signals.h"

#include <atomic>
#include <csignal>

namespace tuk::batch {

namespace {

// Atomic, so the handler's store and a reader's load never race.
std::atomic<bool> signalled{false};

extern "C" void onStopSignal(int number) {
    signalled.store(true);
    std::signal(number, SIG_DFL); // the next one ends the program
}

} // namespace

void stopOnSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
#ifdef SIGBREAK
    std::signal(SIGBREAK, onStopSignal);
#endif
}

bool stopSignalled() {
    return signalled.load();
}

} // namespace tuk::batch
