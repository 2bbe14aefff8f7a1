#pragma once
// Synchronous playback of the farewell sound, and the timed pause that replaces it.

#include <QString>
#include <functional>

namespace tuk::ui {

// Plays the wave file to its end and returns true; false at once when it cannot be played. Qt Multimedia
// plays it (farewell_sound.cpp); on Windows the system does (farewell_sound_windows.cpp).
bool playWaveToEnd(const QString& file);
// Runs the event loop, without user input, until `done` is true (then true) or `ms` have passed (false).
bool waitFor(const std::function<bool()>& done, int ms);
// Lets the window repaint for `ms` milliseconds without taking user input.
void pauseMs(int ms);
// The length of a RIFF wave file in milliseconds, or -1 when the header is not a wave header.
int waveDurationMs(const QString& file);

} // namespace tuk::ui
