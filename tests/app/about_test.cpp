/*
 * Tests the about dialog: the texts and tooltips of its labels, a mailto target whose subject
 * carries the path given to the constructor, link clicks handed to the replaceable openTarget
 * callback, the logo click switching the trembling on and off, Escape closing a modal exec centred
 * over its owner, and hover underlining one link at a time. Each slot builds its own FrmInfo. Only
 * the dialog's accessors are used, so the checks go through the same labels the operator sees.
 */
#include "controls/frm_info.h"

#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using tuk::ui::FrmInfo;

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void showsVersionAndCaption() {
        FrmInfo about("\\\\SRV01\\JSMITH");
        QCOMPARE(about.lblAPP()->text(), QString("Versione 1.2407 (2201)"));
        QVERIFY(about.windowTitle().startsWith(QString::fromUtf8("Tuk® BRIX ASCII SPOOL MANAGER")));
        QCOMPARE(about.lblMAIL()->text(), QString("contattaci"));
        QCOMPARE(about.lblMAIL()->toolTip(), QString("click per inviare una e-mail al supporto"));
    }

    void mailSubjectNamesTheUser() {
        FrmInfo about("\\\\SRV01\\JSMITH");
        // mailTarget is built from the constructor's path; the same URL must later reach
        // openTarget when lblMAIL is clicked.
        const QUrl target = about.mailTarget();
        QCOMPARE(target.scheme(), QString("mailto"));
        // FullyDecoded turns any percent-encoding back into plain characters, so the backslashes
        // and parentheses compare as written in the expected subject.
        QCOMPARE(QUrlQuery(target).queryItemValue("subject", QUrl::FullyDecoded),
                 QString("BRIX - Richiesta Supporto Tuk(r) SPOOL (\\\\SRV01\\JSMITH)"));
        QUrl opened;
        // With openTarget replaced, a click only records the URL it would open, and nothing
        // outside the test is launched.
        about.openTarget = [&](const QUrl& url) { opened = url; };
        about.show();
        QTest::mouseClick(about.lblMAIL(), Qt::LeftButton);
        QCOMPARE(opened, target);
        // The maker label opens a web address; only its https scheme is checked.
        QTest::mouseClick(about.makerLabel(), Qt::LeftButton);
        QCOMPARE(opened.scheme(), QString("https"));
    }

    void logoClickTogglesTheTrembling() {
        FrmInfo about("\\");
        about.show();
        // Showing the dialog starts the trembling, and each logo click flips it.
        QVERIFY(about.trembling());
        QVERIFY(about.logo()->isVisible());
        QTest::mouseClick(about.logo(), Qt::LeftButton);
        QVERIFY(!about.trembling());
        QTest::mouseClick(about.logo(), Qt::LeftButton);
        QVERIFY(about.trembling());
    }

    void escapeClosesAndCentresOverTheOwner() {
        QMainWindow owner;
        owner.setGeometry(100, 80, 1140, 640);
        owner.show();
        FrmInfo about("\\", &owner);
        // The callback only records and closes: a comparison failing in it would leave the dialog open.
        int shownCentre = -1;
        // The 50 ms timer fires inside the event loop that exec() runs, so the centre is read
        // while the dialog is on screen.
        QTimer::singleShot(50, &about, [&] {
            shownCentre = about.frameGeometry().center().x();
            QTest::keyClick(about.lblAPP(), Qt::Key_Escape);
        });
        // Should Escape not close it, the dialog is closed anyway and the check below fails.
        bool closedByEscape = true;
        // This 5000 ms timer is a fallback: if it fires, Escape did not close the dialog, and
        // closedByEscape turns false.
        QTimer::singleShot(5000, &about, [&] {
            closedByEscape = false;
            about.reject();
        });
        about.exec();
        QVERIFY(closedByEscape);
        // Only the horizontal centre is compared with the owner's frame.
        QCOMPARE(shownCentre, owner.frameGeometry().center().x());
        QVERIFY(!about.trembling());
    }

    void hoverUnderlinesOneLink() {
        FrmInfo about("\\");
        about.show();
        auto hover = [](QWidget* w) {
            // The local, window and global positions are all derived from the same point (1, 1) of
            // the hovered widget.
            QEnterEvent enter(QPointF(1, 1), w->mapTo(w->window(), QPointF(1, 1)),
                              w->mapToGlobal(QPointF(1, 1)));
            QCoreApplication::sendEvent(w, &enter);
        };
        hover(about.makerLabel());
        QVERIFY(about.makerLabel()->font().underline());
        QVERIFY(!about.lblMAIL()->font().underline());
        hover(about.lblMAIL());
        QVERIFY(about.lblMAIL()->font().underline());
        QVERIFY(!about.makerLabel()->font().underline());
        // Hovering lblAPP, which is not a link, leaves no link underlined.
        hover(about.lblAPP());
        QVERIFY(!about.lblMAIL()->font().underline());
        // Moving over a link keeps it underlined: its moves do not reach the window's own handler.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), about.productLabel()->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(about.productLabel(), &move);
        QVERIFY(about.productLabel()->font().underline());
        // The move lands on the dialog itself at (5, 300), a point the test takes to be off every
        // link, and that clears the underline.
        QMouseEvent away(QEvent::MouseMove, QPointF(5, 300), about.mapToGlobal(QPointF(5, 300)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&about, &away);
        QVERIFY(!about.productLabel()->font().underline());
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
