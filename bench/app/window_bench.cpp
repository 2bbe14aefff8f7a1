// The window with large spools: time from the load command to the first painted screen of the list, as a
// ratio to the same load without a window, and the time a tick on one document takes to show. Then a
// composition run started from the window's "crea PDF" against the same run without a window, with how
// often the progress bar was painted meanwhile.
// Usage: bench_window [lines] [DIFFIDE letters] [SOLLECITI documents]   (defaults 1000000 20000 30000; 0
// skips)

#include "config/context.h"
#include "config/startup_settings.h"
#include "controls/my_progress_bar.h"
#include "list_views.h"
#include "service/compose.h"
#include "service/load.h"
#include "window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace tuk;

namespace {

// Counts paint events of one widget.
class PaintWatch : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs events until the view has painted; a view that never paints is reported and left after 20 s.
void waitForPaint(PaintWatch& watch, QTreeView* view) {
    QElapsedTimer limit;
    limit.start();
    while (watch.paints == 0) {
        if (limit.elapsed() > 20000) {
            std::fprintf(stderr, "%s was not painted\n", qPrintable(view->objectName()));
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

double batchLoadMs(const std::string& file, spoolgen::Layout layout, const QString& programFolder) {
    test::ScriptedOperator op;
    FixedClock clock(DateTime{2024, 7, 22, 10, 0, 0, 0});
    Context ctx(programFolder.toStdString(), op, clock);
    Model model;
    QElapsedTimer t;
    t.start();
    load(ctx, model, {layout == spoolgen::Layout::DI ? SpoolKind::DI : SpoolKind::SA, file, false, {}});
    return t.nsecsElapsed() / 1e6;
}

struct WindowFigures {
    double commandMs = 0, firstPaintMs = 0, tickMs = 0;
    size_t rows = 0;
};

WindowFigures windowLoad(test::WindowFixture& f, const std::string& file, const char* command, bool tree) {
    WindowFigures fig;
    f.window->resize(1280, 720);
    f.op.files.push_back({file});
    QTreeView* view = tree ? f.window->views()->tvwSRC() : f.window->views()->lstSRC();
    PaintWatch watch;
    view->viewport()->installEventFilter(&watch);
    // Only paints after the item model shows the loaded spool count.
    QAbstractItemModel* itemModel = view->model();
    QObject::connect(itemModel, &QAbstractItemModel::modelReset, &watch, [&watch] { watch.paints = 0; });
    QElapsedTimer t;
    t.start();
    f.window->action(command)->trigger();
    fig.commandMs = t.nsecsElapsed() / 1e6;
    waitForPaint(watch, view);
    fig.firstPaintMs = t.nsecsElapsed() / 1e6;
    fig.rows = f.window->model().rowCount();

    // A tick in the middle of the spool, until the view has repainted it.
    Model& m = f.window->model();
    watch.paints = 0;
    t.restart();
    if (tree) {
        const auto& docs = m.documentNodes();
        ui::TreeModel& tm = f.window->views()->tree();
        const QModelIndex node = tm.indexOfNode(docs[docs.size() / 2]);
        view->scrollTo(node);
        QCoreApplication::processEvents();
        watch.paints = 0;
        t.restart();
        tm.setData(node, Qt::Unchecked, Qt::CheckStateRole);
    } else {
        ui::RowListModel& rm = f.window->views()->rows();
        const int row = static_cast<int>(m.rowCount() / 2);
        f.window->views()->lstSRC()->scrollTo(rm.index(row, 0));
        QCoreApplication::processEvents();
        watch.paints = 0;
        t.restart();
        rm.setData(rm.index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    }
    waitForPaint(watch, view);
    fig.tickMs = t.nsecsElapsed() / 1e6;
    view->viewport()->removeEventFilter(&watch);
    return fig;
}

// Paint times of one widget, in milliseconds from the start of the watch.
class PaintTimes : public QObject {
public:
    QElapsedTimer clock;
    std::vector<double> times;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) times.push_back(clock.nsecsElapsed() / 1e6);
        return false;
    }
};

void removeFolder(const QString& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder.toStdString(), ec);
}

// The run without a window: the core's composer with a scripted operator, as the batch program runs it.
double batchComposeMs(const QString& programFolder, const std::string& spool, SpoolKind kind,
                      const QString& out, int& letters) {
    test::ScriptedOperator op;
    SystemClock clock;
    Context ctx(programFolder.toStdString(), op, clock);
    if (!loadStartupSettings(ctx)) return 0;
    ctx.vSEL = false;
    ctx.dtpDATA = clock.now();
    Model model;
    load(ctx, model, {kind, spool, false, {}});
    QElapsedTimer t;
    t.start();
    const RunResult run = compose(ctx, model, {kind, out.toStdString()});
    const double ms = t.nsecsElapsed() / 1e6;
    letters = run.pdfCount;
    return run.outcome == RunOutcome::Done ? ms : 0;
}

struct RunFigures {
    double ms = 0;
    int paints = 0;
    double longestGapMs = 0;
};

// The same run from the window: the spool loaded by the load command, then "crea PDF" with the selection off.
RunFigures windowComposeMs(test::WindowFixture& f, const std::string& spool, const char* load,
                           const char* exp, const QString& out) {
    RunFigures fig;
    f.op.files.push_back({spool});
    f.window->action(load)->trigger();
    if (f.window->action("vSEL")->isChecked()) f.window->action("vSEL")->trigger();
    // The operator looks at the loaded list before choosing "crea PDF": the views finish their layout.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    f.op.folders.push_back(out.toStdString());
    QWidget* bar = f.window->pBAR();
    PaintTimes paints;
    bar->installEventFilter(&paints);
    QElapsedTimer t;
    t.start();
    paints.clock.start();
    f.window->action(exp)->trigger();
    fig.ms = t.nsecsElapsed() / 1e6;
    bar->removeEventFilter(&paints);
    double last = 0;
    for (double at : paints.times) {
        if (at > fig.ms) break;
        fig.longestGapMs = std::max(fig.longestGapMs, at - last);
        last = at;
        ++fig.paints;
    }
    fig.longestGapMs = std::max(fig.longestGapMs, fig.ms - last);
    return fig;
}

void compareRuns(int diffide, int solleciti) {
    struct Case {
        const char* name;
        spoolgen::Layout layout;
        SpoolKind kind;
        const char *file, *load, *exp;
        int documents;
    };
    for (const Case& c :
         {Case{"DIFFIDE", spoolgen::Layout::DI, SpoolKind::DI, "DI001.txt", "daLOAD", "daEXPORT", diffide},
          Case{"SOLLECITI", spoolgen::Layout::SA, SpoolKind::SA, "solleciti1.spl", "saLOAD", "saEXPORT",
               solleciti}}) {
        if (c.documents <= 0) continue;
        test::WindowFixture f;
        if (!f.start()) return;
        f.window->resize(1280, 720);
        spoolgen::Options options;
        options.documents = c.documents;
        options.seed = 2407;
        const QString name = f.home.filePath(c.file);
        {
            const std::string bytes = spoolgen::generate(c.layout, options);
            std::ofstream(name.toStdString(), std::ios::binary) << bytes;
        }
        const std::string spool = name.toStdString();
        // Alternating rounds on a machine that may be busy with other work; the best of each counts.
        double batch = 1e300;
        RunFigures win;
        win.ms = 1e300;
        int letters = 0;
        std::string rounds;
        for (int round = 0; round < 2; ++round) {
            // Each run writes into a fresh folder; the files of both go only after the round, and the order
            // alternates, so that neither run pays for the other's file-system work.
            const QString batchOut = f.home.filePath("out_batch"), windowOut = f.home.filePath("out_window");
            QDir().mkpath(batchOut);
            QDir().mkpath(windowOut);
            double b = 0;
            RunFigures w;
            if (round % 2 == 0) {
                b = batchComposeMs(f.programFolder, spool, c.kind, batchOut, letters);
                w = windowComposeMs(f, spool, c.load, c.exp, windowOut);
            } else {
                w = windowComposeMs(f, spool, c.load, c.exp, windowOut);
                b = batchComposeMs(f.programFolder, spool, c.kind, batchOut, letters);
            }
            removeFolder(batchOut);
            removeFolder(windowOut);
            if (b > 0) batch = std::min(batch, b);
            if (w.ms < win.ms) win = w;
            char figures[64];
            std::snprintf(figures, sizeof figures, " %.0f/%.0f", b, w.ms);
            rounds += figures;
        }
        std::printf("%-10s %6d letters  compose: batch %8.1f ms  window %8.1f ms  ratio %.2f  "
                    "progress painted %d times (%.1f/s), longest gap %.0f ms  (rounds batch/window ms:%s)\n",
                    c.name, letters, batch, win.ms, win.ms / batch, win.paints, win.paints * 1000.0 / win.ms,
                    win.longestGapMs, rounds.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int diffide = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int solleciti = argc > 3 ? std::atoi(argv[3]) : 30000;

    struct Case {
        const char* name;
        spoolgen::Layout layout;
        const char* file;
        const char* command;
        bool tree;
    };
    for (const Case& c : {Case{"SOLLECITI", spoolgen::Layout::SA, "solleciti1.spl", "saLOAD", false},
                          Case{"DIFFIDE", spoolgen::Layout::DI, "DI001.txt", "daLOAD", true}}) {
        if (lines <= 0) break;
        test::WindowFixture f;
        if (!f.start()) return 1;
        spoolgen::Options options;
        options.minLines = lines;
        const std::string bytes = spoolgen::generate(c.layout, options);
        const QString name = f.home.filePath(c.file);
        std::ofstream(name.toStdString(), std::ios::binary) << bytes;
        const std::string file = name.toStdString();

        // The best of three runs of each, on a machine that may be busy with other work.
        double batch = 1e300;
        WindowFigures win;
        win.firstPaintMs = 1e300;
        for (int run = 0; run < 3; ++run) {
            batch = std::min(batch, batchLoadMs(file, c.layout, f.programFolder));
            const WindowFigures w = windowLoad(f, file, c.command, c.tree);
            if (w.firstPaintMs < win.firstPaintMs) win = w;
        }
        std::printf("%-10s %9zu rows  batch load %8.1f ms  window: command %8.1f ms, first paint %8.1f ms  "
                    "ratio %.2f  tick %6.2f ms\n",
                    c.name, win.rows, batch, win.commandMs, win.firstPaintMs, win.firstPaintMs / batch,
                    win.tickMs);
    }
    compareRuns(diffide, solleciti);
    return 0;
}
