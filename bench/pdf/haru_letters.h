#pragma once
// The same benchmark documents drawn with libharu, for comparison.

#include <string>

namespace tuk::bench {

bool haruLetter(const std::string& path, const std::string& letterhead);
bool haruListing(const std::string& path, const std::string& letterhead, int pages);

} // namespace tuk::bench
