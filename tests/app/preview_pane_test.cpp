// The "anteprima" pane: its toggle, following the selection and edits, and the reason it shows instead of a
// letter that cannot be composed.

#include "cell_editor.h"
#include "list_views.h"
#include "preview_pane.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPdfDocument>
#include <QPdfView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace tuk;
using tuk::spoolgen::Layout;
using tuk::test::WindowFixture;

namespace {

// Finds the pane by its object name among the window's descendants, so it returns null when no
// child carries that name; only the toggle test checks for that.
ui::PreviewPane* paneOf(ui::MainWindow& w) {
    return w.findChild<ui::PreviewPane*>("picPREVIEW");
}

// Selects a row of lstSRC as a click does and waits until the pane has shown something.
bool selectRow(ui::MainWindow& w, size_t row) {
    ui::PreviewPane* pane = paneOf(w);
    // The spy exists before the selection changes, so a shown signal emitted during
    // setCurrentIndex itself is still caught; that is why the return checks the spy before it
    // waits.
    QSignalSpy spy(pane, &ui::PreviewPane::shown);
    QTreeView* lst = w.views()->lstSRC();
    // The current index is set through the view on column 1, so the view's own selection-change
    // path runs, not just a model change.
    lst->setCurrentIndex(w.views()->rows().index(static_cast<int>(row), 1));
    return !spy.isEmpty() || spy.wait(60000); // long: other tests may hold both cores
}

// Counts log lines carrying the pane's entry with its four-space indent; with two documents shown
// the count is 2, and a repeat or an edit must not raise it.
int anteprimaLines(const QString& log) {
    return log.count("    anteprima [");
}

} // namespace

class PreviewPaneTest : public QObject {
    Q_OBJECT
private slots:
    void offByDefaultAndToggledByMenuToolbarAndF4() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.show();
        w.activateWindow();
        // The F4 key click further down reaches the action's shortcut only when the window is
        // active, so the test waits for activation first.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ui::PreviewPane* pane = paneOf(w);
        QVERIFY(pane);
        QVERIFY(!pane->isVisible());
        QAction* toggle = w.findChild<QAction*>("vPREVIEW");
        QVERIFY(toggle);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(toggle->shortcut(), QKeySequence(Qt::Key_F4));
        QVERIFY(w.findChild<QMenu*>("mVIEW")->actions().contains(toggle));

        // Triggering the checkable action shows the pane; F4 then hides it and unchecks the same
        // action, so menu, key and toolbar share one state.
        toggle->trigger();
        QVERIFY(pane->isVisible());
        QTest::keyClick(&w, Qt::Key_F4);
        QVERIFY(!pane->isVisible());
        QVERIFY(!toggle->isChecked());
        // The toolbar button is found by its object name and shows the pane just as the menu
        // action does.
        auto* button = w.findChild<QToolButton*>("bBAR_8");
        QVERIFY(button);
        button->click();
        QVERIFY(pane->isVisible());
        // Closing the pane itself clears the toggle; a load keeps it as the operator left it.
        pane->close();
        QVERIFY(!toggle->isChecked());
        toggle->trigger();
        // The spool is queued on the fixture's operator, so the load command gets its file without
        // a dialog; the pane was re-checked just before and must stay visible across the load.
        f.op.files.push_back({f.spool(Layout::NE, "NE001.txt", 3)});
        w.action("neLOAD")->trigger();
        QVERIFY(pane->isVisible());
    }

    void followsSelectionAndEditsOfEachKind() {
        // Runs once per row of the _data table: a layout, its spool file name, the command that
        // loads it and the fewest pages its letter must have.
        QFETCH(int, layout);
        QFETCH(QString, file);
        QFETCH(QString, command);
        QFETCH(int, minPages);
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.show();
        f.op.files.push_back({f.spool(static_cast<Layout>(layout), file.toUtf8().constData(), 4)});
        w.action(command.toUtf8().constData())->trigger();
        ui::PreviewPane* pane = paneOf(w);
        w.findChild<QAction*>("vPREVIEW")->trigger();
        const Model& m = w.model();

        // Counting is 1-based, so 2 and 3 give the first rows of the second and third documents; a
        // missing document comes back as npos, which the next check rejects.
        const size_t second = nthDocumentStart(m, 2), third = nthDocumentStart(m, 3);
        QVERIFY(third != std::string::npos);
        // A row two below the start is selected, not the start itself, so the pane must map any
        // row to its document, identified by the document's start row.
        QVERIFY(selectRow(w, second + 2));
        QCOMPARE(pane->shownDocument(), second);
        QCOMPARE(pane->reason(), QString());
        QCOMPARE(pane->document()->status(), QPdfDocument::Status::Ready);
        QVERIFY(pane->document()->pageCount() >= minPages);
        QVERIFY(pane->windowTitle().startsWith("anteprima - documento 2 "));
        // The label counts pages from 1 against the total; a two-page letter reads pagina 1 di 2.
        QCOMPARE(pane->pageText(), QString("pagina 1 di %1").arg(pane->document()->pageCount()));
        // The first page's text is kept so the next selection is shown to compose a different
        // letter, not only to retitle the same one.
        const QString secondText = pane->document()->getAllText(0).text();

        QVERIFY(selectRow(w, third + 1));
        QCOMPARE(pane->shownDocument(), third);
        QVERIFY(pane->windowTitle().startsWith("anteprima - documento 3 "));
        QVERIFY(pane->document()->getAllText(0).text() != secondText);
        // Another row of the same document keeps the letter and logs nothing more.
        QVERIFY(selectRow(w, third + 3));
        // Two entries, one per document shown, prove the repeated selection in document 3 reused
        // the letter already composed.
        QCOMPARE(anteprimaLines(f.logText()), 2);

        // A confirmed edit of a row of the document shows in the letter.
        size_t edited = third + 1;
        // Starting below the document's first row, skips rows shorter than four characters, so the
        // edit replaces a row with visible text; the loop stops at the model's last row.
        while (edited < m.rowCount() && m.rowText(edited).size() < 4)
            ++edited;
        // The spy is set up before the edit so the recomposition's shown signal cannot be missed.
        QSignalSpy spy(pane, &ui::PreviewPane::shown);
        w.model().setRowText(edited, "ZZQQ EDITATO");
        // After the model is written, the row list is told that just this one row changed; the
        // wait below expects the pane to recompose in response.
        w.views()->rows().rowsChanged(edited, edited);
        QVERIFY(spy.wait(60000));
        bool found = false;
        // Every page is searched because the edited row may fall on any page, such as page 2 of a
        // two-page SA letter.
        for (int p = 0; p < pane->document()->pageCount(); ++p)
            found = found || pane->document()->getAllText(p).text().contains("ZZQQ");
        QVERIFY(found);
        // Still two entries: recomposing after an edit does not log a new showing.
        QCOMPARE(anteprimaLines(f.logText()), 2);
        // Nothing written beside the program: no PDF, CSV or run log.
        QCOMPARE(QDir(f.home.path()).entryList({"*.pdf", "*.csv"}, QDir::Files).size(), 0);
    }
    // Only the SA row requires two pages; the other layouts accept a one-page letter.
    void followsSelectionAndEditsOfEachKind_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("minPages");
        QTest::newRow("DI") << static_cast<int>(Layout::DI) << "DI001.txt"
                            << "daLOAD" << 1;
        QTest::newRow("NE") << static_cast<int>(Layout::NE) << "NE001.txt"
                            << "neLOAD" << 1;
        QTest::newRow("PR") << static_cast<int>(Layout::PR) << "PR001.txt"
                            << "prLOAD" << 1;
        QTest::newRow("SA") << static_cast<int>(Layout::SA) << "solleciti1.spl"
                            << "saLOAD" << 2;
        QTest::newRow("PS") << static_cast<int>(Layout::PS) << "sollecitips1.spl"
                            << "psLOAD" << 1;
    }

    // nameRow is the offset from a document's first row to the row holding the recipient's name: 1
    // for NE, 2 for PR and SA.
    void titleNamesTheDocumentShown() {
        QFETCH(int, layout);
        QFETCH(QString, command);
        QFETCH(int, nameRow);
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.show();
        f.op.files.push_back({f.spool(static_cast<Layout>(layout), "spool1.txt", 6)});
        w.action(command.toUtf8().constData())->trigger();
        const Model& m = w.model();
        // Sorting by name reorders m.recipients, so a recipient's position can stop matching the
        // position of its own document.
        QVERIFY(w.views()->recipients().headerClicked(1)); // the table sorted by name
        size_t moved = 0;
        // Stops at the first index whose sorted recipient differs from that document's recipient;
        // if document 1's recipient sorts elsewhere, moved is 0 and document 1 is shown.
        while (moved < m.recipients.size() && m.recipients[moved] == *m.documentRecipient(moved))
            ++moved;
        // With no moved entry the title could not show whether it names the document's own
        // recipient or the table row, so at least one is required.
        QVERIFY(moved < m.recipients.size());
        ui::PreviewPane* pane = paneOf(w);
        w.findChild<QAction*>("vPREVIEW")->trigger();
        const size_t start = nthDocumentStart(m, moved + 1);
        QVERIFY(selectRow(w, start + 1));
        // The expected name is read from the spool row itself, converted from CP-1252 to UTF-8 and
        // trimmed, so it does not depend on the table's order.
        const QString name = QString::fromStdString(cp1252ToUtf8(m.rowText(start + nameRow))).trimmed();
        QVERIFY(!name.isEmpty());
        const QString title = pane->windowTitle();
        QVERIFY2(title.startsWith(QString("anteprima - documento %1 ").arg(moved + 1)) &&
                     title.endsWith(name),
                 qPrintable(title + " / " + name));
        // What is loaded next is named only once one of its rows is chosen.
        w.action("prNEW")->trigger();
        // Right after a new load nothing is selected, so the title falls back to the bare pane
        // name.
        QCOMPARE(pane->windowTitle(), QString("anteprima"));
    }
    void titleNamesTheDocumentShown_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("nameRow");
        QTest::newRow("NE") << static_cast<int>(Layout::NE) << "neLOAD" << 1;
        QTest::newRow("PR") << static_cast<int>(Layout::PR) << "prLOAD" << 2;
        QTest::newRow("SA") << static_cast<int>(Layout::SA) << "saLOAD" << 2;
    }

    void ctrlWheelAndCtrlPlusMinusZoom() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        f.op.files.push_back({f.spool(Layout::NE, "NE001.txt", 2)});
        w.action("neLOAD")->trigger();
        w.findChild<QAction*>("vPREVIEW")->trigger();
        ui::PreviewPane* pane = paneOf(w);
        QVERIFY(selectRow(w, nthDocumentStart(w.model(), 1) + 1));
        QPdfView* view = pane->view();
        // A new letter opens fitted to width; the first Ctrl+Plus switches to a custom mode so the
        // factor can move.
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        // The keys go to the row list, not the pane, so zooming must work while focus stays in the
        // list.
        QTest::keyClick(w.views()->lstSRC(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom);
        const double in = view->zoomFactor();
        QTest::keyClick(w.views()->lstSRC(), Qt::Key_Minus, Qt::ControlModifier);
        const double out = view->zoomFactor();
        QVERIFY(out < in);
        // Builds a vertical wheel event at the viewport's centre with both local and global
        // positions and sends it straight to the viewport; 120 is one standard notch.
        auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
            const QPointF at = view->viewport()->rect().center();
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        wheel(Qt::ControlModifier, 120);
        QVERIFY(view->zoomFactor() > out);
        const double wheeled = view->zoomFactor();
        // Without Ctrl the wheel must leave the zoom factor exactly as it was.
        wheel(Qt::NoModifier, -120); // scrolls, as before
        QCOMPARE(view->zoomFactor(), wheeled);
        wheel(Qt::ControlModifier, -120);
        QVERIFY(view->zoomFactor() < wheeled);
    }

    void showsWhyALetterCannotBeComposed() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.show();
        f.op.files.push_back({f.spool(Layout::SA, "solleciti1.spl", 3)});
        w.action("saLOAD")->trigger();
        w.findChild<QAction*>("vPREVIEW")->trigger();
        ui::PreviewPane* pane = paneOf(w);
        // The logo path is read from the options in CP-1252 and converted to UTF-8 before the file
        // system sees it.
        const std::string logo = w.context().options.text("headLOGO");
        // Renaming the logo away makes composing the letter selected next fail on the missing
        // header image.
        QVERIFY(QFile::rename(QString::fromStdString(cp1252ToUtf8(logo)),
                              QString::fromStdString(cp1252ToUtf8(logo)) + ".x"));
        QVERIFY(selectRow(w, nthDocumentStart(w.model(), 2) + 1));
        QVERIFY(pane->reason().startsWith(QString::fromUtf8("Mancano delle immagini dell'header!")));
        QVERIFY(pane->reason().contains(QString::fromStdString(cp1252ToUtf8(logo))));
        // The failure leaves an empty document, not the letter shown before.
        QCOMPARE(pane->document()->pageCount(), 0);
        // No message box, no end request and an exit code still at -1: the reason appears only in
        // the pane and the window keeps running.
        QVERIFY(f.op.messages.empty());
        QVERIFY(!w.endRequested());
        QCOMPARE(f.exitCode, -1);
    }
};

QTEST_MAIN(PreviewPaneTest)
#include "preview_pane_test.moc"
