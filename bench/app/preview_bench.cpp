// The "anteprima" pane with a list of a million lines: time from a selection change to the letter painted
// (median of 200 selections spread over the list) for each kind, and the process memory across many
// selections.
// The memory figure is taken with PREAVVISI, the quickest letter, to keep the run short.
// Usage: bench_preview [lines] [selections for the memory figure]   (default 1000000 10000)

#include "list_views.h"
#include "preview_pane.h"
#include "window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

using namespace tuk;

namespace {

long rssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Selects `row` and returns the milliseconds until the pane has painted what it shows; negative on timeout.
double selectAndWait(ui::MainWindow& w, ui::PreviewPane* pane, size_t row) {
    QSignalSpy spy(pane, &ui::PreviewPane::shown);
    QElapsedTimer t;
    t.start();
    w.views()->lstSRC()->setCurrentIndex(w.views()->rows().index(static_cast<int>(row), 1));
    if (spy.isEmpty() && !spy.wait(20000)) return -1;
    return t.nsecsElapsed() / 1e6;
}

// Rows in different documents spread over the list, in a shuffled order.
std::vector<size_t> spreadRows(const Model& m, size_t count, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<size_t> rows;
    size_t previous = std::string::npos;
    while (rows.size() < count) {
        const size_t row = random() % m.rowCount();
        const size_t start = documentStartOf(m, row);
        if (start == std::string::npos || start == previous) continue;
        rows.push_back(row);
        previous = start;
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const long long churn = argc > 2 ? std::atoll(argv[2]) : 10000;

    struct Case {
        const char* name;
        spoolgen::Layout layout;
        const char* file;
        const char* command;
        double targetMs;
        int kind; // SpoolKind
    };
    const Case cases[] = {
        {"DIFFIDE", spoolgen::Layout::DI, "DI001.txt", "daLOAD", 60, int(SpoolKind::DI)},
        {"NEGOZIAZ.", spoolgen::Layout::NE, "NE001.txt", "neLOAD", 60, int(SpoolKind::NE)},
        {"PREAVVISI", spoolgen::Layout::PR, "PR001.txt", "prLOAD", 60, int(SpoolKind::PR)},
        {"SOLLECITI", spoolgen::Layout::SA, "solleciti1.spl", "saLOAD", 100, int(SpoolKind::SA)}};
    for (const Case& c : cases) {
        test::WindowFixture f;
        if (!f.start()) return 1;
        f.window->resize(1280, 800);
        f.window->show();
        spoolgen::Options options;
        options.minLines = lines;
        const QString name = f.home.filePath(c.file);
        std::ofstream(name.toStdString(), std::ios::binary) << spoolgen::generate(c.layout, options);
        f.op.files.push_back({name.toStdString()});
        f.window->action(c.command)->trigger();
        auto* pane = f.window->findChild<ui::PreviewPane*>("picPREVIEW");
        f.window->findChild<QAction*>("vPREVIEW")->trigger();
        QCoreApplication::processEvents();

        const Model& m = f.window->model();
        int failed = 0;
        // The letter alone, composed on this thread: the part of the figure below that is the composer's.
        std::vector<double> compose;
        for (size_t row : spreadRows(m, 200, 5)) {
            QElapsedTimer t;
            t.start();
            const LetterPreview letter = previewLetter(f.window->context(), m, static_cast<SpoolKind>(c.kind),
                                                       documentStartOf(m, row));
            compose.push_back(t.nsecsElapsed() / 1e6);
            if (!letter.reason.empty()) ++failed;
        }
        std::sort(compose.begin(), compose.end());
        std::vector<double> ms;
        for (size_t row : spreadRows(m, 200, 7)) {
            const double t = selectAndWait(*f.window, pane, row);
            if (t < 0 || !pane->reason().isEmpty()) ++failed;
            if (t >= 0) ms.push_back(t);
        }
        std::sort(ms.begin(), ms.end());
        const double median = ms.empty() ? 0 : ms[ms.size() / 2];
        const double p90 = ms.empty() ? 0 : ms[ms.size() * 9 / 10];
        std::printf("%-10s %9zu rows  selection -> painted: median %6.1f ms  p90 %6.1f ms  max %6.1f ms  "
                    "(target %3.0f ms: %s); composing alone: median %5.1f ms%s\n",
                    c.name, m.rowCount(), median, p90, ms.empty() ? 0 : ms.back(), c.targetMs,
                    median <= c.targetMs ? "met" : "MISSED", compose[compose.size() / 2],
                    failed ? qPrintable(QString("  %1 selections without a letter").arg(failed)) : "");
        std::fflush(stdout);

        if (c.layout == spoolgen::Layout::PR && churn > 0) {
            // Memory: warm up, then many selections; the resident size should stay where it was.
            for (size_t row : spreadRows(m, 200, 11))
                selectAndWait(*f.window, pane, row);
            const long before = rssKb();
            QElapsedTimer t;
            t.start();
            for (size_t row : spreadRows(m, static_cast<size_t>(churn), 13))
                selectAndWait(*f.window, pane, row);
            const long after = rssKb();
            std::printf("%-10s %lld selections in %.1f s: RSS before %ld KiB, after %ld KiB (%+ld KiB)\n",
                        c.name, churn, t.elapsed() / 1000.0, before, after, after - before);
        }
    }
    return 0;
}
