#pragma once
// `rMAIN`: the main window. It shows the core's state and implements the operator interface with real
// dialogs; tests hand it a scripted operator for the questions.

#include "common/format.h"
#include "common/operator.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "delivery/address_book.h"
#include "delivery/register.h"
#include "delivery/send_run.h"
#include "service/kinds.h"
#include "service/load.h"
#include "spool/list_ops.h"
#include "spool/model.h"
#include "window_script.h"

#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tuk::ui {

class MyProgressBar;
class NoticePanel;
class StatusBar;
class TabStrip;
class SearchPanel;
class CellEditor;
class ListViews;
class ClientArea;
class PasswordStore;
class RegisterModel;

// The current kinds, in the order of the menus and the toolbar.
inline constexpr int kKinds = kCurrentKinds;

// The tab of the delivery register, "recapiti".
inline constexpr int kRecipientsTab = 3;

// Said by the date picker's tool tip and after status panel 1 while the documents' date is not today.
inline constexpr const char* kDateNotTodayNote = "data dei documenti diversa da oggi";

class MainWindow : public QMainWindow, public Operator, public PathDialogs {
    Q_OBJECT
public:
    // `appPath` is the program folder; `commandLine` the whole command line as typed.
    MainWindow(const QString& appPath, const QString& commandLine, QWidget* parent = nullptr);
    ~MainWindow() override;

    Context& context() { return *ctx_; }
    Model& model() { return model_; }

    // Start-up from its second step; false when a missing settings file ended the application.
    bool startup();

    // Questions (messages, dialogs) go to `scripted` instead of real dialogs, and it sees the folders opened
    // and the end asked for; null restores.
    void setScriptedOperator(WindowScript* scripted) { scripted_ = scripted; }
    // What ends the process; QCoreApplication::exit unless replaced (tests).
    void setExitAction(std::function<void(int)> action) { exitAction_ = std::move(action); }
    // The pause used when no farewell sound plays (2000 ms).
    void setFarewellPause(int ms) { farewellPauseMs_ = ms; }
    // What opens a folder in the file manager; it calls `failed` when the folder could not be shown.
    using FolderOpener = std::function<void(const QString& folder, std::function<void()> failed)>;
    void setFolderOpener(FolderOpener opener) { folderOpener_ = std::move(opener); }
    bool endRequested() const { return endRequested_; }

    // PathDialogs
    std::vector<std::string> openFiles(const std::string& filter, const std::string& title,
                                       const std::string& startFolder, bool multiple) override;
    std::string browseFolder(const std::string& title, const std::string& startFolder) override;

    // Operator
    Answer message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override;
    void showStatus(int panel, const std::string& text) override;
    void showProgress(int minimum, int maximum, int value) override;
    void showActivity(const std::string& line) override;
    void showPhase(Phase phase) override;
    bool stopRequested() override;

    // Opens a folder in the file manager, without waiting; a message names it when that fails.
    void openFolder(const std::string& folder);
    // Opens a file with the system's program for it (a PDF viewer), in the same way.
    void openDocument(const std::string& file);
    // Ends the application from the event loop, without the farewell; the caller returns first.
    void endApplication();

    // Commands and modes.
    void initBUTTONS(const std::string& coME);
    // The loaded kind's mode (`appMODE`, 0: nothing loaded) on the panels and the first tab; `file` names the
    // spool in panel 7's tip (default: the loaded one).
    void appMODE_NOTIFICA(int moDO, const std::string* file = nullptr);
    int appMode() const { return appMODE_; }
    void setVEDI(int coME);
    void selectTab(int index);
    void swapDiffideViews();
    // The search panel.
    void cercaVEDI(bool coME);
    void cercaTESTO(bool coME);
    void nascondiCERCA();

    // The cell editor over lstSRC.
    void lvwAnyEDIT();
    void lvwAnySAVE();
    void lvwAnyHIDE();

    void msgSHOW(const QString& coSA, const QString& tmTIME, const QString& tmFILE, int quaNTO);
    void hideMSG();

    // The layout pass.
    void layoutWindow();
    // The search panel `gap` right of toolbar button 7 and `gap` from the top, kept inside the window.
    void placeSearchPanel(int gap);
    // Keyboard focus to the view of the current tab (after a load, a tab change, a closed panel).
    void focusList();

    // Runs a call into the core; an exception it throws (no memory for a huge spool, a missing setting)
    // becomes a message with its reason and a line in the activity log, and the window goes on with what
    // the model holds.
    void guarded(const std::function<void()>& work);

    // A reader or composer is running: the lists take no ticks or edits, commands are refused.
    bool running() const { return running_; }
    // Asks the running composition to end after the current document (Esc, the busy panel's button).
    void requestStop();
    QPushButton* stopButton() const { return stopButton_; }
    QLabel* runNote() const { return runNote_; }

    // Shutdown steps 1 to 7; runs once, from the close event.
    void shutdown();
    // The farewell picture and sound for the command line and `endSHOW`.
    struct Farewell {
        QString picture, sound;
    };
    Farewell farewellFiles() const;

    QAction* action(const char* name) const;
    QToolButton* toolButton(int number) const { return buttons_.at(number - 1); }
    QAction* dropItem(int button, int item) const;
    StatusBar* statusPanels() const { return sBAR_; }
    TabStrip* tabStrip() const { return tGEN_; }
    ListViews* views() const { return views_; }
    SearchPanel* searchPanel() const { return picSRC_; }
    CellEditor* cellEditor() const { return picTEXT_; }
    NoticePanel* noticePanel() const { return picMSG_; }
    QDateTimeEdit* datePicker() const { return dtpDATA_; }
    QListWidget* activityList() const { return lstMON_; }
    bool backgroundRed() const { return red_ || alarm_; }
    MyProgressBar* pBAR() const { return pBAR_; }
    QString userLabel() const;
    // The "recapiti" tab: the delivery register of the kind last sent, planned or opened.
    QTreeView* sendList() const { return lvwSEND_; }
    RegisterModel* registerModel() const { return sendModel_; }
    PasswordStore& passwords() { return *passwords_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildViews();
    void buildPanels();
    void wireCommands();
    void wireLists();
    bool listEvent(QObject* watched, QEvent* event);
    bool isDatePickerPart(QObject* watched) const;
    // Status panel 7 shows no mode word: its design text or nothing.
    bool nothingLoaded();

    // A command that runs a reader or composer: one at a time (refused while another runs), through
    // `guarded`.
    void runCommand(const std::function<void()>& work);
    void runLoad(SpoolKind kind, bool pdfMAKE);
    // Runs `work` (a load or a composition of the core) on a worker thread while the window goes on
    // painting and taking the stop request; returns once it has ended, rethrowing what it threw.
    void offThread(const std::function<void()>& work);
    // Runs `f` on the window's thread: at once there, else waiting for it from the worker.
    void onGui(const std::function<void()>& f);
    bool onWorker() const { return std::this_thread::get_id() != guiThread_; }
    // From the worker: asks the window's thread to show the queued panels and progress, at most every
    // kShownMs. On the window's thread: shows them.
    void queueShown();
    void flushShown();
    // The open dialog of the kind; empty when cancelled or when the operator keeps the edited rows.
    std::string chooseSpoolFile(SpoolKind kind);
    bool mayReplaceEdits();
    // Shows a load's notices; a load that must end the application asks for its end.
    void tellLoad(const LoadResult& result);
    // The load on the worker thread, the lists detached from the model meanwhile.
    LoadResult loadOffThread(const LoadRequest& request);
    void beginRun();
    void endRun();
    // Tells the operator that a command was refused while a run goes on.
    void refuseDuringRun();
    // Shows a note about the run on the busy panel and after the activity text of status panel 1.
    void showRunNote(const QString& note);
    // After a cancelled or failed load: the status panels as at start-up.
    void showEmptyState();
    // Status panel 1 shows `text` until the core writes it again.
    void showPanelOneNote(const QString& text);
    // A panel's text as shown: while the documents' date is not today, panel 1 says so after its text.
    void setPanelText(int panel, const QString& text);
    void afterLoad(bool showTree);
    // The loaded kind shows its documents as a tree (DIFFIDE).
    bool showsTree() const;
    // The loaded current kind; null when nothing is loaded.
    const KindRow* loadedKind() const { return kindOfMode(appMODE_); }
    void compose(SpoolKind kind, bool autoDIR);
    void refreshDiffideCount();
    void runExport(SpoolKind kind);
    void runLegacy(SpoolKind kind);
    void runNewNotice();
    void openAbout();
    void toggleCheck(const char* name);
    void applyArchiveChecks();
    void tabChanged(int index);
    void dateChanged();
    void setBackgroundRed(bool red);
    // Delivery (main_window_delivery.cpp).
    void buildDeliveryView();
    void wireDelivery();
    // After a run of a kind that sends: its register planned from the address book, written when the book
    // exists, shown.
    void afterRunForDelivery(const KindRow& kind, const RunResult& run);
    // Letters of this session's registers still "da inviare" (each register read again from its file).
    size_t lettersNeverSent();
    // Sends what the register still has to send, the chosen letters again first (re-routed by `book`):
    // the settings checked, the password asked, a `planned` register written, the sending off the window's
    // thread.
    void sendRegister(const KindRow& kind, const Register& reg, bool planned, const ResendChoice& again,
                      const AddressBook* book);
    // The address book, its notes and skipped lines in the activity log; nothing (after saying why) when
    // the file cannot be used.
    std::optional<AddressBook> deliveryBook();
    void keepRegister(const KindRow& kind, Register reg);
    void showRegister(const std::string& kindCode);
    // The kind's register as its file now holds it (or as planned, before it is written); with `choose`,
    // one the operator picks when the session has none. Null when there is none or it cannot be read.
    Register* kindRegister(const KindRow& kind, bool choose);
    // The same, then shown on "recapiti".
    Register* shownKindRegister(const KindRow& kind, bool choose);
    // A plan not yet written routed by the address book as it is now (the operator may have mended it since
    // the run); false when the book cannot be used.
    bool routeByBook(const KindRow& kind, Register& reg);
    std::vector<size_t> selectedRegisterRows() const;
    // The password of a mail account: from this session or the credential store, else asked.
    std::optional<std::string> mailPassword(const QString& account, const std::string& prompt);
    void sendKind(const KindRow& kind);
    void receiptsKind(const KindRow& kind);
    void paperKind(const KindRow& kind);
    void resendSelected();
    void openWithDesktop(const std::string& path, const QString& failure, const char* title);
    void initFONTSIZE();
    void initCustomFONTS();
    bool caricaFONT(const QString& face, int pointSize, QWidget* control);

    class RunGuard;
    bool running_ = false;          // a reader or composer is running
    bool closeAfterRun_ = false;    // the window was closed during a run
    std::atomic<bool> stop_{false}; // the operator asked to stop the running composition
    std::thread::id guiThread_;     // the window's own thread; a load or composition runs on another
    FolderOpener folderOpener_;

    std::unique_ptr<SystemClock> clock_;
    std::unique_ptr<Context> ctx_;
    Model model_;
    QString commandLine_;
    WindowScript* scripted_ = nullptr;
    int appMODE_ = 0; // the loaded kind's mode
    std::function<void(int)> exitAction_;
    int farewellPauseMs_ = 2000;
    bool endRequested_ = false;
    bool shuttingDown_ = false;
    bool shutDown_ = false;
    int busyDepth_ = 0;
    QElapsedTimer sinceDrain_; // last event drain of a progress report
    // What the worker last showed of the status panels and the progress, not yet on screen.
    std::mutex queuedLock_;
    std::array<std::optional<std::string>, 10> queuedStatus_;
    std::optional<std::array<int, 3>> queuedProgress_;
    std::atomic<bool> flushQueued_{false};
    std::chrono::steady_clock::time_point lastQueued_;   // the worker's last request to show them
    std::chrono::steady_clock::time_point lastScripted_; // a run's last call of the scripted operator
    std::array<QString, 10> coreStatus_;                 // panels 1..9 as the core last wrote them
    bool viewsCurrent_ = true;                           // the item models show what the model holds
    bool red_ = false, alarm_ = false;

    ClientArea* client_ = nullptr;
    QToolBar* bBAR_ = nullptr;
    std::array<QToolButton*, 7> buttons_{};
    TabStrip* tGEN_ = nullptr;
    StatusBar* sBAR_ = nullptr;
    MyProgressBar* pBAR_ = nullptr;
    QDateTimeEdit* dtpDATA_ = nullptr;
    QListWidget* lstMON_ = nullptr;
    QListView* lstMETA_ = nullptr;
    QFrame* picINI_ = nullptr;
    QPlainTextEdit* txtINI_ = nullptr;
    QLabel* lblUSR_ = nullptr;
    QLabel* picBATCH_ = nullptr;
    QLabel* runNote_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QShortcut* stopKey_ = nullptr;
    QLabel* picEND_ = nullptr;
    NoticePanel* picMSG_ = nullptr;
    SearchPanel* picSRC_ = nullptr;
    CellEditor* picTEXT_ = nullptr;
    ListViews* views_ = nullptr;
    int fontId_ = -1; // the registered screen font

    QTreeView* lvwSEND_ = nullptr;
    RegisterModel* sendModel_ = nullptr;
    QSortFilterProxyModel* sendProxy_ = nullptr;
    QAction* resendAction_ = nullptr;
    std::map<std::string, Register> registers_; // per kind code ("DI"): its register this session
    std::string shownRegister_;                 // the kind code of the register on "recapiti"
    std::unique_ptr<PasswordStore> passwords_;

    // Editor state between the press, the double-click and the confirmation.
    int editRow_ = -1, editX_ = 0, editingRow_ = -1;
    EditRule editRule_;
    QString editBefore_;
};

} // namespace tuk::ui
