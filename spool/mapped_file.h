#pragma once
// A whole file as read-only bytes: mapped into memory where the system allows it, read otherwise.

#include <string>
#include <string_view>

namespace tuk {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file cannot be opened or read. An empty file gives empty bytes.
    bool open(std::string_view cp1252Name);
    std::string_view bytes() const {
        return map_ ? std::string_view(static_cast<const char*>(map_), size_) : copy_;
    }
    void close();

private:
    const void* map_ = nullptr;
    size_t size_ = 0;
    std::string copy_;
};

} // namespace tuk
