/*
 * Implements a settings group. Each key starts unresolved, is reset to its default, and is then
 * overridden by a file value only when that value passes its rule. read does both steps for each
 * key in order; reset does only the first. Lookups scan the list linearly, compare names without
 * case and throw on an unknown name. describe turns the resolved values back into text lines.
 */
#include "settings.h"

#include "common/fs_name.h"
#include "common/text.h"
#include "config/file_helpers.h"
#include "config/ini.h"

#include <cmath>
#include <stdexcept>

namespace tuk {

// The resolved fields start empty, 0 and off until reset or read runs. Duplicate keys are not
// rejected, and lookups return the first one.
void SettingsGroup::add(std::string_view section, std::string_view key, SettingRule rule,
                        std::string_view def) {
    settings_.push_back(
        Setting{std::string(section), std::string(key), rule, std::string(def), {}, 0, false});
}

// All three resolved fields are cleared first, so a value from an earlier read cannot survive
// under a rule that ignores that field.
void SettingsGroup::applyDefault(Setting& s, const SettingsEnv& env) const {
    s.text.clear();
    s.number = 0;
    s.flag = false;
    switch (s.rule) {
    case SettingRule::Picture:
        // An empty default stays empty instead of becoming the bare program folder. A non-empty
        // default is made full without checking that the file exists.
        s.text = s.defaultText.empty() ? std::string() : env.appPath + nativeSeparators(s.defaultText);
        break;
    case SettingRule::Text:
        s.text = s.defaultText;
        break;
    case SettingRule::Number:
    case SettingRule::Step:
        // Takes the number at the start of the default text; "2.75" gives 2.75.
        s.number = static_cast<float>(leadingNumber(s.defaultText));
        break;
    case SettingRule::Flag:
        break;
    case SettingRule::Folder:
        // Folder settings ignore defaultText: their default always comes from env.desktopFolder.
        s.text = cartellaSLASH(env.desktopFolder);
        break;
    }
}

void SettingsGroup::applyValue(Setting& s, const std::string& value, const SettingsEnv& env) const {
    switch (s.rule) {
    case SettingRule::Picture: {
        std::string full = env.appPath + nativeSeparators(value);
        // A named file that does not exist leaves the default set by applyDefault.
        if (!value.empty() && fileESISTE(full)) s.text = full;
        break;
    }
    case SettingRule::Text:
        if (!value.empty()) s.text = value;
        break;
    case SettingRule::Number:
    case SettingRule::Step:
        // A value that is not a number in the regional format keeps the default. A Step value of 0
        // or -1 passes the limit but fails v > 0, so it keeps, for example, 2.25. A Number value
        // of 20000 exceeds the 10000 limit and keeps its default.
        if (isRegionalNumber(value, env.regional)) {
            float v = static_cast<float>(leadingNumber(value));
            // A value beyond any page (or beyond a float) is as unusable as text: the default stays.
            const bool usable = std::isfinite(v) && std::fabs(v) <= kSettingNumberLimit;
            if (usable && (s.rule == SettingRule::Number || v > 0)) s.number = v;
        }
        break;
    case SettingRule::Flag:
        // Anything but exactly "1", including an empty or missing value, turns the flag off.
        s.flag = value == "1";
        break;
    case SettingRule::Folder: {
        std::string folder = nativeSeparators(value);
        // A missing or empty folder falls back to the desktop folder.
        s.text = cartellaSLASH(!folder.empty() && cartellaESISTE(folder) ? folder : env.desktopFolder);
        break;
    }
    }
}

void SettingsGroup::reset(const SettingsEnv& env) {
    for (Setting& s : settings_)
        applyDefault(s, env);
}

void SettingsGroup::read(const IniReader& ini, const SettingsEnv& env) {
    // Each key is reset just before its value is applied, so a key the file lacks returns to its
    // default instead of keeping an older value.
    for (Setting& s : settings_) {
        applyDefault(s, env);
        applyValue(s, ini.read(s.section, s.key), env);
    }
}

bool SettingsGroup::has(std::string_view key) const {
    for (const Setting& s : settings_)
        if (equalsNoCase(s.key, key)) return true;
    return false;
}

Setting& SettingsGroup::at(std::string_view key) {
    for (Setting& s : settings_)
        if (equalsNoCase(s.key, key)) return s;
    // An unknown key throws instead of returning a dummy entry, and the message names the group's
    // file.
    throw std::logic_error("unknown setting " + std::string(key) + " in " + fileName_);
}

const Setting& SettingsGroup::at(std::string_view key) const {
    return const_cast<SettingsGroup*>(this)->at(key);
}

// Needed where a key recurs, since the single-key lookup returns only the first section's entry.
Setting& SettingsGroup::at(std::string_view section, std::string_view key) {
    for (Setting& s : settings_)
        if (equalsNoCase(s.section, section) && equalsNoCase(s.key, key)) return s;
    throw std::logic_error("unknown setting " + std::string(section) + "." + std::string(key) + " in " +
                           fileName_);
}

const Setting& SettingsGroup::at(std::string_view section, std::string_view key) const {
    return const_cast<SettingsGroup*>(this)->at(section, key);
}

const std::string& SettingsGroup::text(std::string_view key) const {
    return at(key).text;
}
float SettingsGroup::number(std::string_view key) const {
    return at(key).number;
}
bool SettingsGroup::flag(std::string_view key) const {
    return at(key).flag;
}

std::string settingValueText(const Setting& s) {
    switch (s.rule) {
    case SettingRule::Number:
    case SettingRule::Step:
        // Numbers print through floatText, so the printed value is the converted float, not the
        // text from the file.
        return floatText(s.number);
    case SettingRule::Flag:
        return s.flag ? "1" : "0";
    default:
        return s.text;
    }
}

std::vector<std::string> SettingsGroup::describe() const {
    std::string file = fileName_;
    // The suffix check ignores case, so "Opzioni.INI" becomes "Opzioni"; other names stay whole.
    if (endsWith(toLower(file), ".ini")) file.resize(file.size() - 4);
    std::vector<std::string> lines;
    for (const Setting& s : settings_)
        lines.push_back(file + "." + s.section + "." + s.key + "=" + settingValueText(s));
    return lines;
}

} // namespace tuk
