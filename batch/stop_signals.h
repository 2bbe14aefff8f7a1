#pragma once
// SIGTERM and SIGINT (Ctrl+C; on Windows also Ctrl+Break) ask the batch program to stop as the window's stop
// does: a run ends after the current letter with its files and registers written. A second signal ends the
// program at once.

namespace tuk::batch {

void stopOnSignals();
// Whether a stop signal came.
bool stopSignalled();

} // namespace tuk::batch
