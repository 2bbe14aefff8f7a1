/*
 * Runs the sending and printing commands over delivery registers. readyToSend checks the SMTP
 * password and settings before anything is composed. registerComposedRun and sendComposedRun write
 * the register of the run just composed, and the second then sends or lists its letters.
 * sendRunFolder and printRunFolder walk an earlier run folder's registers in name order. send
 * builds a request, a mailer and a timer for each register and reports into a Tally whose
 * serverDown flag stops the folder loop.
 */
#include "send_letters.h"

#include "arguments.h"
#include "batch_operator.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "compose/run_frame.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "delivery/address_book.h"
#include "delivery/pacing.h"
#include "delivery/print_file.h"
#include "delivery/register.h"
#include "delivery/run_register.h"
#include "delivery/send_run.h"
#include "delivery/smtp_settings.h"
#include "password.h"
#include "run_folder.h"
#ifdef TUK_HAVE_SMTP
#include "delivery/smtp_mailer.h"
#endif

#include <iostream>

namespace tuk::batch {

namespace {

// --dry-run: the letters a run would send, one a line: file, channel, address.
void list(const Register& reg, Tally& tally) {
    // Only rows that toSend selects are listed, but the tally counts every row, so the summary
    // covers the whole register.
    for (const RegisterRow& row : reg.rows)
        if (toSend(row))
            std::cout << terminalText(row.file) << "\t" << channelWord(row.channel) << "\t"
                      << terminalText(row.address) << "\n";
    tally.add(reg);
}

#ifdef TUK_HAVE_SMTP
// --again: "failed", or customer codes and letter files separated by commas.
ResendChoice resendChoice(const std::string& again) {
    ResendChoice choice;
    // For example "failed, A12, x.PDF" gives failed true, codes {"A12"} and files {"x.PDF"}. The
    // .pdf test ignores case, "failed" must match exactly, and empty items from ",," are dropped.
    for (const std::string& item : split(again, ",")) {
        const std::string t = trim(item);
        if (t == "failed")
            choice.failed = true;
        else if (endsWith(toLower(t), ".pdf"))
            choice.files.push_back(t);
        else if (!t.empty())
            choice.codes.push_back(t);
    }
    return choice;
}
#endif

void send(Context& ctx, const Arguments& args, const std::string& registerFile, const std::string& kindCode,
          const std::string& password, Tally& tally) {
#ifdef TUK_HAVE_SMTP
    // The date is ctx.dtpDATA, which main sets from --date before a folder send.
    SendRequest request{registerFile, kindCode, ctx.dtpDATA};
    AddressBookRead book;
    if (!args.again.empty()) {
        request.again = resendChoice(args.again);
        // The logged address book is read only for --again; if it cannot be read, serverDown is
        // set as well, so a folder loop stops at once.
        book = readLoggedAddressBook(ctx);
        if (!book.ok) {
            problem(book.error);
            tally.failed = tally.serverDown = true;
            return;
        }
        request.book = &book.book;
    }
    // A new mailer for each register, built from the current settings and the password.
    const auto mailer = makeSmtpMailer(smtpSettings(ctx, password));
    SteadyTimer timer;
    const SendReport report = sendLetters(ctx, request, *mailer, timer);
    for (const std::string& line : report.resent)
        std::cout << "di nuovo: " << terminalText(line) << "\n";
    tally.add(report.states);
    if (!report.statusText.empty()) std::cout << terminalText(report.statusText) << "\n";
    // failed builds up across registers, while serverDown is replaced by this register's outcome.
    tally.failed = tally.failed || report.outcome != SendOutcome::Done;
    tally.serverDown = report.outcome == SendOutcome::Stopped ||
                       report.outcome == SendOutcome::LoginRefused ||
                       report.outcome == SendOutcome::ServerFailed;
#else
    (void)ctx, (void)args, (void)registerFile, (void)kindCode, (void)password;
    // Without SMTP support, serverDown ends a folder loop after its first register.
    tally.failed = tally.serverDown = true;
#endif
}

int sendSummary(const Tally& tally) {
    // For sending, a letter in error or still in Sending makes the exit status 1, but one not
    // delivered or not accepted does not.
    return summary(tally, {DeliveryState::Error, DeliveryState::Sending});
}

} // namespace

bool readyToSend(const Context& ctx, const Arguments& args, std::string& password) {
    // A dry run sends nothing, so neither a password nor settings are needed, and `password` stays
    // empty.
    if (args.dryRun) return true;
#ifndef TUK_HAVE_SMTP
    (void)ctx, (void)password;
    problem("--send is not available in this build: it was made without libcurl");
    return false;
#else
    std::string error;
    password = smtpPassword(args.passwordFile, error);
    // Raised as soon as a password exists, even if the settings check below fails; main's Forget
    // guard calls forgetPassword on every return.
    holdingSecret(!password.empty());
    if (!error.empty()) {
        problem(error);
        return false;
    }
    // The settings are checked together with the "mittente" option.
    const std::string why = smtpSettingsProblem(smtpSettings(ctx, password), ctx.options.text("mittente"));
    if (!why.empty()) problem(why);
    return why.empty();
#endif
}

int registerComposedRun(Context& ctx, const RunResult& run, const std::string& kindCode) {
    const RunRegister made = registerRun(ctx, run, kindCode, false);
    for (const std::string& p : made.problems)
        problem(p);
    // An empty register file name means no register was to be written and gives 0; only a named
    // register that was not written gives 1.
    return made.reg.file.empty() || made.written ? 0 : 1;
}

int sendComposedRun(Context& ctx, const Arguments& args, const RunResult& run, const std::string& kindCode,
                    const std::string& password) {
    const RunRegister made = registerRun(ctx, run, kindCode, true);
    for (const std::string& p : made.problems)
        problem(p);
    // Unlike registerComposedRun, an unwritten register here always gives 1 before any letter is
    // sent or listed.
    if (!made.written) return 1;
    Tally tally;
    if (args.dryRun)
        list(made.reg, tally);
    else
        send(ctx, args, made.reg.file, kindCode, password, tally);
    return sendSummary(tally);
}

int sendRunFolder(Context& ctx, const Arguments& args, const std::string& password) {
    const std::vector<std::string> registers = folderRegisters(args.sendFolder);
    if (registers.empty()) return 1;
    Tally tally;
    for (const std::string& file : registers) {
        if (args.dryRun) {
            // A dry run reads and lists each register; an unreadable one marks the tally failed,
            // and the rest are still listed.
            const RegisterRead read = readRegister(file);
            if (read.status == RegisterStatus::Read) {
                list(read.reg, tally);
            } else {
                for (const std::string& p : read.problems)
                    problem(p);
                tally.failed = true;
            }
            continue;
        }
        // The kind code comes from the register file's name through registerKind.
        send(ctx, args, file, registerKind(file), password, tally);
        // Only a send that left serverDown set stops the loop; other failures go on to the next
        // register.
        if (tally.serverDown) break;
    }
    return sendSummary(tally);
}

int printRunFolder(Context& ctx, const Arguments& args) {
    const std::vector<std::string> registers = folderRegisters(args.print);
    if (registers.empty()) return 1;
    // Stays 0 unless a register cannot be read or its print file cannot be made; each such
    // register is skipped and the rest go on.
    int status = 0;
    for (const std::string& file : registers) {
        const RegisterRead read = readRegister(file);
        if (read.status != RegisterStatus::Read) {
            for (const std::string& p : read.problems)
                problem(p);
            status = 1;
            continue;
        }
        const PrintFile print = makeLoggedPrintFile(ctx, read.reg);
        if (!print.ok) {
            for (const std::string& p : print.problems)
                problem(p);
            status = 1;
            continue;
        }
        // A register with no paper letters is reported by its file name and is not a failure.
        if (print.letters == 0) {
            std::cout << terminalText(soloFILE(file)) << ": nessuna lettera da stampare\n";
            continue;
        }
        std::cout << terminalText(print.file) << ": " << print.letters << " lettere, " << print.pages
                  << " pagine\n";
    }
    return status;
}

} // namespace tuk::batch
