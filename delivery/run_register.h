#pragma once
// The delivery register of a run just composed, written at its end so that its letters stay sendable after a
// restart, from the window or the batch program.

#include "delivery/address_book.h"
#include "delivery/register.h"

#include <string>
#include <vector>

namespace tuk {

class Context;
struct RunResult;

struct RunRegister {
    Register reg;                      // the plan; its `file` is the register's name
    bool written = false;              // on disk
    std::vector<std::string> problems; // why not written (Italian); the address book's bad lines
};

// The address book of the settings, its notes and skipped lines (and why it cannot be used) written to the
// activity log.
AddressBookRead readLoggedAddressBook(Context& ctx);

// For a run of a kind whose letters are sent, when the address book exists (or `withoutBook`, when the
// operator asked to send all the same: every letter then goes on paper): the register planned from the book
// and written, "da inviare" or "carta" on each row. Nothing for another kind or a run without letters.
RunRegister registerRun(Context& ctx, const RunResult& run, std::string_view kindCode, bool withoutBook);

} // namespace tuk
