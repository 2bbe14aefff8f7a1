// PDF/A-1b: look-alike fonts for the standard families, the sRGB output intent, XMP metadata and an
// information dictionary that say the same.

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "pdf/filters.h"
#include "pdf/font_cache.h"
#include "pdf/pdf_text.h"
#include "pdf/writer.h"

#include <array>
#include <cstdio>
#include <mutex>

namespace tuk::pdf {

namespace {

// The Liberation file standing for a standard base font ("Arial,Bold" gives LiberationSans-Bold.ttf).
std::string lookAlikeFile(std::string_view baseFont) {
    // Without a comma the whole name is the family and the style defaults to Regular, so "Arial"
    // gives LiberationSans-Regular.ttf.
    const size_t comma = baseFont.find(',');
    const std::string_view family = baseFont.substr(0, comma);
    const std::string_view style = comma == std::string_view::npos ? "Regular" : baseFont.substr(comma + 1);
    // Only TimesNewRoman and CourierNew have faces of their own; every other family falls back to
    // the sans face.
    const char* face = family == "TimesNewRoman" ? "LiberationSerif"
                       : family == "CourierNew"  ? "LiberationMono"
                                                 : "LiberationSans";
    return std::string(face) + "-" + std::string(style) + ".ttf";
}

// Element content: UTF-8 with the markup characters escaped.
std::string xml(std::string_view cp1252) {
    std::string out;
    // Conversion comes first, so the escaping works on UTF-8; quotes are left as they are because
    // every caller puts the result in element content, never in an attribute.
    for (char c : cp1252ToUtf8(cp1252)) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A text string of the information dictionary: literal when plain ASCII, else UTF-16BE with its mark, so
// that readers decode the same characters the metadata holds.
std::string textString(std::string_view cp1252) {
    bool ascii = true;
    // A single byte at 0x80 or above switches the whole string to the hex form.
    for (char c : cp1252)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return pdfString(cp1252);
    std::string hex = "<FEFF";
    char unit[16];
    for (char c : cp1252) {
        const auto byte = static_cast<unsigned char>(c);
        // The table gives the Unicode code point of each byte; a negative entry has none, and the
        // byte value itself is written instead.
        const int32_t u = cp1252Table()[byte];
        // %04X pads each unit to at least four digits, so a three-byte string becomes <FEFF,
        // twelve hex digits, then >.
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(u < 0 ? byte : u));
        hex += unit;
    }
    return hex + ">";
}

} // namespace

// This must come before BeginDoc: startOutput picks the %PDF-1.4 header from archival_, and
// addArchivalSlot, loadColourProfile and the trailer objects all read it.
void pdfWRITER::SetArchival(const ArchivalSetup& setup) {
    archival_ = setup;
}

bool pdfWRITER::addArchivalSlot(const FontSlot& standard) {
    // fontFolder is joined to the name without a separator, so it must end with one.
    const std::string path = archival_->fontFolder + lookAlikeFile(standard.baseFont);
    std::shared_ptr<const CachedFontFile> file = loadFontFile(path, standard.encoding);
    // A missing file and an unreadable one differ only in the error number; either way the slot is
    // not added, and the recorded error later makes EndDoc return false.
    if (file->status != FontFileStatus::Ok) {
        RecordError(file->status == FontFileStatus::NotFound ? kErrFileNotFound : kErrBadFormat, "setFONT",
                    path);
        return false;
    }
    // Widths from the file; the line height and descent of the family, so lines keep their places.
    addTrueTypeSlot(standard, std::move(file), true);
    return true;
}

bool pdfWRITER::everyFontEmbedded() const {
    // A slot without a file is a font that was not embedded; with no fonts at all the answer is
    // true.
    for (const FontSlot& slot : fonts_)
        if (!slot.file) return false;
    return true;
}

bool pdfWRITER::loadColourProfile(ColourProfile& profile) {
    // Read (and deflated) once per process: every letter of a run carries the same profile.
    struct Kept {
        std::string path;
        int level = -1;
        std::string bytes, deflated;
    };
    // Both are static, so the cache is shared by every writer and thread of the process; the mutex
    // guards only the comparison and the store.
    static std::mutex lock;
    static Kept kept;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The key is the profile path together with the flate level of kind 2, the embedded-file
        // kind, because the deflated copy depends on that level.
        if (kept.path == archival_->colourProfile && kept.level == compressLevel_[2]) {
            profile.bytes = kept.bytes;
            profile.deflated = kept.deflated;
            return true;
        }
    }
    // The file is read outside the lock, so two threads may both read it and the later store
    // replaces the earlier one. Fewer than 128 bytes, the size of an ICC profile header, is
    // rejected. The error is filed under EndDoc because the profile is loaded only while the
    // trailer objects are written, and it makes EndDoc return false.
    if (!readWholeFile(archival_->colourProfile, profile.bytes) || profile.bytes.size() < 128) {
        RecordError(kErrFileNotFound, "EndDoc", archival_->colourProfile);
        return false;
    }
    // The profile is deflated whatever the kind-2 flags are, so one cached copy serves writers
    // with other flags too.
    profile.deflated = flateEncode(profile.bytes, compressLevel_[2]);
    std::lock_guard<std::mutex> guard(lock);
    kept = {archival_->colourProfile, compressLevel_[2], profile.bytes, profile.deflated};
    return true;
}

int pdfWRITER::writeColourProfile(const ColourProfile& profile) {
    const int n = NewObject();
    // The dictionary is left open; PutStream adds the filter and length entries and closes it with
    // >>. /N 3 declares three colour components.
    PutLine("<< /N 3");
    // Only flags of exactly 2, flate alone, can reuse the cached deflated bytes; any other
    // combination passes the raw bytes with no filter name, so PutStream applies the kind-2 flags
    // itself.
    if (compressFlags_[2] == 2)
        PutStream(profile.deflated, "/FlateDecode ", 0, 2);
    else
        PutStream(profile.bytes, "", 0, 2);
    CloseObject();
    return n;
}

std::string pdfWRITER::archivalInfo() const {
    // Empty entries are left out here and in the metadata alike.
    const std::array<std::pair<const char*, const std::string*>, 6> entries = {{{"Title", &title_},
                                                                                {"Author", &author_},
                                                                                {"Creator", &creator_},
                                                                                {"Producer", &producer_},
                                                                                {"Subject", &subject_},
                                                                                {"Keywords", &keywords_}}};
    std::string s = "<<";
    for (const auto& [key, value] : entries)
        if (!value->empty()) s += std::string("\r/") + key + " " + textString(*value);
    // CreationDate is always written, matching the CreateDate that the packet always carries.
    s += "\r/CreationDate " + pdfString(creationDate_) + "\r>>";
    return s;
}

std::string pdfWRITER::archivalPacket() const {
    const std::string& c = creationDate_;
    // creationDate_ has the form D:yyyymmddhhmmss+hh'mm'; the substrings skip the D:, keep the
    // sign with the offset hours and drop the apostrophes, giving yyyy-mm-ddThh:mm:ss+hh:mm.
    const std::string date = c.substr(2, 4) + "-" + c.substr(6, 2) + "-" + c.substr(8, 2) + "T" +
                             c.substr(10, 2) + ":" + c.substr(12, 2) + ":" + c.substr(14, 2) +
                             c.substr(16, 3) + ":" + c.substr(20, 2);
    // The begin attribute holds the UTF-8 byte order mark; part 1 with conformance B declares
    // PDF/A-1b.
    std::string p = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                    "<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>\n"
                    " <pdfaid:part>1</pdfaid:part>\n"
                    " <pdfaid:conformance>B</pdfaid:conformance>\n"
                    "</rdf:Description>\n"
                    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                    " <dc:format>application/pdf</dc:format>\n";
    // Each entry is guarded by the same emptiness test as its key in archivalInfo, so the two
    // never disagree about which properties exist.
    if (!title_.empty())
        p += " <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + xml(title_) +
             "</rdf:li></rdf:Alt></dc:title>\n";
    if (!subject_.empty())
        p += " <dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" + xml(subject_) +
             "</rdf:li></rdf:Alt></dc:description>\n";
    if (!author_.empty())
        p += " <dc:creator><rdf:Seq><rdf:li>" + xml(author_) + "</rdf:li></rdf:Seq></dc:creator>\n";
    p += "</rdf:Description>\n"
         "<rdf:Description rdf:about='' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n";
    if (!producer_.empty()) p += " <pdf:Producer>" + xml(producer_) + "</pdf:Producer>\n";
    if (!keywords_.empty()) p += " <pdf:Keywords>" + xml(keywords_) + "</pdf:Keywords>\n";
    p += "</rdf:Description>\n"
         "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
         " <xmp:CreateDate>" +
         date + "</xmp:CreateDate>\n <xmp:MetadataDate>" + date + "</xmp:MetadataDate>\n";
    if (!creator_.empty()) p += " <xmp:CreatorTool>" + xml(creator_) + "</xmp:CreatorTool>\n";
    p += "</rdf:Description>\n"
         "</rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end='r'?>";
    return p;
}

} // namespace tuk::pdf
