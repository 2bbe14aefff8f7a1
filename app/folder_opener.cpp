/*
 * Tries the platform's own folder opener first. Failing that, it starts xdg-open as a process the
 * window does not own, or falls back to QDesktopServices. Failures are reported through `failed`,
 * asynchronously for the process.
 */
#include "folder_opener.h"

#include "common/platform.h"
#include "qt_text.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tuk::ui {

void openInFileManager(const QString& folder, const std::function<void()>& failed) {
    if (platform::openFolder(cp(folder))) return; // Windows: the shell shows it
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) failed();
        return;
    }
    // Not owned by the window: closing the program must not end the file manager.
    auto* process = new QProcess;
    // A crash or a nonzero exit counts as failure; the process deletes itself when finished.
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus how) {
                         if (how != QProcess::NormalExit || code != 0) failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         // Only a failure to start is reported here; every other outcome arrives
                         // through finished.
                         if (error != QProcess::FailedToStart) return;
                         failed();
                         process->deleteLater();
                     });
    // Null devices keep the opener off the program's own streams.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(opener, {folder});
}

} // namespace tuk::ui
