#include "run_frame.h"

#include "common/cp1252.h"
#include "common/format.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "compose/run_files.h"
#include "compose/single_document.h"
#include "config/archive.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"

#include <chrono>
#include <cstdio>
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

// The run folder: the kind's setting when it exists and the run may take it unasked, else the browser's.
bool chooseFolder(Context& ctx, const std::string& setting, bool autoDIR, std::string& folder) {
    folder = setting;
    if (!cartellaESISTE(folder) || !autoDIR) folder = selOutFOLDER(ctx, setting);
    if (folder.empty()) return false;
    if (folder.back() != kSep) folder += kSep;
    return true;
}

// True when every picture exists; otherwise logs, tells the operator and asks for the end of the application.
bool picturesPresent(Context& ctx, const std::vector<RequiredPicture>& pictures, const std::string& logLine) {
    for (const RequiredPicture& p : pictures) {
        const std::string tooLarge = fileESISTE(p.path) ? pictureRefusal(p.path) : "";
        if (fileESISTE(p.path) && tooLarge.empty()) continue;
        ctx.logWRITE(logLine.empty() ? "    pdfSTAMPA mancano le immagini [" + p.path + "]" : logLine);
        // A picture too large is named with its size; a missing one with its path.
        ctx.op.message(p.message + (tooLarge.empty() ? "\r\n\r\n[" + p.path + "]" : tooLarge), "ATTENZIONE",
                       Icon::Error);
        ctx.op.endApplication();
        return false;
    }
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

// A path part taken from the spool never names another folder.
std::string safeNamePart(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == kSep || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '-';
    return out;
}

// Tells the operator that a file of the run could not be written; the run then counts as failed.
void reportWriteFailure(Context& ctx, const std::string& file, const std::string& why) {
    ctx.logWRITE("    pdfSTAMPA errore di scrittura [" + file + "]");
    std::string text = W("Impossibile scrivere il file") + "\r\n\r\n[" + file + "]";
    if (!why.empty()) text += "\r\n\r\n" + why;
    ctx.op.message(text, "ERRORE!", Icon::Error);
    ctx.setStatusText(1, W("lavoro interrotto: errore di scrittura"));
}

// A run the operator stopped: logged and shown; what was made stays.
void reportStopped(Context& ctx, const std::string& made) {
    ctx.logWRITE("    pdfSTAMPA lavoro interrotto dall'operatore [" + made + "]");
    ctx.setStatusText(1, "lavoro interrotto - " + made);
}

// Ends a run: one sync of the folder, archive, folder, pointer.
void finishRun(Context& ctx, RunResult& result) {
    if (!result.folder.empty()) syncRunFolder(result.folder);
    if (result.outcome == RunOutcome::Done) {
        result.archiveFailed = archiveFailed(faiBACKUP(ctx));
        if (result.archiveFailed) ctx.setStatusText(1, ctx.status[1].text + " - archiviazione non riuscita");
        if (ctx.openFOLDER) ctx.op.openFolder(result.folder);
    }
    ctx.op.showBusy(false);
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

std::string nameTag(std::string_view name) {
    std::string tag(name);
    for (char& c : tag)
        if (c == '.' || c == ' ' || c == '\'' || c == '"' || c == '/' || c == '\\' || c == '|') c = '-';
    tag = safeNamePart(tag);
    if (tag.size() > 10) tag.resize(10);
    tag.append(10 - tag.size(), '-');
    return tag;
}

RunResult runPerDocument(Context& ctx, const Model& model, PerDocumentComposer& composer, bool autoDIR) {
    RunResult result;
    ctx.setStatusText(1, "generazione PDF");
    if (!chooseFolder(ctx, composer.outputFolder(), autoDIR, result.folder)) return result;
    if (!prepareRunFolder(ctx, result.folder)) {
        result.outcome = RunOutcome::Failed;
        return result;
    }

    const DateTime now = ctx.clock.now();
    const std::string stem =
        composer.kindCode() + "_" + formatDateTime(now, "yyyy-MM-dd") + "_" + formatDateTime(now, "hhmmss");
    result.csvFile = result.folder + stem + "_000000.csv";
    result.logFile = result.folder + stem + "_000000.log";

    if (composer.logsKindLine())
        ctx.logWRITE("    pdfSTAMPA [" + result.folder + "][" + composer.kindLogText() + "]");
    ctx.logWRITE("    pdfSTAMPA [" + result.folder + "][" + stem + "]");

    if (!picturesPresent(ctx, composer.requiredPictures(), "")) {
        result.outcome = RunOutcome::Ended;
        return result;
    }
    const int rows = static_cast<int>(model.rowCount());
    ctx.op.showBusy(true);
    ctx.setProgress(0, rows, 0);
    ctx.op.showBusyPanel(true);
    ctx.op.drainEvents();
    const auto start = Stopwatch::now();

    std::set<std::string> namesOfRun;
    std::string lastPdf, failedFile, failure;
    auto scanned = [&](size_t row) {
        if ((row + 1) % 64 == 0) {
            ctx.setProgressValue(static_cast<int>(row + 1));
            ctx.op.drainEvents();
        }
    };
    for (size_t i = 0; i < model.rowCount() && failedFile.empty(); ++i) {
        if (!isDocumentStart(model.rowText(i))) continue;
        if (ctx.vSEL && !model.rowTicked(i)) continue;
        const size_t last = composer.gather(model, i, scanned);

        pdf::pdfWRITER writer;
        setupWriter(writer, composer.docTitle(), ctx);
        ++result.pdfCount;
        if ((last + 1) % 64 == 0) {
            ctx.setProgressValue(static_cast<int>(last + 1));
            ctx.setStatusText(2, formatGrouped(result.pdfCount, ctx.regional));
            ctx.op.drainEvents();
        }
        const std::string base =
            result.folder + fitFileName(result.folder, stem + "_" + nameTag(composer.nameTagSource()) + "_",
                                        safeNamePart(formatCodeText(composer.codeSource(), 6)), "");
        std::string name = base + ".pdf";
        // Two documents of one run never share a file, nor replace a letter of another run in the same
        // second.
        for (int n = 2; namesOfRun.count(name) || !fileNameFree(name); ++n)
            name = base + "_" + std::to_string(n) + ".pdf";
        namesOfRun.insert(name);

        writer.BeginDoc(name);
        drawDocument(composer, writer, soloFILE(name));
        if (!writer.EndDoc()) {
            failedFile = name;
            failure = writer.ErrDescription();
            --result.pdfCount;
            break;
        }
        lastPdf = name;
        result.pdfFiles.push_back(name);
        i = std::max(i, last);
        if (ctx.op.stopRequested()) {
            result.outcome = RunOutcome::Stopped;
            break;
        }
    }

    result.seconds = secondsSince(start);
    ctx.op.showBusyPanel(false);
    ctx.setProgress(0, rows, 0);

    if (!failedFile.empty()) {
        result.outcome = RunOutcome::Failed;
        reportWriteFailure(ctx, failedFile, failure);
        finishRun(ctx, result);
        return result;
    }
    if (result.outcome == RunOutcome::Stopped) {
        reportStopped(ctx, std::to_string(result.pdfCount) + " PDF in " +
                               formatFixed(result.seconds, 2, ctx.regional) + " secondi");
        ctx.setStatusText(2, formatGrouped(result.pdfCount, ctx.regional));
        finishRun(ctx, result);
        return result;
    }

    std::string csv;
    size_t index = 0;
    for (const Recipient& r : model.recipients) {
        if (!r.document.empty()) csv += csvLine(r, 9);
        if (++index % 256 == 0) {
            ctx.setProgressValue(static_cast<int>(index));
            ctx.setStatusText(2, formatGrouped(static_cast<long long>(index), ctx.regional));
        }
    }
    // Never over the CSV and run log of another run started in the same second.
    const std::string suffix = freeSuffix(result.folder + stem + "_000000", ".csv", ".log");
    result.csvFile = result.folder + stem + "_000000" + suffix + ".csv";
    result.logFile = result.folder + stem + "_000000" + suffix + ".log";
    if (!writeTextFile(result.csvFile, csv)) {
        failedFile = result.csvFile;
    } else if (!writeTextFile(result.logFile, runLog("NESSUN ERRORE", lastPdf, result.csvFile) +
                                                  composer.notes.runLogLines())) {
        failedFile = result.logFile;
    }
    if (!failedFile.empty()) {
        result.outcome = RunOutcome::Failed;
        reportWriteFailure(ctx, failedFile, "");
        finishRun(ctx, result);
        return result;
    }

    const double rate = result.seconds > 0 ? result.pdfCount / result.seconds : 0.0;
    ctx.setStatusText(1, "lavoro terminato - " + std::to_string(result.pdfCount) + " PDF in " +
                             formatFixed(result.seconds, 2, ctx.regional) + " secondi (" +
                             formatFixed(rate, 2, ctx.regional) + " pdf/sec)" +
                             composer.notes.statusSuffix());
    composer.notes.log(ctx);
    ctx.setStatusText(2, formatGrouped(result.pdfCount, ctx.regional));
    result.outcome = RunOutcome::Done;
    finishRun(ctx, result);
    return result;
}

RunResult runPerRun(Context& ctx, const Model& model, PerRunComposer& composer, bool autoDIR) {
    RunResult result;
    ctx.setStatusText(1, "generazione PDF");
    if (!chooseFolder(ctx, composer.outputFolder(), autoDIR, result.folder)) return result;
    if (!prepareRunFolder(ctx, result.folder)) {
        result.outcome = RunOutcome::Failed;
        return result;
    }

    std::string spoolName = ctx.status[2].tag;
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

    ctx.op.showBusyPanel(true);
    ctx.op.drainEvents();
    const std::string logo = ctx.options.text("headLOGO");
    const std::string addr = ctx.options.text("headADDR");
    const std::string missingLine = "    pdfSTAMPA mancano le immagini [" + logo + "][" + addr + "]";
    const std::string message = W("Mancano delle immagini dell'header!");
    if (!picturesPresent(ctx, {{logo, message}, {addr, message}}, missingLine)) {
        ctx.op.showBusyPanel(false);
        result.outcome = RunOutcome::Ended;
        return result;
    }
    ctx.op.showBusy(true);
    const auto start = Stopwatch::now();

    pdf::pdfWRITER writer;
    setupWriter(writer, perRunDocTitle(), ctx);
    writer.BeginDoc(pdfFile);
    if (writer.ErrNumber() != 0) {
        // The file could not be created: that is the error to show, not a font's.
        ctx.op.showBusyPanel(false);
        result.outcome = RunOutcome::Failed;
        reportWriteFailure(ctx, pdfFile, writer.ErrDescription());
        finishRun(ctx, result);
        return result;
    }
    if (const std::string error = beginRunWriter(ctx, writer, composer); !error.empty())
        ctx.op.message(error, "ERRORE!", Icon::Error);

    const int rows = static_cast<int>(model.rowCount());
    ctx.setProgress(0, rows, 0);
    for (size_t i = 0; i < model.rowCount(); ++i) {
        if ((i + 1) % 128 == 0) {
            ctx.setProgressValue(static_cast<int>(i + 1));
            ctx.setStatusText(4, formatGrouped(composer.documents(), ctx.regional));
            ctx.op.drainEvents();
        }
        if (isDocumentStart(model.rowText(i)) && ctx.op.stopRequested()) {
            result.outcome = RunOutcome::Stopped;
            composer.walkStopped(writer);
            break;
        }
        composer.row(writer, i, !ctx.vSEL || model.rowTicked(i));
    }
    const bool pdfWritten = writer.EndDoc();
    result.pdfCount = composer.documents();
    result.seconds = secondsSince(start);
    result.pdfFiles.push_back(pdfFile);

    std::string failedFile;
    if (!pdfWritten) {
        failedFile = pdfFile;
    } else if (result.outcome != RunOutcome::Stopped) {
        std::string csv;
        for (size_t r = 0; r < model.recipients.size(); ++r)
            if (composer.csvIncludes(r)) csv += csvLine(model.recipients[r], 7);
        if (!writeTextFile(result.csvFile, csv))
            failedFile = result.csvFile;
        else if (!writeTextFile(result.logFile, runLog(composer.firstLogLine(), pdfFile, result.csvFile) +
                                                    composer.notes.runLogLines()))
            failedFile = result.logFile;
    }
    ctx.op.showBusyPanel(false);
    if (!failedFile.empty()) {
        result.outcome = RunOutcome::Failed;
        reportWriteFailure(ctx, failedFile, failedFile == pdfFile ? writer.ErrDescription() : "");
        finishRun(ctx, result);
        return result;
    }
    if (result.outcome == RunOutcome::Stopped) {
        ctx.setStatusText(4, formatGrouped(composer.documents(), ctx.regional));
        reportStopped(ctx, formatGrouped(composer.documents(), ctx.regional) + " documenti");
        finishRun(ctx, result);
        return result;
    }

    ctx.setProgressValue(rows);
    ctx.setStatusText(4, formatGrouped(composer.documents(), ctx.regional));
    ctx.setStatusText(1, "lavoro terminato" + composer.notes.statusSuffix());
    composer.notes.log(ctx);
    result.outcome = RunOutcome::Done;
    finishRun(ctx, result);
    return result;
}

} // namespace tuk
