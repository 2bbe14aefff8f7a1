#pragma once
// --send of the batch program: the delivery register of the run just composed, planned from the address
// book, or the registers of an earlier run's folder; their letters sent, or listed with --dry-run; then one
// line per state of the letters on standard output.

#include <string>

namespace tuk {
class Context;
struct RunResult;
} // namespace tuk

namespace tuk::batch {

struct Arguments;

// Whether the program can send as the settings and the command line say: the mail server's settings and
// the password, checked before anything is composed. False after saying why on standard error. Nothing is
// needed for --dry-run.
bool readyToSend(const Context& ctx, const Arguments& args, std::string& password);

// After a composition of DIFFIDE, NEGOZIAZIONI or PREAVVISI (`kindCode`): the run's register planned from
// the address book, written (not with --dry-run) and sent. Returns the exit status.
int sendComposedRun(Context& ctx, const Arguments& args, const RunResult& run, const std::string& kindCode,
                    const std::string& password);

// --send RUNFOLDER: each "*_invii.csv" of the folder in name order. Returns the exit status.
int sendRunFolder(Context& ctx, const Arguments& args, const std::string& password);

} // namespace tuk::batch
