/*
 * Builds the main window. The constructor creates the core context, then runs the build steps in a
 * fixed order: menus, toolbar, views, delivery view, panels, and only then the wiring. The wiring
 * finds actions by object name, so every name must exist before it runs. `wireCommands` connects
 * each kind's menu items, toolbar face and drop-down items to `runLoad`, `runExport` and related
 * commands. While `running_` is set, the selection and folder checks refuse changes. The
 * destructor takes the client area and the window foot apart, clearing the pointers to them.
 */
#include "main_window.h"

#include "cell_editor.h"
#include "client_area.h"
#include "config/settings_folder.h"
#include "controls/my_progress_bar.h"
#include "icons.h"
#include "list_views.h"
#include "notice_panel.h"
#include "password_store.h"
#include "preview_pane.h"
#include "qt_text.h"
#include "register_model.h"
#include "search_panel.h"
#include "status_bar.h"
#include "tab_strip.h"
#include "twips.h"
#include "window_foot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <utility>

// The resources of a static library are registered by hand.
static void initResources() {
    // `Q_INIT_RESOURCE` cannot be used inside a namespace. That is why this wrapper sits at file
    // scope and the constructor calls it as `::initResources`.
    Q_INIT_RESOURCE(resources);
}

namespace tuk::ui {

namespace {

// One row of the menu tables. `checkable` and `checked` default to false, so plain commands need
// only a name and a caption.
struct MenuItem {
    const char* name; // empty: separator
    const char* caption;
    bool checkable = false;
    bool checked = false;
};

// Separators give null. Callers that need an action fetch it afterwards through `action(name)`, by
// the object name set here.
QAction* addItem(QMenu* menu, const MenuItem& item) {
    // Only the first character is tested, so `name` must not be null.
    if (!*item.name) {
        menu->addSeparator();
        return nullptr;
    }
    QAction* a = menu->addAction(QString::fromUtf8(item.caption));
    a->setObjectName(item.name);
    a->setCheckable(item.checkable);
    a->setChecked(item.checked);
    return a;
}

} // namespace

// `clock_` is declared and built before `ctx_`, which holds a reference to `*clock_`. `guiThread_`
// records the constructing thread, and `onWorker` compares against it.
MainWindow::MainWindow(const QString& appPath, const QString& commandLine, QWidget* parent)
    : QMainWindow(parent), clock_(std::make_unique<SystemClock>()), commandLine_(commandLine) {
    ::initResources();
    ctx_ = std::make_unique<Context>(cp(appPath), *this, *clock_, Regional{}, settingsFolder(cp(appPath)));
    setObjectName("rMAIN");
    setWindowTitle(qs(Context::captionBase()));
    // The first installed family in the list is used. The 9.75 pt size then replaces the 10 given
    // here.
    QFont base({"Segoe UI", "DejaVu Sans", "Sans Serif"}, 10);
    base.setPointSizeF(9.75);
    setFont(base);
    // The default way to end the process; tests replace it through `setExitAction`.
    exitAction_ = [](int code) { QCoreApplication::exit(code); };
    guiThread_ = std::this_thread::get_id();
    passwords_ = std::make_unique<PasswordStore>(true);

    client_ = new ClientArea(this);
    client_->setObjectName("rMAIN_client");
    setCentralWidget(client_);

    // `wireCommands` looks up the actions and widgets these steps create, so this order must hold.
    buildMenus();
    buildToolbar();
    buildViews();
    buildDeliveryView();
    buildPanels();
    wireCommands();
    wireDelivery();
    wireLists();
    // Owned by the window as its Qt parent; no pointer to it is kept.
    new PreviewPane(this);
    client_->installEventFilter(this);
    resize(px(17100), px(9660) - menuBar()->sizeHint().height());
}

MainWindow::~MainWindow() {
    // Override cursors stack application-wide, so an unfinished busy state would leave the cursor
    // changed after the window is gone.
    if (busyDepth_ > 0) QApplication::restoreOverrideCursor();
    busyDepth_ = 0;
    // The destruction closes the window: no farewell then, and no filter sees the children go.
    shuttingDown_ = true;
    client_->removeEventFilter(this);
    // Children that go still send events to this filter (Windows: focus events): it finds no client then.
    ClientArea* client = std::exchange(client_, nullptr);
    // The list views are children of the tab strip inside the client area, so they are destroyed
    // with it.
    views_ = nullptr;
    delete client;
    // The status bar, the date picker and the progress bar go with the foot. Their pointers are
    // cleared so nothing reads them afterwards.
    delete statusBar(); // the foot with the status bar and the date picker
    sBAR_ = nullptr;
    dtpDATA_ = nullptr;
    pBAR_ = nullptr;
}

// Searches every descendant by object name; null for a name no build step set.
QAction* MainWindow::action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

// Both numbers count from 1. `dropItem(5, 3)` is the third item of toolbar button 5's menu, and
// item 0 or one past the end gives null.
QAction* MainWindow::dropItem(int button, int item) const {
    QToolButton* b = toolButton(button);
    if (!b || !b->menu()) return nullptr;
    const QList<QAction*> items = b->menu()->actions();
    return item >= 1 && item <= items.size() ? items[item - 1] : nullptr;
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("&File");
    file->setObjectName("mFILE");
    QMenu* asc = file->addMenu(QString::fromUtf8("&Formato @ ASC (non più usato)"));
    asc->setObjectName("fASC");
    asc->menuAction()->setObjectName("fASC_item");
    addItem(asc, {"ascPS", "[PS] promemoria"});
    addItem(asc, {"ascSA", "[SA] Solleciti"});
    for (const MenuItem& item : {MenuItem{"", ""},
                                 {"vSEL", "Esporta &solo i documenti selezionati", true, true},
                                 {"bBRWS", "&Apri la cartella a fine elaborazione", true, true},
                                 {"fBAK", "Archivia i file &dopo l'elaborazione", true},
                                 {"fAskBAK", "Chiedi conferma &prima di archiviare", true},
                                 {"", ""},
                                 {"fFIND", "&Cerca", true},
                                 {"", ""},
                                 {"fEND", "&Esci"}})
        addItem(file, item);
    action("fFIND")->setShortcut(QKeySequence("Ctrl+F"));

    struct KindMenu {
        const char *menu, *caption, *prefix;
    };
    // Command names are the prefix plus a verb, for example "ps" gives "psLOAD", "psEXPORT" and
    // "psRUN". `wireCommands` rebuilds these names from each kind row's `commandPrefix`, so the
    // two must agree.
    for (const KindMenu& k : {KindMenu{"fPROM", "&Promemoria", "ps"},
                              {"fSOLL", "&Solleciti", "sa"},
                              {"fDIFF", "&Diffide", "da"},
                              {"fNEGO", "&Negoziazioni", "ne"},
                              {"fPREA", "Prea&vvisi", "pr"}}) {
        QMenu* m = bar->addMenu(QString::fromUtf8(k.caption));
        m->setObjectName(k.menu);
        const std::string p = k.prefix;
        // These strings outlive each `addItem` call that receives their `c_str()`.
        const std::string load = p + "LOAD", exp = p + "EXPORT", run = p + "RUN", fresh = p + "NEW";
        addItem(m, {load.c_str(), "&carica dati"});
        addItem(m, {exp.c_str(), "c&rea PDF"}); // "&c" belongs to "carica dati"
        addItem(m, {"", ""});
        addItem(m, {run.c_str(), "fai &tutto"});
        // Only this kind gets "NEW", which `wireCommands` connects as "prNEW".
        if (p == "pr") {
            addItem(m, {"", ""});
            addItem(m, {fresh.c_str(), "&nuovo"});
        }
        if (p == "da" || p == "ne" || p == "pr") { // the kinds whose letters go by PEC or e-mail
            const std::string send = p + "SEND", receipts = p + "RECEIPTS", paper = p + "PAPER";
            addItem(m, {"", ""});
            addItem(m, {send.c_str(), "&invia"});
            addItem(m, {receipts.c_str(), "ric&evute"});
            addItem(m, {paper.c_str(), "stam&pa carta"});
        }
    }
    QMenu* info = bar->addMenu("&?");
    info->setObjectName("mINFO");
    addItem(info, {"fINFO", "&Informazioni su..."});
    action("fINFO")->setShortcut(QKeySequence(Qt::Key_F1));
}

void MainWindow::buildToolbar() {
    // A child of the client area rather than a main-window toolbar, so it sits wherever the client
    // area places it.
    bBAR_ = new QToolBar(centralWidget());
    bBAR_->setObjectName("bBAR");
    bBAR_->setMovable(false);
    bBAR_->setFloatable(false);
    bBAR_->setIconSize(QSize(24, 24));
    bBAR_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    struct Button {
        const char *caption, *tip;
        std::vector<const char*> items;
    };
    // The faces load a file and make its letters at once; their tips say so, and what each item does.
    const Button buttons[] = {
        {"scadenze", "files PS: carica il file e crea i PDF", {"carica dati", "crea pdf"}},
        {"solleciti", "files SA: carica il file e crea i PDF", {"carica dati", "crea pdf"}},
        {"diffide", "carica il file e crea i PDF", {"carica dati", "crea PDF"}},
        {"negoziazioni", "carica il file e crea i PDF", {"carica dati", "crea pdf"}},
        {"preavvisi", "carica il file e crea i PDF", {"carica dati", "crea PDF", "nuovo"}},
    };
    // Tips are matched to an item by its position in the menu: every kind's first item gets the
    // first tip, and only "preavvisi" has a third item.
    const char* const itemTips[] = {"carica il file senza creare i PDF", "crea i PDF con i dati caricati",
                                    "un preavviso nuovo da compilare"};
    for (int i = 0; i < kKinds; ++i) {
        auto* b = new QToolButton(bBAR_);
        b->setObjectName(QString("bBAR_%1").arg(i + 1));
        b->setText(buttons[i].caption);
        b->setToolTip(QString::fromUtf8(buttons[i].tip));
        b->setIcon(kindIcon(i));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        auto* menu = new QMenu(b);
        menu->setToolTipsVisible(true);
        int n = 0;
        for (const char* item : buttons[i].items) {
            QAction* a = menu->addAction(QString::fromUtf8(item));
            a->setToolTip(QString::fromUtf8(itemTips[n]));
            // `n` selects the tip before `++n` bumps it, so object names count from 1: button 5's
            // third item is "bBAR_5_3".
            a->setObjectName(QString("bBAR_%1_%2").arg(i + 1).arg(++n));
        }
        b->setMenu(menu);
        bBAR_->addWidget(b);
        buttons_[i] = b;
    }
    buttons_[3]->setWhatsThis(QString::fromUtf8("carica il/i file delle diffide"));
    bBAR_->addSeparator();
    auto* find = new QToolButton(bBAR_);
    // The search button is number 7, reached through `toolButton(7)` at `buttons_[6]`.
    find->setObjectName("bBAR_7");
    find->setText("cerca");
    find->setIcon(searchIcon());
    find->setCheckable(true);
    find->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bBAR_->addWidget(find);
    buttons_[6] = find;
}

void MainWindow::buildViews() {
    QWidget* client = centralWidget();
    tGEN_ = new TabStrip(client);
    // The three list views become children of the tab strip and stay hidden until a tab shows
    // them.
    views_ = new ListViews(tGEN_, model_);

    lstMON_ = new QListWidget(tGEN_);
    lstMON_->setObjectName("lstMON");
    lstMON_->setUniformItemSizes(true);
    lstMON_->hide();

    lstMETA_ = new QListView(tGEN_);
    lstMETA_->setObjectName("lstMETA");
    lstMETA_->hide();

    picINI_ = new QFrame(tGEN_);
    picINI_->setObjectName("picINI");
    txtINI_ = new QPlainTextEdit(picINI_);
    txtINI_->setObjectName("txtINI");
    txtINI_->setReadOnly(true);
    picINI_->hide();

    sBAR_ = new StatusBar(this);
    dtpDATA_ = new QDateTimeEdit(QDateTime::currentDateTime(), sBAR_);
    dtpDATA_->setObjectName("dtpDATA");
    dtpDATA_->setDisplayFormat("dd/MM/yyyy");
    dtpDATA_->setCalendarPopup(true);
    // Focus by a click or Tab only, never handed on by a hidden list.
    dtpDATA_->setFocusPolicy(Qt::StrongFocus);
    // The picker takes panel 9's tip because it is placed into that panel.
    dtpDATA_->setToolTip(sBAR_->panel(9)->toolTip());
    dtpDATA_->installEventFilter(this);
    for (QWidget* part : dtpDATA_->findChildren<QWidget*>())
        part->installEventFilter(this); // the text part takes its own mouse presses
    sBAR_->placeInPanel(9, dtpDATA_);

    // Created here but moved into the window foot below.
    pBAR_ = new MyProgressBar(this);
    pBAR_->setObjectName("pBAR");
    pBAR_->setBarForeColor(QColor(255, 128, 0));
    QFont barFont({"Segoe UI", "DejaVu Sans"});
    barFont.setPointSizeF(9.75);
    pBAR_->setTextFont(barFont);
    pBAR_->setBarBorderStyle(0);
    pBAR_->setBarShowPercent(false);
    // Under the client area and the preview alike, across the whole window.
    setStatusBar(new WindowFoot(sBAR_, pBAR_, px(75), this));

    lblUSR_ = new QLabel(client);
    lblUSR_->setObjectName("lblUSR");
    lblUSR_->hide();
}

void MainWindow::buildPanels() {
    QWidget* client = centralWidget();

    // The busy panel: what goes on, a note about the run, and the button that stops it.
    picBATCH_ = new QLabel(client);
    picBATCH_->setObjectName("picBATCH");
    picBATCH_->setAutoFillBackground(true);
    picBATCH_->setFrameShape(QFrame::Box);
    {
        // The palette is copied, changed and set back, giving the panel a coloured background with
        // white text.
        QPalette p = picBATCH_->palette();
        p.setColor(QPalette::Window, QColor(255, 128, 0));
        p.setColor(QPalette::WindowText, Qt::white);
        picBATCH_->setPalette(p);
        auto* title = new QLabel(QString::fromUtf8("elaborazione in corso\u2026"), picBATCH_);
        title->setObjectName("lblBATCH");
        title->setAlignment(Qt::AlignCenter);
        QFont f = title->font();
        f.setPointSize(16);
        f.setBold(true);
        title->setFont(f);
        runNote_ = new QLabel(picBATCH_);
        runNote_->setObjectName("lblBATCHNOTE");
        runNote_->setAlignment(Qt::AlignCenter);
        runNote_->setWordWrap(true);
        stopButton_ = new QPushButton(QString::fromUtf8("interrompi (Esc)"), picBATCH_);
        stopButton_->setObjectName("cmdSTOP");
        stopButton_->setToolTip(QString::fromUtf8("termina il lavoro dopo il documento in corso"));
        stopButton_->setCursor(Qt::ArrowCursor);
        auto* column = new QVBoxLayout(picBATCH_);
        // Stretch factors 2 and 1 give the title twice the note's share of the height. The button
        // takes no stretch and stays centred.
        column->addWidget(title, 2);
        column->addWidget(runNote_, 1);
        column->addWidget(stopButton_, 0, Qt::AlignHCenter);
        connect(stopButton_, &QPushButton::clicked, this, &MainWindow::requestStop);
    }
    picBATCH_->resize(px(6600), px(2400));
    picBATCH_->hide();
    // Enabled only during a run. The window-wide context lets Esc stop a run whichever child has
    // focus.
    stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey_->setContext(Qt::WindowShortcut);
    stopKey_->setEnabled(false);
    connect(stopKey_, &QShortcut::activated, this, &MainWindow::requestStop);

    picEND_ = new QLabel(client);
    picEND_->setObjectName("picEND");
    picEND_->setAlignment(Qt::AlignCenter);
    picEND_->hide();

    picMSG_ = new NoticePanel(client);
    picSRC_ = new SearchPanel(client);
    picTEXT_ = new CellEditor(client);
}

void MainWindow::wireCommands() {
    for (int i = 0; i < kKinds; ++i) {
        // Toolbar button `i + 1` and the command prefix both come from the same kind row. The row
        // order must therefore match the toolbar and the menus.
        const KindRow& k = kindRows()[static_cast<size_t>(i)];
        const SpoolKind kind = k.kind;
        const int button = i + 1;
        const std::string prefix = k.commandPrefix;
        connect(action((prefix + "LOAD").c_str()), &QAction::triggered, this,
                [this, kind] { runLoad(kind, false); });
        connect(action((prefix + "EXPORT").c_str()), &QAction::triggered, this,
                [this, kind] { runExport(kind); });
        connect(action((prefix + "RUN").c_str()), &QAction::triggered, this,
                [this, kind] { runLoad(kind, true); });
        // The button face loads and then composes. Item 1 only loads, and item 2 only composes
        // from the data already loaded.
        connect(toolButton(button), &QToolButton::clicked, this, [this, kind] { runLoad(kind, true); });
        connect(dropItem(button, 1), &QAction::triggered, this, [this, kind] { runLoad(kind, false); });
        connect(dropItem(button, 2), &QAction::triggered, this, [this, kind] { runExport(kind); });
    }
    connect(action("prNEW"), &QAction::triggered, this, &MainWindow::runNewNotice);
    // The third item exists only on button 5, the "preavvisi" button in the toolbar table.
    connect(dropItem(5, 3), &QAction::triggered, this, &MainWindow::runNewNotice);
    connect(action("ascPS"), &QAction::triggered, this, [this] { runLegacy(SpoolKind::PS_ASC); });
    connect(action("ascSA"), &QAction::triggered, this, [this] { runLegacy(SpoolKind::SA_ASC); });

    // The selection and the folder check steer the run: they keep their state while it goes on.
    for (const char* name : {"vSEL", "bBRWS"}) {
        QAction* item = action(name);
        // The lambda keeps a reference into the context, which the window owns for its whole life.
        bool& flag = std::string_view(name) == "vSEL" ? ctx_->vSEL : ctx_->openFOLDER;
        connect(item, &QAction::toggled, this, [this, item, &flag](bool on) {
            // During a run the mark is put back with signals blocked, so this handler does not run
            // again and the flag keeps its value.
            if (running_) {
                QSignalBlocker block(item);
                item->setChecked(flag);
                refuseDuringRun();
                return;
            }
            flag = on;
        });
    }
    connect(action("fBAK"), &QAction::triggered, this, [this] { toggleCheck("fBAK"); });
    connect(action("fAskBAK"), &QAction::triggered, this, [this] { toggleCheck("fAskBAK"); });
    connect(action("fFIND"), &QAction::triggered, this, [this](bool checked) {
        action("fFIND")->setChecked(!checked); // the switch decides from the mark as it was
        setVEDI(1);
    });
    // The menu item opens the search with mode 1 and the toolbar button with mode 2.
    connect(toolButton(7), &QToolButton::clicked, this, [this] { setVEDI(2); });
    connect(action("fINFO"), &QAction::triggered, this, &MainWindow::openAbout);
    connect(action("fEND"), &QAction::triggered, this, &QWidget::close);

    connect(tGEN_, &TabStrip::tabClicked, this, &MainWindow::tabChanged);
    connect(tGEN_, &TabStrip::rightButtonReleased, this, [this] {
        // A right-button release on the tabs swaps the views only while the loaded kind shows a
        // tree.
        if (showsTree()) swapDiffideViews();
    });
    connect(sBAR_, &StatusBar::panelClicked, this, [this](int panel) {
        // A click on panel 1 switches `endSHOW` between "*19*" and "0". Any other value becomes
        // "*19*".
        if (panel == 1) ctx_->endSHOW = ctx_->endSHOW == "*19*" ? "0" : "*19*";
    });
    connect(dtpDATA_, &QDateTimeEdit::dateTimeChanged, this, &MainWindow::dateChanged);

    connect(picSRC_, &SearchPanel::findRequested, this, [this](bool fromStart) { cercaTESTO(fromStart); });
    connect(picSRC_, &SearchPanel::closeRequested, this, &MainWindow::nascondiCERCA);
}

} // namespace tuk::ui
