/*
 * Writes one PDF from several. The constructor emits the header, each add() appends a file's used
 * objects and fresh page dictionaries at once, and finish() closes with the page tree, the catalog
 * and the cross-reference table. add() walks every object its pages' resources and contents reach,
 * gives each a new number from next_, and serialises it with its references renumbered through
 * that map. put() counts every byte in written_, and beginObject() records that count as the
 * object's offset. finish() must follow the last add().
 */
#include "pdf/pdf_join.h"

#include "pdf/pdf_reader.h"

#include <cmath>
#include <cstdio>

namespace tuk::pdf {

namespace {

// Deeper nesting is written as null when serialised and not followed when collecting, which bounds
// the recursion.
constexpr int kMaxDepth = 64;

// Bytes 33 to 126, other than '#' and the delimiters, go into a name as they are; appendName
// escapes the rest.
bool regularNameChar(unsigned char c) {
    return c > 32 && c < 127 && c != '#' && !isPdfDelimiter(static_cast<char>(c));
}

// Whole values below 1e15 in magnitude print as integers, and others print with six decimals and
// the trailing zeros cut. So 0.25 gives "0.25", 1e-7 gives "0", and infinities and NaN give "0".
std::string number(double v) {
    if (!std::isfinite(v)) return "0";
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char text[40];
    std::snprintf(text, sizeof text, "%.6f", v);
    std::string s = text;
    // "%.6f" always writes a point, so this loop stops there at the latest and never trims the
    // integer part.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

const char* const kHex = "0123456789ABCDEF";

// "/name", the bytes a name may not hold as they are written #xx.
void appendName(std::string_view name, std::string& out) {
    out += '/';
    // For example, the name "A B" is written "/A#20B".
    for (unsigned char c : name) {
        if (regularNameChar(c)) {
            out += static_cast<char>(c);
        } else {
            out += '#';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

// A value in PDF syntax, its references renumbered through `numbers` (an unknown one becomes null).
void serialise(const PdfValue& v, const std::map<int, int>& numbers, std::string& out, int depth = 0) {
    if (depth > kMaxDepth) {
        out += "null";
        return;
    }
    switch (v.kind) {
    case PdfValue::Kind::Null:
        out += "null";
        break;
    case PdfValue::Kind::Boolean:
        out += v.boolean ? "true" : "false";
        break;
    case PdfValue::Kind::Number:
        out += number(v.number);
        break;
    case PdfValue::Kind::Name:
        appendName(v.text, out);
        break;
    case PdfValue::Kind::String:
        // Strings are always written in hex, so no byte needs escaping: "ab" becomes <6162>.
        out += '<';
        for (unsigned char c : v.text) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        out += '>';
        break;
    case PdfValue::Kind::Array:
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ' ';
            serialise(v.items[i], numbers, out, depth + 1);
        }
        out += ']';
        break;
    case PdfValue::Kind::Dictionary:
        out += "<<";
        for (size_t i = 0; i < v.keys.size() && i < v.items.size(); ++i) {
            appendName(v.keys[i], out);
            out += ' ';
            serialise(v.items[i], numbers, out, depth + 1);
        }
        out += ">>";
        break;
    case PdfValue::Kind::Reference: {
        const auto it = numbers.find(v.objectNumber);
        // References get generation 0 under their new numbers. One that collect did not number,
        // such as a reference to a null object or one past the depth limit, becomes null.
        out += it == numbers.end() ? std::string("null") : std::to_string(it->second) + " 0 R";
        break;
    }
    }
}

// The objects of `file` that `value` reaches, numbered from `next` in the order found.
void collect(const PdfFile& file, const PdfValue& value, std::map<int, int>& numbers, std::vector<int>& order,
             int& next, int depth = 0) {
    if (depth > kMaxDepth) return;
    switch (value.kind) {
    case PdfValue::Kind::Reference: {
        const int n = value.objectNumber;
        // Objects already numbered are skipped, which ends reference cycles, and objects that
        // resolve to null are never numbered. Numbering comes before the recursion, so a /Font
        // reference to 10 whose descriptor is 11 gets next_, and 11 gets next_ + 1.
        if (numbers.count(n) || file.object(n).isNull()) return;
        numbers[n] = next++;
        order.push_back(n);
        collect(file, file.object(n), numbers, order, next, depth + 1);
        break;
    }
    case PdfValue::Kind::Array:
    case PdfValue::Kind::Dictionary: // a dictionary's values are its items
        for (const PdfValue& item : value.items)
            collect(file, item, numbers, order, next, depth + 1);
        break;
    default:
        break;
    }
}

std::string boxText(const std::array<double, 4>& box) {
    return "[" + number(box[0]) + " " + number(box[1]) + " " + number(box[2]) + " " + number(box[3]) + "]";
}

} // namespace

PdfJoiner::PdfJoiner(OutputSink& sink, bool evenPages) : sink_(sink), evenPages_(evenPages) {
    // Every offset in the cross-reference table counts from the first byte of this header.
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

void PdfJoiner::put(std::string_view bytes) {
    // good_ stays false after the first failed write, yet later writes are still attempted and
    // their bytes still counted.
    good_ = sink_.write(bytes) && good_;
    written_ += bytes.size();
}

void PdfJoiner::beginObject(int number) {
    // The offset is taken before the "obj" line, at the object's start, where the cross-reference
    // table needs it.
    offsets_[number] = written_;
    put(std::to_string(number) + " 0 obj\n");
}

bool PdfJoiner::add(std::string bytes, std::string& error) {
    PdfFile file;
    // A file that cannot be opened, or has no pages, returns before anything is written.
    if (!file.open(std::move(bytes), error)) return false;
    if (file.pages().empty()) {
        error = "no pages";
        return false;
    }
    // What the pages use, numbered after the objects already written; page dictionaries are made anew, so
    // the file's own page tree and catalog are left behind.
    std::map<int, int> numbers;
    std::vector<int> order;
    for (const PdfPage& page : file.pages()) {
        // The resources and contents of every page share one map, so a resource used by several
        // pages of a file is written once. Content numbers are wrapped as references so that
        // collect treats them like any other.
        collect(file, page.resources, numbers, order, next_);
        for (int content : page.contents) {
            PdfValue ref;
            ref.kind = PdfValue::Kind::Reference;
            ref.objectNumber = content;
            collect(file, ref, numbers, order, next_);
        }
    }
    for (int old : order) {
        std::string body;
        // Streams are copied as stored, with /Length replaced by the raw size, so a /Length given
        // by reference still matches. The dictionary is a copy, which leaves the file's own object
        // untouched.
        if (file.isStream(old)) {
            const std::string_view raw = file.rawStream(old);
            PdfValue dictionary = file.object(old);
            for (size_t i = 0; i < dictionary.keys.size() && i < dictionary.items.size(); ++i)
                if (dictionary.keys[i] == "Length") {
                    dictionary.items[i] = PdfValue();
                    dictionary.items[i].kind = PdfValue::Kind::Number;
                    dictionary.items[i].number = static_cast<double>(raw.size());
                }
            serialise(dictionary, numbers, body);
            beginObject(numbers[old]);
            put(body);
            put("\nstream\n");
            put(raw);
            put("\nendstream\nendobj\n");
        } else {
            serialise(file.object(old), numbers, body);
            beginObject(numbers[old]);
            put(body);
            put("\nendobj\n");
        }
    }
    for (const PdfPage& page : file.pages()) {
        std::string body =
            "<</Type/Page/Parent " + std::to_string(kPageTree) + " 0 R/MediaBox" + boxText(page.mediaBox);
        if (page.rotate) body += "/Rotate " + std::to_string(page.rotate);
        body += "/Resources";
        // Resources are written inline with their references renumbered; a page without a resource
        // dictionary gets an empty one.
        if (page.resources.isDictionary())
            serialise(page.resources, numbers, body);
        else
            body += "<<>>";
        body += "/Contents[";
        for (int content : page.contents)
            if (numbers.count(content)) body += std::to_string(numbers[content]) + " 0 R ";
        body += "]>>";
        const int n = next_++;
        beginObject(n);
        put(body);
        put("\nendobj\n");
        kids_.push_back(n);
    }
    // The blank page takes the last page's MediaBox and has no contents. It is added only when
    // evenPages_ is set and the file's page count is odd, such as 3.
    if (evenPages_ && file.pages().size() % 2 == 1) {
        const int n = next_++;
        beginObject(n);
        put("<</Type/Page/Parent " + std::to_string(kPageTree) + " 0 R/MediaBox" +
            boxText(file.pages().back().mediaBox) + "/Resources<<>>>>\nendobj\n");
        kids_.push_back(n);
    }
    // Because good_ is sticky, once a write fails every later add() reports failure too.
    if (!good_) error = "write failed";
    return good_;
}

bool PdfJoiner::finish() {
    std::string kids;
    for (int k : kids_)
        kids += std::to_string(k) + " 0 R ";
    beginObject(kPageTree);
    // /Count is the number of pages gathered by all add() calls, blank pages included.
    put("<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(kids_.size()) + ">>\nendobj\n");
    beginObject(kCatalog);
    put("<</Type/Catalog/Pages " + std::to_string(kPageTree) + " 0 R>>\nendobj\n");
    // The table's own offset, kept for startxref.
    const size_t table = written_;
    const int size = next_;
    // The table covers object numbers 0 to next_ - 1. Entry 0 heads the free list, and any number
    // without a recorded offset is listed as free.
    std::string xref = "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n) {
        char line[24];
        const auto it = offsets_.find(n);
        if (it == offsets_.end())
            std::snprintf(line, sizeof line, "%010d 00000 f \n", 0);
        else
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
        xref += line;
    }
    put(xref);
    put("trailer\n<</Size " + std::to_string(size) + "/Root " + std::to_string(kCatalog) +
        " 0 R>>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n");
    return good_;
}

} // namespace tuk::pdf
