// tuk-spoolgen: writes an invented spool file of one layout, the same for the same seed.

#include "tools/spoolgen/spoolgen.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Exit status 2 marks a bad command line. It is used for unknown options, missing or unparsable
// values and a missing or unknown --kind.
int usage() {
    std::cerr << "usage: tuk-spoolgen --kind DI|NE|PR|SA|PS|SA_ASC|PS_ASC [--documents N | --lines N]\n"
                 "                    [--seed S] [--trimmed] [--extreme] [--out FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tuk::spoolgen;
    Layout layout{};
    bool haveLayout = false;
    Options options;
    std::string out;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            // Consumes the next argument as the option's value. A missing value throws
            // invalid_argument, which the catch below turns into usage, as it does the exceptions
            // from stoi, stoll and stoull.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a);
                return argv[++i];
            };
            // A later --kind replaces an earlier one, and an unknown name clears haveLayout even
            // after a valid one.
            if (a == "--kind")
                haveLayout = parseLayout(value(), layout);
            else if (a == "--documents")
                options.documents = std::stoi(value());
            else if (a == "--lines")
                options.minLines = std::stoll(value());
            else if (a == "--seed")
                options.seed = std::stoull(value());
            else if (a == "--trimmed")
                options.padDiffide = false;
            else if (a == "--extreme")
                options.extreme = true;
            else if (a == "--out")
                out = value();
            else
                return usage();
        }
    } catch (const std::exception&) {
        return usage();
    }
    // Only --documents is range-checked. A zero or negative --lines passes and leaves the document
    // count in charge.
    if (!haveLayout || options.documents < 0) return usage();

    std::string bytes = generate(layout, options);
    // Without --out the bytes go to standard output unchanged.
    if (out.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return 0;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened also fails here, since nothing is written to a failed
    // stream.
    if (!file.flush()) {
        std::cerr << "tuk-spoolgen: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
