#pragma once
// What sends a letter's message: the SMTP client of the program (smtp_mailer.h) or a fake in tests.

#include "delivery/mail_message.h"

#include <string>

namespace tuk {

enum class MailStatus {
    Sent,           // the server took the message
    Refused,        // a permanent refusal (5xx): this message will not go as it is
    Deferred,       // a temporary refusal (4xx) of this recipient or this message: it may go later
    ServerBusy,     // a temporary refusal of the server as a whole (421, 4xx to the sender): nothing goes now
    ConnectionLost, // no connection, or it ended before the whole message was out: nothing was taken
    Uncertain,      // the connection ended after the whole message was out, before the server answered
    LoginRefused,   // the server refused the login
    Unusable,       // the server cannot be used as set: its certificate, no TLS, a bad address ...
};

struct MailResult {
    MailStatus status = MailStatus::Sent;
    std::string reply; // the server's last answer ("550 5.1.1 ..."), or why there was none; one line
};

class Mailer {
public:
    virtual ~Mailer() = default;
    // Sends one message; never throws for what the server or the network do.
    virtual MailResult send(const MailMessage& message) = 0;
};

} // namespace tuk
