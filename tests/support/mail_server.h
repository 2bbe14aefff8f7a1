#pragma once
// The loopback mail server of the delivery tests (tests/delivery/smtp_server.py on Debian's python3 with
// aiosmtpd) and the test certificates it serves, made with openssl. POSIX only. A missing tool is an error
// that names the package to install, never a skipped test.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tuk::test {

// A test CA and a server certificate it signed for 127.0.0.1 and localhost; a second CA with a server
// certificate of its own, which a client trusting the first must refuse.
struct TestCertificates {
    std::filesystem::path ca, cert, key;
    std::filesystem::path otherCa, otherCert, otherKey;
    std::string error; // why they could not be made
};

// Made once per test program in a folder of its own, removed at exit.
const TestCertificates& testCertificates();

enum class ServerTls { Implicit, StartTls, None };

struct MailServerOptions {
    ServerTls tls = ServerTls::Implicit; // TLS from the start, after STARTTLS, or never
    std::string user = "crediti@brix.test";
    std::string password = "Pw-segreta-7731";
    std::filesystem::path cert, key; // empty: the test certificate of testCertificates()
    std::filesystem::path folder;    // where the accepted messages go
    long sizeLimit = 1 << 20;        // bytes of a message
    std::string refuse;              // a recipient refused with 550
    std::string deferOnce;           // a recipient refused with 450 the first time
    bool busy = false;               // every MAIL FROM refused with 421: the whole server is busy
    int slowDataSeconds = 0;         // the first message's data answered only after this long
    std::string dropAfterData;       // a recipient whose message the server drops without an answer
    std::string onlyAuth;            // "LOGIN" or "PLAIN": the one mechanism offered
};

// A message the server accepted.
struct ReceivedMail {
    std::map<std::string, std::vector<std::string>> fields; // "from", "subject", ... : their values
    std::string attachment;                                 // the attachment's decoded bytes
    std::string body;                                       // the text part, UTF-8
    std::string raw;                                        // the message as it came

    std::string field(const std::string& name) const; // the first value, or ""
    size_t count(const std::string& name) const { return fields.count(name) ? fields.at(name).size() : 0; }
};

class MailServer {
public:
    explicit MailServer(MailServerOptions options);
    ~MailServer(); // stops the server
    MailServer(const MailServer&) = delete;
    MailServer& operator=(const MailServer&) = delete;

    bool running() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    int pid() const { return pid_; }
    // smtps://127.0.0.1:port, or smtp:// without TLS from the start.
    std::string url() const;
    std::vector<ReceivedMail> received() const;
    std::string events() const; // events.log: logins, recipients, messages

private:
    MailServerOptions options_;
    int pid_ = -1, port_ = 0;
    std::string error_;
};

// Runs a program with its arguments; its exit status, or -1 when it could not start. Standard output and
// error go to `log` (appended).
int runProgram(const std::vector<std::string>& args, const std::filesystem::path& log);
// Starts a program in the background, its output to `log` (appended); its process id, or -1.
int startProgram(const std::vector<std::string>& args, const std::filesystem::path& log);
// Ends a program startProgram started: SIGTERM, SIGKILL if it still runs 5 seconds later; waits for it.
void stopProgram(int pid);

} // namespace tuk::test
