// The JPEG frame-header reader, and placing the picture in a letter.

#include "fuzz/fuzz_support.h"
#include "pdf/image_cache.h"
#include "pdf/jpeg_info.h"
#include "pdf/output_sink.h"
#include "pdf/writer.h"

#include <cstdlib>
#include <string>

using namespace tuk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pdf::JpegInfo info;
    const pdf::JpegStatus status = pdf::readJpegInfo(bytes, info);
    if (status == pdf::JpegStatus::Ok &&
        (info.width <= 0 || info.height <= 0 ||
         (info.components != 1 && info.components != 3 && info.components != 4)))
        std::abort();

    const std::string file = fuzz::scratchFile("picture.jpg", bytes);
    pdf::clearPictureCache(); // the same name holds new bytes each time
    pdf::pdfWRITER w;
    pdf::StringSink sink;
    w.SetScale(2);
    w.BeginDoc(sink, "fuzz.pdf");
    w.BeginPage();
    w.DrawImage(file, 5, 5, 0, 0, 1, "", false);
    w.DrawImage(file, 5, 50, 100, 0, 1, "", true);
    w.EndPage();
    const bool ended = w.EndDoc();
    // A picture the reader accepts is placed; one it refuses is recorded, and the document fails.
    if ((status == pdf::JpegStatus::Ok) != (w.ErrNumber() == 0)) std::abort();
    if (ended != (w.ErrNumber() == 0)) std::abort();
    if (ended && !sink.bytes().ends_with("%%EOF\n")) std::abort();
    return 0;
}
