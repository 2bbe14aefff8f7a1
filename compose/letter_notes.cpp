/*
 * Tracks the documents of a run with the adjustment flags each one got, and turns the flagged ones
 * into activity-log lines, run-log lines and a status suffix. Only flagged documents and the
 * currently open one are kept. Notes taken before the first begin are ignored.
 */
#include "compose/letter_notes.h"

#include "config/context.h"

namespace tuk {

void LetterNotes::begin(std::string name) {
    // The previous document stays listed only when it got a note.
    if (open_ && documents_.back().notes == 0) documents_.pop_back();
    documents_.push_back({std::move(name), 0});
    open_ = true;
}

void LetterNotes::note(LetterNote n) {
    // Flags are ORed, so noting the same flag twice changes nothing.
    if (open_) documents_.back().notes |= static_cast<unsigned>(n);
}

void LetterNotes::record(std::string name, unsigned notes) {
    begin(std::move(name));
    documents_.back().notes = notes;
}

std::vector<LetterNotes::Document> LetterNotes::documents() const {
    std::vector<Document> noted;
    for (const Document& d : documents_)
        if (d.notes) noted.push_back(d);
    return noted;
}

std::string LetterNotes::describe(unsigned notes) {
    static constexpr std::pair<LetterNote, const char*> kTexts[] = {
        {LetterNote::AddedPage, "pagina aggiunta"},
        {LetterNote::Condensed, "testo condensato"},
        {LetterNote::FallbackGlyph, "carattere sostitutivo"},
        {LetterNote::SlipWithoutAmount, "bollettino senza importo"}};
    std::string text;
    for (const auto& [note, words] : kTexts) {
        // Phrases follow the fixed order of kTexts, not the order the notes were taken. For
        // example, notes 6 (Condensed 2 plus FallbackGlyph 4) gives "testo condensato, carattere
        // sostitutivo".
        if (!(notes & static_cast<unsigned>(note))) continue;
        if (!text.empty()) text += ", ";
        text += words;
    }
    return text;
}

void LetterNotes::log(Context& ctx) const {
    for (const Document& d : documents())
        ctx.logWRITE("    pdfSTAMPA lettera adattata [" + d.name + "] " + describe(d.notes));
}

std::string LetterNotes::runLogLines() const {
    std::string lines;
    for (const Document& d : documents())
        lines += "ADATTATA [" + d.name + "] " + describe(d.notes) + "\r\n";
    return lines;
}

std::string LetterNotes::statusSuffix() const {
    const size_t n = documents().size();
    if (n == 0) return "";
    // A count of 1 takes the singular phrase " - 1 lettera adattata".
    return " - " + std::to_string(n) + (n == 1 ? " lettera adattata" : " lettere adattate");
}

} // namespace tuk
