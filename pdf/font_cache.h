#pragma once
// TrueType files read and measured once per process, kept while the file's size and modification time stay
// the same: every letter of a run embeds the same few fonts.

#include "pdf/fonts/truetype.h"

#include <memory>
#include <string>
#include <string_view>

namespace tuk::pdf {

enum class FontFileStatus { Ok, NotFound, Unreadable, BadFormat };

struct CachedFontFile {
    FontFileStatus status = FontFileStatus::NotFound;
    std::string bytes; // the whole file when it was read
    TrueTypeFont font; // metrics for the encoding asked for, valid when status is Ok
};

// The font file `cp1252Name` as it is now on disk, measured for `encoding`. Safe from several threads.
std::shared_ptr<const CachedFontFile> loadFontFile(std::string_view cp1252Name, int encoding);

} // namespace tuk::pdf
