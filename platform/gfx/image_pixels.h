#pragma once
// Raw premultiplied access to an image's pixels, for code that composes small
// overlays itself and blits them (glows tinted every frame).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/image.h"

namespace engine::gfx {

// Every pixel, premultiplied (0xAARRGGBB), row after row; empty for no image.
std::vector<uint32_t> premultipliedPixels(const Image& image);
// Overwrites every pixel of an image made by `Image::create` with
// premultiplied words, row after row, and counts as a redraw (the generation
// moves on); false, and nothing written, when the span is not width x height
// long. Words must be valid premultiplied pixels (no channel above alpha).
bool writePremultiplied(Image& image, std::span<const uint32_t> pixels);
// The image's rows, its drawing finished first; none for no image.
PixelRows pixelRowsOf(const Image& image);

}  // namespace engine::gfx
