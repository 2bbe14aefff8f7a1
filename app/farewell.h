#pragma once
// Synchronous playback of the farewell sound, and the timed pause that replaces it.

#include <QString>

namespace tuk::ui {

// Plays the wave file to its end and returns true; false at once when it cannot be played.
bool playWaveToEnd(const QString& file);
// Lets the window repaint for `ms` milliseconds without taking user input.
void pauseMs(int ms);
// The length of a RIFF wave file in milliseconds, or -1 when the header is not a wave header.
int waveDurationMs(const QString& file);

} // namespace tuk::ui
