#pragma once
// The mail passwords of a session. Read from the system's credential store (QtKeychain) where one runs,
// otherwise asked of the operator once and kept in memory until the window closes; never written to a file
// or a log. An account is the server and its user: "smtp user@smtps://host:465".

#include <QString>
#include <map>
#include <optional>

namespace tuk::ui {

class PasswordStore {
public:
    // `useKeychain`: ask the system's credential store (false in tests, and where it is not built).
    explicit PasswordStore(bool useKeychain);

    // The account's password from memory or the credential store; nothing when neither has it.
    std::optional<QString> find(const QString& account);
    // Keeps the password for the session and, when `lasting` (the server took it) and a store runs, in it.
    void keep(const QString& account, const QString& password, bool lasting);
    // Drops a password the server refused, from memory and from the store.
    void forget(const QString& account);

    bool usesKeychain() const { return useKeychain_; }
    void setKeychain(bool on) { useKeychain_ = on && keychainBuilt(); }
    static bool keychainBuilt();

private:
    bool useKeychain_;
    std::map<QString, QString> session_;
};

} // namespace tuk::ui
