#pragma once
// A spool file as read-only bytes: mapped into memory, and guarded so that a file the host shortens while it
// is read cannot fault the process (the missing pages read as zero bytes). Any change of the file between
// opening and the end of the read is found and reported instead.

#include <cstddef>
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
    SpoolFile() = default;
    ~SpoolFile() { close(); }
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    SpoolRead open(std::string_view cp1252Name);
    std::string_view bytes() const { return {data_, size_}; }
    // After the bytes have been used: Changed when the file changed since open (its bytes may then be
    // partly zero or partly new), Ok otherwise.
    SpoolRead finish();
    void close();

private:
    const char* data_ = nullptr;
    size_t size_ = 0;
    int fd_ = -1;
    int guard_ = -1; // slot of the guarded range
    long long stamp_[6] = {};
};

} // namespace tuk
