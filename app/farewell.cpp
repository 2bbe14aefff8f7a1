/*
 * Helpers for the farewell sound. waveDurationMs walks the RIFF chunk list to find the byte rate
 * and the data size. waitFor runs short event loops without user input until a condition holds or
 * time runs out. pauseMs is waitFor with a condition that never holds.
 */
#include "farewell.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QtEndian>

namespace tuk::ui {

int waveDurationMs(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return -1;
    quint32 byteRate = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8) break;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = f.read(std::min<quint32>(size, 64));
            // The byte rate is at offset 8 of the fmt chunk; only its first 64 bytes are read and
            // the rest is skipped.
            if (fmt.size() >= 12) byteRate = qFromLittleEndian<quint32>(fmt.constData() + 8);
            if (size > 64) f.skip(size - 64);
        } else if (chunk.startsWith("data")) {
            if (byteRate == 0) return -1;
            const qint64 available = std::min<qint64>(size, f.size() - f.pos());
            // The data size is capped to the bytes left in the file; e.g. 441000 bytes at 176400
            // per second gives 2500 ms.
            return static_cast<int>(available * 1000 / byteRate);
        } else {
            // Other chunks are skipped along with their padding byte for odd sizes.
            f.skip(size + (size & 1));
        }
    }
    return -1;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0) return false;
        QEventLoop loop;
        // Wakes at least every 10 ms to recheck done.
        QTimer::singleShot(std::min<qint64>(left, 10), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

void pauseMs(int ms) {
    waitFor([] { return false; }, ms);
}

} // namespace tuk::ui
