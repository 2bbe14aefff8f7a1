#include "common/safe_file.h"

#include "common/fs_name.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuk {

namespace {

constexpr std::string_view kPrefix = ".~tuk-";
constexpr std::string_view kSuffix = ".tmp";

std::string folderOf(const std::string& fsName) {
    const size_t at = fsName.rfind('/');
    return at == std::string::npos ? std::string() : fsName.substr(0, at + 1);
}

bool allOf(std::string_view s, bool (*pred)(char)) {
    if (s.empty()) return false;
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

// The process id in one of our names, or 0.
long ownerOf(std::string_view name) {
    if (!isSafeTempName(name)) return 0;
    name.remove_prefix(kPrefix.size());
    return std::strtol(std::string(name.substr(0, name.find('-'))).c_str(), nullptr, 10);
}

} // namespace

std::string safeTempName(const std::string& finalFsName) {
    static std::atomic<unsigned> counter{0};
    char tail[48];
    std::snprintf(tail, sizeof tail, "%ld-%x", static_cast<long>(getpid()), counter.fetch_add(1) + 1);
    return folderOf(finalFsName) + std::string(kPrefix) + tail + std::string(kSuffix);
}

bool isSafeTempName(std::string_view name) {
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return false;
    std::string_view middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const size_t dash = middle.find('-');
    return dash != std::string_view::npos && allOf(middle.substr(0, dash), isDigit) &&
           allOf(middle.substr(dash + 1), isHex);
}

SafeFile::~SafeFile() {
    discard();
}

bool SafeFile::open(std::string_view finalName) {
    return openFsName(fsPath(finalName).native());
}

bool SafeFile::openFsName(const std::string& finalFsName) {
    discard();
    final_ = finalFsName;
    struct stat st {};
    direct_ = ::stat(final_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    // A device or pipe is written as it is: it is never replaced by a file.
    temp_ = direct_ ? final_ : safeTempName(final_);
    const int fd = direct_ ? ::open(temp_.c_str(), O_WRONLY | O_CLOEXEC)
                           : ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    file_ = fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        if (!direct_) ::unlink(temp_.c_str());
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    good_ = true;
    return true;
}

bool SafeFile::write(std::string_view bytes) {
    if (!file_ || !good_) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) good_ = false;
    return good_;
}

bool SafeFile::setMode(unsigned mode) {
    return file_ && fchmod(fileno(file_), static_cast<mode_t>(mode & 07777)) == 0;
}

bool SafeFile::commit() {
    if (!file_) return false;
    bool ok = good_ && std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && !direct_) ok = std::rename(temp_.c_str(), final_.c_str()) == 0;
    if (!ok && !direct_) ::unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void SafeFile::discard() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!direct_) ::unlink(temp_.c_str());
    temp_.clear();
}

bool writeFileSafely(std::string_view finalName, std::string_view content) {
    SafeFile f;
    return f.open(finalName) && f.write(content) && f.commit();
}

int removeStaleTemps(std::string_view folder) {
    const std::string dir = fsPath(folder).native();
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return 0;
    std::string base = dir;
    if (!base.empty() && base.back() != '/') base += '/';
    int removed = 0;
    while (dirent* e = readdir(d)) {
        const long pid = ownerOf(e->d_name);
        if (pid <= 0) continue;
        // A process of that number still running may be writing it.
        if (pid == static_cast<long>(getpid()) || (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            continue;
        if (::unlink((base + e->d_name).c_str()) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

bool syncFolder(std::string_view folder) {
    const std::string dir = fsPath(folder).native();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace tuk
