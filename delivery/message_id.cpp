/*
 * Makes, normalizes and reads back Message-IDs. makeMessageId joins the clock to the millisecond,
 * a hash of the file name and a random number, with a domain taken from the sender or a reserved
 * ".invalid" domain when none is usable. messageIdKey reduces an ID to the form used for
 * comparison, and messageIdTime parses that key to recover the moment written at its start,
 * refusing any ID not in that layout.
 */
#include "delivery/message_id.h"

#include "common/text.h"

#include <cstdio>
#include <random>

namespace tuk {

namespace {

// ".invalid" is a reserved top-level name, so the fallback cannot match a real domain.
constexpr const char* kFallbackDomain = "tuk-spoolmanager.invalid";

std::string hex16(uint64_t v) {
    char buf[17];
    // Zero-padded to 16 digits so each field has a fixed width; the buffer holds those and the
    // terminator.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// FNV-1a, 64 bits.
uint64_t nameHash(std::string_view s) {
    // Each byte is XORed in, then the value is multiplied, wrapping around in 64 bits.
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

bool domainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace

std::string messageIdDomain(std::string_view sender) {
    std::string_view address = trimView(sender);
    const size_t open = address.rfind('<');
    if (open != std::string_view::npos) {
        const size_t close = address.find('>', open);
        address = address.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
    }
    const size_t at = address.rfind('@');
    if (at == std::string_view::npos) return kFallbackDomain;
    std::string domain;
    for (char c : address.substr(at + 1))
        domain += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    bool usable = !domain.empty() && domain.front() != '.' && domain.back() != '.' &&
                  domain.find("..") == std::string::npos;
    for (char c : domain)
        usable = usable && domainChar(c);
    return usable ? domain : kFallbackDomain;
}

std::string makeMessageId(std::string_view sender, const DateTime& now, std::string_view file,
                          uint64_t random) {
    char millis[16];
    // The remainder keeps the field at three digits, which messageIdTime relies on when it expects
    // a dot at index 18.
    std::snprintf(millis, sizeof millis, "%03d", now.millisecond % 1000);
    return "<" + formatDateTime(now, "yyyyMMddhhmmss") + "." + millis + "." + hex16(nameHash(file)) + "." +
           hex16(random) + "@" + messageIdDomain(sender) + ">";
}

std::string messageIdKey(std::string_view id) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto trimmed = [&](std::string_view s) {
        while (!s.empty() && blank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && blank(s.back()))
            s.remove_suffix(1);
        return s;
    };
    id = trimmed(id);
    // One pair of angle brackets is removed, with the blanks inside it; only the part after the
    // last "@" is lowered, so the left side keeps its case.
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = trimmed(id.substr(1, id.size() - 2));
    std::string key(id);
    const size_t at = key.rfind('@');
    if (at != std::string::npos)
        for (size_t i = at + 1; i < key.size(); ++i)
            if (key[i] >= 'A' && key[i] <= 'Z') key[i] = static_cast<char>(key[i] - 'A' + 'a');
    return key;
}

bool messageIdTime(std::string_view id, DateTime& out) {
    const std::string key = messageIdKey(id);
    // "yyyyMMddhhmmss.mmm." at the start.
    if (key.size() < 19 || key[14] != '.' || key[18] != '.') return false;
    int v[7] = {};
    const int widths[7] = {4, 2, 2, 2, 2, 2, 3};
    size_t at = 0;
    for (int f = 0; f < 7; ++f) {
        if (f == 6) at = 15;
        for (int i = 0; i < widths[f]; ++i, ++at) {
            if (key[at] < '0' || key[at] > '9') return false;
            v[f] = v[f] * 10 + (key[at] - '0');
        }
    }
    DateTime day;
    // The calendar date is judged by parseDayMonthYear on a day/month/year text; hours, minutes
    // and seconds are range-checked here.
    const std::string dayText =
        std::to_string(v[2]) + "/" + std::to_string(v[1]) + "/" + std::to_string(v[0]);
    if (!parseDayMonthYear(dayText, day) || v[3] > 23 || v[4] > 59 || v[5] > 59) return false;
    out = DateTime{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    return true;
}

std::string makeMessageId(std::string_view sender, const DateTime& now, std::string_view file) {
    std::random_device device;
    // Two draws from std::random_device are combined, the first shifted into the upper half.
    const uint64_t random = (static_cast<uint64_t>(device()) << 32) ^ device();
    return makeMessageId(sender, now, file, random);
}

} // namespace tuk
