#pragma once
// What the run tells the operator about letters that did not fit their layout as they stand: each document
// whose letter needed an added page, condensed lines or a fallback glyph, or whose payment slip left its
// amount blank.

#include <string>
#include <vector>

namespace tuk {

class Context;

enum class LetterNote : unsigned { AddedPage = 1, Condensed = 2, FallbackGlyph = 4, SlipWithoutAmount = 8 };

class LetterNotes {
public:
    struct Document {
        std::string name; // the PDF file or the document's number and recipient
        unsigned notes = 0;
    };

    // Starts the notes of a document; notes taken before the first begin are dropped.
    void begin(std::string name);
    void note(LetterNote n);
    // The notes of the current document (0 before the first begin).
    unsigned current() const { return open_ ? documents_.back().notes : 0; }
    // Begins a document with the notes it was given elsewhere.
    void record(std::string name, unsigned notes);
    // Documents with at least one note, in run order.
    std::vector<Document> documents() const;

    // "pagina aggiunta, testo condensato" ...
    static std::string describe(unsigned notes);

    // One activity-log line per noted document.
    void log(Context& ctx) const;
    // The run log's lines for the noted documents, each ended by CR LF.
    std::string runLogLines() const;
    // What the closing status text adds: " - 3 lettere adattate", or nothing.
    std::string statusSuffix() const;

private:
    std::vector<Document> documents_; // those with notes, and the current one last
    bool open_ = false;               // the last entry is the current document
};

} // namespace tuk
