/*
 * Builds, writes and reads the delivery register rows. planDelivery makes one row per run letter
 * and routeRows sets channel, address and first state from the address book; setState stamps each
 * later change. writeRegister turns the rows into CSV text under the current header, and
 * readRegister parses that text back, accepting the older header without "data" and collecting one
 * problem per bad line. Both sides share kHeader for column order and kStates for state words, so
 * whatever is written reads back unchanged. markForResend is the only way a row goes back to "da
 * inviare".
 */
#include "delivery/register.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "compose/run_frame.h"
#include "config/file_helpers.h"
#include "delivery/address_book.h"
#include "delivery/csv_records.h"

#include <filesystem>

namespace tuk {

namespace {

// The column order here is the field order in both writeRegister and takeRow (f[0]..f[9]);
// reordering it breaks reading every existing register.
constexpr const char* kHeader[] = {"file",       "codice", "nome", "canale",    "indirizzo",
                                   "message-id", "stato",  "ora",  "dettaglio", "data"};
constexpr size_t kFields = std::size(kHeader);
// Old registers carry this header minus its last column, so they have 9 fields.
constexpr size_t kOldFields = kFields - 1; // registers written before "data"

// One table serves stateWord and parseState; a state missing here is written as "" and then
// refused on reading as "stato non valido".
constexpr std::pair<DeliveryState, const char*> kStates[] = {
    {DeliveryState::ToSend, "da inviare"},
    {DeliveryState::Sending, "in invio"},
    {DeliveryState::Sent, "inviato"},
    {DeliveryState::Accepted, "accettato"},
    {DeliveryState::Delivered, "consegnato"},
    {DeliveryState::NotAccepted, "non accettato"},
    {DeliveryState::NotDelivered, "mancata consegna"},
    {DeliveryState::Error, "errore"},
    {DeliveryState::Paper, "carta"},
};

// Reads exactly `count` digits starting at `from`; the caller must ensure they exist. With count 2
// and max 23, "23" passes and "24" fails.
bool digitsIn(std::string_view s, size_t from, size_t count, int max) {
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    return v <= max;
}

// "dd/MM/yyyy hh:mm:ss" with a real date and time.
bool isRegisterTime(std::string_view t) {
    // The size check runs first, so indexes 10 to 18 exist before digitsIn reads them.
    DateTime d;
    return t.size() == 19 && parseDayMonthYear(t.substr(0, 10), d) && t[10] == ' ' && t[13] == ':' &&
           t[16] == ':' && digitsIn(t, 11, 2, 23) && digitsIn(t, 14, 2, 59) && digitsIn(t, 17, 2, 59);
}

// Why a record is no register row of `fields` fields, or "" with the row.
std::string takeRow(const CsvRecord& r, size_t fields, RegisterRow& row) {
    // A record the CSV parser already flagged keeps the parser's reason.
    if (!r.error.empty()) return r.error;
    // Under a header that is no register's, rows of either version are taken.
    if (r.fields.size() != fields &&
        (fields != 0 || (r.fields.size() != kFields && r.fields.size() != kOldFields)))
        return std::to_string(r.fields.size()) + " campi invece di " +
               std::to_string(fields ? fields : kFields);
    // A known header requires exactly its width (under the old header a 10-field row gets "10
    // campi invece di 9"); with fields 0, either 10 or 9 is accepted.
    const std::vector<std::string>& f = r.fields;
    row.file = f[0];
    row.code = f[1];
    row.name = f[2];
    // The word must be exactly what channelWord writes for the parsed channel, so a row taken here
    // writes back as the same text.
    if (!parseChannel(f[3], row.channel) || f[3] != channelWord(row.channel))
        return "canale non valido \"" + f[3] + "\"";
    row.address = f[4];
    row.messageId = f[5];
    if (!parseState(f[6], row.state)) return "stato non valido \"" + f[6] + "\"";
    row.time = f[7];
    // An empty time is allowed: rows of a plan not yet sent have none.
    if (!row.time.empty() && !isRegisterTime(row.time)) return "ora non valida \"" + f[7] + "\"";
    row.detail = f[8];
    // Rows with 9 fields leave the date empty.
    if (f.size() == kFields) row.date = f[9];
    // Checked last, so any field error earlier in the row is reported first.
    if (row.file.empty()) return "nome del file mancante";
    return {};
}

} // namespace

const char* stateWord(DeliveryState s) {
    for (const auto& [state, word] : kStates)
        if (state == s) return word;
    return "";
}

bool parseState(std::string_view word, DeliveryState& out) {
    for (const auto& [state, w] : kStates) {
        if (word == w) {
            out = state;
            return true;
        }
    }
    return false;
}

// The suffix test ignores case, and the stem keeps its own case: "RUN.CSV" gives "RUN_invii.csv".
std::string registerFileFor(const RunResult& run) {
    if (!endsWith(toLower(run.csvFile), ".csv")) return {};
    return run.csvFile.substr(0, run.csvFile.size() - 4) + "_invii.csv";
}

// Every row's state is reset to "da inviare" or "carta" whatever it held, so calling this on a
// register whose rows have moved on loses their states.
void routeRows(Register& reg, const AddressBook& book) {
    for (RegisterRow& row : reg.rows) {
        const Route route = book.route(row.code);
        row.channel = route.channel;
        row.address = route.address;
        row.state = route.channel == Channel::Paper ? DeliveryState::Paper : DeliveryState::ToSend;
    }
}

Register planDelivery(const RunResult& run, const AddressBook& book) {
    Register reg;
    reg.file = registerFileFor(run);
    for (const LetterEntry& letter : run.letters) {
        RegisterRow row;
        row.file = soloFILE(letter.file);
        row.code = letter.code;
        row.name = letter.name;
        row.date = letter.date;
        reg.rows.push_back(std::move(row));
    }
    routeRows(reg, book);
    return reg;
}

// The time uses the same format isRegisterTime accepts, so a row stamped here reads back.
void setState(RegisterRow& row, DeliveryState state, const DateTime& now, std::string_view detail) {
    row.state = state;
    row.time = formatDateTime(now, "dd/MM/yyyy hh:mm:ss");
    row.detail = std::string(detail);
}

// The current 10-field header is always written, so an old register that is read and then written
// becomes the new version.
bool writeRegister(const Register& reg) {
    std::string text = csvRecord(std::vector<std::string>(std::begin(kHeader), std::end(kHeader)));
    for (const RegisterRow& r : reg.rows)
        text += csvRecord({r.file, r.code, r.name, channelWord(r.channel), r.address, r.messageId,
                           stateWord(r.state), r.time, r.detail, r.date});
    return !reg.file.empty() && writeFileDurably(reg.file, text);
}

RegisterRead readRegister(const std::string& fileName) {
    RegisterRead out;
    out.reg.file = fileName;
    std::error_code ec;
    const std::filesystem::path path = fsPath(fileName);
    // A missing file keeps the default Missing status and adds no problem; an error while checking
    // existence falls through to Unreadable.
    if (!std::filesystem::exists(path, ec) && !ec) return out;
    std::string text;
    if (ec || !std::filesystem::is_regular_file(path, ec) || !readWholeFile(fileName, text)) {
        out.status = RegisterStatus::Unreadable;
        out.problems.push_back(fileName + ": impossibile leggere il registro degli invii");
        return out;
    }
    const std::vector<CsvRecord> records = parseCsv(text);
    auto problem = [&](size_t line, const std::string& why) {
        out.problems.push_back(fileName + ", riga " + std::to_string(line) + ": " + why);
    };
    const std::vector<std::string> header(std::begin(kHeader), std::end(kHeader));
    const std::vector<std::string> oldHeader(std::begin(kHeader), std::begin(kHeader) + kOldFields);
    size_t fields = kFields;
    if (!records.empty() && records[0].line == 1 && records[0].fields == oldHeader)
        fields = kOldFields;
    else if (records.empty() || records[0].line != 1 || records[0].fields != header) {
        problem(1, "intestazione non valida (attesa: " + join(header, ";") + ")");
        fields = 0;
    }
    // Starts at 1: record 0 is treated as the header even when it was not valid.
    for (size_t r = 1; r < records.size(); ++r) {
        RegisterRow row;
        const std::string bad = takeRow(records[r], fields, row);
        if (bad.empty())
            out.reg.rows.push_back(std::move(row));
        else
            problem(records[r].line, bad);
    }
    // Any problem, including a bad header, makes the read Malformed, while the good rows stay in
    // `reg`.
    out.status = out.problems.empty() ? RegisterStatus::Read : RegisterStatus::Malformed;
    return out;
}

std::string letterFileProblem(const std::string& folder, const std::string& file) {
    // Rejects any folder part, on either separator or after a drive colon.
    if (file.empty() || file == "." || file == ".." || file.find_first_of("/\\:") != std::string::npos)
        return "nome della lettera non valido: deve essere un file della cartella del registro";
    std::error_code ec;
    // symlink_status does not follow a link, so a link is refused as not a regular file. `folder`
    // must end with its separator because it is joined directly.
    const std::filesystem::file_status st = std::filesystem::symlink_status(fsPath(folder + file), ec);
    if (ec || !std::filesystem::exists(st)) return "lettera non trovata";
    if (!std::filesystem::is_regular_file(st)) return W("la lettera non è un file ordinario");
    return {};
}

std::vector<size_t> uncertainRows(const Register& reg) {
    std::vector<size_t> rows;
    for (size_t i = 0; i < reg.rows.size(); ++i)
        if (reg.rows[i].state == DeliveryState::Sending) rows.push_back(i);
    return rows;
}

bool markForResend(RegisterRow& row, const DateTime& now) {
    // Only these four states qualify; any other returns false with the row untouched.
    switch (row.state) {
    case DeliveryState::Sending:
    case DeliveryState::Error:
    case DeliveryState::NotAccepted:
    case DeliveryState::NotDelivered:
        break;
    default:
        return false;
    }
    if (row.channel == Channel::Paper) return false;
    // What the earlier attempt left stays readable: its state, Message-ID and detail.
    std::string detail = std::string(kResendNote) + "; prima: " + stateWord(row.state);
    // The detail is built before the Message-ID is cleared, e.g. "reinvio scelto dall'operatore;
    // prima: mancata consegna, message-id <id>, <old detail>".
    if (!row.messageId.empty()) detail += ", message-id " + row.messageId;
    if (!row.detail.empty()) detail += ", " + row.detail;
    setState(row, DeliveryState::ToSend, now, detail);
    row.messageId.clear();
    return true;
}

} // namespace tuk
