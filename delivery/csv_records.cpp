/*
 * Reads and writes ";"-separated records. parseCsv walks the text once and keeps a line counter,
 * so each record knows the line where it started. csvField and csvRecord quote only the fields
 * that need it.
 */
#include "delivery/csv_records.h"

namespace tuk {

std::vector<CsvRecord> parseCsv(std::string_view text) {
    std::vector<CsvRecord> records;
    size_t line = 1, i = 0;
    const size_t n = text.size();
    auto lineEnd = [&](size_t at) { return text[at] == '\r' || text[at] == '\n'; };
    // Steps over one line end (CR LF counts as one) and counts it.
    auto skipLineEnd = [&] {
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };
    while (i < n) {
        // Empty lines yield no record but still advance the line count.
        if (lineEnd(i)) {
            skipLineEnd();
            continue;
        }
        CsvRecord record;
        record.line = line;
        while (true) {
            std::string field;
            if (i < n && text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Line ends inside quotes are kept in the field and still counted. A CR that
                    // is followed by LF is left for the LF to count, so CR LF counts once.
                    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n'))) ++line;
                    field += text[i++];
                }
                // A record keeps only its first error.
                if (!closed && record.error.empty()) record.error = "virgolette non chiuse";
                if (i < n && text[i] != ';' && !lineEnd(i) && record.error.empty())
                    record.error = "testo dopo le virgolette di chiusura";
                // Text after the closing quote is still appended to the field: "ab"c gives abc,
                // and the record is marked in error.
                while (i < n && text[i] != ';' && !lineEnd(i))
                    field += text[i++];
            } else {
                while (i < n && text[i] != ';' && !lineEnd(i))
                    field += text[i++];
            }
            // Each record gets at least one field, and "a;" gives two fields, the second one
            // empty.
            record.fields.push_back(std::move(field));
            if (i < n && text[i] == ';') {
                ++i;
                continue;
            }
            break;
        }
        records.push_back(std::move(record));
        if (i < n) skipLineEnd();
    }
    return records;
}

std::string csvField(std::string_view value) {
    // For example, a;b becomes "a;b", and say "hi" becomes "say ""hi""".
    if (value.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string csvRecord(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ';';
        out += csvField(fields[i]);
    }
    return out + "\r\n";
}

} // namespace tuk
