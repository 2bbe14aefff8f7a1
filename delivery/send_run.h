#pragma once
// Sending the letters of a run's delivery register, one message each, by PEC or e-mail.
//
// Each letter "da inviare" by PEC or e-mail is set "in invio" with a new Message-ID and the register is
// written durably before its message goes; if that write fails nothing is sent. Then it becomes "inviato"
// (the server's answer in the detail) or "errore" (the server's refusal), and the register is written
// again. A temporary refusal or a lost connection is tried again after growing pauses; a refusal that
// outlasts them marks the letter "errore", a connection that does not come back stops the run. A refused
// login, a server that cannot be used and an unwritable register stop the run at once; the letter being
// sent goes back to "da inviare". A connection lost after the whole message went out leaves the letter
// "in invio": perhaps sent, never resent on its own. So are the letters found "in invio" at the start.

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

struct SendRequest {
    std::string registerFile; // the register's full name; the letters are beside it
    std::string kindCode;     // "DI", "NE", "PR": the subject and text of the messages
    DateTime documentsDate;   // $$DATA$$ of the messages
    // Seconds to wait before each new try after a temporary refusal or a lost connection.
    std::vector<double> retryPauses = {2, 4, 8, 16};
};

enum class SendOutcome {
    Done,           // every letter to send was tried
    NotStarted,     // the settings or the kind cannot be used: nothing was done
    Stopped,        // the operator stopped the run
    LoginRefused,   // the server refused the login
    ServerFailed,   // the server could not be reached, or cannot be used as set
    RegisterFailed, // the register could not be read or written
};

struct SendReport {
    SendOutcome outcome = SendOutcome::Done;
    std::string problem;                    // why the run ended early, as told to the operator (Italian)
    std::string statusText;                 // the closing text of status panel 1
    size_t sent = 0;                        // this run's letters "inviato"
    size_t failed = 0;                      // this run's letters "errore"
    std::vector<std::string> uncertain;     // letters left "in invio", found so or left so by this run
    std::map<DeliveryState, size_t> states; // the register's rows per state at the end
};

// Whether a run sends the row: "da inviare" by PEC or e-mail.
bool toSend(const RegisterRow& row);

// The kind of the letters of a register from its name ("DI_2026-03-05_142501_000000_invii.csv": "DI");
// empty when the name starts with no kind that is sent.
std::string registerKind(std::string_view registerFile);

// Sends the letters of the register with the sender "mittente", the per-minute limit "limiteMINUTO" and the
// texts of the main options. Progress, stop, messages and activity-log lines go through the context.
SendReport sendLetters(Context& ctx, const SendRequest& request, Mailer& mailer, SendTimer& timer);

} // namespace tuk
