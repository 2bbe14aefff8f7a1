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

    std::string error; // set when the command line cannot be used
};

Arguments parseArguments(const std::vector<std::string>& args);

// The usage text printed with --help and after an error.
std::string usage();

} // namespace tuk::batch
