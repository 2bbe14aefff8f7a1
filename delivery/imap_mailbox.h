#pragma once
// The PEC mailbox over IMAP with libcurl: TLS always, the server's certificate always verified (against the
// CA file of the settings, else the system's store), login with user and password. imaps:// speaks TLS from
// the start; imap:// must switch to it with STARTTLS or nothing is read. One connection serves every
// command. Built only where libcurl was found (TUK_HAVE_IMAP).

#include "delivery/imap_settings.h"
#include "delivery/mailbox.h"

#include <memory>

namespace tuk {

std::unique_ptr<Mailbox> makeImapMailbox(const ImapSettings& settings);

} // namespace tuk
