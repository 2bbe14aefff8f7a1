/*
 * Carries out the same platform calls on Windows, where file names are UTF-16. Each CP1252 byte of
 * core text becomes one UTF-16 unit and back; a byte that the table leaves undefined is carried as
 * the C1 control of the same value, so it survives the round trip. Memory comes from VirtualAlloc
 * and folders from the shell's known-folder ids. Permission bits are left to the folders' access
 * lists, so setFileMode and syncFolder only report success. A lock is taken on one far-off byte,
 * and its handle travels as a long long through lockFile, writeLockNote and unlockFile.
 */
#include "common/cp1252.h"
#include "common/platform.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <io.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <windows.h>
// After windows.h:
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace tuk::platform {

namespace {

std::wstring wide(std::string_view name) {
    const auto& table = cp1252Table();
    std::wstring out;
    out.reserve(name.size());
    for (unsigned char b : name) {
        const int32_t cp = table[b];
        out += static_cast<wchar_t>(cp < 0 ? b : cp); // undefined bytes as the C1 control of that value
    }
    return out;
}

std::string narrow(std::wstring_view name) {
    std::string out;
    out.reserve(name.size());
    for (wchar_t c : name) {
        int b = unicodeToCp1252(static_cast<char32_t>(c));
        // Reverses wide: a code unit from 0x80 to 0x9F that the table leaves undefined came from
        // that same byte, so it becomes that byte again. Any other unit with no CP1252 byte
        // becomes "?".
        if (b < 0 && c >= 0x80 && c < 0xA0 && cp1252Table()[c] < 0) b = static_cast<int>(c);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

} // namespace

std::filesystem::path toPath(std::string_view name) {
    return std::filesystem::path(wide(name));
}

std::string fromPath(const std::filesystem::path& p) {
    return narrow(p.native());
}

std::FILE* openFile(std::string_view name, const char* mode) {
    // The mode string goes through wide too, because _wfopen takes it in UTF-16.
    return _wfopen(wide(name).c_str(), wide(mode).c_str());
}

std::vector<std::string> arguments(int, char**) {
    std::vector<std::string> out;
    int count = 0;
    // argc and argv are not used: the command line is read again in UTF-16 and split by the
    // shell's rules. Entry 0, the program, is skipped, and the array is freed with LocalFree.
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return out;
    for (int i = 1; i < count; ++i)
        out.push_back(narrow(args[i]));
    LocalFree(args);
    return out;
}

std::string executableFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the name was cut short, so the buffer is doubled
        // and the call is repeated.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return fromPath(std::filesystem::path(buffer).parent_path());
}

namespace {
// A folder the shell knows by its id; empty when it cannot say.
std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::string out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &folder))) out = narrow(folder);
    // This runs on every path because the shell may hand out memory even when the call fails;
    // freeing a null pointer does nothing.
    CoTaskMemFree(folder);
    return out;
}
} // namespace

std::string knownDesktopFolder() {
    return knownFolder(FOLDERID_Desktop);
}

std::string userConfigFolder() {
    return knownFolder(FOLDERID_RoamingAppData);
}

std::filesystem::path userRuntimeFolder() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    const DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    // When the buffer is too small, GetTempPathW returns the size it needs, so a result above the
    // buffer size means no path was written.
    if (n == 0 || n > buffer.size()) return {};
    buffer.resize(n);
    return std::filesystem::path(buffer);
}

bool openFolder(std::string_view folder) {
    std::wstring name = wide(folder);
    // Core text may use slashes, which are turned into backslashes for the shell.
    std::replace(name.begin(), name.end(), L'/', L'\\');
    // Above 32: the shell has started the file manager on it.
    const auto shown = ShellExecuteW(nullptr, L"open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(shown) > 32;
}

int processId() {
    return static_cast<int>(GetCurrentProcessId());
}

bool localTime(std::time_t t, std::tm& out) {
    return localtime_s(&out, &t) == 0;
}

bool nameMatches(std::string_view pattern, std::string_view name) {
    // PathMatchSpecW takes the name first and the pattern second, the reverse of this function's
    // parameters.
    return PathMatchSpecW(wide(name).c_str(), wide(pattern).c_str());
}

void* allocatePages(std::size_t bytes) {
    // Reserving and committing in one call gives zeroed pages at once; no huge-page alignment is
    // tried here.
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    return p;
}

void releasePages(void* p, std::size_t) noexcept {
    // MEM_RELEASE requires a size of 0 and frees the whole reservation, so the size argument is
    // not needed.
    if (p) VirtualFree(p, 0, MEM_RELEASE);
}

bool regularFileStamp(const std::filesystem::path& p, FileStamp& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return false;
    const auto size = std::filesystem::file_size(p, ec);
    if (ec) return false;
    const auto time = std::filesystem::last_write_time(p, ec);
    if (ec) return false;
    // The time is split into whole seconds and the remaining nanoseconds, the same fields that
    // stat fills, counted from the file clock's epoch.
    const auto since = time.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    out.size = static_cast<long long>(size);
    out.seconds = static_cast<long long>(seconds.count());
    out.nanoseconds =
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    return true;
}

bool isSpecialFile(const std::filesystem::path& p) {
    const DWORD attributes = GetFileAttributesW(p.c_str());
    // Only a folder counts as special here; a name that does not exist does not.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::FILE* createNewFile(const std::filesystem::path& p) {
    const int fd =
        _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, "wb");
    if (!f) {
        _close(fd);
        DeleteFileW(p.c_str());
    }
    return f;
}

std::FILE* openForWriting(const std::filesystem::path& p) {
    // "r+b" opens an existing file without truncating it and never creates one.
    return _wfopen(p.c_str(), L"r+b");
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk, which is why
    // syncFolder has nothing left to do.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const std::filesystem::path& p) {
    return DeleteFileW(p.c_str()) != 0;
}

bool setFileMode(std::FILE*, unsigned) {
    return true; // access is kept by the folder's access lists, which the renamed file inherits
}

bool fileMode(const std::filesystem::path& p, unsigned& mode, std::filesystem::path& resolved) {
    // Only existence is checked: mode is 0 and resolved is p unchanged.
    if (GetFileAttributesW(p.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    mode = 0;
    resolved = p;
    return true;
}

bool syncFolder(const std::filesystem::path&) {
    return true; // the rename itself was written through (MOVEFILE_WRITE_THROUGH)
}

bool syncFile(std::FILE* f) {
    const intptr_t handle = _get_osfhandle(_fileno(f));
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool folderWritable(const std::filesystem::path& folder) {
    // Access lists decide: a probe file that is gone again when closed.
    const std::filesystem::path probe =
        folder / (L".~tuk-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp");
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool processRunning(long pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Access denied means the process exists under another account, so it counts as running.
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A failed query of the exit code also counts as running; a process is taken as gone only when
    // its exit code says it ended.
    const bool running = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

std::string hostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // On success, size holds the length of the name without the terminating zero.
    if (!GetComputerNameW(name, &size) || size == 0) return "?";
    return fromPath(std::filesystem::path(std::wstring(name, size)));
}

namespace {

// The locked range lies far beyond the note, so others can still read the note.
constexpr DWORD kLockOffsetHigh = 0x40000000;

} // namespace

long long lockFile(const std::filesystem::path& p, bool& busy) {
    busy = false;
    // Sharing for reading and writing lets others open the file and read the note while it is
    // locked; OPEN_ALWAYS creates the file when it is absent.
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    OVERLAPPED at{};
    // OffsetHigh 0x40000000 puts the locked byte at 0x40000000 × 2^32 = 2^62, far past any note;
    // unlockFile must name that same byte.
    at.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(h);
        return -1;
    }
    // A failed open returns before this point, so -1 keeps meaning failure for unlockFile.
    return reinterpret_cast<long long>(h);
}

bool writeLockNote(long long handle, std::string_view note) {
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    LARGE_INTEGER zero{};
    DWORD written = 0;
    // Seeks to the start, cuts the file there, then writes, so nothing of an older and longer note
    // is left. The note only counts as written when every byte is written.
    return SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h) &&
           WriteFile(h, note.data(), static_cast<DWORD>(note.size()), &written, nullptr) &&
           written == note.size();
}

void unlockFile(long long handle) {
    if (handle < 0) return;
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(h, 0, 1, 0, &at);
    CloseHandle(h);
}

} // namespace tuk::platform
