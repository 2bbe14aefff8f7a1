#pragma once
// A group of settings read from one INI file, each key with its default and the rule by which a value
// read from the file replaces that default. Kept in reading order, looked up by key name.

#include "common/format.h"

#include <string>
#include <string_view>
#include <vector>

namespace tuk {

class IniReader;

enum class SettingRule {
    Picture, // file relative to the program folder: used when it exists, else the default (also made full)
    Text,    // a non-empty value replaces the default
    Number,  // a regional number replaces the default, converted up to the first non-numeric character
    Step,    // as Number, and only when greater than zero
    Flag,    // on only when the value is exactly "1"
    Folder,  // an existing folder (one trailing separator) replaces the default folder; missing gives empty
};

// A number setting beyond this magnitude (millimetres, points) lies outside any page and takes its default.
inline constexpr float kSettingNumberLimit = 10000;

struct Setting {
    std::string section;
    std::string key;
    SettingRule rule;
    std::string defaultText; // for Number and Step: the default as a number text ("2.75")
    std::string text;        // resolved value (full path for Picture, folder with separator for Folder)
    float number = 0;        // resolved value of Number and Step
    bool flag = false;       // resolved value of Flag
};

struct SettingsEnv {
    std::string appPath;       // program folder, ending with the separator
    std::string desktopFolder; // default of Folder settings (no trailing separator; may be empty)
    Regional regional;
};

class SettingsGroup {
public:
    explicit SettingsGroup(std::string fileName) : fileName_(std::move(fileName)) {}

    void add(std::string_view section, std::string_view key, SettingRule rule,
             std::string_view defaultText = {});

    // Resets every setting to its default, then applies the values of the file in reading order.
    void read(const IniReader& ini, const SettingsEnv& env);
    // Resets every setting to its default (no file).
    void reset(const SettingsEnv& env);

    // Lookups by key name (case-insensitive); an unknown key is a programming error and throws.
    const std::string& text(std::string_view key) const;
    float number(std::string_view key) const;
    bool flag(std::string_view key) const;
    Setting& at(std::string_view key);
    const Setting& at(std::string_view key) const;
    // For groups where one key name recurs in several sections.
    Setting& at(std::string_view section, std::string_view key);
    const Setting& at(std::string_view section, std::string_view key) const;
    bool has(std::string_view key) const;
    bool empty() const { return settings_.empty(); }

    const std::string& fileName() const { return fileName_; }
    const std::vector<Setting>& all() const { return settings_; }

    // "File.Section.Key=value" lines in reading order, File being the file name without ".ini".
    std::vector<std::string> describe() const;

private:
    void applyDefault(Setting& s, const SettingsEnv& env) const;
    void applyValue(Setting& s, const std::string& value, const SettingsEnv& env) const;

    std::string fileName_;
    std::vector<Setting> settings_;
};

// The text of a resolved setting as `describe` prints it.
std::string settingValueText(const Setting& s);

} // namespace tuk
