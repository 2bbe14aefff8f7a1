// The print file of a run: paper letters and failed deliveries, in the register's order, each padded to an
// even number of pages; nothing written when a letter to print cannot be read.

#include "common/fs_name.h"
#include "delivery/print_file.h"
#include "pdf/output_sink.h"
#include "pdf/pdf_reader.h"
#include "pdf/writer.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

// A letter of `pages` pages whose pages are `width` points wide, so that the joined file shows whose page
// each one is.
std::string letter(int width, int pages) {
    pdf::pdfWRITER w;
    pdf::StringSink sink;
    w.SetPaperSize(255, width, 800);
    w.BeginDoc(sink, "letter.pdf");
    for (int p = 0; p < pages; ++p) {
        w.BeginPage();
        w.setFONT("Helvetica", 10);
        w.TextRun(10, 10, "pagina " + std::to_string(p + 1), 0);
        w.EndPage();
    }
    w.EndDoc();
    return sink.take();
}

struct PrintFixture {
    test::TempDir run;
    Register reg;
    PrintFixture() { reg.file = run.folder() + "DI_2026-03-05_142501_000000_invii.csv"; }
    void add(const std::string& file, DeliveryState state, int width, int pages) {
        RegisterRow row;
        row.file = file;
        row.state = state;
        row.channel = state == DeliveryState::Paper ? Channel::Paper : Channel::Pec;
        reg.rows.push_back(row);
        if (pages > 0) run.write(file, letter(width, pages));
    }
    // The widths of the joined file's pages.
    std::vector<int> pageWidths(const std::string& file) const {
        std::string bytes = test::readFile(fsPath(file)), error;
        pdf::PdfFile pdf;
        EXPECT_TRUE(pdf.open(std::move(bytes), error)) << error;
        std::vector<int> widths;
        for (const pdf::PdfPage& page : pdf.pages())
            widths.push_back(static_cast<int>(page.width() + 0.5));
        return widths;
    }
};

TEST(PrintFile, PaperAndFailedLettersInTheRegistersOrderEachOnAnEvenNumberOfPages) {
    PrintFixture f;
    f.add("a.pdf", DeliveryState::Paper, 501, 1);
    f.add("b.pdf", DeliveryState::Delivered, 502, 1);
    f.add("c.pdf", DeliveryState::Error, 503, 2);
    f.add("d.pdf", DeliveryState::Sent, 504, 1);
    f.add("e.pdf", DeliveryState::NotDelivered, 505, 3);
    f.add("f.pdf", DeliveryState::Sending, 506, 1);
    f.add("g.pdf", DeliveryState::NotAccepted, 507, 1);
    f.add("h.pdf", DeliveryState::ToSend, 508, 1);

    const PrintFile made = makePrintFile(f.reg);
    ASSERT_TRUE(made.ok) << (made.problems.empty() ? "" : made.problems.front());
    EXPECT_EQ(made.file, f.run.folder() + "DI_2026-03-05_142501_000000_da_stampare.pdf");
    EXPECT_EQ(made.letters, 4u);
    EXPECT_EQ(made.pages, 10u);
    const std::vector<int> expected = {501, 501, 503, 503, 505, 505, 505, 505, 507, 507};
    EXPECT_EQ(f.pageWidths(made.file), expected);
}

TEST(PrintFile, AMissingOrUnreadableLetterIsNamedAndNothingIsWritten) {
    PrintFixture f;
    f.add("a.pdf", DeliveryState::Paper, 501, 1);
    f.add("gone.pdf", DeliveryState::Paper, 0, 0);
    f.add("broken.pdf", DeliveryState::Error, 0, 0);
    f.run.write("broken.pdf", "%PDF-1.3\nnot much more\n");
    // A row edited to name a file outside the run folder is never read.
    f.add("../outside.pdf", DeliveryState::Paper, 0, 0);
    const PrintFile made = makePrintFile(f.reg);
    EXPECT_FALSE(made.ok);
    ASSERT_EQ(made.problems.size(), 3u);
    EXPECT_TRUE(made.problems[0].starts_with("gone.pdf: ")) << made.problems[0];
    EXPECT_TRUE(made.problems[1].starts_with("broken.pdf: ")) << made.problems[1];
    EXPECT_EQ(
        made.problems[2],
        "../outside.pdf: nome della lettera non valido: deve essere un file della cartella del registro");
    for (const auto& entry : fs::directory_iterator(f.run.path()))
        EXPECT_EQ(entry.path().filename().string().find("stampare"), std::string::npos) << entry.path();
}

TEST(PrintFile, NoLetterToPrintWritesNoFile) {
    PrintFixture f;
    f.add("a.pdf", DeliveryState::Delivered, 501, 1);
    const PrintFile made = makePrintFile(f.reg);
    EXPECT_TRUE(made.ok);
    EXPECT_EQ(made.letters, 0u);
    EXPECT_FALSE(fs::exists(fsPath(made.file)));
    EXPECT_EQ(printFileFor("/x/NE_1_invii.csv"), "/x/NE_1_da_stampare.pdf");
    EXPECT_EQ(printFileFor("/x/NE_1.csv"), "");
}

} // namespace
} // namespace tuk
