#include "delivery/message_id.h"

#include "common/text.h"

#include <cstdio>
#include <random>

namespace tuk {

namespace {

constexpr const char* kFallbackDomain = "tuk-spoolmanager.invalid";

std::string hex16(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// FNV-1a, 64 bits.
uint64_t nameHash(std::string_view s) {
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
    std::snprintf(millis, sizeof millis, "%03d", now.millisecond % 1000);
    return "<" + formatDateTime(now, "yyyyMMddhhmmss") + "." + millis + "." + hex16(nameHash(file)) + "." +
           hex16(random) + "@" + messageIdDomain(sender) + ">";
}

std::string makeMessageId(std::string_view sender, const DateTime& now, std::string_view file) {
    std::random_device device;
    const uint64_t random = (static_cast<uint64_t>(device()) << 32) ^ device();
    return makeMessageId(sender, now, file, random);
}

} // namespace tuk
