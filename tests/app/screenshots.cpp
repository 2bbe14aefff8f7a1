// Not a test: writes PNG pictures of the window in its main states into the folder given, for a look.

#include "cell_editor.h"
#include "controls/frm_info.h"
#include "list_views.h"
#include "search_panel.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTest>

using namespace tuk;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // With no argument the pictures go to the current directory, each named with a slash and .png
    // appended.
    const QString out = argc > 1 ? argv[1] : ".";
    auto save = [&](QWidget* w, const char* name) {
        // The short wait processes pending events, so layout and painting finish before the grab.
        QTest::qWait(100);
        w->grab().save(out + "/" + name + ".png");
    };

    test::WindowFixture di;
    di.start();
    di.window->resize(1280, 720);
    di.op.files.push_back({di.spool(spoolgen::Layout::DI, "DI001.txt", 40)});
    di.window->action("daLOAD")->trigger();
    // Expands the top-level items so their children appear in the picture.
    di.window->views()->tvwSRC()->expandToDepth(0);
    save(di.window.get(), "diffide_tree");

    test::WindowFixture sa;
    sa.start();
    sa.window->resize(1280, 720);
    sa.op.files.push_back({sa.spool(spoolgen::Layout::SA, "solleciti1.spl", 40)});
    sa.window->action("saLOAD")->trigger();
    save(sa.window.get(), "solleciti_list");
    sa.window->action("fFIND")->trigger();
    sa.window->searchPanel()->txtSRC()->setText("srl");
    sa.window->cercaTESTO(false);
    sa.window->cercaTESTO(false);
    save(sa.window.get(), "search_panel");
    // The tabs are pictured on the same window, after the search.
    sa.window->selectTab(1);
    save(sa.window.get(), "recipients");
    sa.window->selectTab(2);
    save(sa.window.get(), "activity");

    test::WindowFixture pr;
    pr.start();
    pr.window->resize(1280, 720);
    pr.window->action("prNEW")->trigger();
    QTreeView* lst = pr.window->views()->lstSRC();
    // Opens the cell editor on the first row with id " dest" by a click and then a double click on
    // its text column; the loop stops at that row.
    for (size_t r = 0; r < pr.window->model().rowCount(); ++r)
        if (pr.window->model().rowId(r) == " dest") {
            const QPoint at = lst->visualRect(pr.window->views()->rows().index(int(r), 1)).center();
            QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(lst->viewport(), Qt::LeftButton, {}, at);
            break;
        }
    QTest::keyClicks(pr.window->cellEditor()->txtEDIT(), "ROSSI MARIO SRL");
    save(pr.window.get(), "cell_editor");

    ui::FrmInfo about("\\\\SRV01\\JSMITH");
    about.show();
    save(&about, "about");
    about.close();

    // A date in the future is set before the red_date picture.
    pr.window->datePicker()->setDate(QDate::currentDate().addDays(1));
    save(pr.window.get(), "red_date");

    // A run with its busy panel, stopped from it after the picture.
    test::WindowFixture run;
    run.start();
    run.window->resize(1280, 720);
    const QString folder = run.home.filePath("out");
    QDir().mkpath(folder);
    run.op.folders.push_back(folder.toStdString());
    run.op.files.push_back({run.spool(spoolgen::Layout::NE, "NE001.txt", 400)});
    bool shown = false;
    // The callback runs at each event drain of the run; the flag keeps only the first, which grabs
    // the busy window and then clicks stop, ending the 400-letter run early.
    run.op.duringRunDo = [&] {
        if (shown) return;
        shown = true;
        run.window->grab().save(out + "/busy_run.png");
        run.window->stopButton()->click();
    };
    run.window->action("neRUN")->trigger();
    // The run has returned by now, so this picture shows the window after the stop.
    save(run.window.get(), "stopped_run");
    return 0;
}
