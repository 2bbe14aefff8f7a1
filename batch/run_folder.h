#pragma once
// What --send and --receipts share: the delivery registers of a run folder, what they came to, and the
// closing lines on standard output.

#include "delivery/register.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace tuk::batch {

// What the registers of one command came to.
struct Tally {
    std::map<DeliveryState, size_t> states;
    bool failed = false;     // a register could not be used, or a run over one ended early
    bool serverDown = false; // no further register is tried

    void add(const Register& reg);
    void add(const std::map<DeliveryState, size_t>& counts);
};

// "tuk-spoolbatch: text" on standard error, the core text as the terminal's.
void problem(const std::string& text);

// Each "*_invii.csv" of the folder, full names in name order; empty after saying why on standard error.
std::vector<std::string> folderRegisters(const std::string& folder);

// One line per state that a letter has ("inviato: 12"), in the states' order. Returns the exit status: 1
// when the tally failed or a letter is in one of the `failing` states.
int summary(const Tally& tally, std::initializer_list<DeliveryState> failing);

} // namespace tuk::batch
