/*
 * Reads the delivery's address book. The file's bytes are turned into Windows-1252 text and split
 * into records by parseCsv. The first non-blank record is the header, and its column positions
 * feed takeLine for every later record. Each good line becomes a Route stored in AddressBook under
 * customerKey, so route() lookups and the duplicate check compare codes the same way. Bad lines
 * and notes are collected without stopping the read; only an unreadable file or a bad header makes
 * it fail.
 */
#include "delivery/address_book.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "config/context.h"
#include "delivery/csv_records.h"
#include "delivery/mail_address.h"

#include <array>
#include <filesystem>

namespace tuk {

namespace {

// The order must match Column, because kColumns[c] is the header name looked up for at[c].
constexpr std::array<const char*, 4> kColumns = {"codice", "pec", "email", "canale"};
enum Column { kCode, kPec, kEmail, kChannel };

// True when the bytes hold a character beyond ASCII and are all well-formed UTF-8.
bool looksUtf8(std::string_view s) {
    bool beyondAscii = false;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        size_t more = 0;
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // After E0 a second byte below A0 would be an overlong form, so the low bound is
            // raised.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            // After F0 a second byte below 90 is overlong, and after F4 one above 8F would go
            // beyond U+10FFFF.
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails: a lone C3 as the last byte gives i + 1
        // >= size.
        if (i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return false;
        }
        i += more + 1;
    }
    // ASCII-only text gives false, so bookText keeps it as it is; such text reads the same in both
    // encodings.
    return beyondAscii;
}

// The book's text as Windows-1252.
std::string bookText(std::string_view bytes) {
    // A BOM decides the encoding outright. Without one, bytes that are not well-formed UTF-8 are
    // taken to be Windows-1252 already.
    if (startsWith(bytes, "\xEF\xBB\xBF")) return utf8ToCp1252(bytes.substr(3));
    return looksUtf8(bytes) ? utf8ToCp1252(bytes) : std::string(bytes);
}

bool allBlank(const CsvRecord& r) {
    for (const std::string& f : r.fields)
        if (!trimView(f).empty()) return false;
    return true;
}

// Why a data line cannot be used, or "" with its code and route.
std::string takeLine(const CsvRecord& r, const std::array<size_t, 4>& at, std::string& code, Route& route) {
    // A record that parseCsv flagged is rejected with the parser's own reason before any field is
    // read.
    if (!r.error.empty()) return r.error;
    // A column beyond the end of a short record reads as empty, so a line with fewer fields than
    // the header is still taken.
    auto field = [&](Column c) { return at[c] < r.fields.size() ? trim(r.fields[at[c]]) : std::string(); };
    code = field(kCode);
    const std::string pec = field(kPec), email = field(kEmail), channel = field(kChannel);
    if (code.empty()) return "codice mancante";
    if (!pec.empty() && !isMailAddress(pec))
        return "indirizzo PEC non valido (" + mailAddressProblem(pec) + ")";
    if (!email.empty() && !isMailAddress(email))
        return "indirizzo e-mail non valido (" + mailAddressProblem(email) + ")";
    // With no channel given, the first channel that has an address is used: empty pec and a set
    // email give Email.
    if (channel.empty()) {
        route.channel = !pec.empty() ? Channel::Pec : !email.empty() ? Channel::Email : Channel::Paper;
    } else if (!parseChannel(channel, route.channel)) {
        return "canale sconosciuto \"" + channel + "\" (PEC, EMAIL o CARTA)";
    }
    // A channel stated in the file still needs its own address. An address that belongs to another
    // channel is not stored in the route.
    if (route.channel == Channel::Pec && pec.empty()) return "canale PEC senza indirizzo PEC";
    if (route.channel == Channel::Email && email.empty()) return "canale EMAIL senza indirizzo e-mail";
    route.address = route.channel == Channel::Pec ? pec : route.channel == Channel::Email ? email : "";
    return {};
}

} // namespace

std::string BookLine::text() const {
    return file + (line ? ", riga " + std::to_string(line) : std::string()) + ": " + reason;
}

std::string customerKey(std::string_view code) {
    const std::string_view t = trimView(code);
    if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return toUpper(t);
    // find_first_not_of('0') is npos only for a code of all zeros, hence the explicit "0".
    const size_t first = t.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(t.substr(first));
}

// Lookups go through customerKey, so the letter's code matches however the book spelled it. A
// default Route means paper with no address.
Route AddressBook::route(std::string_view code) const {
    const auto it = routes_.find(customerKey(code));
    return it == routes_.end() ? Route{} : it->second;
}

AddressBookRead readAddressBook(const std::string& fileName) {
    AddressBookRead out;
    auto fail = [&](const std::string& why) {
        out.ok = false;
        out.error = BookLine{fileName, 0, why}.text();
        return out;
    };
    std::error_code ec;
    const std::filesystem::path path = fsPath(fileName);
    // Only a clean "does not exist" counts as a missing book. If exists() itself failed, ec is set
    // and the read below fails instead.
    if (!std::filesystem::exists(path, ec) && !ec) {
        out.notes.push_back({fileName, 0, "rubrica non trovata: tutte le lettere vanno su carta"});
        return out;
    }
    std::string bytes;
    if (ec || !std::filesystem::is_regular_file(path, ec) || !readWholeFile(fileName, bytes))
        return fail("impossibile leggere la rubrica");

    const std::vector<CsvRecord> records = parseCsv(bookText(bytes));
    size_t r = 0;
    // Blank records before the header are passed over; a file of only blank lines has no header
    // and fails.
    while (r < records.size() && allBlank(records[r]))
        ++r;
    if (r == records.size()) return fail("rubrica senza la riga di intestazione codice;pec;email;canale");
    const CsvRecord& header = records[r++];
    if (!header.error.empty()) return fail("intestazione non valida: " + header.error);
    std::array<size_t, 4> at{};
    for (size_t c = 0; c < kColumns.size(); ++c) {
        at[c] = header.fields.size();
        // The scan runs from the last field back, so when a name repeats the leftmost column wins.
        // at[c] stays at fields.size() when the name is absent.
        for (size_t i = header.fields.size(); i-- > 0;)
            if (equalsNoCase(trimView(header.fields[i]), kColumns[c])) at[c] = i;
        if (at[c] == header.fields.size())
            return fail(std::string("intestazione non valida: manca la colonna \"") + kColumns[c] +
                        "\" (codice;pec;email;canale)");
    }

    std::map<std::string, size_t> lineOf; // the line each code was taken from
    for (; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        // Blank records are dropped silently unless the parser flagged them (an unclosed quote,
        // for instance); a flagged one is reported through takeLine.
        if (allBlank(record) && record.error.empty()) continue;
        std::string code;
        Route route;
        const std::string bad = takeLine(record, at, code, route);
        if (!bad.empty()) {
            out.badLines.push_back({fileName, record.line, bad});
            continue;
        }
        // Keys go through customerKey, so "007" and "7" count as one code. The later line's route
        // replaces the earlier one through set.
        auto [seen, added] = lineOf.emplace(customerKey(code), record.line);
        if (!added) {
            out.notes.push_back({fileName, seen->second,
                                 "codice " + code + " ripetuto alla riga " + std::to_string(record.line) +
                                     ": vale la riga " + std::to_string(record.line)});
            seen->second = record.line;
        }
        out.book.set(code, std::move(route));
    }
    return out;
}

std::string addressBookFile(const Settings& settings) {
    // A name with a root is used as it is; otherwise settingsPATH is put in front of it exactly as
    // stored.
    const std::string name = nativeSeparators(settings.options.text("rubrica"));
    return fsPath(name).has_root_path() ? name : settings.settingsPATH + name;
}

} // namespace tuk
