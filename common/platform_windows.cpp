#include "common/cp1252.h"
#include "common/platform.h"

#include <new>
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
    return _wfopen(wide(name).c_str(), wide(mode).c_str());
}

std::vector<std::string> arguments(int, char**) {
    std::vector<std::string> out;
    int count = 0;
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
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return fromPath(std::filesystem::path(buffer).parent_path());
}

std::string knownDesktopFolder() {
    PWSTR folder = nullptr;
    std::string out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &folder))) out = narrow(folder);
    CoTaskMemFree(folder);
    return out;
}

int processId() {
    return static_cast<int>(GetCurrentProcessId());
}

bool localTime(std::time_t t, std::tm& out) {
    return localtime_s(&out, &t) == 0;
}

bool nameMatches(std::string_view pattern, std::string_view name) {
    return PathMatchSpecW(wide(name).c_str(), wide(pattern).c_str());
}

void* allocatePages(std::size_t bytes) {
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    return p;
}

void releasePages(void* p, std::size_t) noexcept {
    if (p) VirtualFree(p, 0, MEM_RELEASE);
}

bool mapFile(std::string_view name, const void*& map, std::size_t& size, bool& isFile) {
    map = nullptr;
    size = 0;
    isFile = false;
    HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length{};
    isFile = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length);
    bool mapped = isFile && length.QuadPart == 0;
    if (isFile && length.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping) {
            map = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(mapping);
            if (map) {
                size = static_cast<std::size_t>(length.QuadPart);
                mapped = true;
            }
        }
    }
    CloseHandle(file);
    return mapped;
}

void unmapFile(const void* map, std::size_t) noexcept {
    if (map) UnmapViewOfFile(map);
}

} // namespace tuk::platform
