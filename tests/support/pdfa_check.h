#pragma once
// Apache PDFBox's PDF/A-1b preflight (Debian libpdfbox2-java) on a file.

#include <string>

namespace tuk::test {

// pdfPath is a core (Windows-1252) name. The validator's first output line: "The file <path> is a valid
// PDF/A-1b file" or the start of its error list. Its exit status is 0 either way, so the line is the verdict.
std::string pdfaVerdict(const std::string& pdfPath);

// The whole output, for failure messages (errors listed one per line).
std::string pdfaReport(const std::string& pdfPath);

inline bool pdfaValid(const std::string& verdict) {
    return verdict.find("is a valid PDF/A-1b file") != std::string::npos;
}

} // namespace tuk::test
