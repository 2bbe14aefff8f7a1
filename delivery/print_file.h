#pragma once
// The print file of a run: the letters that go on paper, and those whose delivery failed, joined in the
// register's order into "<run stem>_da_stampare.pdf" beside the register, each letter padded with a blank
// page to an even number of pages for two-sided printing.

#include "delivery/register.h"

#include <string>
#include <vector>

namespace tuk {

// Whether a letter is printed: paper, or a PEC or e-mail delivery that ended "errore", "non accettato" or
// "mancata consegna".
bool printsOnPaper(const RegisterRow& row);

// "<run stem>_da_stampare.pdf" for the register "<run stem>_invii.csv"; empty for any other name.
std::string printFileFor(const std::string& registerFile);

struct PrintFile {
    bool ok = false;
    std::string file;                  // the print file's full name
    size_t letters = 0, pages = 0;     // joined; pages with the blank ones
    std::vector<std::string> problems; // "letter: reason" (Italian) when !ok
};

// Writes the print file whole or not at all. Nothing is written, and `problems` names every letter that
// could not be read, when one of them is missing or unreadable: no letter is left out silently. No letter
// to print: ok with none joined and no file.
PrintFile makePrintFile(const Register& reg);

class Context;
// makePrintFile, with what it made or why it made nothing in the activity log.
PrintFile makeLoggedPrintFile(Context& ctx, const Register& reg);

} // namespace tuk
