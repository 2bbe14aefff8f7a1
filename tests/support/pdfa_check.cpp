#include "pdfa_check.h"

#include "common/fs_name.h"

#include <array>
#include <cstdio>

namespace tuk::test {

namespace {

constexpr const char* kClassPath = "/usr/share/java/preflight.jar:/usr/share/java/pdfbox2.jar:"
                                   "/usr/share/java/fontbox2.jar:/usr/share/java/xmpbox.jar:"
                                   "/usr/share/java/commons-logging.jar:/usr/share/java/javax.activation.jar:"
                                   "/usr/share/java/jaxb-api.jar";

// The file's name on disk (UTF-8), quoted for the shell.
std::string quoted(const std::string& coreName) {
    std::string out = "'";
    for (char c : fsPath(coreName).string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The validator's standard output, with its log (standard error) too when withLog.
std::string validatorOutput(const std::string& pdfPath, bool withLog) {
    // A UTF-8 locale, so that Java opens names with accents; one processor and the quick compiler, so that a
    // short run starts fast and leaves the other tests their share of the machine.
    const std::string command =
        std::string("LC_ALL=C.UTF-8 java -Djava.awt.headless=true -XX:+UseSerialGC -XX:TieredStopAtLevel=1 "
                    "-XX:ActiveProcessorCount=1 -cp ") +
        kClassPath + " org.apache.pdfbox.preflight.Validator_A1b " + quoted(pdfPath) +
        (withLog ? " 2>&1" : " 2>/dev/null");
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

} // namespace

std::string pdfaReport(const std::string& pdfPath) {
    return validatorOutput(pdfPath, true);
}

std::string pdfaVerdict(const std::string& pdfPath) {
    const std::string report = validatorOutput(pdfPath, false);
    return report.substr(0, report.find('\n'));
}

} // namespace tuk::test
