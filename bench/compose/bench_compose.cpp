// Composition speed and memory of every letter kind, on generated spools, with the shipped settings,
// pictures and font of the program folder.
// Each scenario runs in its own child process: the spool is loaded by the real reader and composed by the
// real composer through a scripted operator; the child reports the composition's wall and processor time
// and its peak resident memory. Per-document kinds are compared with the file-system floor: writing the
// same number of files of the same sizes from precomputed bytes. Rounds alternate composition and floor;
// the best of each counts.
// A second table composes each kind with pdfA=0 and pdfA=1 and compares time and file size.
// A third composes the per-document kinds with one thread per core and with one thread, compares both with
// the one-thread floor and checks that the two runs wrote the same files.
// A fourth composes DIFFIDE unsigned, signed with a software RSA-2048 key (PKCS#12) and signed through a
// SoftHSM token, with a test CA made by tests/signing/make_pki.sh.
// Usage: bench_compose [letters per document kind] [documents per run kind] [rounds] [folder] [signed]
// ("signed": the fourth table only)

#include "common/fs_name.h"
#include "common/operator.h"
#include "common/safe_file.h"
#include "config/context.h"
#include "config/options.h"
#include "config/startup_settings.h"
#include "config/work_paths.h"
#include "pdf/filters.h"
#include "service/compose.h"
#include "service/kinds.h"
#include "service/load.h"
#include "signing/letter_signing.h"
#include "tests/compose/pdf_mask.h"
#include "tools/spoolgen/spoolgen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using namespace tuk;
using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point from) {
    return std::chrono::duration<double>(Steady::now() - from).count();
}

// Processor time of this process, user and system: less disturbed than wall time on a shared machine.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long long statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = field;
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
    return 0;
}

// Starts a new peak-resident measurement; false when the kernel does not allow it.
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Nobody at the keyboard: every question is answered "No" (so nothing is archived); messages are printed.
class ScriptedOperator final : public HeadlessOperator {
public:
    Answer message(const std::string& text, const std::string& title, Icon, Buttons buttons) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return buttons != Buttons::Ok ? Answer::No : Answer::Ok;
    }
};

struct Scenario {
    const char* name;
    spoolgen::Layout layout;
    SpoolKind kind;
    int documents;
    bool perDocument;
    bool archival = false; // pdfA=1 in the main options
    int jobs = -1;         // pdfJOBS; -1: as the settings say (the run's clock is then the system's)
    int signing = 0;       // 1: signed with the PKCS#12 file, 2: with the SoftHSM token (of signingParts)
};

// The folder of the test CA, signer and token for the signed runs.
std::string signingParts;

struct ComposeFigures {
    int ok = 0;
    int letters = 0;
    double wall = 0, cpu = 0;
    long long peak = 0;        // whole child: load and composition
    long long composePeak = 0; // peak during the composition
    long long residentBefore = 0;
};

std::string programFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return fromFsPath(exe.parent_path());
}

// In the child: load the spool and compose it into `out`.
ComposeFigures composeChild(const Scenario& s, const std::string& spool, const std::string& out) {
    ComposeFigures f;
    ScriptedOperator op;
    SystemClock systemClock;
    // Runs compared file by file share their stem.
    FixedClock fixedClock{DateTime{2026, 3, 5, 14, 25, 1, 0}};
    const Clock& clock = s.jobs >= 0 ? static_cast<const Clock&>(fixedClock) : systemClock;
    Context ctx(programFolder(), op, clock);
    ctx.desktopFolder = out;
    if (!loadStartupSettings(ctx)) return f;
    ctx.options.at("pdfA").flag = s.archival;
    if (s.jobs >= 0) ctx.options.at("pdfJOBS").number = static_cast<float>(s.jobs);
    ctx.fBAK = false;
    ctx.openFOLDER = false;
    ctx.vSEL = false;
    ctx.dtpDATA = clock.now();
    if (s.signing != 0) {
        const auto set = [&](const char* key, const std::string& value) {
            ctx.options.at(kSigningSection, key).text = value;
        };
        ctx.options.at(kSigningSection, std::string("firma") + s.name).flag = true;
        if (s.signing == 1) {
            set("certificato", signingParts + "/signer.p12");
        } else {
            set("pkcs11", "/usr/lib/softhsm/libsofthsm2.so");
            set("token", "Tuk Firma");
            set("chiave", "firma");
        }
        const std::string why = signing::prepareSigning(ctx, s.name, "1234");
        if (!why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return f;
        }
    }

    Model model;
    RunResult run;
    auto composeTimed = [&] {
        f.residentBefore = statusBytes("VmRSS:");
        const bool reset = resetPeak();
        const double cpu = cpuSeconds();
        const auto start = Steady::now();
        run = compose(ctx, model, {s.kind, out});
        f.wall = secondsSince(start);
        f.cpu = cpuSeconds() - cpu;
        f.composePeak = reset ? statusBytes("VmHWM:") : 0;
    };
    const LoadResult loaded = load(ctx, model, {s.kind, spool, false, composeTimed});
    f.peak = statusBytes("VmHWM:");
    f.ok = loaded.status == LoadStatus::Loaded && run.outcome == RunOutcome::Done;
    f.letters = run.pdfCount;
    return f;
}

ComposeFigures composeInChild(const Scenario& s, const std::string& spool, const std::string& out) {
    ComposeFigures f;
    int fds[2];
    if (pipe(fds) != 0) return f;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const ComposeFigures mine = composeChild(s, spool, out);
        const bool sent = write(fds[1], &mine, sizeof mine) == sizeof mine;
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    if (read(fds[0], &f, sizeof f) != sizeof f) f = {};
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return f;
}

// The generator's memory stays out of the parent, whose pages every later child would share.
void writeSpoolInChild(const Scenario& s, const std::string& spool) {
    const pid_t child = fork();
    if (child == 0) {
        const std::string bytes = spoolgen::generate(s.layout, {.seed = 2407, .documents = s.documents});
        std::ofstream(spool, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

std::vector<uintmax_t> pdfSizes(const std::string& folder) {
    std::vector<uintmax_t> sizes;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".pdf") sizes.push_back(entry.file_size());
    return sizes;
}

// Writes one file per size from one precomputed buffer; wall and processor seconds.
void writeFloor(const std::string& folder, const std::vector<uintmax_t>& sizes, double& wall, double& cpu) {
    const uintmax_t largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    const std::string bytes(largest, 'x');
    const double cpuStart = cpuSeconds();
    const auto start = Steady::now();
    // Like the run: each file under a temporary name, renamed when closed; one sync of the folder at the end.
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = folder + "/floor_" + std::to_string(i) + ".pdf";
        const std::string temp = folder + "/floor_" + std::to_string(i) + ".tmp";
        if (FILE* f = std::fopen(temp.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, sizes[i], f);
            std::fclose(f);
            std::rename(temp.c_str(), name.c_str());
        }
    }
    syncFolder(folder);
    wall = secondsSince(start);
    cpu = cpuSeconds() - cpuStart;
}

// An empty folder on a settled file system: the last round's files are deleted and everything written
// so far reaches the disk before the next timed part, which would otherwise pay for that work.
void freshFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    sync();
}

// The best composition of `rounds` and the sizes of the files it wrote; ok 0 when a round failed.
ComposeFigures bestComposition(const Scenario& s, const std::string& spool, const std::string& out,
                               int rounds, std::vector<uintmax_t>& sizes) {
    ComposeFigures best;
    best.wall = best.cpu = 1e9;
    for (int round = 0; round < rounds; ++round) {
        freshFolder(out);
        const ComposeFigures f = composeInChild(s, spool, out);
        if (!f.ok) return {};
        best.ok = 1;
        best.letters = f.letters;
        best.wall = std::min(best.wall, f.wall);
        best.cpu = std::min(best.cpu, f.cpu);
        sizes = pdfSizes(out);
    }
    return best;
}

double kilobytesPerFile(const std::vector<uintmax_t>& sizes) {
    uintmax_t total = 0;
    for (uintmax_t size : sizes)
        total += size;
    return sizes.empty() ? 0.0 : static_cast<double>(total) / 1024.0 / static_cast<double>(sizes.size());
}

// PDF/A-1b letters against plain ones, kind by kind: composition time and file size.
void compareArchival(const std::string& scratch, int letters, int runDocuments, int rounds) {
    const Scenario scenarios[] = {
        {"DI", spoolgen::Layout::DI, SpoolKind::DI, letters, true},
        {"NE", spoolgen::Layout::NE, SpoolKind::NE, letters, true},
        {"PR", spoolgen::Layout::PR, SpoolKind::PR, letters, true},
        {"SA", spoolgen::Layout::SA, SpoolKind::SA, runDocuments / 5, false},
        {"PS", spoolgen::Layout::PS, SpoolKind::PS, runDocuments / 5, false},
    };
    std::printf("\nPDF/A-1b (pdfA=1) against plain letters, best of %d rounds\n", rounds);
    std::printf("%-4s %7s %9s %9s %8s %8s %10s %10s %7s\n", "kind", "docs", "plain s", "pdfa s", "wall x",
                "cpu x", "plain KB", "pdfa KB", "size x");
    bool timeMet = true, sizeMet = true;
    for (Scenario s : scenarios) {
        const std::string spool = scratch + "/" + s.name + "_archival.txt";
        writeSpoolInChild(s, spool);
        std::vector<uintmax_t> plainSizes, archivalSizes;
        s.archival = false;
        const ComposeFigures plain = bestComposition(s, spool, scratch + "/out", rounds, plainSizes);
        s.archival = true;
        const ComposeFigures archival = bestComposition(s, spool, scratch + "/out", rounds, archivalSizes);
        std::error_code ec;
        fs::remove(spool, ec);
        if (!plain.ok || !archival.ok) {
            std::printf("%-4s %7d  composition failed\n", s.name, s.documents);
            timeMet = sizeMet = false;
            continue;
        }
        const double wallRatio = archival.wall / plain.wall, cpuRatio = archival.cpu / plain.cpu;
        const double plainKb = kilobytesPerFile(plainSizes), archivalKb = kilobytesPerFile(archivalSizes);
        timeMet = timeMet && std::min(wallRatio, cpuRatio) <= 1.3;
        if (s.kind == SpoolKind::DI) sizeMet = sizeMet && archivalKb < 2.5 * plainKb;
        std::printf("%-4s %7d %9.3f %9.3f %8.2f %8.2f %10.1f %10.1f %7.2f\n", s.name, plain.letters,
                    plain.wall, archival.wall, wallRatio, cpuRatio, plainKb, archivalKb,
                    archivalKb / plainKb);
    }
    std::printf("targets: PDF/A within 1.3x the composition time: %s; PDF/A DIFFIDE letter under 2.5x the "
                "size: %s\n",
                timeMet ? "met" : "NOT met", sizeMet ? "met" : "NOT met");
}

// DIFFIDE letters signed against unsigned ones: composition time, bytes added per letter.
void compareSigned(const std::string& scratch, int letters, int rounds) {
    signingParts = scratch + "/pki";
    fs::create_directories(signingParts);
    const std::string make = "'" TUK_SIGNING_PKI_SCRIPT "' '" + signingParts + "' >/dev/null";
    std::printf("\nsigned DIFFIDE letters (PAdES B-B, RSA-2048) against unsigned ones, best of %d rounds\n",
                rounds);
    if (std::system(make.c_str()) != 0) {
        std::printf("the test keys could not be made (scripts/setup.sh installs openssl, softhsm2, opensc, "
                    "libnss3-tools)\n");
        return;
    }
    setenv("SOFTHSM2_CONF", (signingParts + "/softhsm2.conf").c_str(), 1);
    std::printf("%-14s %7s %9s %9s %8s %8s %9s %10s %10s\n", "key", "docs", "wall s", "cpu s", "wall x",
                "cpu x", "KB/file", "added KB", "ms/letter");
    Scenario s{"DI", spoolgen::Layout::DI, SpoolKind::DI, letters, true};
    const std::string spool = scratch + "/DI_signed.txt";
    writeSpoolInChild(s, spool);
    std::vector<uintmax_t> plainSizes;
    const ComposeFigures plain = bestComposition(s, spool, scratch + "/out", rounds, plainSizes);
    if (!plain.ok) {
        std::printf("DI unsigned: composition failed\n");
        return;
    }
    const double plainKb = kilobytesPerFile(plainSizes);
    std::printf("%-14s %7d %9.3f %9.3f %8s %8s %9.1f %10s %10.2f\n", "unsigned", plain.letters, plain.wall,
                plain.cpu, "", "", plainKb, "", 1000 * plain.wall / plain.letters);
    bool timeMet = true, sizeMet = true;
    for (int source : {1, 2}) {
        s.signing = source;
        std::vector<uintmax_t> sizes;
        const ComposeFigures f = bestComposition(s, spool, scratch + "/out", rounds, sizes);
        const char* name = source == 1 ? "PKCS#12" : "SoftHSM token";
        if (!f.ok) {
            std::printf("%-14s composition failed\n", name);
            timeMet = sizeMet = false;
            continue;
        }
        const double kb = kilobytesPerFile(sizes), wallRatio = f.wall / plain.wall,
                     cpuRatio = f.cpu / plain.cpu;
        if (source == 1) {
            timeMet = std::min(wallRatio, cpuRatio) <= 1.5;
            sizeMet = kb - plainKb <= 12;
        }
        std::printf("%-14s %7d %9.3f %9.3f %8.2f %8.2f %9.1f %10.1f %10.2f\n", name, f.letters, f.wall, f.cpu,
                    wallRatio, cpuRatio, kb, kb - plainKb, 1000 * f.wall / f.letters);
    }
    std::error_code ec;
    fs::remove(spool, ec);
    std::printf("targets: signed (PKCS#12) within 1.5x the unsigned time: %s; at most 12 KB added: %s\n",
                timeMet ? "met" : "NOT met", sizeMet ? "met" : "NOT met");
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files of two runs: the same names, the same CSV and run log (folder aside), the same PDF files once
// the creation date and the resource prefix are masked.
bool sameOutputs(const std::string& a, const std::string& b) {
    std::vector<std::string> names, others;
    for (const auto& e : fs::directory_iterator(a))
        names.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(b))
        others.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::sort(others.begin(), others.end());
    if (names != others || names.empty()) return false;
    for (const std::string& name : names) {
        std::string x = fileText(fs::path(a) / name), y = fileText(fs::path(b) / name);
        if (name.ends_with(".pdf")) {
            x = test::maskedPdf(x);
            y = test::maskedPdf(y);
        } else {
            for (std::string* t : {&x, &y})
                for (size_t at; (at = t->find(t == &x ? a : b)) != std::string::npos;)
                    t->replace(at, (t == &x ? a : b).size(), "<out>");
        }
        if (x != y) return false;
    }
    return true;
}

// The inflated data of every compressed stream of the PDF files in `folder`.
std::vector<std::string> streamsOf(const std::string& folder) {
    std::vector<std::string> streams;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".pdf") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = pdf.find("stream\n"); at != std::string::npos; at = pdf.find("stream\n", at + 1)) {
            if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
            const size_t dict = pdf.rfind("<<", at);
            if (dict == std::string::npos || pdf.find("/FlateDecode", dict) > at) continue;
            const size_t data = at + 7;
            const size_t end = pdf.find("endstream", data);
            if (end == std::string::npos) break;
            std::string out(4 << 20, '\0');
            uLongf size = out.size();
            if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(pdf.data() + data), end - data) != Z_OK)
                continue;
            out.resize(size);
            streams.push_back(std::move(out));
        }
    }
    return streams;
}

// Seconds one thread takes to compress `streams` as the letters' writer does (the least of three tries).
double deflateSeconds(const std::vector<std::string>& streams) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = Steady::now();
        size_t bytes = 0;
        for (const std::string& s : streams)
            bytes += pdf::flateEncodeView(s, 0).size();
        best = std::min(best, secondsSince(start));
        if (bytes == 0 && !streams.empty()) return 0;
    }
    return best;
}

// Per-document kinds on one thread per core and on one: time against the one-thread floor, same files.
void compareThreads(const std::string& scratch, int letters, int rounds) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("\nletters on every core (%d threads) against one thread, best of %d rounds\n", cores,
                rounds);
    std::printf("%-4s %7s %9s %9s %9s %9s %9s %10s %9s %9s\n", "kind", "docs", "1 thr s", "N thr s",
                "floor s", "1 ratio", "N ratio", "same files", "deflate s", "least N");
    bool met = true, same = true;
    for (const Scenario& kind : {Scenario{"DI", spoolgen::Layout::DI, SpoolKind::DI, letters, true},
                                 Scenario{"NE", spoolgen::Layout::NE, SpoolKind::NE, letters, true},
                                 Scenario{"PR", spoolgen::Layout::PR, SpoolKind::PR, letters, true}}) {
        const std::string spool = scratch + "/" + kind.name + "_threads.txt";
        writeSpoolInChild(kind, spool);
        Scenario one = kind, all = kind;
        one.jobs = 1;
        all.jobs = cores;
        const std::string outOne = scratch + "/one", outAll = scratch + "/all", floor = scratch + "/floor";
        std::vector<uintmax_t> sizes, sizesAll;
        const ComposeFigures single = bestComposition(one, spool, outOne, rounds, sizes);
        const ComposeFigures pooled = bestComposition(all, spool, outAll, rounds, sizesAll);
        double floorWall = 1e9;
        for (int round = 0; round < rounds; ++round) {
            freshFolder(floor);
            double wall = 0, cpu = 0;
            writeFloor(floor, sizes, wall, cpu);
            floorWall = std::min(floorWall, wall);
        }
        const bool identical = single.ok && pooled.ok && sameOutputs(outOne, outAll);
        // The compression of the letters' streams alone, shared by every core: no run that keeps the same
        // bytes can take less, whatever else it saves.
        const double deflate = single.ok ? deflateSeconds(streamsOf(outOne)) : 0;
        const double leastRatio = deflate / cores / floorWall;
        std::error_code ec;
        fs::remove(spool, ec);
        if (!single.ok || !pooled.ok) {
            std::printf("%-4s %7d  composition failed\n", kind.name, kind.documents);
            met = same = false;
            continue;
        }
        const double ratioOne = single.wall / floorWall, ratioAll = pooled.wall / floorWall;
        met = met && ratioAll <= 2.0;
        same = same && identical;
        std::printf("%-4s %7d %9.3f %9.3f %9.3f %9.2f %9.2f %10s %9.3f %9.2f\n", kind.name, pooled.letters,
                    single.wall, pooled.wall, floorWall, ratioOne, ratioAll, identical ? "yes" : "NO",
                    deflate, leastRatio);
    }
    std::printf(
        "(deflate s: the letters' streams compressed alone on one thread at the writer's level; least N: "
        "that time shared by %d threads against the floor, the least ratio a run with the same bytes "
        "can reach)\n",
        cores);
    std::printf(
        "targets: per-document kinds on every core within 2.0x the one-thread floor: %s; the same files "
        "as one thread: %s\n",
        met ? "met" : "NOT met", same ? "yes" : "NO");
}

double megabytes(long long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const int letters = argc > 1 ? std::stoi(argv[1]) : 2000;
    const int runDocuments = argc > 2 ? std::stoi(argv[2]) : 10000;
    const int rounds = argc > 3 ? std::max(1, std::stoi(argv[3])) : 5;
    const fs::path base = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path();
    const std::string scratch = (base / ("bench_compose_" + std::to_string(getpid()))).string();
    freshFolder(scratch);
    if (argc > 5 && std::string(argv[5]) == "signed") {
        compareSigned(scratch, letters, rounds);
        std::error_code ec;
        fs::remove_all(scratch, ec);
        return 0;
    }

    const Scenario scenarios[] = {
        {"DI", spoolgen::Layout::DI, SpoolKind::DI, letters, true},
        {"NE", spoolgen::Layout::NE, SpoolKind::NE, letters, true},
        {"PR", spoolgen::Layout::PR, SpoolKind::PR, letters, true},
        {"SA", spoolgen::Layout::SA, SpoolKind::SA, runDocuments / 5, false},
        {"SA", spoolgen::Layout::SA, SpoolKind::SA, runDocuments, false},
        {"PS", spoolgen::Layout::PS, SpoolKind::PS, runDocuments / 5, false},
        {"PS", spoolgen::Layout::PS, SpoolKind::PS, runDocuments, false},
    };

    std::printf("best of %d rounds; wall and processor (user+system) seconds\n", rounds);
    std::printf("%-4s %7s %6s %9s %8s %8s %8s %8s %8s %8s %8s %9s %9s\n", "kind", "docs", "files", "KB/file",
                "wall s", "cpu s", "docs/s", "floor s", "ratio", "cpu rat", "peak MB", "before MB",
                "growth MB");
    bool perDocumentMet = true, memoryMet = true;
    for (const Scenario& s : scenarios) {
        const std::string spool = scratch + "/" + s.name + "_" + std::to_string(s.documents) + ".txt";
        writeSpoolInChild(s, spool);
        const std::string out = scratch + "/out", floor = scratch + "/floor";
        ComposeFigures best;
        best.wall = best.cpu = 1e9;
        double floorWall = 1e9, floorCpu = 1e9;
        std::vector<uintmax_t> sizes;
        bool failed = false;
        for (int round = 0; round < rounds && !failed; ++round) {
            freshFolder(out);
            const ComposeFigures f = composeInChild(s, spool, out);
            if (!f.ok) {
                failed = true;
                break;
            }
            best.letters = f.letters;
            best.wall = std::min(best.wall, f.wall);
            best.cpu = std::min(best.cpu, f.cpu);
            best.peak = std::max(best.peak, f.peak);
            if (f.composePeak - f.residentBefore > best.composePeak - best.residentBefore) {
                best.composePeak = f.composePeak;
                best.residentBefore = f.residentBefore;
            }
            sizes = pdfSizes(out);
            freshFolder(floor);
            double wall = 0, cpu = 0;
            writeFloor(floor, sizes, wall, cpu);
            floorWall = std::min(floorWall, wall);
            floorCpu = std::min(floorCpu, cpu);
        }
        if (failed) {
            std::printf("%-4s %7d  composition failed\n", s.name, s.documents);
            perDocumentMet = memoryMet = false;
            continue;
        }
        uintmax_t total = 0;
        for (uintmax_t size : sizes)
            total += size;
        const double ratio = best.wall / floorWall, cpuRatio = best.cpu / floorCpu;
        if (s.perDocument)
            perDocumentMet = perDocumentMet && std::min(ratio, cpuRatio) <= 5;
        else
            memoryMet = memoryMet && best.peak < 64LL * 1024 * 1024;
        std::printf("%-4s %7d %6zu %9.1f %8.3f %8.3f %8.0f %8.3f %8.2f %8.2f %8.1f %9.1f %9.1f\n", s.name,
                    best.letters, sizes.size(), sizes.empty() ? 0.0 : total / 1024.0 / sizes.size(),
                    best.wall, best.cpu, best.letters / best.wall, floorWall, ratio, cpuRatio,
                    megabytes(best.peak), megabytes(best.residentBefore),
                    megabytes(best.composePeak - best.residentBefore));
        std::error_code ec;
        fs::remove(spool, ec);
    }
    std::printf("targets: per-document kinds within 5x the floor: %s; per-run kinds under 64 MB: %s\n",
                perDocumentMet ? "met" : "NOT met", memoryMet ? "met" : "NOT met");
    compareArchival(scratch, letters, runDocuments, rounds);
    compareThreads(scratch, letters, rounds);
    compareSigned(scratch, letters, rounds);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
