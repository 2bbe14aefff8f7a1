// Start-up from the second step, the fonts, the layout pass and the shutdown of the main window.

#include "cell_editor.h"
#include "client_area.h"
#include "common/cp1252.h"
#include "config/file_helpers.h"
#include "config/startup_settings.h"
#include "config/work_paths.h"
#include "controls/my_progress_bar.h"
#include "farewell.h"
#include "list_views.h"
#include "main_window.h"
#include "notice_panel.h"
#include "qt_text.h"
#include "search_panel.h"
#include "status_bar.h"
#include "tab_strip.h"
#include "twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPixmap>

namespace tuk::ui {

namespace {
constexpr const char* kScreenFontResource = ":/fonts/FiraCode-Retina.ttf";
constexpr const char* kScreenFontFace = "Fira Code Retina";
constexpr int kMargin = 75; // twips
} // namespace

// Runs start-up once the window exists and returns false only when the start-up settings fail to
// load. In that case the application is ended before anything is shown. The steps that follow
// build on each other: settings, then archive checks, then fonts, then the first paint.
bool MainWindow::startup() {
    // A desktop folder that is already set is kept, so only an empty one is filled from the
    // platform.
    if (ctx_->desktopFolder.empty()) ctx_->desktopFolder = desktopFolder(); // tests give one beforehand
    if (!loadStartupSettings(*ctx_)) {
        endApplication();
        return false;
    }
    applyArchiveChecks();

    dtpDATA_->setDateTime(QDateTime::currentDateTime());
    // Must stay ahead of initCustomFONTS. It gives every control 10 points, and initCustomFONTS
    // then copies tGEN_'s size into the monospace controls, so swapping the two calls changes
    // those sizes.
    initFONTSIZE();
    ctx_->logWRITE("Inizializzo i caratteri di sistema");
    initCustomFONTS();
    ctx_->logWRITE("Inizializzo i caratteri speciali");
    ListViews::fitColumns(views_->lvwDATA());
    ListViews::fitColumns(views_->lstSRC());
    pBAR_->setBarValue(0);
    // Panels 1 to 4 are emptied here; panel 9 holds the date picker placed by layoutWindow.
    for (int panel = 1; panel <= 4; ++panel)
        showStatus(panel, "");
    setWindowTitle(qs(ctx_->baseCaption()));
    lblUSR_->setText(userLabel());
    // layoutWindow gives every view the same rectangle, so raising lstSRC is what makes it the one
    // seen.
    views_->lstSRC()->show();
    views_->lstSRC()->raise();
    show();
    initBUTTONS("");
    ctx_->logWRITE("fine procedure di avvio");
    ctx_->openFOLDER = true;
    action("bBRWS")->setChecked(true);
    return true;
}

QString MainWindow::userLabel() const {
    const QString server = qEnvironmentVariable("LOGONSERVER");
    QString user = qEnvironmentVariable("USERNAME");
    if (!qEnvironmentVariableIsSet("USERNAME")) user = qEnvironmentVariable("USER");
    return server + "\\" + user;
}

// ---- fonts ----

void MainWindow::initFONTSIZE() {
    // findChildren returns only descendants, so the window itself is prepended to get the same 10
    // points.
    QList<QWidget*> controls = findChildren<QWidget*>();
    controls.prepend(this);
    for (QWidget* w : controls) {
        // The notice panel's time, file and close labels carry this prefix, so their own fonts
        // survive this pass.
        if (w->objectName().startsWith("no_")) continue;
        QFont f = w->font();
        f.setPointSize(10);
        w->setFont(f);
    }
}

// Returns false for a null control, or when the resource font cannot be read or registered.
// fontId_ keeps the registration, so the font data is added once per window, not once per control.
// Fallback order is face first, then the families the resource registered, then generic monospace;
// the style hint asks for a fixed-pitch substitute when none match.
bool MainWindow::caricaFONT(const QString& face, int pointSize, QWidget* control) {
    if (!control) return false;
    if (fontId_ < 0) {
        QFile resource(kScreenFontResource);
        if (!resource.open(QIODevice::ReadOnly)) return false;
        fontId_ = QFontDatabase::addApplicationFontFromData(resource.readAll());
        if (fontId_ < 0) return false;
    }
    QStringList families{face};
    families << QFontDatabase::applicationFontFamilies(fontId_);
    families << "monospace";
    QFont f(families.first());
    f.setFamilies(families);
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(pointSize);
    control->setFont(f);
    return true;
}

void MainWindow::initCustomFONTS() {
    QFont message({"Segoe UI Semibold", "Segoe UI", "DejaVu Sans"}, 18, QFont::Bold);
    picMSG_->lblMSG()->setFont(message);
    // The glyph labels draw their symbols from Unicode; the sizes are those of the design.
    auto glyphFont = [](QWidget* w, int size) {
        if (!w) return;
        QFont f({"DejaVu Sans", "Noto Sans Symbols2", "Sans Serif"});
        // A size of zero or less keeps the family list's default point size.
        if (size > 0) f.setPointSize(size);
        w->setFont(f);
    };
    glyphFont(picMSG_->closeGlyph(), 10);
    glyphFont(picSRC_->closeGlyph(), 10);
    glyphFont(picTEXT_->cancelGlyph(), 14);
    glyphFont(picTEXT_->okGlyph(), 22);
    glyphFont(picTEXT_->moveGlyph(), 14);

    // This is tGEN_'s size after initFONTSIZE set it to 10, unless tGEN_'s name opts out.
    const int size = tGEN_->font().pointSize();
    for (QWidget* control :
         std::initializer_list<QWidget*>{views_->tvwSRC(), views_->lstSRC(), lstMON_, picSRC_->txtSRC(),
                                         txtINI_, picTEXT_->txtEDIT(), picSRC_->findButton()})
        caricaFONT(kScreenFontFace, size, control);
}

// ---- layout ----

void MainWindow::layoutWindow() {
    // Places the toolbar across the top and the tab widget below it, inset by the margin. Every
    // view gets the tab's inner rectangle, and the centred panels sit in the middle of the client
    // area.
    const int m = px(kMargin);
    const int w = client_->width(), h = client_->height();
    const int toolbarHeight = bBAR_->sizeHint().height();
    bBAR_->setGeometry(0, 0, w, toolbarHeight);

    // The status and progress bars lie in the window's foot, below this area.
    const int tabWidth = w - 2 * m;
    const int tabHeight = h - (toolbarHeight + 2 * m);
    // A client area too small leaves the old geometry. For example, h 100 with a 30-pixel toolbar
    // and a 40-pixel margin gives a tab height of -10.
    if (tabWidth > 0 && tabHeight > 0) tGEN_->setGeometry(m, toolbarHeight + m, tabWidth, tabHeight);
    // The views get the tab's client rectangle inset by the margin a second time.
    const QRect inner = tGEN_->clientRect().adjusted(m, m, -m, -m);
    if (inner.width() > 0 && inner.height() > 0) {
        for (QWidget* view : std::initializer_list<QWidget*>{views_->lstSRC(), views_->tvwSRC(),
                                                             views_->lvwDATA(), lstMON_, lvwSEND_, picINI_})
            view->setGeometry(inner);
        // Uses picINI_'s own rectangle, whose origin is 0,0, rather than the inner rectangle.
        txtINI_->setGeometry(picINI_->rect());
    }

    // For example, w 800 and a 400-wide panel give x 200; a panel wider than the client gets a
    // negative x.
    for (QWidget* centred : std::initializer_list<QWidget*>{picBATCH_, picEND_, picMSG_})
        centred->move((w - centred->width()) / 2, (h - centred->height()) / 2);
    picMSG_->placeCloseGlyph(m);

    placeSearchPanel(px(150));
    picSRC_->placeChildren();

    sBAR_->placeInPanel(9, dtpDATA_, 0);
}

// Puts picSRC_ gap pixels below the top, right of toolbar button 7. For example, button right 299
// with gap 10 gives 310; with client width 800 and a 600-wide panel, the limit is 200, so left is
// 200. A panel wider than the client is clamped to 0.
void MainWindow::placeSearchPanel(int gap) {
    // The button's geometry is relative to the toolbar, so it is shifted by bBAR_'s position.
    const QRect button = toolButton(7)->geometry().translated(bBAR_->pos());
    // Right of the "cerca" button, but never past the window's right edge (the preview may stand there).
    const int left = std::max(0, std::min(button.right() + 1 + gap, client_->width() - picSRC_->width()));
    picSRC_->move(left, gap);
}

// Walks the parent chain so events on the picker's inner widgets, such as its text field, count as
// the picker's.
bool MainWindow::isDatePickerPart(QObject* watched) const {
    if (!dtpDATA_) return false;
    for (QObject* o = watched; o; o = o->parent())
        if (o == dtpDATA_) return true;
    return false;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Before client_ exists, events pass through unfiltered.
    if (!client_) return false;
    // listEvent gets the first chance; when it consumes the event, nothing below sees it.
    if (listEvent(watched, event)) return true;
    if (watched == client_ && event->type() == QEvent::Resize) {
        layoutWindow();
    } else if (isDatePickerPart(watched)) {
        // A right click anywhere on the picker, its text included, sets it back to now.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            dtpDATA_->setDateTime(QDateTime::currentDateTime());
            return true;
        }
        // The context menu and the right-button release are swallowed as well, so no menu follows
        // the reset.
        if (event->type() == QEvent::ContextMenu ||
            (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::RightButton))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- shutdown ----

MainWindow::Farewell MainWindow::farewellFiles() const {
    // The marker is matched case-insensitively in the command line but exactly in endSHOW. The
    // full pair lives under appPATH; the other pair is relative to the current directory.
    const bool full = commandLine_.contains("*19*", Qt::CaseInsensitive) || ctx_->endSHOW == "*19*";
    if (full) {
        const QString img = qs(ctx_->appPATH) + "__img" + QDir::separator();
        return {img + "Tuk_SpoolManager_BRIX_End.jpg", img + "Tuk_SpoolManager_BRIX_End.wav"};
    }
    return {QDir::current().filePath("__img/Tuk_SpoolManager_BRIX_End_Alt_.jpg"),
            QDir::current().filePath("pippo")};
}

// Refuses to close in three cases: while shutting down; while a run is in progress, in which case
// closeAfterRun_ is set and the window closes later; and while letters are unsent and the answer
// is not Yes. No is the default answer.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (shuttingDown_) {
        event->ignore();
        return;
    }
    if (running_) {
        closeAfterRun_ = true;
        event->ignore();
        showRunNote(QString::fromUtf8("la finestra si chiuderà al termine dell'elaborazione"));
        return;
    }
    // One unsent letter takes the singular sentence; 3 gives "3 lettere non sono ancora state
    // inviate…".
    if (const size_t never = lettersNeverSent();
        never > 0 && message((never == 1 ? W("Una lettera non è ancora stata inviata")
                                         : std::to_string(never) + " lettere non sono ancora state inviate") +
                                 W(" per PEC o e-mail: restano da inviare nel registro degli invii. Uscire?"),
                             "Esci", Icon::Question, Buttons::YesNoDefaultNo) != Answer::Yes) {
        event->ignore();
        return;
    }
    shutdown();
    event->accept();
}

// shuttingDown_ makes a second call return at once. Events are processed after each hide so the
// views vanish one by one before the farewell picture appears. exitAction_ runs only after the
// sound or the pause has ended.
void MainWindow::shutdown() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    const Farewell files = farewellFiles();

    for (QWidget* w : std::initializer_list<QWidget*>{tGEN_, picINI_, views_->lvwDATA(), lstMON_, lvwSEND_,
                                                      lstMETA_, views_->lstSRC(), views_->tvwSRC()}) {
        w->hide();
        QCoreApplication::processEvents();
    }
    repaint();
    QCoreApplication::processEvents();
    views_->clearRowsAndNodes();

    if (fileESISTE(cp(files.picture))) {
        QPixmap picture(files.picture);
        if (!picture.isNull()) {
            picEND_->setPixmap(picture);
            // A picture larger than the client area shrinks the panel to the client size and
            // stretches its contents. For example, 1200×900 in an 800×600 client gives an 800×600
            // panel, aspect not kept; a smaller picture is shown at its own size.
            picEND_->resize(picture.size().boundedTo(client_->size()));
            picEND_->setScaledContents(picture.width() > client_->width() ||
                                       picture.height() > client_->height());
        }
    }
    // Run again so picEND_ is centred at its new size.
    layoutWindow();
    picEND_->show();
    picEND_->raise();
    for (int i = 0; i < 3; ++i) {
        repaint();
        QCoreApplication::processEvents();
    }
    // The fixed pause stands in whenever the sound file is missing or playback fails.
    if (!fileESISTE(cp(files.sound)) || !playWaveToEnd(files.sound)) pauseMs(farewellPauseMs_);
    shutDown_ = true;
    exitAction_(0);
}

} // namespace tuk::ui
