#include "arguments.h"

#include <cstdlib>
#include <functional>
#include <string_view>

namespace tuk::batch {

namespace {

struct Option {
    std::string_view name;
    std::string_view valueName; // empty for a switch
    std::string_view help;
    std::function<void(Arguments&, const std::string&)> apply;
};

const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"--settings", "", "print every resolved setting as File.Section.Key=value",
         [](Arguments& a, const std::string&) { a.settings = true; }},
        {"--home", "DIR", "program folder (default: the executable's folder)",
         [](Arguments& a, const std::string& v) { a.home = v; }},
        {"--help", "", "show this text", [](Arguments& a, const std::string&) { a.help = true; }},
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
        {"--date", "DD/MM/YYYY", "with --out: the date of the documents (default: today)",
         [](Arguments& a, const std::string& v) { a.date = v; }},
        {"--yes", "", "with --out: answer Yes to the archiving question",
         [](Arguments& a, const std::string&) { a.yes = true; }},
        {"--preview", "N",
         "write only the letter of the N-th document of the spool (1 is the first) into the PDF file --out "
         "names; no CSV, run log or archiving",
         [](Arguments& a, const std::string& v) {
             char* end = nullptr;
             const long long n = std::strtoll(v.c_str(), &end, 10);
             a.preview = !v.empty() && *end == '\0' && n > 0 ? n : -1;
         }},
    };
    return table;
}

} // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments out;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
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
        if (!found->valueName.empty() && !inlineValue) {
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
    const bool compose = !out.out.empty() && out.preview == 0;
    const bool preview = out.preview != 0;
    if (!out.help && !out.settings && !out.dump && !compose && !preview) out.error = "nothing to do";
    if ((out.dump || compose) && out.kind.empty())
        out.error = out.dump ? "--dump needs --kind" : "--out needs --kind";
    if (out.dump && compose) out.error = "--dump and --out cannot be combined";
    if (!compose && !preview && (out.all || out.yes || !out.date.empty()))
        out.error = "--all, --date and --yes need --out";
    if (preview) {
        if (out.preview < 0)
            out.error = "--preview wants a document number from 1";
        else if (out.out.empty() || out.kind.empty())
            out.error = "--preview needs --kind and --out FILE.pdf";
        else if (out.dump || out.all || out.yes)
            out.error = "--preview cannot be combined with --dump, --all or --yes";
    }
    return out;
}

std::string usage() {
    std::string text =
        "usage: tuk-spoolbatch --settings [--home DIR]\n"
        "       tuk-spoolbatch --kind KIND (--spool FILE | --new) --dump [--home DIR]\n"
        "       tuk-spoolbatch --kind KIND (--spool FILE | --new) --out DIR [--all] [--date DD/MM/YYYY]\n"
        "                      [--yes] [--home DIR]\n"
        "       tuk-spoolbatch --kind KIND (--spool FILE | --new) --preview N --out FILE.pdf\n"
        "                      [--date DD/MM/YYYY] [--home DIR]\n";
    for (const Option& o : options()) {
        std::string left = "  " + std::string(o.name);
        if (!o.valueName.empty()) left += " " + std::string(o.valueName);
        left.resize(std::max<size_t>(left.size() + 1, 20), ' ');
        text += left + std::string(o.help) + "\n";
    }
    return text;
}

} // namespace tuk::batch
