#pragma once
// The composition run shared by the five composers: output folder, file names, log lines, picture check,
// progress, the writer set-up, the document walk, the CSV and run log, the closing status text, the archive
// step and opening the folder. A composer supplies only what its kind puts on the pages.

#include "common/operator.h"
#include "common/problem.h"
#include "compose/letter_notes.h"
#include "config/archive.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tuk {

class Context;
class Model;
namespace pdf {
class pdfWRITER;
}

// A file the run requires before it starts (a picture unless `picture` is false: a font, the colour
// profile), with the message that names it when missing.
struct RequiredPicture {
    std::string path;
    std::string message;
    bool picture = true;
};

enum class RunOutcome {
    Done,      // files written (possibly zero PDF files)
    Cancelled, // the folder dialog was cancelled
    Ended,     // a required picture was missing: nothing written, the application must end
    Failed,    // a file needed or made could not be read or written: reported, not archived
    Stopped,   // the operator stopped the run: the files made stay, no CSV or run log, not archived
};

// One letter made by a run.
struct LetterEntry {
    size_t document = 0; // 1-based position among the list's documents
    std::string code;    // the customer code as the file name has it
    std::string name;    // the recipient's name
    std::string file;    // the PDF file (per-run kinds: the run's PDF)
    int pages = 0;
    unsigned notes = 0;    // LetterNote bits
    std::string date = {}; // the letter's date as printed in it; per-run kinds: empty
};

struct RunResult {
    RunOutcome outcome = RunOutcome::Cancelled;
    int pdfCount = 0;   // PDF files made (per-document) or documents begun (per-run)
    std::string folder; // run folder, with its trailing separator
    std::vector<std::string> pdfFiles;
    std::string csvFile, logFile;
    double seconds = 0;
    std::string statusText;                          // the closing text of status panel 1
    ArchiveResult archive = ArchiveResult::NotAsked; // the archive step after a run that made its files
    bool archiveFailed = false;                      // the archive step failed or found the spool gone
    bool openFolder = false;                         // the operator asked to see the folder after such a run
    std::vector<LetterEntry> letters; // in document order; per-run kinds: each names the run's PDF
    std::vector<Problem> problems;    // what the operator must be told, in the order it arose
};

// A message a letter has for the operator, kept while the letter is drawn on a worker thread.
struct HeldMessage {
    std::string text, title;
    Icon icon = Icon::Error;
};

// DIFFIDE, NEGOZIAZIONI and PREAVVISI: one PDF per processed document.
class PerDocumentComposer {
public:
    virtual ~PerDocumentComposer() = default;
    virtual std::string kindCode() const = 0; // "DI", "NE", "PR"
    virtual std::string docTitle() const = 0;
    virtual std::string outputFolder() const = 0; // the kind's output folder setting
    // Second "][" part of the first log line: "DI" for DIFFIDE, "" for NEGOZIAZIONI; PREAVVISI logs one line.
    virtual bool logsKindLine() const = 0;
    virtual std::string kindLogText() const { return kindCode(); }
    virtual std::vector<RequiredPicture> requiredPictures() const = 0;

    // Gathers the document starting at row `start` (0-based, a "* NEW DOC" row) and returns the index of its
    // last row; the walk continues after it. `scanned` is called with each row index passed while scanning
    // row by row, so the frame can update the progress display.
    virtual size_t gather(const Model& model, size_t start, const std::function<void(size_t)>& scanned) = 0;

    // The recipient's name (name tag) and the customer code text of the gathered document.
    virtual std::string nameTagSource() const = 0;
    virtual std::string codeSource() const = 0;
    // The date the gathered document's letter prints; empty: the documents' date of the run (`dtpDATA`).
    virtual std::string letterDate() const { return {}; }

    // Draws the gathered document; BeginDoc and EndDoc are the frame's.
    virtual void draw(pdf::pdfWRITER& writer) = 0;

    // A new composer of the same kind on the same settings, so letters can be drawn on several threads at
    // once; nullptr (the default) keeps every letter on the calling thread.
    virtual std::unique_ptr<PerDocumentComposer> another() const { return nullptr; }

    // Messages go to `held` instead of the operator while it is set (a run keeps them for its result).
    void holdMessages(std::vector<HeldMessage>* held) { held_ = held; }

    // What the letters needed beyond their layout; the frame begins each document's notes.
    LetterNotes notes;

protected:
    // Tells the operator, or keeps the message for the frame to deliver in document order.
    void tell(Operator& op, const std::string& text, const std::string& title, Icon icon);

private:
    std::vector<HeldMessage>* held_ = nullptr;
};

// SOLLECITI and PROMEMORIA: one PDF for the whole run.
class PerRunComposer {
public:
    virtual ~PerRunComposer() = default;
    virtual std::string kindCode() const = 0; // "SA", "PS"
    virtual std::string outputFolder() const = 0;
    virtual std::string firstLogLine() const = 0; // "00 ;) NESSUN ERRORE" or "NESSUN ERRORE"
    // Called after BeginDoc and the OCR-B font.
    virtual void begin(pdf::pdfWRITER& writer) = 0;
    // Called for every row in order; `processed` when ticked or when the selection is off.
    virtual void row(pdf::pdfWRITER& writer, size_t index, bool processed) = 0;
    // The walk ended early, before a document start row: completes what the last document still owes.
    virtual void walkStopped(pdf::pdfWRITER&) {}
    // Pictures the kind needs beyond the two of the letterhead.
    virtual std::vector<RequiredPicture> extraPictures() const { return {}; }
    // Documents begun so far (shown in status panel 4).
    virtual int documents() const = 0;
    // Whether recipient row `i` goes to the CSV.
    virtual bool csvIncludes(size_t recipient) const = 0;

    // What the letters needed beyond their layout; the composer begins each document's notes.
    LetterNotes notes;

    // Ends the last letter once the walk is over; then `letters()` holds one entry per letter drawn, in run
    // order, without its file.
    void finishLetters(const pdf::pdfWRITER& writer) { letterEnds(writer); }
    const std::vector<LetterEntry>& letters() const { return letters_; }

protected:
    // A letter begins for the list's document `listDocument` (0-based), before its first page and before its
    // notes begin; the letter before it ends.
    void letterBegins(const pdf::pdfWRITER& writer, const Model& model, size_t listDocument);

private:
    void letterEnds(const pdf::pdfWRITER& writer);
    std::vector<LetterEntry> letters_;
    int letterFirstPage_ = 0;
    bool letterOpen_ = false;
};

// The writer set-up every composer applies, in order; PDF/A-1b when the main options ask for it (pdfA=1).
void setupWriter(pdf::pdfWRITER& writer, std::string_view docTitle, const Context& ctx);
// The same set-up for plain letters.
void setupWriter(pdf::pdfWRITER& writer, std::string_view docTitle);

// The ten-character name tag of a per-document file name.
std::string nameTag(std::string_view recipientName);

// The letters a per-document run draws at once: the main options' pdfJOBS, 0 (or no such key) when unset.
int letterJobs(const Context& ctx);

// `jobs`: threads that draw letters, 0 for one per processor core; 1 draws every letter on the calling
// thread.
// `folder`: the run folder, chosen before the run; empty, nothing is done (`Cancelled`).
RunResult runPerDocument(Context& ctx, const Model& model, PerDocumentComposer& composer,
                         const std::string& folder, int jobs = 1);
RunResult runPerRun(Context& ctx, const Model& model, PerRunComposer& composer, const std::string& folder);

} // namespace tuk
