/*
 * Tests how the writer places JPEG pictures on a page and embeds each one as an image XObject, and
 * how readJpegInfo parses the frame header. jpegClaiming takes a valid JPEG and overwrites the
 * size fields of its frame header. placementOf pulls the q ... Do Q placement out of a content
 * stream so its matrix can be compared. The tests cover placement numbers, the rules that derive a
 * missing width or height, one shared object per file across pages, and refusal of oversized,
 * missing or malformed files, with the error recorded on the writer. They also cover re-reading a
 * file that changed on disk between documents; qpdf and pdfimages check the finished files.
 */
#include "common/fs_name.h"
#include "common/text.h"
#include "pdf/jpeg_info.h"
#include "tests/pdf/pdf_fixtures.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace tuk::test {
namespace {

// The frame header of a real JPEG with its size bytes replaced: enough for the size rules.
std::string jpegClaiming(int width, int height) {
    // After the FF C0 marker come two length bytes and one precision byte, so the height is at
    // offsets 5 and 6 and the width at 7 and 8, high byte first.
    std::string jpeg = makeJpeg(8, 8);
    const size_t sof = jpeg.find("\xFF\xC0");
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 255);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 255);
    return jpeg;
}

std::string placementOf(const std::string& content) {
    std::smatch m;
    // With no placement the result is an empty string, so a picture that was not placed shows up
    // as a failed comparison.
    std::regex_search(content, m, std::regex("q [^\r]* Do Q"));
    return m.str();
}

TEST(PdfImages, LetterheadPlacementAndImageObject) {
    TempDir dir;
    const std::string jpeg = makeJpeg(400, 56);
    const std::string path = dir.write("head.jpg", jpeg);
    MemoryDoc doc;
    doc.w.BeginPage();
    doc.w.DrawImage(path, 5, 5, 200, 28, 1, "", false);
    const std::string bytes = doc.finish();
    // 200 by 28 at (5,5) becomes 566.929 by 79.37. The height is negated and the origin moved to 5
    // plus 28, 93.543, because the page's y axis is flipped.
    EXPECT_EQ(placementOf(contentOf(bytes)), "q 566.929 0 0 -79.37 14.173 93.543 cm /A1F2C3+IMG_1 Do Q");
    // The JPEG bytes are embedded unchanged under DCTDecode, /Length is the file size, and the
    // first image gets object 4.
    EXPECT_NE(
        bytes.find("4 0 obj\n<< /Type /XObject /Subtype /Image /Name /A1F2C3+IMG_1 /Width 400 /Height 56\n"
                   "/BitsPerComponent 8 /ColorSpace /DeviceRGB\n/Filter [/DCTDecode ]\n/Length " +
                   std::to_string(jpeg.size()) + " >>\rstream\n" + jpeg + "\nendstream\nendobj\n"),
        std::string::npos);
    EXPECT_NE(
        bytes.find("/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]\r/XObject <<\r/A1F2C3+IMG_1 4 0 R >>\r>>"),
        std::string::npos);
}

TEST(PdfImages, SizeRules) {
    TempDir dir;
    // Width 50 with height 0 takes the height from the pixel ratio, so 1000:500 gives 25. With
    // keepRatio the picture fits inside the 40 by 40 box, as 40 by 20 or 20 by 40; without it the
    // box is filled. With both sizes 0 each pixel is one point, so 595 pixels are 595 / kMm units.
    const struct {
        int pw, ph;
        double w, h;
        bool keepRatio;
        double expectW, expectH;
    } cases[] = {
        {1000, 500, 50, 0, false, 50, 25},  {1000, 500, 0, 25, false, 50, 25},
        {1000, 500, 40, 40, true, 40, 20},  {500, 1000, 40, 40, true, 20, 40},
        {1000, 500, 40, 40, false, 40, 40}, {595, 842, 0, 0, false, 595 / kMm, 842 / kMm},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = dir.write("p" + std::to_string(i++) + ".jpg", jpegClaiming(c.pw, c.ph));
        MemoryDoc doc;
        doc.w.BeginPage();
        doc.w.DrawImage(path, 0, 0, c.w, c.h, 1, "", c.keepRatio);
        // Only the width, the negated height and the x of 0 are compared; the y term is left out.
        const std::string expected = "q " + pdf::pdfWRITER::NumText(c.expectW * kMm) + " 0 0 " +
                                     pdf::pdfWRITER::NumText(-c.expectH * kMm) + " 0 ";
        EXPECT_EQ(placementOf(contentOf(doc.finish())).substr(0, expected.size()), expected) << i;
    }
}

TEST(PdfImages, OneObjectPerDistinctFileWhateverTheCase) {
    TempDir dir;
    const std::string head = dir.write("head.jpg", makeJpeg(64, 16));
    // The third argument 1 gives a one-component picture, which pdfimages lists as gray.
    const std::string sign = dir.write("sign.jpg", makeJpeg(32, 16, 1));
    MemoryDoc doc;
    for (int page = 0; page < 3; ++page) {
        doc.w.BeginPage();
        // On the second page the first file is named in upper case and still reuses its object, so
        // the lookup ignores the case of the path.
        doc.w.DrawImage(page == 1 ? toUpper(head) : head, 5, 5, 200, 28, 1, "", false);
        doc.w.DrawImage(sign, 100, 250, 40, 20, 1, "", false);
    }
    EXPECT_EQ(doc.w.ErrNumber(), 0);
    const std::string path = dir.write("three.pdf", doc.finish());
    EXPECT_EQ(runTool("qpdf --check '" + path + "'").status, 0);
    const auto list = runTool("pdfimages -list '" + path + "'");
    // Six placements of two image objects.
    std::set<std::string> objects;
    int placements = 0;
    // A row yields width, height, colour and object number; the 0 after the object number is its
    // generation.
    const std::regex row(R"( *\d+ +\d+ +image +(\d+) +(\d+) +(rgb|gray) +[13] +8 +jpeg +no +(\d+) +0 )");
    for (std::sregex_iterator it(list.output.begin(), list.output.end(), row), end; it != end; ++it) {
        ++placements;
        objects.insert((*it)[1].str() + "x" + (*it)[2].str() + " " + (*it)[3].str() + " #" + (*it)[4].str());
    }
    EXPECT_EQ(placements, 6) << list.output;
    EXPECT_EQ(objects, (std::set<std::string>{"64x16 rgb #4", "32x16 gray #5"})) << list.output;
}

TEST(PdfImages, APictureOverTheSizeLimitIsRefusedUnread) {
    TempDir dir;
    const std::string big = saveFile(dir, "big.jpg", jpegClaiming(100, 50));
    // One byte past 64 MiB, extended sparsely, so the test writes nothing large to disk.
    std::filesystem::resize_file(fsPath(big), (64u << 20) + 1); // sparse: a valid header, then nothing
    // A second, separate document gets the same error and no DCTDecode object either.
    for (int letter = 0; letter < 2; ++letter) {
        MemoryDoc doc;
        doc.w.BeginPage();
        doc.w.DrawImage(big, 0, 0, 10, 10, 1, "", false);
        EXPECT_EQ(doc.w.ErrNumber(), pdf::kErrTooLarge);
        EXPECT_EQ(doc.w.ErrDescription(), "Immagine troppo grande - " + big);
        const std::string bytes = doc.finish();
        EXPECT_EQ(bytes.find("/DCTDecode"), std::string::npos);
    }
}

TEST(PdfImages, UnusablePicturesAreRecordedAndNothingIsPlaced) {
    TempDir dir;
    const std::string good = makeJpeg(16, 16);
    std::string fourComponents = good, badLength = good;
    // Byte 9 after the marker is the component count; a count of 2 is refused.
    fourComponents[good.find("\xFF\xC0") + 9] = 2;
    // A DQT segment length of 0 is shorter than the two bytes of the length field itself.
    badLength[good.find("\xFF\xDB") + 2] = 0;
    badLength[good.find("\xFF\xDB") + 3] = 0;
    // The last case has valid JPEG bytes and is refused for its .png name alone.
    const struct {
        std::string name;
        std::string bytes;
        int error;
    } cases[] = {
        {"missing.jpg", "", pdf::kErrFileNotFound},
        {"empty.jpg", "", pdf::kErrBadFormat},
        {"text.jpg", "not a picture at all, just text", pdf::kErrBadFormat},
        {"cut.jpg", good.substr(0, 20), pdf::kErrBadFormat},
        {"components.jpg", fourComponents, pdf::kErrBadFormat},
        {"length.jpg", badLength, pdf::kErrBadFormat},
        {"picture.png", good, pdf::kErrBadFormat},
    };
    for (const auto& c : cases) {
        const std::string path = dir.folder() + c.name;
        // The missing case is never written, so its path does not exist.
        if (c.error != pdf::kErrFileNotFound) dir.write(c.name, c.bytes);
        MemoryDoc doc;
        doc.w.BeginPage();
        doc.w.DrawImage(path, 5, 5, 50, 0, 1, "", false);
        EXPECT_EQ(doc.w.ErrNumber(), c.error) << c.name;
        EXPECT_EQ(doc.w.ErrSource(), "Lumen.DrawImage");
        EXPECT_TRUE(doc.w.ErrDescription().ends_with(" - " + path));
        // A second call on the same bad file again places nothing, and the finished file still
        // passes qpdf.
        doc.w.DrawImage(path, 5, 5, 50, 0, 1, "", false);
        const std::string bytes = doc.finish();
        EXPECT_EQ(bytes.find(" Do Q"), std::string::npos) << c.name;
        EXPECT_EQ(qpdfCheck(dir, bytes).status, 0) << c.name;
    }
}

// Pictures are kept between documents; a file changed, replaced or removed on disk is read again.
TEST(PdfImages, EachDocumentEmbedsThePictureAsItIsOnDisk) {
    TempDir dir;
    const std::string small = makeJpeg(8, 8), large = makeJpeg(16, 16);
    std::string sameSize = small;
    // The third byte from the end lies in the coded data, before the two-byte end marker.
    sameSize[sameSize.size() - 3] ^= 1; // entropy-coded data differs, frame header the same
    const struct {
        const char* change;
        std::string bytes; // empty: the file is removed
        int error;
    } steps[] = {
        {"first placement", small, 0},          {"unchanged", small, 0},
        {"rewritten larger", large, 0},         {"rewritten, same size, later time", sameSize, 0},
        {"removed", "", pdf::kErrFileNotFound}, {"written again", small, 0},
    };
    const std::string path = dir.folder() + "logo.jpg";
    // Times start an hour back and move 10 seconds forward at each write, so each rewrite has a
    // distinct, later modification time; the same-size step changes neither size nor frame header.
    auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& step : steps) {
        // The file is removed first on every step, so the removed step leaves nothing on disk.
        std::filesystem::remove(path);
        if (!step.bytes.empty()) {
            dir.write("logo.jpg", step.bytes);
            stamp += std::chrono::seconds(10);
            std::filesystem::last_write_time(path, stamp);
        }
        MemoryDoc doc;
        doc.w.BeginPage();
        doc.w.DrawImage(path, 5, 5, 50, 0, 1, "", false);
        EXPECT_EQ(doc.w.ErrNumber(), step.error) << step.change;
        const std::string bytes = doc.finish();
        if (step.bytes.empty()) {
            EXPECT_EQ(bytes.find(" Do Q"), std::string::npos) << step.change;
            continue;
        }
        // The embedded stream must match the bytes on disk at this step, not those seen by an
        // earlier document.
        EXPECT_NE(bytes.find("/Length " + std::to_string(step.bytes.size()) + " >>\rstream\n" + step.bytes +
                             "\nendstream"),
                  std::string::npos)
            << step.change;
    }
}

TEST(PdfImages, FrameHeaderAfterOtherSegmentsAndProgressiveFrames) {
    std::string jpeg = makeJpeg(10, 7);
    pdf::JpegInfo info;
    ASSERT_EQ(pdf::readJpegInfo(jpeg, info), pdf::JpegStatus::Ok);
    EXPECT_EQ(info.width, 10);
    EXPECT_EQ(info.height, 7);
    EXPECT_EQ(info.components, 3);

    const size_t frame = jpeg.find("\xFF\xC0");
    // C2 marks a progressive frame; with junk in front of the stream the reader still finds the
    // marker and the size.
    jpeg[frame + 1] = '\xC2';
    info = {};
    EXPECT_EQ(pdf::readJpegInfo("garbage" + jpeg, info), pdf::JpegStatus::Ok);
    EXPECT_EQ(info.width, 10);
    // A stream cut before the end of its frame header is refused.
    for (size_t n = 0; n < frame + 10; ++n)
        EXPECT_NE(pdf::readJpegInfo(std::string_view(jpeg).substr(0, n), info), pdf::JpegStatus::Ok) << n;
}

} // namespace
} // namespace tuk::test
