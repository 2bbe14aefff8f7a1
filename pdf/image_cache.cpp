#include "pdf/image_cache.h"

#include "common/fs_name.h"
#include "common/platform.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace tuk::pdf {

namespace {

// Kept pictures beyond this total are dropped before another is added.
constexpr size_t kCacheBytes = static_cast<size_t>(kMaxPictureBytes);

using Stamp = platform::FileStamp;

struct Entry {
    Stamp stamp;
    std::shared_ptr<const CachedPicture> picture;
};

struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, Entry> entries;
    size_t bytes = 0;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

// Reads exactly `size` bytes; false when the file is shorter, longer or unreadable.
bool readExactly(const std::string& name, long long size, std::string& out) {
    std::FILE* f = platform::openFile(name, "rb");
    if (!f) return false;
    out.resize(static_cast<size_t>(size));
    bool ok = std::fread(out.data(), 1, out.size(), f) == out.size() && std::fgetc(f) == EOF;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

std::shared_ptr<const CachedPicture> readPicture(const std::string& name, const Stamp& stamp) {
    auto picture = std::make_shared<CachedPicture>();
    if (!readExactly(name, stamp.size, picture->bytes)) {
        // Changed while being read, or unreadable: the whole file as it is now decides.
        if (!readWholeFile(name, picture->bytes)) {
            picture->bytes.clear();
            picture->status = PictureStatus::Unreadable;
            return picture;
        }
    }
    picture->status = readJpegInfo(picture->bytes, picture->info) == JpegStatus::Ok
                          ? PictureStatus::Ok
                          : PictureStatus::BadFormat;
    return picture;
}

} // namespace

std::shared_ptr<const CachedPicture> loadJpegFile(std::string_view cp1252Name) {
    const std::string name(cp1252Name);
    // One look at the file: each document embeds the picture as it is on disk now.
    Stamp stamp;
    if (name.empty() || !platform::regularFileStamp(fsPath(name), stamp)) {
        auto missing = std::make_shared<CachedPicture>();
        missing->status = PictureStatus::NotFound;
        return missing;
    }
    if (stamp.size > kMaxPictureBytes) {
        auto large = std::make_shared<CachedPicture>();
        large->status = PictureStatus::TooLarge;
        return large;
    }

    Cache& c = cache();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        auto found = c.entries.find(name);
        if (found != c.entries.end() && found->second.stamp == stamp) return found->second.picture;
    }
    std::shared_ptr<const CachedPicture> picture = readPicture(name, stamp);
    // Only a picture read whole at the size the stamp gives is kept.
    if (picture->status == PictureStatus::Unreadable ||
        static_cast<long long>(picture->bytes.size()) != stamp.size)
        return picture;

    std::lock_guard<std::mutex> guard(c.lock);
    auto found = c.entries.find(name);
    if (found != c.entries.end()) {
        c.bytes -= found->second.picture->bytes.size();
        c.entries.erase(found);
    }
    if (c.bytes + picture->bytes.size() > kCacheBytes) {
        c.entries.clear();
        c.bytes = 0;
    }
    if (picture->bytes.size() <= kCacheBytes) {
        c.entries.emplace(name, Entry{stamp, picture});
        c.bytes += picture->bytes.size();
    }
    return picture;
}

void clearPictureCache() {
    Cache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.entries.clear();
    c.bytes = 0;
}

} // namespace tuk::pdf
