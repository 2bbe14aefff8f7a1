// The file frame: header, object numbering, streams, document properties, the closing objects,
// cross-reference table and trailer.

#include "common/cp1252.h"
#include "common/text.h"
#include "common/thread_cache.h"
#include "pdf/filters.h"
#include "pdf/pdf_text.h"
#include "pdf/writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace tuk::pdf {

namespace {

// Written into every file's header comment and, until SetDocProperty gives another, used as the
// Producer.
constexpr std::string_view kProducer = "Lumen Library 2020.1";
constexpr std::string_view kDefaultAuthor = "Tuk_SpoolManager";
constexpr std::string_view kDefaultCreator = "Tuk_SpoolManager";

// The messages are in Italian; any number not listed becomes "Errore" followed by the number.
std::string errorText(int number) {
    switch (number) {
    case kErrFileNotFound:
        return "Impossibile trovare il file";
    case kErrDeviceIo:
        return "Errore di I/O della periferica";
    case kErrNoOpenDocument:
        return "Nome o numero di file non valido";
    case kErrFileAccess:
        return "Errore di accesso al percorso/file";
    case kErrBadFormat:
        return "Formato di file non valido";
    case kErrOverflow:
        return "Overflow";
    case kErrTooLarge:
        return "Immagine troppo grande";
    default:
        return "Errore " + std::to_string(number);
    }
}

uint32_t randomPrefixNumber() {
    // One engine per thread, seeded once from the random device, so threads never share generator
    // state.
    thread_local std::mt19937 engine{std::random_device{}()};
    // The range is 24 bits, so the hex form has at most six digits.
    return std::uniform_int_distribution<uint32_t>(0, 16777215)(engine);
}

std::string upperHex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

// Element content of the metadata packet: UTF-8, markup characters escaped, control bytes dropped.
std::string xmlText(std::string_view cp1252) {
    std::string out;
    for (char c : cp1252ToUtf8(cp1252)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // The bytes of multi-byte UTF-8 sequences are all 0x80 or above and pass; only control
            // bytes other than tab, LF and CR are dropped, since XML 1.0 does not allow them.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        }
    }
    return out;
}

// "D:yyyymmddhhmmss+hh'mm'": the local time with the machine's zone offset at that time.
std::string pdfDate(const DateTime& local) {
    // Example: an offset of -330 minutes gives magnitude 330, hence "-05'30'"; an offset of zero
    // gives "+00'00'".
    const int offset = utcOffsetMinutes(local);
    const int magnitude = offset < 0 ? -offset : offset;
    return "D:" + formatDateTime(local, "yyyyMMddhhmmss") + (offset < 0 ? "-" : "+") +
           formatZeros(magnitude / 60, 2) + "'" + formatZeros(magnitude % 60, 2) + "'";
}

} // namespace

pdfWRITER::pdfWRITER() {
    // Room for eight font slots before the vector has to grow.
    fonts_.reserve(8);
    // Abort puts every field at its start value, so a new writer and an aborted one begin alike.
    Abort();
}

pdfWRITER::~pdfWRITER() = default;

void pdfWRITER::SetRepeatable(const DateTime& creation, uint32_t prefixNumber) {
    fixedCreation_ = creation;
    // The mask keeps 24 bits, the range randomPrefixNumber draws from. The fixed values survive
    // Abort, which reads them in place of the clock and the random prefix, so every later document
    // gets the same date, identifier and resource prefix; for example, 0xABC gives "AABC+".
    fixedPrefix_ = prefixNumber & 0xFFFFFF;
    creationDate_ = pdfDate(creation);
    // The identifier is the date string, which the trailer turns into both halves of /ID.
    identifier_ = creationDate_;
    resPrefix_ = "A" + upperHex(*fixedPrefix_) + "+";
}

void pdfWRITER::Abort() {
    if (ownedFile_) ownedFile_->discard(); // an unfinished file never gets its name
    ownedFile_.reset();
    out_ = nullptr;
    offset_ = 0;
    outputFailed_ = false;
    path_.clear();

    // archival_, the fixed date and prefix, and signature_ are not reset here and carry over to
    // the next document.
    highest_ = 0;
    xref_.clear();
    title_ = "(senza titolo)";
    subject_.clear();
    keywords_.clear();
    author_ = kDefaultAuthor;
    creator_ = kDefaultCreator;
    producer_ = kProducer;
    const DateTime now = fixedCreation_ ? *fixedCreation_ : SystemClock().now();
    creationDate_ = pdfDate(now);
    identifier_ = creationDate_;
    resPrefix_ = "A" + upperHex(fixedPrefix_ ? *fixedPrefix_ : randomPrefixNumber()) + "+";
    pageView_ = currentPageView_ = 0;
    pageCount_ = 0;
    pageInsertAt_ = 0;
    pageOpen_ = false;
    pages_.clear();
    content_.clear();
    fontResources_.clear();
    imageResources_.clear();
    // Zero flags mean no stream filters until SetCompression is called again.
    compressFlags_ = {};
    compressLevel_ = {};
    errNumber_ = 0;
    errSource_.clear();
    errDescription_.clear();

    scale_ = 1;
    // 596 by 842 points, close to A4.
    pageWidth_ = 596;
    pageHeight_ = 842;
    marginLeft_ = marginRight_ = marginTop_ = marginBottom_ = 0;
    clip_ = false;
    curX_ = curY_ = 0;
    lineWidth_ = 0;
    fill_ = {"#1 1 1", false};
    line_ = {"#0 0 0", false};
    text_ = {"#0 0 0", false};
    stack_.clear();

    fonts_.clear();
    fontChoices_.clear();
    fontFamily_.clear();
    fontSize_ = 10;
    fontStyle_ = fontEncoding_ = 0;
    fontSlot_ = 0;
    charSpacing_ = wordSpacing_ = 0;
    horizontalScaling_ = 100;
    lineSpacing_ = 1;
    indentation_ = 0;
    paddingLeft_ = paddingTop_ = paddingRight_ = paddingBottom_ = 0;
    boxBorder_ = 15;
    ray_ = 0;
    tags_.clear();
    images_.clear();
}

std::string pdfWRITER::BeginDoc(std::string_view strFileName) {
    if (ownedFile_) ownedFile_->discard();
    ownedFile_.reset();
    out_ = nullptr;
    path_ = strFileName;
    // Example: a draw of 0xABC is padded to "000ABC", naming the file ~000ABC.pdf.
    if (path_.empty()) path_ = "~" + right("000000" + upperHex(randomPrefixNumber()), 6) + ".pdf";
    auto file = std::make_unique<FileSink>();
    // On failure out_ stays null: the error is recorded, later output only sets outputFailed_, and
    // EndDoc returns false without writing anything.
    if (!file->open(path_)) {
        RecordError(kErrFileAccess, "BeginDoc", path_);
        return path_;
    }
    ownedFile_ = std::move(file);
    out_ = ownedFile_.get();
    startOutput();
    return path_;
}

// The caller keeps ownership of sink; it must live until EndDoc, which closes it whatever the
// outcome.
void pdfWRITER::BeginDoc(OutputSink& sink, std::string_view name) {
    if (ownedFile_) ownedFile_->discard();
    ownedFile_.reset();
    path_ = name;
    out_ = &sink;
    startOutput();
}

void pdfWRITER::checkNumbers(std::string_view operation) {
    // The count is compared with the mark taken at startOutput or at the last report, so an
    // overflow error is recorded only when the count has changed since then.
    if (nonFiniteNumbers() == numbersMark_) return;
    numbersMark_ = nonFiniteNumbers();
    RecordError(kErrOverflow, operation, path_);
}

void pdfWRITER::startOutput() {
    numbersMark_ = nonFiniteNumbers();
    offset_ = 0;
    outputFailed_ = false;
    PutLine(archival_ ? "%PDF-1.4" : "%PDF-1.3");
    // A comment line with bytes above 0x7F tells file transfer tools that the file is binary.
    PutLine("%\xFF\xFF\xFF\xFF");
    PutLine(std::string("% ") + std::string(kProducer));
    // Numbers 1 to 3 are held back for the page tree and the two resource dictionaries, which
    // writeTrailerObjects writes under those fixed numbers.
    if (highest_ < 3) highest_ = 3;
    // Fonts selected before the file was open are written now.
    for (auto& slot : fonts_)
        if (slot.objectNumber == 0) WriteFontObject(slot);
}

void pdfWRITER::emit(std::string_view bytes) {
    if (!out_) {
        outputFailed_ = true;
        return;
    }
    // offset_ still advances after a failed write, so it counts every byte handed to the sink; an
    // owned file with outputFailed_ set is discarded by EndDoc.
    if (!out_->write(bytes)) outputFailed_ = true;
    offset_ += bytes.size();
}

void pdfWRITER::PutLine(std::string_view text) {
    emit(text);
    emit("\n");
}

int pdfWRITER::NewObject(int n) {
    // Zero asks for the next free number; a given number, such as the reserved 1 to 3, also raises
    // highest_ when it is larger.
    if (n == 0)
        n = ++highest_;
    else if (n > highest_)
        highest_ = n;
    // The table grows with about 20 percent slack plus ten entries: asking for object 30 with a
    // smaller table resizes it to 46 entries.
    if (xref_.size() <= static_cast<size_t>(n)) xref_.resize(n + n / 5 + 10, 0);
    // The offset is taken before the "obj" line, since the cross-reference table needs the
    // object's first byte.
    xref_[n] = offset_;
    PutLine(std::to_string(n) + " 0 obj");
    return n;
}

void pdfWRITER::CloseObject() {
    PutLine("endobj");
}

bool pdfWRITER::documentOpen(std::string_view operation) {
    if (out_) return true;
    RecordError(kErrNoOpenDocument, operation, path_);
    return false;
}

void pdfWRITER::RecordError(int number, std::string_view operation, std::string_view path) {
    errNumber_ = number;
    // Each call overwrites the previous error, so only the latest one is reported.
    errSource_ = "Lumen." + std::string(operation);
    errDescription_ = errorText(number);
    if (!path.empty()) errDescription_ += " - " + std::string(path);
}

void pdfWRITER::PutStream(std::string_view data, std::string_view filterNames, int64_t length1, int kind) {
    // Callers open the stream dictionary without closing it; this adds /Filter, /Length1 and
    // /Length and closes it.
    std::string names(filterNames);
    std::string encoded;
    std::string_view body = data;
    const int flags = compressFlags_[static_cast<size_t>(kind)];
    const auto apply = [&](std::string (*encode)(std::string_view), std::string_view name) {
        encoded = encode(body);
        body = encoded;
        names.insert(0, name);
    };
    // A filter name from the caller means the data is already encoded, so the compression step is
    // skipped; the ASCII encodings below may still wrap it.
    if (names.empty()) {
        // Each encoder feeds the next and its name is put in front, so /Filter lists the decoders
        // in reading order: flags 1, 2 and 8 give [/ASCII85Decode /FlateDecode /RunLengthDecode ].
        if (flags & 1) apply(runLengthEncode, "/RunLengthDecode ");
        if (flags & 2) {
            body = flateEncodeView(body, compressLevel_[static_cast<size_t>(kind)]);
            names.insert(0, "/FlateDecode ");
        }
        if (flags & 4) apply(lzwEncode, "/LZWDecode ");
    }
    // "none" turns off every filter, the ASCII ones included, and writes no /Filter entry.
    if (names != "none") {
        if (flags & 8) apply(ascii85Encode, "/ASCII85Decode ");
        if (flags & 16) apply(asciiHexEncode, "/ASCIIHexDecode ");
        if (!names.empty()) PutLine("/Filter [" + names + "]");
    }
    // Length1, the unencoded length, is written only when positive.
    if (length1 > 0) PutLine("/Length1 " + std::to_string(length1));
    // Length counts the encoded body; the stream keyword follows the dictionary's closing >> after
    // a CR.
    PutLine("/Length " + std::to_string(body.size()) + " >>\rstream");
    emit(body);
    emit("\n");
    PutLine("endstream");
}

void pdfWRITER::SetCompression(int ForText, int ForImage, int ForEmbeddedFile) {
    const std::array<int, 3> args = {ForText, ForImage, ForEmbeddedFile};
    for (size_t i = 0; i < args.size(); ++i) {
        // For each kind (text, image, embedded file) the low byte holds the filter flags and bits
        // 8 to 11 the flate level: 0x602 means flate alone at level 6.
        compressFlags_[i] = args[i] & 0xFF;
        compressLevel_[i] = (args[i] >> 8) & 0xF;
    }
}

void pdfWRITER::SetDocProperty(std::string_view DocTitle, std::string_view DocSubject,
                               std::string_view DocAuthor, std::string_view DocCreator,
                               std::string_view DocProducer, std::string_view DocKeywords) {
    title_ = DocTitle;
    subject_ = DocSubject;
    keywords_ = DocKeywords;
    // An empty author, creator or producer keeps the current value, while title, subject and
    // keywords are replaced even by empty text.
    if (!DocAuthor.empty()) author_ = DocAuthor;
    if (!DocCreator.empty()) creator_ = DocCreator;
    if (!DocProducer.empty()) producer_ = DocProducer;
}

void pdfWRITER::SetPageView(int ViewMode) {
    // Values outside 0 to 3 become 0. Inside an open page only currentPageView_ changes; otherwise
    // pageView_ does.
    const int view = (ViewMode >= 0 && ViewMode <= 3) ? ViewMode : 0;
    if (pageOpen_)
        currentPageView_ = view;
    else
        pageView_ = view;
}

std::string pdfWRITER::metadataPacket() const {
    // Everything but the two dates stays the same for the documents of a run: it is kept per thread
    // and rebuilt when a property changes.
    struct Packet {
        std::array<std::string, 6> properties;
        std::string head, middle, tail;
    };
    // perThread gives each thread its own Packet for this site, so the cache needs no lock.
    Packet& cached = perThread<Packet, struct PacketSite>();
    const std::array<std::string_view, 6> properties = {title_,    subject_,  author_,
                                                        producer_, keywords_, creator_};
    // An empty head marks a fresh cache; any property that differs from the kept copy rebuilds all
    // three pieces.
    if (cached.head.empty() || !std::equal(properties.begin(), properties.end(), cached.properties.begin())) {
        const std::string lines[] = {
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>",
            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
            "xmlns:iX='http://ns.adobe.com/iX/1.0/'>",
            "  <rdf:Description about='' xmlns='http://purl.org/dc/elements/1.1/' "
            "xmlns:dc='http://purl.org/dc/elements/1.1/'>",
            "     <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + xmlText(title_) +
                "</rdf:li></rdf:Alt></dc:title>",
            "     <dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" + xmlText(subject_) +
                "</rdf:li></rdf:Alt></dc:description>",
            "     <dc:creator><rdf:Seq><rdf:li>" + xmlText(author_) + "</rdf:li></rdf:Seq></dc:creator>",
            "  </rdf:Description>",
            "  <rdf:Description about='' xmlns='http://ns.adobe.com/pdf/1.3/' "
            "xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>",
            "     <pdf:Producer>" + xmlText(producer_) + "</pdf:Producer>",
            "     <pdf:Keywords>" + xmlText(keywords_) + "</pdf:Keywords>",
            "  </rdf:Description>",
            "  <rdf:Description about='' xmlns='http://ns.adobe.com/xap/1.0/' "
            "xmlns:xap='http://ns.adobe.com/xap/1.0/'>",
            "    <xap:MetadataDate>",
        };
        cached.head.clear();
        for (const auto& line : lines) {
            // Lines are joined with CR, with no separator after the last.
            if (!cached.head.empty()) cached.head += '\r';
            cached.head += line;
        }
        // The date goes in twice: after head as MetadataDate and after middle as CreateDate.
        cached.middle = "</xap:MetadataDate>\r    <xap:CreateDate>";
        cached.tail = "</xap:CreateDate>\r    <xap:CreatorTool>" + xmlText(creator_) +
                      "</xap:CreatorTool>\r  </rdf:Description>\r</rdf:RDF>\r<?xpacket end='r'?>";
        for (size_t i = 0; i < properties.size(); ++i)
            cached.properties[i] = properties[i];
    }
    const std::string& c = creationDate_;
    // Same conversion as in the archival packet: D:yyyymmddhhmmss+hh'mm' becomes
    // yyyy-mm-ddThh:mm:ss+hh:mm.
    const std::string d = c.substr(2, 4) + "-" + c.substr(6, 2) + "-" + c.substr(8, 2) + "T" +
                          c.substr(10, 2) + ":" + c.substr(12, 2) + ":" + c.substr(14, 2) + c.substr(16, 3) +
                          ":" + c.substr(20, 2);
    std::string packet;
    packet.reserve(cached.head.size() + cached.middle.size() + cached.tail.size() + 2 * d.size());
    packet += cached.head;
    packet += d;
    packet += cached.middle;
    packet += d;
    packet += cached.tail;
    return packet;
}

std::string pdfWRITER::resourceDictionary() const {
    std::string s = "<< ";
    if (!fontResources_.empty()) s += "/Font <<\r" + fontResources_ + ">>\r";
    s += "/ProcSet [/PDF /Text";
    // The image procedure sets are named as soon as the writer holds any image.
    if (!images_.empty()) s += " /ImageB /ImageC /ImageI";
    s += "]\r";
    if (!imageResources_.empty()) s += "/XObject <<\r" + imageResources_ + ">>\r";
    s += ">>";
    return s;
}

bool pdfWRITER::EndDoc() {
    if (!out_) {
        // Nothing could be written: BeginDoc failed (already recorded) or was never called.
        if (errNumber_ == 0) RecordError(kErrNoOpenDocument, "EndDoc", path_);
        return false;
    }
    // A document without pages still gets one empty page, so the page tree is never empty.
    if (pageCount_ == 0) BeginPage();
    if (pageOpen_) EndPage();
    writeTrailerObjects();
    checkNumbers("EndDoc");

    // A recorded error fails the document even when every byte was written; fillSignature runs
    // only when output and errors are both clear.
    bool ok = !outputFailed_ && errNumber_ == 0 && (!signature_ || fillSignature());
    if (ownedFile_) {
        // An owned file is either closed under its name or discarded.
        if (ok)
            ok = ownedFile_->close();
        else
            ownedFile_->discard();
        ownedFile_.reset();
    } else {
        // close runs even when ok is already false, so the caller's sink is always closed.
        ok = out_->close() && ok;
    }
    out_ = nullptr;
    // An error recorded already (the signature's among them) says why; else the device failed.
    if (!ok && errNumber_ == 0) RecordError(kErrDeviceIo, "EndDoc", path_);
    return ok;
}

void pdfWRITER::writeTrailerObjects() {
    writeFontPrograms();
    ColourProfile profile;
    // pdfA needs archival mode, an embedded file for every font and a readable profile; when any
    // is missing, the plain packet is written and no output intent, though the header still says
    // 1.4 and the information dictionary still comes from archivalInfo.
    const bool pdfA = archival_ && everyFontEmbedded() && loadColourProfile(profile);
    const int metadata = NewObject();
    PutLine("<< /Type /Metadata /Subtype /XML");
    // "none" keeps the packet unfiltered whatever the text flags say.
    PutStream(pdfA ? archivalPacket() : metadataPacket(), "none", 0, 0);
    CloseObject();

    const std::string resources = resourceDictionary();
    // Both reserved resource objects get the same dictionary, built here after the pages have
    // ended, so it lists the fonts and images gathered in fontResources_ and imageResources_.
    for (int n : {3, 2}) {
        NewObject(n);
        PutLine(resources);
        CloseObject();
    }

    const int field = signature_ ? writeSignatureObjects() : 0;
    for (const auto& page : pages_) {
        NewObject(page.objectNumber);
        // Each page's content stream is the object numbered right after the page itself.
        PutLine("<< /Type /Page /Contents " + std::to_string(page.objectNumber + 1) + " 0 R ");
        // The signature field becomes an annotation of the last page only.
        if (field != 0 && &page == &pages_.back()) PutLine("/Annots [" + std::to_string(field) + " 0 R]");
        PutLine(page.tail);
        CloseObject();
    }

    // Object 1 is the page tree that the catalog's /Pages entry refers to.
    NewObject(1);
    std::string tree = "<<\r/Type /Pages /Count " + std::to_string(pageCount_) + "\r/Kids [";
    tree.reserve(tree.size() + pages_.size() * 10 + 8);
    for (const auto& page : pages_)
        tree += std::to_string(page.objectNumber) + " 0 R ";
    tree += "] \r>>";
    PutLine(tree);
    CloseObject();

    // The profile object exists only for pdfA and is written before the catalog that points to it.
    const int profileObject = pdfA ? writeColourProfile(profile) : 0;
    const int catalog = NewObject();
    PutLine("<< /Type /Catalog\r/Pages 1 0 R");
    PutLine("/Metadata " + std::to_string(metadata) + " 0 R");
    if (profileObject != 0)
        PutLine("/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier "
                "(sRGB IEC61966-2.1) /RegistryName (http://www.color.org) /Info (sRGB IEC61966-2.1) "
                "/DestOutputProfile " +
                std::to_string(profileObject) + " 0 R >>]");
    // SigFlags 3 marks the document as signed and to be saved by appending only.
    if (field != 0) PutLine("/AcroForm << /Fields [" + std::to_string(field) + " 0 R] /SigFlags 3 >>");
    PutLine("/ViewerPreferences <<  >>");
    PutLine(">>");
    CloseObject();

    const int info = NewObject();
    if (archival_)
        PutLine(archivalInfo());
    else
        PutLine("<<\r/Title " + PdfString(title_) + "\r/Author " + PdfString(author_) + "\r/Creator " +
                PdfString(creator_) + "\r/Producer " + PdfString(producer_) + "\r/CreationDate " +
                PdfString(creationDate_) + "\r/Subject " + PdfString(subject_) + "\r/Keywords " +
                PdfString(keywords_) + "\r>>");
    CloseObject();

    // startxref must point at the xref keyword, so the offset is taken before that line.
    const uint64_t xrefOffset = offset_;
    PutLine("xref");
    PutLine("0 " + std::to_string(highest_ + 1));
    // Object 0 heads the free list with generation 65535; every entry is exactly 20 bytes, CR LF
    // included.
    std::string table = "0000000000 65535 f\r\n";
    table.reserve(static_cast<size_t>(highest_ + 1) * 20);
    for (int n = 1; n <= highest_; ++n) {
        uint64_t at = static_cast<size_t>(n) < xref_.size() ? xref_[n] : 0;
        if (at == 0) {
            table += "0000000000 00000 f\r\n"; // a number whose object was never written
            continue;
        }
        // Ten digits with leading zeros (offsets stay far below 10^10).
        char entry[] = "0000000000 00000 n\r\n";
        // Digits are filled from the right into the zeroed template: an offset of 1234 gives
        // 0000001234.
        for (int digit = 9; digit >= 0 && at > 0; --digit, at /= 10)
            entry[digit] = static_cast<char>('0' + at % 10);
        table += entry;
    }
    emit(table);

    // Both /ID halves are the same hex text of identifier_, the creation date string, so
    // SetRepeatable makes the ID repeatable too.
    const std::string id = hexText(identifier_);
    PutLine("trailer");
    PutLine("<< /Size " + std::to_string(highest_ + 1) + " /Info " + std::to_string(info) + " 0 R /Root " +
            std::to_string(catalog) + " 0 R");
    PutLine("/ID [<" + id + "><" + id + ">] ");
    PutLine(">>");
    PutLine("startxref");
    PutLine(std::to_string(xrefOffset));
    PutLine("%%EOF");
}

std::string pdfWRITER::NumText(double x) {
    return numText(x);
}

std::string pdfWRITER::PdfString(std::string_view text) {
    return pdfString(text);
}

} // namespace tuk::pdf
