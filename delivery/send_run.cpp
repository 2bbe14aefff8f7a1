/*
 * Sends the letters of a delivery register one message at a time. sendLetters checks the kind and
 * the sender, takes the register's lock and reads the register. It then marks any letters chosen
 * for resending and runs SendRun over the rows still to send. Finally it tallies the end states
 * into the report. SendRun writes the register just before each message and again after its
 * answer, so the file on disk shows which letter may be in flight. Per-minute waits and retry
 * pauses both poll the operator's stop request.
 */
#include "delivery/send_run.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/text.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "delivery/address_book.h"
#include "delivery/mail_address.h"
#include "delivery/mail_text.h"
#include "delivery/mailer.h"
#include "delivery/message_id.h"
#include "delivery/pacing.h"
#include "delivery/register_lock.h"

#include <algorithm>
#include <filesystem>

namespace tuk {

namespace {

// registerKind also uses this list to recognise a register whose name starts with one of these
// codes followed by an underscore.
constexpr const char* kKinds[] = {"DI", "NE", "PR"};
constexpr double kStopCheckSeconds = 0.25; // a pause looks at the stop request this often
constexpr size_t kListedFiles = 20;        // letters a message names before "e altre N"

// Names at most kListedFiles letters, each in brackets on its own CRLF line. With 23 files the
// first 20 are named and "e altre 3" ends the text. No files gives an empty string.
std::string names(const std::vector<std::string>& files) {
    std::string out;
    for (size_t i = 0; i < files.size() && i < kListedFiles; ++i)
        out += "\r\n[" + files[i] + "]";
    if (files.size() > kListedFiles) out += "\r\ne altre " + std::to_string(files.size() - kListedFiles);
    return out;
}

// One sending run over a register read whole.
class SendRun {
public:
    // `folder_` ends with a separator, so a row's file name is appended to it directly. `limit_`
    // is seeded from the register's recent sendings before any message goes.
    SendRun(Context& ctx, const SendRequest& request, Mailer& mailer, SendTimer& timer, Register& reg)
        : ctx_(ctx), req_(request), mailer_(mailer), timer_(timer), reg_(reg),
          folder_(folderWithSeparator(soloPERCORSO(request.registerFile))),
          sender_(ctx.options.text("mittente")),
          limit_(static_cast<int>(ctx.options.number("limiteMINUTO"))) {
        countRecentSends();
    }

    void run(SendReport& report);

private:
    // Next moves on to the following row. Stop ends the run's loop, and the step returning it has
    // already set `report.outcome`.
    enum class Step { Next, Stop };

    void log(const std::string& text) { ctx_.logWRITE("    pdfINVIO " + text); }
    void fail(SendReport& report, SendOutcome outcome, const std::string& problem);
    // The messages of the register that went in the last minute count against the per-minute limit, so it
    // holds across runs and processes.
    void countRecentSends();
    // Waits, looking at the stop request; false when the operator stopped meanwhile.
    bool pauseFor(double seconds);
    bool write() { return writeRegister(reg_); }
    Step sendRow(RegisterRow& row, SendReport& report);
    MailMessage message(const RegisterRow& row, const std::string& to, const DateTime& now) const;
    // The row after the server's last answer; Done, or why the run stops (`problem` tells the operator).
    SendOutcome settle(RegisterRow& row, const RegisterRow& before, const MailResult& r, SendReport& report,
                       std::string& problem);
    // Marks a letter that cannot go, without sending.
    Step refuseRow(RegisterRow& row, const std::string& why, SendReport& report);
    Step registerFailed(SendReport& report, const RegisterRow& row, const char* what);
    Step stopped(SendReport& report) {
        report.outcome = SendOutcome::Stopped;
        return Step::Stop;
    }

    Context& ctx_;
    const SendRequest& req_;
    Mailer& mailer_;
    SendTimer& timer_;
    // The register read whole; every write() rewrites all its rows.
    Register& reg_;
    std::string folder_, sender_;
    MinuteLimit limit_;
};

void SendRun::fail(SendReport& report, SendOutcome outcome, const std::string& problem) {
    report.outcome = outcome;
    report.problem = problem;
    ctx_.op.message(problem, "ERRORE!", Icon::Error);
}

// Reads each row's sending time back from its Message-ID and keeps those under a minute old. It
// replays them into `limit_` on the timer's scale: a message sent 15 s ago, with the timer at 100,
// counts as sent at 85. The descending sort feeds the oldest first.
void SendRun::countRecentSends() {
    const DateTime now = ctx_.clock.now();
    const double at = timer_.seconds();
    std::vector<double> ago;
    for (const RegisterRow& row : reg_.rows) {
        DateTime sent;
        if (row.messageId.empty() || !messageIdTime(row.messageId, sent)) continue;
        const double seconds = secondsBetween(sent, now);
        // A time later than now, or a minute old or more, is not counted.
        if (seconds >= 0 && seconds < 60) ago.push_back(seconds);
    }
    std::sort(ago.rbegin(), ago.rend());
    for (double seconds : ago)
        limit_.sent(at - seconds);
}

// Sleeps in slices of at most kStopCheckSeconds until the timer passes start plus `seconds`,
// checking for a stop before each slice. For 0.6 s the slices are 0.25, 0.25 and 0.1. A wait of
// zero or less returns true without looking at the stop request.
bool SendRun::pauseFor(double seconds) {
    const double end = timer_.seconds() + seconds;
    for (double left = seconds; left > 0; left = end - timer_.seconds()) {
        if (ctx_.op.stopRequested()) return false;
        timer_.pause(std::min(left, kStopCheckSeconds));
    }
    return true;
}

// `what` tells the operator what state the letter was left in. The message names both the register
// and the letter.
SendRun::Step SendRun::registerFailed(SendReport& report, const RegisterRow& row, const char* what) {
    fail(report, SendOutcome::RegisterFailed,
         W("Impossibile scrivere il registro degli invii: ") + W(what) + "\r\n\r\n[" + reg_.file + "]\r\n[" +
             row.file + "]");
    return Step::Stop;
}

// The refusal is written at once. If that write fails the run stops, because the disk no longer
// matches the row.
SendRun::Step SendRun::refuseRow(RegisterRow& row, const std::string& why, SendReport& report) {
    setState(row, DeliveryState::Error, ctx_.clock.now(), why);
    log("errore [" + row.file + "][" + why + "]");
    ++report.failed;
    if (write()) return Step::Next;
    fail(report, SendOutcome::RegisterFailed,
         W("Impossibile scrivere il registro degli invii") + "\r\n\r\n[" + reg_.file + "]");
    return Step::Stop;
}

// Builds the message for one try, carrying the Message-ID already written to the register for that
// try.
MailMessage SendRun::message(const RegisterRow& row, const std::string& to, const DateTime& now) const {
    MailMessage m;
    m.from = sender_;
    m.to = to;
    // The letter's own date, kept by the register; registers of older runs have none.
    const std::string date = row.date.empty() ? formatDateTime(req_.documentsDate, "dd/MM/yyyy") : row.date;
    // The subject and body come from the options of the run's kind, filled in with the row's name,
    // customer code and date.
    const MailText text = mailText(ctx_.options, req_.kindCode, {row.name, row.code, date});
    m.subject = text.subject;
    m.body = text.body;
    m.messageId = row.messageId;
    m.date = now;
    m.utcOffsetMinutes = utcOffsetMinutes(now);
    // Only PEC messages ask for a short receipt.
    m.shortReceipt = row.channel == Channel::Pec;
    m.letterFile = folder_ + row.file;
    return m;
}

SendOutcome SendRun::settle(RegisterRow& row, const RegisterRow& before, const MailResult& r,
                            SendReport& report, std::string& problem) {
    const std::string where = "[" + row.file + "][" + channelWord(row.channel) + "][" + row.address + "]";
    // A letter sent again keeps what its earlier sendings were (their Message-IDs) after the new answer.
    const size_t history = before.detail.find(kResendNote);
    const std::string detail =
        history == std::string::npos ? r.reply : r.reply + " | " + before.detail.substr(history);
    // Sent, Refused and Deferred each give a final state with the time. Uncertain only changes the
    // detail, keeping the state set before sending. LoginRefused and the server failures restore
    // the row and stop the run.
    switch (r.status) {
    case MailStatus::Sent:
        setState(row, DeliveryState::Sent, ctx_.clock.now(), detail);
        log("inviato " + where);
        ++report.sent;
        return SendOutcome::Done;
    case MailStatus::Refused:
    case MailStatus::Deferred:
        setState(row, DeliveryState::Error, ctx_.clock.now(), detail);
        log("errore " + where + "[" + r.reply + "]");
        ++report.failed;
        return SendOutcome::Done;
    case MailStatus::Uncertain:
        // The state stays the one set before sending, so on disk the letter remains "in invio".
        row.detail = "esito incerto: " + r.reply;
        log("esito incerto " + where + "[" + r.reply + "]");
        report.uncertain.push_back(row.file);
        return SendOutcome::Done;
    case MailStatus::LoginRefused:
        row = before;
        log("accesso rifiutato [" + ctx_.options.text("smtpUTENTE") + "][" + r.reply + "]");
        problem =
            W("Il server di posta ha rifiutato l'accesso:") + "\r\n\r\n" + r.reply + "\r\n\r\n" +
            W("Verificare l'utente (smtpUTENTE) e la password. L'invio è interrotto; la lettera resta da "
              "inviare:") +
            "\r\n[" + row.file + "]";
        return SendOutcome::LoginRefused;
    case MailStatus::ServerBusy:
    case MailStatus::ConnectionLost:
    case MailStatus::Unusable:
        break;
    }
    // The letter goes back to how it was before this send, and the later rows are not touched.
    row = before;
    log("server non disponibile [" + r.reply + "]");
    problem = W("Impossibile inviare con il server di posta:") + "\r\n\r\n" + r.reply + "\r\n\r\n" +
              W("L'invio è interrotto; questa lettera e le seguenti restano da inviare:") + "\r\n[" +
              row.file + "]";
    return SendOutcome::ServerFailed;
}

// Each try of a letter: the per-minute wait, then "in invio" with a new Message-ID on disk, then the message.
// Through the pauses between tries the letter is "da inviare" on disk: a stop or a kill then leaves it to
// send, never uncertain.
SendRun::Step SendRun::sendRow(RegisterRow& row, SendReport& report) {
    // A letter that is refused here is never set "in invio" and no Message-ID is made for it.
    std::string why = letterFileProblem(folder_, row.file);
    if (!why.empty()) return refuseRow(row, why, report);
    std::string to;
    if (!wireAddress(row.address, to, why)) return refuseRow(row, "indirizzo non valido: " + why, report);

    // The row as found, "da inviare". Every give-up restores it, which also drops that try's
    // Message-ID.
    const RegisterRow before = row;
    for (size_t attempt = 0;; ++attempt) {
        // waitAt gives the time still needed to respect the per-minute limit. A stop during that
        // wait leaves the row unchanged.
        if (!pauseFor(limit_.waitAt(timer_.seconds()))) return stopped(report);
        const DateTime now = ctx_.clock.now();
        // Each try gets a new Message-ID, so a receipt matches exactly one try.
        row.messageId = makeMessageId(sender_, now, row.file);
        setState(row, DeliveryState::Sending, now);
        if (!write()) {
            row = before;
            return registerFailed(report, row, "la lettera non è stata inviata");
        }
        const MailResult r = mailer_.send(message(row, to, now));
        // Every try counts against the per-minute limit, whatever the server answered.
        limit_.sent(timer_.seconds());
        const bool temporary = r.status == MailStatus::Deferred || r.status == MailStatus::ServerBusy ||
                               r.status == MailStatus::ConnectionLost;
        // With the default four pauses a letter gets up to five tries, waiting 2, 4, 8 and 16 s
        // between them. A temporary answer on the fifth try goes to settle.
        if (temporary && attempt < req_.retryPauses.size()) {
            row = before;
            if (!write()) return registerFailed(report, row, "la lettera resta \"in invio\"");
            const double pause = req_.retryPauses[attempt];
            log("nuovo tentativo tra " + std::to_string(static_cast<long long>(pause)) + " s [" + row.file +
                "][" + r.reply + "]");
            if (!pauseFor(pause)) return stopped(report);
            continue;
        }
        std::string problem;
        const SendOutcome outcome = settle(row, before, r, report, problem);
        // On disk the letter stays "in invio" when this write fails: uncertain, never resent on its own.
        if (!write()) return registerFailed(report, row, "la lettera resta \"in invio\"");
        // Any other outcome already has its operator text in `problem`, and fail shows it.
        if (outcome == SendOutcome::Done) return Step::Next;
        fail(report, outcome, problem);
        return Step::Stop;
    }
}

// First reports the rows an earlier run left "in invio", which are never resent. It then sends, in
// register order, the rows that were to send when the run began. A stop request is checked before
// each row, and progress advances after each.
void SendRun::run(SendReport& report) {
    log("[" + folder_ + "][" + soloFILE(reg_.file) + "]");
    for (size_t i : uncertainRows(reg_)) {
        report.uncertain.push_back(reg_.rows[i].file);
        log("esito incerto, non reinviato [" + reg_.rows[i].file + "]");
    }
    if (!report.uncertain.empty())
        ctx_.op.message(
            W("Queste lettere erano in invio quando un invio precedente si è interrotto: forse sono "
              "partite, forse no. Non vengono reinviate; le ricevute o il server diranno se sono "
              "arrivate.") +
                "\r\n" + names(report.uncertain),
            "ATTENZIONE!", Icon::Exclamation);

    // Indices are collected first, so the progress total is fixed and rows changed while sending
    // do not alter the list.
    std::vector<size_t> rows;
    for (size_t i = 0; i < reg_.rows.size(); ++i)
        if (toSend(reg_.rows[i])) rows.push_back(i);
    const int total = static_cast<int>(rows.size());
    ctx_.op.showPhase(Phase::Letters);
    ctx_.setProgress(0, total, 0);
    for (size_t k = 0; k < rows.size(); ++k) {
        if (ctx_.op.stopRequested()) {
            report.outcome = SendOutcome::Stopped;
            break;
        }
        ctx_.setStatusText(kPanelActivity, "invio " + std::to_string(k + 1) + " di " + std::to_string(total));
        if (sendRow(reg_.rows[rows[k]], report) == Step::Stop) break;
        ctx_.setProgressValue(static_cast<int>(k + 1));
    }
    ctx_.op.showPhase(Phase::Idle);
}

// The chosen letters back to "da inviare", each with its channel and address from the book as it is now
// (a letter the book now sends on paper becomes "carta"). False when the register could not be written.
bool markChosen(Context& ctx, Register& reg, const SendRequest& request, SendReport& report) {
    const DateTime now = ctx.clock.now();
    bool changed = false;
    for (RegisterRow& row : reg.rows) {
        // Rows the choice does not pick, or that markForResend rejects, stay as they were and are
        // not reported.
        if (!request.again.chooses(row)) continue;
        const std::string old = row.address.empty() ? channelWord(row.channel) : row.address;
        // Changes go to a copy, so a rejected row is left intact.
        RegisterRow next = row;
        if (!markForResend(next, now)) continue;
        if (request.book) {
            // The route is looked up by the row's customer code. A paper route sets the state
            // Paper, which toSend then skips.
            const Route route = request.book->route(row.code);
            next.channel = route.channel;
            next.address = route.address;
            if (route.channel == Channel::Paper) {
                setState(next, DeliveryState::Paper, now, next.detail + "; ora su carta secondo la rubrica");
            } else if (route.address != row.address) {
                next.detail += "; nuovo indirizzo " + route.address + " (prima " + old + ")";
            }
        }
        const std::string fresh = next.address.empty() ? channelWord(next.channel) : next.address;
        report.resent.push_back(row.file + ": " + old + " -> " + fresh);
        ctx.logWRITE("    pdfINVIO da inviare di nuovo [" + row.file + "][" + old + "][" + fresh + "]");
        row = std::move(next);
        changed = true;
    }
    // The register is written only when some row changed; otherwise the result is true without a
    // write.
    return !changed || writeRegister(reg);
}

} // namespace

// Picks a row by exact file name, or by a code equal to the row's after customerKey on both sides.
// With `failed` set it also picks only the three failure states.
bool ResendChoice::chooses(const RegisterRow& row) const {
    if (std::find(files.begin(), files.end(), row.file) != files.end()) return true;
    for (const std::string& code : codes)
        if (customerKey(code) == customerKey(row.code)) return true;
    return failed && (row.state == DeliveryState::Error || row.state == DeliveryState::NotAccepted ||
                      row.state == DeliveryState::NotDelivered);
}

// Rows on paper, or in any state other than "da inviare", are never sent.
bool toSend(const RegisterRow& row) {
    return row.state == DeliveryState::ToSend &&
           (row.channel == Channel::Pec || row.channel == Channel::Email);
}

bool kindSendsLetters(std::string_view kindCode) {
    return std::any_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return kindCode == k; });
}

// Only the file name is looked at, without its folder. "NE_x.csv" gives "NE", but "NEW.csv" gives
// nothing because the underscore is required.
std::string registerKind(std::string_view registerFile) {
    const std::string name = soloFILE(registerFile);
    for (const char* kind : kKinds)
        if (startsWith(name, std::string(kind) + "_")) return kind;
    return {};
}

// The lock is held until return, covering markChosen, the run and the tallies. Every refusal
// before SendRun starts leaves the register as it was read.
SendReport sendLetters(Context& ctx, const SendRequest& request, Mailer& mailer, SendTimer& timer) {
    SendReport report;
    // Records the outcome, logs that nothing was started and shows the problem to the operator.
    auto refuse = [&](SendOutcome outcome, const std::string& problem) {
        report.outcome = outcome;
        report.problem = problem;
        ctx.logWRITE("    pdfINVIO non avviato [" + request.registerFile + "]");
        ctx.op.message(problem, "ERRORE!", Icon::Error);
        return report;
    };
    if (!kindSendsLetters(request.kindCode))
        return refuse(SendOutcome::NotStarted, "Tipo di lettere senza invio per PEC o e-mail [" +
                                                   request.kindCode + "]\r\n\r\n[" + request.registerFile +
                                                   "]");
    const std::string sender = ctx.options.text("mittente");
    if (!isMailAddress(mailboxAddress(sender)))
        return refuse(SendOutcome::NotStarted,
                      "Mittente senza un indirizzo valido (mittente) [" + sender + "]");

    RegisterLock lock;
    std::string busy;
    // When another sender holds the register, `busy` carries the lock's own explanation.
    if (!lock.take(request.registerFile, ctx.clock.now(), busy)) return refuse(SendOutcome::Busy, busy);
    RegisterRead read = readRegister(request.registerFile);
    if (read.status != RegisterStatus::Read) {
        std::string problem =
            read.status == RegisterStatus::Missing
                ? "Registro degli invii non trovato\r\n\r\n[" + request.registerFile + "]"
                : W("Il registro degli invii non può essere usato:") + "\r\n" + join(read.problems, "\r\n");
        return refuse(SendOutcome::RegisterFailed, problem);
    }

    // The resend marks are written before any sending, so they stay on disk even if the run then
    // stops.
    if (!request.again.empty() && !markChosen(ctx, read.reg, request, report))
        return refuse(SendOutcome::RegisterFailed,
                      "Impossibile scrivere il registro degli invii\r\n\r\n[" + read.reg.file + "]");
    SendRun(ctx, request, mailer, timer, read.reg).run(report);
    // The states are counted over every row of the register, not only the rows this run sent.
    for (const RegisterRow& row : read.reg.rows)
        ++report.states[row.state];
    // Any outcome but Done reads "interrotto". For example, a stop after 3 sent and 1 error gives
    // "invio interrotto - 3 inviati - 1 errori".
    report.statusText =
        std::string(report.outcome == SendOutcome::Done ? "invio terminato" : "invio interrotto") + " - " +
        std::to_string(report.sent) + " inviati";
    if (report.failed) report.statusText += " - " + std::to_string(report.failed) + " errori";
    if (!report.uncertain.empty())
        report.statusText += " - " + std::to_string(report.uncertain.size()) + " incerti";
    ctx.setStatusText(kPanelActivity, report.statusText);
    if (report.outcome == SendOutcome::Stopped)
        ctx.logWRITE("    pdfINVIO lavoro interrotto dall'operatore [" + report.statusText + "]");
    else
        ctx.logWRITE("    pdfINVIO [" + report.statusText + "]");
    return report;
}

} // namespace tuk
