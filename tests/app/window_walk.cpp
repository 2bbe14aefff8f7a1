// Not a test: walks the window at a given size with the preview open, over every kind, and prints what the
// operator could not see (a list scrolled sideways, recipient columns past the table's edge, a status panel's
// text cut, the search panel past the window's edge); it saves a picture of the screen at each step into the
// folder given. Run on a display large enough: xvfb-run -s "-screen 0 1700x1100x24" app_walk OUT 1140 623

#include "list_views.h"
#include "preview_pane.h"
#include "search_panel.h"
#include "status_bar.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace tuk;
using spoolgen::Layout;

namespace {

// Counts every report; main returns 0 only when it is still zero after all five kinds are walked.
int problems = 0;

// Each cut becomes one line on standard output, mixed with the measurements checkView prints, and
// raises the count that sets the exit code.
void report(const QString& where, const QString& what) {
    ++problems;
    std::printf("  CUT %s: %s\n", qPrintable(where), qPrintable(what));
}

// For status panels 1 to 8, compares the pixels the label's current text needs in the label's own
// font with the width of its contents rectangle. A text needing 120 px in a 100 px panel is
// reported; an equal width is not.
void checkPanels(ui::MainWindow& w, const QString& where) {
    ui::StatusBar* bar = w.statusPanels();
    for (int panel = 1; panel <= 8; ++panel) {
        QLabel* label = bar->panel(panel);
        const int need = label->fontMetrics().horizontalAdvance(label->text());
        if (need > label->contentsRect().width())
            report(where, QString("panel %1 \"%2\" needs %3 px, has %4")
                              .arg(panel)
                              .arg(label->text())
                              .arg(need)
                              .arg(label->contentsRect().width()));
    }
}

// `whole`: every column must fit the view (the row list's line text may run past its right edge).
void checkView(QTreeView* view, const QString& where, bool whole) {
    // A hidden view is skipped whole, so it prints neither cuts nor column sizes.
    if (!view->isVisible()) return;
    // Any sideways scroll leaves the first columns out of sight; the report gives the scroll value
    // in pixels.
    if (view->horizontalScrollBar()->value() != 0)
        report(where, QString("%1 scrolled sideways by %2 px")
                          .arg(view->objectName())
                          .arg(view->horizontalScrollBar()->value()));
    QHeaderView* header = view->header();
    // The header length is the sum of the section sizes: columns of 300, 400 and 500 px need 1200
    // px, so a 1100 px viewport is reported. This is checked only when whole is true.
    if (whole && header->length() > view->viewport()->width())
        report(where, QString("%1 needs %2 px for its columns, has %3")
                          .arg(view->objectName())
                          .arg(header->length())
                          .arg(view->viewport()->width()));
    // The column sizes are printed as index:size whether or not anything was cut, for a person to
    // read.
    QStringList columns;
    for (int c = 0; c < header->count(); ++c)
        columns << QString("%1:%2").arg(c).arg(header->sectionSize(c));
    std::printf("  %s: viewport %d px, columns %s\n", qPrintable(view->objectName()),
                view->viewport()->width(), qPrintable(columns.join(' ')));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? argv[1] : ".";
    // Defaults are the output folder ".", 1140 by 623. std::atoi gives 0 for text that is not a
    // number.
    const int width = argc > 2 ? std::atoi(argv[2]) : 1140, height = argc > 3 ? std::atoi(argv[3]) : 623;
    // One entry per layout: the spool name given to the generator, the action that composes it,
    // and the short name used in reports and picture names.
    struct Kind {
        Layout layout;
        const char *file, *command, *name;
    };
    for (const Kind& k :
         {Kind{Layout::DI, "DI001.txt", "daRUN", "DI"}, Kind{Layout::NE, "NE001.txt", "neRUN", "NE"},
          Kind{Layout::PR, "PR001.txt", "prRUN", "PR"}, Kind{Layout::SA, "solleciti1.spl", "saRUN", "SA"},
          Kind{Layout::PS, "sollecitips1.spl", "psRUN", "PS"}}) {
        // Each kind gets a new fixture, so it starts from a fresh copy of the program folder and
        // an empty scripted operator.
        test::WindowFixture f;
        // Exit code 2 marks a window that could not start or be shown, apart from 1 for cuts
        // found.
        if (!f.start()) return 2;
        ui::MainWindow& w = *f.window;
        // The window is sized and put at 0,0 before it is shown, so the frame rectangle grabbed
        // from the screen is the window.
        w.resize(width, height);
        w.move(0, 0);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) return 2;
        w.findChild<QAction*>("vPREVIEW")->trigger();
        const QString folder = f.home.filePath("out");
        QDir().mkpath(folder);
        // The scripted operator hands out its queues in order. The composer gets this folder when
        // it asks, because the fixture's desktop folder does not exist. The open dialog gets the
        // one generated spool of 9 documents.
        f.op.folders.push_back(folder.toStdString());
        f.op.files.push_back({f.spool(k.layout, k.file, 9)});
        w.action(k.command)->trigger();
        const QString where = QString("%1 %2x%3").arg(k.name).arg(width).arg(height);
        // For example out/DI_1140x623, with .png or _recipients.png added when saved.
        const QString picture = out + "/" + QString(where).replace(' ', '_');
        std::printf("%s: window %dx%d, preview %d px, panel 1 \"%s\"\n", qPrintable(where), w.width(),
                    w.height(), w.findChild<ui::PreviewPane*>()->width(),
                    qPrintable(w.statusPanels()->panelText(1)));
        auto* pane = w.findChild<ui::PreviewPane*>();
        QSignalSpy shown(pane, &ui::PreviewPane::shown);
        // The DI layout lists its documents in tvwSRC; the others use lstSRC.
        QTreeView* list = k.layout == Layout::DI ? w.views()->tvwSRC() : w.views()->lstSRC();
        // Clicking the last column of row 3 selects a document for the preview. Scrolling to that
        // cell may shift the list sideways, which checkView then reports.
        const QModelIndex pick = list->model()->index(3, list->model()->columnCount() - 1);
        list->scrollTo(pick);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(pick).center());
        // If the 5 s wait for shown times out, nothing fails and the walk goes on. The pause after
        // it lets the layout settle before measuring.
        shown.wait(5000);
        QTest::qWait(300);
        checkPanels(w, where);
        // whole is false: the row list's line text may run past its edge, so only a sideways
        // scroll is reported.
        checkView(list, where + " after a click", false);
        w.action("fFIND")->trigger();
        QWidget* panel = w.searchPanel();
        const QRect client = w.centralWidget()->rect();
        // The panel's geometry must lie inside the central widget's rectangle; the report prints
        // only the client width to compare against.
        if (!client.contains(panel->geometry()))
            report(where, QString("search panel at %1,%2 %3x%4 leaves the window's %5 px")
                              .arg(panel->x())
                              .arg(panel->y())
                              .arg(panel->width())
                              .arg(panel->height())
                              .arg(client.width()));
        QTest::qWait(200);
        // grabWindow(0) takes the whole screen; copying the frame geometry cuts out the window
        // with its frame.
        w.screen()->grabWindow(0).copy(w.frameGeometry()).save(picture + ".png");
        // Tab 1 shows the recipients list, whose columns must all fit, so whole is true here.
        w.selectTab(1);
        QTest::qWait(200);
        checkView(w.views()->lvwDATA(), where + " recipients", true);
        w.screen()->grabWindow(0).copy(w.frameGeometry()).save(picture + "_recipients.png");
    }
    // The total covers every kind and size walked in this run.
    std::printf("%d problem(s)\n", problems);
    return problems == 0 ? 0 : 1;
}
