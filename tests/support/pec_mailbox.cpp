/*
 * Runs a private dovecot IMAPS server for one test and lets the test fill and inspect its Maildir.
 * The constructor does all setup in order: it checks the certificates and the dovecot binary,
 * picks the user the server's processes run as, lays out the folder, writes passwd and
 * dovecot.conf, starts dovecot, then polls its port. Any failure leaves the reason in error_ and
 * port_ at 0, so running() is true only after a connection succeeded. receive, deliver and stored
 * then work directly on the Maildir files; whatever they drop into new/ is chowned to the same
 * user dovecot serves the mail as.
 */
#include "pec_mailbox.h"

#include "mail_server.h"
#include "temp_dir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tuk::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDovecot = "/usr/sbin/dovecot";
constexpr const char* kPython = "/usr/bin/python3";

// A loopback port nobody listens on now.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // sin_port stays 0 from the value-initialisation above, which is what asks the kernel for a
    // port.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Readiness probe: true as soon as a TCP connect to the loopback port succeeds. No data is
// exchanged and the socket is closed at once.
bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Gives the root first, then every entry below it, to uid:gid. It stops silently at the first
// chown that fails, leaving the remaining entries as they were. The throwing
// recursive_directory_iterator constructor is used, so an unreadable tree throws.
void chownAll(const fs::path& root, unsigned uid, unsigned gid) {
    if (::chown(root.c_str(), uid, gid) != 0) return;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (::chown(e.path().c_str(), uid, gid) != 0) return;
}

} // namespace

PecMailbox::PecMailbox(PecMailboxOptions options) : options_(std::move(options)) {
    const TestCertificates& certs = testCertificates();
    if (!certs.error.empty()) {
        error_ = certs.error;
        return;
    }
    // A missing binary becomes an error naming the package, so the test fails instead of being
    // skipped.
    if (::access(kDovecot, X_OK) != 0) {
        error_ = std::string(kDovecot) + " not found: scripts/setup.sh installs Debian's dovecot-imapd";
        return;
    }
    // Dovecot runs its processes as an ordinary user: this one, or "nobody" when the tests run as root.
    const passwd* user = ::geteuid() == 0 ? ::getpwnam("nobody") : ::getpwuid(::geteuid());
    const group* grp = user ? ::getgrgid(user->pw_gid) : nullptr;
    if (!user || !grp) {
        error_ = "no user for the test mailbox's processes";
        return;
    }
    // These ids become the owner of the mail files, first_valid_uid/gid and the static userdb
    // uid/gid, so dovecot serves the mail as the user that owns it.
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    const std::string owner = user->pw_name, ownerGroup = grp->gr_name;

    // Every path written into dovecot.conf below is derived from this absolute path.
    const fs::path d = fs::absolute(options_.folder);
    maildir_ = d / "mail" / "Maildir";
    // Maildir needs all three: deliver writes into tmp and renames into new, and stored reads new
    // and cur.
    for (const char* sub : {"tmp", "new", "cur"})
        fs::create_directories(maildir_ / sub);
    fs::create_directories(d / "run");
    fs::create_directories(d / "state");
    // Only the mail subtree is given to the owner; run and state stay with the test's user.
    chownAll(d / "mail", uid_, gid_);
    // One line, "user:{PLAIN}password", which matches the passdb below with scheme=PLAIN.
    std::ofstream(d / "passwd") << options_.user << ":{PLAIN}" << options_.password << "\n";
    // Replaces the folder's mode with 0711: the owner keeps full access, while group and others
    // can only pass through to the paths they are given, such as the mail subtree owned by
    // "nobody" when running as root.
    fs::permissions(d, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

    // The port must be known before the config is written, because the imaps listener gets it. The
    // plain imap listener is given port 0, and ssl = required is set as well. The empty chroot
    // settings keep imap-login, anvil and stats out of a chroot.
    const int port = freePort();
    std::ofstream(d / "dovecot.conf")
        << "protocols = imap\n"
           "listen = 127.0.0.1\n"
           "base_dir = "
        << (d / "run").string() << "\nstate_dir = " << (d / "state").string()
        << "\nlog_path = " << (d / "dovecot.log").string() << "\nssl = required\nssl_cert = <"
        << certs.cert.string() << "\nssl_key = <" << certs.key.string()
        << "\ndefault_internal_user = " << owner << "\ndefault_internal_group = " << ownerGroup
        << "\ndefault_login_user = " << owner << "\nfirst_valid_uid = " << uid_
        << "\nfirst_valid_gid = " << gid_
        << "\nauth_mechanisms = plain login\n"
           "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN "
        << (d / "passwd").string() << "\n}\nuserdb {\n  driver = static\n  args = uid=" << uid_
        << " gid=" << gid_ << " home=" << (d / "mail").string()
        << "\n}\nmail_location = maildir:" << maildir_.string()
        << "\nservice imap-login {\n  chroot =\n  inet_listener imap {\n    port = 0\n  }\n"
           "  inet_listener imaps {\n    port = "
        << port
        << "\n    ssl = yes\n  }\n}\n"
           "service anvil {\n  chroot =\n}\nservice stats {\n  chroot =\n}\n";

    // -F keeps dovecot in the foreground, so pid_ is the server itself and waitpid below can
    // notice it exiting. Its console output goes to dovecot.out for the error message.
    pid_ = startProgram({kDovecot, "-F", "-c", (d / "dovecot.conf").string()}, d / "dovecot.out");
    // Polls every 50 ms for up to 20 seconds, about 400 probes. It stops early if dovecot exits or
    // the port accepts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns the pid only once the process has ended. pid_ then becomes -1, because
        // the process is already reaped.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        if (port > 0 && accepts(port)) {
            // port_ is set only here, so running() and url() reflect a server that really accepted
            // a connection.
            port_ = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Both files are appended, because startup failures can show up in either the console output
    // or dovecot's own log.
    error_ = "the test PEC mailbox (dovecot) did not start:\n" + readFile(d / "dovecot.out") +
             readFile(d / "dovecot.log");
}

PecMailbox::~PecMailbox() {
    stopProgram(pid_);
}

std::string PecMailbox::url() const {
    return "imaps://127.0.0.1:" + std::to_string(port_);
}

// Builds the provider script's command line. Stranger swaps in the second certificate and key,
// while Nobody still passes the provider's pair but adds --unsigned. Each kind becomes its own
// "--kind" pair in the given order, and an empty error or reference is left out. The log is
// removed first, so a failure message shows only this run's output. On success the new files are
// chowned for dovecot. On failure error_ is overwritten while port_ is kept, so running() stays
// true.
bool PecMailbox::receive(const fs::path& acceptedMessage, const std::vector<std::string>& kinds,
                         const std::string& error, const std::string& reference, Signer signer) {
    const TestCertificates& certs = testCertificates();
    const bool stranger = signer == Signer::Stranger;
    std::vector<std::string> args = {kPython,     TUK_PEC_PROVIDER_SCRIPT,
                                     "--message", acceptedMessage.string(),
                                     "--maildir", maildir_.string(),
                                     "--cert",    (stranger ? certs.otherCert : certs.cert).string(),
                                     "--key",     (stranger ? certs.otherKey : certs.key).string()};
    if (signer == Signer::Nobody) args.push_back("--unsigned");
    for (const std::string& kind : kinds)
        args.insert(args.end(), {"--kind", kind});
    if (!error.empty()) args.insert(args.end(), {"--error", error});
    if (!reference.empty()) args.insert(args.end(), {"--reference", reference});
    const fs::path log = options_.folder / "provider.log";
    fs::remove(log);
    if (runProgram(args, log) == 0) {
        chownAll(maildir_ / "new", uid_, gid_);
        return true;
    }
    error_ = "the test PEC provider failed:\n" + readFile(log);
    return false;
}

void PecMailbox::deliver(const std::string& raw) const {
    // The counter is static, so it is shared by every mailbox in the process and names stay unique
    // across instances: process 4242 writes "test.4242.1.local", then "test.4242.2.local".
    static int count = 0;
    const std::string name = "test." + std::to_string(::getpid()) + "." + std::to_string(++count) + ".local";
    // The temporary stream is closed at the end of this statement, before the rename. The file
    // therefore appears in new/ only when complete.
    std::ofstream(maildir_ / "tmp" / name, std::ios::binary) << raw;
    fs::rename(maildir_ / "tmp" / name, maildir_ / "new" / name);
    if (::chown((maildir_ / "new" / name).c_str(), uid_, gid_) != 0) return;
}

// Maildir names in cur/ carry an info suffix after ":2,", and the flags are the letters after it;
// files in new/ have no suffix, so their flags are empty. The sort key is the name before the
// first ':', so a message keeps its position when it moves from new/ to cur/. For example,
// "test.1.3.local:2,ST" gives key "test.1.3.local" and flags "ST". The sort is by text, so
// "test.1.10.local" comes before "test.1.2.local".
std::vector<StoredMail> PecMailbox::stored() const {
    std::vector<std::pair<std::string, StoredMail>> named;
    for (const char* sub : {"new", "cur"}) {
        for (const auto& e : fs::directory_iterator(maildir_ / sub)) {
            const std::string file = e.path().filename().string();
            const size_t info = file.find(":2,");
            StoredMail m{readFile(e.path()), info == std::string::npos ? "" : file.substr(info + 3)};
            named.emplace_back(file.substr(0, file.find(':')), std::move(m));
        }
    }
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<StoredMail> out;
    for (auto& [name, m] : named)
        out.push_back(std::move(m));
    return out;
}

} // namespace tuk::test
