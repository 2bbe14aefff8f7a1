#pragma once
// The sender's PEC mailbox of the delivery tests: Debian's dovecot (dovecot-imapd) on a free loopback port,
// IMAPS only with the test server certificate of testCertificates(), one user in a passwd-file, its Maildir
// in the folder. It runs without root; started by root, its processes run as "nobody". The PEC provider
// (tests/delivery/pec_provider.py) drops the signed receipts of a message into it. POSIX only. A missing
// dovecot is an error that names the package to install, never a skipped test.

#include <filesystem>
#include <string>
#include <vector>

namespace tuk::test {

struct PecMailboxOptions {
    std::filesystem::path folder; // configuration, state, logs and the Maildir
    std::string user = "crediti@brix.test";
    std::string password = "Pw-casella-5521";
};

// A message in the Maildir: its file's bytes and the flags its name holds ("S" seen, "T" deleted ...).
struct StoredMail {
    std::string bytes, flags;
};

class PecMailbox {
public:
    explicit PecMailbox(PecMailboxOptions options);
    ~PecMailbox(); // stops the server
    PecMailbox(const PecMailbox&) = delete;
    PecMailbox& operator=(const PecMailbox&) = delete;

    bool running() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    std::string url() const; // imaps://127.0.0.1:port
    const std::filesystem::path& maildir() const { return maildir_; }

    // The receipts of `kinds` (X-Ricevuta words, in order) for a message the test submission server
    // accepted (its .eml), signed and dropped into the Maildir; `error` is an error receipt's reason,
    // `reference` another Message-ID they refer to. False with the reason in error().
    // `signer` makes forgeries: no signature, or a signature of the second test CA's certificate.
    enum class Signer { Provider, Nobody, Stranger };
    bool receive(const std::filesystem::path& acceptedMessage, const std::vector<std::string>& kinds,
                 const std::string& error = "", const std::string& reference = "",
                 Signer signer = Signer::Provider);
    // Drops a message of any content into the Maildir.
    void deliver(const std::string& raw) const;
    // Every message of the Maildir, in the order of its file names.
    std::vector<StoredMail> stored() const;

private:
    PecMailboxOptions options_;
    std::filesystem::path maildir_;
    int pid_ = -1, port_ = 0;
    unsigned uid_ = 0, gid_ = 0; // of the mail's owner
    std::string error_;
};

} // namespace tuk::test
