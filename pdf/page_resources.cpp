// The fonts and images a page's resources name, read into the display list's terms.

#include "common/cp1252.h"
#include "pdf/fonts/font_tables.h"
#include "pdf/fonts/std_font_data.h"
#include "pdf/page_content.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tuk::pdf {

namespace {

// Characters of the Symbol font's Greek letters, by byte from 0x41 ("A") and from 0x61 ("a").
constexpr char32_t kSymbolUpper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                       0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                       0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
constexpr char32_t kSymbolLower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                       0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                       0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};

std::string_view withoutSubsetTag(std::string_view name) {
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.remove_prefix(7);
    return name;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The built-in metrics family of a standard font name, for a dictionary without /Widths.
std::string_view metricsFamily(PageFont::Family family) {
    switch (family) {
    case PageFont::Family::Serif:
        return "TimesNewRoman";
    case PageFont::Family::Mono:
        return "CourierNew";
    case PageFont::Family::Symbol:
        return "Symbol";
    case PageFont::Family::Dingbats:
        return "ZapfDingbats";
    default:
        return "Arial";
    }
}

} // namespace

// Maps a glyph name to its Unicode value, or 0 when the name is not recognised; 0 is also what
// font() stores for a byte with no character.
char32_t unicodeOfGlyphName(std::string_view name) {
    static const std::unordered_map<std::string_view, char32_t> known = [] {
        std::unordered_map<std::string_view, char32_t> m;
        // For each charset, the glyph names of bytes 128 to 255 are paired with that code page's
        // character for the same byte. Entries without a name, or with a value of 0 or less, are
        // skipped, and emplace keeps the first charset's value when a name repeats.
        for (int c = 0; c < fontdata::kCharsetCount; ++c)
            for (int i = 0; i < 128; ++i)
                if (const char* n = fontdata::kGlyphNames[c][i]; n && fontdata::kCodePages[c][128 + i] > 0)
                    m.emplace(n, static_cast<char32_t>(fontdata::kCodePages[c][128 + i]));
        // Static, so the string_view keys taken from it stay valid after the building lambda
        // returns.
        static constexpr std::pair<std::string_view, char32_t> kAscii[] = {
            {"space", 0x20},       {"exclam", 0x21},      {"quotedbl", 0x22},   {"numbersign", 0x23},
            {"dollar", 0x24},      {"percent", 0x25},     {"ampersand", 0x26},  {"quotesingle", 0x27},
            {"parenleft", 0x28},   {"parenright", 0x29},  {"asterisk", 0x2A},   {"plus", 0x2B},
            {"comma", 0x2C},       {"hyphen", 0x2D},      {"period", 0x2E},     {"slash", 0x2F},
            {"zero", 0x30},        {"one", 0x31},         {"two", 0x32},        {"three", 0x33},
            {"four", 0x34},        {"five", 0x35},        {"six", 0x36},        {"seven", 0x37},
            {"eight", 0x38},       {"nine", 0x39},        {"colon", 0x3A},      {"semicolon", 0x3B},
            {"less", 0x3C},        {"equal", 0x3D},       {"greater", 0x3E},    {"question", 0x3F},
            {"at", 0x40},          {"bracketleft", 0x5B}, {"backslash", 0x5C},  {"bracketright", 0x5D},
            {"asciicircum", 0x5E}, {"underscore", 0x5F},  {"grave", 0x60},      {"braceleft", 0x7B},
            {"bar", 0x7C},         {"braceright", 0x7D},  {"asciitilde", 0x7E},
        };
        // These are added after the code-page names, and emplace does not overwrite, so a name
        // already taken from a code page keeps that value.
        for (const auto& [n, u] : kAscii)
            m.emplace(n, u);
        return m;
    }();
    if (const auto it = known.find(name); it != known.end()) return it->second;
    // Single letters A to Z and a to z are their own code points, so "g" gives 0x67.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return static_cast<char32_t>(name[0]);
    // "uniXXXX" and "uXXXX" to "uXXXXXX".
    std::string_view hex;
    // "uni" names must be exactly seven bytes, so four hex digits. Other names starting with 'u'
    // of five to seven bytes take the four to six digits after it, so "u1F600" gives 0x1F600.
    if (name.size() == 7 && name.substr(0, 3) == "uni")
        hex = name.substr(3);
    else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u')
        hex = name.substr(1);
    // Names that fit neither pattern are unknown.
    if (hex.empty()) return 0;
    char32_t v = 0;
    for (char c : hex) {
        // Only capital hex digits are accepted, so "uni00e9" returns 0 at the 'e'.
        const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return 0;
        v = v * 16 + static_cast<char32_t>(d);
    }
    // Six digits can pass the Unicode range, so "uFFFFFF" yields 0 rather than 0xFFFFFF.
    return v <= 0x10FFFF ? v : 0;
}

// Builds the display list's view of a font dictionary: its family, bold and italic flags, 256
// widths, 256 characters and any embedded TrueType program. Fonts reached through a reference are
// cached by object number, so later calls share one object, while a direct dictionary is rebuilt
// on each call. Problems are appended to `problems`, and only a missing dictionary yields nullptr.
std::shared_ptr<const PageFont> PageContentReader::font(const PdfValue& reference,
                                                        std::vector<std::string>& problems) {
    if (reference.isReference())
        if (const auto it = fonts_.find(reference.objectNumber); it != fonts_.end()) return it->second;
    const PdfValue& dictionary = file_.resolve(reference);
    // Nothing is cached on this path, so each later use of the same reference reports the problem
    // again.
    if (!dictionary.isDictionary()) {
        problems.push_back("a font is missing");
        return nullptr;
    }
    auto made = std::make_shared<PageFont>();
    PageFont& f = *made;
    const PdfValue& descriptor = file_.resolve(dictionary["FontDescriptor"]);
    f.baseFont = withoutSubsetTag(file_.resolve(dictionary["BaseFont"]).text);
    const std::string& name = f.baseFont;
    // The tests run in this order and the first match wins, so "CourierSerif" is Serif. A name
    // matching none keeps the family PageFont starts with, and metricsFamily sends any unlisted
    // family to Arial.
    if (contains(name, "Times") || contains(name, "Serif") || contains(name, "Roman"))
        f.family = PageFont::Family::Serif;
    else if (contains(name, "Courier") || contains(name, "Mono"))
        f.family = PageFont::Family::Mono;
    else if (contains(name, "Symbol"))
        f.family = PageFont::Family::Symbol;
    else if (contains(name, "Dingbats"))
        f.family = PageFont::Family::Dingbats;
    const auto flags = file_.resolve(descriptor["Flags"]).integerIn(0, 0x7FFFFFFF);
    // Bold comes from the name, from a /FontWeight of 600 or more (400 when absent), or from the
    // descriptor's ForceBold flag, 1 << 18. Italic comes from the name or from the Italic flag,
    // 64.
    f.bold = contains(name, "Bold") || file_.resolve(descriptor["FontWeight"]).numberOr(400) >= 600 ||
             (flags & (1 << 18)) != 0;
    f.italic = contains(name, "Italic") || contains(name, "Oblique") || (flags & 64) != 0;

    // Widths: the dictionary's, else the built-in ones of the standard family.
    const PdfValue& widths = file_.resolve(dictionary["Widths"]);
    if (widths.isArray()) {
        // Codes the /Widths array does not cover get /MissingWidth, or 0 when it is absent, and
        // entries that are not numbers also take it. With /FirstChar 32 and three widths, only
        // codes 32, 33 and 34 are set.
        const double missing = file_.resolve(descriptor["MissingWidth"]).numberOr(0);
        f.widths.fill(missing);
        const double first = file_.resolve(dictionary["FirstChar"]).numberOr(0);
        for (size_t i = 0; i < widths.items.size(); ++i) {
            const double code = first + static_cast<double>(i);
            const double w = file_.resolve(widths.items[i]).numberOr(missing);
            // Codes outside 0..255 and widths that are infinite or NaN are dropped; a /FirstChar
            // of 250 with ten widths fills 250 to 255 and drops the other four.
            if (code >= 0 && code < 256 && std::isfinite(w)) f.widths[static_cast<size_t>(code)] = w;
        }
    } else {
        // Bold adds 1 and italic adds 2 to the style index, so a bold italic font asks for style
        // 3.
        const int style = (f.bold ? 1 : 0) | (f.italic ? 2 : 0);
        const StdFontMetrics m = standardFontMetrics(metricsFamily(f.family), style, 0);
        for (size_t b = 0; b < 256; ++b)
            f.widths[b] = m.widths[b];
    }

    // Characters: WinAnsi (the writer's base encoding) with the /Differences over it; the symbolic
    // standard fonts keep their own codes.
    const PdfValue& encoding = file_.resolve(dictionary["Encoding"]);
    // Only a Symbol or Dingbats font with no /Encoding at all keeps its own codes. One that has an
    // /Encoding goes through WinAnsi and /Differences like any other font.
    const bool symbolic =
        (f.family == PageFont::Family::Symbol || f.family == PageFont::Family::Dingbats) && encoding.isNull();
    if (symbolic) {
        // Every Dingbats byte maps to 0, which is why a problem is reported. Symbol bytes map to
        // themselves, except the Greek letters set just below.
        for (size_t b = 0; b < 256; ++b)
            f.unicode[b] = f.family == PageFont::Family::Dingbats ? 0 : static_cast<char32_t>(b);
        if (f.family == PageFont::Family::Symbol)
            for (size_t i = 0; i < 26; ++i) {
                f.unicode[0x41 + i] = kSymbolUpper[i];
                f.unicode[0x61 + i] = kSymbolLower[i];
            }
        if (f.family == PageFont::Family::Dingbats) problems.push_back("ZapfDingbats is drawn as blanks");
    } else {
        // Bytes with no WinAnsi character, meaning a table value of 0 or less, map to 0.
        const auto& table = cp1252Table();
        for (size_t b = 0; b < 256; ++b)
            f.unicode[b] = table[b] > 0 ? static_cast<char32_t>(table[b]) : 0;
        // An /Encoding given as a name rather than a dictionary has no /Differences here, so only
        // the WinAnsi table applies.
        const PdfValue& differences = file_.resolve(encoding["Differences"]);
        // The code starts at -1, so names before the first number are ignored. Each number
        // restarts the count and each name takes the next code: [32 /space /exclam 65 /A] sets 32,
        // 33 and 65.
        double code = -1;
        // When /Differences is not an array, the loop runs over the empty items of the shared null
        // value.
        for (const PdfValue& item : differences.isArray() ? differences.items : PdfValue::null().items) {
            const PdfValue& d = file_.resolve(item);
            if (d.isNumber()) {
                code = d.number;
            } else if (d.isName() && code >= 0 && code < 256) {
                // A name that unicodeOfGlyphName does not know sets this byte to 0, replacing its
                // WinAnsi character.
                f.unicode[static_cast<size_t>(code)] = unicodeOfGlyphName(d.text);
                ++code;
            }
        }
    }

    // Only a /FontFile2 given by reference is read, since stream data is fetched by object number.
    // A failed read leaves the font without a program, but the font is still returned.
    const PdfValue& program = descriptor["FontFile2"];
    if (program.isReference()) {
        std::string error;
        if (!file_.streamData(program.objectNumber, f.program, error)) {
            f.program.clear();
            problems.push_back("font " + f.baseFont + ": " + error);
        }
    }
    // The font is cached after the program read, so a font whose program failed is not read again.
    if (reference.isReference()) fonts_[reference.objectNumber] = made;
    return made;
}

// Reads an image XObject by object number into a PageImage: its size, its component count, whether
// its data is JPEG, its stream bytes and, for an image that is not itself a mask, its soft mask.
// Results are cached by object number, with failures cached as nullptr.
std::shared_ptr<const PageImage> PageContentReader::image(int object, std::vector<std::string>& problems,
                                                          bool mask) {
    if (const auto it = images_.find(object); it != images_.end()) return it->second;
    // The nullptr entry also stays on every failing return below, so a failed image is reported
    // once and later calls get nullptr.
    images_[object] = nullptr; // a mask that names its own image ends here
    const PdfValue& d = file_.object(object);
    auto made = std::make_shared<PageImage>();
    PageImage& image = *made;
    // Width and Height must lie in 1..65535; anything else, including an absent key, gives 0. A
    // fractional value is truncated, so 99.9 gives 99.
    const auto whole = [&](const char* key) {
        const double v = file_.resolve(d[key]).numberOr(0);
        return v >= 1 && v <= 65535 ? static_cast<int>(v) : 0;
    };
    image.width = whole("Width");
    image.height = whole("Height");
    const PdfValue& space = file_.resolve(d["ColorSpace"]);
    // For an array colour space such as [/ICCBased 12 0 R], the first item names the space.
    const PdfValue& spaceName =
        space.isArray() && !space.items.empty() ? file_.resolve(space.items[0]) : space;
    // A mask is always read as one component. An unrecognised space such as /Indexed leaves
    // components as PageImage sets it.
    if (mask || spaceName.isName("DeviceGray") || spaceName.isName("CalGray") || spaceName.isName("G"))
        image.components = 1;
    else if (spaceName.isName("DeviceCMYK") || spaceName.isName("CMYK"))
        image.components = 4;
    else if (spaceName.isName("ICCBased") && space.items.size() > 1)
        image.components =
            static_cast<int>(file_.resolve(file_.resolve(space.items[1])["N"]).integerIn(1, 4, 3));
    const PdfValue& filter = file_.resolve(d["Filter"]);
    // Only the last filter of a chain counts, so [/FlateDecode /DCTDecode] is JPEG.
    const PdfValue& lastFilter =
        filter.isArray() && !filter.items.empty() ? file_.resolve(filter.items.back()) : filter;
    image.jpeg = lastFilter.isName("DCTDecode") || lastFilter.isName("DCT");

    std::string error;
    const std::string where = "image " + std::to_string(object);
    // The size is checked first, so an image without a size costs no stream read.
    if (image.width == 0 || image.height == 0) {
        problems.push_back(where + ": no size");
        return nullptr;
    }
    if (!file_.streamData(object, image.data, error)) {
        problems.push_back(error);
        return nullptr;
    }
    // JPEG data is compressed, so its byte count says nothing about samples, and the checks below
    // are skipped for it.
    if (!image.jpeg) {
        const double bits = file_.resolve(d["BitsPerComponent"]).numberOr(8);
        if (bits != 8 || (image.components != 1 && image.components != 3 && image.components != 4)) {
            problems.push_back(where + ": only 8-bit grey, RGB and CMYK samples are shown");
            return nullptr;
        }
        // For example, a 100 by 50 RGB image needs 100 * 50 * 3 = 15000 bytes. More bytes are
        // accepted; fewer are refused.
        const size_t needed = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                              static_cast<size_t>(image.components);
        if (image.data.size() < needed) {
            problems.push_back(where + ": samples are missing");
            return nullptr;
        }
    }
    // A soft mask is followed only from a non-mask image and only through a reference, so mask
    // chains stop after one step. A mask that fails leaves softMask null, and the image itself is
    // still kept.
    if (const PdfValue& softMask = d["SMask"]; softMask.isReference() && !mask)
        image.softMask = this->image(softMask.objectNumber, problems, true);
    images_[object] = made;
    return made;
}

} // namespace tuk::pdf
