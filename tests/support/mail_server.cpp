/*
 * Runs helper programs through posix_spawn with their output sent to a log, and builds the test
 * mail server on that. Test certificates are made once, by three openssl runs for each of two CAs,
 * in a folder that lasts for the whole program. MailServer starts the python SMTP server with its
 * options as flags, reads the listening port from the server's first line of standard output,
 * stops the process on destruction, and reads accepted messages back from the numbered files the
 * server writes.
 */
#include "mail_server.h"

#include "temp_dir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tuk::test {

namespace fs = std::filesystem;

namespace {

// Checked with access before any start, so a missing interpreter becomes a readable error.
constexpr const char* kPython = "/usr/bin/python3"; // Debian's, with python3-aiosmtpd

// The pointers point into the strings of `args`, so `args` must outlive the result and must not
// change size. The closing null is the terminator that posix_spawn expects.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts a program with standard output to `out` and standard error to `err` (file descriptors); -1 when it
// cannot start.
pid_t spawn(std::vector<std::string> args, int out, int err, std::vector<std::string> env = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    // The given variables come first, followed by a copy of this process's whole environment.
    std::vector<std::string> environment = std::move(env);
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    std::vector<char*> argv = argvOf(args), envp = argvOf(environment);
    pid_t pid = -1;
    // posix_spawnp looks up argv[0] in PATH when it has no slash; any nonzero result becomes -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Retries waitpid after a signal interrupts it. It gives the exit code only for a normal exit; a
// killed child or a failed wait gives -1.
int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct CertificateFolder {
    TempDir dir;
    TestCertificates certs;

    // A CA named `name` and a server certificate it signed, with their keys, into the folder.
    bool make(const std::string& prefix, const std::string& name) {
        const fs::path d = dir.path(), log = d / "openssl.log";
        const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                             "-nodes"};
        std::vector<std::string> ca = {"openssl", "req", "-x509"};
        ca.insert(ca.end(), ec.begin(), ec.end());
        ca.insert(ca.end(), {"-keyout", (d / (prefix + "ca.key")).string(), "-out",
                             (d / (prefix + "ca.pem")).string(), "-days", "2", "-subj", "/CN=" + name});
        std::vector<std::string> request = {"openssl", "req"};
        request.insert(request.end(), ec.begin(), ec.end());
        request.insert(request.end(), {"-keyout", (d / (prefix + "server.key")).string(), "-out",
                                       (d / (prefix + "server.csr")).string(), "-subj", "/CN=localhost"});
        std::ofstream(d / "san.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        const std::vector<std::string> sign = {"openssl",
                                               "x509",
                                               "-req",
                                               "-in",
                                               (d / (prefix + "server.csr")).string(),
                                               "-CA",
                                               (d / (prefix + "ca.pem")).string(),
                                               "-CAkey",
                                               (d / (prefix + "ca.key")).string(),
                                               "-CAcreateserial",
                                               "-out",
                                               (d / (prefix + "server.pem")).string(),
                                               "-days",
                                               "2",
                                               "-extfile",
                                               (d / "san.cnf").string()};
        // Stops at the first failing run. -1 means openssl could not be started at all; any other
        // status brings the appended log into the error.
        for (const auto& args : {ca, request, sign}) {
            const int status = runProgram(args, log);
            if (status != 0) {
                certs.error = status < 0 ? "openssl cannot be started: scripts/setup.sh installs it"
                                         : "openssl failed:\n" + readFile(log);
                return false;
            }
        }
        return true;
    }

    CertificateFolder() {
        // The second CA is made only if the first succeeded; when either fails, the paths stay
        // empty and only certs.error is set.
        if (!make("", "Tuk Test CA") || !make("other-", "Another Test CA")) return;
        const fs::path d = dir.path();
        certs.ca = d / "ca.pem";
        certs.cert = d / "server.pem";
        certs.key = d / "server.key";
        certs.otherCa = d / "other-ca.pem";
        certs.otherCert = d / "other-server.pem";
        certs.otherKey = d / "other-server.key";
    }
};

} // namespace

int startProgram(const std::vector<std::string>& args, const fs::path& log) {
    // O_APPEND lets successive runs add to one log. O_CLOEXEC keeps this descriptor out of other
    // children, while the dup2 copies that become the child's output do not carry the flag.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const pid_t pid = spawn(args, fd, fd);
    ::close(fd);
    return pid;
}

int runProgram(const std::vector<std::string>& args, const fs::path& log) {
    const pid_t pid = startProgram(args, log);
    return pid < 0 ? -1 : waitFor(pid);
}

void stopProgram(int pid) {
    // A pid of -1 from a server that never started is ignored.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // 100 checks 50 ms apart give the program 5 seconds to end after SIGTERM.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    waitFor(pid);
}

const TestCertificates& testCertificates() {
    // A function-local static: the certificates are made on the first call only, and later calls
    // and servers share them.
    static CertificateFolder folder;
    return folder.certs;
}

std::string ReceivedMail::field(const std::string& name) const {
    const auto it = fields.find(name);
    // Returns an empty string both when the field is absent and when it has no values.
    return it == fields.end() || it->second.empty() ? std::string() : it->second.front();
}

MailServer::MailServer(MailServerOptions options) : options_(std::move(options)) {
    const TestCertificates& certs = testCertificates();
    // The test certificates are needed only when no certificate is given; if they failed, the
    // server does not start, pid_ stays -1 and port_ 0, so running() is false.
    if (options_.cert.empty()) {
        if (!certs.error.empty()) {
            error_ = certs.error;
            return;
        }
        options_.cert = certs.cert;
        options_.key = certs.key;
    }
    if (::access(kPython, X_OK) != 0) {
        error_ = std::string(kPython) + " not found: scripts/setup.sh installs python3 and python3-aiosmtpd";
        return;
    }
    fs::create_directories(options_.folder);
    const fs::path errLog = options_.folder / "server.err";
    int pipeFds[2];
    // The child's standard output goes to this pipe, the only channel for its port line.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = "no pipe for the test mail server";
        return;
    }
    // server.err is emptied at each start; if it cannot be opened, the child writes to this
    // process's standard error instead.
    const int err = ::open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> args = {kPython,
                                     TUK_SMTP_SERVER_SCRIPT,
                                     "--tls",
                                     options_.tls == ServerTls::Implicit   ? "implicit"
                                     : options_.tls == ServerTls::StartTls ? "starttls"
                                                                           : "none",
                                     "--cert",
                                     options_.cert.string(),
                                     "--key",
                                     options_.key.string(),
                                     "--user",
                                     options_.user,
                                     "--folder",
                                     options_.folder.string(),
                                     "--size-limit",
                                     std::to_string(options_.sizeLimit)};
    // Each of these flags is passed only when its option is non-empty.
    for (const auto& [flag, value] : {std::pair{"--refuse", options_.refuse},
                                      {"--defer-once", options_.deferOnce},
                                      {"--drop-after-data", options_.dropAfterData},
                                      {"--only-auth", options_.onlyAuth}})
        if (!value.empty()) args.insert(args.end(), {flag, value});
    if (options_.busy) args.push_back("--busy");
    if (options_.slowDataSeconds > 0)
        args.insert(args.end(), {"--slow-data", std::to_string(options_.slowDataSeconds)});
    // The password reaches the server through its environment, not its arguments.
    pid_ =
        spawn(args, pipeFds[1], err < 0 ? STDERR_FILENO : err, {"TEST_SMTP_PASSWORD=" + options_.password});
    ::close(pipeFds[1]);
    if (err >= 0) ::close(err);

    // "PORT <n>" once it listens.
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads until a full line arrives, the child closes its output, or 20 seconds pass. A poll
    // that times out after 200 ms just loops back to check the deadline.
    while (pid_ > 0 && out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    // For "PORT 2525\n", atoi reads from after the prefix and gives 2525; output that does not
    // start with "PORT " leaves port_ at 0.
    if (out.rfind("PORT ", 0) == 0) port_ = std::atoi(out.c_str() + 5);
    if (port_ > 0) return;
    error_ = "the test mail server did not start:\n" + readFile(errLog);
    // When the server's error log mentions aiosmtpd, a line naming the package to install is
    // appended.
    if (error_.find("aiosmtpd") != std::string::npos)
        error_ += "\nDebian's python3-aiosmtpd is missing: scripts/setup.sh installs it";
}

MailServer::~MailServer() {
    // stopProgram does nothing for a pid_ of -1, so a server that never started is destructed
    // safely too.
    stopProgram(pid_);
}

std::string MailServer::url() const {
    return std::string(options_.tls == ServerTls::Implicit ? "smtps" : "smtp") +
           "://127.0.0.1:" + std::to_string(port_);
}

std::vector<ReceivedMail> MailServer::received() const {
    std::vector<ReceivedMail> mails;
    // Messages are numbered from 1 with no gaps, and the first missing .txt ends the list. Each
    // "name: value" line is split at its first ": ", repeated names collect their values in order,
    // and lines without ": " are skipped.
    for (int n = 1;; ++n) {
        const fs::path base = options_.folder / std::to_string(n);
        if (!fs::exists(base.string() + ".txt")) break;
        ReceivedMail mail;
        std::ifstream in(base.string() + ".txt");
        for (std::string line; std::getline(in, line);) {
            const size_t colon = line.find(": ");
            if (colon != std::string::npos)
                mail.fields[line.substr(0, colon)].push_back(line.substr(colon + 2));
        }
        mail.attachment = readFile(base.string() + ".pdf");
        mail.body = readFile(base.string() + ".body");
        mail.raw = readFile(base.string() + ".eml");
        mails.push_back(std::move(mail));
    }
    return mails;
}

std::string MailServer::events() const {
    return readFile(options_.folder / "events.log");
}

} // namespace tuk::test
