/*
 * Checks the writer's signature support with a fake signer that records what it is sent and
 * returns a fixed answer or an error. For each output path the test finds the /ByteRange in the
 * result and checks that its two ranges cover the whole file except the hex /Contents gap, that
 * the signer was called once with those exact bytes, and that its answer sits in the gap padded
 * with zeros. Failing signers must leave no file, and qpdf, pdfsig and the PDF/A checker must
 * accept the output.
 */
#include "tests/pdf/pdf_fixtures.h"
#include "tests/support/pdfa_check.h"

#include <gtest/gtest.h>
#include <regex>

namespace tuk::test {
namespace {

const std::string kData = std::string(TUK_DATA_DIR) + "/";

// A stand-in for the signer: keeps the bytes it was given and answers with a fixed pattern or an error.
struct RecordingSigner {
    // Bytes passed to the signer, appended piece by piece, and the number of calls.
    std::string seen;
    int calls = 0;
    std::string answer;
    std::string error;

    pdf::SignatureSetup setup(size_t reserve) {
        pdf::SignatureSetup s;
        s.reserve = reserve;
        // Captures this, so the signer must outlive the writer's EndDoc. If the byte source fails,
        // the reason is "lettura" and the answer is empty; otherwise the answer and error set by
        // the test are returned.
        s.sign = [this](const pdf::SignedBytes& bytes, std::string& why) {
            ++calls;
            if (!bytes([this](std::string_view piece) { seen.append(piece); })) {
                why = "lettura";
                return std::string();
            }
            why = error;
            return answer;
        };
        return s;
    }
};

std::string patternOf(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return s;
}

// `pages` pages of plain uncompressed text: 1 page stays in the file sink's buffer, 80 do not.
void drawLetter(pdf::pdfWRITER& w, int pages) {
    for (int p = 0; p < pages; ++p) {
        w.BeginPage();
        w.setFONT("Arial", 9, 0, 0);
        // Sixty lines per page, 4 mm apart from 10 mm.
        for (int line = 0; line < 60; ++line)
            w.DrawText(10, 10 + line * 4,
                       "Riga " + std::to_string(line) + " della pagina " + std::to_string(p) +
                           ": testo di prova per riempire la lettera.");
    }
}

struct Reserved {
    // The four /ByteRange numbers: first start and length, second start and length.
    uint64_t a = 0, b = 0, c = 0, d = 0;
};

Reserved byteRangeOf(const std::string& pdf) {
    std::smatch m;
    Reserved r;
    // Only the first match counts; if none is found, all four stay 0 and the later assertions
    // fail.
    if (std::regex_search(pdf, m, std::regex(R"(/ByteRange \[(\d+) (\d+) (\d+) (\d+)\] *\n)"))) {
        r.a = std::stoull(m[1]);
        r.b = std::stoull(m[2]);
        r.c = std::stoull(m[3]);
        r.d = std::stoull(m[4]);
    }
    return r;
}

std::string unhex(std::string_view hex) {
    std::string out;
    // Reads hex digit pairs; a final odd digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

TEST(PdfSignature, TheRangesCoverTheFileButTheSignatureWhichIsFilledInPlace) {
    struct Case {
        const char* name;
        bool toFile;
        int pages;
        bool archival;
    };
    for (const Case& c : {Case{"memory", false, 1, false}, Case{"file, in the buffer", true, 1, false},
                          Case{"file, beyond the buffer", true, 80, false}, Case{"PDF/A", true, 2, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingSigner signer;
        signer.answer = patternOf(3000);
        pdf::pdfWRITER w;
        makeRepeatable(w);
        if (c.archival) w.SetArchival({kData + "__font/", kData + "__icc/sRGB.icc"});
        w.SetScale(2, 0);
        w.SetPaperSize(0, 0, 0);
        w.SetSignature(signer.setup(4000));
        pdf::StringSink memory;
        const std::string path = dir.folder() + "firmata.pdf";
        if (c.toFile) {
            w.BeginDoc(path);
        } else {
            w.BeginDoc(memory, "firmata.pdf");
        }
        drawLetter(w, c.pages);
        ASSERT_TRUE(w.EndDoc()) << w.ErrDescription();
        // File output is read back from disk, memory output from the sink.
        const std::string bytes = c.toFile ? readFile(dir.path() / "firmata.pdf") : memory.bytes();
        if (c.pages > 1 && !c.archival) {
            // The 80-page case must grow past 300000 bytes, which the fixture notes is past the
            // file sink's buffer.
            EXPECT_GT(bytes.size(), 300000u);
        }

        const Reserved r = byteRangeOf(bytes);
        EXPECT_EQ(r.a, 0u);
        ASSERT_EQ(r.c + r.d, bytes.size());
        // The gap holds 4000 reserved bytes as 8000 hex digits plus "<" and ">".
        ASSERT_EQ(r.c - r.b, 2 + 2 * 4000u);
        // The ten bytes before r.b and the byte at r.b read "/Contents <", so the first range ends
        // just before the "<".
        EXPECT_EQ(bytes.substr(r.b - 10, 11), "/Contents <");
        EXPECT_EQ(bytes[r.c - 1], '>');
        EXPECT_EQ(signer.calls, 1);
        EXPECT_EQ(signer.seen, bytes.substr(0, r.b) + bytes.substr(r.c));
        // The signature's 3000 bytes come first and the other 1000 reserved bytes stay zero.
        const std::string held = unhex(std::string_view(bytes).substr(r.b + 1, 2 * 4000));
        EXPECT_EQ(held.substr(0, 3000), signer.answer);
        EXPECT_EQ(held.substr(3000), std::string(1000, '\0'));
        EXPECT_NE(bytes.find("/Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached"),
                  std::string::npos);
        EXPECT_NE(bytes.find("/AcroForm << /Fields ["), std::string::npos);

        const std::string saved = dir.write("check.pdf", bytes);
        const auto check = runTool("qpdf --check '" + saved + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        // The field is the one signature poppler sees, on the last page.
        const auto sigs = runTool("pdfsig '" + saved + "'");
        EXPECT_NE(sigs.output.find("Signature #1"), std::string::npos) << sigs.output;
        EXPECT_EQ(sigs.output.find("Signature #2"), std::string::npos) << sigs.output;
        if (c.archival) {
            EXPECT_TRUE(pdfaValid(pdfaVerdict(saved))) << pdfaReport(saved);
        }
    }
}

TEST(PdfSignature, ASignatureThatCannotBeMadeLeavesNoFile) {
    struct Case {
        const char* name;
        size_t answer;
        const char* error;
        const char* reason;
    };
    for (const Case& c : {Case{"refused", 0, "PIN errato", "PIN errato"},
                          Case{"too large", 4001, "", "supera lo spazio riservato"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingSigner signer;
        signer.answer = patternOf(c.answer);
        signer.error = c.error;
        pdf::pdfWRITER w;
        makeRepeatable(w);
        w.SetSignature(signer.setup(4000));
        w.BeginDoc(dir.folder() + "firmata.pdf");
        drawLetter(w, 1);
        EXPECT_FALSE(w.EndDoc());
        EXPECT_EQ(w.ErrNumber(), pdf::kErrSignature);
        EXPECT_NE(w.ErrDescription().find(c.reason), std::string::npos) << w.ErrDescription();
        // A failed signature must remove the partly written file.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(PdfSignature, TheRangeTextKeepsThePlaceholdersWidth) {
    // The second range's length is 9000 - 8102 = 898, and spaces pad the text to the placeholder's
    // width.
    EXPECT_EQ(pdf::byteRangeText(100, 8102, 9000), "[0 100 8102 898]" + std::string(20, ' '));
    EXPECT_EQ(pdf::byteRangeText(9999999999, 9999999999, 19999999998).size(),
              pdf::kByteRangePlaceholder.size());
    // A gap that ends before it starts gives an empty string.
    EXPECT_EQ(pdf::byteRangeText(10, 5, 20), "");
}

} // namespace
} // namespace tuk::test
