// A small bitmap font for text drawn over the picture.
#pragma once

#include <cstdint>

constexpr int overlay_font_width = 6;    // pixels per glyph, spacing included
constexpr int overlay_font_height = 10;  // pixels per line, spacing included
constexpr int overlay_font_first = 32;   // the glyph of ' '
constexpr int overlay_font_glyphs = 95;  // ' ' .. '~'

extern const uint8_t overlay_font[overlay_font_glyphs][overlay_font_height];
