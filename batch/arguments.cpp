/*
 * Parses the batch program's command line against one table of options. Each row gives the
 * option's name, the name of its value (empty for a switch, bracketed when the value may be left
 * out), its help and a lambda that stores the value into Arguments. parseArguments reads the
 * arguments left to right, accepting both "--name value" and "--name=value", and then checks the
 * combinations of the whole line. Each failed combination check overwrites error, so the last one
 * that fails is reported. usage and helpText build the help from the same table, so a row added
 * there shows up in both.
 */
#include "arguments.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace tuk::batch {

namespace {

// One row of the option table; apply receives the Arguments being filled and the value text, which
// is empty for a switch and for an optional value left out.
struct Option {
    std::string_view name;
    std::string_view valueName; // empty for a switch; "[NAME]": the value may be left out
    std::string_view help;
    std::function<void(Arguments&, const std::string&)> apply;
};

// The table is built once, on the first call, as a function-local static; parsing matches names in
// it and usage prints its rows in this order.
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"--settings", "",
         "print the settings folder in use, then every resolved setting as File.Section.Key=value",
         [](Arguments& a, const std::string&) { a.settings = true; }},
        {"--home", "DIR", "program folder (default: the executable's folder)",
         [](Arguments& a, const std::string& v) { a.home = v; }},
        {"--help", "", "show this text", [](Arguments& a, const std::string&) { a.help = true; }},
        {"--version", "", "print the program's version",
         [](Arguments& a, const std::string&) { a.version = true; }},
        {"--kind", "KIND", "spool kind: DI, NE, PR, SA, PS, SA_ASC or PS_ASC",
         [](Arguments& a, const std::string& v) { a.kind = v; }},
        {"--spool", "FILE", "the spool file to load",
         [](Arguments& a, const std::string& v) { a.spool = v; }},
        {"--new", "", "with --kind PR: the blank notice",
         [](Arguments& a, const std::string&) { a.newNotice = true; }},
        {"--dump", "", "load and print the model, one record a line",
         [](Arguments& a, const std::string&) { a.dump = true; }},
        {"--out", "DIR", "load and compose the letters into DIR, like \"fai tutto\"",
         [](Arguments& a, const std::string& v) { a.out = v; }},
        {"--all", "", "with --out: every document, whatever its tick",
         [](Arguments& a, const std::string&) { a.all = true; }},
        {"--date", "DD/MM/YYYY", "with --out or --send RUNFOLDER: the date of the documents (default: today)",
         [](Arguments& a, const std::string& v) { a.date = v; }},
        {"--yes", "", "with --out: answer Yes to the archiving question",
         [](Arguments& a, const std::string&) { a.yes = true; }},
        {"--jobs", "N",
         "with --out: DIFFIDE, NEGOZIAZIONI and PREAVVISI letters drawn at once, 0 for one per processor "
         "core (default: pdfJOBS of the main options, else 0)",
         [](Arguments& a, const std::string& v) {
             // The whole text must be a decimal number from 0. An empty value, trailing characters
             // or a negative number store -2, which parseArguments reports as an error. Values
             // above 1024 are clamped, so "5000" gives 1024 and "3x" gives -2, while -1 stays the
             // mark of an option not given.
             char* end = nullptr;
             const long long n = std::strtoll(v.c_str(), &end, 10);
             a.jobs = !v.empty() && *end == '\0' && n >= 0 ? static_cast<int>(std::min(n, 1024ll)) : -2;
         }},
        {"--preview", "N",
         "write only the letter of the N-th document of the spool (1 is the first) into the PDF file --out "
         "names; no CSV, run log or archiving",
         [](Arguments& a, const std::string& v) {
             // A preview number must be at least 1. Anything else, "0", "-3" or "2a" alike, stores
             // -1, which still counts as a preview asked for and is then refused with its own
             // message; 0 stays the default meaning no preview.
             char* end = nullptr;
             const long long n = std::strtoll(v.c_str(), &end, 10);
             a.preview = !v.empty() && *end == '\0' && n > 0 ? n : -1;
         }},
        {"--send", "[RUNFOLDER]",
         "send the letters by PEC and e-mail as the address book says: after composing them with --kind, "
         "--spool and --out, or those still to send of the earlier run in RUNFOLDER (each delivery register "
         "there)",
         [](Arguments& a, const std::string& v) {
             // The folder stays empty when --send has no value, and that empty folder is what
             // selects sending the letters composed by this same run.
             a.send = true;
             a.sendFolder = v;
         }},
        {"--dry-run", "",
         "with --send: print each letter that would be sent, its channel and address; "
         "send and change nothing",
         [](Arguments& a, const std::string&) { a.dryRun = true; }},
        {"--receipts", "RUNFOLDER",
         "read the PEC receipts of the earlier run in RUNFOLDER from the PEC mailbox (imapURL): each "
         "letter's "
         "state moves on in its delivery register and each receipt is saved beside its letter",
         [](Arguments& a, const std::string& v) { a.receipts = v; }},
        {"--again", "LIST",
         "with --send RUNFOLDER: send again the letters LIST names (customer codes or letter files, "
         "separated by commas; \"failed\": every letter whose delivery failed), each to the address the "
         "address book gives now, then what is still to send",
         [](Arguments& a, const std::string& v) { a.again = v; }},
        {"--print", "RUNFOLDER",
         "join the letters of the earlier run in RUNFOLDER that go on paper, and those whose delivery "
         "failed, into <register>_da_stampare.pdf beside each delivery register",
         [](Arguments& a, const std::string& v) { a.print = v; }},
        {"--password-file", "FILE",
         "with --send or --receipts: the server's password is the first line of FILE, which only its owner "
         "may "
         "read (default: the environment's TUK_SMTP_PASSWORD; for --receipts TUK_IMAP_PASSWORD, else "
         "TUK_SMTP_PASSWORD)",
         [](Arguments& a, const std::string& v) { a.passwordFile = v; }},
        {"--pin-file", "FILE",
         "with --out, for the kinds [Firma] signs: the signing key's PIN is the first line of FILE, which "
         "only "
         "its owner may read (default: the environment's TUK_SIGN_PIN)",
         [](Arguments& a, const std::string& v) { a.pinFile = v; }},
    };
    return table;
}

// Help text starts at column 22, and a line is broken before a word would take it past column 100.
constexpr std::size_t kHelpColumn = 22, kHelpWidth = 100;

// An option's help broken between words to fit the width, continued at the help column.
std::string wrapped(std::string_view help) {
    // column starts at the help column because the first word follows the option name, which usage
    // has already padded to that column.
    std::string out;
    std::size_t column = kHelpColumn;
    while (!help.empty()) {
        // A word is the text up to the next space; after the last word help becomes empty and the
        // loop ends. Two spaces in a row yield an empty word, which still costs one column.
        const std::size_t space = help.find(' ');
        const std::string_view word = help.substr(0, space);
        help = space == std::string_view::npos ? std::string_view() : help.substr(space + 1);
        // A word moves to a new line when a space plus the word would pass kHelpWidth. The first
        // word never moves, so help always starts on the option's line. Example: at column 95 a
        // five-letter word needs 95+1+5=101 > 100, so it starts a new line at column 22.
        if (!out.empty() && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(kHelpColumn, ' ');
            column = kHelpColumn;
        } else if (!out.empty()) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

} // namespace

// Each argument that starts with "--" is split at its first '=' and then looked up by exact name.
// An unknown name, a missing value or a value given to a switch ends parsing at once with error
// set. A repeated option is applied again, so its last value wins.
Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments out;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // Splitting at the first '=' keeps later ones in the value: "--out=a=b" gives "--out" and
        // "a=b". An argument without "--", such as a stray file name, fails the lookup as an
        // unknown option.
        if (size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const Option* found = nullptr;
        for (const Option& o : options())
            if (o.name == name) found = &o;
        if (!found) {
            out.error = "unknown option " + args[i];
            return out;
        }
        // So "--send lettere" reads a folder, while "--send --dry-run" reads none. "--send=" gives
        // an empty value as well, which counts as no folder.
        if (found->valueName.starts_with("[") && !inlineValue) {
            // An optional value: the next argument unless it is an option.
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) value = args[++i];
        } else if (!found->valueName.empty() && !inlineValue) {
            // A required value takes the next argument whatever it is: "--out --all" stores
            // "--all" as the folder.
            if (i + 1 >= args.size()) {
                out.error = "missing value for " + name;
                return out;
            }
            value = args[++i];
        } else if (found->valueName.empty() && inlineValue) {
            out.error = "option " + name + " takes no value";
            return out;
        }
        found->apply(out, value);
    }
    // compose means a full composition, that is --out without --preview, because with --preview
    // --out names a single PDF file instead of a folder.
    const bool compose = !out.out.empty() && out.preview == 0;
    const bool preview = out.preview != 0;
    // sendFolder tells sending again from an earlier run apart from sending what this run
    // composes.
    const bool sendFolder = out.send && !out.sendFolder.empty();
    const bool receipts = !out.receipts.empty();
    const bool print = !out.print.empty();
    // At least one action must be asked for; help, version and settings each count as an action on
    // their own.
    if (!out.help && !out.version && !out.settings && !out.dump && !compose && !preview && !sendFolder &&
        !receipts && !print)
        out.error = "nothing to do";
    if ((out.dump || compose) && out.kind.empty())
        out.error = out.dump ? "--dump needs --kind" : "--out needs --kind";
    if (out.dump && compose) out.error = "--dump and --out cannot be combined";
    // --date is allowed without --out only with --send RUNFOLDER. With a preview, --all and --yes
    // pass here and are refused by the preview block below with a more precise message.
    if (!compose && !preview && (out.all || out.yes || (!out.date.empty() && !sendFolder)))
        out.error = "--all, --date and --yes need --out";
    // -1 means --jobs was not given and -2 that its value was bad; any value from 0 needs a
    // composition.
    if (out.jobs == -2)
        out.error = "--jobs wants a number from 0";
    else if (out.jobs >= 0 && !compose)
        out.error = "--jobs needs --out";
    // Within this block only the first failure is kept: a bad number first, then a missing --out
    // or --kind, then options that a single letter cannot use.
    if (preview) {
        if (out.preview < 0)
            out.error = "--preview wants a document number from 1";
        else if (out.out.empty() || out.kind.empty())
            out.error = "--preview needs --kind and --out FILE.pdf";
        else if (out.dump || out.all || out.yes)
            out.error = "--preview cannot be combined with --dump, --all or --yes";
    }
    if (out.send) {
        // The kind is checked only when composing in this run, since --send RUNFOLDER refuses
        // --kind altogether.
        static const std::vector<std::string> mailed = {"DI", "NE", "PR"};
        if (sendFolder && (!out.kind.empty() || !out.spool.empty() || !out.out.empty() || out.newNotice))
            out.error = "--send RUNFOLDER takes no --kind, --spool, --new or --out";
        else if (!sendFolder && !compose)
            out.error = "--send needs --kind, --spool and --out, or a RUNFOLDER";
        else if (!sendFolder && std::find(mailed.begin(), mailed.end(), out.kind) == mailed.end())
            out.error = "--send sends DIFFIDE, NEGOZIAZIONI and PREAVVISI letters: --kind DI, NE or PR";
        // This test is not chained to the ones above, so its message replaces whichever of them
        // was chosen.
        if (out.dump || preview) out.error = "--send cannot be combined with --dump or --preview";
    }
    if (!out.send && out.dryRun) out.error = "--dry-run and --password-file need --send";
    if (!out.send && !receipts && !out.passwordFile.empty())
        out.error = "--password-file needs --send or --receipts";
    // A PIN file goes only with a full composition, not with a preview or a dump.
    if (!out.pinFile.empty() && (!compose || preview || out.dump))
        out.error = "--pin-file needs --kind, --spool and --out";
    // --receipts must stand alone. jobs is compared with -1, so a bad --jobs value is caught here
    // too, and this message replaces the --jobs one.
    if (receipts &&
        (out.send || !out.kind.empty() || !out.spool.empty() || !out.out.empty() || out.newNotice ||
         out.dump || preview || out.dryRun || out.all || out.yes || !out.date.empty() || out.jobs != -1))
        out.error = "--receipts RUNFOLDER takes only --password-file and --home";
    // --again names letters of an earlier run, so it needs a folder and a real sending, not a dry
    // run.
    if (!out.again.empty() && (!sendFolder || out.dryRun))
        out.error = "--again needs --send RUNFOLDER, without --dry-run";
    if (print && (out.send || receipts || !out.kind.empty() || !out.spool.empty() || !out.out.empty() ||
                  out.newNotice || out.dump || preview || !out.passwordFile.empty() || out.all || out.yes ||
                  !out.date.empty() || out.jobs != -1))
        out.error = "--print RUNFOLDER takes only --home";
    // out is returned with every field parsed so far, even when error is set.
    return out;
}

// The fixed synopsis comes first, then one line per table row: the option and its value name
// padded to the help column, followed by the wrapped help.
std::string usage() {
    std::string text = "Usage: tuk-spoolbatch --settings [--home DIR]\n"
                       "  or:  tuk-spoolbatch --kind KIND (--spool FILE | --new) --dump [--home DIR]\n"
                       "  or:  tuk-spoolbatch --kind KIND (--spool FILE | --new) --out DIR [--all] "
                       "[--date DD/MM/YYYY] [--yes] [--jobs N] [--home DIR]\n"
                       "  or:  tuk-spoolbatch --kind KIND (--spool FILE | --new) --preview N --out FILE.pdf "
                       "[--date DD/MM/YYYY] [--home DIR]\n"
                       "  or:  tuk-spoolbatch --kind DI|NE|PR (--spool FILE | --new) --out DIR --send "
                       "[--dry-run] [--password-file FILE] [--all] [--date DD/MM/YYYY] [--yes] [--jobs N] "
                       "[--home DIR]\n"
                       "  or:  tuk-spoolbatch --send RUNFOLDER [--dry-run] [--password-file FILE] "
                       "[--date DD/MM/YYYY] [--home DIR]\n"
                       "  or:  tuk-spoolbatch --send RUNFOLDER --again LIST [--password-file FILE] "
                       "[--date DD/MM/YYYY] [--home DIR]\n"
                       "  or:  tuk-spoolbatch --receipts RUNFOLDER [--password-file FILE] [--home DIR]\n"
                       "  or:  tuk-spoolbatch --print RUNFOLDER [--home DIR]\n"
                       "  or:  tuk-spoolbatch --help | --version\n";
    for (const Option& o : options()) {
        std::string left = "  " + std::string(o.name);
        if (!o.valueName.empty()) left += " " + std::string(o.valueName);
        // A name too long for the column keeps its help on the next line.
        left = left.size() + 2 > kHelpColumn ? left + "\n" + std::string(kHelpColumn, ' ') : left;
        // After a break the last line already holds kHelpColumn spaces and resize changes nothing;
        // only short names are padded.
        left.resize(std::max<size_t>(left.size(), kHelpColumn), ' ');
        text += left + wrapped(o.help) + "\n";
    }
    return text;
}

std::string helpText() {
    std::string text = usage();
    // Synopsis lines begin with "Usage:" or "  or:", so the first newline followed by "  --" ends
    // the line just before the first option row.
    const std::size_t options = text.find("\n  --");
    // Inserting one past that newline puts the description and the "Options:" heading between the
    // synopsis and the option list.
    text.insert(options + 1,
                "\n"
                "Loads a host spool file of debt-collection correspondence and composes its letters as PDF\n"
                "files without the window, as the window's \"fai tutto\" does: the same readers and\n"
                "composers, the recipients' CSV, the run log, the activity log and the archiving of the\n"
                "spool. Spool and settings files are Windows-1252 text; file names and the terminal's text\n"
                "are UTF-8.\n"
                "\n"
                "Options:\n");
    text += "\n"
            "Kinds:\n"
            "  DI      DIFFIDE, formal notices\n"
            "  NE      NEGOZIAZIONI, invitations to assisted negotiation\n"
            "  PR      PREAVVISI, notices; --new makes the blank notice\n"
            "  SA      SOLLECITI, payment reminders with the postal payment slip\n"
            "  PS      PROMEMORIA, reminders\n"
            "  SA_ASC  SOLLECITI in the legacy ASC layout\n"
            "  PS_ASC  PROMEMORIA in the legacy ASC layout\n"
            "\n"
            "Exit status:\n"
            "  0  done\n"
            "  1  the job failed: a settings file is missing, no spool was loaded, the composition\n"
            "     failed or was stopped, or the spool could not be archived; with --send, the sending\n"
            "     stopped or a letter is left \"errore\" or \"in invio\" in a register; with --receipts,\n"
            "     the reading stopped or a letter is \"mancata consegna\", \"non accettato\" or \"errore\";\n"
            "     the reason is on standard error\n"
            "  2  the command line cannot be used\n"
            "\n"
            "Files:\n"
            "The program folder is the executable's folder, or DIR of --home. It holds the pictures\n"
            "(__img), the OCR-B font (__font) and the shipped settings files Tuk_SpoolManager_BRIX.ini,\n"
            "Tuk_SpoolManager_BRIX_Percorsi.ini, Tuk_SpoolManager_DIFFIDE.ini,\n"
            "Tuk_SpoolManager_NEGOZIAZIONI.ini and Tuk_SpoolManager_PREAVVISI.ini.\n"
            "\n"
            "When the program folder can be written, the settings files, the activity log\n"
            "Tuk_SpoolManager_BRIX.log and the archive flags are the program folder's own. When it\n"
            "cannot (an installed copy), they live in $XDG_CONFIG_HOME/tuk-spoolmanager (on Windows:\n"
            "%APPDATA%\\tuk-spoolmanager), which the shipped settings files fill on first start. The\n"
            "first line of --settings names the folder in use.\n"
            "\n"
            "A composition writes into DIR the PDF letters, the recipients' CSV and the run log. Every\n"
            "file appears under its final name only when it is complete. When the settings ask for it,\n"
            "the spool file is then moved into the _archivio folder beside it.\n"
            "\n"
            "--send takes each letter's channel (PEC, EMAIL or CARTA) and address from the address book\n"
            "(option rubrica in section [Invio] of Tuk_SpoolManager_BRIX.ini) and keeps the state of\n"
            "every letter in the run's delivery register <run CSV>_invii.csv, written before and after\n"
            "each message: a letter found \"in invio\" was perhaps sent and is never sent again on its\n"
            "own. The mail server, its user, the sender and the messages' texts are in [Invio]; the\n"
            "password is in no file of the program. Standard output ends with one line per state of\n"
            "the letters (\"inviato: 12\").\n"
            "\n"
            "--receipts reads the PEC receipts of an earlier run's letters from the sender's PEC mailbox\n"
            "(imapURL and imapUTENTE in [Invio]; TLS always verified) and leaves every message there as\n"
            "it was. Each receipt is saved beside its letter (<letter>.accettazione.eml,\n"
            "<letter>.consegna.eml, <letter>.mancata-consegna.eml, ...) and moves the letter's state on\n"
            "in the register: accettato, consegnato, non accettato or mancata consegna, never back. A PEC\n"
            "letter without a delivery receipt 24 hours after it was sent is \"mancata consegna\".\n"
            "Standard output ends with one line per state, as for --send.\n"
            "\n"
            "Environment:\n"
            "  XDG_CONFIG_HOME  the user's settings folder (default: $HOME/.config)\n"
            "  XDG_DESKTOP_DIR  the desktop, where the work folders of the settings default to\n"
            "                   (default: the user-dirs file, else $HOME/Desktop)\n"
            "  TUK_SMTP_PASSWORD  the mail server's password for --send, unless --password-file\n"
            "  TUK_IMAP_PASSWORD  the PEC mailbox's password for --receipts (default: TUK_SMTP_PASSWORD),\n"
            "                   unless --password-file\n"
            "  TUK_SIGN_PIN     the PIN of the signing key of [Firma], unless --pin-file\n"
            "\n"
            "Examples:\n"
            "Every document of a SOLLECITI spool composed into the folder lettere.\n"
            "  tuk-spoolbatch --kind SA --spool solleciti.spl --out lettere --all\n"
            "\n"
            "The letter of the third document of a DIFFIDE spool, dated 31/12/2026, into terza.pdf.\n"
            "  tuk-spoolbatch --kind DI --spool DI_spool.txt --preview 3 --out terza.pdf --date 31/12/2026\n"
            "\n"
            "The DIFFIDE letters composed into lettere, then sent.\n"
            "  TUK_SMTP_PASSWORD=... tuk-spoolbatch --kind DI --spool DI_spool.txt --out lettere --send\n"
            "\n"
            "What an earlier run in lettere still has to send.\n"
            "  tuk-spoolbatch --send lettere --dry-run\n"
            "\n"
            "The failed letters of lettere and customer 000124's sent again, to the addresses the\n"
            "address book gives now.\n"
            "  tuk-spoolbatch --send lettere --again failed,000124\n"
            "\n"
            "The paper letters of lettere, and those not delivered, in one file to print.\n"
            "  tuk-spoolbatch --print lettere\n"
            "\n"
            "The PEC receipts of the letters sent from lettere.\n"
            "  TUK_IMAP_PASSWORD=... tuk-spoolbatch --receipts lettere\n"
            "\n"
            "The settings folder in use.\n"
            "  tuk-spoolbatch --settings | head -n 1\n";
    return text;
}

} // namespace tuk::batch
