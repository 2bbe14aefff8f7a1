/*
 * Guards a register with a system lock on "<register>.lock", taken through the platform layer.
 * When the lock is granted, take writes a note naming host, process and start time into the lock
 * file. When another process holds it, the note is read back so the operator's message names the
 * holder. The destructor hands the handle back to the platform for unlocking.
 */
#include "delivery/register_lock.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/platform.h"
#include "config/file_helpers.h"

namespace tuk {

namespace {

// Caps how much of the holder's note is read, before filtering.
constexpr size_t kMaxNote = 200;

// The holder's note, one line of printable text.
std::string holderNote(const std::string& lockFile) {
    // A lock file that cannot be read gives an empty note, and the message then names only the
    // register.
    std::string text;
    if (!readWholeFile(lockFile, text)) return {};
    std::string out;
    // Dropping control bytes, CR and LF included, keeps the note on one line, while bytes from
    // 0x80 up (Windows-1252 letters) are kept.
    for (char c : text.substr(0, kMaxNote))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

} // namespace

std::string registerLockFile(const std::string& registerFile) {
    return registerFile + ".lock";
}

RegisterLock::~RegisterLock() {
    platform::unlockFile(handle_);
}

bool RegisterLock::take(const std::string& registerFile, const DateTime& now, std::string& problem) {
    const std::string file = registerLockFile(registerFile);
    bool busy = false;
    // `busy` separates a lock held by another process from a lock file that cannot be made, and
    // each case gets its own message.
    handle_ = platform::lockFile(fsPath(file), busy);
    if (handle_ < 0) {
        if (busy) {
            const std::string holder = holderNote(file);
            problem = W("Un altro invio sta lavorando su questo registro: riprovare quando sarà terminato.") +
                      "\r\n\r\n[" + registerFile + "]" + (holder.empty() ? "" : "\r\n[" + holder + "]");
        } else {
            problem = W("Impossibile bloccare il registro degli invii: la cartella non accetta file.") +
                      "\r\n\r\n[" + file + "]";
        }
        return false;
    }
    // The note is written only once the lock is held, so it never overwrites another holder's
    // note.
    const std::string note = "host " + platform::hostName() + ", processo " +
                             std::to_string(platform::processId()) + ", dal " +
                             formatDateTime(now, "dd/MM/yyyy hh:mm:ss");
    platform::writeLockNote(handle_, note);
    return true;
}

} // namespace tuk
