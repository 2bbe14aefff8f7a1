// The load frame through the scripted operator: what the operator sees, what the model holds.

#include "common/fs_name.h"
#include "config/context.h"
#include "config/layouts.h"
#include "config/work_paths.h"
#include "reader_fixture.h"
#include "spool/dump.h"
#include "spool/load_frame.h"
#include "tests/support/fake_operator.h"
#include "tests/support/temp_dir.h"
#include "tools/spoolgen/spoolgen.h"

#include <gtest/gtest.h>

namespace tuk::test {
namespace {

class LoadFrame : public ::testing::Test {
protected:
    // ctx is built from dir, op and clock, which are declared before it. The work paths and the
    // Diffide layout are then defined and reset from the settings environment.
    LoadFrame() : ctx(dir.folder(), op, clock) {
        defineWorkPaths(ctx.paths);
        ctx.paths.reset(ctx.settingsEnv());
        defineLayout(LayoutKind::Diffide, ctx.diffide);
        ctx.diffide.reset(ctx.settingsEnv());
    }

    // Offers `name` (written from `bytes`) to the next open dialog.
    std::string offer(const std::string& name, const std::string& bytes) {
        // Each push is the whole answer to one open dialog, so the dialog that follows receives
        // this single file.
        std::string full = dir.write(name, bytes);
        op.files.push_back({full});
        return full;
    }

    TempDir dir;
    FakeOperator op;
    FixedClock clock{kToday};
    Context ctx;
    Model model;
};

TEST_F(LoadFrame, NegoziazioniLoadShowsCaptionPanelsAndMode) {
    std::string full = offer("NE_test.txt", readFixture("ne_two_docs.txt"));
    int composed = 0;
    // The callback runs while loading and checks that the NE commands are already enabled before
    // it composes.
    LoadResult r = spoolLoadNE(ctx, model, true, true, [&](bool autoDIR) {
        EXPECT_TRUE(autoDIR);
        EXPECT_EQ(op.commands.back(), "NE"); // enabled before composing
        ++composed;
    });
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_FALSE(r.showTree);
    EXPECT_EQ(composed, 1);
    ASSERT_EQ(op.openCalls.size(), 1u);
    EXPECT_EQ(op.openCalls[0].title, "Scegli il file dello spool delle NEGOZIAZIONI da utilizzare");
    EXPECT_EQ(op.openCalls[0].filter, "Spool ASCII NEGOZIAZIONE(txt)|NE*.txt|Tutti i files|*.*|");
    EXPECT_FALSE(op.openCalls[0].multiple);
    // The loaded file name is shown in brackets after the base caption.
    EXPECT_EQ(ctx.caption, ctx.baseCaption() + " [NE_test.txt]");
    EXPECT_EQ(ctx.status[1].text, "spool caricato");
    EXPECT_EQ(ctx.status[1].tag, full);
    EXPECT_EQ(ctx.status[2].text, "2");
    EXPECT_EQ(ctx.status[2].tag, "NE_test.txt");
    EXPECT_EQ(ctx.status[3].text, "20");
    EXPECT_EQ(ctx.status[7].text, "NEGOZIAZIONI");
    EXPECT_EQ(ctx.appMODE, 8);
    EXPECT_EQ(ctx.lblSrcFILE, "NE_test.txt");
    // lblSrcPATH is kept without its trailing separator.
    EXPECT_EQ(ctx.lblSrcPATH + kSep, dir.folder());
    // The first command recorded is the empty one, which precedes the final "NE".
    EXPECT_EQ(op.commands.front(), "");
    bool logged = false;
    for (const std::string& line : op.activity)
        logged |= line.ends_with("    spoolLoadNE: carico da [" + full + "]");
    EXPECT_TRUE(logged);
    EXPECT_FALSE(op.busy);
}

TEST_F(LoadFrame, DiffideBuildsTheTreeComposesThenEnables) {
    offer("DI_test.txt", readFixture("di_three_docs.txt"));
    // A second file in the same dialog answer is ignored, even though the DI dialog allows a
    // multiple choice.
    op.files.back().push_back(dir.write("DI_other.txt", "")); // a second file chosen: ignored
    std::vector<std::string> order;
    LoadResult r = spoolLoadDI(ctx, model, true, true, [&](bool) { order.push_back("compose"); });
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_TRUE(r.showTree);
    EXPECT_TRUE(op.openCalls[0].multiple);
    EXPECT_EQ(ctx.caption, ctx.baseCaption());
    EXPECT_EQ(op.commands.back(), "DI");
    EXPECT_EQ(order.size(), 1u);
    // Panel 8 shows the position among the three documents.
    EXPECT_EQ(ctx.status[8].text, "1/3");
    EXPECT_EQ(ctx.status[3].text, "51");
    EXPECT_EQ(model.rowText(5), "Borgolungo Verde, 09.05.23");
    EXPECT_EQ(model.nodeCount(), 28u);
}

TEST_F(LoadFrame, CancelKeepsRecipientsButEmptiesRows) {
    offer("PR_a.txt", readFixture("pr_two_docs.txt"));
    ASSERT_EQ(spoolLoadPR(ctx, model, true, false).status, LoadStatus::Loaded);
    // Nothing is queued, so the dialog is cancelled. The rows are emptied, the recipients kept,
    // and the caption and commands go back to their base state.
    LoadResult r = spoolLoadPR(ctx, model, true, false); // nothing queued: cancelled
    EXPECT_EQ(r.status, LoadStatus::Cancelled);
    EXPECT_EQ(model.rowCount(), 0u);
    EXPECT_EQ(model.recipients.size(), 2u);
    EXPECT_EQ(ctx.caption, ctx.baseCaption());
    EXPECT_EQ(op.commands.back(), "");
}

TEST_F(LoadFrame, ProgressEvery256Lines) {
    std::string bytes = spoolgen::generate(spoolgen::Layout::NE, {.seed = 3, .documents = 60});
    offer("NE.txt", bytes);
    spoolLoadNE(ctx, model, true, false);
    std::vector<std::pair<int, std::string>> documents;
    for (const auto& [panel, text] : op.statusHistory)
        if (panel == 2 && !text.empty()) documents.push_back({panel, text});
    size_t lines = std::count(bytes.begin(), bytes.end(), '\n');
    // Panel 2 is updated once per 256 lines plus once for the final count. For example, 1000 lines
    // give 3 + 1 = 4 updates.
    EXPECT_EQ(documents.size(), lines / 256 + 1); // every 256 lines, and the final count
    EXPECT_EQ(ctx.status[2].text, "60");
    // The progress maximum is the line count, and the bar ends full.
    EXPECT_EQ(op.progressMax, static_cast<int>(lines));
    EXPECT_EQ(op.progressValue, op.progressMax);
}

TEST_F(LoadFrame, WrongTableWidthEndsTheApplication) {
    offer("ps.asc", readFixture("asc_bad_table.txt"));
    int composed = 0;
    // A wrong table width ends the application before anything is composed, with the message
    // titled after doCOL1.
    LoadResult r = spoolLoadPS_ASC(ctx, model, true, true, [&](bool) { ++composed; });
    EXPECT_EQ(r.status, LoadStatus::Ended);
    EXPECT_TRUE(op.ended);
    EXPECT_EQ(composed, 0);
    ASSERT_FALSE(op.messages.empty());
    EXPECT_EQ(op.messages.back().title, "doCOL1");
    EXPECT_EQ(op.messages.back().text, "Numero di colonne della tabella errato!");
    EXPECT_EQ(op.openCalls[0].filter, "Spool ASCII PROMEMORIA (PS ASC)|ps*.asc|Tutti i files|*.*|");
}

TEST_F(LoadFrame, MissingFileStopsWithoutHarm) {
    op.files.push_back({dir.folder() + "non_esiste.txt"});
    // The compose callback fails the test if it is ever reached, since an unreadable file must
    // stop before composing.
    LoadResult r = spoolLoadNE(ctx, model, true, true, [](bool) { FAIL(); });
    EXPECT_EQ(r.status, LoadStatus::Unreadable);
    EXPECT_EQ(model.rowCount(), 0u);
    EXPECT_FALSE(op.messages.empty());
}

TEST_F(LoadFrame, NewNotice) {
    // A new notice needs no dialog: it makes 21 rows named "nuovo" under the application path.
    LoadResult r = spoolNewPR(ctx, model);
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_EQ(model.rowCount(), 21u);
    EXPECT_EQ(ctx.caption, ctx.baseCaption() + " [nuovo]");
    EXPECT_EQ(ctx.status[1].text, "spool caricato");
    EXPECT_EQ(ctx.status[1].tag, ctx.appPATH + "nuovo");
    EXPECT_EQ(ctx.status[3].text, "21");
    EXPECT_EQ(ctx.lblSrcFILE, "nuovo");
    EXPECT_EQ(ctx.appMODE, 16);
    EXPECT_EQ(op.commands.back(), "PR");
}

TEST_F(LoadFrame, DumpCarriesStatusAndMode) {
    offer("NE_test.txt", readFixture("ne_two_docs.txt"));
    spoolLoadNE(ctx, model, true, false);
    std::string dump = dumpText(model, dumpStatusOf(ctx));
    // Dump lines are tab-separated, with ROW and REC records for the rows and recipients.
    EXPECT_NE(dump.find("ROW\t1\t1\t00001\t* NEW DOC "), std::string::npos);
    EXPECT_NE(dump.find("REC\t2\t001234\tBIANCHI SNC\t\tPIAZZA DUOMO 3\t"), std::string::npos);
    // The dump ends with status panels 1, 2, 3 and 8, followed by the mode.
    EXPECT_TRUE(
        dump.ends_with("STATUS\t1\tspool caricato\nSTATUS\t2\t2\nSTATUS\t3\t20\nSTATUS\t8\t\nMODE\t8\n"));
}

} // namespace
} // namespace tuk::test
