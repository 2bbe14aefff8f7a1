// The window with large spools: time from the load command to the first painted screen of the list, as a
// ratio to the same load without a window, and the time a tick on one document takes to show.
// Usage: bench_window [lines]   (default 1000000)

#include "config/context.h"
#include "list_views.h"
#include "spool/load_frame.h"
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
    op.files.push_back({file});
    FixedClock clock(DateTime{2024, 7, 22, 10, 0, 0, 0});
    Context ctx(programFolder.toStdString(), op, clock);
    Model model;
    QElapsedTimer t;
    t.start();
    spoolLoad(ctx, model, layout == spoolgen::Layout::DI ? SpoolKind::DI : SpoolKind::SA, true, false);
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;

    struct Case {
        const char* name;
        spoolgen::Layout layout;
        const char* file;
        const char* command;
        bool tree;
    };
    for (const Case& c : {Case{"SOLLECITI", spoolgen::Layout::SA, "solleciti1.spl", "saLOAD", false},
                          Case{"DIFFIDE", spoolgen::Layout::DI, "DI001.txt", "daLOAD", true}}) {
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
    return 0;
}
