// Commands, modes, tabs, the search switch, the date picker and the notice panel of the main window.

#include "cell_editor.h"
#include "client_area.h"
#include "config/file_helpers.h"
#include "config/options.h"
#include "config/work_paths.h"
#include "controls/frm_info.h"
#include "controls/my_progress_bar.h"
#include "list_views.h"
#include "main_window.h"
#include "notice_panel.h"
#include "qt_text.h"
#include "search_panel.h"
#include "service/compose.h"
#include "spool/diffide_tree.h"
#include "status_bar.h"
#include "tab_strip.h"
#include "twips.h"

namespace tuk::ui {

namespace {
// Finds a kind's export command by object name: the kind's command prefix followed by "EXPORT".
// Callers dereference the result, so an action with that name must exist for every kind they pass.
QAction* exportAction(const MainWindow& w, const KindRow& kind) {
    return w.findChild<QAction*>(QString::fromLatin1(kind.commandPrefix) + "EXPORT");
}
} // namespace

// Looks for the kind whose code equals coME. For the tree kind, its second drop-down item and its
// export command are enabled exactly when the tree has nodes. For other kinds they are only
// switched on, and only when the list has rows, so an empty list leaves them as they were. A match
// returns at once.
void MainWindow::initBUTTONS(const std::string& coME) {
    for (int k = 0; k < kKinds; ++k) {
        const KindRow& row = kindRows()[static_cast<size_t>(k)];
        if (coME != row.code) continue;
        const bool has = row.showsTree ? views_->nodeCount() > 0 : views_->rowCount() > 0;
        // The tree's composer may have nothing left to make: its commands follow the tree.
        if (row.showsTree || has) {
            dropItem(k + 1, 2)->setEnabled(has);
            exportAction(*this, row)->setEnabled(has);
        }
        return;
    }
    // No kind matched: both source views are hidden and emptied, and every kind's commands are
    // disabled.
    views_->lstSRC()->hide();
    views_->tvwSRC()->hide();
    views_->clearRowsAndNodes();
    // Cleared so that the next afterLoad refreshes and reattaches the views instead of returning
    // early.
    viewsCurrent_ = false;
    for (int k = 0; k < kKinds; ++k) {
        dropItem(k + 1, 2)->setEnabled(false);
        exportAction(*this, kindRows()[static_cast<size_t>(k)])->setEnabled(false);
    }
    selectTab(0);
    // The list is shown and raised after the tab switch, so the emptied list ends on top whatever
    // the switch showed.
    views_->lstSRC()->show();
    views_->lstSRC()->raise();
}

void MainWindow::appMODE_NOTIFICA(int moDO, const std::string* file) {
    appMODE_ = moDO;
    picSRC_->fBAR()->setBarValue(1);
    showStatus(kPanelDiffide, "");
    const char* word = modeWord(moDO);
    showStatus(kPanelMode, word ? word : "");
    tGEN_->setTabText(0, word ? word : "???");
    // The loaded file's name, also in modes whose caption does not carry it.
    const std::string& name = file ? *file : ctx_->lblSrcFILE;
    QString tip = "spool aperto";
    if (!name.empty()) tip += " [" + qs(name) + "]";
    sBAR_->panel(7)->setToolTip(tip);
}

// With coME 1 the find action's check is flipped and copied onto tool button 7. With coME 2 the
// state is read from the button instead. Any other value changes nothing. In both handled cases
// the search panel and the action end up agreeing.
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

// Hides every view but the chosen tab's, shows and raises that one, then gives it focus. Tab 0
// shows the tree or the flat list according to the loaded kind, tab 1 the data list, tab 2
// lstMON_, and kRecipientsTab the delivery register. Any other index changes no visibility but
// still refocuses.
void MainWindow::tabChanged(int index) {
    // While closing with the strip already hidden, the switch is ignored, so no view is shown
    // again during shutdown.
    if (!tGEN_->isVisible() && shuttingDown_) return;
    QTreeView* lst = views_->lstSRC();
    QTreeView* tvw = views_->tvwSRC();
    QTreeView* lvw = views_->lvwDATA();
    switch (index) {
    case 0:
        lvw->hide();
        lstMON_->hide();
        picINI_->hide();
        lvwSEND_->hide();
        if (showsTree()) {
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
        lvwSEND_->hide();
        lvw->show();
        lvw->raise();
        break;
    case 2:
        lst->hide();
        lvw->hide();
        picINI_->hide();
        lvwSEND_->hide();
        lstMON_->show();
        lstMON_->raise();
        break;
    case kRecipientsTab:
        lst->hide();
        tvw->hide();
        lvw->hide();
        picINI_->hide();
        lstMON_->hide();
        lvwSEND_->show();
        lvwSEND_->raise();
        break;
    default:
        break;
    }
    focusList();
}

// Picks the current tab's view. On tab 0 that is the tree when it is visible and the list
// otherwise; any index other than 0, 1 and kRecipientsTab falls back to lstMON_. Focus is set only
// on a visible view.
void MainWindow::focusList() {
    if (shuttingDown_ || !views_) return;
    QWidget* view = lstMON_;
    if (tGEN_->currentIndex() == 0)
        view = views_->tvwSRC()->isVisible() ? views_->tvwSRC() : views_->lstSRC();
    else if (tGEN_->currentIndex() == 1)
        view = views_->lvwDATA();
    else if (tGEN_->currentIndex() == kRecipientsTab)
        view = lvwSEND_;
    if (view->isVisible()) view->setFocus(Qt::OtherFocusReason);
}

// Flips between tree and flat list on the first tab: whichever is visible is hidden and the other
// is shown on top.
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

// During a run the picker is put back to the context's date and the change is refused. Otherwise
// the picked date and time are copied into the context, and the window turns red when the date is
// not today or an alarm is raised.
void MainWindow::dateChanged() {
    if (running_) {
        // The letters of the run keep the date they started with.
        const DateTime& d = ctx_->dtpDATA;
        // Signals are blocked so that restoring the value does not call dateChanged again.
        QSignalBlocker block(dtpDATA_);
        dtpDATA_->setDateTime(QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second)));
        refuseDuringRun();
        return;
    }
    const QDateTime v = dtpDATA_->dateTime();
    ctx_->dtpDATA = DateTime{v.date().year(),   v.date().month(),  v.date().day(), v.time().hour(),
                             v.time().minute(), v.time().second(), v.time().msec()};
    // A picked day of yesterday or tomorrow sets red_; only the date counts, never the time of
    // day.
    red_ = v.date() != QDate::currentDate();
    setBackgroundRed(red_ || alarm_);
    const QString designTip = sBAR_->panel(9)->toolTip();
    // The tooltip starts from status panel 9's tooltip and adds the not-today note only while red.
    dtpDATA_->setToolTip(red_ ? designTip + "\n" + QString::fromUtf8(kDateNotTodayNote) +
                                    QString::fromUtf8(" (tasto destro: oggi)")
                              : designTip);
    setPanelText(1, coreStatus_[1]);
}

void MainWindow::setBackgroundRed(bool red) {
    client_->setBackground(red ? QColor(255, 0, 0) : QColor());
}

// During a run the menu checks are reset from the context, undoing the click, and the command is
// refused. A name of "fBAK" toggles archiving; any other name toggles asking. The checks are
// redrawn from the context afterwards.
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
    // Whether "ask" can be changed follows the context's fAskBAKEnabled, not the archiving check.
    action("fAskBAK")->setEnabled(ctx_->fAskBAKEnabled);
}

// The about dialog is modal and refused during a run.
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

// One reader or composer at a time: a command started while another runs (from a drained event) is
// refused, and closing the window waits for the run to end.
class MainWindow::RunGuard {
public:
    // first_ is true only when no run was going. Only such a guard begins the run and, in its
    // destructor, ends it, so a refused inner guard never ends the outer run.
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

// The work runs inside guarded, and only when the guard was not refused. The guard is destroyed as
// the lambda returns, ending the run.
void MainWindow::runCommand(const std::function<void()>& work) {
    guarded([&] {
        RunGuard guard(*this);
        if (!guard.refused()) work();
    });
}

// Returns an empty string when the dialog is cancelled; callers treat that as "do nothing".
std::string MainWindow::chooseSpoolFile(SpoolKind kind) {
    const KindRow& k = kindRow(kind);
    ctx_->logWRITE("    spoolLOAD: sceglie un file (CommonDialog)");
    // With several files chosen (the tree kind may offer that) the first is loaded.
    const std::vector<std::string> chosen =
        fileAPRE(*ctx_, *this, openFilter(*ctx_, k), "", k.openTitle, k.sourceFolder(*ctx_), k.showsTree);
    return chosen.empty() ? std::string() : chosen.front();
}

// Rows the operator has edited are replaced only when the operator agrees.
bool MainWindow::mayReplaceEdits() {
    // Asks only when the model has edits, with No as the default, so pressing Enter keeps the
    // edits.
    return !model_.edited() || message("Le modifiche andranno perse. Continuare?", "Modifiche non salvate",
                                       Icon::Question, Buttons::YesNoDefaultNo) == Answer::Yes;
}

// Each notice is shown in order with an Ok button. An Ended status ends the application only after
// all of them.
void MainWindow::tellLoad(const LoadResult& result) {
    for (const Notice& n : result.notices)
        message(n.text, n.title, n.icon, Buttons::Ok);
    if (result.status == LoadStatus::Ended) endApplication();
}

void MainWindow::runLoad(SpoolKind kind, bool pdfMAKE) {
    runCommand([&] {
        // The file is chosen before anything is cleared: cancelled, the lists and commands stay as they are.
        LoadRequest request{kind, chooseSpoolFile(kind), false, {}};
        if (request.file.empty() || !mayReplaceEdits()) return;
        // With pdfMAKE the load is handed a composer for the same kind, run with autoDIR set.
        if (pdfMAKE) request.compose = [this, kind] { compose(kind, true); };
        const LoadResult result = loadOffThread(request);
        tellLoad(result);
        // Stops here if ending was requested during the load or its notices, so the views are not
        // touched while closing.
        if (endRequested_) return;
        afterLoad(result.showTree);
        // Any status other than Loaded shows the empty state; the commands are updated only for a
        // complete load.
        if (result.status != LoadStatus::Loaded) {
            showEmptyState();
            return;
        }
        initBUTTONS(result.commands);
    });
}

void MainWindow::runLegacy(SpoolKind kind) {
    runLoad(kind, true);
}

// A new notice loads kind PR with no file and newNotice set. Its notices and status are not shown
// or checked.
void MainWindow::runNewNotice() {
    runCommand([&] {
        if (!mayReplaceEdits()) return;
        const LoadResult result = loadOffThread({SpoolKind::PR, {}, true, {}});
        afterLoad(result.showTree);
        initBUTTONS(result.commands);
    });
}

void MainWindow::runExport(SpoolKind kind) {
    runCommand([&] { compose(kind, false); });
}

// False when no kind is loaded.
bool MainWindow::showsTree() const {
    const KindRow* k = loadedKind();
    return k && k->showsTree;
}

// Runs at most once per load. loadOffThread and the no-match path of initBUTTONS clear
// viewsCurrent_, so a composer's call and the later call from runLoad do not refresh twice. The
// source views are switched only when tab 0 is visible and current; otherwise tabChanged chooses
// them later.
void MainWindow::afterLoad(bool showTree) {
    if (viewsCurrent_) return;
    viewsCurrent_ = true;
    views_->setDetached(false);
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

// Mode and caption are set before the views are detached. The views are detached so they do not
// read the model while the worker refills it. The worker writes result through a reference, so
// offThread must finish the work before it returns.
LoadResult MainWindow::loadOffThread(const LoadRequest& request) {
    // The new kind and caption from the load's start, as the lists let go of the model before the worker
    // refills it; they show it again once it is whole.
    const int mode = loadMode(request);
    // A new notice is labelled "nuovo"; otherwise the label is what soloFILE gives for the chosen
    // path.
    const std::string file = request.newNotice ? std::string("nuovo") : soloFILE(request.file);
    setWindowTitle(qs(loadCaption(*ctx_, request)));
    appMODE_NOTIFICA(mode, &file);
    viewsCurrent_ = false;
    views_->setDetached(true);
    LoadResult result;
    offThread([&] { result = tuk::load(*ctx_, model_, request); });
    return result;
}

// Brings the views up to date on the window's thread, gets the output folder, and composes off the
// thread. Problems are then reported and the delivery register is kept on the window's thread.
// Ending the application and opening the folder come last, so the register is kept first.
void MainWindow::compose(SpoolKind kind, bool autoDIR) {
    // A composer called from a load finds the views not yet showing the new model.
    onGui([&] { afterLoad(kindRow(kind).showsTree); });
    // The folder browser, when it is needed, opens on the window's thread.
    const std::string folder = runFolder(
        *ctx_, kind, autoDIR, [this](const std::string& start) { return selOutFOLDER(*ctx_, *this, start); });
    RunResult result;
    offThread([&] { result = tuk::compose(*ctx_, model_, {kind, folder}); });
    onGui([&] {
        for (const Problem& p : result.problems)
            message(p.text, p.title, p.icon, Buttons::Ok);
        afterRunForDelivery(kindRow(kind), result);
    });
    if (result.outcome == RunOutcome::Ended) endApplication();
    if (result.openFolder) openFolder(result.folder);
}

void MainWindow::refreshDiffideCount() {
    showStatus(kPanelDiffide, diffideCountText(contaDIFFIDE(model_), ctx_->regional));
}

} // namespace tuk::ui
