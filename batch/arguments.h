#pragma once
// The command line of the batch program. Each option is one row of the table in arguments.cpp and one
// field here.

#include <string>
#include <vector>

namespace tuk::batch {

struct Arguments {
    bool settings = false; // print every resolved setting
    std::string home;      // program folder; empty: the executable's folder
    bool help = false;
    bool version = false;
    std::string kind;         // DI, NE, PR, SA, PS, SA_ASC or PS_ASC
    std::string spool;        // the spool file the open dialog is answered with
    bool newNotice = false;   // the blank PREAVVISI notice instead of a file
    bool dump = false;        // load and print the model
    std::string out;          // compose into this folder
    bool all = false;         // compose every document, whatever its tick
    std::string date;         // dd/mm/yyyy: the date of the documents
    bool yes = false;         // confirm the archiving question
    long long preview = 0;    // above 0: write this document's letter (1-based) into the file --out names
    int jobs = -1;            // letters drawn at once, 0: one per core; -1: as the main options say
    bool send = false;        // send the letters by PEC and e-mail: those just composed, or of sendFolder
    std::string sendFolder;   // --send RUNFOLDER: the run folder of an earlier run
    bool dryRun = false;      // with --send: print what would be sent, change nothing
    std::string passwordFile; // the mail server's password, in a file only its owner can read
    std::string receipts;     // --receipts RUNFOLDER: read the PEC receipts of that earlier run
    std::string again;        // with --send RUNFOLDER: "failed", or codes and letter files to send again
    std::string print;        // --print RUNFOLDER: make the print file of that earlier run
    std::string pinFile;      // the signing key's PIN, in a file only its owner can read

    std::string error; // set when the command line cannot be used
};

Arguments parseArguments(const std::vector<std::string>& args);

// The synopsis and the options, printed after an error.
std::string usage();
// The whole text of --help: the usage with what the program does, its kinds, files, environment, exit
// status and examples (the manual page is made from it).
std::string helpText();

} // namespace tuk::batch
