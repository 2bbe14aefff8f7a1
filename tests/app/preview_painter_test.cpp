// The "anteprima" pane of a build without Qt PDF (Windows): it follows the selection as always, and says in
// place of the letter that this build cannot show it.

#include "compose/single_document.h"
#include "list_views.h"
#include "preview_pane.h"
#include "window_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tuk;
using tuk::spoolgen::Layout;
using tuk::test::WindowFixture;

class PreviewUnavailableTest : public QObject {
    Q_OBJECT
private slots:
    void namesTheDocumentAndSaysItCannotShowTheLetter() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.show();
        f.op.files.push_back({f.spool(Layout::NE, "NE001.txt", 3)});
        w.action("neLOAD")->trigger();
        auto* pane = w.findChild<ui::PreviewPane*>("picPREVIEW");
        w.findChild<QAction*>("vPREVIEW")->trigger();
        QVERIFY(pane->isVisible());

        const size_t second = nthDocumentStart(w.model(), 2);
        QSignalSpy shown(pane, &ui::PreviewPane::shown);
        w.views()->lstSRC()->setCurrentIndex(w.views()->rows().index(static_cast<int>(second + 1), 1));
        QVERIFY(!shown.isEmpty() || shown.wait(60000));
        QCOMPARE(pane->shownDocument(), second);
        QVERIFY(pane->windowTitle().startsWith("anteprima - documento 2 "));
        QCOMPARE(pane->reason(), QString("anteprima non disponibile in questa versione del programma"));
        QCOMPARE(pane->pageText(), QString());
        QCOMPARE(f.logText().count("    anteprima ["), 1);
    }
};

QTEST_MAIN(PreviewUnavailableTest)
#include "preview_unavailable_test.moc"
