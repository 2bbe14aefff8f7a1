#include "pdf/font_cache.h"

#include "common/fs_name.h"
#include "pdf/filters.h"
#include "pdf/fonts/code_pages.h"
#include "pdf/fonts/subset.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

namespace tuk::pdf {

namespace {

// More distinct fonts than this in one process empty the cache before another is added.
constexpr size_t kKeptFonts = 32;

// A kept file is looked at on disk again only after this long: letters ask for their fonts thousands of
// times a second.
constexpr auto kRecheckAfter = std::chrono::seconds(1);

struct Entry {
    long long size = -1;
    std::filesystem::file_time_type time;
    std::shared_ptr<const CachedFontFile> font;
    std::chrono::steady_clock::time_point checked;
};

struct Cache {
    std::mutex lock;
    std::map<std::pair<std::string, int>, Entry> entries;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

std::shared_ptr<const CachedFontFile> failed(FontFileStatus status) {
    auto f = std::make_shared<CachedFontFile>();
    f->status = status;
    return f;
}

struct ProgramKey {
    const CachedFontFile* file;
    std::string used;
    bool deflate;
    int level;
    auto operator<=>(const ProgramKey&) const = default;
};

struct ProgramEntry {
    std::shared_ptr<const CachedFontFile> file; // keeps the key's pointer from being reused
    std::shared_ptr<const FontProgram> program;
};

struct ProgramCache {
    std::mutex lock;
    std::map<ProgramKey, ProgramEntry> entries;
};

// More distinct programs than this empty the cache before another is added.
constexpr size_t kKeptPrograms = 512;

} // namespace

std::shared_ptr<const FontProgram> fontProgram(const std::shared_ptr<const CachedFontFile>& file,
                                               const std::bitset<256>& used, bool deflate, int level) {
    static ProgramCache cache;
    // Printable ASCII always comes along: letters then differ only in their accented letters and symbols,
    // and most of a run's letters share one program.
    std::bitset<256> kept = used;
    for (size_t b = 0x20; b < 0x7F; ++b)
        kept.set(b);
    ProgramKey key{file.get(), kept.to_string(), deflate, level};
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        auto found = cache.entries.find(key);
        if (found != cache.entries.end()) return found->second.program;
    }
    std::vector<SubsetChar> chars;
    const auto codePage = CodePageMap(file->font.encoding);
    for (size_t b = 0; b < 256; ++b)
        if (kept[b] && codePage[b] >= 0)
            chars.push_back({static_cast<uint32_t>(codePage[b]), file->font.glyphs[b]});
    auto program = std::make_shared<FontProgram>();
    std::string problem;
    if (!subsetTrueType(file->bytes, chars, program->bytes, problem)) program->bytes = file->bytes;
    program->length = static_cast<int64_t>(program->bytes.size());
    if (deflate) {
        program->bytes = flateEncode(program->bytes, level);
        program->deflated = true;
    }
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.entries.size() >= kKeptPrograms) cache.entries.clear();
    cache.entries[key] = ProgramEntry{file, program};
    return program;
}

std::shared_ptr<const CachedFontFile> loadFontFile(std::string_view cp1252Name, int encoding) {
    const std::string name(cp1252Name);
    Cache& c = cache();
    const auto key = std::make_pair(name, encoding);
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        auto found = c.entries.find(key);
        if (found != c.entries.end() && now - found->second.checked < kRecheckAfter)
            return found->second.font;
    }
    std::error_code ec;
    const std::filesystem::path path = fsPath(name);
    if (name.empty() || !std::filesystem::is_regular_file(path, ec)) return failed(FontFileStatus::NotFound);
    const auto size = static_cast<long long>(std::filesystem::file_size(path, ec));
    if (ec) return failed(FontFileStatus::Unreadable);
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return failed(FontFileStatus::Unreadable);

    {
        std::lock_guard<std::mutex> guard(c.lock);
        auto found = c.entries.find(key);
        if (found != c.entries.end() && found->second.size == size && found->second.time == time) {
            found->second.checked = now;
            return found->second.font;
        }
    }
    auto font = std::make_shared<CachedFontFile>();
    if (!readWholeFile(name, font->bytes)) return failed(FontFileStatus::Unreadable);
    std::string problem;
    font->status = readTrueType(font->bytes, encoding, font->font, problem) ? FontFileStatus::Ok
                                                                            : FontFileStatus::BadFormat;
    // Only a file read at the size its stamp gives is kept.
    if (static_cast<long long>(font->bytes.size()) != size) return font;
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.entries.size() >= kKeptFonts) c.entries.clear();
    c.entries[key] = Entry{size, time, font, now};
    return font;
}

} // namespace tuk::pdf
