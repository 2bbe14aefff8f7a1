#pragma once
// Sending the letters of a run's delivery register, one message each, by PEC or e-mail.
//
// The whole run holds the register's lock (register_lock.h): a second sender is refused at once. A letter
// whose `file` is not a plain file of the run folder, or whose address cannot go on the wire, is "errore"
// with the reason and never sent. Each letter "da inviare" by PEC or e-mail is set "in invio" with a new
// Message-ID and the register is written durably just before its message goes; if that write fails nothing
// is sent. Then it becomes "inviato" (the server's answer in the detail) or "errore" (the server's
// refusal), and the register is written again. A temporary refusal or a lost connection is tried again
// after growing pauses, the letter "da inviare" on disk meanwhile; a temporary refusal of the recipient
// that outlasts them marks the letter "errore", a server that stays busy or a connection that does not come
// back stops the run with the letter "da inviare". A refused login, a server that cannot be used and an
// unwritable register stop the run at once; the letter being sent goes back to "da inviare". A connection
// lost after the whole message went out leaves the letter "in invio": perhaps sent, never resent on its
// own. So are the letters found "in invio" at the start. The per-minute limit counts the register's own
// sending times, so it holds across runs.

#include "common/format.h"
#include "delivery/register.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tuk {

class Context;
class Mailer;
class SendTimer;

// The operator's choice of letters to send again (resend): by file name or customer code, or every letter
// whose delivery failed ("errore", "non accettato", "mancata consegna").
struct ResendChoice {
    std::vector<std::string> files, codes;
    bool failed = false;

    bool empty() const { return files.empty() && codes.empty() && !failed; }
    bool chooses(const RegisterRow& row) const;
};

struct SendRequest {
    std::string registerFile; // the register's full name; the letters are beside it
    std::string kindCode;     // "DI", "NE", "PR": the subject and text of the messages
    DateTime documentsDate;   // $$DATA$$ of the messages of rows without their letter's date
    // Seconds to wait before each new try after a temporary refusal or a lost connection.
    std::vector<double> retryPauses = {2, 4, 8, 16};
    // Letters to send again in this run, re-routed by `book` (the address book as it is now) first.
    ResendChoice again = {};
    const AddressBook* book = nullptr;
};

enum class SendOutcome {
    Done,           // every letter to send was tried
    NotStarted,     // the settings or the kind cannot be used: nothing was done
    Stopped,        // the operator stopped the run
    LoginRefused,   // the server refused the login
    ServerFailed,   // the server could not be reached, or cannot be used as set
    RegisterFailed, // the register could not be read or written
    Busy,           // another sender holds the register: nothing was done
};

struct SendReport {
    SendOutcome outcome = SendOutcome::Done;
    std::vector<std::string> resent;    // letters set to send again by the choice: "file: old -> new address"
    std::string problem;                // why the run ended early, as told to the operator (Italian)
    std::string statusText;             // the closing text of status panel 1
    size_t sent = 0;                    // this run's letters "inviato"
    size_t failed = 0;                  // this run's letters "errore"
    std::vector<std::string> uncertain; // letters left "in invio", found so or left so by this run
    std::map<DeliveryState, size_t> states; // the register's rows per state at the end
};

// Whether letters of the kind ("DI", "NE", "PR") are sent by PEC and e-mail.
bool kindSendsLetters(std::string_view kindCode);

// Whether a run sends the row: "da inviare" by PEC or e-mail.
bool toSend(const RegisterRow& row);

// The kind of the letters of a register from its name ("DI_2026-03-05_142501_000000_invii.csv": "DI");
// empty when the name starts with no kind that is sent.
std::string registerKind(std::string_view registerFile);

// Sends the letters of the register with the sender "mittente", the per-minute limit "limiteMINUTO" and the
// texts of the main options. Progress, stop, messages and activity-log lines go through the context.
SendReport sendLetters(Context& ctx, const SendRequest& request, Mailer& mailer, SendTimer& timer);

} // namespace tuk
