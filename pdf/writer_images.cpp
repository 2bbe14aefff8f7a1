// JPEG pictures: one image object per distinct file, placed by reference on any page.

#include "common/text.h"
#include "pdf/image_cache.h"
#include "pdf/writer.h"

namespace tuk::pdf {

// The failure is recorded under DrawImage's name, and null is returned so the caller keeps an
// empty slot.
std::shared_ptr<const CachedPicture> pdfWRITER::LoadJpeg(std::string_view path) {
    std::shared_ptr<const CachedPicture> picture = loadJpegFile(path);
    switch (picture->status) {
    case PictureStatus::Ok:
        return picture;
    case PictureStatus::NotFound:
        RecordError(kErrFileNotFound, "DrawImage", path);
        break;
    case PictureStatus::Unreadable:
        RecordError(kErrFileAccess, "DrawImage", path);
        break;
    case PictureStatus::BadFormat:
        RecordError(kErrBadFormat, "DrawImage", path);
        break;
    case PictureStatus::TooLarge:
        RecordError(kErrTooLarge, "DrawImage", path);
        break;
    }
    return nullptr;
}

// slot becomes part of the resource name, which DrawImage rebuilds from the same index to place
// the image. The object is also listed in imageResources_.
int pdfWRITER::WriteImageObject(int slot, std::string_view bytes, int width, int height,
                                std::string_view colourSpace, std::string_view filterNames) {
    const int m = NewObject();
    const std::string resource = "/" + resPrefix_ + "IMG_" + std::to_string(slot);
    PutLine("<< /Type /XObject /Subtype /Image /Name " + resource + " /Width " + std::to_string(width) +
            " /Height " + std::to_string(height));
    PutLine("/BitsPerComponent 8 /ColorSpace /" + std::string(colourSpace));
    PutStream(bytes, filterNames, 0, 1);
    CloseObject();
    imageResources_ += resource + " " + std::to_string(m) + " 0 R ";
    return m;
}

void pdfWRITER::DrawImage(std::string_view Filename, double DestX, double DestY, double ImgWidth,
                          double ImgHeight, int FrameNumber, std::string_view /*ColorMask*/,
                          bool MantainRatio) {
    // The look-up ignores case and separates frames, so "a.jpg" and "A.JPG" share one object.
    const std::string name = toUpper(Filename);
    size_t index = 0;
    while (index < images_.size() && !(images_[index].frame == FrameNumber && images_[index].name == name))
        ++index;
    if (index == images_.size()) {
        if (!documentOpen("DrawImage")) return;
        ImageSlot slot;
        slot.name = name;
        slot.frame = FrameNumber;
        if (endsWith(name, ".JPG") || endsWith(name, ".JPEG")) {
            if (const auto picture = LoadJpeg(Filename)) {
                const JpegInfo& info = picture->info;
                slot.width = info.width;
                slot.height = info.height;
                const char* space = info.components == 1   ? "DeviceGray"
                                    : info.components == 4 ? "DeviceCMYK"
                                                           : "DeviceRGB";
                slot.objectNumber = WriteImageObject(static_cast<int>(index) + 1, picture->bytes, slot.width,
                                                     slot.height, space, "/DCTDecode ");
            }
        } else {
            RecordError(kErrBadFormat, "DrawImage", Filename);
        }
        // The slot is kept even when loading failed, so the file is not read again for each placement.
        slot.frame = FrameNumber;
        images_.push_back(std::move(slot));
    }
    SetXY(DestX, DestY);
    const ImageSlot& slot = images_[index];
    // The cursor has already moved, even when nothing is drawn.
    if (slot.objectNumber == 0) return; // nothing to place: the failure is in the error properties

    double w = ImgWidth, h = ImgHeight;
    const double pw = slot.width, ph = slot.height;
    // With neither size given, one pixel takes one internal unit. With one size given, the other
    // follows the picture's ratio. With both given and MantainRatio set, the image fits inside the
    // box. Example: a 640x480 picture in 100x100 gives h = 75.
    if (w == 0 && h == 0) {
        w = pw / scale_;
        h = ph / scale_;
    } else if (w == 0) {
        w = h * pw / ph;
    } else if (h == 0) {
        h = w * ph / pw;
    } else if (MantainRatio) {
        if (w / h < pw / ph)
            h = w * ph / pw;
        else
            w = h * pw / ph;
    }
    // The negative height and the move to DestY + h turn the unit square back upright under the
    // page's flipped y axis.
    AddContent("q " + UserNumText(w) + " 0 0 " + UserNumText(-h) + " " + UserNumText(DestX) + " " +
               UserNumText(DestY + h) + " cm /" + resPrefix_ + "IMG_" + std::to_string(index + 1) + " Do Q");
}

} // namespace tuk::pdf
