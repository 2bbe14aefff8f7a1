/*
 * Runs --receipts: it takes the IMAP password, checks the mailbox settings, lists the folder's
 * registers, makes a signature verifier from the PEC certificate file, and reads each register's
 * receipts through one mailbox object. Each report's unverified receipts and 12-hour warnings go
 * to standard error, and its state counts go into a Tally. The two password copies are wiped
 * before summary picks the exit status.
 */
#include "read_receipts.h"

#include "arguments.h"
#include "batch_operator.h"
#include "common/text.h"
#include "config/context.h"
#include "delivery/imap_settings.h"
#include "delivery/receipt_signature.h"
#include "delivery/receipts_run.h"
#include "delivery/smtp_settings.h"
#include "password.h"
#include "run_folder.h"
#ifdef TUK_HAVE_IMAP
#include "delivery/imap_mailbox.h"
#endif

#include <iostream>

namespace tuk::batch {

int readReceiptsFolder(Context& ctx, const Arguments& args) {
#ifndef TUK_HAVE_IMAP
    (void)ctx, (void)args;
    // A build without IMAP support fails at once with status 1.
    problem("--receipts is not available in this build: it was made without libcurl");
    return 1;
#else
    std::string error;
    std::string password = imapPassword(args.passwordFile, error);
    // Set before any check; an empty password leaves the process's usual state.
    holdingSecret(!password.empty());
    if (!error.empty()) {
        problem(error);
        return 1;
    }
    // The settings hold their own copy of the password, which is wiped on its own at the end.
    ImapSettings settings = imapSettings(ctx, password);
    if (const std::string why = imapSettingsProblem(settings); !why.empty()) {
        problem(why);
        return 1;
    }
    const std::vector<std::string> registers = folderRegisters(args.receipts);
    // folderRegisters has already said why on standard error.
    if (registers.empty()) return 1;
    std::string untrusted;
    // When no verifier is made, `untrusted` names the problem and reading goes on; receipts are
    // then kept as unverified and no state changes.
    const auto verifier = makeReceiptVerifier(pecCertificateFile(ctx), untrusted);
    if (!verifier)
        problem(untrusted + ": le ricevute sono salvate come non verificate e nessuno stato cambia");
    const auto mailbox = makeImapMailbox(settings);
    Tally tally;
    for (const std::string& file : registers) {
        const ReceiptsReport report = readReceipts(ctx, {file, 24, verifier.get()}, *mailbox);
        for (const std::string& name : report.unverified)
            problem("ricevuta non verificata: " + name);
        for (const std::string& letter : report.warnings)
            problem("preavviso di mancata consegna (12 ore): " + letter);
        tally.add(report.states);
        if (!report.statusText.empty()) std::cout << terminalText(report.statusText) << "\n";
        // Any outcome other than Done marks the tally failed, so the exit status is 1 even when
        // every letter's state is fine.
        tally.failed = tally.failed || report.outcome != ReceiptsOutcome::Done;
        // A stop, a refused login or a failed server ends the loop; any other outcome moves on to
        // the next register.
        if (report.outcome == ReceiptsOutcome::Stopped || report.outcome == ReceiptsOutcome::LoginRefused ||
            report.outcome == ReceiptsOutcome::ServerFailed)
            break;
    }
    wipe(settings.password);
    forgetPassword(password);
    // Exit status 1 when the tally failed or any letter is not delivered, not accepted or in
    // error.
    return summary(tally, {DeliveryState::NotDelivered, DeliveryState::NotAccepted, DeliveryState::Error});
#endif
}

} // namespace tuk::batch
