// Delivery of the per-document letters from the window: the "recapiti" tab with the register of a run, and
// the commands "invia", "ricevute" and "stampa carta" of DIFFIDE, NEGOZIAZIONI and PREAVVISI.

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "config/file_helpers.h"
#include "delivery/address_book.h"
#include "delivery/imap_settings.h"
#include "delivery/pacing.h"
#include "delivery/print_file.h"
#include "delivery/receipt_signature.h"
#include "delivery/receipts_run.h"
#include "delivery/run_register.h"
#include "delivery/send_run.h"
#include "delivery/smtp_settings.h"
#include "main_window.h"
#include "password_store.h"
#include "qt_text.h"
#include "register_model.h"
#include "tab_strip.h"
#ifdef TUK_HAVE_SMTP
#include "delivery/smtp_mailer.h"
#endif
#ifdef TUK_HAVE_IMAP
#include "delivery/imap_mailbox.h"
#endif

#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <filesystem>

namespace tuk::ui {

namespace {

bool sendsLetters(const KindRow& kind) {
    return kindSendsLetters(kind.code);
}

// Returns the non-legacy kind whose code matches, or null when there is none.
const KindRow* kindOfCode(const std::string& code) {
    for (const KindRow& kind : kindRows())
        if (code == kind.code && !kind.legacy) return &kind;
    return nullptr;
}

#ifdef TUK_HAVE_SMTP
// The password store's key: the protocol, user and server, so SMTP and IMAP passwords of one user
// are kept apart.
QString smtpAccount(const SmtpSettings& s) {
    return "smtp " + qs(s.user) + "@" + qs(s.url);
}
#endif

#ifdef TUK_HAVE_IMAP
// Same key shape as smtpAccount, with the "imap" prefix.
QString imapAccount(const ImapSettings& s) {
    return "imap " + qs(s.user) + "@" + qs(s.url);
}
#endif

size_t lettersToSend(const Register& reg) {
    return static_cast<size_t>(std::count_if(reg.rows.begin(), reg.rows.end(), toSend));
}

// "1 lettera", "12 lettere".
std::string lettersWord(size_t n) {
    return std::to_string(n) + (n == 1 ? " lettera" : " lettere");
}

} // namespace

// The register model sits behind a proxy that sorts case-insensitively by kSortRole. The view is a
// child of the tab strip and stays hidden until the recipients tab is chosen. It is read-only and
// selects whole rows, several at a time. Its context menu holds only the resend action.
void MainWindow::buildDeliveryView() {
    sendModel_ = new RegisterModel(this);
    sendProxy_ = new QSortFilterProxyModel(this);
    sendProxy_->setSourceModel(sendModel_);
    sendProxy_->setSortRole(RegisterModel::kSortRole);
    sendProxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    lvwSEND_ = new QTreeView(tGEN_);
    lvwSEND_->setObjectName("lvwSEND");
    lvwSEND_->setRootIsDecorated(false);
    lvwSEND_->setUniformRowHeights(true);
    lvwSEND_->setAlternatingRowColors(false);
    lvwSEND_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwSEND_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwSEND_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwSEND_->setModel(sendProxy_);
    lvwSEND_->setSortingEnabled(true);
    lvwSEND_->sortByColumn(-1, Qt::AscendingOrder); // the register's own order until a header is clicked
    lvwSEND_->setContextMenuPolicy(Qt::CustomContextMenu);
    lvwSEND_->hide();
    resendAction_ = new QAction(QString::fromUtf8("invia di &nuovo"), this);
    resendAction_->setObjectName("sendAGAIN");
    connect(resendAction_, &QAction::triggered, this, &MainWindow::resendSelected);
    connect(lvwSEND_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(resendAction_);
        // Recomputed each time the menu opens, so it follows the current selection.
        resendAction_->setEnabled(!selectedRegisterRows().empty());
        menu.exec(lvwSEND_->viewport()->mapToGlobal(at));
    });
}

// For each of the first kKinds kinds that send letters, connects the actions named prefix+"SEND",
// "RECEIPTS" and "PAPER" to their handlers. The lambdas keep a pointer to the row in kindRows().
void MainWindow::wireDelivery() {
    for (const KindRow& kind : kindRows().first(kKinds)) {
        if (!sendsLetters(kind)) continue;
        const std::string p = kind.commandPrefix;
        const KindRow* k = &kind;
        connect(action((p + "SEND").c_str()), &QAction::triggered, this, [this, k] { sendKind(*k); });
        connect(action((p + "RECEIPTS").c_str()), &QAction::triggered, this, [this, k] { receiptsKind(*k); });
        connect(action((p + "PAPER").c_str()), &QAction::triggered, this, [this, k] { paperKind(*k); });
    }
}

// Fetches the kind's register, possibly by asking for a file, then shows it on the recipients tab.
// When null is returned, the tab is left unchanged.
Register* MainWindow::shownKindRegister(const KindRow& kind, bool choose) {
    Register* reg = kindRegister(kind, choose);
    if (!reg) return nullptr;
    showRegister(kind.code);
    selectTab(kRecipientsTab);
    return reg;
}

// Returns false when the address book cannot be read; deliveryBook has already shown the error.
// Otherwise every row is routed by the book and the register is redisplayed.
bool MainWindow::routeByBook(const KindRow& kind, Register& reg) {
    const std::optional<AddressBook> book = deliveryBook();
    if (!book) return false;
    routeRows(reg, *book);
    showRegister(kind.code);
    return true;
}

// Maps the selected rows through the sort proxy to register rows, then sorts them ascending. For
// example, with a reversed header sort over 3 rows, selecting the two top rows gives register rows
// 2 and 1, returned as {1, 2}.
std::vector<size_t> MainWindow::selectedRegisterRows() const {
    std::vector<size_t> rows;
    for (const QModelIndex& index : lvwSEND_->selectionModel()->selectedRows())
        rows.push_back(static_cast<size_t>(sendProxy_->mapToSource(index).row()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The read error is shown here, once; callers simply stop on nullopt.
std::optional<AddressBook> MainWindow::deliveryBook() {
    AddressBookRead book = readLoggedAddressBook(*ctx_);
    if (book.ok) return std::move(book.book);
    message(book.error, "Rubrica", Icon::Error, Buttons::Ok);
    return std::nullopt;
}

void MainWindow::afterRunForDelivery(const KindRow& kind, const RunResult& run) {
    // Only kinds that send letters, and runs that produced letters and name a register file, leave
    // a register. Any other run keeps the previous one.
    if (!sendsLetters(kind) || run.letters.empty() || registerFileFor(run).empty()) return;
    RunRegister made = registerRun(*ctx_, run, kind.code, false);
    // A write failure is reported only when it comes with problems to list.
    if (!made.written && !made.problems.empty())
        message(W("Il registro degli invii non è stato scritto:") + "\r\n" + join(made.problems, "\r\n"),
                "Registro degli invii", Icon::Error, Buttons::Ok);
    // Without an address book the run's plan stays in the session: "invia" routes it by the book then.
    if (made.reg.file.empty()) made.reg = planDelivery(run, AddressBook{});
    keepRegister(kind, std::move(made.reg));
}

// Replaces any earlier register of the kind and switches the shown register to it.
void MainWindow::keepRegister(const KindRow& kind, Register reg) {
    registers_[kind.code] = std::move(reg);
    showRegister(kind.code);
}

// Written registers are reread from disk first, so letters sent since are not counted; a register
// that fails to read is counted as kept in memory. Plans not yet written are counted as they
// stand.
size_t MainWindow::lettersNeverSent() {
    size_t count = 0;
    for (auto& [code, reg] : registers_) {
        if (fileESISTE(reg.file)) {
            const RegisterRead read = readRegister(reg.file);
            if (read.status == RegisterStatus::Read) reg = read.reg;
        }
        count += lettersToSend(reg);
    }
    return count;
}

void MainWindow::showRegister(const std::string& kindCode) {
    shownRegister_ = kindCode;
    const auto it = registers_.find(kindCode);
    // An unknown code shows an empty register. Columns are refitted after every show.
    sendModel_->show(it == registers_.end() ? Register{} : it->second);
    for (int c = 0; c < RegisterModel::kColumns; ++c)
        lvwSEND_->resizeColumnToContents(c);
}

// A kept plan with no file is returned as it is. A kept register with a file is reread from disk;
// if the read fails, an error is shown and null is returned, without offering a file choice. When
// nothing is kept and choose is set, the dialog filters on the kind's code followed by
// "_*_invii.csv" in the kind's output folder. The chosen register is then kept under the kind.
Register* MainWindow::kindRegister(const KindRow& kind, bool choose) {
    if (const auto it = registers_.find(kind.code); it != registers_.end()) {
        if (!fileESISTE(it->second.file)) return &it->second; // planned, not written yet
        const RegisterRead read = readRegister(it->second.file);
        if (read.status == RegisterStatus::Read) {
            it->second = read.reg;
            return &it->second;
        }
        message(W("Il registro degli invii non può essere usato:") + "\r\n" + join(read.problems, "\r\n") +
                    "\r\n\r\n[" + it->second.file + "]",
                "Registro degli invii", Icon::Error, Buttons::Ok);
        return nullptr;
    }
    if (!choose) return nullptr;
    const std::vector<std::string> chosen =
        openFiles("registro degli invii|" + std::string(kind.code) + "_*_invii.csv|",
                  "Scegli il registro degli invii", kind.outputFolder(*ctx_), false);
    if (chosen.empty()) return nullptr;
    const RegisterRead read = readRegister(chosen.front());
    if (read.status != RegisterStatus::Read) {
        message(W("Il registro degli invii non può essere usato:") + "\r\n" + join(read.problems, "\r\n") +
                    "\r\n\r\n[" + chosen.front() + "]",
                "Registro degli invii", Icon::Error, Buttons::Ok);
        return nullptr;
    }
    ctx_->logWRITE("    pdfINVIO registro aperto [" + chosen.front() + "]");
    keepRegister(kind, read.reg);
    return &registers_[kind.code];
}

// A password already stored for the account is used without asking. Otherwise it comes from the
// scripted source when one is set, or from a masked dialog. An empty answer counts as cancelled,
// so an empty password is never used.
std::optional<std::string> MainWindow::mailPassword(const QString& account, const std::string& prompt) {
    if (const auto known = passwords_->find(account)) return cp(*known);
    std::string typed;
    if (scripted_) {
        typed = scripted_->password(prompt).value_or(std::string());
    } else {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, "Password", qs(prompt), QLineEdit::Password, {}, &ok);
        if (ok) typed = cp(text);
    }
    if (typed.empty()) return std::nullopt; // cancelled
    return typed;
}

// Plans are routed by the address book before counting. Nothing to send gives an information
// message. The operator must then confirm, with No as the default, before sending.
void MainWindow::sendKind(const KindRow& kind) {
    runCommand([&] {
        Register* reg = shownKindRegister(kind, true);
        if (!reg) return;
        const bool planned = !fileESISTE(reg->file);
        if (planned && !routeByBook(kind, *reg)) return;
        const size_t count = lettersToSend(*reg);
        if (count == 0) {
            message("Nessuna lettera da inviare per PEC o e-mail.", "invia", Icon::Information, Buttons::Ok);
            return;
        }
        if (message("Inviare " + lettersWord(count) + " di " + kind.word + " per PEC o e-mail?", "invia",
                    Icon::Question, Buttons::YesNoDefaultNo) != Answer::Yes)
            return;
        sendRegister(kind, *reg, planned, {}, nullptr);
    });
}

void MainWindow::sendRegister(const KindRow& kind, const Register& reg, bool planned,
                              const ResendChoice& again, const AddressBook* book) {
#ifndef TUK_HAVE_SMTP
    (void)kind, (void)reg, (void)planned, (void)again, (void)book;
    message(W("Questa versione del programma non invia lettere: manca il client di posta (libcurl)."),
            "invia", Icon::Exclamation, Buttons::Ok);
#else
    SmtpSettings smtp = smtpSettings(*ctx_, "-"); // the password is asked only when the rest will do
    if (const std::string why = smtpSettingsProblem(smtp, ctx_->options.text("mittente")); !why.empty()) {
        ctx_->logWRITE("    pdfINVIO non avviato [" + why + "]");
        message("Impostazioni di invio incomplete: " + why, "invia", Icon::Error, Buttons::Ok);
        return;
    }
    const QString account = smtpAccount(smtp);
    auto password = mailPassword(account, "Password di " + smtp.user + " sul server di posta");
    if (!password) return;
    smtp.password = *password;
    // A plan is written only now: a cancelled password leaves nothing behind.
    if (planned) {
        if (!writeRegister(reg)) {
            message("Impossibile scrivere il registro degli invii\r\n\r\n[" + reg.file + "]", "ERRORE!",
                    Icon::Error, Buttons::Ok);
            return;
        }
        ctx_->logWRITE("    pdfINVIO registro degli invii [" + reg.file + "]");
    }
    // The file name is copied before the run, because the run rewrites the register on disk.
    const std::string file = reg.file;
    SendRequest request{file, kind.code, ctx_->dtpDATA};
    request.again = again;
    request.book = book;
    SendReport report;
    offThread([&] {
        const auto mailer = makeSmtpMailer(smtp);
        SteadyTimer timer;
        report = sendLetters(*ctx_, request, *mailer, timer);
    });
    // The SMTP copy of the password is wiped as soon as the worker has finished.
    wipe(smtp.password);
    // Into the credential store only once the server has taken the login.
    if (report.outcome == SendOutcome::LoginRefused)
        passwords_->forget(account);
    else
        passwords_->keep(account, qs(*password), report.sent + report.failed > 0);
    wipe(*password);
    // Rereads the register the run updated into registers_, so the view shows the new states.
    kindRegister(kind, false);
    showRegister(kind.code);
#endif
}

void MainWindow::receiptsKind(const KindRow& kind) {
    runCommand([&] {
        Register* reg = shownKindRegister(kind, true);
        if (!reg) return;
        // Needs a written register with at least one row awaiting receipts; a plan alone has
        // nothing to ask for.
        if (!fileESISTE(reg->file) || std::none_of(reg->rows.begin(), reg->rows.end(), awaitsReceipts)) {
            message("Nessuna lettera PEC attende ricevute.", "ricevute", Icon::Information, Buttons::Ok);
            return;
        }
#ifndef TUK_HAVE_IMAP
        message(W("Questa versione del programma non legge le ricevute: manca il client di posta (libcurl)."),
                "ricevute", Icon::Exclamation, Buttons::Ok);
#else
        ImapSettings imap = imapSettings(*ctx_, "-"); // the password is asked only when the rest will do
        if (const std::string why = imapSettingsProblem(imap); !why.empty()) {
            ctx_->logWRITE("    pdfRICEVUTE non avviato [" + why + "]");
            message("Impostazioni della casella PEC incomplete: " + why, "ricevute", Icon::Error,
                    Buttons::Ok);
            return;
        }
        const QString account = imapAccount(imap);
        const auto password = mailPassword(account, "Password di " + imap.user + " sulla casella PEC");
        if (!password) return;
        imap.password = *password;
        const std::string file = reg->file;
        std::string untrusted;
        const auto verifier = makeReceiptVerifier(pecCertificateFile(*ctx_), untrusted);
        // When no verifier can be made, untrusted holds the reason. If the operator goes on
        // anyway, a null verifier is passed and receipts are saved unverified without changing any
        // state.
        if (!verifier &&
            message(untrusted + W(".\r\n\r\nLe ricevute saranno salvate come non verificate e nessuno stato "
                                  "cambierà. Leggerle comunque?"),
                    "ricevute", Icon::Exclamation, Buttons::YesNoDefaultNo) != Answer::Yes)
            return;
        ReceiptsReport report;
        offThread([&] {
            const auto mailbox = makeImapMailbox(imap);
            report = readReceipts(*ctx_, {file, 24, verifier.get()}, *mailbox);
        });
        // Unverified receipts and undelivered-mail warnings are joined into a single message,
        // shown only when there is something to say.
        std::string notes;
        if (!report.unverified.empty())
            notes += "Ricevute non verificate, salvate accanto alle lettere senza cambiarne lo stato:\r\n" +
                     join(report.unverified, "\r\n") + "\r\n\r\n";
        if (!report.warnings.empty())
            notes += W("Preavvisi di mancata consegna (12 ore): il gestore non ha ancora consegnato") +
                     "\r\n" + join(report.warnings, "\r\n");
        if (!notes.empty()) message(notes, "ricevute", Icon::Exclamation, Buttons::Ok);
        if (report.outcome == ReceiptsOutcome::LoginRefused)
            passwords_->forget(account);
        else
            passwords_->keep(account, qs(*password), report.outcome != ReceiptsOutcome::ServerFailed);
        kindRegister(kind, false);
        showRegister(kind.code);
#endif
    });
}

void MainWindow::paperKind(const KindRow& kind) {
    runCommand([&] {
        Register* reg = shownKindRegister(kind, true);
        if (!reg) return;
        // A plan is routed by the address book before the print file is made from it.
        if (!fileESISTE(reg->file) && !routeByBook(kind, *reg)) return;
        const PrintFile print = makeLoggedPrintFile(*ctx_, *reg);
        if (!print.ok) {
            message(W("Il file da stampare non è stato creato:") + "\r\n" + join(print.problems, "\r\n"),
                    "stampa carta", Icon::Error, Buttons::Ok);
            return;
        }
        if (print.letters == 0) {
            message("Nessuna lettera da stampare.", "stampa carta", Icon::Information, Buttons::Ok);
            return;
        }
        // The status panel shows the letter and page counts before the file is opened.
        showStatus(kPanelActivity, "da stampare: " + std::to_string(print.letters) + " lettere, " +
                                       std::to_string(print.pages) + " pagine");
        openDocument(print.file);
    });
}

void MainWindow::resendSelected() {
    // The run check comes first because the questions below are asked outside runCommand.
    if (running_) return refuseDuringRun();
    const auto it = registers_.find(shownRegister_);
    const KindRow* kind = kindOfCode(shownRegister_);
    if (it == registers_.end() || !kind) return;
    const Register& reg = it->second;
    std::vector<size_t> rows;
    for (size_t row : selectedRegisterRows()) {
        // Tested on a copy, so the kept register is unchanged until the resend actually runs.
        RegisterRow probe = reg.rows[row];
        if (markForResend(probe, ctx_->clock.now())) rows.push_back(row);
    }
    if (rows.empty()) {
        message(W("Si possono inviare di nuovo solo le lettere in invio, in errore, non accettate o non "
                  "consegnate."),
                "invia di nuovo", Icon::Information, Buttons::Ok);
        return;
    }
    // A plan not yet written offers nothing to resend, so the command stops silently.
    if (!fileESISTE(reg.file)) return;
    std::optional<AddressBook> book = deliveryBook();
    if (!book) return;
    // Each letter goes to the address the book gives now: the operator sees old and new.
    ResendChoice again;
    std::string list;
    for (size_t row : rows) {
        const RegisterRow& r = reg.rows[row];
        const Route route = book->route(r.code);
        const std::string now = route.channel == Channel::Paper ? std::string("carta") : route.address;
        // Each line shows the letter's file and its address, or "old -> new" when the book now
        // routes it elsewhere. For example, a letter last sent to a@x and now routed to b@y reads
        // "[file] a@x -> b@y"; a paper route shows "carta".
        list += "\r\n[" + r.file + "] " + (r.address == now ? now : r.address + " -> " + now);
        again.files.push_back(r.file);
    }
    const std::string question = (rows.size() == 1 ? std::string("Inviare di nuovo la lettera?")
                                                   : "Inviare di nuovo " + lettersWord(rows.size()) + "?") +
                                 W(" Quelle \"in invio\" potrebbero essere già arrivate.") + "\r\n" + list;
    if (message(question, "invia di nuovo", Icon::Question, Buttons::YesNoDefaultNo) != Answer::Yes) return;
    // reg and book are captured by reference, which holds because runCommand runs the work before
    // it returns.
    runCommand([&] { sendRegister(*kind, reg, false, again, &*book); });
}

} // namespace tuk::ui
