/*
 * Builds the print file of a run. It picks the register rows that go on paper and names the PDF
 * after the register. Each letter is read from the run folder and added through a PdfJoiner into a
 * FileSink. The sink is discarded when any letter fails, so no partial file is left behind.
 * makeLoggedPrintFile wraps this and writes the outcome to the activity log.
 */
#include "delivery/print_file.h"

#include "common/fs_name.h"
#include "common/text.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "pdf/output_sink.h"
#include "pdf/pdf_join.h"

namespace tuk {

bool printsOnPaper(const RegisterRow& row) {
    switch (row.state) {
    case DeliveryState::Paper:
    case DeliveryState::Error:
    case DeliveryState::NotAccepted:
    case DeliveryState::NotDelivered:
        return true;
    default:
        return false;
    }
}

std::string printFileFor(const std::string& registerFile) {
    constexpr std::string_view kTail = "_invii.csv";
    // The tail is matched in lower case, so "X_INVII.CSV" is accepted, and the stem keeps the case
    // it was written in.
    if (!endsWith(toLower(registerFile), std::string(kTail))) return {};
    return registerFile.substr(0, registerFile.size() - kTail.size()) + "_da_stampare.pdf";
}

PrintFile makePrintFile(const Register& reg) {
    PrintFile result;
    result.file = printFileFor(reg.file);
    // The register's name minus the part soloFILE returns, separator included, so that folder +
    // row->file names a letter beside the register.
    const std::string folder = reg.file.substr(0, reg.file.size() - soloFILE(reg.file).size());
    std::vector<const RegisterRow*> rows;
    for (const RegisterRow& row : reg.rows)
        if (printsOnPaper(row)) rows.push_back(&row);
    if (result.file.empty()) {
        result.problems.push_back("registro degli invii dal nome inatteso [" + reg.file + "]");
        return result;
    }
    // No letter goes on paper: the result is ok, no file is opened, and letters and pages stay 0.
    if (rows.empty()) {
        result.ok = true;
        return result;
    }
    pdf::FileSink sink;
    if (!sink.open(result.file)) {
        result.problems.push_back("impossibile creare il file [" + result.file + "]");
        return result;
    }
    pdf::PdfJoiner joiner(sink, true);
    for (const RegisterRow* row : rows) {
        // Never a file outside the run folder, whatever the register's row says.
        std::string bytes, error = letterFileProblem(folder, row->file);
        if (error.empty() && !readWholeFile(folder + row->file, bytes))
            error = "file non trovato o non leggibile";
        else if (error.empty() && !joiner.add(std::move(bytes), error))
            error = "PDF non leggibile (" + error + ")";
        // Problems are collected and the loop goes on, so one call reports every bad letter, not
        // only the first.
        if (!error.empty()) result.problems.push_back(row->file + ": " + error);
    }
    // Any problem discards the sink instead of closing it, so a print file with letters left out
    // is never kept.
    if (!result.problems.empty()) {
        sink.discard();
        return result;
    }
    if (!joiner.finish() || !sink.close()) {
        result.problems.push_back("impossibile scrivere il file [" + result.file + "]");
        return result;
    }
    result.ok = true;
    result.letters = rows.size();
    result.pages = joiner.pageCount();
    return result;
}

PrintFile makeLoggedPrintFile(Context& ctx, const Register& reg) {
    PrintFile print = makePrintFile(reg);
    if (!print.ok) {
        ctx.logWRITE("    pdfINVIO file da stampare non creato [" + print.file + "]");
        for (const std::string& problem : print.problems)
            ctx.logWRITE("    pdfINVIO " + problem);
    } else if (print.letters > 0) {
        ctx.logWRITE("    pdfINVIO file da stampare [" + print.file + "][" + std::to_string(print.letters) +
                     " lettere, " + std::to_string(print.pages) + " pagine]");
    }
    return print;
}

} // namespace tuk
