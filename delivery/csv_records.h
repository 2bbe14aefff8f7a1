#pragma once
// ";"-separated files as a spreadsheet writes them: a field in double quotes may hold ";", CR, LF and
// doubled quotes; records end at CR LF, LF or a lone CR outside quotes.

#include <string>
#include <string_view>
#include <vector>

namespace tuk {

struct CsvRecord {
    size_t line = 0; // 1-based line of the file where the record starts
    std::vector<std::string> fields;
    std::string error; // empty, or why the record is malformed (Italian)
};

// Every record that is not an empty line, in file order. A quoted field left open runs to the end of the
// text and gives a record with an error; so does text after a closing quote.
std::vector<CsvRecord> parseCsv(std::string_view text);

// The field as a record holds it: in quotes (inner quotes doubled) when it holds ";", '"', CR or LF.
std::string csvField(std::string_view value);
// The fields joined by ";" and ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

} // namespace tuk
