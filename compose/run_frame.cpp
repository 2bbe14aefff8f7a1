#include "run_frame.h"

#include "common/cp1252.h"
#include "common/format.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "compose/preflight.h"
#include "compose/run_files.h"
#include "compose/single_document.h"
#include "compose/worker_pool.h"
#include "config/archive.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "signing/letter_signing.h"
#include "spool/model.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <set>

namespace tuk {

namespace {

using Stopwatch = std::chrono::steady_clock;

double secondsSince(Stopwatch::time_point start) {
    return std::chrono::duration<double>(Stopwatch::now() - start).count();
}

// Creates or replaces a text file, complete or not at all; false when it could not be written.
bool writeTextFile(const std::string& name, const std::string& content) {
    return writeFileSafely(name, content);
}

// The run folder the presenter chose, with its trailing separator; false when none was chosen.
bool takeFolder(const std::string& chosen, std::string& folder) {
    folder = chosen;
    if (folder.empty()) return false;
    if (folder.back() != kSep) folder += kSep;
    return true;
}

std::string csvLine(const Recipient& r, int fields) {
    std::string line;
    for (int i = 0; i < fields; ++i) {
        if (i) line += ';';
        line += r.column(i);
    }
    return line + "\r\n";
}

std::string runLog(const std::string& first, const std::string& pdf, const std::string& csv) {
    return first + "\r\nPDF [" + pdf + "]\r\nCSV [" + csv + "]\r\n";
}

// A letter that could not be written, and why.
struct FailedLetter {
    std::string file, reason;
};

// The run log's first line when letters failed, and one line naming each of them.
std::string failedFirstLine(size_t failed) {
    return "ERRORE - " + std::to_string(failed) + (failed == 1 ? " PDF non scritto" : " PDF non scritti");
}
std::string failedLines(const std::vector<FailedLetter>& failed) {
    std::string lines;
    for (const FailedLetter& f : failed)
        lines += "NON SCRITTO [" + f.file + "] " + f.reason + "\r\n";
    return lines;
}

// A letter not written: logged and reported; it has no file under its name.
void reportFailedLetter(Context& ctx, RunResult& result, size_t document, const FailedLetter& f) {
    ctx.logWRITE("    pdfSTAMPA errore di scrittura [" + f.file + "] " + f.reason);
    std::string text = W("Impossibile scrivere il file") + "\r\n\r\n[" + f.file + "]";
    if (!f.reason.empty()) text += "\r\n\r\n" + f.reason;
    result.problems.push_back({ProblemKind::LetterFailed, document, text, "ERRORE!", Icon::Error});
}

// A path part taken from the spool never names another folder.
std::string safeNamePart(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == kSep || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '-';
    return out;
}

// The run's closing text, in status panel 1 and in the result.
void showClosing(Context& ctx, RunResult& result, std::string text) {
    result.statusText = std::move(text);
    ctx.setStatusText(kPanelActivity, result.statusText);
}

// Reports that the run's CSV or run log could not be written; the run then counts as failed.
void reportWriteFailure(Context& ctx, RunResult& result, const std::string& file) {
    ctx.logWRITE("    pdfSTAMPA errore di scrittura [" + file + "]");
    result.problems.push_back({ProblemKind::FileFailed, 0,
                               W("Impossibile scrivere il file") + "\r\n\r\n[" + file + "]", "ERRORE!",
                               Icon::Error});
    result.outcome = RunOutcome::Failed;
    showClosing(ctx, result, W("lavoro interrotto: errore di scrittura"));
}

// A run the operator stopped: logged and shown; what was made stays.
void reportStopped(Context& ctx, RunResult& result, const std::string& made) {
    ctx.logWRITE("    pdfSTAMPA lavoro interrotto dall'operatore [" + made + "]");
    showClosing(ctx, result, "lavoro interrotto - " + made);
}

// At most this many threads draw letters, whatever was asked.
constexpr int kMaxJobs = 64;

// One processed document on its way to its PDF file.
struct Letter {
    LetterEntry entry; // document, code, name and file; pages and notes once drawn
    PerDocumentComposer* composer = nullptr;
    std::unique_ptr<PerDocumentComposer> owned; // a worker's composer, back to the spares once retired
    std::vector<HeldMessage> messages;          // what the letter has for the operator
    bool written = false;
    std::string error; // the writer's, when not written
    std::exception_ptr thrown;
    bool done = false; // set by the worker under the walk's lock
};

// Writes the document gathered in `letter.composer` into its file.
void drawLetter(Letter& letter, const std::string& title, const Context& ctx) {
    pdf::pdfWRITER writer;
    setupWriter(writer, title, ctx);
    signing::signLetter(writer, letter.composer->kindCode(), ctx);
    writer.BeginDoc(letter.entry.file);
    letter.composer->holdMessages(&letter.messages);
    drawDocument(*letter.composer, writer, soloFILE(letter.entry.file));
    letter.composer->holdMessages(nullptr);
    // Any error the writer recorded (a file it could not read, a write that failed) fails the letter.
    letter.written = writer.EndDoc();
    if (!letter.written) letter.error = writer.ErrDescription();
    letter.entry.pages = writer.PageCount();
    letter.entry.notes = letter.composer->notes.current();
}

// Ends a run: one sync of the folder; after a run that made its files, the archive step and the folder.
void finishRun(Context& ctx, RunResult& result) {
    if (!result.folder.empty()) syncRunFolder(result.folder);
    if (result.outcome == RunOutcome::Done) {
        result.archive = faiBACKUP(ctx, result.problems);
        result.archiveFailed = archiveFailed(result.archive);
        if (result.archiveFailed)
            showClosing(ctx, result, result.statusText + " - archiviazione non riuscita");
        result.openFolder = ctx.openFOLDER;
    }
    ctx.op.showPhase(Phase::Idle);
}

// The pre-flight of a run: every file in `needed` there and the run folder taking files; otherwise the
// one problem naming all that is missing, nothing written (false). Then the temporary files an earlier,
// killed run left in the folder go.
bool preflightPassed(Context& ctx, RunResult& result, const std::vector<RequiredPicture>& needed) {
    const Preflight check = preflight(needed, result.folder);
    if (check.passed()) {
        removeStaleTemps(result.folder);
        return true;
    }
    for (const std::string& line : check.logLines)
        ctx.logWRITE(line);
    result.problems.push_back(preflightProblem(check));
    result.outcome = check.pictureMissing ? RunOutcome::Ended : RunOutcome::Failed;
    showClosing(ctx, result, check.statusText);
    return false;
}

} // namespace

void setupWriter(pdf::pdfWRITER& w, std::string_view docTitle) {
    w.SetDocProperty(docTitle, "", W("Tuk® SPOOL"), "TUK", "Orvo Srl", "");
    w.SetScale(2);
    w.SetPaperSize(0);
    w.SetMargins(0, 0, 0, 0, true);
    w.SetPageView(0);
    w.SetCompression(2, 2, 2);
}

void setupWriter(pdf::pdfWRITER& w, std::string_view docTitle, const Context& ctx) {
    setupWriter(w, docTitle);
    // A context whose main options were never read makes plain letters.
    if (ctx.options.has("pdfA") && ctx.options.flag("pdfA"))
        w.SetArchival({ctx.appPATH + "__font" + kSep, ctx.appPATH + "__icc" + kSep + "sRGB.icc"});
}

void PerDocumentComposer::tell(Operator& op, const std::string& text, const std::string& title, Icon icon) {
    if (held_)
        held_->push_back({text, title, icon});
    else
        op.message(text, title, icon);
}

void PerRunComposer::letterBegins(const pdf::pdfWRITER& writer, const Model& model, size_t listDocument) {
    letterEnds(writer);
    LetterEntry entry;
    entry.document = listDocument + 1;
    if (const Recipient* r = model.documentRecipient(listDocument)) {
        entry.code = formatCodeText(r->id, 6);
        entry.name = r->name;
    }
    letters_.push_back(std::move(entry));
    letterFirstPage_ = writer.PageCount();
    letterOpen_ = true;
}

void PerRunComposer::letterEnds(const pdf::pdfWRITER& writer) {
    if (!letterOpen_) return;
    letters_.back().pages = writer.PageCount() - letterFirstPage_;
    letters_.back().notes = notes.current();
    letterOpen_ = false;
}

int letterJobs(const Context& ctx) {
    if (!ctx.options.has("pdfJOBS")) return 0;
    const float jobs = ctx.options.number("pdfJOBS");
    return jobs >= 1 && jobs <= kMaxJobs ? static_cast<int>(jobs) : jobs > kMaxJobs ? kMaxJobs : 0;
}

std::string nameTag(std::string_view name) {
    std::string tag(name);
    for (char& c : tag)
        if (c == '.' || c == ' ' || c == '\'' || c == '"' || c == '/' || c == '\\' || c == '|') c = '-';
    tag = safeNamePart(tag);
    if (tag.size() > 10) tag.resize(10);
    tag.append(10 - tag.size(), '-');
    return tag;
}

RunResult runPerDocument(Context& ctx, const Model& model, PerDocumentComposer& composer,
                         const std::string& folder, int jobs) {
    RunResult result;
    ctx.setStatusText(kPanelActivity, "generazione PDF");
    if (!takeFolder(folder, result.folder)) return result;

    const DateTime now = ctx.clock.now();
    const std::string stem =
        composer.kindCode() + "_" + formatDateTime(now, "yyyy-MM-dd") + "_" + formatDateTime(now, "hhmmss");
    result.csvFile = result.folder + stem + "_000000.csv";
    result.logFile = result.folder + stem + "_000000.log";

    if (composer.logsKindLine())
        ctx.logWRITE("    pdfSTAMPA [" + result.folder + "][" + composer.kindLogText() + "]");
    ctx.logWRITE("    pdfSTAMPA [" + result.folder + "][" + stem + "]");

    if (!preflightPassed(ctx, result, requiredFiles(ctx, composer.requiredPictures(), false))) return result;
    const int rows = static_cast<int>(model.rowCount());
    ctx.setProgress(0, rows, 0);
    ctx.op.showPhase(Phase::Letters);
    const auto start = Stopwatch::now();

    // Several threads only for a composer that can make more of itself.
    const int threads = std::min(resolveJobs(jobs), kMaxJobs);
    std::vector<std::unique_ptr<PerDocumentComposer>> spares;
    if (threads > 1)
        if (std::unique_ptr<PerDocumentComposer> first = composer.another())
            spares.push_back(std::move(first));
    const bool pooled = !spares.empty();
    const std::string title = composer.docTitle();

    std::set<std::string> namesOfRun;
    std::string lastPdf;
    std::vector<FailedLetter> failedLetters;
    std::exception_ptr thrown;
    auto scanned = [&](size_t row) {
        if ((row + 1) % 64 == 0) ctx.setProgressValue(static_cast<int>(row + 1));
    };
    // A drawn letter, taken in document order: its messages, then the letter made or its failure.
    auto retire = [&](Letter& letter) {
        for (const HeldMessage& m : letter.messages)
            result.problems.push_back(
                {ProblemKind::LetterData, letter.entry.document, m.text, m.title, m.icon});
        if (letter.thrown) {
            if (!thrown) thrown = letter.thrown;
            return;
        }
        if (!letter.written) {
            failedLetters.push_back({letter.entry.file, letter.error});
            reportFailedLetter(ctx, result, letter.entry.document, failedLetters.back());
            return;
        }
        if (pooled) composer.notes.record(soloFILE(letter.entry.file), letter.entry.notes);
        ++result.pdfCount;
        lastPdf = letter.entry.file;
        result.pdfFiles.push_back(letter.entry.file);
        result.letters.push_back(letter.entry);
    };

    // Letters handed to the workers, oldest first; at most two per thread, so memory stays flat.
    std::deque<std::unique_ptr<Letter>> inFlight;
    std::mutex lock;
    std::condition_variable drawn;
    const size_t maxInFlight = 2 * static_cast<size_t>(threads);
    std::unique_ptr<WorkerPool> pool = pooled ? std::make_unique<WorkerPool>(threads) : nullptr;
    // Retires the oldest letter; without `wait` only when it is drawn already. False when it is not.
    auto retireOldest = [&](bool wait) {
        Letter& oldest = *inFlight.front();
        {
            std::unique_lock<std::mutex> guard(lock);
            if (!oldest.done && !wait) return false;
            drawn.wait(guard, [&] { return oldest.done; });
        }
        retire(oldest);
        if (oldest.owned) spares.push_back(std::move(oldest.owned));
        inFlight.pop_front();
        return true;
    };
    auto failed = [&] { return static_cast<bool>(thrown); };

    size_t documents = 0; // document starts passed, processed or not
    int begun = 0;
    for (size_t i = 0; i < model.rowCount() && !failed(); ++i) {
        if (!isDocumentStart(model.rowText(i))) continue;
        ++documents;
        if (ctx.vSEL && !model.rowTicked(i)) continue;
        std::unique_ptr<PerDocumentComposer> owned;
        PerDocumentComposer* drawer = &composer;
        if (pooled) {
            while (inFlight.size() >= maxInFlight)
                retireOldest(true);
            if (failed()) break;
            if (spares.empty()) spares.push_back(composer.another());
            owned = std::move(spares.back());
            spares.pop_back();
            drawer = owned.get();
        }
        const size_t last = drawer->gather(model, i, scanned);

        ++begun;
        if ((last + 1) % 64 == 0) {
            ctx.setProgressValue(static_cast<int>(last + 1));
            ctx.setStatusText(kPanelDocuments, formatGrouped(begun, ctx.regional));
        }
        const std::string code = formatCodeText(drawer->codeSource(), 6);
        const std::string base =
            result.folder + fitFileName(result.folder, stem + "_" + nameTag(drawer->nameTagSource()) + "_",
                                        safeNamePart(code), "");
        std::string name = base + ".pdf";
        // Two documents of one run never share a file, nor replace a letter of another run in the same
        // second.
        for (int n = 2; namesOfRun.count(name) || !fileNameFree(name); ++n)
            name = base + "_" + std::to_string(n) + ".pdf";
        namesOfRun.insert(name);

        auto letter = std::make_unique<Letter>();
        letter->entry = {documents, code, drawer->nameTagSource(), name, 0, 0};
        letter->entry.date = drawer->letterDate();
        if (letter->entry.date.empty()) letter->entry.date = formatDateTime(ctx.dtpDATA, "dd/MM/yyyy");
        letter->composer = drawer;
        if (!pooled) {
            drawLetter(*letter, title, ctx);
            retire(*letter);
        } else {
            letter->owned = std::move(owned);
            drawer->notes = LetterNotes{};
            Letter* handed = letter.get();
            inFlight.push_back(std::move(letter));
            pool->post([&, handed] {
                try {
                    drawLetter(*handed, title, ctx);
                } catch (...) {
                    handed->thrown = std::current_exception();
                }
                {
                    std::lock_guard<std::mutex> guard(lock);
                    handed->done = true;
                }
                drawn.notify_all();
            });
            while (!inFlight.empty() && retireOldest(false)) {
            }
        }
        i = std::max(i, last);
        if (ctx.op.stopRequested()) {
            result.outcome = RunOutcome::Stopped;
            break;
        }
    }
    // Letters in flight are finished and kept, whatever ended the walk.
    while (!inFlight.empty())
        retireOldest(true);
    pool.reset();
    if (thrown) std::rethrow_exception(thrown);

    result.seconds = secondsSince(start);
    ctx.op.showPhase(Phase::Working);
    ctx.setProgress(0, rows, 0);

    if (result.outcome == RunOutcome::Stopped) {
        reportStopped(ctx, result,
                      std::to_string(result.pdfCount) + " PDF in " +
                          formatFixed(result.seconds, 2, ctx.regional) + " secondi");
        ctx.setStatusText(kPanelDocuments, formatGrouped(result.pdfCount, ctx.regional));
        finishRun(ctx, result);
        return result;
    }

    std::string csv;
    size_t index = 0;
    for (const Recipient& r : model.recipients) {
        if (!r.document.empty()) csv += csvLine(r, 9);
        if (++index % 256 == 0) {
            ctx.setProgressValue(static_cast<int>(index));
            ctx.setStatusText(kPanelDocuments, formatGrouped(static_cast<long long>(index), ctx.regional));
        }
    }
    // Never over the CSV and run log of another run started in the same second.
    const std::string suffix = freeSuffix(result.folder + stem + "_000000", ".csv", ".log");
    result.csvFile = result.folder + stem + "_000000" + suffix + ".csv";
    result.logFile = result.folder + stem + "_000000" + suffix + ".log";
    const std::string first = failedLetters.empty() ? "NESSUN ERRORE" : failedFirstLine(failedLetters.size());
    std::string failedFile;
    if (!writeTextFile(result.csvFile, csv)) {
        failedFile = result.csvFile;
    } else if (!writeTextFile(result.logFile, runLog(first, lastPdf, result.csvFile) +
                                                  composer.notes.runLogLines() +
                                                  failedLines(failedLetters))) {
        failedFile = result.logFile;
    }
    if (!failedFile.empty()) {
        reportWriteFailure(ctx, result, failedFile);
        finishRun(ctx, result);
        return result;
    }

    const double rate = result.seconds > 0 ? result.pdfCount / result.seconds : 0.0;
    std::string closing = std::to_string(result.pdfCount) + " PDF in " +
                          formatFixed(result.seconds, 2, ctx.regional) + " secondi (" +
                          formatFixed(rate, 2, ctx.regional) + " pdf/sec)" + composer.notes.statusSuffix();
    // Letters that failed make the run fail: said in the closing text, not archived.
    if (failedLetters.empty())
        closing = "lavoro terminato - " + closing;
    else
        closing = "lavoro terminato con errori - " + closing + " - " +
                  failedFirstLine(failedLetters.size()).substr(9);
    showClosing(ctx, result, closing);
    composer.notes.log(ctx);
    ctx.setStatusText(kPanelDocuments, formatGrouped(result.pdfCount, ctx.regional));
    result.outcome = failedLetters.empty() ? RunOutcome::Done : RunOutcome::Failed;
    finishRun(ctx, result);
    return result;
}

RunResult runPerRun(Context& ctx, const Model& model, PerRunComposer& composer, const std::string& folder) {
    RunResult result;
    ctx.setStatusText(kPanelActivity, "generazione PDF");
    if (!takeFolder(folder, result.folder)) return result;

    std::string spoolName = ctx.lblSrcFILE;
    spoolName.resize(spoolName.size() >= 4 ? spoolName.size() - 4 : 0);
    const std::string stem =
        fitFileName(result.folder, composer.kindCode() + "_", safeNamePart(spoolName), "_yyyyMMddhhmmss");
    // Never over the files of another run of the same spool in the same second.
    auto stamped = [&](const char* extension) {
        return freeFileName(result.folder + stem + "_" + formatDateTime(ctx.clock.now(), "yyyyMMddhhmmss"),
                            extension);
    };
    const std::string pdfFile = stamped(".pdf");
    result.csvFile = stamped(".csv");
    result.logFile = stamped(".log");
    ctx.logWRITE("    pdfSTAMPA [" + result.folder + "][" + stem + "]");

    if (!preflightPassed(ctx, result, requiredFiles(ctx, runPictures(ctx, composer), true))) return result;
    ctx.op.showPhase(Phase::Letters);
    const auto start = Stopwatch::now();

    pdf::pdfWRITER writer;
    setupWriter(writer, perRunDocTitle(), ctx);
    signing::signLetter(writer, composer.kindCode(), ctx);
    writer.BeginDoc(pdfFile);
    // A file that could not be created, or a font that could not be added, leaves nothing to draw.
    const bool begun = writer.ErrNumber() == 0 && beginRunWriter(ctx, writer, composer).empty();

    const int rows = static_cast<int>(model.rowCount());
    ctx.setProgress(0, rows, 0);
    for (size_t i = 0; begun && i < model.rowCount(); ++i) {
        if ((i + 1) % 128 == 0) {
            ctx.setProgressValue(static_cast<int>(i + 1));
            ctx.setStatusText(kPanelRunDocuments, formatGrouped(composer.documents(), ctx.regional));
        }
        if (isDocumentStart(model.rowText(i)) && ctx.op.stopRequested()) {
            result.outcome = RunOutcome::Stopped;
            composer.walkStopped(writer);
            break;
        }
        composer.row(writer, i, !ctx.vSEL || model.rowTicked(i));
    }
    composer.finishLetters(writer);
    // Any error the writer recorded fails the run's PDF: it has no file under its name.
    const bool pdfWritten = begun && writer.EndDoc();
    const std::string reason = writer.ErrDescription();
    if (!begun) writer.Abort(); // the unfinished file is discarded
    result.pdfCount = composer.documents();
    std::vector<FailedLetter> failedLetters;
    if (pdfWritten) {
        result.letters = composer.letters();
        for (LetterEntry& letter : result.letters)
            letter.file = pdfFile;
        result.pdfFiles.push_back(pdfFile);
    } else {
        failedLetters.push_back({pdfFile, reason});
        reportFailedLetter(ctx, result, 0, failedLetters.back());
    }
    result.seconds = secondsSince(start);
    ctx.op.showPhase(Phase::Working);

    if (result.outcome == RunOutcome::Stopped) {
        ctx.setStatusText(kPanelRunDocuments, formatGrouped(composer.documents(), ctx.regional));
        reportStopped(ctx, result, formatGrouped(composer.documents(), ctx.regional) + " documenti");
        finishRun(ctx, result);
        return result;
    }
    std::string csv;
    for (size_t r = 0; r < model.recipients.size(); ++r)
        if (composer.csvIncludes(r)) csv += csvLine(model.recipients[r], 7);
    const std::string first = pdfWritten ? composer.firstLogLine() : failedFirstLine(1);
    std::string failedFile;
    if (!writeTextFile(result.csvFile, csv))
        failedFile = result.csvFile;
    else if (!writeTextFile(result.logFile, runLog(first, pdfWritten ? pdfFile : "", result.csvFile) +
                                                composer.notes.runLogLines() + failedLines(failedLetters)))
        failedFile = result.logFile;
    if (!failedFile.empty()) {
        reportWriteFailure(ctx, result, failedFile);
        finishRun(ctx, result);
        return result;
    }

    ctx.setProgressValue(rows);
    ctx.setStatusText(kPanelRunDocuments, formatGrouped(composer.documents(), ctx.regional));
    if (pdfWritten)
        showClosing(ctx, result, "lavoro terminato" + composer.notes.statusSuffix());
    else
        showClosing(ctx, result, "lavoro terminato con errori - " + failedFirstLine(1).substr(9));
    composer.notes.log(ctx);
    result.outcome = pdfWritten ? RunOutcome::Done : RunOutcome::Failed;
    finishRun(ctx, result);
    return result;
}

} // namespace tuk
