// thumbnails.h -- where the 32 icons of a library stand on the editor's screen, for the editor
// and for glyphlib's contact sheet, which shows them at the same places
// SPDX-License-Identifier: MIT
#pragma once

namespace glyph {

// Thumbnail n = 1..32: four columns of eight, numbered down each column. (left, top) is one pixel
// left of and above the icon's first pixel; its number's text starts at number_top, two rows
// below the icon's last.
constexpr int ThumbnailLeft(int n) {
    return 10 + 70 * ((n - 1) / 8);
}
constexpr int ThumbnailTop(int n) {
    return 20 + 35 * ((n - 1) % 8);
}
constexpr int ThumbnailNumberTop(int n) {
    return ThumbnailTop(n) + 20 + 2;
}

}  // namespace glyph
