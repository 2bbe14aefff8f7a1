/*
 * Reads the address book, copying its notes, discarded lines and any error to the activity log.
 * For a run whose kind sends letters, registerRun then plans the delivery register from that book
 * and writes it. The book's discarded lines and any error go into `problems`.
 */
#include "delivery/run_register.h"

#include "compose/run_frame.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "delivery/send_run.h"

namespace tuk {

AddressBookRead readLoggedAddressBook(Context& ctx) {
    AddressBookRead book = readAddressBook(addressBookFile(ctx));
    for (const BookLine& line : book.notes)
        ctx.logWRITE("    pdfINVIO rubrica: " + line.text());
    for (const BookLine& line : book.badLines)
        ctx.logWRITE("    pdfINVIO rubrica, riga scartata: " + line.text());
    if (!book.ok) ctx.logWRITE("    pdfINVIO rubrica non usabile: " + book.error);
    return book;
}

RunRegister registerRun(Context& ctx, const RunResult& run, std::string_view kindCode, bool withoutBook) {
    RunRegister out;
    if (!kindSendsLetters(kindCode) || run.letters.empty() || registerFileFor(run).empty()) return out;
    // Without `withoutBook`, a missing book gives an empty result. With it, the book is read even
    // when the file is absent.
    if (!withoutBook && !fileESISTE(addressBookFile(ctx))) return out;
    const AddressBookRead book = readLoggedAddressBook(ctx);
    for (const BookLine& line : book.badLines)
        out.problems.push_back(line.text());
    // An unusable book stops before planning, so no register is written and `written` stays false.
    if (!book.ok) {
        out.problems.push_back(book.error);
        return out;
    }
    out.reg = planDelivery(run, book.book);
    out.written = writeRegister(out.reg);
    if (out.written) {
        ctx.logWRITE("    pdfINVIO registro degli invii [" + out.reg.file + "]");
    } else {
        ctx.logWRITE("    pdfINVIO registro degli invii non scritto [" + out.reg.file + "]");
        out.problems.push_back("Impossibile scrivere il registro degli invii [" + out.reg.file + "]");
    }
    return out;
}

} // namespace tuk
