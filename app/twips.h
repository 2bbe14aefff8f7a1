#pragma once
// Screen measures are designed in twips; at 96 dots per inch a pixel is 15 twips.

#include <QtGlobal>

namespace tuk::ui {

inline constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int twips(int pixels) {
    return pixels * kTwipsPerPixel;
}

} // namespace tuk::ui
