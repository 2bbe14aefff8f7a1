/*
 * Holds the helpers shared by --send, --receipts and --print. problem writes a prefixed error
 * line, and folderRegisters finds a run folder's registers and sorts them. Tally adds up state
 * counts from registers or from reports, and summary prints them and picks the exit status.
 * kStates fixes the printing order, independent of the map's own key order.
 */
#include "run_folder.h"

#include "batch_operator.h"
#include "common/fs_name.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace tuk::batch {

namespace {

namespace fs = std::filesystem;

// The order summary prints in; a state left out here is neither printed nor able to fail the run.
constexpr DeliveryState kStates[] = {
    DeliveryState::ToSend,       DeliveryState::Sending,   DeliveryState::Sent,
    DeliveryState::Accepted,     DeliveryState::Delivered, DeliveryState::NotAccepted,
    DeliveryState::NotDelivered, DeliveryState::Error,     DeliveryState::Paper};

} // namespace

void Tally::add(const Register& reg) {
    // Each row counts once under its state; the map makes a zero entry on first use.
    for (const RegisterRow& row : reg.rows)
        ++states[row.state];
}

void Tally::add(const std::map<DeliveryState, size_t>& counts) {
    // Counts add to those of earlier registers, so a folder's registers sum up.
    for (const auto& [state, count] : counts)
        states[state] += count;
}

void problem(const std::string& text) {
    std::cerr << "tuk-spoolbatch: " << terminalText(text) << "\n";
}

std::vector<std::string> folderRegisters(const std::string& folderName) {
    std::error_code ec;
    const fs::path folder = fs::absolute(fsPath(folderName), ec);
    std::vector<std::string> registers;
    // With the error_code overload, a missing or unreadable folder sets ec and skips the loop
    // instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = fromFsPath(entry.path().filename());
        // The name test comes first; is_regular_file then leaves out directories with a matching
        // name.
        if (name.ends_with("_invii.csv") && entry.is_regular_file())
            registers.push_back(fromFsPath(entry.path()));
    }
    if (ec || registers.empty()) {
        // Both cases return an empty list, which the callers turn into status 1.
        problem(ec ? "cannot read the folder " + folderName
                   : "no delivery register (*_invii.csv) in " + folderName);
        return {};
    }
    // Full paths in one folder sort like their names, so registers run in name order.
    std::sort(registers.begin(), registers.end());
    return registers;
}

int summary(const Tally& tally, std::initializer_list<DeliveryState> failing) {
    bool lettersFailed = false;
    for (DeliveryState s : kStates) {
        // Only states present in the map print; being present, even with a count of zero, is
        // enough for a failing state to give status 1.
        if (!tally.states.count(s)) continue;
        std::cout << stateWord(s) << ": " << tally.states.at(s) << "\n";
        lettersFailed = lettersFailed || std::find(failing.begin(), failing.end(), s) != failing.end();
    }
    // For example, 10 Sent and 1 Error with `failing` holding Error returns 1.
    return tally.failed || lettersFailed ? 1 : 0;
}

} // namespace tuk::batch
