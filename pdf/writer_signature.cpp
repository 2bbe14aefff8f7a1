// The reserved signature: its objects while the trailer is written, and the fill once the file is complete.

#include "pdf/signature.h"
#include "pdf/writer.h"

namespace tuk::pdf {

// Builds "[0 start end fileEnd-end]" padded with blanks to the placeholder's length, so that
// overwriting keeps the file length unchanged; for example 1000, 17386 and 20000 give "[0 1000
// 17386 2614]". Returns empty when the offsets are out of order.
std::string byteRangeText(uint64_t contentsStart, uint64_t contentsEnd, uint64_t fileEnd) {
    if (contentsEnd < contentsStart || fileEnd < contentsEnd) return {};
    std::string text = "[0 " + std::to_string(contentsStart) + " " + std::to_string(contentsEnd) + " " +
                       std::to_string(fileEnd - contentsEnd) + "]";
    // A range longer than the reserved placeholder cannot be written in place, so it is refused.
    if (text.size() > kByteRangePlaceholder.size()) return {};
    text.resize(kByteRangePlaceholder.size(), ' ');
    return text;
}

void pdfWRITER::SetSignature(SignatureSetup setup) {
    signature_ = std::move(setup);
}

// Writes the signature dictionary, an empty appearance form and the widget field, then returns the
// field's object number. It records the file offsets of the ByteRange placeholder and of the
// Contents '<', which fillSignature needs later. signature_ must already be set.
int pdfWRITER::writeSignatureObjects() {
    const SignatureRect& r = signature_->rect;
    const std::string width = NumText(r.right - r.left), height = NumText(r.top - r.bottom);

    const int sig = NewObject();
    PutLine("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached");
    PutLine("/M " + PdfString(creationDate_));
    byteRangeAt_ = offset_ + std::string_view("/ByteRange ").size();
    PutLine("/ByteRange " + std::string(kByteRangePlaceholder));
    // contentsAt_ is the offset of the '<', so the signed ranges leave out both angle brackets as
    // well as the hex digits.
    contentsAt_ = offset_ + std::string_view("/Contents ").size();
    emit("/Contents <");
    // The placeholder goes out in pieces: a large reserve needs no string of its size.
    const std::string zeros(4096, '0');
    // Each reserved byte takes two hex digits: a reserve of 8192 writes 16384 zeros in four
    // pieces.
    for (size_t left = 2 * signature_->reserve; left > 0;) {
        const size_t n = std::min(left, zeros.size());
        emit(std::string_view(zeros).substr(0, n));
        left -= n;
    }
    PutLine(">");
    PutLine(">>");
    CloseObject();

    // The widget's appearance: empty, the size of its rectangle (a stamp is drawn on the page itself).
    const int appearance = NewObject();
    PutLine("<< /Type /XObject /Subtype /Form /BBox [0 0 " + width + " " + height + "] /Resources << >>");
    PutStream("", "none", 0, 0);
    CloseObject();

    const int field = NewObject();
    // With no pages yet, /P refers to object 0.
    const int page = pages_.empty() ? 0 : pages_.back().objectNumber;
    PutLine("<< /Type /Annot /Subtype /Widget /FT /Sig /T (Firma) /F 132 /V " + std::to_string(sig) + " 0 R");
    PutLine("/Rect [" + NumText(r.left) + " " + NumText(r.bottom) + " " + NumText(r.right) + " " +
            NumText(r.top) + "] /P " + std::to_string(page) + " 0 R /AP << /N " + std::to_string(appearance) +
            " 0 R >> >>");
    CloseObject();
    return field;
}

// Runs once the whole file is written, when offset_ is its end. It patches the ByteRange, streams
// the bytes outside Contents to the sign callback and writes the DER as hex into the reserve. On
// failure it fills the error fields and returns false.
bool pdfWRITER::fillSignature() {
    const auto fail = [this](std::string_view reason) {
        errNumber_ = kErrSignature;
        errSource_ = "Lumen.EndDoc";
        errDescription_ = "Firma non riuscita: " + std::string(reason);
        if (!path_.empty()) errDescription_ += " - " + path_;
        return false;
    };
    // For example, contentsAt_ 1000 and reserve 8192 give end = 1000 + 2 + 16384 = 17386.
    const uint64_t start = contentsAt_, end = contentsAt_ + 2 + 2 * signature_->reserve, fileEnd = offset_;
    const std::string range = byteRangeText(start, end, fileEnd);
    // The range is written before the bytes are read back, so the signed bytes include the final
    // ByteRange.
    if (range.empty() || !out_->overwrite(byteRangeAt_, range))
        return fail("il file scritto non si può completare");

    // The second span is read only if the first read succeeded.
    const SignedBytes bytes = [&](const std::function<void(std::string_view)>& take) {
        return out_->readBack(0, start, take) && out_->readBack(end, fileEnd - end, take);
    };
    std::string error;
    const std::string der = signature_->sign ? signature_->sign(bytes, error) : std::string();
    if (der.empty()) return fail(error.empty() ? "nessuna firma" : error);
    // A signature of exactly the reserve size fills the slot; a shorter one leaves trailing
    // placeholder zeros.
    if (der.size() > signature_->reserve) return fail("la firma supera lo spazio riservato nel file");

    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * der.size());
    // High nibble first: byte 0x3A becomes "3a".
    for (const char c : der) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    // start + 1 skips the '<'.
    if (!out_->overwrite(start + 1, hex)) return fail("il file scritto non si può completare");
    return true;
}

} // namespace tuk::pdf
