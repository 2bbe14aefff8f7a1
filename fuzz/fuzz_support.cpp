/*
 * Gives each fuzz process its own scratch folder, a copy of the shipped data inside it, and
 * helpers that write input bytes to a file or empty a subfolder; each folder is made once, on
 * first use.
 */
#include "fuzz/fuzz_support.h"

#include "common/fs_name.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tuk::fuzz {

namespace fs = std::filesystem;

const std::string& scratchFolder() {
    static const std::string folder = [] {
        // The process id keeps parallel fuzz workers out of each other's files.
        fs::path p = fs::temp_directory_path() / ("tuk-fuzz-" + std::to_string(getpid()));
        fs::create_directories(p);
        return fromFsPath(p) + kSep;
    }();
    return folder;
}

const std::string& programFolder() {
    static const std::string folder = [] {
        const fs::path p = fsPath(scratchFolder()) / "prog";
        // Whatever is already there is removed first, so the copy holds only TUK_DATA_DIR's files.
        fs::remove_all(p);
        fs::copy(TUK_DATA_DIR, p, fs::copy_options::recursive);
        return fromFsPath(p) + kSep;
    }();
    return folder;
}

std::string scratchFile(std::string_view name, std::string_view bytes) {
    const std::string full = scratchFolder() + std::string(name);
    std::ofstream(fsPath(full), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::string freshFolder(std::string_view name) {
    const fs::path p = fsPath(scratchFolder() + std::string(name));
    std::error_code ec;
    // Errors are ignored here, while programFolder's calls throw on failure.
    fs::remove_all(p, ec);
    fs::create_directories(p, ec);
    return fromFsPath(p) + kSep;
}

} // namespace tuk::fuzz
