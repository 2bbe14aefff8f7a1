/*
 * Reads the PEC receipts of a run's letters and moves their states in the delivery register.
 * readReceipts takes the register lock, reads the register and runs a ReceiptsRun over it, writing
 * the register back only when a state changed. For each row that awaits receipts, the run asks the
 * mailbox for messages by Message-ID, parses each one and proves it through the verifier. Proven
 * receipts are saved beside the letter and may move its state; unproven ones are saved under
 * non-verificata names. After every row has been read, a deadline marks PEC letters still waiting
 * as not delivered.
 */
#include "delivery/receipts_run.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "delivery/imap_settings.h"
#include "delivery/mail_address.h"
#include "delivery/mailbox.h"
#include "delivery/message_id.h"
#include "delivery/receipt_signature.h"
#include "delivery/register_lock.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace tuk {

namespace {

// saveReceipt tries names 1 to kMaxCopies and gives up with Failed past them.
constexpr int kMaxCopies = 1000; // receipt files of one kind beside one letter

// How far on a state is: a receipt moves a letter only further on.
int rank(DeliveryState s) {
    // Error ranks with Sent, so an acceptance still moves an errored letter on. NotAccepted and
    // NotDelivered share 4, and Delivered at 5 overrides either. Paper gets -1, which
    // stateAfterReceipt reads as a state that never moves.
    switch (s) {
    case DeliveryState::ToSend:
        return 0;
    case DeliveryState::Sending:
        return 1;
    case DeliveryState::Sent:
    case DeliveryState::Error:
        return 2;
    case DeliveryState::Accepted:
        return 3;
    case DeliveryState::NotAccepted:
    case DeliveryState::NotDelivered:
        return 4;
    case DeliveryState::Delivered:
        return 5;
    case DeliveryState::Paper:
        break;
    }
    return -1;
}

// The state a receipt of the kind tells; false for one that tells none.
bool kindState(ReceiptKind k, DeliveryState& out) {
    switch (k) {
    case ReceiptKind::Acceptance:
        out = DeliveryState::Accepted;
        return true;
    case ReceiptKind::NonAcceptance:
        out = DeliveryState::NotAccepted;
        return true;
    case ReceiptKind::Delivery:
        out = DeliveryState::Delivered;
        return true;
    case ReceiptKind::DeliveryError:
    case ReceiptKind::Virus:
        out = DeliveryState::NotDelivered;
        return true;
    case ReceiptKind::DeliveryWarning: // the provider still tries: a warning, no outcome yet
    case ReceiptKind::TakenInCharge:
        break;
    }
    return false;
}

// The kinds whose error text take adds to the state's detail. A warning is among them even though
// kindState gives it no state.
bool failure(ReceiptKind k) {
    return k == ReceiptKind::NonAcceptance || k == ReceiptKind::DeliveryError ||
           k == ReceiptKind::DeliveryWarning || k == ReceiptKind::Virus;
}

// "dd/MM/yyyy hh:mm:ss" of a register.
bool parseRegisterTime(std::string_view t, DateTime& out) {
    DateTime d;
    // The date is the first 10 characters; hours, minutes and seconds are the two digits at
    // offsets 11, 14 and 17 (at = 11 + f*3). The characters between them are not checked.
    if (t.size() != 19 || !parseDayMonthYear(t.substr(0, 10), d)) return false;
    int v[3] = {};
    for (int f = 0; f < 3; ++f) {
        const size_t at = 11 + static_cast<size_t>(f) * 3;
        if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return false;
        v[f] = (t[at] - '0') * 10 + (t[at + 1] - '0');
    }
    d.hour = v[0];
    d.minute = v[1];
    d.second = v[2];
    out = d;
    return true;
}

// When the letter's message went: the moment its Message-ID holds, else its last change.
bool sentAt(const RegisterRow& row, DateTime& out) {
    // A Message-ID that messageIdTime can read wins; the register time is the fallback.
    return messageIdTime(row.messageId, out) || parseRegisterTime(row.time, out);
}

enum class Saved { New, Already, Failed };

// The receipt's bytes beside the letter under the first of its names (receiptFile of the kind, else
// unverifiedFile) that is free or holds them already.
Saved saveReceipt(const std::string& folder, const std::string& letter, const ReceiptKind* kind,
                  const std::string& raw, std::string& name) {
    // A free name is written. A taken name holding the same bytes means the receipt was saved
    // before, so reading it again saves it once. A name holding other bytes moves on to the next
    // n.
    for (int n = 1; n <= kMaxCopies; ++n) {
        name = kind ? receiptFile(letter, *kind, n) : unverifiedFile(letter, n);
        std::error_code ec;
        // An error from exists does not count as free: the name is compared by reading it instead,
        // and if that fails too the next n is tried.
        if (!std::filesystem::exists(fsPath(folder + name), ec) && !ec)
            return writeFileDurably(folder + name, raw) ? Saved::New : Saved::Failed;
        std::string existing;
        if (readWholeFile(folder + name, existing) && existing == raw) return Saved::Already;
    }
    return Saved::Failed;
}

class ReceiptsRun {
public:
    ReceiptsRun(Context& ctx, const ReceiptsRequest& request, Mailbox& mailbox, Register& reg)
        : ctx_(ctx), req_(request), mailbox_(mailbox), reg_(reg),
          folder_(folderWithSeparator(soloPERCORSO(request.registerFile))) {}

    void run(ReceiptsReport& report);

private:
    void log(const std::string& text) { ctx_.logWRITE("    pdfRICEVUTE " + text); }
    void fail(ReceiptsReport& report, ReceiptsOutcome outcome, const std::string& problem);
    // The receipts of one letter; false when the run stops.
    bool readRow(RegisterRow& row, ReceiptsReport& report);
    // A proven receipt of the letter: saved, and its state moved on. False when it could not be saved.
    bool take(RegisterRow& row, const Daticert& receipt, const std::string& raw, ReceiptsReport& report);
    // A receipt that proves nothing: saved apart and named. False when it could not be saved.
    bool keepUnproven(RegisterRow& row, const std::string& raw, const std::string& why,
                      ReceiptsReport& report);
    // Why the receipt does not prove what it says of the row, or "" with what its signature covers.
    std::string prove(const RegisterRow& row, const std::string& raw, Daticert& out) const;
    void mailboxFailed(const MailboxResult& r, ReceiptsReport& report);
    void applyDeadline(ReceiptsReport& report);
    void moveTo(RegisterRow& row, DeliveryState state, const std::string& detail, ReceiptsReport& report);

    Context& ctx_;
    const ReceiptsRequest& req_;
    Mailbox& mailbox_;
    Register& reg_;
    std::string folder_;
    // Holds addresses of rows in reg_.rows, which the run never resizes, so changed counts each
    // row once however often it moves.
    std::set<const RegisterRow*> moved_; // rows whose state this run changed
};

void ReceiptsRun::fail(ReceiptsReport& report, ReceiptsOutcome outcome, const std::string& problem) {
    report.outcome = outcome;
    report.problem = problem;
    // Only records and shows the problem; callers stop by returning false.
    ctx_.op.message(problem, "ERRORE!", Icon::Error);
}

void ReceiptsRun::moveTo(RegisterRow& row, DeliveryState state, const std::string& detail,
                         ReceiptsReport& report) {
    setState(row, state, ctx_.clock.now(), detail);
    // insert reports a first change only, so a row moved by a receipt and then by the deadline
    // adds one to changed.
    if (moved_.insert(&row).second) ++report.changed;
    log(std::string(stateWord(state)) + " [" + row.file + "][" + channelWord(row.channel) + "][" +
        row.address + "][" + detail + "]");
}

std::string ReceiptsRun::prove(const RegisterRow& row, const std::string& raw, Daticert& out) const {
    if (!req_.verifier) return "nessun certificato dei gestori PEC (certificatiPEC) con cui verificarla";
    std::string why;
    if (!req_.verifier->verify(raw, out, why)) return why;
    // Both Message-IDs go through messageIdKey before comparing, as readRow does with the search
    // key.
    if (messageIdKey(out.msgid) != messageIdKey(row.messageId))
        return "la firma certifica un altro messaggio [" + out.msgid + "]";
    // The certified sender must be the configured "mittente", compared as mailbox addresses
    // without regard to case.
    if (!equalsNoCase(mailboxAddress(out.sender), mailboxAddress(ctx_.options.text("mittente"))))
        return "la firma certifica un altro mittente [" + out.sender + "]";
    // Only a delivery receipt is tied to the recipient: its "consegna" must equal the row's
    // address in wire form. A row address that wireAddress cannot convert refuses the receipt.
    if (out.kind == ReceiptKind::Delivery) {
        std::string wire;
        if (!wireAddress(row.address, wire, why) || !equalsNoCase(mailboxAddress(out.delivery), wire))
            return "la firma certifica la consegna a un altro indirizzo [" + out.delivery + "]";
    }
    return {};
}

bool ReceiptsRun::keepUnproven(RegisterRow& row, const std::string& raw, const std::string& why,
                               ReceiptsReport& report) {
    std::string name;
    // A null kind picks unverifiedFile names, kept apart from the names of proven receipts.
    const Saved saved = saveReceipt(folder_, row.file, nullptr, raw, name);
    if (saved == Saved::Failed) {
        log("ricevuta non salvata [" + row.file + "][non verificata][" + name + "]");
        fail(report, ReceiptsOutcome::SaveFailed,
             W("Impossibile salvare la ricevuta accanto alla lettera") + "\r\n\r\n[" + folder_ + name + "]");
        return false;
    }
    // An unverified receipt saved on an earlier run is not listed again.
    if (saved == Saved::New) {
        report.unverified.push_back(name + " [" + why + "]");
        log("ricevuta non verificata [" + row.file + "][" + name + "][" + why + "]");
    }
    return true;
}

bool ReceiptsRun::take(RegisterRow& row, const Daticert& receipt, const std::string& raw,
                       ReceiptsReport& report) {
    // receipts counts every proven receipt, whether saved now or before; saved counts only new
    // files.
    ++report.receipts;
    std::string name;
    switch (saveReceipt(folder_, row.file, &receipt.kind, raw, name)) {
    case Saved::Failed:
        log("ricevuta non salvata [" + row.file + "][" + receiptWord(receipt.kind) + "][" + name + "]");
        fail(report, ReceiptsOutcome::SaveFailed,
             W("Impossibile salvare la ricevuta accanto alla lettera: lo stato della lettera non cambia") +
                 "\r\n\r\n[" + folder_ + name + "]");
        // Returning here, before stateAfterReceipt, leaves the state as it was when the file could
        // not be written.
        return false;
    case Saved::New:
        ++report.saved;
        log("ricevuta [" + row.file + "][" + receiptWord(receipt.kind) + "][" + name + "]");
        // A warning is reported once, when its file is first saved; it moves no state.
        if (receipt.kind == ReceiptKind::DeliveryWarning) {
            report.warnings.push_back(row.file);
            log("preavviso di mancata consegna [" + row.file + "][" + row.address + "]");
        }
        break;
    case Saved::Already:
        break;
    }
    // Saved::Already reaches this too, so a receipt saved on a run whose register write failed
    // still moves the state on a later run.
    const DeliveryState next = stateAfterReceipt(row.state, receipt.kind);
    if (next == row.state) return true;
    std::string detail = receiptWord(receipt.kind);
    // Example: a DeliveryError whose errore-esteso is "casella piena" gives the detail
    // "errore-consegna: casella piena".
    if (failure(receipt.kind) && !receipt.error.empty()) detail += ": " + receipt.error;
    moveTo(row, next, detail, report);
    return true;
}

void ReceiptsRun::mailboxFailed(const MailboxResult& r, ReceiptsReport& report) {
    if (r.status == MailboxStatus::LoginRefused) {
        // imapSettings is read here only to name the user in the log.
        log("accesso rifiutato [" + imapSettings(ctx_, {}).user + "][" + r.reply + "]");
        fail(
            report, ReceiptsOutcome::LoginRefused,
            W("La casella PEC ha rifiutato l'accesso:") + "\r\n\r\n" + r.reply + "\r\n\r\n" +
                W("Verificare l'utente (imapUTENTE) e la password. La lettura delle ricevute è interrotta."));
        return;
    }
    log("casella PEC non disponibile [" + r.reply + "]");
    fail(report, ReceiptsOutcome::ServerFailed,
         W("Impossibile leggere le ricevute dalla casella PEC:") + "\r\n\r\n" + r.reply + "\r\n\r\n" +
             W("La lettura delle ricevute è interrotta."));
}

bool ReceiptsRun::readRow(RegisterRow& row, ReceiptsReport& report) {
    std::string id = messageIdKey(row.messageId);
    std::vector<uint32_t> uids;
    MailboxResult r = mailbox_.find(id, uids);
    std::vector<std::string> raws;
    // fetch is skipped when the search finds nothing, so a row without receipts is a normal,
    // successful row.
    if (r.status == MailboxStatus::Ok && !uids.empty()) r = mailbox_.fetch(uids, raws);
    if (r.status != MailboxStatus::Ok) {
        mailboxFailed(r, report);
        return false;
    }
    // Both bounds are kept in case fetch returns fewer bodies than there are UIDs.
    for (size_t i = 0; i < uids.size() && i < raws.size(); ++i) {
        if (raws[i].empty()) continue; // gone since it was found
        Receipt receipt;
        std::string why;
        if (!parseReceipt(raws[i], receipt, why)) {
            // Left in the mailbox as it is; the operator may look at it there.
            const std::string named = row.file + " [UID " + std::to_string(uids[i]) + "][" + why + "]";
            report.unreadable.push_back(named);
            log("ricevuta non leggibile [" + row.file + "][UID " + std::to_string(uids[i]) + "][" + why +
                "]");
            continue;
        }
        // The mailbox found it by a part of the header: only a receipt of this very message counts.
        if (messageIdKey(receipt.reference) != id) continue;
        Daticert proven;
        const std::string unproven = prove(row, raws[i], proven);
        // Unproven receipts never move the state; they are only saved and listed.
        const bool kept = unproven.empty() ? take(row, proven, raws[i], report)
                                           : keepUnproven(row, raws[i], unproven, report);
        // A failed save ends the whole run, and with it the deadline check.
        if (!kept) return false;
    }
    return true;
}

void ReceiptsRun::applyDeadline(ReceiptsReport& report) {
    const DateTime now = ctx_.clock.now();
    // deliveryHours in seconds. With %g the detail shows 24 as "24" and 1.5 as "1.5".
    const double limit = req_.deliveryHours * 3600;
    char hours[32];
    std::snprintf(hours, sizeof hours, "%g", req_.deliveryHours);
    for (RegisterRow& row : reg_.rows) {
        // NotDelivered rows are not waiting, so the deadline moves a row once; non-PEC and Paper
        // rows are skipped.
        const bool waiting = row.state == DeliveryState::Sending || row.state == DeliveryState::Sent ||
                             row.state == DeliveryState::Accepted;
        DateTime sent;
        // A row with no readable sending time is not timed out.
        if (row.channel != Channel::Pec || !waiting || !sentAt(row, sent)) continue;
        // Example: deliveryHours 24 and a letter sent 25 hours ago give 90000 >= 86400 seconds, so
        // the row becomes NotDelivered.
        if (secondsBetween(sent, now) < limit) continue;
        moveTo(row, DeliveryState::NotDelivered,
               std::string("nessuna ricevuta di consegna entro ") + hours + " ore", report);
    }
}

void ReceiptsRun::run(ReceiptsReport& report) {
    log("[" + folder_ + "][" + soloFILE(reg_.file) + "]");
    std::vector<size_t> rows;
    for (size_t i = 0; i < reg_.rows.size(); ++i)
        if (awaitsReceipts(reg_.rows[i])) rows.push_back(i);
    const int total = static_cast<int>(rows.size());
    ctx_.op.showPhase(Phase::Letters);
    ctx_.setProgress(0, total, 0);
    bool complete = true;
    // The loop also ends when readRow returns false; fail has then set the outcome.
    for (size_t k = 0; k < rows.size() && complete; ++k) {
        // The stop request is checked before each row, not while a row is read.
        if (ctx_.op.stopRequested()) {
            report.outcome = ReceiptsOutcome::Stopped;
            complete = false;
            break;
        }
        ctx_.setStatusText(kPanelActivity,
                           "ricevute " + std::to_string(k + 1) + " di " + std::to_string(total));
        complete = readRow(reg_.rows[rows[k]], report);
        ctx_.setProgressValue(static_cast<int>(k + 1));
    }
    // Only a mailbox read whole tells that a delivery receipt is missing.
    if (complete) applyDeadline(report);
    ctx_.op.showPhase(Phase::Idle);
}

} // namespace

bool awaitsReceipts(const RegisterRow& row) {
    // Only PEC rows with a usable Message-ID can be searched for.
    if (row.channel != Channel::Pec || messageIdKey(row.messageId).empty()) return false;
    switch (row.state) {
    case DeliveryState::Sending:
    case DeliveryState::Sent:
    case DeliveryState::Accepted:
    // NotDelivered still awaits receipts, since a later delivery receipt ranks higher and moves
    // the row to Delivered.
    case DeliveryState::NotDelivered:
        return true;
    default:
        return false;
    }
}

DeliveryState stateAfterReceipt(DeliveryState current, ReceiptKind kind) {
    DeliveryState told;
    // Example: Accepted with a Delivery receipt gives Delivered, as 5 is above 3. Delivered with a
    // NonAcceptance receipt stays Delivered, as 4 is below 5.
    if (!kindState(kind, told) || rank(current) < 0) return current;
    return rank(told) > rank(current) ? told : current;
}

namespace {

std::string besideLetter(const std::string& letterFile, const std::string& tag, int n) {
    std::string base = soloFILE(letterFile);
    // Example: "Lettera.PDF" with tag "consegna" and n 2 gives "Lettera.consegna.2.eml". The
    // ".pdf" is dropped whatever its case, and only the file part of the letter's name is kept.
    if (endsWith(toLower(base), ".pdf")) base.resize(base.size() - 4);
    base += "." + tag;
    if (n > 1) base += "." + std::to_string(n);
    return base + ".eml";
}

} // namespace

std::string receiptFile(const std::string& letterFile, ReceiptKind kind, int n) {
    return besideLetter(letterFile, receiptFileTag(kind), n);
}

std::string unverifiedFile(const std::string& letterFile, int n) {
    // The counter goes into the tag and n is passed as 1, so the first copy is
    // "<letter>.non-verificata.1.eml".
    return besideLetter(letterFile, "non-verificata." + std::to_string(n), 1);
}

ReceiptsReport readReceipts(Context& ctx, const ReceiptsRequest& request, Mailbox& mailbox) {
    ReceiptsReport report;
    // Used only before any row is read; it logs that the run never started.
    auto refuse = [&](ReceiptsOutcome outcome, const std::string& problem) {
        report.outcome = outcome;
        report.problem = problem;
        ctx.logWRITE("    pdfRICEVUTE non avviato [" + request.registerFile + "]");
        ctx.op.message(report.problem, "ERRORE!", Icon::Error);
        return report;
    };
    RegisterLock lock;
    std::string busy;
    // The lock object lives until readReceipts returns, covering the read, the run and the write
    // of the register.
    if (!lock.take(request.registerFile, ctx.clock.now(), busy)) return refuse(ReceiptsOutcome::Busy, busy);
    RegisterRead read = readRegister(request.registerFile);
    if (read.status != RegisterStatus::Read)
        return refuse(ReceiptsOutcome::RegisterFailed,
                      read.status == RegisterStatus::Missing
                          ? "Registro degli invii non trovato\r\n\r\n[" + request.registerFile + "]"
                          : W("Il registro degli invii non può essere usato:") + "\r\n" +
                                join(read.problems, "\r\n"));

    ReceiptsRun(ctx, request, mailbox, read.reg).run(report);
    // Without a change nothing is written. After a failed write the saved receipt files stay, and
    // a later run finds them as already saved and still moves the states.
    if (report.changed && !writeRegister(read.reg)) {
        report.outcome = ReceiptsOutcome::RegisterFailed;
        report.problem = W("Impossibile scrivere il registro degli invii: le ricevute lette restano salvate "
                           "accanto alle lettere e nella casella PEC") +
                         "\r\n\r\n[" + read.reg.file + "]";
        ctx.op.message(report.problem, "ERRORE!", Icon::Error);
    }
    // states counts every row of the register, not only the rows that were read.
    for (const RegisterRow& row : read.reg.rows)
        ++report.states[row.state];
    // Any outcome other than Done, a failed register write included, is shown as interrupted.
    report.statusText = std::string(report.outcome == ReceiptsOutcome::Done ? "ricevute lette"
                                                                            : "lettura ricevute interrotta") +
                        " - " + std::to_string(report.saved) + " nuove ricevute - " +
                        std::to_string(report.changed) + " lettere aggiornate";
    if (!report.unreadable.empty())
        report.statusText += " - " + std::to_string(report.unreadable.size()) + " non leggibili";
    if (!report.unverified.empty())
        report.statusText += " - " + std::to_string(report.unverified.size()) + " non verificate";
    if (!report.warnings.empty())
        report.statusText +=
            " - " + std::to_string(report.warnings.size()) + " preavvisi di mancata consegna";
    ctx.setStatusText(kPanelActivity, report.statusText);
    if (report.outcome == ReceiptsOutcome::Stopped)
        ctx.logWRITE("    pdfRICEVUTE lavoro interrotto dall'operatore [" + report.statusText + "]");
    else
        ctx.logWRITE("    pdfRICEVUTE [" + report.statusText + "]");
    return report;
}

} // namespace tuk
