/*
 * Gives each test its own scratch folder under the system temporary folder, named from the process
 * id and a process-wide counter, and removes it on destruction. Files are written and read by core
 * names, which fsPath and fromFsPath translate to and from paths on disk.
 */
#include "temp_dir.h"

#include "common/fs_name.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tuk::test {

TempDir::TempDir() {
    // For example, the second TempDir of process 4242 is "tuk-test-4242-1". The counter is atomic
    // because instances may be created from several threads.
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    path_ = base / ("tuk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears anything left by an earlier process that had the same pid.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Adds owner permissions back first, because a test may have narrowed the folder's own mode.
    // The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::folder() const {
    return fromFsPath(path_) + kSep;
}

std::string TempDir::write(std::string_view relative, std::string_view bytes) const {
    std::string name = folder() + std::string(relative);
    auto p = fsPath(name);
    // Missing intermediate folders in the relative name are created.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return name;
}

std::string TempDir::read(std::string_view relative) const {
    return readFile(fsPath(folder() + std::string(relative)));
}

// Reads the whole file as bytes. A missing or unreadable file gives an empty string.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace tuk::test
