#pragma once
// A fresh folder under the system's temporary folder, removed with its contents at the end of the test.

#include <filesystem>
#include <string>
#include <string_view>

namespace tuk::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as core text (Windows-1252), ending with the separator.
    std::string folder() const;
    // Writes a file (bytes as given) below the folder and returns its full core name.
    std::string write(std::string_view relative, std::string_view bytes) const;
    std::string read(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& p);

} // namespace tuk::test
