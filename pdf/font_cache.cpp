#include "pdf/font_cache.h"

#include "common/fs_name.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace tuk::pdf {

namespace {

// More distinct fonts than this in one process empty the cache before another is added.
constexpr size_t kKeptFonts = 32;

struct Entry {
    long long size = -1;
    std::filesystem::file_time_type time;
    std::shared_ptr<const CachedFontFile> font;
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

} // namespace

std::shared_ptr<const CachedFontFile> loadFontFile(std::string_view cp1252Name, int encoding) {
    const std::string name(cp1252Name);
    std::error_code ec;
    const std::filesystem::path path = fsPath(name);
    if (name.empty() || !std::filesystem::is_regular_file(path, ec)) return failed(FontFileStatus::NotFound);
    const auto size = static_cast<long long>(std::filesystem::file_size(path, ec));
    if (ec) return failed(FontFileStatus::Unreadable);
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return failed(FontFileStatus::Unreadable);

    Cache& c = cache();
    const auto key = std::make_pair(name, encoding);
    {
        std::lock_guard<std::mutex> guard(c.lock);
        auto found = c.entries.find(key);
        if (found != c.entries.end() && found->second.size == size && found->second.time == time)
            return found->second.font;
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
    c.entries[key] = Entry{size, time, font};
    return font;
}

} // namespace tuk::pdf
