/*
 * Builds inputs and checks for the PDF writer's tests: a writer with repeatable output, shell
 * tools run with their combined output, JPEGs made in memory, and string scans of finished PDF
 * bytes. MemoryDoc begins a document into a StringSink in its constructor, so callers draw on its
 * writer and then call finish once to get the bytes. contentOf relies on streamsOf, while wordsOf
 * and qpdfCheck run poppler and qpdf on files in a TempDir.
 */
#include "tests/pdf/pdf_fixtures.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <jpeglib.h>
#include <regex>
#include <sys/wait.h>
#include <zlib.h>

namespace tuk::test {

void makeRepeatable(pdf::pdfWRITER& w) {
    DateTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 11;
    t.hour = 14;
    t.minute = 5;
    t.second = 9;
    // A fixed time and a fixed number keep every run byte-identical, so tests can match exact
    // content and resource names.
    w.SetRepeatable(t, 0x1F2C3);
}

ToolResult runTool(const std::string& command) {
    ToolResult r;
    // Standard error joins the pipe so warnings count as output; the status stays -1 if popen
    // fails or the child does not exit normally.
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string saveFile(const TempDir& dir, std::string_view name, std::string_view bytes) {
    return dir.write(name, bytes);
}

std::string makeJpeg(int width, int height, int components, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // in_color_space has to be set before jpeg_set_defaults, because the defaults depend on it.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width * components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned y = cinfo.next_scanline;
        // Each sample is a horizontal ramp plus an offset for each component and row, wrapped to a
        // byte: width 40, x 39, component 1, row 0 gives 255 + 80 = 335, stored as 79. std::max
        // avoids a division by zero when the width is 1.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<size_t>(x * components + c)] =
                    static_cast<unsigned char>((x * 255 / std::max(1, width - 1) + c * 80 + y * 3) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer with malloc, so it is copied out and then released with
    // free.
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::vector<RawStream> streamsOf(const std::string& pdf) {
    std::vector<RawStream> out;
    size_t pos = 0;
    while ((pos = pdf.find("stream\n", pos)) != std::string::npos) {
        // "stream\n" also matches the end of "endstream\n", so those matches are skipped.
        if (pos >= 3 && pdf.compare(pos - 3, 3, "end") == 0) {
            pos += 7;
            continue;
        }
        // The dictionary runs from the nearest "obj\n" and the length comes from the nearest
        // "/Length " before the keyword; stoul reads only the leading digits.
        const size_t dictStart = pdf.rfind("obj\n", pos);
        const size_t lengthAt = pdf.rfind("/Length ", pos);
        const size_t length = std::stoul(pdf.substr(lengthAt + 8));
        RawStream s;
        s.dictionary = pdf.substr(dictStart + 4, pos - dictStart - 4);
        s.data = pdf.substr(pos + 7, length);
        out.push_back(std::move(s));
        pos += 7 + length;
    }
    return out;
}

bool inflateZlib(std::string_view data, std::string& out) {
    // The buffer starts at 20 times the input plus 1024 bytes and is made four times larger after
    // each Z_BUF_ERROR, for at most eight tries; any other error ends the loop at once.
    uLongf size = static_cast<uLongf>(data.size() * 20 + 1024);
    for (int attempt = 0; attempt < 8; ++attempt, size *= 4) {
        out.assign(size, '\0');
        const int rc =
            ::uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
        if (rc == Z_OK) {
            out.resize(size);
            return true;
        }
        if (rc != Z_BUF_ERROR) return false;
    }
    return false;
}

std::vector<Word> wordsOf(const std::string& pdfPath) {
    const ToolResult r = runTool("pdftotext -bbox '" + pdfPath + "' -");
    std::vector<Word> words;
    static const std::regex wordLine(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
    std::smatch m;
    std::string::const_iterator it = r.output.begin();
    // Groups 1 to 4 are the coordinates and group 5 is the word as pdftotext printed it, with no
    // unescaping.
    while (std::regex_search(it, r.output.cend(), m, wordLine)) {
        words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
        it = m.suffix().first;
    }
    return words;
}

MemoryDoc::MemoryDoc(bool millimetres) {
    makeRepeatable(w);
    if (millimetres) w.SetScale(2, 0);
    w.SetPaperSize(0, 0, 0);
    w.BeginDoc(sink, "memory.pdf");
}

std::string MemoryDoc::finish() {
    w.EndDoc();
    return sink.bytes();
}

std::string contentOf(const std::string& pdf) {
    std::string all;
    for (const auto& s : streamsOf(pdf))
        if (s.data.rfind("1 0 0 -1 ", 0) == 0) all += s.data;
    return all;
}

ToolResult qpdfCheck(const TempDir& dir, const std::string& bytes, std::string_view name) {
    const std::string path = dir.write(name, bytes);
    return runTool("qpdf --check '" + path + "'");
}

} // namespace tuk::test
