// Commands, modes, tabs, the search switch, the date picker and the notice panel of the main window.

#include "cell_editor.h"
#include "client_area.h"
#include "compose/compose_kind.h"
#include "config/options.h"
#include "controls/frm_info.h"
#include "controls/my_progress_bar.h"
#include "list_views.h"
#include "main_window.h"
#include "notice_panel.h"
#include "qt_text.h"
#include "search_panel.h"
#include "spool/diffide_tree.h"
#include "spool/load_frame.h"
#include "status_bar.h"
#include "tab_strip.h"
#include "twips.h"

namespace tuk::ui {

namespace {
const char* const kKindCodes[] = {"PS", "SA", "DI", "NE", "PR"};
const char* const kExportItems[] = {"psEXPORT", "saEXPORT", "daEXPORT", "neEXPORT", "prEXPORT"};

} // namespace

void MainWindow::initBUTTONS(const std::string& coME) {
    for (int k = 0; k < kKinds; ++k) {
        if (coME != kKindCodes[k]) continue;
        const bool has = k == static_cast<int>(Kind::DI) ? views_->nodeCount() > 0 : views_->rowCount() > 0;
        if (k == static_cast<int>(Kind::DI)) {
            dropItem(3, 2)->setEnabled(has);
            action("daEXPORT")->setEnabled(has);
        } else if (has) {
            dropItem(k + 1, 2)->setEnabled(true);
            action(kExportItems[k])->setEnabled(true);
        }
        return;
    }
    views_->lstSRC()->hide();
    views_->tvwSRC()->hide();
    views_->clearRowsAndNodes();
    viewsCurrent_ = false;
    for (int k = 0; k < kKinds; ++k) {
        dropItem(k + 1, 2)->setEnabled(false);
        action(kExportItems[k])->setEnabled(false);
    }
    selectTab(0);
    views_->lstSRC()->show();
    views_->lstSRC()->raise();
}

void MainWindow::appMODE_NOTIFICA(int moDO) {
    picSRC_->fBAR()->setBarValue(1);
    ctx_->setStatusText(8, "");
    const char* word = modeWord(moDO);
    ctx_->setStatusText(7, word ? word : "");
    tGEN_->setTabText(0, word ? word : "???");
    // The loaded file's name, also in modes whose caption does not carry it.
    QString tip = "spool aperto";
    if (!ctx_->lblSrcFILE.empty()) tip += " [" + qs(ctx_->lblSrcFILE) + "]";
    sBAR_->panel(7)->setToolTip(tip);
}

void MainWindow::setVEDI(int coME) {
    QAction* find = action("fFIND");
    bool shown;
    if (coME == 1) {
        shown = !find->isChecked();
        toolButton(7)->setChecked(shown);
    } else if (coME == 2) {
        shown = toolButton(7)->isChecked();
    } else {
        return;
    }
    cercaVEDI(shown);
    find->setChecked(shown);
}

void MainWindow::selectTab(int index) {
    tGEN_->selectTab(index);
}

void MainWindow::tabChanged(int index) {
    if (!tGEN_->isVisible() && shuttingDown_) return;
    QTreeView* lst = views_->lstSRC();
    QTreeView* tvw = views_->tvwSRC();
    QTreeView* lvw = views_->lvwDATA();
    switch (index) {
    case 0:
        lvw->hide();
        lstMON_->hide();
        picINI_->hide();
        if (ctx_->appMODE == 4) {
            lst->hide();
            tvw->show();
            tvw->raise();
        } else {
            tvw->hide();
            lst->show();
            lst->raise();
        }
        break;
    case 1:
        lst->hide();
        lstMON_->hide();
        picINI_->hide();
        lvw->show();
        lvw->raise();
        break;
    case 2:
        lst->hide();
        lvw->hide();
        picINI_->hide();
        lstMON_->show();
        lstMON_->raise();
        break;
    default:
        break;
    }
    focusList();
}

void MainWindow::focusList() {
    if (shuttingDown_ || !views_) return;
    QWidget* view = lstMON_;
    if (tGEN_->currentIndex() == 0)
        view = views_->tvwSRC()->isVisible() ? views_->tvwSRC() : views_->lstSRC();
    else if (tGEN_->currentIndex() == 1)
        view = views_->lvwDATA();
    if (view->isVisible()) view->setFocus(Qt::OtherFocusReason);
}

void MainWindow::swapDiffideViews() {
    QTreeView* lst = views_->lstSRC();
    QTreeView* tvw = views_->tvwSRC();
    if (tvw->isVisible()) {
        tvw->hide();
        lst->show();
        lst->raise();
    } else {
        lst->hide();
        tvw->show();
        tvw->raise();
    }
}

void MainWindow::dateChanged() {
    if (running_) {
        // The letters of the run keep the date they started with.
        const DateTime& d = ctx_->dtpDATA;
        QSignalBlocker block(dtpDATA_);
        dtpDATA_->setDateTime(QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second)));
        refuseDuringRun();
        return;
    }
    const QDateTime v = dtpDATA_->dateTime();
    ctx_->dtpDATA = DateTime{v.date().year(),   v.date().month(),  v.date().day(), v.time().hour(),
                             v.time().minute(), v.time().second(), v.time().msec()};
    red_ = v.date() != QDate::currentDate();
    setBackgroundRed(red_ || alarm_);
    const QString designTip = sBAR_->panel(9)->toolTip();
    dtpDATA_->setToolTip(red_ ? designTip + "\n" + QString::fromUtf8(kDateNotTodayNote) +
                                    QString::fromUtf8(" (tasto destro: oggi)")
                              : designTip);
    setPanelText(1, qs(ctx_->status[1].text));
}

void MainWindow::setBackgroundRed(bool red) {
    client_->setBackground(red ? QColor(255, 0, 0) : QColor());
}

void MainWindow::toggleCheck(const char* name) {
    if (running_) {
        applyArchiveChecks();
        refuseDuringRun();
        return;
    }
    if (std::string_view(name) == "fBAK")
        toggleArchiving(*ctx_);
    else
        toggleAsking(*ctx_);
    applyArchiveChecks();
}

void MainWindow::applyArchiveChecks() {
    action("fBAK")->setChecked(ctx_->fBAK);
    action("fAskBAK")->setChecked(ctx_->fAskBAK);
    action("fAskBAK")->setEnabled(ctx_->fAskBAKEnabled);
}

void MainWindow::openAbout() {
    if (running_) {
        refuseDuringRun();
        return;
    }
    FrmInfo about(userLabel(), this);
    about.exec();
}

void MainWindow::msgSHOW(const QString& coSA, const QString& tmTIME, const QString& tmFILE, int quaNTO) {
    picMSG_->msgSHOW(coSA, tmTIME, tmFILE, quaNTO);
}

void MainWindow::hideMSG() {
    picMSG_->hideMSG();
}

// ---- reader and composer commands ----

namespace {
SpoolKind spoolKind(Kind kind) {
    switch (kind) {
    case Kind::PS:
        return SpoolKind::PS;
    case Kind::SA:
        return SpoolKind::SA;
    case Kind::DI:
        return SpoolKind::DI;
    case Kind::NE:
        return SpoolKind::NE;
    case Kind::PR:
        return SpoolKind::PR;
    }
    return SpoolKind::PS;
}
} // namespace

// One reader or composer at a time: a command started while another runs (from a drained event) is
// refused, and closing the window waits for the run to end.
class MainWindow::RunGuard {
public:
    explicit RunGuard(MainWindow& w) : w_(w), first_(!w.running_) {
        if (first_)
            w_.beginRun();
        else
            w_.refuseDuringRun();
    }
    ~RunGuard() {
        if (first_) w_.endRun();
    }
    bool refused() const { return !first_; }

private:
    MainWindow& w_;
    bool first_;
};

void MainWindow::runCommand(const std::function<void()>& work) {
    guarded([&] {
        RunGuard guard(*this);
        if (!guard.refused()) work();
    });
}

void MainWindow::runLoad(Kind kind, bool pdfMAKE, bool resetFirst) {
    runCommand([&] {
        // The reader resets the commands and lists once a file is chosen; cancelled, it leaves them as they
        // are.
        const LoadResult result = spoolLoad(*ctx_, model_, spoolKind(kind), true, pdfMAKE,
                                            [this, kind](bool autoDIR) { compose(kind, autoDIR); });
        if (endRequested_) return;
        afterLoad(result.showTree);
        if (result.status == LoadStatus::Cancelled) return;
        if (result.status != LoadStatus::Loaded) {
            showEmptyState();
            return;
        }
        if (resetFirst && result.documents > 0) initBUTTONS(kKindCodes[static_cast<int>(kind)]);
    });
}

void MainWindow::runLegacy(Kind kind) {
    runCommand([&] {
        const SpoolKind legacy = kind == Kind::PS ? SpoolKind::PS_ASC : SpoolKind::SA_ASC;
        const LoadResult result = spoolLoad(*ctx_, model_, legacy, true, true,
                                            [this, kind](bool autoDIR) { compose(kind, autoDIR); });
        if (endRequested_) return;
        afterLoad(result.showTree);
        if (result.status != LoadStatus::Loaded && result.status != LoadStatus::Cancelled) showEmptyState();
    });
}

void MainWindow::runNewNotice() {
    runCommand([&] {
        const LoadResult result = spoolNewPR(*ctx_, model_);
        afterLoad(result.showTree);
    });
}

void MainWindow::runExport(Kind kind) {
    runCommand([&] { compose(kind, false); });
}

void MainWindow::afterLoad(bool showTree) {
    if (viewsCurrent_) return;
    viewsCurrent_ = true;
    views_->refresh();
    QTreeView* lst = views_->lstSRC();
    QTreeView* tvw = views_->tvwSRC();
    if (tGEN_->isVisible() && tGEN_->currentIndex() == 0) {
        if (showTree) {
            lst->hide();
            tvw->show();
            tvw->raise();
        } else {
            tvw->hide();
            lst->show();
            lst->raise();
        }
    }
    views_->fitColumnsWhenShown(lst);
    views_->fitColumnsWhenShown(views_->lvwDATA());
}

void MainWindow::compose(Kind kind, bool autoDIR) {
    // A composer called from a load finds the views not yet showing the new model.
    afterLoad(ctx_->appMODE == 4);
    static constexpr SpoolKind kSpoolKinds[] = {SpoolKind::PS, SpoolKind::SA, SpoolKind::DI, SpoolKind::NE,
                                                SpoolKind::PR};
    composeKind(*ctx_, model_, kSpoolKinds[static_cast<int>(kind)], autoDIR);
}

void MainWindow::refreshDiffideCount() {
    ctx_->setStatusText(8, diffideCountText(contaDIFFIDE(model_), ctx_->regional));
}

} // namespace tuk::ui
