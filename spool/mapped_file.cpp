#include "mapped_file.h"

#include "common/fs_name.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuk {

MappedFile::~MappedFile() {
    close();
}

void MappedFile::close() {
    if (map_) munmap(map_, size_);
    map_ = nullptr;
    size_ = 0;
    copy_.clear();
}

bool MappedFile::open(std::string_view name) {
    close();
    int fd = ::open(fsPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
        void* p =
            mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            madvise(p, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
            map_ = p;
            size_ = static_cast<size_t>(st.st_size);
        } else {
            ok = readWholeFile(name, copy_);
        }
    }
    ::close(fd);
    return ok;
}

} // namespace tuk
