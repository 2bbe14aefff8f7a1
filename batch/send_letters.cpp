#include "send_letters.h"

#include "arguments.h"
#include "batch_operator.h"
#include "common/fs_name.h"
#include "compose/run_frame.h"
#include "config/context.h"
#include "delivery/address_book.h"
#include "delivery/pacing.h"
#include "delivery/register.h"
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
    for (const RegisterRow& row : reg.rows)
        if (toSend(row))
            std::cout << terminalText(row.file) << "\t" << channelWord(row.channel) << "\t"
                      << terminalText(row.address) << "\n";
    tally.add(reg);
}

void send(Context& ctx, const std::string& registerFile, const std::string& kindCode,
          const std::string& password, Tally& tally) {
#ifdef TUK_HAVE_SMTP
    const auto mailer = makeSmtpMailer(smtpSettings(ctx, password));
    SteadyTimer timer;
    const SendReport report = sendLetters(ctx, {registerFile, kindCode, ctx.dtpDATA}, *mailer, timer);
    tally.add(report.states);
    if (!report.statusText.empty()) std::cout << terminalText(report.statusText) << "\n";
    tally.failed = tally.failed || report.outcome != SendOutcome::Done;
    tally.serverDown = report.outcome == SendOutcome::Stopped ||
                       report.outcome == SendOutcome::LoginRefused ||
                       report.outcome == SendOutcome::ServerFailed;
#else
    (void)ctx, (void)registerFile, (void)kindCode, (void)password;
    tally.failed = tally.serverDown = true;
#endif
}

int sendSummary(const Tally& tally) {
    return summary(tally, {DeliveryState::Error, DeliveryState::Sending});
}

} // namespace

bool readyToSend(const Context& ctx, const Arguments& args, std::string& password) {
    if (args.dryRun) return true;
#ifndef TUK_HAVE_SMTP
    (void)ctx, (void)password;
    problem("--send is not available in this build: it was made without libcurl");
    return false;
#else
    std::string error;
    password = smtpPassword(args.passwordFile, error);
    if (!error.empty()) {
        problem(error);
        return false;
    }
    const std::string why = smtpSettingsProblem(smtpSettings(ctx, password), ctx.options.text("mittente"));
    if (!why.empty()) problem(why);
    return why.empty();
#endif
}

int sendComposedRun(Context& ctx, const Arguments& args, const RunResult& run, const std::string& kindCode,
                    const std::string& password) {
    const AddressBookRead book = readAddressBook(addressBookFile(ctx));
    if (!book.ok) {
        problem(book.error);
        return 1;
    }
    for (const BookLine& line : book.notes)
        problem(line.text());
    for (const BookLine& line : book.badLines)
        problem(line.text());
    const Register reg = planDelivery(run, book.book);
    Tally tally;
    if (args.dryRun) {
        list(reg, tally);
        return sendSummary(tally);
    }
    if (!writeRegister(reg)) {
        problem("cannot write the delivery register " + reg.file);
        return 1;
    }
    ctx.logWRITE("    pdfINVIO registro degli invii [" + reg.file + "]");
    send(ctx, reg.file, kindCode, password, tally);
    return sendSummary(tally);
}

int sendRunFolder(Context& ctx, const Arguments& args, const std::string& password) {
    const std::vector<std::string> registers = folderRegisters(args.sendFolder);
    if (registers.empty()) return 1;
    Tally tally;
    for (const std::string& file : registers) {
        if (args.dryRun) {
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
        send(ctx, file, registerKind(file), password, tally);
        if (tally.serverDown) break;
    }
    return sendSummary(tally);
}

} // namespace tuk::batch
