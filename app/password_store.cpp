#include "password_store.h"

#ifdef TUK_HAVE_KEYCHAIN
#include <QEventLoop>
#include <qt6keychain/keychain.h>
#endif

namespace tuk::ui {

namespace {

#ifdef TUK_HAVE_KEYCHAIN
const QString kService = QStringLiteral("tuk-spoolmanager");

// Runs a credential-store job to its end; the store answers asynchronously, over D-Bus on Linux.
bool runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a file in the clear where no store runs
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}
#endif

} // namespace

PasswordStore::PasswordStore(bool useKeychain) : useKeychain_(useKeychain && keychainBuilt()) {}

bool PasswordStore::keychainBuilt() {
#ifdef TUK_HAVE_KEYCHAIN
    return true;
#else
    return false;
#endif
}

std::optional<QString> PasswordStore::find(const QString& account) {
    if (const auto it = session_.find(account); it != session_.end()) return it->second;
#ifdef TUK_HAVE_KEYCHAIN
    if (useKeychain_) {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(account);
        if (runJob(job) && !job.textData().isEmpty()) {
            session_[account] = job.textData();
            return job.textData();
        }
    }
#endif
    return std::nullopt;
}

void PasswordStore::keep(const QString& account, const QString& password, bool lasting) {
    session_[account] = password;
#ifdef TUK_HAVE_KEYCHAIN
    if (useKeychain_ && lasting) {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(account);
        job.setTextData(password);
        runJob(job); // no store: the password stays in memory for the session
    }
#else
    (void)lasting;
#endif
}

void PasswordStore::forget(const QString& account) {
    session_.erase(account);
#ifdef TUK_HAVE_KEYCHAIN
    if (useKeychain_) {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(account);
        runJob(job);
    }
#endif
}

} // namespace tuk::ui
