/*
 * Chooses the names of a run's files on disk and checks what the run reads. Lengths are measured
 * in UTF-8 bytes of the CP1252 names. Free names are found by adding "_2", "_3" and so on until
 * nothing exists under them. Pictures are compared with the writer's size limit, and the folder is
 * synced once at the end.
 */
#include "compose/run_files.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/platform.h"
#include "common/safe_file.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "pdf/image_cache.h"

#include <climits>
#include <filesystem>

namespace tuk {

namespace {

constexpr size_t kNameMax = 255;          // bytes of one file name
constexpr size_t kPathMax = PATH_MAX - 1; // bytes of a whole path

// Characters above 0x7F take more than one byte in UTF-8, so the limits are checked on the
// converted length.
size_t fsBytes(std::string_view cp1252) {
    return cp1252ToUtf8(cp1252).size();
}

} // namespace

bool fileNameFree(const std::string& name) {
    std::error_code ec;
    return !std::filesystem::exists(fsPath(name), ec) && !ec;
}

std::string fitFileName(std::string_view folder, std::string_view before, std::string_view part,
                        std::string_view following) {
    const size_t fixed = fsBytes(before) + fsBytes(following) + kNameSuffixRoom;
    const size_t folderBytes = fsBytes(folder);
    // Room is the smaller of the name's and the path's leftover. It is zero when the fixed parts
    // alone reach a limit, and then `part` is dropped whole. Example: a 40-byte `before` with no
    // `following` leaves 255 - 56 = 199 bytes.
    size_t room = fixed < kNameMax ? kNameMax - fixed : 0;
    const size_t pathRoom = folderBytes + fixed < kPathMax ? kPathMax - folderBytes - fixed : 0;
    room = std::min(room, pathRoom);
    std::string kept;
    size_t used = 0;
    for (char c : part) {
        // Counting one character at a time means a cut never splits a multi-byte character.
        const size_t bytes = fsBytes(std::string_view(&c, 1));
        if (used + bytes > room) break;
        kept += c;
        used += bytes;
    }
    return std::string(before) + kept;
}

std::string freeFileName(const std::string& base, std::string_view extension) {
    std::string name = base + std::string(extension);
    for (int n = 2; !fileNameFree(name); ++n)
        name = base + "_" + std::to_string(n) + std::string(extension);
    return name;
}

std::string freeSuffix(const std::string& base, std::string_view extension1, std::string_view extension2) {
    std::string suffix;
    // Both names must be free under the same suffix, so the CSV and log of a run stay paired.
    for (int n = 2; !fileNameFree(base + suffix + std::string(extension1)) ||
                    !fileNameFree(base + suffix + std::string(extension2));
         ++n)
        suffix = "_" + std::to_string(n);
    return suffix;
}

std::string pictureRefusal(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(fsPath(path), ec);
    // A size that cannot be read is not refused here. The limit is shown in MB by shifting it
    // right by 20.
    if (ec || static_cast<long long>(size) <= pdf::kMaxPictureBytes) return {};
    return "\r\n\r\n[" + path + "]\r\n" + std::to_string(size) + " byte: " + W("più di ") +
           std::to_string(pdf::kMaxPictureBytes >> 20) + " MB";
}

void syncRunFolder(const std::string& folder) {
    syncFolder(folder);
}

} // namespace tuk
