// A composition run started in the window: stopping it, and what the operator can and cannot do meanwhile.

#include "cell_editor.h"
#include "list_views.h"
#include "status_bar.h"
#include "window_fixture.h"

#include <QDirIterator>
#include <QTest>

using namespace tuk;
using tuk::spoolgen::Layout;
using tuk::test::WindowFixture;

namespace {

QStringList filesUnder(const QString& folder, const QString& pattern) {
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files);
    while (it.hasNext())
        found << it.next();
    return found;
}

// A started window with a NEGOZIAZIONI spool of `documents` letters offered to the open dialog and an
// output folder offered to the folder browser.
struct RunFixture {
    WindowFixture f;
    QString out, spool;
    explicit RunFixture(int documents) {
        if (!f.start()) qFatal("start-up failed");
        out = f.home.filePath("out");
        QDir().mkpath(out);
        f.op.folders.push_back(out.toStdString());
        f.op.files.push_back({f.spool(Layout::NE, "NE001.txt", documents)});
        spool = QString::fromStdString(cp1252ToUtf8(f.op.files.back().front()));
    }
    ui::MainWindow& w() { return *f.window; }
    // Runs `during` once, at the first event drain of the run.
    void once(std::function<void()> during) {
        auto pending = std::make_shared<std::function<void()>>(std::move(during));
        f.op.duringRunDo = [this, pending] {
            if (!*pending) return;
            const std::function<void()> run = std::exchange(*pending, nullptr);
            QVERIFY(w().running());
            run();
        };
    }
    int ticked() const {
        int n = 0;
        const Model& m = f.window->model();
        for (size_t r = 0; r < m.rowCount(); ++r)
            n += isDocumentStart(m.rowText(r)) && m.rowTicked(r);
        return n;
    }
};

} // namespace

class RunTest : public QObject {
    Q_OBJECT

private slots:
    void stoppingEndsTheRunAfterTheCurrentDocument_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("busy panel button") << false;
        QTest::newRow("Esc") << true;
    }
    void stoppingEndsTheRunAfterTheCurrentDocument() {
        QFETCH(bool, byKey);
        RunFixture r(12);
        r.w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&r.w()));
        r.once([&] {
            QVERIFY(r.w().stopButton()->isVisible());
            if (byKey)
                QTest::keyClick(&r.w(), Qt::Key_Escape);
            else
                r.w().stopButton()->click();
        });
        r.w().action("neRUN")->trigger();
        const QStringList made = filesUnder(r.out, "*.pdf");
        QVERIFY(!made.isEmpty());
        QVERIFY(made.size() < 12);
        QVERIFY(filesUnder(r.out, "*.csv").isEmpty());
        const QString status = r.w().statusPanels()->panelText(1);
        QVERIFY2(status.startsWith("lavoro interrotto"), qPrintable(status));
        QVERIFY(r.f.logText().contains("lavoro interrotto"));
        QVERIFY(QFile::exists(r.spool)); // not archived, and nobody was asked about it
        QVERIFY(r.f.op.messages.empty());
        QVERIFY(r.f.op.openedFolders.empty());
        QVERIFY(!r.w().running());
    }

    void theListsTakeNoTicksOrEditsDuringARun() {
        RunFixture r(6);
        r.w().action("neLOAD")->trigger();
        // An editor left open with a typed value when the run starts.
        int capRow = -1;
        for (size_t i = 0; i < r.w().model().rowCount() && capRow < 0; ++i)
            if (r.w().model().rowId(i) == "  cap") capRow = int(i);
        QVERIFY(capRow >= 0);
        const std::string before(r.w().model().rowText(capRow));
        QTreeView* lst = r.w().views()->lstSRC();
        const QPoint at = lst->visualRect(r.w().views()->rows().index(capRow, 1)).center();
        QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(lst->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(r.w().cellEditor()->isVisible());
        QTest::keyClicks(r.w().cellEditor()->txtEDIT(), "99999");
        const int documents = r.ticked();
        QCOMPARE(documents, 6);
        r.f.op.folders.push_back(r.out.toStdString());
        r.once([&] {
            ui::RowListModel& rows = r.w().views()->rows();
            // Untick the last document, edit a row, switch the selection off: all refused.
            const int lastStart = [&] {
                int found = -1;
                for (size_t i = 0; i < r.w().model().rowCount(); ++i)
                    if (isDocumentStart(r.w().model().rowText(i))) found = int(i);
                return found;
            }();
            QVERIFY(!rows.setData(rows.index(lastStart, 0), Qt::Unchecked, Qt::CheckStateRole));
            r.w().lvwAnySAVE(); // the confirm of the editor the run closed
            r.w().action("vSEL")->trigger();
            QVERIFY(r.w().action("vSEL")->isChecked());
            // The letters' date and the recipients' order stay as the run found them.
            r.w().datePicker()->setDate(QDate::currentDate().addDays(2));
            QCOMPARE(r.w().datePicker()->date(), QDate::currentDate());
            QVERIFY(!r.w().backgroundRed());
            QVERIFY(!r.w().views()->recipients().headerClicked(1));
            r.w().action("daLOAD")->trigger();
            QVERIFY(r.w().runNote()->text().contains("non disponibile"));
            QVERIFY(r.w().statusPanels()->panelText(1).contains("non disponibile"));
        });
        r.w().action("neEXPORT")->trigger();
        QCOMPARE(filesUnder(r.out, "*.pdf").size(), documents);
        QCOMPARE(r.ticked(), documents);
        QCOMPARE(std::string(r.w().model().rowText(capRow)), before);
        QVERIFY(r.w().context().vSEL);
        QCOMPARE(r.f.op.openCalls, 1); // the refused load asked for no file
        QVERIFY(r.w().statusPanels()->panelText(1).startsWith("lavoro terminato"));
        // After the run the lists take ticks again.
        ui::RowListModel& rows = r.w().views()->rows();
        QVERIFY(rows.setData(rows.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    }

    void aFailureInsideARunIsToldAndTheLoadedSpoolStays() {
        RunFixture r(5);
        r.w().action("neLOAD")->trigger();
        const size_t rows = r.w().model().rowCount();
        QVERIFY(rows > 0);
        const std::string firstRow(r.w().model().rowText(1));
        r.f.op.folders.push_back(r.out.toStdString());
        r.once([] { throw std::bad_alloc(); });
        r.w().action("neEXPORT")->trigger();
        // The window goes on: told why, the run over, the spool and its ticks as they were.
        QCOMPARE(r.f.op.messages.size(), size_t(1));
        QCOMPARE(r.f.op.messages[0].icon, Icon::Error);
        QVERIFY2(r.f.op.messages[0].text.find("std::bad_alloc") != std::string::npos,
                 r.f.op.messages[0].text.c_str());
        QVERIFY(r.f.logText().contains("ERRORE IMPREVISTO: std::bad_alloc"));
        QVERIFY(!r.w().running());
        QCOMPARE(r.w().model().rowCount(), rows);
        QCOMPARE(std::string(r.w().model().rowText(1)), firstRow);
        QCOMPARE(r.ticked(), 5);
        // And the next run makes every letter.
        r.f.op.folders.push_back(r.out.toStdString());
        r.w().action("neEXPORT")->trigger();
        QVERIFY(r.w().statusPanels()->panelText(1).startsWith("lavoro terminato"));
    }

    void closingDuringARunClosesWhenItEnds() {
        RunFixture r(4);
        r.once([&] {
            r.w().close();
            QVERIFY(r.w().runNote()->text().contains("si chiuder"));
            QCOMPARE(r.f.exitCode, -1);
        });
        r.w().action("neRUN")->trigger();
        QCOMPARE(filesUnder(r.out, "*.pdf").size(), 4);
        QTRY_COMPARE(r.f.exitCode, 0);
    }
};

QTEST_MAIN(RunTest)
#include "run_test.moc"
