// Start-up, commands, modes, status panels, the date picker and shutdown of the main window.

#include "controls/my_progress_bar.h"
#include "folder_opener.h"
#include "italian.h"
#include "list_views.h"
#include "notice_panel.h"
#include "search_panel.h"
#include "status_bar.h"
#include "tab_strip.h"
#include "twips.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace tuk;
using tuk::test::WindowFixture;

namespace {
// Exercises the main window through Qt Test. Each slot builds its own WindowFixture and calls
// start() when it needs the start-up procedure to have run. It then acts through named actions,
// toolbar buttons, tabs, mouse and key clicks, and checks the widgets and the context flags that
// result. Data-driven cases pair a _data slot, which adds rows, with a run slot that reads one row
// at a time through QFETCH. kExports lists the five export action names in the order of drop-down
// menus 1 to 5, so index k goes with dropItem(k + 1, …).
const char* const kExports[] = {"psEXPORT", "saEXPORT", "daEXPORT", "neEXPORT", "prEXPORT"};
}

// QTest runs every private slot as a test case. Q_OBJECT and the moc include at the bottom are
// required, or no slot is found.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Every log line must begin with an HH:MM:SS stamp and a space, which is 9 characters. For
    // example, "10:15:02 fine procedure di avvio" becomes "fine procedure di avvio" after mid(9),
    // so the messages can be compared in order regardless of the clock.
    void startupLogsItsStepsInOrder() {
        WindowFixture f;
        QVERIFY(f.start());
        QStringList texts;
        // The log uses CRLF endings. SkipEmptyParts drops the empty piece after the final
        // terminator.
        for (const QString& line : f.logText().split("\r\n", Qt::SkipEmptyParts)) {
            QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d ").match(line).hasMatch(), qPrintable(line));
            texts << line.mid(9);
        }
        // The log prints each options file path in native form with the separator already
        // appended, so the expected folder is built the same way.
        const QString folder = QDir::toNativeSeparators(QDir(f.programFolder).absolutePath() + "/");
        QCOMPARE(texts,
                 QStringList({"Esecuzione delle procedure di avvio",
                              "Inizializzo il file [" + folder + "Tuk_SpoolManager_BRIX.ini]",
                              "Inizializzo il file [" + folder + "Tuk_SpoolManager_BRIX_Percorsi.ini]",
                              "Inizializzo le variabili di ambiente", "Inizializzo il layout delle DIFFIDE",
                              "Inizializzo il layout delle NEGOZIAZIONI",
                              "Inizializzo il layout dei PREAVVISI", "Inizializzo i caratteri di sistema",
                              "Inizializzo i caratteri speciali", "fine procedure di avvio"}));
        // The activity list mirrors the log, one item per logged line.
        QCOMPARE(f.window->activityList()->count(), texts.size());
        QCOMPARE(f.window->windowTitle(), QString::fromUtf8("Tuk® SPOOL MANAGER (BRIX) 1.2407.2201"));
    }

    // Checks the controls right after start-up: exports locked, browse and select items checked,
    // archiving on, the first tab and list view shown, and the list font as designed.
    void startupLeavesTheDesignedState() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        // For each of the five drop menus, item 2 (create PDFs) starts disabled and item 1 (load
        // only) enabled. dropItem indexes count from 1.
        for (int k = 0; k < 5; ++k) {
            QVERIFY(!w.action(kExports[k])->isEnabled());
            QVERIFY(!w.dropItem(k + 1, 2)->isEnabled());
            QVERIFY(w.dropItem(k + 1, 1)->isEnabled());
        }
        QVERIFY(w.dropItem(5, 3)->isEnabled());
        QVERIFY(w.action("vSEL")->isChecked());
        QVERIFY(w.action("bBRWS")->isChecked());
        QVERIFY(w.context().openFOLDER);
        QVERIFY(w.context().vSEL);
        // The shipped options switch archiving and asking on.
        QVERIFY(w.action("fBAK")->isChecked());
        QVERIFY(w.action("fAskBAK")->isChecked());
        QCOMPARE(w.tabStrip()->tabText(0), QString("dati"));
        QCOMPARE(w.tabStrip()->currentIndex(), 0);
        // Panels 1 to 4 start empty, while panel 7 shows the placeholder "...".
        for (int panel = 1; panel <= 4; ++panel)
            QCOMPARE(w.statusPanels()->panelText(panel), QString());
        QCOMPARE(w.statusPanels()->panelText(7), QString("..."));
        QVERIFY(w.views()->lstSRC()->isVisible());
        QVERIFY(!w.views()->tvwSRC()->isVisible());
        QCOMPARE(w.pBAR()->barValue(), 0);
        QVERIFY(w.isVisible());
        QCOMPARE(w.views()->lstSRC()->font().pointSize(), 10);
        QVERIFY(w.views()->lstSRC()->font().family().contains("Fira Code"));
    }

    // A null QByteArray means the variable is unset, not set to an empty value. The label is
    // LOGONSERVER, a backslash, then USERNAME, with USER used when USERNAME is missing. With all
    // three absent, only the single backslash remains.
    void userLabelJoinsServerAndUser_data() {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("label");
        QTest::newRow("both") << QByteArray("\\\\SRV01") << QByteArray("JSMITH") << QByteArray()
                              << "\\\\SRV01\\JSMITH";
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray() << "\\";
        QTest::newRow("USER stands in") << QByteArray() << QByteArray() << QByteArray("mario") << "\\mario";
    }
    void userLabelJoinsServerAndUser() {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, username);
        QFETCH(QByteArray, user);
        QFETCH(QString, label);
        // QByteArray() is null, so rows that give no value remove the variable instead of leaving
        // a value from an earlier row.
        auto set = [](const char* name, const QByteArray& value) {
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        };
        set("LOGONSERVER", server);
        set("USERNAME", username);
        set("USER", user);
        // The fixture is built after the environment is set, so start-up reads the values of this
        // row.
        WindowFixture f;
        QVERIFY(f.start());
        QCOMPARE(f.window->findChild<QLabel*>("lblUSR")->text(), label);
    }

    // The fixture's second argument receives the program folder before start-up. Deleting the main
    // options file makes start() fail, request the end, and report exactly one message with that
    // title, without ever showing the window.
    void missingOptionsEndTheStart() {
        WindowFixture f({},
                        [](const QString& folder) { QFile::remove(folder + "/Tuk_SpoolManager_BRIX.ini"); });
        QVERIFY(!f.start());
        QVERIFY(f.window->endRequested());
        QCOMPARE(f.op.messages.size(), size_t(1));
        QCOMPARE(f.op.messages[0].title, std::string("Mancano i parametri di base"));
        QVERIFY(!f.window->isVisible());
    }

    void modeNoticeWritesWordAndTab_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("tab");
        QTest::newRow("0") << 0 << "DATI"
                           << "DATI";
        QTest::newRow("1") << 1 << "SCADENZE"
                           << "SCADENZE";
        QTest::newRow("2") << 2 << "SOLLECITI"
                           << "SOLLECITI";
        QTest::newRow("4") << 4 << "DIFFIDE"
                           << "DIFFIDE";
        QTest::newRow("8") << 8 << "NEGOZIAZIONI"
                           << "NEGOZIAZIONI";
        QTest::newRow("16") << 16 << "PREAVVISI"
                            << "PREAVVISI";
        QTest::newRow("other") << 3 << ""
                               << "???";
    }
    void modeNoticeWritesWordAndTab() {
        QFETCH(int, mode);
        QFETCH(QString, panel);
        QFETCH(QString, tab);
        WindowFixture f;
        QVERIFY(f.start());
        // Panel 8 and the search bar are first given non-default values, so the test can tell that
        // appMODE_NOTIFICA clears panel 8 and resets the bar to 1.
        f.window->statusPanels()->setPanelText(8, "3/4");
        f.window->searchPanel()->fBAR()->setBarValue(40);
        f.window->appMODE_NOTIFICA(mode);
        QCOMPARE(f.window->statusPanels()->panelText(7), panel);
        QCOMPARE(f.window->statusPanels()->panelText(8), QString());
        QCOMPARE(f.window->tabStrip()->tabText(0), tab);
        QCOMPARE(f.window->searchPanel()->fBAR()->barValue(), 1);
    }

    // With no spool loaded, fFIND still toggles and toolbar button 7 tracks it in both directions,
    // but the search panel stays hidden and panel 1 explains that there is nothing to search.
    void searchSwitchWithNothingLoaded() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.action("fFIND")->trigger();
        QVERIFY(w.action("fFIND")->isChecked());
        QVERIFY(w.toolButton(7)->isChecked());
        QVERIFY(!w.searchPanel()->isVisible());
        QVERIFY(w.statusPanels()->panelText(1).contains("niente da cercare"));
        w.action("fFIND")->trigger();
        QVERIFY(!w.action("fFIND")->isChecked());
        QVERIFY(!w.toolButton(7)->isChecked());
        w.toolButton(7)->click();
        QVERIFY(w.action("fFIND")->isChecked());
        w.toolButton(7)->click();
        QVERIFY(!w.action("fFIND")->isChecked());
    }

    void escapeClosesTheSearchPanel() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        // A spool has to be loaded first. Without one, fFIND only checks itself and the search
        // panel never appears.
        f.op.files.push_back({f.spool(spoolgen::Layout::SA, "solleciti1.spl", 2)});
        w.action("saLOAD")->trigger();
        // Escape must close the panel whether focus is on the search text or on the list. Each
        // close must also uncheck both the action and button 7.
        for (QWidget* target :
             std::initializer_list<QWidget*>{w.searchPanel()->txtSRC(), w.views()->lstSRC()}) {
            w.action("fFIND")->trigger();
            QVERIFY(w.searchPanel()->isVisible());
            QTest::keyClick(target, Qt::Key_Escape);
            QVERIFY(!w.searchPanel()->isVisible());
            QVERIFY(!w.action("fFIND")->isChecked());
            QVERIFY(!w.toolButton(7)->isChecked());
        }
    }

    // Buttons 1 to 5 describe their default click (load and create PDFs). Their menus show
    // tooltips, and each item's tip must add something beyond repeating its caption.
    void toolbarFacesAndItemsSayWhatTheyDo() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        for (int button = 1; button <= 5; ++button) {
            QVERIFY(w.toolButton(button)->toolTip().contains("carica il file e crea i PDF"));
            QVERIFY(w.toolButton(button)->menu()->toolTipsVisible());
            for (QAction* item : w.toolButton(button)->menu()->actions())
                QVERIFY2(item->toolTip() != item->text(), qPrintable(item->text()));
        }
        QCOMPARE(w.dropItem(1, 1)->toolTip(), QString("carica il file senza creare i PDF"));
        QCOMPARE(w.dropItem(3, 2)->toolTip(), QString("crea i PDF con i dati caricati"));
    }

    void fileDialogsShowNameSizeTypeAndDate() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        // With no scripted operator, openFiles shows a real modal dialog. The timer queued below
        // therefore runs inside that dialog's event loop.
        w.setScriptedOperator(nullptr);
        QSize size;
        int columnsWidth = 0, viewWidth = 0, columns = 0;
        // The timer measures the dialog's size and its visible tree-view columns, then rejects it.
        // Rejecting makes openFiles return an empty list.
        QTimer::singleShot(200, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // If no file dialog is active, size stays an empty QSize and the comparison below
            // fails.
            if (!dialog) return;
            size = dialog->size();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            if (auto* view = dialog->findChild<QTreeView*>("treeView")) {
                viewWidth = view->viewport()->width();
                for (int c = 0; c < view->header()->count(); ++c) {
                    if (view->header()->isSectionHidden(c)) continue;
                    ++columns;
                    columnsWidth += view->header()->sectionSize(c);
                }
            }
            dialog->reject();
        });
        QVERIFY(w.openFiles("Spool|*.txt|", "prova", f.home.path().toStdString(), false).empty());
        // The dialog should be 960×600, shrunk to 90% of the screen's available area when that is
        // smaller. On a 1000×600 area, room is 900×540, so the expected size is 900×540. On
        // 1920×1040, room is 1728×936, so the expected size stays 960×600.
        const QSize room = w.screen()->availableSize() * 9 / 10;
        QCOMPARE(size, QSize(960, 600).boundedTo(room));
        QCOMPARE(columns, 4);
        // The four visible columns (name, size, type, date) must fit the viewport without a
        // horizontal scroll.
        QVERIFY2(columnsWidth <= viewWidth, qPrintable(QString("%1 > %2").arg(columnsWidth).arg(viewWidth)));
    }

    // Tab 0 shows the source list, tab 1 the data view, and tab 2 the activity list. Each switch
    // hides the view of the previous tab.
    void tabsShowTheirViews() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.selectTab(1);
        QVERIFY(w.views()->lvwDATA()->isVisible());
        QVERIFY(!w.views()->lstSRC()->isVisible());
        w.selectTab(2);
        QVERIFY(w.activityList()->isVisible());
        QVERIFY(!w.views()->lvwDATA()->isVisible());
        w.selectTab(0);
        QVERIFY(w.views()->lstSRC()->isVisible());
        QVERIFY(!w.activityList()->isVisible());
    }

    // Clicking panel 1 flips endSHOW between "*19*" and "0". With "*19*", the farewell picture and
    // sound become the full files under __img in the program folder. Panel 2 has no such effect.
    void panelOneTogglesTheFullFarewell() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        QVERIFY(w.farewellFiles().picture.endsWith("Tuk_SpoolManager_BRIX_End_Alt_.jpg"));
        QLabel* panel1 = w.statusPanels()->panel(1);
        QTest::mouseClick(panel1, Qt::LeftButton);
        QCOMPARE(w.context().endSHOW, std::string("*19*"));
        QCOMPARE(w.farewellFiles().picture, QDir::toNativeSeparators(QDir(f.programFolder).absolutePath() +
                                                                     "/__img/Tuk_SpoolManager_BRIX_End.jpg"));
        QCOMPARE(w.farewellFiles().sound, QDir::toNativeSeparators(QDir(f.programFolder).absolutePath() +
                                                                   "/__img/Tuk_SpoolManager_BRIX_End.wav"));
        QTest::mouseClick(panel1, Qt::LeftButton);
        QCOMPARE(w.context().endSHOW, std::string("0"));
        QVERIFY(w.farewellFiles().sound.endsWith("pippo"));
        QTest::mouseClick(w.statusPanels()->panel(2), Qt::LeftButton);
        QCOMPARE(w.context().endSHOW, std::string("0"));
    }

    // The full farewell is chosen when "*19*" appears anywhere in the command line, even embedded
    // in another argument. A bare "19" or an empty line keeps the short farewell.
    void commandLineChoosesTheFullFarewell_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("full");
        QTest::newRow("alone") << "*19*" << true;
        QTest::newRow("inside an argument") << "-x abc*19*def" << true;
        QTest::newRow("without asterisks") << "19" << false;
        QTest::newRow("empty") << "" << false;
    }
    void commandLineChoosesTheFullFarewell() {
        QFETCH(QString, commandLine);
        QFETCH(bool, full);
        // start() is not called, so the farewell choice must already be made when the fixture
        // builds the window from the command line.
        WindowFixture f(commandLine);
        QCOMPARE(f.window->farewellFiles().sound.endsWith("Tuk_SpoolManager_BRIX_End.wav"), full);
    }

    // Closing replaces the working views with the picEND picture and exits with code 0.
    // isVisibleTo is used because the window itself need not be on screen.
    void closingShowsTheFarewellAndEnds() {
        WindowFixture f("*19*");
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.close();
        QCOMPARE(f.exitCode, 0);
        QVERIFY(!w.tabStrip()->isVisibleTo(&w));
        QVERIFY(!w.views()->lstSRC()->isVisibleTo(&w));
        QLabel* picture = w.findChild<QLabel*>("picEND");
        QVERIFY(picture->isVisibleTo(&w));
        QVERIFY(!picture->pixmap().isNull());
    }

    // Without the full farewell there is no sound to wait for, so closing holds for the farewell
    // pause instead. Setting it to 300 ms makes the elapsed time at least 300.
    void closingWithoutSoundPauses() {
        WindowFixture f;
        QVERIFY(f.start());
        f.window->setFarewellPause(300);
        QElapsedTimer clock;
        clock.start();
        f.window->close();
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(f.exitCode, 0);
        QVERIFY(f.window->findChild<QLabel*>("picEND")->isVisibleTo(f.window.get()));
    }

    // Any document date other than today, whether in the future or the past, turns the window red.
    // The reason is then shown in the picker's tooltip and in panel 1. Later writes to panel 1 get
    // " - " plus the note appended, and returning to today restores both. A right click on the
    // picker resets it to today.
    void datePickerTurnsTheWindowRed() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        QDateTimeEdit* picker = w.datePicker();
        QVERIFY(!w.backgroundRed());
        const QString designTip = picker->toolTip();
        const QString note = "data dei documenti diversa da oggi";
        picker->setDate(QDate::currentDate().addDays(1));
        QVERIFY(w.backgroundRed());
        // Only the day part of the stored context date is compared with the picker's date.
        QCOMPARE(w.context().dtpDATA.day, QDate::currentDate().addDays(1).day());
        // The red window says why, on the picker and in status panel 1, also after the core writes it.
        QVERIFY(picker->toolTip().contains(note));
        QCOMPARE(w.statusPanels()->panelText(1), note);
        w.showStatus(1, "spool caricato");
        QCOMPARE(w.statusPanels()->panelText(1), "spool caricato - " + note);
        picker->setDate(QDate::currentDate());
        QVERIFY(!w.backgroundRed());
        QCOMPARE(picker->toolTip(), designTip);
        QCOMPARE(w.statusPanels()->panelText(1), QString("spool caricato"));
        picker->setDate(QDate::currentDate().addDays(-3));
        QVERIFY(w.backgroundRed());
        QTest::mouseClick(picker, Qt::RightButton);
        QCOMPARE(picker->date(), QDate::currentDate());
        QVERIFY(!w.backgroundRed());
        // The picker is a child of the status bar and must occupy exactly panel 9's rectangle.
        QCOMPARE(picker->parentWidget(), w.statusPanels());
        QCOMPARE(picker->geometry(), w.statusPanels()->panelRect(9));
    }

    // A right click on the inner line edit reaches the child widget, not the picker, so this path
    // needs its own handling to reset the date.
    void rightClickOnThePickersTextSetsItToday() {
        WindowFixture f;
        QVERIFY(f.start());
        QDateTimeEdit* picker = f.window->datePicker();
        QLineEdit* text = picker->findChild<QLineEdit*>();
        QVERIFY(text);
        picker->setDate(QDate::currentDate().addDays(5));
        QVERIFY(f.window->backgroundRed());
        QTest::mouseClick(text, Qt::RightButton, {}, text->rect().center());
        QCOMPARE(picker->date(), QDate::currentDate());
        QVERIFY(!f.window->backgroundRed());
    }

    void panelOneTakesTheWidthTheOthersLeave_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("preview");
        QTest::newRow("1140 px") << 1140 << false;
        QTest::newRow("1400 px") << 1400 << false;
        QTest::newRow("1920 px") << 1920 << false;
        QTest::newRow("1140 px, preview open") << 1140 << true;
        QTest::newRow("1600 px, preview open") << 1600 << true;
    }
    // The status bar must span the whole window from x = 0, with the progress bar directly under
    // it and flush with the window's bottom edge. Panels 1 to 9 must tile the bar with no gaps,
    // and each must be wide enough for its text. Panel 1 takes whatever width the others leave.
    void panelOneTakesTheWidthTheOthersLeave() {
        QFETCH(int, width);
        QFETCH(bool, preview);
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.resize(width, 700);
        if (preview) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.findChild<QAction*>("vPREVIEW")->trigger();
            // The bars run under the pane too, across the whole window.
            auto* pane = w.findChild<QDockWidget*>("picPREVIEW");
            QTRY_VERIFY(pane->isVisible() && pane->width() > 0);
            QTRY_VERIFY(pane->geometry().bottom() < w.statusBar()->geometry().top());
        }
        ui::StatusBar* bar = w.statusPanels();
        // QTRY_ is used because the layout settles through queued events after the resize.
        QTRY_COMPARE(bar->width(), w.width());
        QCOMPARE(bar->mapTo(&w, QPoint(0, 0)).x(), 0);
        QCOMPARE(w.pBAR()->width(), w.width());
        QCOMPARE(w.pBAR()->mapTo(&w, QPoint(0, 0)).y() + w.pBAR()->height(), w.height());
        QCOMPARE(bar->mapTo(&w, QPoint(0, bar->height())).y(), w.pBAR()->mapTo(&w, QPoint(0, 0)).y());
        const QString text = "lavoro terminato - 24758 PDF in 14,13 secondi (1752,12 pdf/sec)";
        w.showStatus(1, text.toStdString());
        w.showStatus(2, "24.758");
        w.showStatus(7, "NEGOZIAZIONI");
        QLabel* one = bar->panel(1);
        QCOMPARE(one->toolTip(), text);
        QVERIFY2(one->width() >= one->fontMetrics().horizontalAdvance(text),
                 qPrintable(QString::number(one->width())));
        // right holds the expected left edge of the next panel. If panel 1 spans 0–499, right
        // becomes 500 and panel 2 must start at 500. Ending at the bar width proves there is no
        // gap after panel 9.
        int right = 0;
        for (int p = 1; p <= 9; ++p) {
            const QRect r = bar->panelRect(p);
            QCOMPARE(r.left(), right);
            QVERIFY(r.width() > 0);
            QVERIFY(bar->panel(p)->width() >=
                    bar->panel(p)->fontMetrics().horizontalAdvance(bar->panelText(p)));
            right = r.right() + 1;
        }
        QCOMPARE(right, bar->width());
        QCOMPARE(w.datePicker()->geometry(), bar->panelRect(9));
        QVERIFY(w.datePicker()->width() >= w.datePicker()->minimumSizeHint().width());
    }

    // Menus are checked right after construction; start() is not needed. key() takes the character
    // after the first '&', lowercased, or a null QChar when there is no '&' or it is last. Menu
    // bar titles must all have a key, and no two may share one.
    void noMenuGivesOneAccessKeyToTwoItems() {
        WindowFixture f;
        QList<QMenu*> menus = f.window->menuBar()->findChildren<QMenu*>();
        QVERIFY(menus.size() >= 7);
        auto key = [](const QString& caption) {
            const int at = caption.indexOf('&');
            return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toLower() : QChar();
        };
        QSet<QChar> bar;
        for (QAction* a : f.window->menuBar()->actions()) {
            const QChar k = key(a->text());
            QVERIFY2(!k.isNull() && !bar.contains(k), qPrintable(a->text()));
            bar.insert(k);
        }
        // Inside each menu, items without a key are skipped. Items with a key must not repeat a
        // key already used in that menu.
        for (QMenu* menu : menus) {
            QSet<QChar> seen;
            for (QAction* a : menu->actions()) {
                const QChar k = key(a->text());
                if (k.isNull()) continue;
                QVERIFY2(!seen.contains(k), qPrintable(menu->title() + ": " + a->text()));
                seen.insert(k);
            }
        }
        // The create-PDF export item uses "r" so it does not clash with its siblings.
        QCOMPARE(f.window->action("daEXPORT")->text(), QString("c&rea PDF"));
    }

    // Installing the Italian translation must also cover Qt's own strings: standard button texts,
    // file dialog labels, and locale month names.
    void qtSpeaksItalian() {
        QVERIFY(ui::installItalian(*QCoreApplication::instance()));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("Annulla"));
        QCOMPARE(QLocale().monthName(1), QString("gennaio"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Cerca in:"));
    }

    void theDesktopsOpenerTellsWhenItFails_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("told");
        QTest::newRow("shown") << 0 << false;
        QTest::newRow("no handler") << 3 << true;
    }
    void theDesktopsOpenerTellsWhenItFails() {
        QFETCH(int, exitCode);
        QFETCH(bool, told);
        // A shell script named xdg-open is written to a temporary folder placed first on PATH, so
        // it is found before any system opener. It records its first argument in "asked" and exits
        // with the row's code.
        QTemporaryDir bin;
        QFile opener(bin.filePath("xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QString("#!/bin/sh\necho \"$1\" > \"%1\"\nexit %2\n")
                         .arg(bin.filePath("asked"))
                         .arg(exitCode)
                         .toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ":" + path);
        bool failed = false;
        // The failure callback must fire only when the opener exits with a non-zero code.
        ui::openInFileManager("/tmp/cartella", [&] { failed = true; });
        QTRY_VERIFY(QFile::exists(bin.filePath("asked")));
        // Reporting happens asynchronously. The success row therefore waits 300 ms before checking
        // that no failure was reported.
        if (told) {
            QTRY_VERIFY(failed);
        } else {
            QTest::qWait(300);
            QVERIFY(!failed);
        }
        // PATH is restored so later cases find the system tools again.
        qputenv("PATH", path);
    }

    // Panel widths are set in twips and converted with px. On a bar px(30000) wide, panel 2 gets
    // px(2117), and panel 9 gets px(2822) and ends on the last pixel. Panel 5 shows today's date
    // as dd/MM/yyyy.
    void statusPanelsHaveTheirTips() {
        WindowFixture f;
        ui::StatusBar* bar = f.window->statusPanels();
        QCOMPARE(bar->panel(2)->toolTip(), QString("documenti"));
        QCOMPARE(bar->panel(3)->toolTip(), QString("righe"));
        QCOMPARE(bar->panel(4)->toolTip(), QString("in stampa"));
        QCOMPARE(bar->panel(7)->toolTip(), QString("spool aperto"));
        QCOMPARE(bar->panel(9)->toolTip(), QString("imposta la data dei documenti da eleborare"));
        bar->resize(tuk::ui::px(30000), 22);
        QCOMPARE(bar->panelRect(2).width(), tuk::ui::px(2117));
        QCOMPARE(bar->panelRect(9).width(), tuk::ui::px(2822));
        QCOMPARE(bar->panelRect(9).right(), bar->width() - 1);
        QCOMPARE(bar->panelText(5), QDate::currentDate().toString("dd/MM/yyyy"));
    }

    // The activity list keeps only the newest 501 lines and keeps the newest selected, while the
    // log file keeps every line. The 10 start-up lines plus 600 writes give 610 CRLF terminators.
    void activityListKeepsAtMost501Lines() {
        WindowFixture f;
        QVERIFY(f.start());
        for (int i = 0; i < 600; ++i)
            f.window->context().logWRITE("riga " + std::to_string(i));
        QListWidget* list = f.window->activityList();
        QCOMPARE(list->count(), 501);
        QVERIFY(list->item(500)->text().endsWith("riga 599"));
        QCOMPARE(list->currentRow(), 500);
        QCOMPARE(f.logText().count("\r\n"), 610);
    }

    // The last argument of msgSHOW is the display time in milliseconds. After 50 ms the panel
    // hides on its own. Hovering the close glyph hides it at once and stops the pending timer.
    void noticePanelHidesByTimerOrHover() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::NoticePanel* panel = f.window->noticePanel();
        f.window->msgSHOW("ciao", "12:00", "file.txt", 50);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->lblMSG()->text(), QString("ciao"));
        QTRY_VERIFY(!panel->isVisible());
        f.window->msgSHOW("ciao", "", "", 60000);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(panel->closeGlyph(), &enter);
        QVERIFY(!panel->isVisible());
        QVERIFY(!panel->timer().isActive());
    }

    // Turning archiving off saves faiBACKUP=0 to the main options file and disables the
    // ask-before-archiving item. Turning archiving back on re-enables that item. Unchecking
    // fAskBAK clears its context flag.
    void archiveItemsAreSaved() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.action("fBAK")->trigger();
        QVERIFY(!w.action("fBAK")->isChecked());
        QVERIFY(!w.context().fBAK);
        QVERIFY(!w.action("fAskBAK")->isEnabled());
        QFile options(f.programFolder + "/Tuk_SpoolManager_BRIX.ini");
        QVERIFY(options.open(QIODevice::ReadOnly));
        QVERIFY(options.readAll().contains("faiBACKUP=0"));
        w.action("fBAK")->trigger();
        QVERIFY(w.action("fAskBAK")->isEnabled());
        w.action("fAskBAK")->trigger();
        QVERIFY(!w.context().fAskBAK);
        QVERIFY(!w.action("fAskBAK")->isChecked());
    }

    // Both items start checked, so one trigger each clears the matching context flag that steers
    // the run.
    void checkItemsSteerTheRun() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.action("bBRWS")->trigger();
        QVERIFY(!w.context().openFOLDER);
        w.action("vSEL")->trigger();
        QVERIFY(!w.context().vSEL);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
