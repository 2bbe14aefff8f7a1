/*
 * Carries out the platform calls on POSIX systems, where CP1252 core text must become UTF-8
 * file-system names and back. fromPath keeps each byte that is not valid UTF-8 as it stands, and
 * toPath puts such a byte back into a path part when only that byte form exists on disk, so a name
 * read from the disk can be opened again. The other calls wrap system calls for files, folders,
 * memory, processes and lock files. SafeFile builds its writes on createNewFile, openForWriting,
 * syncFile, replaceFile and syncFolder, and lockFile hands out a descriptor that writeLockNote and
 * unlockFile take back as a handle.
 */
#include "common/cp1252.h"
#include "common/platform.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fnmatch.h>
#include <new>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuk::platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Only a name with a byte outside ASCII can differ between its CP1252 and UTF-8 spellings, so only
// such a name needs the part-by-part search in toPath.
bool hasHighBytes(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// lstat does not follow a final symbolic link, so a dangling link still counts as an existing
// name.
bool exists(const std::string& utf8) {
    struct stat st {};
    return ::lstat(utf8.c_str(), &st) == 0;
}

// UTF-8 sequence length announced by a lead byte, 0 for a byte that cannot start one.
size_t sequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only start an overlong two-byte form, and a lead above 0xF4 would encode
    // past U+10FFFF, so all of these count as stray bytes.
    if ((c & 0xE0) == 0xC0) return c >= 0xC2 ? 2 : 0;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return c <= 0xF4 ? 4 : 0;
    return 0;
}

} // namespace

std::filesystem::path toPath(std::string_view name) {
    std::string converted = cp1252ToUtf8(name);
    // An ASCII name, or one whose full UTF-8 form is already on disk, is returned at once; only a
    // name with high bytes that is not found goes through the search.
    if (!hasHighBytes(name) || exists(converted)) return std::filesystem::path(std::move(converted));
    // A name read from a folder whose entries are not UTF-8 kept its bytes (fromPath): each part that
    // exists only as those bytes is taken as they are.
    std::string out;
    size_t start = 0;
    // With the break, a trailing slash gives one empty last part, so "a/" stays "a/"; a leading
    // slash gives an empty first part and keeps the path absolute.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        std::string asUtf8 = cp1252ToUtf8(part);
        // Each part is tried under the prefix built so far, so a folder kept as raw bytes is found
        // before its children are tried; a part stays raw only when its UTF-8 spelling is absent
        // and the raw spelling is present.
        if (hasHighBytes(part) && !exists(out + asUtf8) && exists(out + std::string(part)))
            out += part;
        else
            out += asUtf8;
        if (end == name.size()) break;
        out += '/';
        start = end + 1;
    }
    return std::filesystem::path(std::move(out));
}

std::string fromPath(const std::filesystem::path& p) {
    // Valid UTF-8 is converted; a byte that is not part of a valid sequence is kept as it stands.
    const std::string& s = p.native();
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = sequenceLength(static_cast<unsigned char>(s[i]));
        // A sequence cut off by the end of the name is invalid, which also keeps s[i + k] inside
        // the string. For example, a three-byte lead followed by one continuation byte and then
        // "x" is copied as a lone byte, the continuation is copied alone on the next turn, and "x"
        // is converted on the turn after.
        bool valid = len > 0 && i + len <= s.size();
        for (size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            out += s[i++];
            continue;
        }
        out += utf8ToCp1252(std::string_view(s).substr(i, len));
        i += len;
    }
    return out;
}

std::FILE* openFile(std::string_view name, const char* mode) {
    return std::fopen(toPath(name).c_str(), mode);
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> out;
    // Starts at 1 to leave out the program name; each argument is taken as UTF-8 and turned into
    // core text.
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

std::string userConfigFolder() {
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return fromPath(config);
    // Falls back to HOME/.config, again only for an absolute HOME; with neither set, the result is
    // empty.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return fromPath(std::filesystem::path(home) / ".config");
    return {};
}

std::filesystem::path userRuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return runtime;
    return {};
}

bool openFolder(std::string_view) {
    return false;
}

int processId() {
    return static_cast<int>(::getpid());
}

bool localTime(std::time_t t, std::tm& out) {
    return localtime_r(&t, &out) != nullptr;
}

bool nameMatches(std::string_view pattern, std::string_view name) {
    // With flags 0, a "*" also matches "/" and a leading dot.
    return fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), 0) == 0;
}

void* allocatePages(std::size_t bytes) {
    // A block of at least a huge page starts on a huge-page boundary, so that it can be held in huge pages:
    // fewer faults and fewer address-translation misses while it is filled.
    const bool huge = bytes >= kHugePage;
    // Mapping one huge page more leaves room to move the start up to the next 2 MiB boundary.
    const std::size_t mapped = huge ? bytes + kHugePage : bytes;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    char* p = static_cast<char*>(map);
    if (huge) {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        // For a mapping at 0x7f0000100000, rounding up gives 0x7f0000200000, so head is 1 MiB; the
        // first 1 MiB and the last 1 MiB are unmapped, which leaves exactly bytes mapped from the
        // aligned start.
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

// bytes must be the size that was passed to allocatePages, because the trimmed block spans exactly
// that many bytes.
void releasePages(void* p, std::size_t bytes) noexcept {
    if (p) munmap(p, bytes);
}

bool regularFileStamp(const std::filesystem::path& p, FileStamp& out) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.size = static_cast<long long>(st.st_size);
    out.seconds = static_cast<long long>(st.st_mtim.tv_sec);
    out.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    return true;
}

bool isSpecialFile(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::FILE* createNewFile(const std::filesystem::path& p) {
    // O_EXCL makes the call fail when the name already exists, so an earlier file is never taken
    // over; the umask narrows 0666.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(p.c_str());
    }
    return f;
}

std::FILE* openForWriting(const std::filesystem::path& p) {
    // Without O_CREAT or O_TRUNC, only an existing target such as a device or pipe is opened, and
    // it is left as it stands.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::filesystem::path& p) {
    return ::unlink(p.c_str()) == 0;
}

bool setFileMode(std::FILE* f, unsigned mode) {
    // Only the permission, setuid, setgid and sticky bits of mode are kept; file-type bits such as
    // those from fileMode are dropped.
    return fchmod(fileno(f), static_cast<mode_t>(mode & 07777)) == 0;
}

bool fileMode(const std::filesystem::path& p, unsigned& mode, std::filesystem::path& resolved) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return false;
    // mode holds the whole st_mode, file type included; resolved is the path with its links
    // resolved, or p itself when realpath fails.
    mode = static_cast<unsigned>(st.st_mode);
    char buf[PATH_MAX];
    resolved = ::realpath(p.c_str(), buf) ? std::filesystem::path(buf) : p;
    return true;
}

bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFile(std::FILE* f) {
    return fsync(fileno(f)) == 0;
}

bool folderWritable(const std::filesystem::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool processRunning(long pid) {
    // Signal 0 only checks whether the process exists. EPERM means it exists but belongs to
    // another user, which still counts as running.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string hostName() {
    char name[256] = {};
    // Reading one byte less than the zeroed buffer keeps a final zero even when the name is cut
    // short; a failure or an empty name gives "?".
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "?";
    return name;
}

long long lockFile(const std::filesystem::path& p, bool& busy) {
    busy = false;
    // O_NOFOLLOW refuses a lock file that is a symbolic link. The descriptor stays open while the
    // lock is held, because closing it would drop the flock.
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeLockNote(long long handle, std::string_view note) {
    const int fd = static_cast<int>(handle);
    // Truncating first stops a shorter note from leaving the tail of a longer earlier one; the
    // note only counts as written when every byte is written.
    if (::ftruncate(fd, 0) != 0) return false;
    return ::pwrite(fd, note.data(), note.size(), 0) == static_cast<ssize_t>(note.size());
}

void unlockFile(long long handle) {
    if (handle < 0) return;
    ::flock(static_cast<int>(handle), LOCK_UN);
    ::close(static_cast<int>(handle));
}

} // namespace tuk::platform
