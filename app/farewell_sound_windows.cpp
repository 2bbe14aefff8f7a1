// The farewell sound through the Windows API: no Qt Multimedia on Windows.

#include "farewell.h"

#include <QDir>
#include <windows.h>
// After windows.h:
#include <mmsystem.h>

namespace tuk::ui {

bool playWaveToEnd(const QString& file) {
    const int duration = waveDurationMs(file);
    if (duration < 0) return false;
    const std::wstring name = QDir::toNativeSeparators(file).toStdWString();
    // Played by the system while the window keeps painting; false when there is no sound device.
    if (!PlaySoundW(name.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT)) return false;
    pauseMs(duration);
    return true;
}

} // namespace tuk::ui
