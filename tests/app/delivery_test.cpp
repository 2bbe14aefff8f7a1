// Delivery from the window: the register of a run on the "recapiti" tab, "invia" to a loopback mail server,
// the password asked once a session and dropped when refused, letters sent again by the operator's choice.

#include "delivery/print_file.h"
#include "delivery/receipts_run.h"
#include "delivery/register.h"
#include "password_store.h"
#include "pdf/pdf_reader.h"
#include "register_model.h"
#include "support/mail_server.h"
#include "support/pec_mailbox.h"
#include "tab_strip.h"
#include "window_fixture.h"

#include <QAction>
#include <QDirIterator>
#include <QSortFilterProxyModel>
#include <QTest>
#include <fstream>

using namespace tuk;
using tuk::spoolgen::Layout;
using tuk::test::MailServer;
using tuk::test::MailServerOptions;
using tuk::test::WindowFixture;

namespace {

// The only password the loopback server accepts; the first slot also searches every written file
// to check that it never appears in one.
const std::string kPassword = "Pw-segreta-7731";

// Converts to Windows-1252, the encoding the model and the operator stubs take for paths and
// texts; utf8 below does the reverse for names read back from the register.
std::string cp(const QString& text) {
    return utf8ToCp1252(text.toStdString());
}

QString utf8(const std::string& cp1252) {
    return QString::fromStdString(cp1252ToUtf8(cp1252));
}

// Binary mode keeps the bytes exact, so attachments can be compared with the files on disk; a file
// that cannot be opened reads as an empty string.
std::string readAll(const QString& file) {
    std::ifstream in(file.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces only the first occurrence, then rewrites the whole file with truncation. A key that is
// not found ends the run through qFatal, so a changed default ini cannot silently leave a setting
// unset.
void replaceInFile(const QString& file, const std::string& from, const std::string& to) {
    std::string text = readAll(file);
    const size_t at = text.find(from);
    if (at == std::string::npos) qFatal("%s not in %s", from.c_str(), qPrintable(file));
    text.replace(at, from.size(), to);
    std::ofstream(file.toStdString(), std::ios::binary | std::ios::trunc) << text;
}

// A window whose main options send to `server`, with a NEGOZIAZIONI run of `documents` letters made.
struct DeliveryFixture {
    // book is initialised from scratch, so scratch must stay declared above it: members are built
    // in declaration order.
    QTemporaryDir scratch;
    QString book = scratch.filePath("rubrica.csv");
    // Held by pointer so the window is built in the constructor body, once the ini edits can refer
    // to the server's URL and certificate path.
    std::unique_ptr<WindowFixture> f;
    QString out;
    // Each prompt text is appended here by the tests' passwordPrompt callbacks, so the number of
    // times a password was asked can be counted.
    std::vector<std::string> asked; // the password prompts

    // `kind`: the layout and the command prefix of the kind; `extreme`: data at the limits of the layout.
    DeliveryFixture(const MailServer& server, int documents, const std::string& imapUrl = {},
                    std::pair<Layout, const char*> kind = {Layout::NE, "ne"}, bool extreme = false)
        : prefix(kind.second) {
        // The server URL and the CA file of the test certificates are written into the program's
        // ini. The same CA is used for both the SMTP and the PEC certificate settings.
        const std::string url = server.url(), ca = test::testCertificates().ca.string();
        f = std::make_unique<WindowFixture>(QString(), [&](const QString& program) {
            // Every key below must already be present with exactly this text in the ini, or
            // replaceInFile stops the test run.
            const QString ini = QDir(program).filePath("Tuk_SpoolManager_BRIX.ini");
            replaceInFile(ini, "rubrica=Tuk_SpoolManager_Rubrica.csv", "rubrica=" + book.toStdString());
            replaceInFile(ini, "smtpURL=", "smtpURL=" + url);
            replaceInFile(ini, "smtpUTENTE=", "smtpUTENTE=crediti@brix.test");
            replaceInFile(ini, "mittente=", "mittente=Ufficio Crediti <crediti@brix.test>");
            replaceInFile(ini, "certificati=", "certificati=" + ca);
            replaceInFile(ini, "certificatiPEC=", "certificatiPEC=" + ca);
            replaceInFile(ini, "limiteMINUTO=6", "limiteMINUTO=0");
            replaceInFile(ini, "imapURL=", "imapURL=" + imapUrl);
            replaceInFile(ini, "imapUTENTE=", "imapUTENTE=crediti@brix.test");
        });
        // With the keychain off, each password comes from op.passwordPrompt, which is where the
        // tests count the prompts.
        f->window->passwords().setKeychain(false);
        if (!f->start()) qFatal("start-up failed");
        out = f->home.filePath("out");
        QDir().mkpath(out);
        // The op queues are taken in order by the dialogs the run opens: the output folder first,
        // then the spool file, then the answer to the archiving question.
        f->op.folders.push_back(out.toStdString());
        spoolgen::Options options;
        options.documents = documents;
        // A fixed seed makes the generated spool, and so the codes that writeBook reads from the
        // register, the same on every run.
        options.seed = 11;
        options.extreme = extreme;
        const QString spool = f->home.filePath("spool.txt");
        std::ofstream(spool.toStdString(), std::ios::binary) << spoolgen::generate(kind.first, options);
        f->op.files.push_back({cp(QDir::toNativeSeparators(spool))});
        f->op.answers.push_back(Answer::No); // no archiving after the run
        // The RUN command of the kind composes the letters and plans the register, so the fixture
        // is ready to send when the constructor returns.
        w().action(command("RUN").c_str())->trigger();
    }
    // Set in the initialiser list from kind.second, so it is ready before the body calls
    // command("RUN").
    const std::string prefix;
    std::string command(const char* name) const { return prefix + name; }
    ui::MainWindow& w() { return *f->window; }
    const Register& shown() { return w().registerModel()->shown(); }

    // The book: PEC for the first letter of the run, e-mail for the second, the rest on paper.
    void writeBook() {
        // rows.at throws when the run has fewer than two rows, so writeBook needs at least two
        // documents.
        const auto& rows = shown().rows;
        std::ofstream(book.toStdString(), std::ios::binary)
            << "codice;pec;email;canale\r\n"
            << rows.at(0).code << ";primo@pec.example.it;;\r\n"
            << rows.at(1).code << ";;secondo@example.it;\r\n";
    }
    // "invia" of NEGOZIAZIONI, confirmed.
    void send() {
        // The Yes is queued first, so it answers the confirmation that the SEND command asks.
        f->op.answers.push_back(Answer::Yes);
        w().action(command("SEND").c_str())->trigger();
    }
};

// The loopback server with the test certificates and the password kPassword; what it takes goes to `folder`.
MailServerOptions serverIn(const QTemporaryDir& folder) {
    // Files the server receives are stored in `folder`; the receipts test reads them back from
    // there as numbered .eml files.
    MailServerOptions o;
    o.folder = folder.path().toStdString();
    o.password = kPassword;
    return o;
}

// Every file under a folder as one text.
std::string everythingUnder(const QString& folder) {
    std::string all;
    // Hidden files and every subfolder are included, so the password check in the first slot
    // covers all of the written files.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all += readAll(it.next());
    return all;
}

} // namespace

class DeliveryTest : public QObject {
    Q_OBJECT

private slots:
    void aRunsLettersGoByTheBookAndTheRegisterShowsHowTheyWent() {
        QTemporaryDir mail;
        MailServerOptions o = serverIn(mail);
        // The server refuses this recipient, so the second letter ends in Error with the server's
        // 550 reply kept in its detail.
        o.refuse = "secondo@example.it";
        MailServer server(o);
        QVERIFY2(server.running(), server.error().c_str());
        DeliveryFixture d(server, 4);
        QVERIFY(d.w().action("neSEND")->isEnabled());

        // Planned from a book that does not exist yet: every letter on paper, nothing written.
        QCOMPARE(d.shown().rows.size(), size_t(4));
        for (const RegisterRow& row : d.shown().rows)
            QCOMPARE(row.state, DeliveryState::Paper);
        // The register file is only written by sending, so after the run it does not exist yet.
        QVERIFY(!QFile::exists(utf8(d.shown().file)));

        // The book mended after the run: "invia" takes it as it is now.
        d.writeBook();
        d.f->op.passwordPrompt = [&](const std::string& prompt) {
            d.asked.push_back(prompt);
            return std::optional<std::string>(kPassword);
        };
        d.send();
        // A single prompt covers the whole send, for both the PEC letter and the e-mail letter.
        QCOMPARE(d.asked.size(), size_t(1));
        QCOMPARE(d.w().tabStrip()->currentIndex(), ui::kRecipientsTab);
        QVERIFY(d.w().sendList()->isVisible());

        const Register& reg = d.shown();
        // The register read back from disk must equal the one shown, row for row.
        const RegisterRead onDisk = readRegister(reg.file);
        QCOMPARE(onDisk.status, RegisterStatus::Read);
        QVERIFY(onDisk.reg.rows == reg.rows);
        QCOMPARE(reg.rows[0].channel, Channel::Pec);
        QCOMPARE(reg.rows[0].state, DeliveryState::Sent);
        QCOMPARE(reg.rows[1].channel, Channel::Email);
        QCOMPARE(reg.rows[1].state, DeliveryState::Error);
        QVERIFY(reg.rows[1].detail.starts_with("550"));
        QCOMPARE(reg.rows[2].state, DeliveryState::Paper);
        const auto mails = server.received();
        // One mail arrived: the refused letter was not stored by the server and the paper letters
        // are never sent.
        QCOMPARE(mails.size(), size_t(1));
        QCOMPARE(mails[0].field("message-id"), reg.rows[0].messageId);
        const QDir runFolder = QFileInfo(utf8(reg.file)).dir();
        // The attachment must be byte for byte the letter PDF named by the row, inside the
        // register's own folder.
        QVERIFY(mails[0].attachment == readAll(runFolder.filePath(utf8(reg.rows[0].file))));

        // The list shows the states in their colours and sorts by a header click.
        QAbstractItemModel* view = d.w().sendList()->model();
        QCOMPARE(view->rowCount(), 4);
        // Sorting goes by the state and not by its label: with rows Sent, Error, Paper, Paper,
        // "carta" would come first alphabetically, yet the ascending order puts it at index 3.
        d.w().sendList()->sortByColumn(ui::RegisterModel::State, Qt::AscendingOrder);
        QCOMPARE(view->index(0, ui::RegisterModel::State).data().toString(), QString("inviato"));
        QCOMPARE(view->index(1, ui::RegisterModel::State).data().toString(), QString("errore"));
        QCOMPARE(view->index(3, ui::RegisterModel::State).data().toString(), QString("carta"));
        // The background colours follow the sorted rows: index 0 is now the sent row and index 1
        // the failed one.
        QCOMPARE(view->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                 ui::RegisterModel::stateColour(DeliveryState::Sent));
        QCOMPARE(view->index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
                 ui::RegisterModel::stateColour(DeliveryState::Error));

        // The book mended after the refusal, then the letter sent again by choice: it goes at once to the
        // address the book gives now; the session's password is not asked again.
        {
            // The book is rewritten with a corrected address for the second code, while the first
            // code keeps its PEC address.
            std::ofstream(d.book.toStdString(), std::ios::binary)
                << "codice;pec;email;canale\r\n"
                << reg.rows.at(0).code << ";primo@pec.example.it;;\r\n"
                << reg.rows.at(1).code << ";;corretto@example.it;\r\n";
        }
        // Row 1 of the sorted view is the failed letter; the whole row is selected so sendAGAIN
        // acts on it alone.
        d.w().sendList()->selectionModel()->select(view->index(1, 0), QItemSelectionModel::ClearAndSelect |
                                                                          QItemSelectionModel::Rows);
        // The count before the action marks the first message the resend adds, which must name the
        // change from the old address to the new one.
        const size_t questions = d.f->op.messages.size();
        d.f->op.answers.push_back(Answer::Yes);
        d.w().findChild<QAction*>("sendAGAIN")->trigger();
        QVERIFY(d.f->op.messages.size() > questions);
        QVERIFY(d.f->op.messages[questions].text.find("secondo@example.it -> corretto@example.it") !=
                std::string::npos);
        // Still one prompt: the password accepted earlier in the session is used again.
        QCOMPARE(d.asked.size(), size_t(1));
        const RegisterRow& again = d.shown().rows[1];
        QCOMPARE(again.state, DeliveryState::Sent);
        QCOMPARE(again.address, std::string("corretto@example.it"));
        QVERIFY(again.detail.find("prima: errore") != std::string::npos);
        QCOMPARE(d.shown().rows[0].state, DeliveryState::Sent); // never twice
        // Exactly one more mail arrived, to the corrected address; the row that was already sent
        // was not sent a second time.
        QCOMPARE(server.received().size(), size_t(2));
        QCOMPARE(server.received()[1].field("rcpt-to"), std::string("corretto@example.it"));

        // Both the home folder and the scratch folder holding the book are searched for the
        // password.
        const std::string written = everythingUnder(d.f->home.path()) + everythingUnder(d.scratch.path());
        QVERIFY(written.find(kPassword) == std::string::npos);
        QVERIFY(d.f->logText().contains("pdfINVIO inviato"));
    }

    void aRefusedPasswordIsAskedAgainAndNothingIsSent() {
        QTemporaryDir mail;
        MailServer server(serverIn(mail));
        QVERIFY2(server.running(), server.error().c_str());
        DeliveryFixture d(server, 3);
        d.writeBook();
        // The first answer is wrong and the second is right; each prompt takes the front of the
        // queue.
        std::deque<std::string> typed = {"sbagliata", kPassword};
        d.f->op.passwordPrompt = [&](const std::string& prompt) {
            d.asked.push_back(prompt);
            std::optional<std::string> answer = typed.front();
            typed.pop_front();
            return answer;
        };
        d.send();
        // After the refusal nothing is asked again within the same send, nothing is sent, and
        // every row stays ToSend or Paper.
        QCOMPARE(d.asked.size(), size_t(1));
        QCOMPARE(server.received().size(), size_t(0));
        for (const RegisterRow& row : d.shown().rows)
            QVERIFY(row.state == DeliveryState::ToSend || row.state == DeliveryState::Paper);

        d.send();
        // The second send prompts again because the refused password was dropped; two mails arrive
        // because only the first two of the three codes have an address in the book.
        QCOMPARE(d.asked.size(), size_t(2));
        QCOMPARE(server.received().size(), size_t(2));
    }

    // DIFFIDE of data at the limits of the layout: 40-character names of every Windows-1252 letter.
    void receiptsMoveTheStatesOnAndThePrintFileHoldsPaperAndFailedLetters() {
        // mail collects what the SMTP server receives; box is the folder of the PEC mailbox that
        // holds the receipts.
        QTemporaryDir mail, box;
        MailServer server(serverIn(mail));
        QVERIFY2(server.running(), server.error().c_str());
        test::PecMailboxOptions boxOptions;
        boxOptions.folder = box.path().toStdString();
        test::PecMailbox mailbox(boxOptions);
        QVERIFY2(mailbox.running(), mailbox.error().c_str());
        // DIFFIDE with the "da" command prefix, generated with extreme data; the mailbox URL fills
        // imapURL in the ini.
        DeliveryFixture d(server, 4, mailbox.url(), {Layout::DI, "da"}, true);
        {
            const auto& rows = d.shown().rows;
            std::ofstream(d.book.toStdString(), std::ios::binary)
                << "codice;pec;email;canale\r\n"
                << rows.at(0).code << ";primo@pec.example.it;;\r\n"
                << rows.at(1).code << ";secondo@pec.example.it;;\r\n"
                << rows.at(2).code << ";;terzo@example.it;\r\n";
        }
        // The prompt text tells the PEC mailbox password apart from the SMTP one, so each check
        // gets the password its server expects.
        d.f->op.passwordPrompt = [&](const std::string& prompt) {
            d.asked.push_back(prompt);
            return std::optional<std::string>(
                prompt.find("casella PEC") != std::string::npos ? boxOptions.password : kPassword);
        };
        d.send();
        const auto got = server.received();
        QCOMPARE(got.size(), size_t(3));
        // The server's files are numbered by arrival, starting from 1.eml. Only the two PEC mails
        // are given receipts: delivery for the first, a delivery error for the second; the e-mail
        // gets none.
        for (size_t n = 0; n < got.size(); ++n) {
            const std::string to = got[n].field("rcpt-to");
            const auto eml =
                std::filesystem::path(mail.path().toStdString()) / (std::to_string(n + 1) + ".eml");
            if (to == "primo@pec.example.it")
                QVERIFY2(mailbox.receive(eml, {"accettazione", "avvenuta-consegna"}),
                         mailbox.error().c_str());
            else if (to == "secondo@pec.example.it")
                QVERIFY2(mailbox.receive(eml, {"accettazione", "errore-consegna"}, "casella piena"),
                         mailbox.error().c_str());
        }

        // Reading the receipts asks once more, for the mailbox, which brings the number of prompts
        // to two.
        d.w().action(d.command("RECEIPTS").c_str())->trigger();
        QCOMPARE(d.asked.size(), size_t(2));
        const Register reg = d.shown();
        QCOMPARE(reg.rows[0].state, DeliveryState::Delivered);
        QCOMPARE(reg.rows[1].state, DeliveryState::NotDelivered);
        QCOMPARE(reg.rows[2].state, DeliveryState::Sent); // e-mail: no receipts
        QCOMPARE(reg.rows[3].state, DeliveryState::Paper);
        QVERIFY(readRegister(reg.file).reg.rows == reg.rows);
        const QDir runFolder = QFileInfo(utf8(reg.file)).dir();
        // The delivery receipt of the first letter is kept next to its letter in the run folder.
        QVERIFY(runFolder.exists(utf8(receiptFile(reg.rows[0].file, ReceiptKind::Delivery))));

        // The print file: the letter that could not be delivered and the paper one, opened for printing.
        d.w().action(d.command("PAPER").c_str())->trigger();
        // printFileFor derives the print file's name from the register's path.
        const QString print = utf8(printFileFor(reg.file));
        QVERIFY(QFile::exists(print));
        // Opening the print file goes through openedFolders, whose last entry must be this file.
        QVERIFY(!d.f->op.openedFolders.empty());
        QCOMPARE(utf8(d.f->op.openedFolders.back()), print);
        int expectedPages = 0;
        // Rows 1 (not delivered) and 3 (paper) are the letters that must go into the print file.
        for (int row : {1, 3}) {
            pdf::PdfFile letter;
            std::string error;
            QVERIFY(letter.open(readAll(runFolder.filePath(utf8(reg.rows[size_t(row)].file))), error));
            // Each letter counts as an even number of pages: 3 pages give 3 + 1 = 4, while 2 pages
            // stay 2.
            expectedPages += int(letter.pages().size() + letter.pages().size() % 2);
        }
        pdf::PdfFile joined;
        std::string error;
        QVERIFY2(joined.open(readAll(print), error), error.c_str());
        QCOMPARE(int(joined.pages().size()), expectedPages);
    }

    void cancellingThePasswordSendsNothingAndWritesNoRegister() {
        QTemporaryDir mail;
        MailServer server(serverIn(mail));
        QVERIFY2(server.running(), server.error().c_str());
        DeliveryFixture d(server, 2);
        d.writeBook();
        // An empty optional is what the prompt returns when it is cancelled.
        d.f->op.passwordPrompt = [](const std::string&) { return std::optional<std::string>(); };
        d.send();
        QCOMPARE(server.received().size(), size_t(0));
        // Cancelling leaves no register file, as if "invia" had never been chosen.
        QVERIFY(!QFile::exists(utf8(d.shown().file)));
    }
};

QTEST_MAIN(DeliveryTest)
#include "delivery_test.moc"
