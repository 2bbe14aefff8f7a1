/*
 * Provides the fixed content that both PDF writers draw: the letter's positioned lines, its
 * paragraph and the lines of each listing page. It also writes a synthetic letterhead JPEG through
 * libjpeg. The letter lines and the paragraph are built on the first call and then returned by
 * reference, while listing lines are built anew for each page. Positions are millimetres from the
 * top-left corner.
 */
#include "bench/pdf/letter_content.h"

#include <cstdio>
#include <jpeglib.h>
#include <random>
#include <stdexcept>

namespace tuk::bench {

const std::vector<TextLine>& letterLines() {
    // The static is built once on first use; C++11 makes that initialisation thread-safe.
    static const std::vector<TextLine> lines = [] {
        std::vector<TextLine> v;
        v.push_back({120, 50, false, false, false, "Spett.le"});
        v.push_back({120, 55, false, true, false, "ROSSI MARIO S.R.L."});
        v.push_back({120, 60, false, false, false, "VIA GIUSEPPE GARIBALDI 123"});
        v.push_back({120, 65, false, false, false, "20121 MILANO MI"});
        v.push_back({190, 80, false, false, true, "Milano, 11 dicembre 2026"});
        v.push_back({20, 90, false, true, false, "Oggetto: sollecito di pagamento fatture scadute"});
        // There are 13 invoice rows every 4.5 mm from 120 mm, so the last is at 174 mm. Invoice
        // numbers step by 37, and the amounts on rows 0, 6 and 12 are bold.
        for (int i = 0; i < 13; ++i) {
            const double y = 120 + i * 4.5;
            const std::string n = std::to_string(100000 + i * 37);
            v.push_back(
                {20, y, true, false, false, "FT " + n + "  del 1" + std::to_string(i % 9) + "/05/2026"});
            v.push_back({190, y, true, i % 6 == 0, true,
                         std::to_string(1000 + i * 131) + "," + std::to_string(10 + i)});
        }
        // These lines are split into two columns: even i sits at 20 mm, odd i at 115 mm and is
        // right-aligned. Each pair shares a row, so i = 12 lands at 232 + 6 * 4.5 = 259 mm.
        for (int i = 0; i < 13; ++i)
            v.push_back({20.0 + (i % 2) * 95, 232 + (i / 2) * 4.5, false, i % 4 == 0, i % 2 == 1,
                         "Riferimento " + std::to_string(i) + " - totale dovuto"});
        return v;
    }();
    return lines;
}

const std::string& letterParagraph() {
    static const std::string text =
        "Con la presente <b>La invitiamo</b> a provvedere al pagamento delle fatture sopra indicate, "
        "scadute e non ancora saldate, entro quindici giorni dal ricevimento della presente. Decorso "
        "inutilmente tale termine saremo costretti ad affidare la pratica al nostro legale per il "
        "recupero del credito, con aggravio di spese a Vostro carico. Distinti saluti..";
    return text;
}

// Each of the 60 lines includes its page and line number, so no two pages have the same text.
std::vector<std::string> listingPage(int page) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back("PAG " + std::to_string(page) + " RIGA " + std::to_string(i) +
                        "  CLIENTE 0012345  SCADENZA 31/05/2026  IMPORTO      1.234,56");
    return lines;
}

// Writes a 1400 by 196 RGB JPEG at quality 88 and throws if the file cannot be opened. The fixed
// seed gives identical bytes on every run.
void writeLetterhead(const std::string& path) {
    constexpr int width = 1400, height = 196;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 88, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::mt19937 noise(7);
    std::vector<unsigned char> row(width * 3);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            // Squares of 40 pixels where (x/40 + y/40) % 5 == 0 get a dark colour; the other
            // pixels are light grey lowered by a noise value from 0 to 23.
            const bool band = (x / 40 + y / 40) % 5 == 0;
            const int grain = static_cast<int>(noise() % 24);
            row[x * 3] = static_cast<unsigned char>(band ? 20 : 230 - grain);
            row[x * 3 + 1] = static_cast<unsigned char>(band ? 60 + x % 100 : 235 - grain);
            row[x * 3 + 2] = static_cast<unsigned char>(band ? 140 : 240 - grain);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Destroyed only after finish_compress has flushed the data; the file is closed last because
    // libjpeg writes through it.
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

} // namespace tuk::bench
