#pragma once
// A run folder of letters with their delivery register and a context whose options send them; a timer that
// waits for nothing.

#include "common/format.h"
#include "config/context.h"
#include "delivery/pacing.h"
#include "delivery/register.h"
#include "delivery/send_run.h"
#include "support/fake_operator.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

namespace tuk::test {

// Pauses move its clock on at once.
class FakeTimer final : public SendTimer {
public:
    double now = 1000;
    double seconds() override { return now; }
    void pause(double s) override { now += s; }
};

struct SendFixture {
    TempDir program, user, run;
    FakeOperator op;
    FixedClock clock{DateTime{2026, 3, 5, 14, 25, 1, 0}};
    Context ctx{program.folder(), op, clock, {}, user.folder()};
    Register reg;

    // Main options with their defaults, the sender "Ufficio Crediti <crediti@brix.test>", no limit a minute.
    SendFixture();

    // Writes a letter (bytes that mail must carry untouched: every byte value, lines of a lone dot, CR LF
    // and bare LF) and adds its row, "da inviare" by PEC or e-mail or "carta" for paper. Returns its index.
    size_t addLetter(Channel channel, const std::string& address, const std::string& name = "ROSSI MARIO");
    std::string letterBytes(size_t row) const;
    std::string letterFile(size_t row) const { return run.folder() + reg.rows.at(row).file; }

    void writeRegister() const;
    Register readBack() const;
    SendRequest request() const { return {reg.file, "DI", DateTime{2026, 3, 2, 0, 0, 0, 0}}; }
    // Every file in the run and settings folders, and the activity log among them, as one text.
    std::string everythingWritten() const;
};

} // namespace tuk::test
