/*
 * Opens a PDF held in memory. open() first tries the cross-reference sections: readTable() follows
 * them back through /Prev, and readObject() must then read every listed object. If any of that
 * fails, the partial result is dropped and scanObjects() rebuilds the map by finding "n g obj" at
 * line starts. The catalog comes from the trailer's /Root, or failing that from the objects by
 * /Type, and leads readPages() down the page tree, which stores one PdfPage per leaf with the
 * inherited box, resources and rotation. Each object keeps its parsed value plus the offset and
 * length of any stream in bytes_, so rawStream() and streamData() later slice the kept bytes.
 */
#include "pdf/pdf_reader.h"

#include "pdf/filters.h"

#include <algorithm>
#include <cmath>

namespace tuk::pdf {

namespace {

// readPages ignores nodes deeper than this, counting the page tree root as depth 0.
constexpr int kMaxTreeDepth = 32;
constexpr size_t kMaxPages = 100000;
// The first section plus up to 16 older ones are read; a longer chain makes readTable fail, and
// the file is then scanned.
constexpr int kMaxPrevious = 16; // older cross-reference sections followed through /Prev

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The whole number of a token, or -1.
long long wholeNumber(const PdfToken& t) {
    // 9e15 is below 2^53, so every accepted value is exact as a double and fits long long;
    // non-integers, negatives and other token kinds, End included, give -1, which callers treat as
    // failure.
    if (t.kind != PdfToken::Kind::Number || !t.integer || t.number < 0 || t.number > 9e15) return -1;
    return static_cast<long long>(t.number);
}

// "n g obj" at `at`: the object number, or -1.
long long objectHeaderAt(std::string_view bytes, size_t at) {
    // Matches digits, at least one blank, one to six generation digits, optional blanks and "obj".
    // Example: "12 0 obj" gives 12, while "12 obj" gives -1.
    size_t i = at;
    long long n = 0;
    int digits = 0;
    while (i < bytes.size() && isDigit(bytes[i]) && digits < 10) {
        n = n * 10 + (bytes[i++] - '0');
        ++digits;
    }
    if (digits == 0 || i >= bytes.size() || !isPdfBlank(bytes[i])) return -1;
    while (i < bytes.size() && isPdfBlank(bytes[i]))
        ++i;
    digits = 0;
    while (i < bytes.size() && isDigit(bytes[i]) && digits < 6) {
        ++i;
        ++digits;
    }
    if (digits == 0) return -1;
    while (i < bytes.size() && isPdfBlank(bytes[i]))
        ++i;
    if (bytes.substr(i, 3) != "obj") return -1;
    return n;
}

// Four finite numbers are required; corners in either order are swapped into llx lly urx ury, and
// a side under one point keeps `otherwise`. Example: [612 792 0 0] becomes {0, 0, 612, 792}.
std::array<double, 4> boxOf(const PdfValue& v, const std::array<double, 4>& otherwise) {
    if (!v.isArray() || v.items.size() != 4) return otherwise;
    std::array<double, 4> box{};
    for (size_t i = 0; i < 4; ++i) {
        if (!v.items[i].isNumber() || !std::isfinite(v.items[i].number)) return otherwise;
        box[i] = v.items[i].number;
    }
    if (box[2] < box[0]) std::swap(box[0], box[2]);
    if (box[3] < box[1]) std::swap(box[1], box[3]);
    if (box[2] - box[0] < 1 || box[3] - box[1] < 1) return otherwise;
    return box;
}

} // namespace

bool PdfFile::open(std::string bytes, std::string& error) {
    bytes_ = std::move(bytes);
    objects_.clear();
    pages_.clear();
    trailer_ = {};
    repaired_ = false;
    const std::string_view all(bytes_);
    if (all.substr(0, 1024).find("%PDF-") == std::string_view::npos) {
        error = "not a PDF file";
        return false;
    }

    std::map<int, size_t> offsets;
    // The table is kept only if every listed object reads back; one bad offset sends the whole
    // file to the scan, so the two sources are never mixed.
    bool whole = readTable(offsets);
    if (whole)
        for (const auto& [number, at] : offsets) {
            Entry entry;
            if (!readObject(number, at, entry)) {
                whole = false;
                break;
            }
            objects_[number] = std::move(entry);
        }
    // objects_ is emptied again because the loop above may already have stored entries. trailer_
    // may still hold the trailer readTable found, and the backward search below runs only while it
    // is Null.
    if (!whole) {
        repaired_ = true;
        objects_.clear();
        offsets.clear();
        scanObjects(offsets);
        for (const auto& [number, at] : offsets) {
            Entry entry;
            if (readObject(number, at, entry)) objects_[number] = std::move(entry);
        }
        // The last trailer dictionary in the file, if any survived.
        for (size_t at = all.rfind("trailer"); at != std::string_view::npos && trailer_.isNull();
             at = at == 0 ? std::string_view::npos : all.rfind("trailer", at - 1)) {
            // at + 7 starts the lexer just after the word; the search goes backward and stops at
            // the first occurrence whose dictionary parses.
            PdfLexer lexer(all, at + 7);
            PdfValue t;
            if (parsePdfValue(lexer, t, true) && t.isDictionary()) trailer_ = std::move(t);
        }
    }

    // A missing or dangling /Root resolves to Null and starts the search by /Type; since objects_
    // is ordered by number, the highest-numbered match wins.
    const PdfValue* catalog = &resolve(trailer_["Root"]);
    if (!catalog->isDictionary() || !resolve((*catalog)["Pages"]).isDictionary()) {
        catalog = nullptr;
        for (const auto& [number, entry] : objects_)
            if (entry.value["Type"].isName("Catalog") && resolve(entry.value["Pages"]).isDictionary())
                catalog = &entry.value;
    }
    if (!catalog) {
        error = objects_.empty() ? "no objects could be read" : "no page tree";
        return false;
    }
    // seen is shared by the whole walk: the root's own number goes in first, so a /Kids entry
    // pointing back at it, a cycle or a repeated kid is read only once.
    std::vector<int> seen;
    const PdfValue& tree = (*catalog)["Pages"];
    if (tree.isReference()) seen.push_back(tree.objectNumber);
    readPages(resolve(tree), PdfPage{}, 0, seen);
    if (pages_.empty()) {
        error = "no pages";
        return false;
    }
    return true;
}

// Entries already present are not replaced, so the newest section, which is read first, wins; that
// first section's trailer becomes trailer_. Any token out of place gives false.
bool PdfFile::readTable(std::map<int, size_t>& offsets) {
    const std::string_view all(bytes_);
    const size_t mark = all.rfind("startxref");
    if (mark == std::string_view::npos) return false;
    PdfLexer lexer(all, mark + 9);
    long long at = wholeNumber(lexer.next());
    for (int section = 0; section <= kMaxPrevious; ++section) {
        // Offset 0 and offsets past the end are refused before seeking; the same check covers a
        // /Prev clamped below.
        if (at <= 0 || static_cast<size_t>(at) >= all.size()) return false;
        lexer.seek(static_cast<size_t>(at));
        PdfToken t = lexer.next();
        if (t.kind != PdfToken::Kind::Keyword || t.text != "xref") return false;
        for (;;) {
            t = lexer.next();
            if (t.kind == PdfToken::Kind::Keyword && t.text == "trailer") break;
            // A token that is neither trailer nor a whole number, End included, gives -1 and
            // fails; the 10,000,000 cap bounds both the object numbers and the entry loop.
            const long long first = wholeNumber(t), count = wholeNumber(lexer.next());
            if (first < 0 || count < 0 || first + count > 10000000) return false;
            for (long long i = 0; i < count; ++i) {
                const long long offset = wholeNumber(lexer.next());
                const long long generation = wholeNumber(lexer.next());
                const PdfToken use = lexer.next();
                // An in-use entry with offset 0 is dropped and free entries are skipped; any other
                // keyword fails the table.
                if (offset < 0 || generation < 0 || use.kind != PdfToken::Kind::Keyword) return false;
                // A newer section (read first) wins.
                if (use.text == "n" && offset > 0)
                    offsets.emplace(static_cast<int>(first + i), static_cast<size_t>(offset));
                else if (use.text != "f")
                    return false;
            }
        }
        PdfValue trailer;
        if (!parsePdfValue(lexer, trailer, true) || !trailer.isDictionary()) return false;
        const PdfValue& previous = trailer["Prev"];
        if (section == 0) trailer_ = trailer;
        if (!previous.isNumber()) return !offsets.empty();
        // Clamped to [-1, size] so a huge or non-finite /Prev cannot overflow; out-of-range
        // results fail at the loop's first check.
        at = clampedInteger(previous.number, -1, static_cast<long long>(all.size()));
    }
    return false;
}

// Headers are matched only at the file start or right after CR or LF; object 0 and numbers from
// 100,000,000 up are ignored.
void PdfFile::scanObjects(std::map<int, size_t>& offsets) const {
    const std::string_view all(bytes_);
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0 && all[i - 1] != '\n' && all[i - 1] != '\r') continue;
        if (!isDigit(all[i])) continue;
        const long long n = objectHeaderAt(all, i);
        if (n > 0 && n < 100000000) offsets[static_cast<int>(n)] = i; // a later copy wins
    }
}

bool PdfFile::readObject(int number, size_t at, Entry& entry) const {
    const std::string_view all(bytes_);
    if (at >= all.size() || objectHeaderAt(all, at) != number) return false;
    PdfLexer lexer(all, at);
    lexer.next();
    lexer.next();
    lexer.next(); // n g obj
    if (!parsePdfValue(lexer, entry.value, true)) return false;
    // peek() leaves stream untaken; the data is counted from position() plus the six letters of
    // the keyword.
    const PdfToken& after = lexer.peek();
    if (after.kind != PdfToken::Kind::Keyword || after.text != "stream") return true;
    size_t data = lexer.position() + 6;
    // One CR and then one LF are skipped, so CRLF, LF or a lone CR may end the keyword line.
    if (data < all.size() && all[data] == '\r') ++data;
    if (data < all.size() && all[data] == '\n') ++data;
    if (data > all.size()) return false;
    entry.stream = true;
    entry.streamAt = data;
    // The stated length when "endstream" follows it; else up to the next "endstream".
    const PdfValue& length = entry.value["Length"];
    // Only a direct /Length that fits the remaining bytes is tried; an indirect one falls to the
    // search. Example: data at 500 with /Length 100 gives end 600, and endstream there after
    // blanks confirms 100 bytes.
    if (length.isNumber() && length.number >= 0 && length.number <= static_cast<double>(all.size() - data)) {
        const auto n = static_cast<size_t>(length.number);
        size_t end = data + n;
        while (end < all.size() && isPdfBlank(all[end]))
            ++end;
        if (all.substr(end, 9) == "endstream") {
            entry.streamLength = n;
            return true;
        }
    }
    const size_t end = all.find("endstream", data);
    if (end == std::string_view::npos) {
        entry.streamLength = all.size() - data;
        return true;
    }
    size_t n = end - data;
    // One LF and then one CR before endstream are trimmed, removing a CRLF, LF or CR end-of-line
    // marker.
    if (n > 0 && all[data + n - 1] == '\n') --n;
    if (n > 0 && all[data + n - 1] == '\r') --n;
    entry.streamLength = n;
    return true;
}

// Depth-first: each node copies the inherited page, overrides what it validly states, then
// recurses or is stored, so pages_ comes out in tree order.
void PdfFile::readPages(const PdfValue& node, const PdfPage& inherited, int depth, std::vector<int>& seen) {
    if (!node.isDictionary() || depth > kMaxTreeDepth || pages_.size() >= kMaxPages) return;
    PdfPage page = inherited;
    page.mediaBox = boxOf(resolve(node["MediaBox"]), inherited.mediaBox);
    if (const PdfValue& r = resolve(node["Resources"]); r.isDictionary()) page.resources = r;
    if (const PdfValue& r = resolve(node["Rotate"]); r.isNumber() && std::isfinite(r.number)) {
        // fmod keeps the sign and llround may give plus or minus 4, hence the double modulo.
        // Example: -90 gives turns -1, so 270; 45 gives 0.5, rounded to 1, so 90.
        const long long turns = std::llround(std::fmod(r.number / 90, 4.0));
        page.rotate = static_cast<int>(((turns % 4) + 4) % 4) * 90;
    }
    const PdfValue& kids = resolve(node["Kids"]);
    // A node is inner only when it is not /Type /Page and has a /Kids array; otherwise it is a
    // page, even without /Type.
    if (!node["Type"].isName("Page") && kids.isArray()) {
        for (const PdfValue& kid : kids.items) {
            if (kid.isReference()) {
                if (std::find(seen.begin(), seen.end(), kid.objectNumber) != seen.end()) continue;
                seen.push_back(kid.objectNumber);
            }
            readPages(resolve(kid), page, depth + 1, seen);
        }
        return;
    }
    // Contents is not inherited. A lone reference is stored unresolved; an array contributes its
    // reference items in order.
    page.contents.clear();
    const PdfValue& contents = node["Contents"];
    if (contents.isReference()) {
        page.contents.push_back(contents.objectNumber);
    } else if (const PdfValue& list = resolve(contents); list.isArray()) {
        for (const PdfValue& part : list.items)
            if (part.isReference()) page.contents.push_back(part.objectNumber);
    }
    pages_.push_back(std::move(page));
}

const PdfValue& PdfFile::object(int number) const {
    const auto it = objects_.find(number);
    return it == objects_.end() ? PdfValue::null() : it->second.value;
}

// A chain longer than 32 references, or a cycle, still ends on a reference and gives Null.
const PdfValue& PdfFile::resolve(const PdfValue& value) const {
    const PdfValue* v = &value;
    for (int hops = 0; v->isReference() && hops < 32; ++hops)
        v = &object(v->objectNumber);
    return v->isReference() ? PdfValue::null() : *v;
}

bool PdfFile::isStream(int number) const {
    const auto it = objects_.find(number);
    return it != objects_.end() && it->second.stream;
}

std::string_view PdfFile::rawStream(int number) const {
    const auto it = objects_.find(number);
    if (it == objects_.end() || !it->second.stream) return {};
    return std::string_view(bytes_).substr(it->second.streamAt, it->second.streamLength);
}

bool PdfFile::streamData(int number, std::string& out, std::string& error) const {
    out.clear();
    if (!isStream(number)) {
        error = "object " + std::to_string(number) + " is not a stream";
        return false;
    }
    const PdfValue& dictionary = object(number);
    std::vector<std::string> filters;
    const PdfValue& filter = resolve(dictionary["Filter"]);
    if (filter.isName()) filters.push_back(filter.text);
    // Both sides of the ternary need one type, so a non-array iterates the empty items of the
    // shared Null.
    for (const PdfValue& f : filter.isArray() ? filter.items : PdfValue::null().items)
        if (const PdfValue& name = resolve(f); name.isName()) filters.push_back(name.text);
    const PdfValue& parameters = resolve(dictionary["DecodeParms"]);
    if (resolve(parameters["Predictor"]).numberOr(1) > 1) {
        error = "object " + std::to_string(number) + ": predictors are not supported";
        return false;
    }

    std::string data(rawStream(number)), next;
    for (size_t i = 0; i < filters.size(); ++i) {
        const std::string& name = filters[i];
        // A DCT filter is left undone only in last place; anywhere else it reaches the unsupported
        // branch.
        if ((name == "DCTDecode" || name == "DCT") && i + 1 == filters.size()) break;
        next.clear();
        bool ok;
        if (name == "FlateDecode" || name == "Fl")
            ok = flateDecode(data, next, kMaxStreamBytes);
        else if (name == "RunLengthDecode" || name == "RL")
            ok = runLengthDecode(data, next, kMaxStreamBytes);
        else if (name == "LZWDecode" || name == "LZW")
            ok = lzwDecode(data, next, kMaxStreamBytes);
        else if (name == "ASCII85Decode" || name == "A85")
            ok = ascii85Decode(data, next, kMaxStreamBytes);
        else if (name == "ASCIIHexDecode" || name == "AHx")
            ok = asciiHexDecode(data, next, kMaxStreamBytes);
        else {
            error = "object " + std::to_string(number) + ": filter /" + name + " is not supported";
            return false;
        }
        if (!ok) {
            error = "object " + std::to_string(number) + ": /" + name + " data is damaged";
            return false;
        }
        // swap makes data the latest stage without copying, and next keeps a buffer for reuse.
        data.swap(next);
    }
    out = std::move(data);
    return true;
}

} // namespace tuk::pdf
