/*
 * Checks MyProgressBar's twip geometry and properties: the fill width derived from minimum,
 * maximum and value, the designed defaults, the refusal of an unknown BarMode, the offset margin,
 * the label text, the moving block of infinite mode and how the fill scales on resize. Sizes are
 * set in pixels and read back in twips, 15 per pixel here, so 200 by 20 pixels gives a 3000 by 300
 * twip background.
 */
#include "controls/my_progress_bar.h"
#include "twips.h"

#include <QTest>

using tuk::ui::MyProgressBar;

class ProgressBarTest : public QObject {
    Q_OBJECT

private slots:
    // The cases require fill = 3000 × value / maximum: 4/10 gives 1200, 1/100 gives 30, and 6/10
    // gives 1800, so the minimum is not subtracted. A value over the maximum caps at 3000, equal
    // bounds fill fully, reversed or negative bounds give 0, and 3000/7 ≈ 428.6 rounds to 429.
    void fillFollowsValue_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("fillTwips"); // of a 3000-twip background
        QTest::newRow("40 percent") << 0 << 10 << 4 << 1200;
        QTest::newRow("search bar after a reset") << 1 << 100 << 1 << 30;
        QTest::newRow("zero value") << 0 << 10 << 0 << 0;
        QTest::newRow("above the maximum") << 0 << 10 << 11 << 3000;
        QTest::newRow("maximum equals minimum") << 5 << 5 << 0 << 3000;
        QTest::newRow("minimum left out of the ratio") << 5 << 10 << 6 << 1800;
        QTest::newRow("maximum below minimum") << 10 << 5 << 3 << 0;
        QTest::newRow("negative maximum") << -10 << -5 << -7 << 0;
        QTest::newRow("rounded to a twip") << 0 << 7 << 1 << 429;
    }
    void fillFollowsValue() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(int, fillTwips);
        MyProgressBar bar;
        bar.setBarBorderStyle(0);
        bar.resize(200, 5); // 3000 twips
        bar.setRange(minimum, maximum, value);
        QCOMPARE(bar.backgroundTwips().width(), 3000);
        QCOMPARE(bar.fillTwips(), fillTwips);
        // The fill is hidden exactly when its width is zero.
        QCOMPARE(bar.fillVisible(), fillTwips > 0);
    }

    void defaultsAreTheDesigned() {
        MyProgressBar bar;
        QCOMPARE(bar.property("BarMode").toInt(), 0);
        QCOMPARE(bar.property("BarMin").toInt(), 0);
        QCOMPARE(bar.property("BarMax").toInt(), 10);
        QCOMPARE(bar.property("BarValue").toInt(), 4);
        QCOMPARE(bar.property("BarShowPercent").toBool(), true);
        QCOMPARE(bar.property("BarBorderStyle").toInt(), 1);
        QCOMPARE(bar.property("WipRun").toBool(), false);
        QCOMPARE(bar.property("WipSTEP").toInt(), 50);
        QCOMPARE(bar.property("WipInterval").toInt(), 50);
        QCOMPARE(bar.property("Enabled").toBool(), false);
    }

    void badModeIsRefused() {
        MyProgressBar bar;
        bar.resize(200, 5);
        QString shownText, shownTitle;
        // The notice is replaced by a callback so the refusal can be read without a dialog
        // opening.
        bar.badModeNotice = [&](const QString& text, const QString& title) {
            shownText = text;
            shownTitle = title;
        };
        // Mode 1 is accepted and then 2 is refused; afterwards the bar is in mode 0 with fill and
        // no block, so a refusal does not keep the earlier mode 1.
        bar.setBarMode(1);
        bar.setBarMode(2);
        QCOMPARE(shownTitle, QString::fromUtf8("Proprietà BarMode"));
        QCOMPARE(shownText, QString("Valori accettati:\r\n\r\n0:\tprogress bar\r\n1:\tinfinite bar"));
        QCOMPARE(bar.barMode(), 0);
        QVERIFY(bar.fillVisible());
        QVERIFY(!bar.blockVisible());
    }

    void offsetLeavesAMargin_data() {
        QTest::addColumn<QVariant>("offset");
        QTest::addColumn<int>("margin");
        // Numbers and numeric text set an equal margin on each side, while anything else leaves
        // none; 30 gives the rectangle at 30,30 sized 2940 by 240.
        QTest::newRow("numeric text") << QVariant("30") << 30;
        QTest::newRow("number") << QVariant(45) << 45;
        QTest::newRow("not a number") << QVariant("x") << 0;
        QTest::newRow("empty") << QVariant() << 0;
    }
    void offsetLeavesAMargin() {
        QFETCH(QVariant, offset);
        QFETCH(int, margin);
        MyProgressBar bar;
        bar.resize(200, 20);
        bar.setBarOffset(offset);
        QCOMPARE(bar.backgroundTwips(), QRect(margin, margin, 3000 - 2 * margin, 300 - 2 * margin));
    }

    void labelShowsTextOrPercentage() {
        MyProgressBar bar;
        bar.resize(200, 20);
        // 4 of 10 gives the 40% label; a bar text replaces it, and turning the percentage off
        // hides the label even with that text set.
        bar.setRange(0, 10, 4);
        QVERIFY(bar.labelVisible());
        QCOMPARE(bar.labelText(), QString("40%"));
        bar.setBarText("attendere");
        QCOMPARE(bar.labelText(), QString("attendere"));
        bar.setBarShowPercent(false);
        QVERIFY(!bar.labelVisible());
    }

    void infiniteModeRunsTheBlock() {
        MyProgressBar bar;
        bar.resize(200, 20);
        bar.setWipInterval(5);
        bar.setBarMode(1);
        QVERIFY(bar.blockVisible());
        QVERIFY(!bar.fillVisible());
        QVERIFY(!bar.labelVisible()); // infinite mode shows the label only with a text
        // The block is a third of the 3000-twip width and starts one block width to the left,
        // wholly outside the bar.
        QCOMPARE(bar.blockWidthTwips(), 1000);
        QCOMPARE(bar.blockLeftTwips(), -1000);
        bar.setWipRun(true);
        QVERIFY(bar.timerActive());
        // QTRY_VERIFY keeps the event loop running until the 5 ms timer has moved the block right.
        QTRY_VERIFY(bar.blockLeftTwips() > -1000);
        bar.setWipRun(false);
        QVERIFY(!bar.timerActive());
    }

    void resizeKeepsTheProportion() {
        MyProgressBar bar;
        bar.resize(200, 5);
        bar.setRange(0, 10, 5);
        // Half of 3000 twips; at 400 pixels the same half of 6000 twips is 3000, so resizing
        // recomputes the fill from the ratio.
        QCOMPARE(bar.fillTwips(), 1500);
        bar.resize(400, 5);
        QCOMPARE(bar.fillTwips(), 3000);
    }
};

QTEST_MAIN(ProgressBarTest)
#include "progress_bar_test.moc"
