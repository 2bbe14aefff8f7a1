#pragma once
// JPEG files read once per process: the bytes and the frame header of each picture, kept while the file's
// size and modification time stay the same. Letters of a run place the same pictures again and again; each
// document still gets its own image object.

#include "pdf/jpeg_info.h"

#include <memory>
#include <string>
#include <string_view>

namespace tuk::pdf {

enum class PictureStatus { Ok, NotFound, Unreadable, BadFormat, TooLarge };

// Pictures larger than this are refused unread: a letterhead is a few hundred kilobytes.
inline constexpr long long kMaxPictureBytes = 64ll << 20;

struct CachedPicture {
    PictureStatus status = PictureStatus::NotFound;
    std::string bytes; // the whole file when it was read
    JpegInfo info;     // valid when status is Ok
};

// The picture file `cp1252Name` as it is now on disk. Safe to call from several threads.
std::shared_ptr<const CachedPicture> loadJpegFile(std::string_view cp1252Name);

// Drops every kept picture (tests, and callers that want the memory back).
void clearPictureCache();

} // namespace tuk::pdf
