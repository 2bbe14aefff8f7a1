#pragma once
// Reading the PEC receipts of a run's delivery register from the sender's mailbox.
//
// For each PEC letter whose receipts may still come (awaitsReceipts) the mailbox is asked for the messages
// that refer to its Message-ID. Only a receipt whose S/MIME signature a trusted provider made, and whose
// signed daticert.xml names the letter's Message-ID and our sender (and, for a delivery, the letter's
// address), counts: it is saved whole beside the letter (receiptFile) and moves its state on by its signed
// kind: accettazione to "accettato", non-accettazione to "non accettato", avvenuta-consegna to
// "consegnato", errore-consegna and rilevazione-virus to "mancata consegna" (with the provider's reason in
// the detail); presa-in-carico and the 12-hour warning preavviso-errore-consegna are kept and move nothing
// (the warning is named to the operator). Any other is saved as "<letter>.non-verificata.N.eml", named, and
// moves nothing. A state never goes back: "consegnato" stays
// so after a late accettazione. A letter "in invio", uncertain after a crash, is settled by its receipts. A
// PEC letter without a delivery receipt `deliveryHours` after it was sent becomes "mancata consegna"; a
// delivery receipt that comes later still makes it "consegnato". E-mail letters get no receipts.
//
// Messages that are no receipts of the register's letters stay in the mailbox as they were; one that refers
// to a letter but cannot be read is named in the activity log. The register is written durably once, after
// the changes, and only when something changed.

#include "delivery/receipt.h"
#include "delivery/register.h"

#include <map>
#include <string>
#include <vector>

namespace tuk {

class Context;
class Mailbox;

class ReceiptVerifier;

struct ReceiptsRequest {
    std::string registerFile;  // the register's full name; the letters are beside it
    double deliveryHours = 24; // without a delivery receipt this long after it was sent: "mancata consegna"
    // Whose signatures prove a receipt; null: none does, and no receipt moves a state.
    const ReceiptVerifier* verifier = nullptr;
};

enum class ReceiptsOutcome {
    Done,           // every letter awaiting receipts was looked up
    Stopped,        // the operator stopped the run
    LoginRefused,   // the mailbox refused the login
    ServerFailed,   // the mailbox could not be reached, or cannot be used as set
    RegisterFailed, // the register could not be read or written
    SaveFailed,     // a receipt could not be saved beside its letter: its letter's state did not move
    Busy,           // another sender or reader holds the register: nothing was done
};

struct ReceiptsReport {
    ReceiptsOutcome outcome = ReceiptsOutcome::Done;
    std::string problem;    // why the run ended early, as told to the operator (Italian)
    std::string statusText; // the closing text of status panel 1
    size_t receipts = 0;    // receipts of the register's letters found in the mailbox
    size_t saved = 0;       // of them, saved by this run (the others were already beside their letters)
    size_t changed = 0;     // letters whose state this run moved
    std::vector<std::string> unreadable; // "letter [UID n][why]": messages about a letter that are no receipt
    // "file [why]": receipts whose signature or certification data did not prove them, saved beside the
    // letter as "<letter>.non-verificata.N.eml"; they moved no state.
    std::vector<std::string> unverified;
    std::vector<std::string> warnings;      // letters with a 12-hour warning (preavviso-errore-consegna)
    std::map<DeliveryState, size_t> states; // the register's rows per state at the end
};

// Whether a run asks the mailbox about the row: PEC, with a Message-ID, "in invio", "inviato", "accettato"
// or "mancata consegna".
bool awaitsReceipts(const RegisterRow& row);

// The state a receipt of `kind` leaves a letter in `current` with: the kind's state when it is further on,
// else `current` (a presa-in-carico moves nothing).
DeliveryState stateAfterReceipt(DeliveryState current, ReceiptKind kind);

// The name a receipt of a letter is saved under, beside it: the letter's name without ".pdf", then
// ".<receiptFileTag>.eml"; a counter `n` above 1 gives ".<tag>.<n>.eml".
std::string receiptFile(const std::string& letterFile, ReceiptKind kind, int n = 1);
// The name a receipt that proved nothing is saved under: "<letter>.non-verificata.<n>.eml".
std::string unverifiedFile(const std::string& letterFile, int n);

// Reads the receipts of the register's letters from the mailbox. Time ("ora" of the changes, the
// delivery hours) is the context's clock; progress, stop, messages and activity-log lines go through the
// context. The password is the mailbox's own and never reaches any file or line written.
ReceiptsReport readReceipts(Context& ctx, const ReceiptsRequest& request, Mailbox& mailbox);

} // namespace tuk
