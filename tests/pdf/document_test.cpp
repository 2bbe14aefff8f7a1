/*
 * Tests the byte layout of a plain document written by the writer: the header, the fixed numbering
 * of objects, the cross-reference table, the trailer ID and the creation date with its zone
 * offset. They also cover how document properties are escaped and kept, file output and its
 * errors, and the number and string formatting helpers. Most tests build a MemoryDoc from the
 * fixtures, finish it and search the returned bytes for exact fragments, including their mixed CR
 * and LF line ends. Several also hand the bytes to qpdf or xmllint. ZoneScope sets the process
 * time zone for one case and restores it afterwards.
 */
#include "common/cp1252.h"
#include "pdf/pdf_text.h"
#include "tests/pdf/pdf_fixtures.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace tuk::test {
namespace {

using pdf::pdfWRITER;

TEST(PdfDocument, HeaderIsThreeLinesWithBinaryMarker) {
    MemoryDoc doc;
    const std::string bytes = doc.finish();
    // rfind with start position 0 checks only a prefix: the version line, a comment line of four
    // 0xFF bytes, and a producer comment line.
    EXPECT_EQ(bytes.rfind("%PDF-1.3\n%\xFF\xFF\xFF\xFF\n% Lumen Library 2020.1\n", 0), 0u);
}

TEST(PdfDocument, EmptyDocumentGetsOnePageAndPassesQpdf) {
    TempDir dir;
    MemoryDoc doc;
    const std::string bytes = doc.finish();
    // A document with no BeginPage still gets one page, object 4, under the page tree in object 1.
    EXPECT_NE(bytes.find("/Type /Pages /Count 1\r/Kids [4 0 R ] \r>>"), std::string::npos);
    // Every content stream starts with this matrix, which mirrors the y axis across the 842-point
    // page height so that y values grow downward from the top edge.
    EXPECT_NE(contentOf(bytes).find("1 0 0 -1 0 842 cm \r"), std::string::npos);
    const auto check = qpdfCheck(dir, bytes);
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST(PdfDocument, CrossReferenceEntriesAreTwentyBytesAtTrueOffsets) {
    MemoryDoc doc;
    doc.w.BeginPage();
    doc.w.setFONT("Arial", 10, 0, 0);
    doc.w.DrawText(10, 10, "x", 1);
    const std::string bytes = doc.finish();

    // "startxref\n" is 10 bytes long, so the offset starts 10 bytes after the match.
    const size_t startxref = bytes.rfind("startxref\n");
    const size_t xrefAt = std::stoul(bytes.substr(startxref + 10));
    ASSERT_EQ(bytes.compare(xrefAt, 5, "xref\n"), 0);
    std::smatch m;
    const std::string tail = bytes.substr(xrefAt);
    // One subsection that starts at object 0; its count has to equal /Size in the trailer.
    ASSERT_TRUE(std::regex_search(tail, m, std::regex("^xref\n0 (\\d+)\n")));
    const int size = std::stoi(m[1]);
    EXPECT_NE(bytes.find("<< /Size " + std::to_string(size) + " /Info "), std::string::npos);
    const size_t entries = xrefAt + m[0].length();
    // Each entry is exactly 20 bytes including CR LF, so entry n sits at entries + 20 * n; entry 0
    // is the free-list head.
    EXPECT_EQ(bytes.substr(entries, 20), "0000000000 65535 f\r\n");
    for (int n = 1; n < size; ++n) {
        const std::string entry = bytes.substr(entries + 20 * static_cast<size_t>(n), 20);
        ASSERT_TRUE(std::regex_match(entry, std::regex("\\d{10} 00000 n\r\n"))) << n;
        const size_t offset = std::stoul(entry.substr(0, 10));
        // Each offset has to land on "n 0 obj"; the compare length is the digits of n plus the 6
        // bytes of " 0 obj".
        EXPECT_EQ(bytes.compare(offset, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
    }
    // With a size of 9, entries 0 to 8 take 180 bytes, and "trailer" has to follow at once.
    EXPECT_EQ(bytes.compare(entries + 20 * static_cast<size_t>(size), 8, "trailer\n"), 0);
}

TEST(PdfDocument, TrailerIdIsTheCreationDateInHex) {
    MemoryDoc doc;
    const std::string bytes = doc.finish();
    const std::string h = "443A32303236313231313134303530392B3031273030";
    // h is compared with hexText of the date itself, so the two /ID halves below are both the hex
    // of the creation date.
    EXPECT_EQ(pdf::hexText("D:20261211140509+01'00'"), h + "27");
    EXPECT_NE(bytes.find("/ID [<" + h + "27><" + h + "27>] \n>>\nstartxref\n"), std::string::npos);
    // The information dictionary and the XMP give the same moment, in PDF date format and in ISO
    // 8601 with colons.
    EXPECT_NE(bytes.find("/CreationDate (D:20261211140509+01'00')\r"), std::string::npos);
    EXPECT_NE(bytes.find("<xap:CreateDate>2026-12-11T14:05:09+01:00</xap:CreateDate>"), std::string::npos);
}

// The process's zone for the life of one case; the previous one comes back after it.
class ZoneScope {
public:
    // Copies the old TZ value into a string, because the pointer getenv returns can be overwritten
    // by the setenv that follows.
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts the old value back, or removes TZ if there was none, then calls tzset again so later
    // tests see the original zone.
    ~ZoneScope() {
        if (hadOld_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

// The same wall-clock time is written in several zones; the offset comes from the date's own
// season, so Rome is +01'00' in December and +02'00' in July, and Kolkata shows a nonzero minutes
// part.
TEST(PdfDocument, CreationDateCarriesTheLocalZoneOfItsTime) {
    const struct {
        const char* zone;
        int month;
        const char* date;
        const char* xmp;
    } cases[] = {
        {"Europe/Rome", 12, "D:20261211140509+01'00'", "2026-12-11T14:05:09+01:00"},
        {"Europe/Rome", 7, "D:20260711140509+02'00'", "2026-07-11T14:05:09+02:00"},
        {"America/New_York", 12, "D:20261211140509-05'00'", "2026-12-11T14:05:09-05:00"},
        {"Asia/Kolkata", 7, "D:20260711140509+05'30'", "2026-07-11T14:05:09+05:30"},
        {"UTC", 7, "D:20260711140509+00'00'", "2026-07-11T14:05:09+00:00"},
    };
    for (const auto& c : cases) {
        ZoneScope zone(c.zone);
        DateTime t{2026, c.month, 11, 14, 5, 9, 0};
        pdfWRITER w;
        // Fixes the creation time, so CreationDate depends only on the zone set in this scope.
        w.SetRepeatable(t, 0x1F2C3);
        pdf::StringSink sink;
        w.BeginDoc(sink);
        ASSERT_TRUE(w.EndDoc());
        const std::string bytes = sink.bytes();
        EXPECT_EQ(w.CreationDate(), c.date) << c.zone;
        EXPECT_NE(bytes.find("/CreationDate (" + std::string(c.date) + ")\r"), std::string::npos) << c.zone;
        EXPECT_NE(bytes.find("<xap:CreateDate>" + std::string(c.xmp) + "</xap:CreateDate>"),
                  std::string::npos)
            << c.zone;
        // The trailer ID is recomputed from each case's date, so it follows the zone as well.
        const std::string id = pdf::hexText(c.date);
        EXPECT_NE(bytes.find("/ID [<" + id + "><" + id + ">] "), std::string::npos) << c.zone;
    }
    // The clock's own date gets the zone of the moment too.
    ZoneScope zone("Asia/Kolkata");
    // A writer with no fixed time takes the current clock, and it must still carry the scope's
    // +05'30' offset.
    EXPECT_TRUE(std::regex_match(pdfWRITER().CreationDate(), std::regex("D:\\d{14}\\+05'30'")));
}

TEST(PdfDocument, FixedObjectsHaveTheirExactLines) {
    MemoryDoc doc;
    const std::string bytes = doc.finish();
    // Metadata 6 (after the page's 4 and 5), catalogue 7, information 8.
    EXPECT_NE(bytes.find("6 0 obj\n<< /Type /Metadata /Subtype /XML\n/Length "), std::string::npos);
    // Objects 2 and 3 are both resource dictionaries holding only the procedure set, and 3 is
    // written before 2.
    EXPECT_NE(
        bytes.find("3 0 obj\n<< /ProcSet [/PDF /Text]\r>>\nendobj\n2 0 obj\n<< /ProcSet [/PDF /Text]\r>>\n"),
        std::string::npos);
    // The page boxes are 596 by 842 points, matching the 842 in the content matrix.
    EXPECT_NE(bytes.find("4 0 obj\n<< /Type /Page /Contents 5 0 R \n/Parent 1 0 R \r/MediaBox [0 0 596 842]\r"
                         "/CropBox [0 0 596 842]\r/BleedBox [0 0 596 842]\r/Resources 2 0 R>>\nendobj\n"),
              std::string::npos);
    EXPECT_NE(
        bytes.find("7 0 obj\n<< /Type /Catalog\r/Pages 1 0 R\n/Metadata 6 0 R\n/ViewerPreferences <<  >>\n"
                   ">>\nendobj\n"),
        std::string::npos);
    // Nine objects, 0 to 8, with the information dictionary at 8 and the catalogue at 7 as the
    // trailer's root.
    EXPECT_NE(bytes.find("<< /Size 9 /Info 8 0 R /Root 7 0 R\n"), std::string::npos);
    EXPECT_NE(bytes.find("5 0 obj\n<<\n/Length "), std::string::npos);
    // The empty page's content is only the mirror matrix and one CR.
    EXPECT_NE(bytes.find(" >>\rstream\n1 0 0 -1 0 842 cm \r\nendstream\nendobj\n"), std::string::npos);
}

TEST(PdfDocument, PropertiesAreEscapedInTheDictionaryAndWellFormedInTheMetadata) {
    TempDir dir;
    MemoryDoc doc;
    // The title contains a parenthesis pair, a backslash, XML special characters and a non-ASCII
    // letter, so both escaping schemes are exercised.
    doc.w.SetDocProperty(W("Fattura (copia) a\\b & <c> è"), "", "", "", "", "k");
    const std::string bytes = doc.finish();
    // In the PDF string, parentheses and the backslash are escaped with backslashes, while &, <
    // and > pass through unchanged.
    EXPECT_NE(bytes.find("/Title " + W("(Fattura \\(copia\\) a\\\\b & <c> è)")), std::string::npos);
    // In the XMP the backslash stays single, the XML characters become entities and è becomes the
    // UTF-8 bytes C3 A8.
    EXPECT_NE(
        bytes.find("<rdf:li xml:lang='x-default'>Fattura (copia) a\\b &amp; &lt;c&gt; \xC3\xA8</rdf:li>"),
        std::string::npos);
    // An empty author is written with the writer's default author.
    EXPECT_NE(bytes.find("/Author (Tuk_SpoolManager)"), std::string::npos);
    EXPECT_NE(bytes.find("/Subject ()\r/Keywords (k)"), std::string::npos);

    // The packet reads back as XML: qpdf hands it over, xmllint checks it.
    const std::string pdfPath = dir.write("meta.pdf", bytes);
    // qpdf prints object 6 decoded, CRs are turned into newlines, the first and last lines of the
    // output are dropped, and xmllint must then parse the rest without errors.
    const auto xml = runTool("qpdf --show-object=6 --filtered-stream-data '" + pdfPath +
                             "' | tr '\\r' '\\n' | sed 1d | sed '$d' | xmllint --noout -");
    EXPECT_EQ(xml.status, 0) << xml.output;
}

TEST(PdfDocument, SetDocPropertyKeepsAuthorCreatorProducerWhenEmpty) {
    MemoryDoc doc;
    doc.w.SetDocProperty("T", "S", "Ufficio", "Crea", "", "K");
    // A second call made only of empty strings clears the title, subject and keywords but keeps
    // the author and creator from the first call; the producer, empty both times, keeps the
    // writer's default.
    doc.w.SetDocProperty("", "", "", "", "", "");
    const std::string bytes = doc.finish();
    EXPECT_NE(bytes.find("/Title ()\r/Author (Ufficio)\r/Creator (Crea)\r/Producer (Lumen Library 2020.1)\r"),
              std::string::npos);
}

TEST(PdfDocument, EmptyFileNameGeneratesATildeName) {
    TempDir dir;
    // An empty name makes the writer choose a file name in the current directory, so the test
    // moves into the temporary folder and returns before any check runs.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    pdfWRITER w;
    const std::string name = w.BeginDoc("");
    const bool ok = w.EndDoc();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(ok);
    // The generated name is a tilde, six uppercase hex digits and ".pdf".
    EXPECT_TRUE(std::regex_match(name, std::regex("~[0-9A-F]{6}\\.pdf"))) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / name));
}

TEST(PdfDocument, FileThatCannotBeCreatedIsReportedNotClaimedWritten) {
    TempDir dir;
    pdfWRITER w;
    const std::string path = dir.folder() + "missing-folder/x.pdf";
    // BeginDoc returns the requested path even when the file cannot be created; the failure is
    // visible only through the error fields.
    EXPECT_EQ(w.BeginDoc(path), path);
    EXPECT_EQ(w.ErrNumber(), pdf::kErrFileAccess);
    EXPECT_EQ(w.ErrSource(), "Lumen.BeginDoc");
    EXPECT_EQ(w.ErrDescription(), "Errore di accesso al percorso/file - " + path);
    // Drawing calls after the failure are still accepted; they must not crash, and they do not
    // change the error.
    w.BeginPage();
    w.setFONT("Arial", 10, 0, 0);
    w.DrawText(1, 1, "x", 1);
    EXPECT_FALSE(w.EndDoc());
    // EndDoc fails, but the recorded source stays BeginDoc, so the first error is kept.
    EXPECT_EQ(w.ErrSource(), "Lumen.BeginDoc");
}

TEST(PdfDocument, FailedWritesMakeEndDocFail) {
    pdfWRITER w;
    // /dev/full opens without error and refuses writes for lack of space, so nothing is reported
    // until EndDoc writes.
    w.BeginDoc("/dev/full");
    EXPECT_EQ(w.ErrNumber(), 0);
    w.BeginPage();
    EXPECT_FALSE(w.EndDoc());
    EXPECT_EQ(w.ErrNumber(), pdf::kErrDeviceIo);
    EXPECT_EQ(w.ErrSource(), "Lumen.EndDoc");
    EXPECT_EQ(w.ErrDescription(), "Errore di I/O della periferica - /dev/full");
}

TEST(PdfDocument, FileOutputEqualsMemoryOutputAndAbortResets) {
    TempDir dir;
    pdfWRITER w;
    // A small page, and pages whose content and file outgrow the writer's first buffers.
    for (const int lines : {1, 40000}) {
        const auto draw = [&w, lines] {
            // Compression off keeps the content readable for the counts below; it is set inside
            // draw so that both runs use it after makeRepeatable.
            w.SetCompression(0, 0, 0);
            w.BeginPage();
            for (int i = 0; i < lines; ++i)
                w.DrawLine(0, i % 297, 10, 10, 0);
            w.BeginPage();
            w.DrawLine(1, 2, 3, 4, 0);
        };
        // Abort resets the same writer between documents, and makeRepeatable then fixes the output
        // again, so the file run and the sink run can be compared byte for byte.
        w.Abort();
        makeRepeatable(w);
        const std::string path = dir.folder() + "a.pdf";
        w.BeginDoc(path);
        draw();
        EXPECT_TRUE(w.EndDoc());

        w.Abort();
        makeRepeatable(w);
        pdf::StringSink sink;
        w.BeginDoc(sink);
        draw();
        EXPECT_TRUE(w.EndDoc());
        // Output written to a file and output written to memory must be identical.
        EXPECT_EQ(sink.bytes(), dir.read("a.pdf"));
        const std::string content = contentOf(sink.bytes());
        size_t moves = 0;
        for (size_t at = content.find(" m "); at != std::string::npos; at = content.find(" m ", at + 1))
            ++moves;
        // The first page has one move per line and the second page has one more, so the count
        // expects lines + 1.
        EXPECT_EQ(moves, static_cast<size_t>(lines) + 1);
        // The last line on the first page uses y = (lines - 1) % 297: 0 for one line, 201 for
        // 40000, since 39999 - 297 * 134 = 201.
        EXPECT_NE(content.find("\r0 " + std::to_string((lines - 1) % 297) + " m 10 10 l\rS\r"),
                  std::string::npos);
        // The second page's content is only the mirror matrix and its single line.
        EXPECT_NE(content.find("1 0 0 -1 0 842 cm \r1 2 m 3 4 l\rS\r"), std::string::npos);
    }
}

TEST(PdfDocument, ResourcePrefixIsRandomHexWithPlus) {
    pdfWRITER a, b;
    // The prefix is the letter A, one to six uppercase hex digits and a plus sign.
    EXPECT_TRUE(std::regex_match(a.ResPrefix(), std::regex("A[0-9A-F]{1,6}\\+")));
    EXPECT_TRUE(std::regex_match(a.CreationDate(), std::regex("D:\\d{14}[-+]\\d\\d'\\d\\d'")));
    // Two writers almost never share a prefix; a few tries make a clash practically impossible.
    bool differ = a.ResPrefix() != b.ResPrefix();
    for (int i = 0; i < 3 && !differ; ++i) {
        // Abort gives b a new prefix, so at most four comparisons are made.
        b.Abort();
        differ = a.ResPrefix() != b.ResPrefix();
    }
    EXPECT_TRUE(differ);
}

TEST(PdfDocument, NumTextAndPdfString) {
    // Values are rounded to three decimals and trailing zeros dropped; a result that rounds to
    // zero is written "0" without a sign, and ties such as 0.0005 move away from zero.
    const std::pair<double, const char*> numbers[] = {
        {0, "0"},
        {596, "596"},
        {70.8661375, "70.866"},
        {-79.370074, "-79.37"},
        {0.0005, "0.001"},
        {-0.0005, "-0.001"},
        {1e-17, "0"},
        {1234.5678, "1234.568"},
        {2.5e-4, "0"},
        {0.1, "0.1"},
        {12.3456, "12.346"},
        {-1e-17, "0"},
        {10.05, "10.05"},
        {100.5, "100.5"},
        {1000.001, "1000.001"},
        {99.999, "99.999"},
        {-0.05, "-0.05"},
        {8765.4321, "8765.432"},
        // Around the end of exact thousandths, and past it the shortest single-precision text.
        {4095.9994, "4095.999"},
        {4095.9996, "4096"},
        {-4096.5, "-4096.5"},
        {123456.789, "123456.79"},
    };
    for (const auto& [x, text] : numbers)
        EXPECT_EQ(pdfWRITER::NumText(x), text) << x;
    // PdfString wraps its text in parentheses and escapes the backslash and the parentheses,
    // writing CR and LF as \r and \n.
    EXPECT_EQ(pdfWRITER::PdfString("a\\b(c)\r\n"), "(a\\\\b\\(c\\)\\r\\n)");
}

} // namespace
} // namespace tuk::test
