#include "common/cp1252.h"
#include "common/platform.h"

#include <cstdint>
#include <fcntl.h>
#include <fnmatch.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuk::platform {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

std::filesystem::path toPath(std::string_view name) {
    return std::filesystem::path(cp1252ToUtf8(name));
}

std::string fromPath(const std::filesystem::path& p) {
    return utf8ToCp1252(p.string());
}

std::FILE* openFile(std::string_view name, const char* mode) {
    return std::fopen(toPath(name).c_str(), mode);
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i)
        out.push_back(utf8ToCp1252(argv[i]));
    return out;
}

std::string executableFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : fromPath(exe.parent_path());
}

std::string knownDesktopFolder() {
    return {};
}

int processId() {
    return static_cast<int>(::getpid());
}

bool localTime(std::time_t t, std::tm& out) {
    return localtime_r(&t, &out) != nullptr;
}

bool nameMatches(std::string_view pattern, std::string_view name) {
    return fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), 0) == 0;
}

void* allocatePages(std::size_t bytes) {
    // A block of at least a huge page starts on a huge-page boundary, so that it can be held in huge pages:
    // fewer faults and fewer address-translation misses while it is filled.
    const bool huge = bytes >= kHugePage;
    const std::size_t mapped = huge ? bytes + kHugePage : bytes;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    char* p = static_cast<char*>(map);
    if (huge) {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        const std::size_t head = ((address + kHugePage - 1) & ~(kHugePage - 1)) - address;
        if (head > 0) munmap(p, head);
        if (kHugePage - head > 0) munmap(p + head + bytes, kHugePage - head);
        p += head;
        madvise(p, bytes, MADV_HUGEPAGE);
    }
    // Pages mapped at once; where the system cannot, they are mapped as they are first written.
    madvise(p, bytes, MADV_POPULATE_WRITE);
    return p;
}

void releasePages(void* p, std::size_t bytes) noexcept {
    if (p) munmap(p, bytes);
}

bool mapFile(std::string_view name, const void*& map, std::size_t& size, bool& isFile) {
    map = nullptr;
    size = 0;
    isFile = false;
    int fd = ::open(toPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    isFile = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool mapped = isFile && st.st_size == 0;
    if (isFile && st.st_size > 0) {
        void* p =
            mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            madvise(p, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
            map = p;
            size = static_cast<std::size_t>(st.st_size);
            mapped = true;
        }
    }
    ::close(fd);
    return mapped;
}

void unmapFile(const void* map, std::size_t size) noexcept {
    if (map) munmap(const_cast<void*>(map), size);
}

} // namespace tuk::platform
