/*
 * Puts SafeFile into effect. Each open creates a fresh temporary file beside the final name, named
 * from the process id and a counter; writes go unbuffered into it; finish then either renames it
 * over the final name or removes it. removeStaleTemps reads the process id back out of the
 * temporary names that isSafeTempName accepts, and removes the files whose writer no longer runs.
 * A final name that is a device or pipe is opened in place, so writeAt, readBack, syncing and
 * renaming are all skipped for it. copyFileVerified writes through a SafeFile and compares the
 * committed copy byte for byte.
 */
#include "common/safe_file.h"

#include "common/fs_name.h"
#include "common/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tuk {

namespace {

constexpr std::string_view kPrefix = ".~tuk-";
constexpr std::string_view kSuffix = ".tmp";

// An empty run fails, so both fields of a temporary name must hold at least one character.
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
    // After the check, the text up to the first dash is all decimal digits: ".~tuk-4242-3.tmp"
    // gives 4242.
    if (!isSafeTempName(name)) return 0;
    name.remove_prefix(kPrefix.size());
    return std::strtol(std::string(name.substr(0, name.find('-'))).c_str(), nullptr, 10);
}

bool sameBytes(const std::filesystem::path& x, const std::filesystem::path& y) {
    std::ifstream a(x, std::ios::binary), b(y, std::ios::binary);
    std::error_code ec;
    // Sizes are compared first; ec is checked only after both calls, so a failure of either one
    // gives false.
    if (!a || !b || std::filesystem::file_size(x, ec) != std::filesystem::file_size(y, ec) || ec)
        return false;
    std::string bufA(1 << 16, '\0'), bufB(1 << 16, '\0');
    while (a && b) {
        a.read(bufA.data(), static_cast<std::streamsize>(bufA.size()));
        b.read(bufB.data(), static_cast<std::streamsize>(bufB.size()));
        if (a.gcount() != b.gcount() || bufA.compare(0, a.gcount(), bufB, 0, b.gcount()) != 0) return false;
    }
    return true;
}

} // namespace

std::filesystem::path safeTempName(const std::filesystem::path& finalFsName) {
    static std::atomic<unsigned> counter{0};
    char tail[48];
    // The counter is atomic, so threads of one process get distinct names, and it starts at 1: the
    // third call in process 4242 gives ".~tuk-4242-3.tmp".
    std::snprintf(tail, sizeof tail, "%ld-%x", static_cast<long>(platform::processId()),
                  counter.fetch_add(1) + 1);
    return finalFsName.parent_path() / (std::string(kPrefix) + tail + std::string(kSuffix));
}

bool isSafeTempName(std::string_view name) {
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return false;
    std::string_view middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const size_t dash = middle.find('-');
    // Only lowercase hex is accepted, which matches the %x that safeTempName writes.
    return dash != std::string_view::npos && allOf(middle.substr(0, dash), isDigit) &&
           allOf(middle.substr(dash + 1), isHex);
}

SafeFile::~SafeFile() {
    discard();
}

bool SafeFile::open(std::string_view finalName) {
    return openFsName(fsPath(finalName));
}

bool SafeFile::openFsName(const std::filesystem::path& finalFsName) {
    // A file still open from an earlier open is closed first, and its temporary file removed.
    discard();
    final_ = finalFsName;
    direct_ = platform::isSpecialFile(final_);
    // A device or pipe is written as it is: it is never replaced by a file.
    temp_ = direct_ ? final_ : safeTempName(final_);
    file_ = direct_ ? platform::openForWriting(temp_) : platform::createNewFile(temp_);
    if (!file_) return false;
    // Callers hand over whole blocks: each goes to the system in one write, without a copy in between.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    good_ = true;
    return true;
}

bool SafeFile::write(std::string_view bytes) {
    if (!file_ || !good_) return false;
    // Once a write fails, good_ stays false, and every later write and the commit fail too.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) good_ = false;
    return good_;
}

namespace {

bool seekTo(std::FILE* f, uint64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<long long>(offset), whence) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), whence) == 0;
#endif
}

} // namespace

bool SafeFile::writeAt(uint64_t offset, std::string_view bytes) {
    if (!file_ || !good_ || direct_) return false;
    if (!seekTo(file_, offset, SEEK_SET) ||
        (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) ||
        !seekTo(file_, 0, SEEK_END))
        good_ = false;
    return good_;
}

bool SafeFile::readBack(uint64_t offset, uint64_t length, const std::function<void(std::string_view)>& take) {
    // The file is unbuffered, so what was written is already the system's; it is read through a second
    // handle.
    if (!file_ || !good_ || direct_) return false;
    std::ifstream in(temp_, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) return false;
    // The buffer holds at most 64 KiB, so a length of 100 KiB reaches take as 64 KiB and then 36
    // KiB; a length of 0 never calls take.
    std::string piece(static_cast<size_t>(std::min<uint64_t>(length, 1 << 16)), '\0');
    while (length > 0) {
        const auto n = static_cast<std::streamsize>(std::min<uint64_t>(length, piece.size()));
        if (!in.read(piece.data(), n)) return false;
        take(std::string_view(piece.data(), static_cast<size_t>(n)));
        length -= static_cast<uint64_t>(n);
    }
    return true;
}

bool SafeFile::setMode(unsigned mode) {
    return file_ && platform::setFileMode(file_, mode);
}

bool SafeFile::commit() {
    return finish(false);
}

bool SafeFile::commitDurably() {
    return finish(true);
}

bool SafeFile::finish(bool durable) {
    if (!file_) return false;
    bool ok = good_ && std::fflush(file_) == 0 && !std::ferror(file_);
    if (ok && durable && !direct_) ok = platform::syncFile(file_);
    // The close runs even when ok is already false, so the stream is released either way, and its
    // result is folded into ok.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    // The rename only follows a clean close, so the final name never shows a partial file; on any
    // failure the temporary file is removed instead.
    if (ok && !direct_) ok = platform::replaceFile(temp_, final_);
    if (!ok && !direct_) platform::removeFile(temp_);
    if (ok && durable && !direct_) {
        const std::filesystem::path folder = final_.parent_path();
        // A bare file name has an empty parent, so "." is synced; syncing the folder makes the
        // rename itself survive a power cut.
        ok = platform::syncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    }
    temp_.clear();
    return ok;
}

void SafeFile::discard() {
    // finish leaves file_ null, so the destructor does nothing to a file that was already
    // committed.
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!direct_) platform::removeFile(temp_);
    temp_.clear();
}

bool writeFileSafely(std::string_view finalName, std::string_view content) {
    SafeFile f;
    return f.open(finalName) && f.write(content) && f.commit();
}

bool writeFileDurably(std::string_view finalName, std::string_view content) {
    SafeFile f;
    return f.open(finalName) && f.write(content) && f.commitDurably();
}

int removeStaleTemps(std::string_view folder) {
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : fsPath(folder);
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    int removed = 0;
    for (; !ec && it != end; it.increment(ec)) {
        const long pid = ownerOf(fromFsPath(it->path().filename()));
        // A process of that number still running may be writing it.
        if (pid <= 0 || pid == platform::processId() || platform::processRunning(pid)) continue;
        if (platform::removeFile(it->path())) ++removed;
    }
    return removed;
}

bool syncFolder(std::string_view folder) {
    return platform::syncFolder(folder.empty() ? std::filesystem::path(".") : fsPath(folder));
}

bool copyFileVerified(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::ifstream in(from, std::ios::binary);
    SafeFile out;
    if (!in || !out.openFsName(to)) return false;
    std::string buf(1 << 16, '\0');
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() > 0 && !out.write(std::string_view(buf.data(), static_cast<size_t>(in.gcount()))))
            return false;
    }
    // bad() tells a read error apart from the normal end of input, which also ends the loop.
    if (in.bad() || !out.commit()) return false;
    if (sameBytes(from, to)) return true;
    std::error_code ec;
    std::filesystem::remove(to, ec); // a copy that differs is no copy
    return false;
}

} // namespace tuk
