#include "delivery/mail_address.h"

#include "common/text.h"

namespace tuk {

bool isMailAddress(std::string_view a) {
    if (a.empty() || a.size() > kMaxMailAddress) return false;
    for (char c : a) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || u == 0xA0) return false; // blanks, the non-breaking one, controls
    }
    const size_t at = a.find('@');
    if (at == std::string_view::npos || at == 0 || a.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view domain = a.substr(at + 1);
    if (domain.find('.') == std::string_view::npos) return false;
    // Every part of the domain has a character: no dot first, last or twice in a row.
    return domain.front() != '.' && domain.back() != '.' && domain.find("..") == std::string_view::npos;
}

std::string mailboxAddress(std::string_view sender) {
    const std::string_view t = trimView(sender);
    const size_t open = t.rfind('<');
    if (open == std::string_view::npos) return std::string(t);
    const size_t close = t.find('>', open);
    return trim(t.substr(open + 1, close == std::string_view::npos ? close : close - open - 1));
}

std::string mailboxName(std::string_view sender) {
    const std::string_view t = trimView(sender);
    const size_t open = t.rfind('<');
    if (open == std::string_view::npos) return {};
    std::string_view name = trimView(t.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = trimView(name.substr(1, name.size() - 2));
    return std::string(name);
}

} // namespace tuk
