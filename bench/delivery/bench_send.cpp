// Sending speed and memory: a run of letters of DIFFIDE size sent one message each to the tests' loopback
// submission server (aiosmtpd, implicit TLS, login), with no per-minute limit, by the real sending run:
// register written durably before and after each message, activity log, libcurl on one connection.
// Prints the wall time per letter, the program's own processor time per letter beside the server's, the
// time outside the mailer (register, log, the run's own work), and the resident memory as the run goes.
// Usage: bench_send [letters] [letter bytes]

#include "common/format.h"
#include "common/operator.h"
#include "compose/run_frame.h"
#include "config/context.h"
#include "config/options.h"
#include "delivery/pacing.h"
#include "delivery/register.h"
#include "delivery/send_run.h"
#include "delivery/smtp_mailer.h"
#include "tests/support/mail_server.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tuk;
using Steady = std::chrono::steady_clock;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor time of another process, user and system, from /proc.
double processCpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // Fields 14 and 15 of the file (utime, stime) are the 12th and 13th after the name.
    if (fields.size() < 13) return 0;
    return static_cast<double>(std::stoll(fields[11]) + std::stoll(fields[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

long long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
}

class QuietOperator final : public HeadlessOperator {
public:
    Answer message(const std::string& text, const std::string& title, Icon, Buttons) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return Answer::Ok;
    }
};

// Times the real mailer's calls and samples the memory every so many messages.
class TimedMailer final : public Mailer {
public:
    explicit TimedMailer(Mailer& real) : real_(real) {}
    MailResult send(const MailMessage& m) override {
        const auto start = Steady::now();
        MailResult r = real_.send(m);
        inside += std::chrono::duration<double>(Steady::now() - start).count();
        if (r.status != MailStatus::Sent) ++failures;
        if (++count % 100 == 0) memory.push_back({count, residentKb()});
        return r;
    }
    double inside = 0;
    int count = 0, failures = 0;
    std::vector<std::pair<int, long long>> memory;

private:
    Mailer& real_;
};

// A mailer that takes every message at once: what is left is the sending run's own work.
class Instant final : public Mailer {
public:
    MailResult send(const MailMessage&) override { return {MailStatus::Sent, "250 2.0.0 Ok"}; }
};

std::string letterBytesOf(size_t size) {
    std::mt19937_64 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// The letters of a run in `folder` and their register, all "da inviare"; an empty name when not written.
Register writeRun(const test::TempDir& folder, int letters, std::string bytes) {
    Register reg{folder.folder() + "DI_2026-03-05_142501_000000_invii.csv", {}};
    for (int i = 0; i < letters; ++i) {
        RegisterRow row;
        row.code = std::to_string(100000 + i);
        row.name = "CLIENTE " + std::to_string(i) + " S.R.L.";
        row.file = "DI_2026-03-05_142501_" + nameTag(row.name) + "_" + row.code + ".pdf";
        row.channel = i % 3 ? Channel::Pec : Channel::Email;
        row.address = "cliente" + std::to_string(i) + (i % 3 ? "@pec.example.it" : "@example.it");
        row.state = DeliveryState::ToSend;
        bytes[0] = static_cast<char>(i);
        folder.write(row.file, bytes);
        reg.rows.push_back(std::move(row));
    }
    if (!writeRegister(reg)) {
        std::fprintf(stderr, "bench_send: cannot write the register\n");
        reg.file.clear();
    }
    return reg;
}

} // namespace

int main(int argc, char** argv) {
    const int letters = argc > 1 ? std::atoi(argv[1]) : 1000;
    const size_t letterBytes = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 71 * 1024;

    test::TempDir program, run, alone, serverDir;
    test::MailServerOptions o;
    o.folder = serverDir.path() / "server";
    o.password = "Pw-bench-1";
    o.sizeLimit = 4 << 20;
    test::MailServer server(o);
    if (!server.running()) {
        std::fprintf(stderr, "bench_send: %s\n", server.error().c_str());
        return 1;
    }

    QuietOperator op;
    SystemClock clock;
    Context ctx(program.folder(), op, clock);
    defineMainOptions(ctx.options);
    ctx.options.reset({});
    ctx.options.at("mittente").text = "Ufficio Crediti <crediti@brix.test>";
    ctx.options.at("limiteMINUTO").number = 0;

    const std::string bytes = letterBytesOf(letterBytes);
    const Register reg = writeRun(run, letters, bytes);
    if (reg.file.empty()) return 1;

    SmtpSettings smtp;
    smtp.url = server.url();
    smtp.user = o.user;
    smtp.password = o.password;
    smtp.caFile = test::testCertificates().ca.string();
    const auto real = makeSmtpMailer(smtp);
    TimedMailer mailer(*real);
    SteadyTimer timer;

    const long long rssBefore = residentKb();
    const double serverCpu0 = processCpuSeconds(server.pid()), cpu0 = cpuSeconds();
    const auto start = Steady::now();
    const SendReport report = sendLetters(ctx, {reg.file, "DI", clock.now()}, mailer, timer);
    const double wall = std::chrono::duration<double>(Steady::now() - start).count();
    const double cpu = cpuSeconds() - cpu0, serverCpu = processCpuSeconds(server.pid()) - serverCpu0;

    const double n = letters;
    std::printf("bench_send: %d letters of %zu bytes to the loopback server (smtps, no per-minute limit)\n",
                letters, letterBytes);
    std::printf("  sent %zu, failed %zu, mailer failures %d\n", report.sent, report.failed, mailer.failures);
    std::printf("  wall time per letter                 %8.2f ms  (%.1f s in all)\n", 1000 * wall / n, wall);
    std::printf("  program's processor time per letter  %8.2f ms  (target under 5 ms)\n", 1000 * cpu / n);
    std::printf("  server's processor time per letter   %8.2f ms\n", 1000 * serverCpu / n);
    std::printf("  wall time outside the mailer         %8.2f ms  (register written twice durably, log)\n",
                1000 * (wall - mailer.inside) / n);
    std::printf("  wall time inside the mailer          %8.2f ms  (TLS, the server's answer)\n",
                1000 * mailer.inside / n);
    std::printf("  resident memory (KB): before %lld", rssBefore);
    for (const auto& [count, kb] : mailer.memory)
        std::printf(", after %d: %lld", count, kb);
    std::printf("\n");

    // The same run with a mailer that takes each message at once: the register's two durable writes, the
    // log line and the message's making per letter; as flat in the number of letters as the memory.
    const int fewer = letters < 200 ? letters : 200;
    const Register aloneReg = writeRun(alone, fewer, bytes);
    if (aloneReg.file.empty()) return 1;
    Instant instant;
    const double aloneCpu0 = cpuSeconds();
    const auto aloneStart = Steady::now();
    sendLetters(ctx, {aloneReg.file, "DI", clock.now()}, instant, timer);
    const double aloneWall = std::chrono::duration<double>(Steady::now() - aloneStart).count();
    std::printf(
        "  the sending run alone (%d letters, a mailer that takes each at once): processor time %.2f ms, "
        "wall time %.2f ms per letter",
        fewer, 1000 * (cpuSeconds() - aloneCpu0) / fewer, 1000 * aloneWall / fewer);
    std::printf("\n");
    return report.sent == static_cast<size_t>(letters) ? 0 : 1;
}
