#pragma once
// pdfWRITER: writes one PDF 1.3 file from drawing calls. Positions are user units (SetScale) from the
// top-left corner of the margin box, y downward. Output is streamed: objects go out as they complete,
// only the open page's content and small tables stay in memory.

#include "common/format.h"
#include "pdf/content_buffer.h"
#include "pdf/output_sink.h"
#include "pdf/signature.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::pdf {

struct CachedPicture;
struct CachedFontFile;

// Error numbers recorded in ErrNumber.
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrDeviceIo = 57;
inline constexpr int kErrNoOpenDocument = 52;
inline constexpr int kErrFileAccess = 75;
inline constexpr int kErrBadFormat = 321;
inline constexpr int kErrTooLarge = 7;     // a picture over kMaxPictureBytes, refused unread
inline constexpr int kErrOverflow = 6;     // a number that is not finite reached the page (written as 0)
inline constexpr int kErrSignature = 1001; // the reserved signature could not be filled: nothing written

struct FontSlot {
    std::string key;          // upper-case key, with the encoding identifies the slot
    std::string resourceName; // "/" prefix key-text, as written in the resources
    bool trueType = false;
    std::string baseFont;
    std::array<int16_t, 256> widths{};
    std::bitset<256> noGlyph; // TrueType: bytes the font file has no glyph for
    int16_t lineHeight = 0;
    int16_t descent = 0;
    int encoding = 0;
    std::string differences;
    std::string descriptor; // font descriptor entries; empty for the standard names Symbol and ZapfDingbats
    int objectNumber = 0;   // 0 while not yet written (selected before BeginDoc)
    // An embedded font program: written by EndDoc as object fileObject, cut down to the glyphs of `used`.
    std::shared_ptr<const CachedFontFile> file;
    int fileObject = 0;
    std::bitset<256> used;
};

struct ImageSlot {
    std::string name; // upper-cased file name
    int frame = 1;
    int width = 0, height = 0;
    int kind = 0;
    int objectNumber = 0; // 0 when the picture could not be loaded
};

struct TagSlot {
    std::string name;
    std::string family; // empty: inherit
    double size = 0;    // 0: inherit
    int style = -1;     // -1: inherit, else or-ed with the enclosing style
    int encoding = 0;
    std::string fontColor, backColor; // internal colours, empty: inherit
};

// PDF/A-1b output: the standard families drawn with free look-alike TrueType fonts, embedded and subset; an
// sRGB output intent; XMP metadata that repeats the information dictionary; header version 1.4.
struct ArchivalSetup {
    std::string fontFolder; // holds LiberationSans-Regular.ttf and its eleven siblings, separator at the end
    std::string colourProfile; // an sRGB ICC profile of version 2
};

class pdfWRITER {
public:
    pdfWRITER();
    ~pdfWRITER();
    pdfWRITER(const pdfWRITER&) = delete;
    pdfWRITER& operator=(const pdfWRITER&) = delete;

    // Document.
    std::string BeginDoc(std::string_view strFileName);
    // Writes to a caller's sink (kept by the caller until EndDoc or Abort); name is only reported back.
    void BeginDoc(OutputSink& sink, std::string_view name = "");
    // Finishes and closes the file. False when the file could not be created or written completely, or when
    // an error was recorded while the document was made (a font, picture or colour profile missing); the
    // error properties then say why, and a file of BeginDoc(name) is discarded, never given its name.
    bool EndDoc();
    void Abort();
    void SetDocProperty(std::string_view DocTitle, std::string_view DocSubject, std::string_view DocAuthor,
                        std::string_view DocCreator, std::string_view DocProducer,
                        std::string_view DocKeywords);
    void SetPageView(int ViewMode);
    // Repeatable output: this creation time and resource prefix number instead of the clock and a random one.
    void SetRepeatable(const DateTime& creation, uint32_t prefixNumber);
    // Makes this and every later document of the object PDF/A-1b; call before BeginDoc and setFONT.
    void SetArchival(const ArchivalSetup& setup);
    bool Archival() const { return archival_.has_value(); }
    // Signs this and every later document of the object at EndDoc; a document that cannot be signed is not
    // written (EndDoc false, kErrSignature with the signer's reason).
    void SetSignature(SignatureSetup setup);
    void ClearSignature() { signature_.reset(); }
    bool Signing() const { return signature_.has_value(); }

    int ErrNumber() const { return errNumber_; }
    const std::string& ErrSource() const { return errSource_; }
    const std::string& ErrDescription() const { return errDescription_; }

    // Compression: bits 0-7 filter flags (1 run-length, 2 deflate, 4 LZW, 8 ASCII85, 16 ASCII hex),
    // bits 8-11 deflate search level 0-5.
    void SetCompression(int ForText, int ForImage, int ForEmbeddedFile);

    // Geometry.
    void SetScale(int ScaleMode, double UserFactor = 0);
    void SetPaperSize(int PaperSize, double UserWidth = 0, double UserHeight = 0);
    void SetMargins(double Left, double Right, double Top, double Bottom, bool ClipPage);
    double GetPageWidth(bool KeepMargins) const;
    double GetPageHeight(bool KeepMargins) const;
    void SetXY(double x, double y);
    double GetX() const { return curX_ / scale_; }
    double GetY() const { return curY_ / scale_; }
    int BeginPage(int& PageNumber);
    int BeginPage();
    void EndPage();
    void DrawLine(double X1, double Y1, double X2, double Y2, int Options = 0);
    void DrawRect(double X, double Y, double xDim, double YDim, int Options = 0, int Border = 255,
                  double Ray = 0);
    void SetLineWidth(double width);
    void BeginSpace(double NewX, double NewY, double ScaleX = 1, double ScaleY = 1, double Angle = 0);
    void AxisRotation(double Angle);
    void EndSpace();

    // Fonts.
    std::string AddFont(std::string_view TTFFile, std::string_view FontAlias, bool Embedded, int Encoding);
    void setFONT(std::string_view FontFamily, double Size, int Style = 0, int Encoding = 0);

    // Text.
    double MeasureText(std::string_view text, int fontSlot, double size) const;
    // The width of a text whose glyph widths sum to `units` thousandths of an em.
    double WidthOfUnits(long long units, size_t blanks, size_t length, double size) const {
        const double points = static_cast<double>(units) * size / 1000 +
                              static_cast<double>(blanks) * wordSpacing_ +
                              static_cast<double>(length) * charSpacing_;
        return points * horizontalScaling_ / 100 / scale_;
    }
    void TextRun(double x, double y, std::string_view text, int align);
    void DrawText(double X, double Y, std::string_view Text, int Align = 1);
    void SetTextTag(std::string_view TagName, std::string_view FontFamily, double FontSize, int FontStyle,
                    int Encoding, std::string_view FontColor, std::string_view BackColor);
    void SetBoxStyle(double LineSpacing, double Indentation, double PaddingLeft, double PaddingTop,
                     double PaddingRight, double PaddingBottom, int BoxBorder, double Ray);
    // Returns the coded text that did not fit (empty when everything was drawn).
    std::string DrawTextRich(double X, double Y, double Width, double Height, std::string_view Text,
                             int Align, int Options);
    double GetTextWidth(std::string_view Phrase) const;
    double GetTextHeight() const;
    static std::string ParseColor(std::string_view colourText);

    // Images.
    void DrawImage(std::string_view Filename, double DestX, double DestY, double ImgWidth, double ImgHeight,
                   int FrameNumber = 1, std::string_view ColorMask = "", bool MantainRatio = false);

    static std::string NumText(double x);
    static std::string PdfString(std::string_view text);

    // Read-only views for callers and tests.
    const std::string& ResPrefix() const { return resPrefix_; }
    const std::string& CreationDate() const { return creationDate_; }
    const std::vector<FontSlot>& Fonts() const { return fonts_; }
    int CurrentFontSlot() const { return fontSlot_; }
    // Pages of the open document, or of the last one after EndDoc.
    int PageCount() const { return pageCount_; }

private:
    struct Colour {
        std::string text; // internal form; empty = no colour
        bool none = false;
    };
    struct SavedState {
        float scale;
        float x, y;
        Colour fill, line, text;
        float lineWidth;
        std::string fontFamily;
        double fontSize;
        int fontStyle, fontEncoding;
    };
    struct PageRecord {
        int objectNumber = 0;
        std::string tail;
    };
    struct RichLayout;

    // File frame.
    void startOutput();
    void emit(std::string_view bytes);
    void PutLine(std::string_view text);
    int NewObject(int n = 0);
    void CloseObject();
    void PutStream(std::string_view data, std::string_view filterNames, int64_t length1, int kind);
    void RecordError(int number, std::string_view operation, std::string_view path);
    std::string metadataPacket() const;
    // PDF/A: the metadata packet, the information dictionary and the output intent's profile.
    std::string archivalPacket() const;
    std::string archivalInfo() const;
    struct ColourProfile {
        std::string bytes, deflated;
    };
    // PDF/A is declared only when every font is embedded and the profile could be read (else recorded).
    bool everyFontEmbedded() const;
    bool loadColourProfile(ColourProfile& profile);
    int writeColourProfile(const ColourProfile& profile);
    std::string resourceDictionary() const;
    void writeTrailerObjects();
    bool documentOpen(std::string_view operation);
    // The signature's /Sig dictionary, appearance and field; returns the field's object number.
    int writeSignatureObjects();
    // After the trailer: the byte ranges, then the signer's CMS, written over the placeholders.
    bool fillSignature();

    // Content.
    void AddContent(std::string_view line);
    // The first lines of a page's content: the flipped coordinate system and the clipping margins.
    std::string pageFrame() const;
    std::string UserNumText(double x) const { return NumText(x * scale_); }
    void PaintOp(int Options);
    void FillColorOp(const Colour& c) { setFillColour(c.text); }
    void LineColorOp(const Colour& c);
    void colourOp(std::string_view colour, bool stroke);
    // The fill colour operator for an internal colour text (empty: none); the nominal colour is kept.
    void setFillColour(std::string_view colour) {
        fill_.none = colour.empty();
        colourOp(colour, false);
    }
    void setTextColour(std::string_view colour) {
        text_.text.assign(colour);
        text_.none = colour.empty();
    }
    void PushState();
    void PopState();

    // Fonts.
    // A standard slot as setFONT's arguments make it, without its resource name and object.
    struct StandardSlot {
        std::string familyName;
        int style = 0, encoding = 0;
        FontSlot slot;
        std::string nameText; // the resource name after the prefix
    };
    const StandardSlot& standardSlot(std::string_view FontFamily, int Style, int Encoding) const;
    int findFont(std::string_view key, int encoding) const;
    void LoadStdWidths(FontSlot& slot, std::string_view family, int style, int encoding) const;
    // The font dictionary and descriptor; an embedded slot's font program gets its number reserved.
    int WriteFontObject(FontSlot& slot);
    // Adds a TrueType slot (key and resource name set) measured from file, and writes its objects.
    void addTrueTypeSlot(FontSlot slot, std::shared_ptr<const CachedFontFile> file, bool embedded);
    // PDF/A: the standard slot drawn with its embedded look-alike; false (error recorded) without the file.
    bool addArchivalSlot(const FontSlot& standard);
    // The subset font programs of the embedded slots.
    void writeFontPrograms();
    void ensureFont();

    // Images.
    // The picture file through the process-wide cache; null (error recorded) when it cannot be placed.
    std::shared_ptr<const CachedPicture> LoadJpeg(std::string_view path);
    int WriteImageObject(int slot, std::string_view bytes, int width, int height,
                         std::string_view colourSpace, std::string_view filterNames);

    // TextRun of a text whose width w the caller has measured in the current font.
    void TextRun(double x, double y, std::string_view text, int align, double w);

    // Rich text.
    void layoutRich(RichLayout& box, std::string_view coded);
    template <typename Wrap, typename Full>
    size_t layoutWordPart(RichLayout& box, std::string_view coded, size_t p, const Wrap& wrap,
                          const Full& full);
    void closeRichWord(RichLayout& box, bool withBlank);

    // Output.
    OutputSink* out_ = nullptr;
    std::unique_ptr<FileSink> ownedFile_;
    uint64_t offset_ = 0;
    bool outputFailed_ = false;
    unsigned long long numbersMark_ = 0; // nonFiniteNumbers() when last checked
    void checkNumbers(std::string_view operation);
    std::string path_;

    // Document.
    int highest_ = 0;
    std::vector<uint64_t> xref_;
    std::string title_, subject_, keywords_, author_, creator_, producer_;
    std::string creationDate_, identifier_, resPrefix_;
    std::optional<DateTime> fixedCreation_;
    std::optional<uint32_t> fixedPrefix_;
    std::optional<ArchivalSetup> archival_;
    std::optional<SignatureSetup> signature_;
    uint64_t byteRangeAt_ = 0, contentsAt_ = 0; // offsets of the open document's placeholders
    int pageView_ = 0, currentPageView_ = 0;
    int pageCount_ = 0;
    int pageInsertAt_ = 0;
    bool pageOpen_ = false;
    std::vector<PageRecord> pages_;
    ContentBuffer content_; // the open page's content, from its frame on
    size_t frameLength_ = 0;
    std::string fontResources_, imageResources_;
    std::array<int, 3> compressFlags_{};
    std::array<int, 3> compressLevel_{};
    int errNumber_ = 0;
    std::string errSource_, errDescription_;

    // Geometry and drawing.
    float scale_ = 1;
    float pageWidth_ = 596, pageHeight_ = 842;
    float marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;
    bool clip_ = false;
    float curX_ = 0, curY_ = 0;
    float lineWidth_ = 0;
    Colour fill_, line_, text_;
    std::vector<SavedState> stack_;

    // Fonts and text.
    std::vector<FontSlot> fonts_;
    struct FontChoice {
        std::string family;
        int style = 0, encoding = 0;
        int slot = 0;
    };
    std::vector<FontChoice> fontChoices_; // setFONT arguments already resolved to a slot
    std::string fontFamily_;
    double fontSize_ = 10;
    int fontStyle_ = 0, fontEncoding_ = 0;
    int fontSlot_ = 0; // 1-based, 0 = none
    float charSpacing_ = 0, wordSpacing_ = 0, horizontalScaling_ = 100;
    float lineSpacing_ = 1, indentation_ = 0;
    float paddingLeft_ = 0, paddingTop_ = 0, paddingRight_ = 0, paddingBottom_ = 0;
    int boxBorder_ = 15;
    float ray_ = 0;
    std::vector<TagSlot> tags_;

    // Images.
    std::vector<ImageSlot> images_;
};

} // namespace tuk::pdf
