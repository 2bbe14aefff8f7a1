#pragma once
// The exclusive lock of a run's delivery register, held for the whole of a send, a resend or a receipts pass,
// so that two senders (two operators, the window and the batch program) never work on one register at once.
// It is a system lock on "<register>.lock" beside the register: the system drops it when the process ends,
// however it ends, so a killed sender never leaves the register locked. The lock file keeps a note of its
// holder (host, process, since when) for the message of whoever finds it taken.

#include "common/format.h"

#include <string>

namespace tuk {

class RegisterLock {
public:
    RegisterLock() = default;
    ~RegisterLock();
    RegisterLock(const RegisterLock&) = delete;
    RegisterLock& operator=(const RegisterLock&) = delete;

    // Takes the lock of the register (core text, full name). False when another process holds it or the
    // lock file cannot be made; `problem` then says so to the operator (Italian), naming the holder.
    bool take(const std::string& registerFile, const DateTime& now, std::string& problem);
    bool held() const { return handle_ >= 0; }

private:
    long long handle_ = -1;
};

// "<register>.lock".
std::string registerLockFile(const std::string& registerFile);

} // namespace tuk
