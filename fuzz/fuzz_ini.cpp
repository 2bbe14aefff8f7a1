// The INI reader, and writing a key then reading it back. Input: a section line, a key line, a value line,
// then the file the key is written into.

#include "common/fs_name.h"
#include "config/ini.h"
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <string>

using namespace tuk;

namespace {

std::string_view takeLine(std::string_view& s) {
    const size_t end = s.find('\n');
    std::string_view line = s.substr(0, end);
    s.remove_prefix(end == std::string_view::npos ? s.size() : end + 1);
    return line;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Names the profile rules can hold: no line break, trimmed, not empty; a key has no "=" and does not start a
// comment or a section; a section name has no "]".
bool usableName(std::string_view s, bool key) {
    if (s.empty() || blank(s.front()) || blank(s.back())) return false;
    if (s.find_first_of("\r\n") != std::string_view::npos) return false;
    if (key) return s.find('=') == std::string_view::npos && s.front() != ';' && s.front() != '[';
    return s.find(']') == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string section(takeLine(in)), key(takeLine(in)), value(takeLine(in));
    const std::string file = fuzz::scratchFile("t.ini", in);

    IniReader before(file);
    (void)before.read(section, key);
    if (!usableName(section, false) || !usableName(key, true) || value.find('\r') != std::string::npos)
        return 0;

    if (!iniWRITE(section, key, value, file)) std::abort();
    if (IniReader(file).read(section, key) != iniCleanValue(value)) std::abort();
    // Written again with the value read, the file does not change.
    std::string once, twice;
    readWholeFile(file, once);
    if (!iniWRITE(section, key, IniReader(file).read(section, key), file)) std::abort();
    readWholeFile(file, twice);
    if (iniCleanValue(value) == value && once != twice) std::abort();
    return 0;
}
