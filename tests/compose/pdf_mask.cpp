/*
 * Inflates each stream body with zlib when uncompress accepts it and keeps it raw otherwise. It
 * then cuts the text at the last "startxref" and then at the last "xref", and replaces the clock-
 * or chance-dependent runs with fixed masks. When either keyword is absent, rfind gives npos and
 * substr keeps the whole text.
 */
#include "pdf_mask.h"

#include <regex>
#include <utility>
#include <zlib.h>

namespace tuk::test {

std::string maskedPdf(const std::string& pdf) {
    std::string text;
    size_t at = 0;
    for (;;) {
        const size_t s = pdf.find("stream", at);
        if (s == std::string::npos) break;
        const size_t data = pdf.find('\n', s) + 1;
        // A "stream" right after "end" is the endstream keyword, and a missing newline makes find
        // return npos, so data wraps to 0. Both cases are copied through and the search resumes
        // after the six letters.
        if ((s >= 3 && pdf.compare(s - 3, 3, "end") == 0) || data == 0) {
            text += pdf.substr(at, s + 6 - at);
            at = s + 6;
            continue;
        }
        const size_t end = pdf.find("endstream", data);
        if (end == std::string::npos) break;
        text += pdf.substr(at, data - at);
        // Inflated output is capped at 16 MiB; a stream that inflates larger makes uncompress
        // fail, so it is kept raw.
        std::string out(16 << 20, '\0');
        uLongf size = out.size();
        const std::string raw = pdf.substr(data, end - data);
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(raw.data()), raw.size()) == Z_OK)
            text += out.substr(0, size);
        else
            text += raw;
        // Resuming at "endstream" copies that keyword with the next chunk; the end-check at the
        // next "stream" then skips it.
        at = end;
    }
    text += pdf.substr(at);
    text = text.substr(0, text.rfind("startxref"));
    text = text.substr(0, text.rfind("xref"));
    for (const auto& [pattern, with] : {std::pair{"D:\\d{14}", "D:*"},
                                        {"\\d{4}-\\d\\d-\\d\\dT[\\d:]+", "*"},
                                        {"A[0-9A-F]{1,6}\\+", "A*+"},
                                        {"/Length \\d+", "/Length *"},
                                        {"<[0-9A-F]{20,}>", "<*>"}})
        text = std::regex_replace(text, std::regex(pattern), with);
    return text;
}

} // namespace tuk::test
