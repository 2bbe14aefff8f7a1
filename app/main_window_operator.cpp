// The operator interface of the main window: real dialogs, or the scripted operator of the tests. Called from
// the worker thread of a load or composition, a question waits for the window's thread to answer it, and the
// progress is queued to it with its values.

#include "controls/my_progress_bar.h"
#include "folder_opener.h"
#include "main_window.h"
#include "qt_text.h"
#include "status_bar.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTreeView>

namespace tuk::ui {

namespace {

QString dialogText(const std::string& cp1252) {
    QString text = qs(cp1252);
    text.replace("\r\n", "\n");
    return text;
}

// "description|pattern|..." pairs become Qt name filters; "*.*" means every file.
QString nameFilters(const std::string& filter) {
    const QStringList parts = qs(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == "*.*") p = "*";
        }
        if (patterns.isEmpty()) continue;
        filters << parts[i].trimmed() + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

// File dialogs open in the detail view, large enough for name, size, type and date side by side.
void sizeFileDialog(QFileDialog& dialog, QWidget* window) {
    dialog.setViewMode(QFileDialog::Detail);
    QSize size(960, 600);
    if (const QScreen* screen = window->screen()) size = size.boundedTo(screen->availableSize() * 9 / 10);
    dialog.resize(size);
    if (auto* files = dialog.findChild<QTreeView*>("treeView")) {
        const int name = std::max(200, size.width() - 4 * 130);
        files->header()->resizeSection(0, name);
    }
}

} // namespace

Answer MainWindow::message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) {
    if (onWorker()) {
        Answer answer = Answer::Ok;
        onGui([&] { answer = message(text, title, icon, buttons); });
        return answer;
    }
    if (scripted_) return scripted_->message(text, title, icon, buttons);
    QMessageBox box(isVisible() ? this : nullptr);
    box.setWindowTitle(dialogText(title));
    box.setText(dialogText(text));
    switch (icon) {
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons != Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8("Sì"));
        box.button(QMessageBox::No)->setText("No");
        if (buttons == Buttons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const bool busy = busyDepth_ > 0;
    if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int pressed = box.exec();
    if (busy) QApplication::restoreOverrideCursor();
    if (buttons == Buttons::Ok) return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::vector<std::string> MainWindow::openFiles(const std::string& filter, const std::string& title,
                                               const std::string& startFolder, bool multiple) {
    if (onWorker()) {
        std::vector<std::string> chosen;
        onGui([&] { chosen = openFiles(filter, title, startFolder, multiple); });
        return chosen;
    }
    if (scripted_) return scripted_->openFiles(filter, title, startFolder, multiple);
    QFileDialog dialog(this, dialogText(title), qs(startFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilters(filter));
    sizeFileDialog(dialog, this);
    std::vector<std::string> chosen;
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& f : dialog.selectedFiles())
        chosen.push_back(cp(QDir::toNativeSeparators(f)));
    return chosen;
}

std::string MainWindow::browseFolder(const std::string& title, const std::string& startFolder) {
    if (onWorker()) {
        std::string folder;
        onGui([&] { folder = browseFolder(title, startFolder); });
        return folder;
    }
    if (scripted_) return scripted_->browseFolder(title, startFolder);
    QFileDialog dialog(this, dialogText(title), qs(startFolder));
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    sizeFileDialog(dialog, this);
    QString folder = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                         ? dialog.selectedFiles().constFirst()
                         : QString();
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return cp(folder);
}

void MainWindow::showStatus(int panel, const std::string& text) {
    if (onWorker()) {
        if (panel < 1 || panel >= static_cast<int>(queuedStatus_.size())) return;
        {
            std::lock_guard<std::mutex> guard(queuedLock_);
            queuedStatus_[panel] = text;
        }
        queueShown();
        return;
    }
    if (panel >= 1 && panel < static_cast<int>(coreStatus_.size())) coreStatus_[panel] = qs(text);
    setPanelText(panel, qs(text));
}

// Pending events run at most every kDrainMs while the core works on the window's thread: about twelve times
// a second, often enough for the progress, the counters and the stop key, rarely enough to leave the time
// to the work (each drain with its repaint costs a millisecond or two on a virtual display).
constexpr int kDrainMs = 80;

void MainWindow::showProgress(int minimum, int maximum, int value) {
    if (onWorker()) {
        {
            std::lock_guard<std::mutex> guard(queuedLock_);
            queuedProgress_ = std::array<int, 3>{minimum, maximum, value};
        }
        queueShown();
        return;
    }
    pBAR_->setRange(minimum, maximum, value);
    if (!sinceDrain_.isValid() || sinceDrain_.elapsed() >= kDrainMs) {
        sinceDrain_.start();
        QCoreApplication::processEvents();
    }
}

void MainWindow::showActivity(const std::string& line) {
    if (onWorker()) {
        QMetaObject::invokeMethod(
            this, [this, line] { showActivity(line); }, Qt::QueuedConnection);
        return;
    }
    if (lstMON_->count() > 500) delete lstMON_->takeItem(0);
    lstMON_->addItem(qs(line));
    lstMON_->setCurrentRow(lstMON_->count() - 1);
}

void MainWindow::showPhase(Phase phase) {
    if (onWorker()) return onGui([&] { showPhase(phase); });
    const bool hourglass = phase != Phase::Idle;
    if (hourglass && busyDepth_ == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyDepth_ = 1;
    } else if (!hourglass && busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        busyDepth_ = 0;
    }
    picBATCH_->setVisible(phase == Phase::Letters);
    if (phase == Phase::Letters) picBATCH_->raise();
    // The window turns red while the spool file is moved to its archive.
    const bool archiving = phase == Phase::Archiving;
    if (archiving != alarm_) {
        alarm_ = archiving;
        setBackgroundRed(red_ || alarm_);
        if (alarm_) repaint();
    }
}

void MainWindow::openFolder(const std::string& folder) {
    openWithDesktop(folder, QString::fromUtf8("Impossibile aprire la cartella nel gestore dei file:"),
                    "Cartella non aperta");
}

void MainWindow::openDocument(const std::string& file) {
    openWithDesktop(file, QString::fromUtf8("Impossibile aprire il file con il programma del sistema:"),
                    "File non aperto");
}

void MainWindow::openWithDesktop(const std::string& path, const QString& failure, const char* title) {
    if (onWorker()) return onGui([&] { openWithDesktop(path, failure, title); });
    if (scripted_) scripted_->folderOpened(path);
    const QString name = qs(path);
    auto failed = [window = QPointer<MainWindow>(this), name, failure, title] {
        if (!window) return; // the process reported after the window was gone
        window->message(cp(failure + "\r\n\r\n[" + QDir::toNativeSeparators(name) + "]"), title,
                        Icon::Information, Buttons::Ok);
    };
    if (folderOpener_)
        folderOpener_(name, failed);
    else if (!scripted_)
        openInFileManager(name, failed);
}

void MainWindow::endApplication() {
    if (onWorker()) return onGui([this] { endApplication(); });
    if (scripted_) scripted_->applicationEnded();
    if (endRequested_) return;
    endRequested_ = true;
    // The caller returns first; the process ends from the event loop without the farewell.
    if (isVisible())
        QMetaObject::invokeMethod(
            this, [this] { exitAction_(1); }, Qt::QueuedConnection);
}

} // namespace tuk::ui
