#pragma once
// TrueType files read and measured once per process, kept while the file's size and modification time stay
// the same (looked at again at most once a second): every letter of a run embeds the same few fonts.

#include "pdf/fonts/truetype.h"

#include <bitset>
#include <cstdint>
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

// The program embedded for the bytes `used` of a loaded file: its subset (the whole file when it cannot be
// cut), deflated at `level` when `deflate`. Kept per process: a run's letters draw the same few sets.
struct FontProgram {
    std::string bytes;
    int64_t length = 0; // before deflating
    bool deflated = false;
};
std::shared_ptr<const FontProgram> fontProgram(const std::shared_ptr<const CachedFontFile>& file,
                                               const std::bitset<256>& used, bool deflate, int level);

} // namespace tuk::pdf
