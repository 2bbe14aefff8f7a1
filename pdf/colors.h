#pragma once
// Colours as the caller writes them, turned into the writer's internal colour text:
// "#r g b", "@c m y k" or "%gray" with components 0..1.

#include <string>
#include <string_view>

namespace tuk::pdf {

// Accepts a number (0xBBGGRR), "#RRGGBB", "%percent", "@c;m;y;k", "@r;g;b" or a colour name
// (text before an optional "|"). Unknown names give an empty colour (no colour).
std::string parseColor(std::string_view colourText);

} // namespace tuk::pdf
