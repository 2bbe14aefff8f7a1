#pragma once
// The delivery register of a run: one row per letter with its channel, address, Message-ID and state, in
// "<run CSV without .csv>_invii.csv" beside the run's CSV. Windows-1252, CR LF, ";"-separated with the
// header "file;codice;nome;canale;indirizzo;message-id;stato;ora;dettaglio;data"; a field holding ";", '"',
// CR or LF is quoted. Registers of earlier versions, without "data", are read as well. Every change rewrites
// the whole file durably (writeRegister), so a kill or a power cut loses no state.
//
// A letter is set "in invio" (and written) before its message goes out. A letter found "in invio" when a
// register is read again was perhaps sent, perhaps not: it is uncertain, never resent on its own, and goes
// back to "da inviare" only by the operator's choice (markForResend).

#include "common/format.h"
#include "delivery/channel.h"

#include <string>
#include <string_view>
#include <vector>

namespace tuk {

class AddressBook;
struct RunResult;

enum class DeliveryState {
    ToSend,       // "da inviare"
    Sending,      // "in invio"
    Sent,         // "inviato"
    Accepted,     // "accettato"
    Delivered,    // "consegnato"
    NotAccepted,  // "non accettato"
    NotDelivered, // "mancata consegna"
    Error,        // "errore"
    Paper,        // "carta"
};

const char* stateWord(DeliveryState s);
// The state of a word, exactly as stateWord writes it; false for any other text.
bool parseState(std::string_view word, DeliveryState& out);

struct RegisterRow {
    std::string file; // the letter's file name without its folder
    std::string code; // the customer code as the letter has it
    std::string name;
    Channel channel = Channel::Paper;
    std::string address;
    std::string messageId; // made before sending (makeMessageId); empty until then
    DeliveryState state = DeliveryState::Paper;
    std::string time; // "dd/MM/yyyy hh:mm:ss" of the last change of state; empty in a new plan
    std::string detail;
    std::string date =
        {}; // the letter's date as printed in it ($$DATA$$ of its message); empty in old registers

    bool operator==(const RegisterRow&) const = default;
};

struct Register {
    std::string file; // the register's own file name (core text)
    std::vector<RegisterRow> rows;
};

// The register of a run: its CSV name with "_invii.csv" for ".csv"; empty when the run names no CSV.
std::string registerFileFor(const RunResult& run);

// One row per letter of the run, in its order: channel and address from the book, "da inviare" for PEC and
// e-mail, "carta" for paper. Nothing is written.
Register planDelivery(const RunResult& run, const AddressBook& book);

// The channel, address and state of every row taken again from the book, as a plan not yet written has them:
// the book may have changed since the plan was made.
void routeRows(Register& reg, const AddressBook& book);

// Sets a row's state, the time of the change and its detail.
void setState(RegisterRow& row, DeliveryState state, const DateTime& now, std::string_view detail = {});

// Rewrites the whole register through a temporary file and returns only once it is on disk. False when it
// could not be written or made durable: the file then holds its previous rows (or does not exist), or, when
// only the final sync failed, the new ones. A letter must not be sent when the write that set it "in invio"
// failed.
bool writeRegister(const Register& reg);

enum class RegisterStatus {
    Read,       // every row read
    Missing,    // no such file
    Unreadable, // the file exists but cannot be read
    Malformed,  // a header or rows that are not a register's: `problems` names them; never write it back
};

struct RegisterRead {
    RegisterStatus status = RegisterStatus::Missing;
    Register reg;                      // the rows read well (all of them when `Read`)
    std::vector<std::string> problems; // "file, riga N: reason" (Italian)
};

RegisterRead readRegister(const std::string& fileName);

// Why a register's `file` cannot name a letter of the run folder `folder` (with its separator), or "": it
// must be a plain file name (no folder part, not "." or "..") of a regular file there, not a link.
std::string letterFileProblem(const std::string& folder, const std::string& file);

// The rows found "in invio": perhaps sent, perhaps not.
std::vector<size_t> uncertainRows(const Register& reg);

// The operator's choice to send a letter again: a PEC or e-mail row "in invio", "errore", "non accettato" or
// "mancata consegna" goes back to "da inviare" without a Message-ID; the earlier state, Message-ID and detail
// move into the detail, so late receipts of the first message can still be told apart. False, and nothing
// changed, for any other row.
bool markForResend(RegisterRow& row, const DateTime& now);
// How markForResend's detail begins.
inline constexpr const char* kResendNote = "reinvio scelto dall'operatore";

} // namespace tuk
