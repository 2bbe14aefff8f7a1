// Windows: the spool is read into memory (a mapped file that the host shortens cannot be guarded there), and
// a change is found by its size, its last write and its file index.
#include "common/fs_name.h"
#include "spool/spool_file.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <new>
#include <windows.h>

namespace tuk {

namespace {

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The six slots are size, last write time (high and low), file index (high and low) and volume
// serial. open and finish compare them slot by slot.
bool stampOf(int fd, long long (&stamp)[6]) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handleOf(fd), &info)) return false;
    // The 64-bit size is put together from its two 32-bit halves.
    stamp[0] = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                      info.nFileSizeLow);
    stamp[1] = info.ftLastWriteTime.dwHighDateTime;
    stamp[2] = info.ftLastWriteTime.dwLowDateTime;
    stamp[3] = info.nFileIndexHigh;
    stamp[4] = info.nFileIndexLow;
    stamp[5] = info.dwVolumeSerialNumber;
    return true;
}

} // namespace

SpoolRead SpoolFile::open(std::string_view name) {
    close();
    const std::filesystem::path path = fsPath(name);
    // A folder is refused before any open, and a failed attribute query falls through to _wopen.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return SpoolRead::NotRegular;
    fd_ = _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd_ < 0) return SpoolRead::Missing;
    // Pipes, consoles and other handles that are not on disk are refused before any read.
    if (GetFileType(handleOf(fd_)) != FILE_TYPE_DISK) return SpoolRead::NotRegular;
    if (!stampOf(fd_, stamp_)) return SpoolRead::Failed;
    const auto size = static_cast<unsigned long long>(stamp_[0]);
    // An empty file is Ok with no buffer, so bytes() is empty.
    if (size == 0) return SpoolRead::Ok;
    // A size that does not fit in size_t cannot be buffered.
    if (size > static_cast<unsigned long long>(SIZE_MAX)) return SpoolRead::Failed;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(size)];
    if (!buffer) return SpoolRead::Failed;
    data_ = buffer;
    size_t got = 0;
    while (got < size) {
        // The file is read in chunks of at most 1 GiB (1u << 30), because _read takes an unsigned
        // count and returns an int.
        const unsigned chunk = static_cast<unsigned>(std::min<unsigned long long>(size - got, 1u << 30));
        const int n = _read(fd_, buffer + got, chunk);
        if (n < 0) {
            close();
            return SpoolRead::Failed;
        }
        if (n == 0) break; // shortened while read: finish() reports the change
        got += static_cast<size_t>(n);
    }
    // size_ is what was read, which may be less than the stamped size. finish() then compares the
    // two.
    size_ = got;
    return SpoolRead::Ok;
}

SpoolRead SpoolFile::finish() {
    if (fd_ < 0) return SpoolRead::Failed;
    long long now[6];
    if (!stampOf(fd_, now)) return SpoolRead::Failed;
    bool same = true;
    for (int i = 0; i < 6; ++i)
        same = same && now[i] == stamp_[i];
    return same && static_cast<unsigned long long>(now[0]) == size_ ? SpoolRead::Ok : SpoolRead::Changed;
}

void SpoolFile::close() {
    delete[] data_;
    if (fd_ >= 0) _close(fd_);
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
    guard_ = -1;
}

} // namespace tuk
