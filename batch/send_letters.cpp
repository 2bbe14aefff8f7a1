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
#ifdef TUK_HAVE_SMTP
#include "delivery/smtp_mailer.h"
#endif

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

namespace tuk::batch {

namespace {

namespace fs = std::filesystem;

constexpr DeliveryState kStates[] = {
    DeliveryState::ToSend,       DeliveryState::Sending,   DeliveryState::Sent,
    DeliveryState::Accepted,     DeliveryState::Delivered, DeliveryState::NotAccepted,
    DeliveryState::NotDelivered, DeliveryState::Error,     DeliveryState::Paper};

// What the registers of one command came to.
struct Tally {
    std::map<DeliveryState, size_t> states;
    bool failed = false;     // a register could not be used, or a sending run ended early
    bool serverDown = false; // no further register is tried

    void add(const Register& reg) {
        for (const RegisterRow& row : reg.rows)
            ++states[row.state];
    }
};

void problem(const std::string& text) {
    std::cerr << "tuk-spoolbatch: " << terminalText(text) << "\n";
}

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
    for (const auto& [state, count] : report.states)
        tally.states[state] += count;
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

// One line per state that a letter has, in the states' order; the exit status.
int summary(const Tally& tally) {
    for (DeliveryState s : kStates)
        if (tally.states.count(s)) std::cout << stateWord(s) << ": " << tally.states.at(s) << "\n";
    const bool lettersFailed =
        tally.states.count(DeliveryState::Error) || tally.states.count(DeliveryState::Sending);
    return tally.failed || lettersFailed ? 1 : 0;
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
        return summary(tally);
    }
    if (!writeRegister(reg)) {
        problem("cannot write the delivery register " + reg.file);
        return 1;
    }
    ctx.logWRITE("    pdfINVIO registro degli invii [" + reg.file + "]");
    send(ctx, reg.file, kindCode, password, tally);
    return summary(tally);
}

int sendRunFolder(Context& ctx, const Arguments& args, const std::string& password) {
    std::error_code ec;
    const fs::path folder = fs::absolute(fsPath(args.sendFolder), ec);
    std::vector<std::string> registers;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = fromFsPath(entry.path().filename());
        if (name.ends_with("_invii.csv") && entry.is_regular_file())
            registers.push_back(fromFsPath(entry.path()));
    }
    if (ec || registers.empty()) {
        problem(ec ? "cannot read the folder " + args.sendFolder
                   : "no delivery register (*_invii.csv) in " + args.sendFolder);
        return 1;
    }
    std::sort(registers.begin(), registers.end());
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
    return summary(tally);
}

} // namespace tuk::batch
