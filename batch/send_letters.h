#pragma once
// --send and --print of the batch program: the delivery register of the run just composed, or the registers
// of an earlier run's folder; their letters sent (the chosen ones again with --again), or listed with
// --dry-run; then one line per state of the letters on standard output. --print joins a run's paper letters
// into its print file.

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

// After a composition of DIFFIDE, NEGOZIAZIONI or PREAVVISI (`kindCode`) without --send: the run's register
// written when the address book exists. Returns the exit status: 1 when it could not be written.
int registerComposedRun(Context& ctx, const RunResult& run, const std::string& kindCode);

// After such a composition with --send: the run's register planned from the address book, written and sent
// (listed with --dry-run). Returns the exit status.
int sendComposedRun(Context& ctx, const Arguments& args, const RunResult& run, const std::string& kindCode,
                    const std::string& password);

// --send RUNFOLDER: each "*_invii.csv" of the folder in name order. Returns the exit status.
int sendRunFolder(Context& ctx, const Arguments& args, const std::string& password);

// --print RUNFOLDER: "<register stem>_da_stampare.pdf" of each register of the folder. Returns the exit
// status: 1 when a print file could not be made.
int printRunFolder(Context& ctx, const Arguments& args);

} // namespace tuk::batch
