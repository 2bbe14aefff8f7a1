#include "delivery/send_run.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/text.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "delivery/mail_address.h"
#include "delivery/mail_text.h"
#include "delivery/mailer.h"
#include "delivery/message_id.h"
#include "delivery/pacing.h"

#include <algorithm>
#include <filesystem>

namespace tuk {

namespace {

constexpr const char* kKinds[] = {"DI", "NE", "PR"};
constexpr double kStopCheckSeconds = 0.25; // a pause looks at the stop request this often
constexpr size_t kListedFiles = 20;        // letters a message names before "e altre N"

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
    SendRun(Context& ctx, const SendRequest& request, Mailer& mailer, SendTimer& timer, Register& reg)
        : ctx_(ctx), req_(request), mailer_(mailer), timer_(timer), reg_(reg),
          folder_(folderWithSeparator(soloPERCORSO(request.registerFile))),
          sender_(ctx.options.text("mittente")),
          limit_(static_cast<int>(ctx.options.number("limiteMINUTO"))) {}

    void run(SendReport& report);

private:
    enum class Step { Next, Stop };

    void log(const std::string& text) { ctx_.logWRITE("    pdfINVIO " + text); }
    void fail(SendReport& report, SendOutcome outcome, const std::string& problem);
    // Waits, looking at the stop request; false when the operator stopped meanwhile.
    bool pauseFor(double seconds);
    bool write() { return writeRegister(reg_); }
    Step sendRow(RegisterRow& row, SendReport& report);
    MailMessage message(const RegisterRow& row, const DateTime& now) const;
    // The row after the server's answer; Done, or why the run stops (`problem` tells the operator).
    SendOutcome settle(RegisterRow& row, const RegisterRow& before, const MailResult& r, SendReport& report,
                       std::string& problem);
    MailResult sendWithRetries(const MailMessage& message, const RegisterRow& row, bool& stopped);
    // Marks a letter that cannot go, without sending.
    Step refuseRow(RegisterRow& row, const std::string& why, SendReport& report);

    Context& ctx_;
    const SendRequest& req_;
    Mailer& mailer_;
    SendTimer& timer_;
    Register& reg_;
    std::string folder_, sender_;
    MinuteLimit limit_;
};

void SendRun::fail(SendReport& report, SendOutcome outcome, const std::string& problem) {
    report.outcome = outcome;
    report.problem = problem;
    ctx_.op.message(problem, "ERRORE!", Icon::Error);
}

bool SendRun::pauseFor(double seconds) {
    const double end = timer_.seconds() + seconds;
    for (double left = seconds; left > 0; left = end - timer_.seconds()) {
        if (ctx_.op.stopRequested()) return false;
        timer_.pause(std::min(left, kStopCheckSeconds));
    }
    return true;
}

SendRun::Step SendRun::refuseRow(RegisterRow& row, const std::string& why, SendReport& report) {
    setState(row, DeliveryState::Error, ctx_.clock.now(), why);
    log("errore [" + row.file + "][" + why + "]");
    ++report.failed;
    if (write()) return Step::Next;
    fail(report, SendOutcome::RegisterFailed,
         W("Impossibile scrivere il registro degli invii") + "\r\n\r\n[" + reg_.file + "]");
    return Step::Stop;
}

MailResult SendRun::sendWithRetries(const MailMessage& message, const RegisterRow& row, bool& stopped) {
    for (size_t attempt = 0;; ++attempt) {
        MailResult r = mailer_.send(message);
        limit_.sent(timer_.seconds());
        const bool temporary = r.status == MailStatus::Deferred || r.status == MailStatus::ConnectionLost;
        if (!temporary || attempt >= req_.retryPauses.size()) return r;
        const double pause = req_.retryPauses[attempt];
        log("nuovo tentativo tra " + std::to_string(static_cast<long long>(pause)) + " s [" + row.file +
            "][" + r.reply + "]");
        if (!pauseFor(pause) || !pauseFor(limit_.waitAt(timer_.seconds()))) {
            stopped = true;
            return r;
        }
    }
}

MailMessage SendRun::message(const RegisterRow& row, const DateTime& now) const {
    MailMessage m;
    m.from = sender_;
    m.to = row.address;
    const MailText text = mailText(ctx_.options, req_.kindCode, {row.name, row.code, req_.documentsDate});
    m.subject = text.subject;
    m.body = text.body;
    m.messageId = row.messageId;
    m.date = now;
    m.utcOffsetMinutes = utcOffsetMinutes(now);
    m.shortReceipt = row.channel == Channel::Pec;
    m.letterFile = folder_ + row.file;
    return m;
}

SendOutcome SendRun::settle(RegisterRow& row, const RegisterRow& before, const MailResult& r,
                            SendReport& report, std::string& problem) {
    const std::string where = "[" + row.file + "][" + channelWord(row.channel) + "][" + row.address + "]";
    switch (r.status) {
    case MailStatus::Sent:
        setState(row, DeliveryState::Sent, ctx_.clock.now(), r.reply);
        log("inviato " + where);
        ++report.sent;
        return SendOutcome::Done;
    case MailStatus::Refused:
    case MailStatus::Deferred:
        setState(row, DeliveryState::Error, ctx_.clock.now(), r.reply);
        log("errore " + where + "[" + r.reply + "]");
        ++report.failed;
        return SendOutcome::Done;
    case MailStatus::Uncertain:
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
    case MailStatus::ConnectionLost:
    case MailStatus::Unusable:
        break;
    }
    row = before;
    log("server non disponibile [" + r.reply + "]");
    problem = W("Impossibile inviare con il server di posta:") + "\r\n\r\n" + r.reply + "\r\n\r\n" +
              W("L'invio è interrotto; la lettera resta da inviare:") + "\r\n[" + row.file + "]";
    return SendOutcome::ServerFailed;
}

SendRun::Step SendRun::sendRow(RegisterRow& row, SendReport& report) {
    std::error_code ec;
    if (!isMailAddress(row.address)) return refuseRow(row, "indirizzo non valido", report);
    if (!std::filesystem::is_regular_file(fsPath(folder_ + row.file), ec))
        return refuseRow(row, "lettera non trovata", report);

    // The per-minute wait comes before the letter is "in invio": a stop or a kill meanwhile leaves it to
    // send.
    if (!pauseFor(limit_.waitAt(timer_.seconds()))) {
        report.outcome = SendOutcome::Stopped;
        return Step::Stop;
    }
    const RegisterRow before = row;
    const DateTime now = ctx_.clock.now();
    row.messageId = makeMessageId(sender_, now, row.file);
    setState(row, DeliveryState::Sending, now);
    if (!write()) {
        row = before;
        fail(report, SendOutcome::RegisterFailed,
             W("Impossibile scrivere il registro degli invii: la lettera non è stata inviata") + "\r\n\r\n[" +
                 reg_.file + "]\r\n[" + row.file + "]");
        return Step::Stop;
    }

    bool stopped = false;
    const MailResult r = sendWithRetries(message(row, now), row, stopped);
    std::string problem;
    SendOutcome outcome = SendOutcome::Stopped;
    if (stopped)
        row = before; // not taken: refused for now, or never tried
    else
        outcome = settle(row, before, r, report, problem);
    if (!write()) {
        // On disk the letter stays "in invio": uncertain, never resent on its own.
        fail(report, SendOutcome::RegisterFailed,
             W("Impossibile scrivere il registro degli invii: la lettera resta \"in invio\"") + "\r\n\r\n[" +
                 reg_.file + "]\r\n[" + row.file + "]");
        return Step::Stop;
    }
    if (outcome == SendOutcome::Done) return Step::Next;
    if (outcome == SendOutcome::Stopped)
        report.outcome = outcome;
    else
        fail(report, outcome, problem);
    return Step::Stop;
}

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

} // namespace

bool toSend(const RegisterRow& row) {
    return row.state == DeliveryState::ToSend &&
           (row.channel == Channel::Pec || row.channel == Channel::Email);
}

std::string registerKind(std::string_view registerFile) {
    const std::string name = soloFILE(registerFile);
    for (const char* kind : kKinds)
        if (startsWith(name, std::string(kind) + "_")) return kind;
    return {};
}

SendReport sendLetters(Context& ctx, const SendRequest& request, Mailer& mailer, SendTimer& timer) {
    SendReport report;
    auto refuse = [&](SendOutcome outcome, const std::string& problem) {
        report.outcome = outcome;
        report.problem = problem;
        ctx.logWRITE("    pdfINVIO non avviato [" + request.registerFile + "]");
        ctx.op.message(problem, "ERRORE!", Icon::Error);
        return report;
    };
    const bool knownKind = std::any_of(std::begin(kKinds), std::end(kKinds),
                                       [&](const char* k) { return request.kindCode == k; });
    if (!knownKind)
        return refuse(SendOutcome::NotStarted, "Tipo di lettere senza invio per PEC o e-mail [" +
                                                   request.kindCode + "]\r\n\r\n[" + request.registerFile +
                                                   "]");
    const std::string sender = ctx.options.text("mittente");
    if (!isMailAddress(mailboxAddress(sender)))
        return refuse(SendOutcome::NotStarted,
                      "Mittente senza un indirizzo valido (mittente) [" + sender + "]");

    RegisterRead read = readRegister(request.registerFile);
    if (read.status != RegisterStatus::Read) {
        std::string problem =
            read.status == RegisterStatus::Missing
                ? "Registro degli invii non trovato\r\n\r\n[" + request.registerFile + "]"
                : W("Il registro degli invii non può essere usato:") + "\r\n" + join(read.problems, "\r\n");
        return refuse(SendOutcome::RegisterFailed, problem);
    }

    SendRun(ctx, request, mailer, timer, read.reg).run(report);
    for (const RegisterRow& row : read.reg.rows)
        ++report.states[row.state];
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
