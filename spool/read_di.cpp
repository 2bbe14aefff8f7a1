// DIFFIDE spool: header blocks "PRINT2K-SLR50", invoice rows and four total lines per document.

#include "common/format.h"
#include "spool/cuts.h"
#include "spool/line_reader.h"
#include "spool/readers.h"

namespace tuk {

namespace {

// The mark is one byte, so matrixInto can write it into a buffer that is only as large as its
// input.
constexpr char kPara = '\xA7'; // "§"

// The page digit is the last character of the right-trimmed line and must be '1' to '4'.
// line.back() is reached only after the 13-character prefix matched, so the line is never empty
// there.
bool isHeader(std::string_view line) {
    if (line.substr(0, 13) != "PRINT2K-SLR50") return false;
    char last = line.back();
    return last >= '1' && last <= '4';
}

// An invoice row is exactly 71 characters after the right trim, and its first 14 columns, trimmed,
// must be a number in the regional format.
bool isInvoiceRow(std::string_view line, const Regional& regional) {
    if (line.size() != 71) return false;
    std::string_view head = cuts::trim(line.substr(0, 14));
    return !head.empty() && isRegionalNumber(head, regional);
}

// A line of 71 characters whose first 20 columns are all blank opens the four total lines.
bool isFirstTotalLine(std::string_view line) {
    return line.size() == 71 && line.substr(0, 20).find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

namespace {
// toMATRIX into a buffer reused from row to row.
void matrixInto(std::string& out, std::string_view line) {
    // Each blank run of one or more bytes becomes one mark, so the output never outgrows the
    // input. For example, "AB   CD" (7 bytes) is written as "AB", mark, "CD" and cut back to 5
    // bytes at the end.
    out.resize(line.size());
    char* to = out.data();
    for (size_t i = 0; i < line.size();) {
        const size_t blank = cuts::findAny(line, i, ' ');
        to = cuts::copyRun(to, line, i, blank); // room: what is written never outgrows what is read
        // The loop takes line.size() as "no blank left": the last run has been copied and nothing
        // follows it.
        if (blank == line.size()) break;
        *to++ = kPara;
        // This jumps past the whole blank run to the first non-blank byte. A run that reaches the
        // end of the line leaves one mark and ends the loop.
        i = line.size() - cuts::trimLeft(line.substr(blank)).size();
    }
    out.resize(static_cast<size_t>(to - out.data()));
}
} // namespace

std::string toMATRIX(std::string_view line) {
    std::string out;
    matrixInto(out, line);
    return out;
}

// The first of '.', '/', '-' found decides the separator, and a is its first position. For
// example, "1/05/23" splits into "1", "05" and "23" and becomes "01/05/23".
std::string rifaiDATA(std::string_view text) {
    char sep = 0;
    size_t a = std::string_view::npos;
    for (char c : {'.', '/', '-'})
        if ((a = text.find(c)) != std::string_view::npos) {
            sep = c;
            break;
        }
    if (!sep) return std::string(text);
    // Exactly three parts, each a number made two digits at least.
    const size_t b = text.find(sep, a + 1);
    if (b == std::string_view::npos || text.find(sep, b + 1) != std::string_view::npos)
        return std::string(text);
    const std::string_view parts[] = {text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
    std::string out = formatCodeText(parts[0], 2);
    for (size_t k = 1; k < 3; ++k) {
        out += sep;
        out += formatCodeText(parts[k], 2);
    }
    return out;
}

ReadResult readDI(std::string_view bytes, const DiffideTexts& texts, Model& model, const LineTick& tick,
                  const Regional& regional) {
    model.setDocumentDigits(6);
    ReadResult r;
    LineReader in(bytes, &r.cutLines);
    // This points at the last recipient pushed, and each page 1 repoints it. The header branch
    // writes fields through it only when orphanPage is false, which needs a page 1 to have been
    // seen.
    Recipient* current = nullptr;
    bool invoiceSeen = false;
    bool orphanPage = false; // inside a continuation page that no first page opened: skipped
    std::string_view raw;
    std::string matrix, town, joined; // buffers reused from line to line
    // A row of `label`, a blank and `text`.
    auto addLabelled = [&](RowCode code, const std::string& label, std::string_view text) {
        joined.assign(label);
        joined += ' ';
        joined += text;
        model.addRow(code, joined);
    };

    // Header fields come from the raw lines that follow, read here outside the loop. Each one is
    // counted in r.lines unless the input has ended, and at the end an empty line stands in.
    auto nextLine = [&]() {
        std::string_view line = in.nextOrEmpty();
        if (!in.ended()) ++r.lines;
        return line;
    };

    while (in.next(raw)) {
        ++r.lines;
        std::string_view line = cuts::trimRight(raw);
        if (isHeader(line)) {
            char page = line.back();
            if (page == '1') {
                ++r.documents;
                Recipient rec;
                rec.pages = "1";
                rec.size = " ";
                rec.document = std::to_string(r.documents);
                model.recipients.push_back(std::move(rec));
                current = &model.recipients.back();
                orphanPage = false;
            } else if (!current) {
                orphanPage = true;
            }
            if (!orphanPage) {
                uint32_t doc = static_cast<uint32_t>(r.documents);
                model.addRow(RowCode::DocNumber, diffideStartMarker(page), doc);
                model.addRow(RowCode::difB01, texts.indB01);

                // Six lines follow the header in a fixed order: name, street, town line, date,
                // reference and agent.
                std::string_view name = cuts::trim(nextLine());
                model.addRow(RowCode::difB02, name);
                current->name = name;

                std::string_view street = cuts::trim(nextLine());
                model.addRow(RowCode::difB03, street);
                current->street = street;

                cuts::squeezeBlanksInto(town, cuts::trim(nextLine()), 3);
                model.addRow(RowCode::difB04, town);
                current->postcode = cuts::left(town, 5);
                // For a 16-character town line, the postcode is bytes 0 to 4, the town is bytes 6
                // to 12 trimmed (16 - 9 = 7 bytes) and the province is bytes 13 to 15. A line of 9
                // bytes or fewer gives no town.
                current->town = town.size() > 9 ? cuts::trim(cuts::mid(town, 6, town.size() - 9)) : "";
                current->province = cuts::right(town, 3);

                addLabelled(RowCode::difC01, texts.txtC01, cuts::trim(rifaiDATA(nextLine())));

                std::string_view ref = cuts::trim(nextLine());
                // "Rif. 12345" gives the id "12345". A line without the prefix is used whole.
                if (ref.substr(0, 5) == "Rif. ") ref.remove_prefix(5);
                current->id = ref;
                addLabelled(RowCode::difD01, texts.txtD01, ref);

                addLabelled(RowCode::difF01, texts.txtF01, cuts::trim(nextLine()));
                // Totals are written only if invoice rows follow this header.
                invoiceSeen = false;
            }
        } else if (orphanPage) {
            // lines of a skipped continuation page
        } else if (isInvoiceRow(line, regional)) {
            matrixInto(matrix, line);
            model.addRow(RowCode::difI01, matrix);
            invoiceSeen = true;
        } else if (isFirstTotalLine(line)) {
            // The three lines after the first total line are taken as L02, M03 and N04 whatever
            // they hold. The end marker is written even when no invoice row was seen.
            if (invoiceSeen) {
                model.addRow(RowCode::difK01, cuts::trim(line));
                model.addRow(RowCode::difL02, cuts::trim(nextLine()));
                model.addRow(RowCode::difM03, cuts::trim(nextLine()));
                model.addRow(RowCode::difN04, cuts::trim(nextLine()));
            }
            model.addRow(RowCode::DocNumber, kDiffideEndMarker, static_cast<uint32_t>(r.documents));
        }
        if (tick && r.lines % 256 == 0) tick(r.lines, r.documents);
    }
    return r;
}

} // namespace tuk
