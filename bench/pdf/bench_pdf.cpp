// Letters and long listings written by the project's writer and by libharu in the same run.
// Each scenario runs in its own child process so that its peak memory is its own.
//   bench_pdf [--letters N] [--pages N] [--folder DIR]

#include "bench/pdf/haru_letters.h"
#include "bench/pdf/letter_content.h"
#include "bench/pdf/tuk_letters.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tuk::bench;
namespace fs = std::filesystem;

// Copied byte for byte from the child through a pipe. The child fills only ok and seconds, and the
// parent adds bytes and peakKb.
struct Outcome {
    bool ok = false;
    double seconds = 0;
    uintmax_t bytes = 0;
    long peakKb = 0;
};

// Counts only the entries directly in folder, not in subfolders.
uintmax_t folderBytes(const fs::path& folder) {
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        total += entry.file_size();
    return total;
}

// Runs work in a child process, in a fresh folder; reports its time, output size and peak resident memory.
Outcome measure(const fs::path& folder, const std::function<bool(const fs::path&)>& work) {
    // Emptied first so the size and the files belong to this scenario alone.
    fs::remove_all(folder);
    fs::create_directories(folder);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    // The child times only work, sends the Outcome and leaves with _exit, which skips static
    // destructors and does not flush stdio buffers copied from the parent.
    if (child == 0) {
        ::close(pipeEnds[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = work(folder);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Outcome o{ok, seconds, 0, 0};
        (void)!::write(pipeEnds[1], &o, sizeof o);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Outcome o;
    // A short read, for example from a child that died before writing, counts as failure.
    if (::read(pipeEnds[0], &o, sizeof o) != sizeof o) o.ok = false;
    ::close(pipeEnds[0]);
    int status = 0;
    // wait4 collects the child and its resource use; on Linux ru_maxrss is the child's own peak in
    // kilobytes.
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    o.peakKb = usage.ru_maxrss;
    // Measured after the child has exited, so every file is complete.
    o.bytes = folderBytes(folder);
    fs::remove_all(folder);
    return o;
}

// Rates are units divided by seconds, for example 2000 letters in 4 s gives 500 letters/s; peakKb
// / 1024 gives MB.
void report(const char* name, const Outcome& o, double units, const char* unitName) {
    std::printf("%-34s %s  %9.0f %s/s  %8.3f s  %10.1f MB written  peak %7.1f MB\n", name,
                o.ok ? "ok    " : "FAILED", units / o.seconds, unitName, o.seconds,
                static_cast<double>(o.bytes) / 1e6, static_cast<double>(o.peakKb) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    int letters = 2000, pages = 5000;
    fs::path base = fs::temp_directory_path() / ("tuk-bench-pdf-" + std::to_string(::getpid()));
    // Options are read in pairs; an unknown name is skipped with its value, and a last option with
    // no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--letters"))
            letters = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--pages"))
            pages = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--folder"))
            base = argv[i + 1];
    }
    fs::create_directories(base);
    const std::string letterhead = (base / "letterhead.jpg").string();
    // Written once and read by every scenario.
    writeLetterhead(letterhead);
    std::printf("letterhead JPEG: %ju bytes; %d letters, %d pages\n", fs::file_size(letterhead), letters,
                pages);

    // Writing ok as "one(...) && ok" calls one first, so every letter is still written after a
    // failure.
    const auto lettersWith = [&](bool (*one)(const std::string&, const std::string&)) {
        return [=](const fs::path& folder) {
            bool ok = true;
            for (int i = 0; i < letters; ++i)
                ok = one((folder / ("letter" + std::to_string(i) + ".pdf")).string(), letterhead) && ok;
            return ok;
        };
    };
    const auto listingWith = [&](bool (*doc)(const std::string&, const std::string&, int), int count) {
        return
            [=](const fs::path& folder) { return doc((folder / "listing.pdf").string(), letterhead, count); };
    };

    const Outcome tukA = measure(base / "a-tuk", lettersWith(tukLetter));
    const Outcome haruA = measure(base / "a-haru", lettersWith(haruLetter));
    const Outcome tukB = measure(base / "b-tuk", listingWith(tukListing, pages));
    const Outcome haruB = measure(base / "b-haru", listingWith(haruListing, pages));
    // A tenth of the pages shows how the time grows with length; std::max keeps at least one page,
    // so pages 5 gives 5 / 10 = 0, raised to 1.
    const Outcome tukSmall = measure(base / "b-tuk-small", listingWith(tukListing, std::max(1, pages / 10)));

    report("(a) letters, pdfWRITER", tukA, letters, "letters");
    report("(a) letters, libharu", haruA, letters, "letters");
    report("(b) long document, pdfWRITER", tukB, pages, "pages");
    report("(b) long document, libharu", haruB, pages, "pages");
    report("(b) one tenth of the pages, pdfWRITER", tukSmall, std::max(1, pages / 10), "pages");
    // Printed as libharu time over pdfWRITER time, so a value above 1 means pdfWRITER was faster.
    std::printf("speed ratio pdfWRITER / libharu: letters %.2fx, pages %.2fx\n", haruA.seconds / tukA.seconds,
                haruB.seconds / tukB.seconds);
    fs::remove_all(base);
    // Only the pdfWRITER runs decide the exit status; libharu failures are reported but do not
    // count.
    return tukA.ok && tukB.ok ? 0 : 1;
}
