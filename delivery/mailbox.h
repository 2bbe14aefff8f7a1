#pragma once
// What reads the receipts in the sender's PEC mailbox: the IMAP client of the program (imap_mailbox.h) or a
// fake in tests. It only reads: no message is deleted, moved or left with other flags than it had.

#include <cstdint>
#include <string>
#include <vector>

namespace tuk {

enum class MailboxStatus {
    Ok,
    LoginRefused,   // the server refused the login
    Unusable,       // the server cannot be used as set: its certificate, no TLS, a bad address or folder ...
    ConnectionLost, // no connection, or it ended during a command
};

struct MailboxResult {
    MailboxStatus status = MailboxStatus::Ok;
    std::string reply; // why it failed, one line; "" when Ok
};

class Mailbox {
public:
    virtual ~Mailbox() = default;
    // The messages whose "X-Riferimento-Message-ID" holds `messageId` (given without angle brackets), by
    // their UIDs in ascending order. Never throws for what the server or the network do.
    virtual MailboxResult find(const std::string& messageId, std::vector<uint32_t>& uids) = 0;
    // The whole bytes of each message as the server keeps them, in the order of `uids`; "" for a message
    // that is no longer there.
    virtual MailboxResult fetch(const std::vector<uint32_t>& uids, std::vector<std::string>& raws) = 0;
};

} // namespace tuk
