#pragma once
// The benchmark documents drawn with the project's writer.

#include <string>

namespace tuk::bench {

// One one-page letter per call; false when the file was not written.
bool tukLetter(const std::string& path, const std::string& letterhead);
// One document of the given number of listing pages.
bool tukListing(const std::string& path, const std::string& letterhead, int pages);

} // namespace tuk::bench
