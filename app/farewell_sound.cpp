// The farewell sound through Qt Multimedia.

#include "farewell.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace tuk::ui {

bool playWaveToEnd(const QString& file) {
    const int duration = waveDurationMs(file);
    // No sound is played when the header gives no duration or there is no audio output.
    if (duration < 0 || QMediaDevices::audioOutputs().isEmpty()) return false;
    QSoundEffect effect;
    effect.setSource(QUrl::fromLocalFile(file));
    // Waits up to 3 s for loading to finish.
    const bool loaded = waitFor(
        [&] { return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error; },
        3000);
    if (!loaded || effect.status() != QSoundEffect::Ready) return false;
    effect.play();
    // Playback must start within 1 s.
    if (!waitFor([&] { return effect.isPlaying(); }, 1000)) return false;
    // Waits for the end with 2 s of slack and returns true even if still playing.
    waitFor([&] { return !effect.isPlaying(); }, duration + 2000);
    return true;
}

} // namespace tuk::ui
