// Font slots: standard families by name and style, TrueType files added under an alias, font objects.

#include "common/fs_name.h"
#include "common/text.h"
#include "common/thread_cache.h"
#include "pdf/font_cache.h"
#include "pdf/fonts/code_pages.h"
#include "pdf/fonts/font_tables.h"
#include "pdf/fonts/subset.h"
#include "pdf/fonts/truetype.h"
#include "pdf/pdf_text.h"
#include "pdf/writer.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tuk::pdf {

namespace {

std::string withoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// The family a name selects: a standard family's own spelling, or the name itself (a TrueType alias).
std::string familyFor(std::string_view compact) {
    const std::string upper = toUpper(compact);
    if (upper == "TIMES" || upper == "TIMESNEWROMAN") return "TimesNewRoman";
    if (upper == "COURIER" || upper == "COURIERNEW") return "CourierNew";
    if (upper == "HELVETICA" || upper == "ARIAL") return "Arial";
    if (upper == "SYMBOL") return "Symbol";
    if (upper == "ZAPFDINGBATS") return "ZapfDingbats";
    return std::string(compact);
}

bool hasStyles(std::string_view family) {
    return family == "TimesNewRoman" || family == "CourierNew" || family == "Arial";
}

bool isSymbolic(std::string_view family) {
    return family == "Symbol" || family == "ZapfDingbats";
}

std::string styleSuffix(int style) {
    switch (style & 3) {
    case 1:
        return ",Bold";
    case 2:
        return ",Italic";
    case 3:
        return ",BoldItalic";
    default:
        return "";
    }
}

// The widths array's body for the codes 32 to 255: " w" each, a CR after every sixteenth code. A run's
// letters write the same few arrays again and again: each thread keeps the texts it made.
const std::string& widthsText(const std::array<int16_t, 256>& widths) {
    struct Made {
        std::array<int16_t, 256> widths;
        std::string text;
    };
    std::vector<Made>& made = perThread<std::vector<Made>, struct WidthsTextsSite>();
    for (const Made& m : made)
        if (m.widths == widths) return m.text;
    constexpr size_t kKept = 64;
    if (made.size() == kKept) made.erase(made.begin());
    char text[224 * 8 + 16];
    char* at = text;
    for (size_t b = 32; b < 256; ++b) {
        *at++ = ' ';
        at = std::to_chars(at, text + sizeof text, widths[b]).ptr;
        if (b % 16 == 15) *at++ = '\r';
    }
    made.push_back({widths, std::string(text, at)});
    return made.back().text;
}

} // namespace

int pdfWRITER::findFont(std::string_view key, int encoding) const {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].encoding == encoding && fonts_[i].key == key) return static_cast<int>(i) + 1;
    return 0;
}

void pdfWRITER::LoadStdWidths(FontSlot& slot, std::string_view family, int style, int encoding) const {
    const StdFontMetrics m = standardFontMetrics(family, style & 3, encoding);
    std::copy(m.widths, m.widths + 256, slot.widths.begin());
    slot.lineHeight = m.lineHeight;
    slot.descent = m.descent;
}

const pdfWRITER::StandardSlot& pdfWRITER::standardSlot(std::string_view FontFamily, int Style,
                                                       int Encoding) const {
    // The same in every document: a run's letters keep asking for the same few.
    std::vector<StandardSlot>& known = perThread<std::vector<StandardSlot>, struct KnownSlotsSite>();
    for (const StandardSlot& k : known)
        if (k.style == Style && k.encoding == Encoding && k.familyName == FontFamily) return k;
    constexpr size_t kKept = 64;
    if (known.size() == kKept) known.erase(known.begin());

    StandardSlot made;
    made.familyName = FontFamily;
    made.style = Style;
    made.encoding = Encoding;
    const std::string family = familyFor(withoutBlanks(FontFamily));
    std::string keyText = family;
    if (hasStyles(family)) {
        keyText += styleSuffix(Style);
        if (Encoding != 0) keyText += "-" + std::to_string(Encoding);
    }
    FontSlot& s = made.slot;
    s.key = toUpper(keyText);
    made.nameText = pdfNameText(keyText);
    s.encoding = Encoding;
    if (Encoding != 0 && !isSymbolic(family)) s.differences = DifferencesFor(Encoding);
    // Unknown names (an alias that was never added) print with Arial's metrics under Arial's name.
    const std::string metricsFamily = (hasStyles(family) || isSymbolic(family)) ? family : "Arial";
    LoadStdWidths(s, metricsFamily, Style, Encoding);
    s.baseFont = isSymbolic(family) ? family : metricsFamily + styleSuffix(Style);
    // Not one of the standard names: the dictionary carries the widths and a descriptor.
    if (!isSymbolic(family)) s.descriptor = standardDescriptor(metricsFamily, Style);
    known.push_back(std::move(made));
    return known.back();
}

void pdfWRITER::setFONT(std::string_view FontFamily, double Size, int Style, int Encoding) {
    if (Size != 0) fontSize_ = Size;
    if (fontSize_ == 0) fontSize_ = 10;
    // The slot in use already belongs to this family, style and encoding.
    if (fontSlot_ != 0 && Style == fontStyle_ && Encoding == fontEncoding_ && FontFamily == fontFamily_)
        return;
    fontFamily_ = FontFamily;
    fontStyle_ = Style;
    fontEncoding_ = Encoding;
    for (const FontChoice& choice : fontChoices_)
        if (choice.style == Style && choice.encoding == Encoding && choice.family == FontFamily) {
            fontSlot_ = choice.slot;
            return;
        }

    const StandardSlot& standard = standardSlot(FontFamily, Style, Encoding);
    int slot = findFont(standard.slot.key, Encoding);
    if (slot == 0) {
        FontSlot s = standard.slot;
        s.resourceName = "/" + resPrefix_ + standard.nameText;
        if (!archival_ || s.descriptor.empty() || !addArchivalSlot(s)) {
            fonts_.push_back(std::move(s));
            if (out_) WriteFontObject(fonts_.back());
        }
        slot = static_cast<int>(fonts_.size());
    }
    fontSlot_ = slot;
    // A family name, style and encoding select the same slot for the rest of the document.
    fontChoices_.push_back({std::string(FontFamily), Style, Encoding, slot});
}

void pdfWRITER::ensureFont() {
    if (fontSlot_ == 0) setFONT("Arial", fontSize_, fontStyle_, 0);
}

int pdfWRITER::WriteFontObject(FontSlot& slot) {
    const int n = NewObject();
    slot.objectNumber = n;
    fontResources_ += slot.resourceName + " " + std::to_string(n) + " 0 R ";
    const std::string baseFont = pdfNameText(slot.baseFont);
    PutLine(std::string("<< /Type /Font /Subtype /") + (slot.trueType ? "TrueType" : "Type1") + " /Name " +
            slot.resourceName + " /BaseFont /" + baseFont + " /FirstChar 32 /LastChar 255");
    // PDF/A wants the plain name for an embedded TrueType font without differences.
    if (archival_ && slot.file && slot.differences.empty())
        PutLine("/Encoding /WinAnsiEncoding");
    else if (!isSymbolic(slot.baseFont))
        PutLine("/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding " +
                (slot.differences.empty() ? std::string() : "/Differences " + slot.differences) + " >>");
    if (slot.descriptor.empty()) {
        PutLine(" >>");
        CloseObject();
        return n;
    }
    PutLine("/FontDescriptor " + std::to_string(n + 1) + " 0 R\r/Widths [" + widthsText(slot.widths) +
            "]\r>>");
    CloseObject();

    NewObject(n + 1);
    PutLine("<< /Type /FontDescriptor /FontName /" + baseFont + " " + slot.descriptor + " ");
    if (slot.file) {
        // The program follows at the end, when the document's glyphs are known.
        slot.fileObject = n + 2;
        if (highest_ < n + 2) highest_ = n + 2;
        PutLine("/FontFile2 " + std::to_string(n + 2) + " 0 R >>");
    } else {
        PutLine(" >>");
    }
    CloseObject();
    return n;
}

void pdfWRITER::writeFontPrograms() {
    // Deflate alone (what letters ask for) reuses programs made for earlier documents.
    const bool deflateOnly = compressFlags_[2] == 2;
    for (FontSlot& slot : fonts_) {
        if (!slot.file || slot.fileObject == 0) continue;
        const auto program = fontProgram(slot.file, slot.used, deflateOnly, compressLevel_[2]);
        NewObject(slot.fileObject);
        PutLine("<<");
        PutStream(program->bytes, program->deflated ? "/FlateDecode " : "", program->length, 2);
        CloseObject();
        slot.fileObject = 0;
    }
}

void pdfWRITER::addTrueTypeSlot(FontSlot slot, std::shared_ptr<const CachedFontFile> file, bool embedded) {
    const TrueTypeFont& font = file->font;
    slot.trueType = true;
    slot.baseFont = font.baseFont;
    // A subset's name carries a tag of six capitals, different for each font of the document; the same font
    // under the same key gets the same tag in every document.
    if (embedded) {
        uint64_t seed = 14695981039346656037ull; // FNV-1a
        for (char c : slot.key + "/" + slot.baseFont)
            seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        slot.baseFont = subsetTag(seed) + "+" + slot.baseFont;
    }
    slot.widths = font.widths;
    slot.noGlyph = font.noGlyph;
    if (slot.encoding != 0) slot.differences = DifferencesFor(slot.encoding);
    slot.descriptor = font.descriptor;
    if (embedded) slot.file = std::move(file);
    fonts_.push_back(std::move(slot));
    if (out_) WriteFontObject(fonts_.back());
}

std::string pdfWRITER::AddFont(std::string_view TTFFile, std::string_view FontAlias, bool Embedded,
                               int Encoding) {
    const std::string path(TTFFile);
    std::shared_ptr<const CachedFontFile> file = loadFontFile(path, Encoding);
    if (file->status == FontFileStatus::NotFound) {
        RecordError(kErrFileNotFound, "AddFont", path);
        return "";
    }
    if (!documentOpen("AddFont")) return "";
    if (file->status != FontFileStatus::Ok) {
        RecordError(file->status == FontFileStatus::Unreadable ? kErrFileAccess : kErrBadFormat, "AddFont",
                    path);
        return "";
    }
    const TrueTypeFont& font = file->font;
    std::string alias(FontAlias);
    if (alias.empty()) alias = font.name.empty() ? "TrueTypeFont" : font.name;
    const std::string key = toUpper(alias);
    if (findFont(key, Encoding) != 0) return alias; // already registered in this document

    FontSlot slot;
    slot.key = key;
    slot.resourceName = "/" + resPrefix_ + pdfNameText(alias);
    slot.lineHeight = static_cast<int16_t>(font.ascent + std::abs(font.descent));
    slot.descent = static_cast<int16_t>(font.descent);
    slot.encoding = Encoding;
    addTrueTypeSlot(std::move(slot), std::move(file), Embedded);
    return alias;
}

} // namespace tuk::pdf
