#pragma once
// Sending over SMTP with libcurl: TLS always, the server's certificate always verified (against the CA file
// of the settings, else the system's store), login with user and password. smtps:// speaks TLS from the
// start; smtp:// must switch to it with STARTTLS or nothing is sent. One connection serves the messages
// that follow each other. Built only where libcurl was found (TUK_HAVE_SMTP).

#include "delivery/mailer.h"
#include "delivery/smtp_settings.h"

#include <memory>

namespace tuk {

std::unique_ptr<Mailer> makeSmtpMailer(const SmtpSettings& settings);

} // namespace tuk
