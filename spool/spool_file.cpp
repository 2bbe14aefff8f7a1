#include "spool/spool_file.h"

#include "common/fs_name.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuk {

namespace {

bool sameFileState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_ino == b.st_ino;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

SpoolRead SpoolFile::open(std::string_view name) {
    close();
    // Not blocking: opening a pipe for reading would wait for a writer.
    Fd fd(::open(fsPath(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return SpoolRead::Missing;
    struct stat before {};
    if (fstat(fd.get(), &before) != 0) return SpoolRead::Failed;
    if (!S_ISREG(before.st_mode)) return SpoolRead::NotRegular;

    // One byte more than announced, so that a file that grew is seen.
    const size_t expected = static_cast<size_t>(before.st_size);
    std::unique_ptr<char[]> data(new char[expected + 1]);
    size_t got = 0;
    while (got < expected + 1) {
        const ssize_t n = ::read(fd.get(), data.get() + got, expected + 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SpoolRead::Failed;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    struct stat after {};
    if (fstat(fd.get(), &after) != 0) return SpoolRead::Failed;
    if (got != expected || !sameFileState(before, after)) return SpoolRead::Changed;
    data_ = std::move(data);
    size_ = got;
    return SpoolRead::Ok;
}

} // namespace tuk
