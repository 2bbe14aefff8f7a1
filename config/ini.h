#pragma once
// INI files as the settings of the program use them: section and key names matched without regard to case,
// values with the blanks around them and one pair of enclosing quotes removed, at most 1023 characters,
// empty text for anything missing. Windows-1252, CR LF.

#include <string>
#include <string_view>
#include <vector>

namespace tuk {

class Operator;

// One file read into memory once; lookups do not touch the disk.
class IniReader {
public:
    IniReader() = default;
    explicit IniReader(std::string_view fileName); // a missing or unreadable file reads as empty

    std::string read(std::string_view section, std::string_view key) const;
    bool loaded() const { return loaded_; }

private:
    struct Entry {
        std::string section, key, value;
    };
    std::vector<Entry> entries_;
    bool loaded_ = false;
};

inline constexpr size_t kIniValueMax = 1023;

// `iniREAD`: reads one key of `file`; with `show` the value is shown between bars (a check aid).
std::string iniREAD(std::string_view file, std::string_view section, std::string_view key, bool show,
                    Operator* op);

// `iniWRITE`: creates the file, section and key when missing and keeps every other line as it was.
// Returns false when the file cannot be written (the setting is then simply not stored).
bool iniWRITE(std::string_view section, std::string_view key, std::string_view value, std::string_view file);

// The value part of a "key=value" line as the reader returns it.
std::string iniCleanValue(std::string_view raw);

} // namespace tuk
