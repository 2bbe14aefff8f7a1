#include "delivery/mail_address.h"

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

} // namespace tuk
