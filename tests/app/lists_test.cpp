// Loads through the window's commands, and the work on the loaded lists: ticks, search, editor, sort.

#include "cell_editor.h"
#include "controls/my_progress_bar.h"
#include "list_views.h"
#include "search_panel.h"
#include "spool/readers.h"
#include "status_bar.h"
#include "tab_strip.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDirIterator>
#include <QDockWidget>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

using namespace tuk;
using tuk::spoolgen::Layout;
using tuk::test::WindowFixture;

namespace {

// Starts a window, queues one generated spool for the open dialog, and triggers the given load
// command; a failed start ends the run through qFatal.
struct Loaded {
    WindowFixture f;
    explicit Loaded(Layout layout, const char* file, const char* command, int documents = 6) {
        if (!f.start()) qFatal("start-up failed");
        f.op.files.push_back({f.spool(layout, file, documents)});
        f.window->action(command)->trigger();
    }
    ui::MainWindow& w() { return *f.window; }
    Model& model() { return f.window->model(); }
};

// Rows [first, last] of the document that holds `row`.
std::pair<size_t, size_t> documentOf(const Model& m, size_t row) {
    // Walks back to the nearest start marker and forward to the nearest end marker, staying within
    // 0 and rowCount() - 1. If a document runs from row 10 to row 17, a call for row 12 returns
    // {10, 17}.
    size_t first = row, last = row;
    while (first > 0 && !isDocumentStart(m.rowText(first)))
        --first;
    while (last + 1 < m.rowCount() && !isDocumentEnd(m.rowText(last)))
        ++last;
    return {first, last};
}

// n counts from zero, so n = 2 gives the third document's start; with fewer documents, rowCount()
// is returned.
size_t nthDocumentStart(const Model& m, int n) {
    for (size_t r = 0; r < m.rowCount(); ++r)
        if (isDocumentStart(m.rowText(r)) && n-- == 0) return r;
    return m.rowCount();
}

// Returns the first row whose id matches exactly, leading spaces included, or -1 when none does.
int rowWithId(const Model& m, std::string_view id) {
    for (size_t r = 0; r < m.rowCount(); ++r)
        if (m.rowId(r) == id) return static_cast<int>(r);
    return -1;
}

// Searches subfolders too, since the run may write its PDFs below the chosen output folder.
QStringList pdfFilesUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Double-clicks the line text of `row` in lstSRC, as the operator opens the cell editor.
void openEditor(ui::MainWindow& w, int row) {
    QTreeView* lst = w.views()->lstSRC();
    // Column 1 holds the line text; column 0 holds the tick box, where a double-click opens no
    // editor.
    const QModelIndex cell = w.views()->rows().index(row, 1);
    lst->scrollTo(cell);
    const QPoint at = lst->visualRect(cell).center();
    // A single click comes before the double-click, as with a real mouse on the viewport at the
    // cell's centre.
    QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(lst->viewport(), Qt::LeftButton, {}, at);
}

QString rowText(const Model& m, int row) {
    // Row texts are stored in Windows-1252 and converted here for comparisons with QString.
    return QString::fromStdString(cp1252ToUtf8(m.rowText(row)));
}

} // namespace

class ListsTest : public QObject {
    Q_OBJECT

private slots:
    void loadEnablesItsKindOnly_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("word");
        // kind is the layout's position in the exports array below and, plus one, the first
        // argument of dropItem.
        QTest::newRow("PROMEMORIA") << int(Layout::PS) << "sollecitips1.spl"
                                    << "psLOAD" << 0 << "SCADENZE";
        QTest::newRow("SOLLECITI") << int(Layout::SA) << "solleciti1.spl"
                                   << "saLOAD" << 1 << "SOLLECITI";
        QTest::newRow("DIFFIDE") << int(Layout::DI) << "DI001.txt"
                                 << "daLOAD" << 2 << "DIFFIDE";
        QTest::newRow("NEGOZIAZIONI") << int(Layout::NE) << "NE001.txt"
                                      << "neLOAD" << 3 << "NEGOZIAZIONI";
        QTest::newRow("PREAVVISI") << int(Layout::PR) << "PR001.txt"
                                   << "prLOAD" << 4 << "PREAVVISI";
    }
    void loadEnablesItsKindOnly() {
        QFETCH(int, layout);
        QFETCH(QString, file);
        QFETCH(QString, command);
        QFETCH(int, kind);
        QFETCH(QString, word);
        Loaded l(Layout(layout), file.toUtf8().constData(), command.toUtf8().constData());
        static const char* const exports[] = {"psEXPORT", "saEXPORT", "daEXPORT", "neEXPORT", "prEXPORT"};
        // Only the export command and the menu item of the loaded kind are enabled; the other four
        // stay disabled.
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(l.w().action(exports[k])->isEnabled(), k == kind);
            QCOMPARE(l.w().dropItem(k + 1, 2)->isEnabled(), k == kind);
        }
        QCOMPARE(l.w().tabStrip()->tabText(0), word);
        QCOMPARE(l.w().statusPanels()->panelText(7), word);
        QCOMPARE(l.w().statusPanels()->panelText(1), QString("spool caricato"));
        // For DIFFIDE the caption does not end with the file name; for every other kind it ends
        // with the name in brackets.
        QVERIFY(l.w().windowTitle().endsWith(kind == 2 ? QString("1.2407.2201") : "[" + file + "]"));
        QCOMPARE(l.w().views()->rows().rowCount(), int(l.model().rowCount()));
        QVERIFY(l.model().rowCount() > 0);
        const bool diffide = kind == 2;
        // DIFFIDE shows the tree tvwSRC in place of the flat list lstSRC.
        QCOMPARE(l.w().views()->tvwSRC()->isVisible(), diffide);
        QCOMPARE(l.w().views()->lstSRC()->isVisible(), !diffide);
        if (diffide) QVERIFY(l.w().views()->tree().rowCount() > 0);
    }

    void commandsWaitForTheRunningOne() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        f.op.files.push_back({f.spool(Layout::SA, "solleciti1.spl", 3)});
        // onOpen runs while the open dialog of saLOAD is up: the second load command and the close
        // request both come in while the first command is still running.
        f.op.onOpen = [&] {
            w.action("daLOAD")->trigger();
            w.close();
        };
        w.action("saLOAD")->trigger();
        // Only one open dialog was shown, so daLOAD did not start while saLOAD ran; the close is
        // carried out afterwards, which QTRY_COMPARE waits for.
        QCOMPARE(f.op.openCalls, 1);
        QCOMPARE(w.appMode(), 2);
        QCOMPARE(f.exitCode, -1);
        QTRY_COMPARE(f.exitCode, 0);
    }

    void cancelledLoadLeavesAllDisabled() {
        WindowFixture f;
        QVERIFY(f.start());
        // No file is queued, so the open dialog counts as cancelled and nothing is loaded.
        f.window->action("saLOAD")->trigger();
        QVERIFY(!f.window->action("saEXPORT")->isEnabled());
        QCOMPARE(f.window->views()->rows().rowCount(), 0);
        QVERIFY(f.window->views()->lstSRC()->isVisible());
    }

    void cancelledLoadKeepsTheLoadedSpool() {
        Loaded l(Layout::PR, "PR001.txt", "prLOAD");
        ui::MainWindow& w = l.w();
        // Ids are matched as the model stores them, with their leading spaces.
        const int dest = rowWithId(l.model(), " dest");
        openEditor(w, dest);
        QTest::keyClicks(w.cellEditor()->txtEDIT(), "MARIO ROSSI SRL");
        QTest::keyClick(w.cellEditor()->txtEDIT(), Qt::Key_Return);
        ui::StatusBar* bar = w.statusPanels();
        QStringList panels;
        for (int panel = 1; panel <= 8; ++panel)
            panels << bar->panelText(panel);
        const size_t rows = l.model().rowCount();
        const QString caption = w.windowTitle();
        // Each command finds no file queued; the loaded spool, the edit, the panels compared here,
        // the caption and the enabled export must all stay as they were.
        for (const char* command : {"prLOAD", "daLOAD", "neRUN"}) {
            w.action(command)->trigger(); // the dialog is cancelled
            QCOMPARE(l.model().rowCount(), rows);
            QCOMPARE(rowText(l.model(), dest), QString("MARIO ROSSI SRL"));
            QCOMPARE(w.views()->rows().rowCount(), int(rows));
            QVERIFY(w.views()->lstSRC()->isVisible());
            for (int panel : {1, 2, 3, 4, 7, 8})
                QCOMPARE(bar->panelText(panel), panels[panel - 1]);
            QCOMPARE(w.windowTitle(), caption);
            QCOMPARE(w.tabStrip()->tabText(0), QString("PREAVVISI"));
            QVERIFY(w.action("prEXPORT")->isEnabled());
            QVERIFY(l.f.op.messages.empty()); // nothing to ask without a file
        }
    }

    void editsAreReplacedOnlyWhenTheOperatorAgrees_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("agree");
        QTest::newRow("load, No") << "prLOAD" << false;
        QTest::newRow("load, Yes") << "prLOAD" << true;
        QTest::newRow("other kind, No") << "neLOAD" << false;
        QTest::newRow("new notice, No") << "prNEW" << false;
        QTest::newRow("new notice, Yes") << "prNEW" << true;
    }
    void editsAreReplacedOnlyWhenTheOperatorAgrees() {
        QFETCH(QString, command);
        QFETCH(bool, agree);
        Loaded l(Layout::PR, "PR001.txt", "prLOAD", 3);
        ui::MainWindow& w = l.w();
        const int loc = rowWithId(l.model(), "  loc");
        openEditor(w, loc);
        QTest::keyClicks(w.cellEditor()->txtEDIT(), "VIA NUOVA 1");
        QTest::keyClick(w.cellEditor()->txtEDIT(), Qt::Key_Return);
        QVERIFY(l.model().edited());
        // The next file is PREAVVISI for prLOAD and prNEW, and NEGOZIAZIONI for neLOAD; the name
        // PR002.txt is used either way.
        l.f.op.files.push_back({l.f.spool(command == "neLOAD" ? Layout::NE : Layout::PR, "PR002.txt", 5)});
        // With no answer queued, the question counts as declined in these rows, so the edit stays.
        if (agree) l.f.op.answers.push_back(Answer::Yes);
        w.action(command.toUtf8().constData())->trigger();
        QCOMPARE(l.f.op.messages.size(), size_t(1));
        QCOMPARE(l.f.op.messages[0].text, std::string("Le modifiche andranno perse. Continuare?"));
        QVERIFY(l.f.op.messages[0].icon == Icon::Question);
        // The edited text survives only when the operator declines, and the edited flag follows
        // it.
        QCOMPARE(rowText(l.model(), loc) == "VIA NUOVA 1", !agree);
        QCOMPARE(l.model().edited(), !agree);
    }

    void ticksAreNotEditsAndAskNothing() {
        Loaded l(Layout::PR, "PR001.txt", "prLOAD", 3);
        // Unticking goes through the row model, as a click on the tick box would.
        l.w().views()->rows().setData(l.w().views()->rows().index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
        QVERIFY(!l.model().rowTicked(2));
        l.f.op.files.push_back({l.f.spool(Layout::PR, "PR002.txt", 5)});
        l.w().action("prLOAD")->trigger();
        // A tick is not an edit: the next load asks nothing and replaces the spool, as its file
        // name in the caption shows.
        QVERIFY(l.f.op.messages.empty());
        QVERIFY(l.w().windowTitle().endsWith("[PR002.txt]"));
    }

    void editsReachTheRecipientTable_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("column");
        QTest::newRow("PREAVVISI name") << int(Layout::PR) << "PR001.txt"
                                        << "prLOAD"
                                        << " dest" << 1;
        QTest::newRow("PREAVVISI town") << int(Layout::PR) << "PR001.txt"
                                        << "prLOAD"
                                        << "  loc" << 3;
        QTest::newRow("PREAVVISI province") << int(Layout::PR) << "PR001.txt"
                                            << "prLOAD"
                                            << " prov" << 0;
        QTest::newRow("NEGOZIAZIONI street") << int(Layout::NE) << "NE001.txt"
                                             << "neLOAD"
                                             << "  ind" << 3;
        QTest::newRow("NEGOZIAZIONI postcode") << int(Layout::NE) << "NE001.txt"
                                               << "neLOAD"
                                               << "  cap" << 5;
    }
    void editsReachTheRecipientTable() {
        QFETCH(int, layout);
        QFETCH(QString, file);
        QFETCH(QString, command);
        QFETCH(QString, code);
        QFETCH(int, column);
        Loaded l(Layout(layout), file.toUtf8().constData(), command.toUtf8().constData(), 6);
        ui::MainWindow& w = l.w();
        // A sorted table: the edited document's row is found where the sort put it.
        QVERIFY(w.views()->recipients().headerClicked(1));
        const std::vector<Recipient> before = l.model().recipients;
        // The search for the code starts at the third document, so the edit falls inside it.
        const size_t third = nthDocumentStart(l.model(), 2);
        int row = -1;
        for (size_t r = third; r < l.model().rowCount() && row < 0; ++r)
            if (l.model().rowId(r) == code.toStdString()) row = int(r);
        QVERIFY(row > 0);
        openEditor(w, row);
        QVERIFY(w.cellEditor()->isVisible());
        // Column 0 is the province and takes "ZZ", column 5 the postcode and takes "99999"; other
        // columns take a text.
        QTest::keyClicks(w.cellEditor()->txtEDIT(), column == 0 ? "ZZ" : column == 5 ? "99999" : "ZZQ NUOVO");
        QTest::keyClick(w.cellEditor()->txtEDIT(), Qt::Key_Return);
        const std::string typed = column == 0 ? "ZZ" : column == 5 ? "99999" : "ZZQ NUOVO";
        QCOMPARE(std::string(l.model().rowText(row)), typed);
        // The same rows the reader would make from the edited list, in the sorted places.
        Model rebuilt;
        // The rebuilt model keeps the load order, not the sorted order of the window's recipients.
        for (size_t r = 0; r < l.model().rowCount(); ++r)
            rebuilt.addRow(l.model().rowCode(r), l.model().rowText(r), l.model().rowDocument(r));
        if (layout == int(Layout::PR))
            W_spoolToAnaPR(rebuilt);
        else
            W_spoolToAnaNE(rebuilt);
        QCOMPARE(l.model().recipients.size(), before.size());
        int changed = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            const Recipient& now = l.model().recipients[i];
            QCOMPARE(now.document, before[i].document);
            // Document numbers start at 1, so document "3" is found at index 2 of the rebuilt
            // recipients.
            QVERIFY(now == rebuilt.recipients[std::stoul(now.document) - 1]);
            changed += now != before[i] ? 1 : 0;
        }
        // Exactly one recipient differs from before: the one whose document was edited.
        QCOMPARE(changed, 1);
        const Recipient& mine = *l.model().documentRecipient(2);
        QVERIFY(mine.column(column).find(column == 0 ? "ZZ" : typed) != std::string::npos);
        // Its index in the model's recipient vector is the row the table shows it in after the
        // sort.
        const QModelIndex shown = w.views()->recipients().index(
            int(std::find(l.model().recipients.begin(), l.model().recipients.end(), mine) -
                l.model().recipients.begin()),
            column);
        QVERIFY(shown.data().toString().contains(QString::fromStdString(column == 0 ? "ZZ" : typed)));
    }

    void aNewNoticeFilledInGoesIntoTheCsvAsTyped() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.action("prNEW")->trigger();
        // Each id and the text typed into that row; all six rows are filled before the export.
        const struct {
            const char* code;
            const char* text;
        } typed[] = {{" dest", "MARIO ROSSI SRL"}, {"  ind", "VIA ROMA 1"}, {"  loc", "MILANO"},
                     {"  cap", "20100"},           {" prov", "MI"},         {"  cod", "123456"}};
        for (const auto& t : typed) {
            openEditor(w, rowWithId(w.model(), t.code));
            QTest::keyClicks(w.cellEditor()->txtEDIT(), t.text);
            QTest::keyClick(w.cellEditor()->txtEDIT(), Qt::Key_Return);
        }
        const QString out = f.home.filePath("out");
        QDir().mkpath(out);
        f.op.folders.push_back(out.toStdString());
        w.action("prEXPORT")->trigger();
        const QStringList csv = QDir(out).entryList({"*.csv"}, QDir::Files);
        QCOMPARE(csv.size(), 1);
        QFile file(QDir(out).filePath(csv[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The export writes one line ending in CRLF, with the fields separated by semicolons in
        // the table's column order rather than in the order they were typed.
        QCOMPARE(file.readAll(), QByteArray("MI;MARIO ROSSI SRL;;MILANO;VIA ROMA 1;20100;1; ;1\r\n"));
    }

    void focusGoesToTheListNeverToTheDatePicker() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        // The window must be active, or QApplication::focusWidget() would not report the focus
        // inside it.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QDate date = w.datePicker()->date();
        auto focus = [] { return QApplication::focusWidget(); };
        f.op.files.push_back({f.spool(Layout::DI, "DI001.txt", 3)});
        w.action("daLOAD")->trigger();
        QCOMPARE(focus(), w.views()->tvwSRC());
        f.op.files.push_back({f.spool(Layout::NE, "NE001.txt", 3)});
        w.action("neLOAD")->trigger();
        QCOMPARE(focus(), w.views()->lstSRC());
        // Arrow keys go to the list, so the date picker's date stays the same and the background
        // does not turn red.
        QTest::keyClick(focus(), Qt::Key_Down);
        QTest::keyClick(focus(), Qt::Key_Down);
        QCOMPARE(w.datePicker()->date(), date);
        QVERIFY(!w.backgroundRed());
        w.selectTab(1);
        QCOMPARE(focus(), w.views()->lvwDATA());
        w.selectTab(0);
        QCOMPARE(focus(), w.views()->lstSRC());
        // fFIND switches the search panel: the first trigger focuses its text box, the second
        // gives the focus back to the list.
        w.action("fFIND")->trigger();
        QCOMPARE(focus(), w.searchPanel()->txtSRC());
        w.action("fFIND")->trigger();
        QCOMPARE(focus(), w.views()->lstSRC());
        // Hiding the preview pane after it took the focus must return the focus to the list.
        QAction* preview = w.findChild<QAction*>("vPREVIEW");
        preview->trigger();
        auto* pane = w.findChild<QDockWidget*>("picPREVIEW");
        pane->widget()->setFocus();
        QVERIFY(pane->isAncestorOf(focus()) || focus() == pane->widget());
        preview->trigger();
        QCOMPARE(focus(), w.views()->lstSRC());
        // The date picker keeps StrongFocus, so it can still be focused on purpose even though
        // loads never give it the focus.
        QCOMPARE(w.datePicker()->focusPolicy(), Qt::StrongFocus);
    }

    void theLoadedFileIsNamedInEveryMode() {
        Loaded l(Layout::DI, "DI001.txt", "daLOAD");
        QCOMPARE(l.w().statusPanels()->panel(7)->toolTip(), QString("spool aperto [DI001.txt]"));
    }

    void aFileWithoutDocumentsIsToldAndNotComposed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The length 14 is passed explicitly because the bytes contain NULs, which would otherwise
        // end the array early.
        QTest::newRow("binary") << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\r\n",
                                              14);
        // A text file that does not have the layout SOLLECITI expects, so it yields no documents
        // either.
        QTest::newRow("another kind") << QByteArray("PRINT2K-SLR50NNAN 1\r\nSpett.le\r\nROSSI MARIO\r\n");
    }
    void aFileWithoutDocumentsIsToldAndNotComposed() {
        QFETCH(QByteArray, bytes);
        WindowFixture f;
        QVERIFY(f.start());
        const QString spool = f.home.filePath("solleciti1.spl");
        QFile file(spool);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QString out = f.home.filePath("out");
        QDir().mkpath(out);
        f.op.folders.push_back(out.toStdString());
        f.op.files.push_back({utf8ToCp1252(spool.toStdString())});
        f.window->action("saRUN")->trigger();
        // Only the "no documents" message is shown; the archiving question never comes up.
        QCOMPARE(f.op.messages.size(), size_t(1)); // told once; no archive question
        QVERIFY(QString::fromStdString(cp1252ToUtf8(f.op.messages[0].text))
                    .startsWith("Nessun documento trovato"));
        // The message names the spool path in full.
        QVERIFY(QString::fromStdString(f.op.messages[0].text).contains(spool));
        QVERIFY(!f.window->action("saEXPORT")->isEnabled());
        QVERIFY(!f.window->dropItem(2, 2)->isEnabled());
        QVERIFY(pdfFilesUnder(out).isEmpty());
        // The spool file is left on disk.
        QVERIFY(QFile::exists(spool));
    }

    void anUnopenedOutputFolderIsTold() {
        WindowFixture f;
        QVERIFY(f.start());
        QString tried;
        // The replacement opener reports failure at once through `failed`, as if the system could
        // not open the folder.
        f.window->setFolderOpener([&](const QString& folder, std::function<void()> failed) {
            tried = folder;
            failed();
        });
        const QString out = f.home.filePath("out");
        QDir().mkpath(out);
        f.op.folders.push_back(out.toStdString());
        f.op.files.push_back({f.spool(Layout::NE, "NE001.txt", 2)});
        f.window->action("neRUN")->trigger();
        QVERIFY(!tried.isEmpty());
        QVERIFY(!f.op.messages.empty());
        const auto& told = f.op.messages.back();
        QCOMPARE(told.title, std::string("Cartella non aperta"));
        // The message names the folder with native separators, inside square brackets.
        QVERIFY2(QString::fromStdString(told.text).contains("[" + QDir::toNativeSeparators(tried) + "]"),
                 told.text.c_str());
    }

    void tickSpreadsOverTheDocument() {
        Loaded l(Layout::SA, "solleciti1.spl", "saLOAD");
        const Model& m = l.model();
        // Row start + 2 lies in the third document, whose first row must be that document's start.
        const size_t start = nthDocumentStart(m, 2);
        const auto [first, last] = documentOf(m, start + 2);
        QCOMPARE(first, start);
        ui::RowListModel& rows = l.w().views()->rows();
        // Unticking a single row unticks every row of its document; the rows outside it stay
        // ticked.
        QVERIFY(rows.setData(rows.index(int(start + 2), 0), Qt::Unchecked, Qt::CheckStateRole));
        for (size_t r = 0; r < m.rowCount(); ++r)
            QCOMPARE(m.rowTicked(r), r < first || r > last);
        QCOMPARE(rows.data(rows.index(int(first), 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void treeTickSpreadsToSiblingsAndRows() {
        Loaded l(Layout::DI, "DI001.txt", "daLOAD");
        const Model& m = l.model();
        ui::TreeModel& tree = l.w().views()->tree();
        // kNoNode marks that no document node has been found yet; the search wants a ticked
        // document with more than one child.
        uint32_t document = Model::kNoNode;
        for (uint32_t d : m.documentNodes())
            if (m.node(d).childCount > 1 && m.node(d).tick) {
                document = d;
                break;
            }
        QVERIFY(document != Model::kNoNode);
        // The node after a document is its first child, since children follow their parent node:
        // unticking that one child unticks the document and all of its children.
        QVERIFY(tree.setData(tree.indexOfNode(document + 1), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!m.node(document).tick);
        for (uint32_t c = 1; c <= m.node(document).childCount; ++c)
            QVERIFY(!m.node(document + c).tick);
        const auto [first, last] = documentOf(m, m.node(document).row);
        for (size_t r = first; r <= last; ++r)
            QVERIFY(!m.rowTicked(r));
        // Panel 8 reports the change once the tree's ticks move.
        QVERIFY(!l.w().statusPanels()->panelText(8).isEmpty());
    }

    void rightClickSwapsDiffideViewsOnly() {
        Loaded di(Layout::DI, "DI001.txt", "daLOAD");
        QTabBar* bar = di.w().tabStrip()->bar();
        // A right-click on the second tab swaps DIFFIDE to the flat list while the current tab
        // stays 0; a right-click on the first tab brings the tree back.
        QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(1).center());
        QVERIFY(di.w().views()->lstSRC()->isVisible());
        QVERIFY(!di.w().views()->tvwSRC()->isVisible());
        QCOMPARE(di.w().tabStrip()->currentIndex(), 0);
        QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(0).center());
        QVERIFY(di.w().views()->tvwSRC()->isVisible());

        Loaded sa(Layout::SA, "solleciti1.spl", "saLOAD");
        QTabBar* saBar = sa.w().tabStrip()->bar();
        // For SOLLECITI a right-click does not bring up the tree; the list stays in front.
        QTest::mouseClick(saBar, Qt::RightButton, {}, saBar->tabRect(0).center());
        QVERIFY(sa.w().views()->lstSRC()->isVisible());
        QVERIFY(!sa.w().views()->tvwSRC()->isVisible());
    }

    void searchFindsNextAndWraps() {
        Loaded l(Layout::SA, "solleciti1.spl", "saLOAD", 5);
        const Model& m = l.model();
        ui::MainWindow& w = l.w();
        w.action("fFIND")->trigger();
        ui::SearchPanel* panel = w.searchPanel();
        QVERIFY(panel->isVisible());
        // The search panel sits to the right of tool button 7.
        QVERIFY(panel->x() > w.toolButton(7)->geometry().right());
        // A text every document holds once: the start marker.
        panel->txtSRC()->setText("* new doc");
        std::vector<int> starts;
        // The scan starts at row 1, matching the rows the search can reach before it wraps.
        for (size_t r = 1; r < m.rowCount(); ++r)
            if (isDocumentStart(m.rowText(r))) starts.push_back(int(r));
        QVERIFY(starts.size() >= 3);
        QTreeView* lst = w.views()->lstSRC();
        for (int start : starts) {
            QTest::keyClick(panel->txtSRC(), Qt::Key_Return);
            QCOMPARE(lst->currentIndex().row(), start);
            // The bar shows the found row plus one: a match on row 12 sets it to 13.
            QCOMPARE(panel->fBAR()->barValue(), start + 1);
        }
        QTest::keyClick(panel->txtSRC(), Qt::Key_Return); // nothing more: the bar stops on the last row
        QCOMPARE(panel->fBAR()->barValue(), int(m.rowCount()));
        QTest::keyClick(panel->txtSRC(), Qt::Key_Return); // wraps, row 1 never examined
        QCOMPARE(lst->currentIndex().row(), starts[0]);
        // A right-click on the find button does not search: the current row stays where it was.
        QTest::mouseClick(panel->findButton(), Qt::RightButton);
        QCOMPARE(lst->currentIndex().row(), starts[0]);
        QTest::mouseClick(panel->findButton(), Qt::LeftButton);
        QCOMPARE(lst->currentIndex().row(), starts[1]);

        QTest::mouseClick(panel->closeGlyph(), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        QVERIFY(!w.action("fFIND")->isChecked());
        QVERIFY(!w.toolButton(7)->isChecked());
        // Closing the panel unchecks both the action and its tool button and resets the bar to 0.
        QCOMPARE(panel->fBAR()->barValue(), 0);
    }

    void searchTellsWhenNothingIsFoundAndSearchesTheDataTab() {
        Loaded l(Layout::SA, "solleciti1.spl", "saLOAD", 4);
        ui::MainWindow& w = l.w();
        w.selectTab(1); // the recipient table in front
        w.action("fFIND")->trigger();
        ui::SearchPanel* panel = w.searchPanel();
        panel->txtSRC()->setText("nessuno-si-chiama-cosi");
        QTest::keyClick(panel->txtSRC(), Qt::Key_Return);
        // A failed search brings tab 0 and its list to the front and reports the searched text in
        // panel 1.
        QCOMPARE(w.tabStrip()->currentIndex(), 0);
        QVERIFY(w.views()->lstSRC()->isVisible());
        const QString told = w.statusPanels()->panelText(1);
        QVERIFY2(told.contains("nessuno-si-chiama-cosi") && told.contains("non trovato"), qPrintable(told));
        panel->txtSRC()->setText("* new doc");
        QTest::keyClick(panel->txtSRC(), Qt::Key_Return);
        QVERIFY(w.views()->lstSRC()->currentIndex().isValid());
        // A later match puts panel 1 back to its normal loaded text.
        QCOMPARE(w.statusPanels()->panelText(1), QString("spool caricato"));
    }

    void searchInTheDiffideTree() {
        Loaded l(Layout::DI, "DI001.txt", "daLOAD");
        const Model& m = l.model();
        // The node after the second document's node is its first child; its text, lowered, is what
        // the search looks for.
        const size_t target = m.documentNodes().at(1) + 1;
        const QString text = QString::fromStdString(cp1252ToUtf8(m.nodeText(target))).toLower();
        l.w().action("fFIND")->trigger();
        l.w().searchPanel()->txtSRC()->setText(text);
        // cercaTESTO is called directly with true, without going through a key press in the panel.
        l.w().cercaTESTO(true);
        QTreeView* tvw = l.w().views()->tvwSRC();
        QVERIFY(tvw->currentIndex().isValid());
        QVERIFY(tvw->currentIndex().data().toString().toLower().contains(text));
        // When the match has a parent, that parent is expanded so the match can be seen.
        if (tvw->currentIndex().parent().isValid()) QVERIFY(tvw->isExpanded(tvw->currentIndex().parent()));
    }

    void editorKeepsTheRowsLimits_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("tip");
        // In each row the kept text is no longer than the middle number of the tooltip: 13
        // characters against 44, 5 against 5, 10 against 10, 2 against 2.
        QTest::newRow("name") << " dest"
                              << "Rossi & Figli"
                              << "Rossi & Figli"
                              << "[1000|44|0]";
        // Letters are dropped from the postcode: typing "20a1x23" keeps "20123".
        QTest::newRow("postcode") << "  cap"
                                  << "20a1x23"
                                  << "20123"
                                  << "[1001|5|0]";
        // The date keeps its digits and separators; the trailing "x" is refused.
        QTest::newRow("date") << " data"
                              << "01/02-2024x"
                              << "01/02-2024"
                              << "[1002|10|0]";
        // The province takes at most two characters, so typing "MIL" keeps "MI".
        QTest::newRow("province") << " prov"
                                  << "MIL"
                                  << "MI"
                                  << "[1000|2|0]";
    }
    void editorKeepsTheRowsLimits() {
        QFETCH(QString, id);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, tip);
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.action("prNEW")->trigger();
        const int row = rowWithId(w.model(), id.toStdString());
        QVERIFY(row >= 0);
        QTreeView* lst = w.views()->lstSRC();
        QVERIFY(lst->isVisible());
        const QModelIndex cell = w.views()->rows().index(row, 1);
        lst->scrollTo(cell);
        const QPoint at = lst->visualRect(cell).center();
        QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(lst->viewport(), Qt::LeftButton, {}, at);
        ui::CellEditor* editor = w.cellEditor();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->cancelGlyph()->toolTip(), tip);
        QTest::keyClicks(editor->txtEDIT(), typed);
        QCOMPARE(editor->txtEDIT()->text(), kept);
        QTest::keyClick(editor->txtEDIT(), Qt::Key_Return);
        // Return closes the editor and writes the kept text into the row.
        QVERIFY(!editor->isVisible());
        QCOMPARE(QString::fromStdString(cp1252ToUtf8(w.model().rowText(row))), kept);
    }

    void editorLimitsTypingOnlyAndKeepsLongerValues() {
        Loaded l(Layout::PR, "PR001.txt", "prLOAD", 2);
        ui::MainWindow& w = l.w();
        const int row = rowWithId(l.model(), "  cap");
        QVERIFY(row >= 0);
        const QString value = rowText(l.model(), row);
        QVERIFY2(value.size() > 5, qPrintable(value)); // postcode and town: longer than the row's limit
        ui::CellEditor* editor = w.cellEditor();
        QLineEdit* edit = editor->txtEDIT();

        openEditor(w, row);
        QVERIFY(editor->isVisible());
        QCOMPARE(edit->text(), value);
        // Opening shows the stored value even though it is longer than the row's limit; confirming
        // without typing keeps it.
        QTest::keyClick(edit, Qt::Key_Return); // confirmed without typing: unchanged
        QCOMPARE(rowText(l.model(), row), value);

        openEditor(w, row);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, "7"); // would make it longer still: refused
        QCOMPARE(edit->text(), value);
        QTest::keyClick(edit, Qt::Key_Backspace); // shortening is always possible
        QCOMPARE(edit->text(), value.chopped(1));
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(rowText(l.model(), row), value);

        openEditor(w, row);
        // Opening selects the whole value, so typing replaces it; of six digits only the first
        // five are taken.
        QTest::keyClicks(edit, "001859"); // typed over the selected value: at most 5 characters
        QCOMPARE(edit->text(), QString("00185"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(rowText(l.model(), row), QString("00185"));
    }

    void editorStaysInsideTheListBesideItsScrollBar() {
        // Twelve documents make the list long enough to show its vertical scroll bar.
        Loaded l(Layout::PR, "PR001.txt", "prLOAD", 12);
        ui::MainWindow& w = l.w();
        QTreeView* lst = w.views()->lstSRC();
        QVERIFY(lst->verticalScrollBar()->isVisible());
        const QRect inside(lst->viewport()->mapTo(w.centralWidget(), QPoint(0, 0)), lst->viewport()->size());
        for (const char* id : {" dest", "  cap", " prov"}) {
            const int row = rowWithId(l.model(), id);
            QVERIFY(row >= 0);
            openEditor(w, row);
            ui::CellEditor* editor = w.cellEditor();
            QVERIFY2(editor->isVisible(), id);
            // The editor stays inside the list's viewport, so it does not cover the scroll bar,
            // and its OK glyph is within its own width.
            QVERIFY2(inside.contains(editor->geometry()), id);
            QVERIFY(editor->okGlyph()->geometry().right() < editor->width());
            QVERIFY(editor->txtEDIT()->width() > 20);
            QTest::keyClick(editor->txtEDIT(), Qt::Key_Escape);
        }
    }

    void spaceTicksTheCurrentRow() {
        Loaded l(Layout::SA, "solleciti1.spl", "saLOAD");
        const Model& m = l.model();
        QTreeView* lst = l.w().views()->lstSRC();
        // Row start + 3 lies in the second document, and every row is ticked after the load.
        const size_t start = nthDocumentStart(m, 1);
        const auto [first, last] = documentOf(m, start + 3);
        lst->setFocus();
        lst->setCurrentIndex(l.w().views()->rows().index(int(start + 3), 1));
        QVERIFY(m.rowTicked(start + 3));
        // Space on the current row unticks its whole document; a second Space ticks everything
        // back.
        QTest::keyClick(lst, Qt::Key_Space);
        for (size_t r = 0; r < m.rowCount(); ++r)
            QCOMPARE(m.rowTicked(r), r < first || r > last);
        QTest::keyClick(lst, Qt::Key_Space);
        for (size_t r = 0; r < m.rowCount(); ++r)
            QVERIFY(m.rowTicked(r));
    }

    void editorOpensOnlyOnEditableText() {
        WindowFixture f;
        QVERIFY(f.start());
        ui::MainWindow& w = *f.window;
        w.action("prNEW")->trigger();
        QTreeView* lst = w.views()->lstSRC();
        const int row = rowWithId(w.model(), " dest");
        const std::string before(w.model().rowText(row));
        auto doubleClick = [&](int r, int column) {
            const QPoint at = lst->visualRect(w.views()->rows().index(r, column)).center();
            QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(lst->viewport(), Qt::LeftButton, {}, at);
        };
        // Column 0 is the tick column, where a double-click opens no editor.
        doubleClick(row, 0);
        QVERIFY(!w.cellEditor()->isVisible());
        int plain = -1;
        // The first row that no rule lets the operator edit; a double-click on its text must not
        // open the editor either.
        for (size_t r = 0; r < w.model().rowCount() && plain < 0; ++r)
            if (editRuleFor(w.model(), r).type == kNotEditable) plain = int(r);
        QVERIFY(plain >= 0);
        doubleClick(plain, 1);
        QVERIFY(!w.cellEditor()->isVisible());

        doubleClick(row, 1);
        QVERIFY(w.cellEditor()->isVisible());
        QTest::keyClicks(w.cellEditor()->txtEDIT(), "xyz");
        QTest::keyClick(w.cellEditor()->txtEDIT(), Qt::Key_Escape);
        QVERIFY(!w.cellEditor()->isVisible());
        QCOMPARE(std::string(w.model().rowText(row)), before);
        // Escape leaves the row unchanged and puts the row's own text back into the editor's line
        // edit.
        QCOMPARE(w.cellEditor()->txtEDIT()->text(), QString::fromStdString(cp1252ToUtf8(before)));
    }

    void headerClickSortsDescendingThenAscending() {
        Loaded l(Layout::SA, "solleciti1.spl", "saLOAD", 8);
        ui::MainWindow& w = l.w();
        w.selectTab(1);
        QTreeView* table = w.views()->lvwDATA();
        QVERIFY(table->isVisible());
        // Column 3 of the data table, whose header must read "CAP".
        const int cap = 3;
        QCOMPARE(table->model()->headerData(cap, Qt::Horizontal).toString(), QString("CAP"));
        QHeaderView* header = table->header();
        auto column = [&] {
            QStringList values;
            for (int r = 0; r < table->model()->rowCount(); ++r)
                values << table->model()->index(r, cap).data().toString();
            return values;
        };
        const QPoint at(header->sectionViewportPosition(cap) + header->sectionSize(cap) / 2,
                        header->height() / 2);
        QVERIFY(!header->isSortIndicatorShown()); // no room kept for an arrow while nothing is sorted
        const int unsortedWidth = header->sectionSize(cap);
        // The first click sorts descending, comparing case-insensitively; the second click sorts
        // ascending.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(header->isSortIndicatorShown());
        QVERIFY(header->sectionSize(cap) > unsortedWidth); // the sorted column makes room for its arrow
        QStringList sorted = column();
        QStringList expected = sorted;
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) > 0;
        });
        QCOMPARE(sorted, expected);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        std::reverse(expected.begin(), expected.end());
        QStringList ascending = column();
        std::sort(ascending.begin(), ascending.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(column(), ascending);
        QCOMPARE(header->sortIndicatorSection(), cap);
        // A new load shows its table in load order, without the arrow of the old sort.
        l.f.op.files.push_back({l.f.spool(Layout::SA, "solleciti2.spl", 4)});
        w.action("saLOAD")->trigger();
        // A new load clears the sort: no indicator section and no arrow.
        QCOMPARE(header->sortIndicatorSection(), -1);
        QVERIFY(!header->isSortIndicatorShown());
    }

    void doEverythingWritesThePdfFiles_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("command");
        QTest::newRow("PROMEMORIA") << int(Layout::PS) << "sollecitips1.spl"
                                    << "psRUN";
        QTest::newRow("SOLLECITI") << int(Layout::SA) << "solleciti1.spl"
                                   << "saRUN";
        QTest::newRow("DIFFIDE") << int(Layout::DI) << "DI001.txt"
                                 << "daRUN";
        QTest::newRow("NEGOZIAZIONI") << int(Layout::NE) << "NE001.txt"
                                      << "neRUN";
        QTest::newRow("PREAVVISI") << int(Layout::PR) << "PR001.txt"
                                   << "prRUN";
    }
    void doEverythingWritesThePdfFiles() {
        QFETCH(int, layout);
        QFETCH(QString, file);
        QFETCH(QString, command);
        WindowFixture f;
        QVERIFY(f.start());
        const QString out = f.home.filePath("out");
        QDir().mkpath(out);
        f.op.folders.push_back(out.toStdString());
        f.op.files.push_back({f.spool(Layout(layout), file.toUtf8().constData(), 3)});
        f.window->action(command.toUtf8().constData())->trigger();
        // On failure the window's log is printed with the check, showing why no PDF was written.
        QVERIFY2(!pdfFilesUnder(out).isEmpty(), qPrintable(f.logText()));
        QVERIFY(f.window->statusPanels()->panelText(1).startsWith("lavoro terminato"));
        // The run finished without asking the window to end.
        QVERIFY(!f.window->endRequested());
    }
};

QTEST_MAIN(ListsTest)
#include "lists_test.moc"
