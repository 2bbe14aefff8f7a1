#pragma once
// --receipts of the batch program: the PEC receipts of each delivery register of an earlier run's folder
// read from the PEC mailbox, then one line per state of the letters on standard output.

namespace tuk {
class Context;
} // namespace tuk

namespace tuk::batch {

struct Arguments;

// --receipts RUNFOLDER: each "*_invii.csv" of the folder in name order, after the password and the
// mailbox's settings are checked. Returns the exit status: 1 when the reading stopped or a letter is
// "mancata consegna", "non accettato" or "errore".
int readReceiptsFolder(Context& ctx, const Arguments& args);

} // namespace tuk::batch
