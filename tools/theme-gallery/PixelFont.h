// A tiny built-in 5 x 7 pixel font, with one row below for descenders, for labels on
// generated pictures.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/graphics/Graphics.h"

using namespace ky;

namespace pixel_font {

constexpr std::int32_t kGlyphWidth = 5;
constexpr std::int32_t kGlyphHeight = 8;  // seven rows and a descender row
constexpr std::int32_t kAdvance = 6;      // glyph plus one pixel of spacing

// Width in pixels of text drawn at the given scale (no trailing spacing).
std::int32_t TextWidth(std::string_view text, std::int32_t scale = 1);

// Draws printable ASCII with its top-left corner at (x, y) in surface coordinates, each font
// pixel a scale x scale square, clipped to the surface. Characters without a glyph show as '?'.
void DrawText(TSurface& surface, std::int32_t x, std::int32_t y, std::string_view text, TPixel color,
              std::int32_t scale = 1);

}  // namespace pixel_font
