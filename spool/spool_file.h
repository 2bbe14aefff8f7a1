#pragma once
// A spool file read whole into memory with plain reads, so a file that the host shortens or rewrites while
// it is read cannot fault the process; such a change is found and reported instead.

#include <memory>
#include <string>
#include <string_view>

namespace tuk {

enum class SpoolRead {
    Ok,
    Missing,    // cannot be opened
    NotRegular, // a folder, a pipe, a device: never read (a pipe would block)
    Failed,     // a read error
    Changed,    // the file grew, shrank or was rewritten while it was read
};

class SpoolFile {
public:
    SpoolRead open(std::string_view cp1252Name);
    std::string_view bytes() const { return {data_.get(), size_}; }
    void close() {
        data_.reset();
        size_ = 0;
    }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};

} // namespace tuk
