// SOLLECITI and PROMEMORIA spools: host print pages, each document opened by a line holding only "1".
// Both share the address block of lines 1 to 8; a block cut by the end of the file keeps the rows read so
// far and is closed by the final document-end row.

#include "common/format.h"
#include "common/text.h"
#include "spool/cuts.h"
#include "spool/line_reader.h"
#include "spool/readers.h"

#include <algorithm>

namespace tuk {

namespace {

const std::string kIndent43(43, ' ');
const std::string kIndent60(60, ' ');

class Block {
public:
    Block(LineReader& in, Model& model, ReadResult& r) : in_(in), model_(model), r_(r) {}

    // The next line of the block; false (and the block ends) at the end of the file.
    bool next(std::string_view& line) {
        if (!in_.next(line)) return false;
        ++r_.lines;
        return true;
    }
    void print(std::string_view text) { model_.addRow(RowCode::None, text); }
    void print(std::string_view indent, std::string_view text) {
        buffer_.assign(indent);
        buffer_ += text;
        model_.addRow(RowCode::None, buffer_);
    }
    void blank() { model_.addRow(RowCode::None, ""); }

    struct Left {
        std::string a, b, c;
    };
    // Lines 1 to 8: the address rows and columns 0 to 5 of the recipient row. `customer` receives the last
    // 6 characters of line 4, trimmed.
    bool address(Left& left, std::string* customer) {
        std::string_view line;
        for (int i = 0; i < 3; ++i)
            if (!next(line)) return false;
        Recipient rec;
        if (!next(line)) return false; // 4
        left.a = cuts::trim(cuts::columns(line, 7, 56));
        std::string_view field = cuts::columns(line, 58, 93);
        print(kIndent43, field);
        rec.id = cuts::right(field, 6);
        if (customer) *customer = cuts::right(cuts::trim(line), 6);
        model_.recipients.push_back(std::move(rec));
        Recipient& current = model_.recipients.back();
        if (!next(line)) return false; // 5
        left.b = cuts::trim(cuts::columns(line, 7, 56));
        field = cuts::columns(line, 58, 93);
        print(kIndent43, field);
        current.name = field;
        if (!next(line)) return false; // 6
        field = cuts::columns(line, 58, 93);
        print(kIndent43, field);
        current.street = field;
        if (!next(line)) return false; // 7
        left.c = cuts::trim(cuts::columns(line, 7, 56));
        if (!next(line)) return false; // 8
        field = cuts::columns(line, 58, 93);
        print(kIndent43, field);
        current.postcode = cuts::left(field, 5);
        current.town = field.size() > 7 ? cuts::trim(cuts::mid(field, 5, field.size() - 7)) : "";
        current.province = cuts::right(field, 2);
        return true;
    }

    // Reads a line and prints it without its first `drop` characters, trimmed or right-trimmed only.
    bool printLine(size_t drop, bool trimBoth, std::string_view indent = {}) {
        std::string_view line;
        if (!next(line)) return false;
        std::string_view text = cuts::mid(line, drop);
        print(indent, trimBoth ? cuts::trim(text) : cuts::trimRight(text));
        return true;
    }

private:
    LineReader& in_;
    Model& model_;
    ReadResult& r_;
    std::string buffer_;
};

// The payment-slip code row: ten zeros, the customer code and its remainder by 93 between "<" and ">".
std::string slipCodeRow(std::string_view customer) {
    unsigned long long value = cuts::leadingDigits(customer);
    return "/*** <0000000000" + std::string(customer) + formatZeros(static_cast<long long>(value % 93), 2) +
           ">";
}

// Characters from `at` on replaced by `with`, as far as the text reaches; the text never grows.
void overwrite(std::string& text, size_t at, std::string_view with) {
    if (at >= text.size()) return;
    size_t n = std::min(with.size(), text.size() - at);
    text.replace(at, n, with.substr(0, n));
}

bool isPlusLine(std::string_view line) {
    return line.substr(0, 15) == "+              ";
}

// One SOLLECITI document after its "1" line; false when the file ended inside it.
bool sollecitoBlock(Block& b) {
    Block::Left left;
    std::string customer;
    if (!b.address(left, &customer)) return false;
    b.blank();
    b.print(left.a);
    b.blank();
    b.print(left.b);
    b.blank();
    b.print(left.c);
    b.blank();
    if (!b.printLine(6, true)) return false; // 9
    b.blank();
    for (int i = 0; i < 6; ++i) // 10 to 15
        if (!b.printLine(6, true)) return false;
    b.blank();
    if (!b.printLine(6, true)) return false; // 16
    b.blank();
    std::string_view line;
    for (int i = 0; i < 20; ++i) {
        if (!b.next(line)) return false;
        if (isPlusLine(line)) {
            b.print(std::string(61, ' ') + std::string(13, '-'));
            for (int k = 0; k < 2; ++k)
                if (!b.next(line)) return false;
            b.blank();
            break;
        }
        std::string item(cuts::trimRight(cuts::mid(line, 6)));
        if (endsWith(item, " E")) {
            item.resize(item.size() - 2);
            overwrite(item, 56, "DI E");
        }
        b.print(item);
    }
    if (!b.printLine(6, true)) return false;
    b.blank();
    for (int i = 0; i < 2; ++i)
        if (!b.printLine(6, true, kIndent60)) return false;
    b.blank();
    if (!b.printLine(6, true)) return false;
    for (int i = 0; i < 3; ++i)
        if (!b.next(line)) return false;
    b.print(slipCodeRow(customer));
    return true;
}

bool takenBodyLine(std::string_view line) {
    if (line == "1" || line == "-" || line.size() >= 83) return false;
    if (line.substr(0, 22) == "      BORGOLUNGO VERDE") return false;
    if (line.size() >= 55 && line.substr(0, 55).find_first_not_of(' ') == std::string_view::npos)
        return false;
    if (line.size() >= 30 && line[0] == '+' &&
        line.substr(1, 29).find_first_not_of(' ') == std::string_view::npos)
        return false;
    return true;
}

// One PROMEMORIA document after its "1" line; false when the file ended inside it.
bool promemoriaBlock(Block& b) {
    Block::Left left;
    if (!b.address(left, nullptr)) return false;
    b.print(left.a);
    b.blank();
    b.print(left.b);
    b.blank();
    b.print(left.c);
    b.blank();
    if (!b.printLine(6, true)) return false; // 9
    b.blank();
    if (!b.printLine(6, true)) return false; // 10
    b.blank();
    if (!b.printLine(6, false)) return false; // 11
    if (!b.printLine(6, false)) return false; // 12
    b.blank();
    // The body runs to its closing marker, however many lines a statement lists.
    std::string_view line;
    while (true) {
        if (!b.next(line)) return false;
        if (cuts::startsUpper(line, "-     NEL CASO AVESTE")) {
            b.blank();
            b.print(cuts::trimRight(cuts::mid(line, 6)));
            break;
        }
        if (takenBodyLine(line)) b.print(cuts::trimRight(cuts::mid(line, 6)));
    }
    b.blank();
    if (!b.printLine(6, true)) return false;
    while (true) {
        if (!b.next(line)) return false;
        if (containsNoCase(line, "BRIX ITALIA SRL")) {
            b.print(kIndent60, "BRIX ITALIA SRL");
            break;
        }
        if (line.empty() || line[0] == '-') continue;
        b.print(kIndent60, cuts::trim(line));
    }
    if (!b.printLine(0, true, kIndent60)) return false;
    if (!b.printLine(4, true)) return false;
    for (int i = 0; i < 2; ++i)
        if (!b.printLine(0, true)) return false;
    return true;
}

template <typename BlockFn>
ReadResult readHostLetters(std::string_view bytes, Model& model, const LineTick& tick, BlockFn block) {
    model.setDocumentDigits(5);
    ReadResult r;
    LineReader in(bytes, &r.cutLines);
    Block b(in, model, r);
    std::string_view line;
    while (in.next(line)) {
        ++r.lines;
        if (line == "1") {
            ++r.documents;
            if (r.documents > 1) model.addRow(RowCode::None, endDocMarker());
            model.addRow(RowCode::DocNumber, newDocMarker(), static_cast<uint32_t>(r.documents));
            if (!block(b)) break;
        }
        if (tick && r.lines % 256 == 0) tick(r.lines, r.documents);
    }
    return r;
}

} // namespace

ReadResult readSA(std::string_view bytes, Model& model, const LineTick& tick) {
    ReadResult r = readHostLetters(bytes, model, tick, sollecitoBlock);
    model.addRow(RowCode::None, endDocMarker());
    return r;
}

ReadResult readPS(std::string_view bytes, Model& model, const LineTick& tick) {
    ReadResult r = readHostLetters(bytes, model, tick, promemoriaBlock);
    if (model.rowCount() > 0 && !isDocumentEnd(model.rowText(model.rowCount() - 1)))
        model.addRow(RowCode::None, endDocMarker());
    return r;
}

} // namespace tuk
