// A reader or composer at work: the lists stay as the run found them, refused commands say so, and the
// operator can stop a composition after the current document.

#include "cell_editor.h"
#include "list_views.h"
#include "main_window.h"
#include "qt_text.h"
#include "status_bar.h"
#include "tab_strip.h"

#include <QApplication>

namespace tuk::ui {

void MainWindow::beginRun() {
    running_ = true;
    stop_ = false;
    picTEXT_->hide(); // an open editor is dropped: the rows stay as they are during the run
    views_->setLocked(true);
    runNote_->clear();
    stopButton_->setEnabled(true);
    stopKey_->setEnabled(true);
}

void MainWindow::endRun() {
    running_ = false;
    views_->setLocked(false);
    stopKey_->setEnabled(false);
    if (closeAfterRun_) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The lists were hidden and shown again: the focus would pass to the next control, the date picker.
    focusList();
}

void MainWindow::guarded(const std::function<void()>& work) {
    std::string reason;
    try {
        work();
        return;
    } catch (const std::exception& e) {
        reason = utf8ToCp1252(e.what());
    } catch (...) {
        reason = "causa sconosciuta";
    }
    if (!viewsCurrent_) afterLoad(showsTree()); // the lists show what the model now holds
    ctx_->logWRITE("    ERRORE IMPREVISTO: " + reason);
    message(W("Operazione non riuscita: ") + reason + "\r\n\r\n" +
                W("I dati già caricati, le spunte e le modifiche restano come sono."),
            "Errore imprevisto", Icon::Error, Buttons::Ok);
}

void MainWindow::showPanelOneNote(const QString& text) {
    setPanelText(1, text);
}

void MainWindow::setPanelText(int panel, const QString& text) {
    if (panel != 1 || !red_) {
        sBAR_->setPanelText(panel, text);
        return;
    }
    const QString note = QString::fromUtf8(kDateNotTodayNote);
    sBAR_->setPanelText(1, text.isEmpty() ? note : text + " - " + note);
}

void MainWindow::showRunNote(const QString& note) {
    runNote_->setText(note);
    const QString activity = coreStatus_[1];
    showPanelOneNote(activity.isEmpty() ? note : activity + " - " + note);
}

void MainWindow::refuseDuringRun() {
    QApplication::beep();
    QString note = QString::fromUtf8("comando non disponibile durante l'elaborazione");
    if (closeAfterRun_) note += QString::fromUtf8("; la finestra si chiuderà al termine");
    showRunNote(note);
}

void MainWindow::requestStop() {
    if (!running_ || stop_) return;
    stop_ = true;
    stopButton_->setEnabled(false);
    showRunNote(QString::fromUtf8("interruzione al termine del documento in corso\u2026"));
}

bool MainWindow::stopRequested() {
    if (scripted_) { // a test's operator acts here, as often as the window's thread would drain its events
        if (scripted_->stopRequested()) stop_ = true;
        const auto now = std::chrono::steady_clock::now();
        if (onWorker() && now - lastScripted_ >= std::chrono::milliseconds(80)) {
            lastScripted_ = now;
            onGui([this] { scripted_->duringRun(); });
        }
    }
    return stop_;
}

void MainWindow::showEmptyState() {
    for (int panel : {kPanelActivity, kPanelDocuments, kPanelRows, kPanelRunDocuments, kPanelDiffide})
        showStatus(panel, "");
    appMODE_ = 0;
    showStatus(kPanelMode, "...");
    sBAR_->panel(7)->setToolTip("spool aperto");
    tGEN_->setTabText(0, "dati");
}

} // namespace tuk::ui
