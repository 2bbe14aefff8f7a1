// Load speed and model size of every spool layout at a million lines.
// For each layout: lines per second of the load (file read, reader, DIFFIDE tree), its ratio to merely
// reading the same file line by line, the model's bytes and the peak resident memory against the file size.
// Usage: bench_spool_load [lines] [folder]

#include "common/fs_name.h"
#include "spool/diffide_tree.h"
#include "spool/readers.h"
#include "spool/spool_file.h"
#include "tools/spoolgen/spoolgen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tuk;
using Steady = std::chrono::steady_clock;

// Wall-clock seconds on the steady clock since from, as a double.
double seconds(Steady::time_point from) {
    return std::chrono::duration<double>(Steady::now() - from).count();
}

// Processor time of this process: less disturbed than wall time when other work shares the machine.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Peak resident memory since the last reset, in bytes.
long long peakResident() {
    // The VmHWM line of /proc/self/status holds a value in kB. stoll parses the text after the
    // six-character label, skipping the blanks and stopping at the unit, and the result is
    // multiplied by 1024. Without such a line the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}
// Parses like peakResident, but reads VmRSS, the resident size at this moment.
long long currentResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}
// Peak resident growth of one load, measured in a child process so that earlier rounds do not count.
long long loadPeak(spoolgen::Layout layout, const std::string& file);

// The baseline a load is compared with: it reads the file line by line without parsing, counts the
// lines into lines and returns the seconds taken.
double ioFloor(const std::string& file, long long& lines) {
    auto start = Steady::now();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    lines = 0;
    while (std::getline(in, line))
        ++lines;
    return seconds(start);
}

// Maps the file and hands its bytes to the reader of the layout. Only the DI case closes the
// mapping itself and then runs nodesLoadDI with a fixed date, so building the tree counts as part
// of that load. A layout outside the switch gives an empty ReadResult.
ReadResult load(spoolgen::Layout layout, const std::string& file, Model& model) {
    SpoolFile mapped;
    mapped.open(file);
    std::string_view bytes = mapped.bytes();
    switch (layout) {
    case spoolgen::Layout::DI: {
        ReadResult r = readDI(bytes, {}, model);
        mapped.close();
        nodesLoadDI(model, DateTime{2023, 5, 15});
        return r;
    }
    case spoolgen::Layout::NE:
        return readNE(bytes, model);
    case spoolgen::Layout::PR:
        return readPR(bytes, model);
    case spoolgen::Layout::SA:
        return readSA(bytes, model);
    case spoolgen::Layout::PS:
        return readPS(bytes, model);
    case spoolgen::Layout::SA_ASC:
        return readSA_ASC(bytes, model);
    case spoolgen::Layout::PS_ASC:
        return readPS_ASC(bytes, model);
    }
    return {};
}

} // namespace

namespace {
long long loadPeak(spoolgen::Layout layout, const std::string& file) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    // The child is a copy of this process. It measures one load and sends its growth (resident
    // peak minus resident at its start) as eight bytes through the pipe.
    pid_t child = fork();
    if (child == 0) {
        long long before = currentResident();
        Model model;
        load(layout, file, model);
        long long growth = peakResident() - before;
        if (write(fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        // _exit skips flushing the stdout buffer copied from the parent, so output the parent has
        // not flushed yet, such as the header, is not printed a second time.
        _exit(0);
    }
    long long growth = 0;
    // A short or failed read leaves 0. waitpid then reaps the child so it does not linger as a
    // zombie.
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = 0;
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    return growth;
}
} // namespace

int main(int argc, char** argv) {
    // The default is one million lines; a first argument that is not a number makes stoll throw.
    const long long lines = argc > 1 ? std::stoll(argv[1]) : 1'000'000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const std::pair<const char*, spoolgen::Layout> layouts[] = {
        {"DI", spoolgen::Layout::DI},        {"NE", spoolgen::Layout::NE},
        {"PR", spoolgen::Layout::PR},        {"SA", spoolgen::Layout::SA},
        {"PS", spoolgen::Layout::PS},        {"SA_ASC", spoolgen::Layout::SA_ASC},
        {"PS_ASC", spoolgen::Layout::PS_ASC}};

    std::printf("%-7s %9s %8s %7s %10s %8s %8s %9s %8s %11s %10s\n", "kind", "lines", "docs", "MB", "lines/s",
                "floor s", "load s", "model/MB", "peak/MB", "load/floor", "cpu ratio");
    bool allMet = true;
    for (const auto& [name, layout] : layouts) {
        std::string file = (folder / ("bench_spool_" + std::string(name) + ".txt")).string();
        {
            // The fixed seed 7 makes every run write the same content for a layout. The enclosing
            // block frees the generated text before any timing starts.
            std::string bytes = spoolgen::generate(layout, {.seed = 7, .minLines = lines});
            std::ofstream(file, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const double fileBytes = static_cast<double>(std::filesystem::file_size(file));

        // Best of three, floor and load alternating so both see the same cache.
        double floorBest = 1e9, loadBest = 1e9, floorCpu = 1e9, loadCpu = 1e9, modelRatio = 0, peakRatio = 0;
        long long counted = 0;
        ReadResult r;
        // Each time keeps its minimum over three rounds. modelRatio comes from the last round
        // only, and counted holds the line count of the floor read, which also feeds the lines/s
        // column.
        for (int round = 0; round < 3; ++round) {
            double cpu = cpuSeconds();
            floorBest = std::min(floorBest, ioFloor(file, counted));
            floorCpu = std::min(floorCpu, cpuSeconds() - cpu);
            cpu = cpuSeconds();
            auto start = Steady::now();
            {
                // The model is destroyed at the end of this block, so its teardown counts in
                // loadCpu but not in loadBest, which is read before it.
                Model model;
                r = load(layout, file, model);
                loadBest = std::min(loadBest, seconds(start));
                modelRatio = static_cast<double>(model.memoryBytes()) / fileBytes;
            }
            loadCpu = std::min(loadCpu, cpuSeconds() - cpu);
        }
        peakRatio = static_cast<double>(loadPeak(layout, file)) / fileBytes;
        const double ratio = loadBest / floorBest, cpuRatio = loadCpu / floorCpu;
        // A layout meets the target when the smaller of its wall and CPU ratios is at most 4 and
        // its model is at most 3 times the file. For example, a 2.0 s load over a 0.4 s floor
        // gives 5, but CPU 1.6 s over 0.5 s gives 3.2, so the layout passes.
        allMet = allMet && std::min(ratio, cpuRatio) <= 4 && modelRatio <= 3;
        std::printf("%-7s %9lld %8d %7.1f %10.0f %8.3f %8.3f %9.2f %8.2f %11.2f %10.2f\n", name, counted,
                    r.documents, fileBytes / 1e6, static_cast<double>(counted) / loadBest, floorBest,
                    loadBest, modelRatio, peakRatio, ratio, cpuRatio);
        std::filesystem::remove(file);
    }
    std::printf("targets (load within 4x the floor, model within 3x the file): %s\n",
                allMet ? "met" : "NOT met");
    // The exit status is 0 whether or not the targets were met; the verdict is only printed.
    return 0;
}
