// The "anteprima" pane of a build without Qt PDF (Windows, or TUK_PREVIEW_PAINTER): it follows the selection
// and edits as always, and draws the letter's pages itself, with zoom and page steps.

#include "compose/single_document.h"
#include "list_views.h"
#include "page_view.h"
#include "preview_pane.h"
#include "window_fixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <variant>

using namespace tuk;
using tuk::spoolgen::Layout;
using tuk::test::WindowFixture;

namespace {

// Selects a row of lstSRC as a click does and waits until the pane has shown something.
bool selectRow(ui::MainWindow& w, ui::PreviewPane* pane, size_t row) {
    QSignalSpy spy(pane, &ui::PreviewPane::shown);
    w.views()->lstSRC()->setCurrentIndex(w.views()->rows().index(static_cast<int>(row), 1));
    return !spy.isEmpty() || spy.wait(60000); // long: other tests may hold both cores
}

// The bytes the pages draw as text, each run on its own line.
std::string drawnText(const ui::PageView& view) {
    std::string text;
    for (int p = 0; p < view.pageCount(); ++p)
        for (const pdf::PageItem& item : view.page(p).items)
            if (const auto* run = std::get_if<pdf::TextItem>(&item)) {
                for (const pdf::PlacedGlyph& g : run->glyphs)
                    text += static_cast<char>(g.code);
                text += '\n';
            }
    return text;
}

} // namespace

class PreviewPainterTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheSelectionAndDrawsTheLetter() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.show();
        f.op.files.push_back({f.spool(Layout::SA, "solleciti1.spl", 3)});
        w.action("saLOAD")->trigger();
        auto* pane = w.findChild<ui::PreviewPane*>("picPREVIEW");
        QVERIFY(!pane->document());
        ui::PageView* view = pane->pageView();
        QVERIFY(view);
        w.findChild<QAction*>("vPREVIEW")->trigger();
        QVERIFY(pane->isVisible());

        const Model& m = w.model();
        const size_t second = nthDocumentStart(m, 2), third = nthDocumentStart(m, 3);
        QVERIFY(selectRow(w, pane, second + 1));
        QCOMPARE(pane->shownDocument(), second);
        QVERIFY(pane->windowTitle().startsWith("anteprima - documento 2 "));
        QCOMPARE(pane->reason(), QString());
        QVERIFY(view->isVisible());
        QVERIFY(view->pageCount() >= 2); // the reminder and its payment slip
        QCOMPARE(pane->pageText(), QString("pagina 1 di %1").arg(view->pageCount()));
        for (int p = 0; p < view->pageCount(); ++p)
            QVERIFY(view->page(p).problems.empty());
        // The platform's fonts load the letter's: its text alone draws ink (page_painter_test compares the
        // whole page with poppler's on Linux).
        for (int p = 0; p < view->pageCount(); ++p) {
            pdf::PageContent text = view->page(p);
            std::erase_if(text.items,
                          [](const pdf::PageItem& i) { return !std::holds_alternative<pdf::TextItem>(i); });
            ui::PagePainter painter(f.programFolder + "/__font/");
            const QImage image = painter.render(text, 50).convertToFormat(QImage::Format_Grayscale8);
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += image.constScanLine(y)[x] < 128;
            QVERIFY2(ink > 2000, qPrintable(QString("page %1: %2 pixels of text").arg(p + 1).arg(ink)));
        }
        const std::string secondText = drawnText(*view);
        QCOMPARE(f.logText().count("    anteprima ["), 1);

        // Page steps and the page text.
        w.findChild<QToolButton*>("cmdPREVIEW_DOWN")->click();
        QCOMPARE(view->currentPage(), 1);
        QCOMPARE(pane->pageText(), QString("pagina 2 di %1").arg(view->pageCount()));
        w.findChild<QToolButton*>("cmdPREVIEW_UP")->click();
        QCOMPARE(pane->pageText(), QString("pagina 1 di %1").arg(view->pageCount()));

        QVERIFY(selectRow(w, pane, third + 1));
        QCOMPARE(pane->shownDocument(), third);
        QVERIFY(drawnText(*view) != secondText);

        // A confirmed edit of a row of the document shows in the letter.
        size_t edited = third + 1;
        while (edited < m.rowCount() && m.rowText(edited).size() < 4)
            ++edited;
        QSignalSpy spy(pane, &ui::PreviewPane::shown);
        w.model().setRowText(edited, "ZZQQ EDITATO");
        w.views()->rows().rowsChanged(edited, edited);
        QVERIFY(spy.wait(60000));
        QVERIFY(drawnText(*view).find("ZZQQ") != std::string::npos);
    }

    void zoomsByButtonsKeysAndCtrlWheel() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        f.op.files.push_back({f.spool(Layout::NE, "NE001.txt", 2)});
        w.action("neLOAD")->trigger();
        w.findChild<QAction*>("vPREVIEW")->trigger();
        auto* pane = w.findChild<ui::PreviewPane*>("picPREVIEW");
        QVERIFY(selectRow(w, pane, nthDocumentStart(w.model(), 1) + 1));
        ui::PageView* view = pane->pageView();
        QVERIFY(view->fitsWidth());
        // Fitted: the page fills the view's width but for the margins.
        const double fitted = view->scale();
        QVERIFY(std::abs(fitted * 596 - (view->viewport()->width() - 12)) < 2);

        w.findChild<QToolButton*>("cmdPREVIEW_IN")->click();
        QVERIFY(!view->fitsWidth());
        QVERIFY(std::abs(view->scale() - fitted * 1.25) < 1e-6);
        QTest::keyClick(w.views()->lstSRC(), Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(std::abs(view->scale() - fitted) < 1e-6);
        const auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
            const QPointF at = view->viewport()->rect().center();
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        wheel(Qt::ControlModifier, 120);
        QVERIFY(view->scale() > fitted * 1.2);
        const double wheeled = view->scale();
        wheel(Qt::NoModifier, -120); // scrolls, as before
        QCOMPARE(view->scale(), wheeled);
        w.findChild<QToolButton*>("cmdPREVIEW_FIT")->click();
        QVERIFY(view->fitsWidth());
        QCOMPARE(view->scale(), fitted);
    }
};

QTEST_MAIN(PreviewPainterTest)
#include "preview_painter_test.moc"
