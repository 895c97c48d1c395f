#pragma once
// Image codec: PNG and WebP in, PNG out.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/runtime/future.h"

namespace engine::gfx {

struct ImageDecodeError : std::runtime_error {
  explicit ImageDecodeError(const std::string& what) : std::runtime_error(what) {}
};

// Decodes PNG or WebP (the first frame of an animation). With a target width
// the image is resized to it, keeping the aspect. Throws ImageDecodeError.
Image decodeImage(std::span<const uint8_t> bytes, std::optional<int> targetWidth = {});
// The same, delivered through a future (errors as ImageDecodeError).
Future<Image> decodeImageAsync(std::vector<uint8_t> bytes, std::optional<int> targetWidth = {});
std::vector<uint8_t> encodePng(const Image& image);
Image cropImage(const Image& image, const IRect& r);
// Resizes with smooth (box-filtered) sampling.
Image resizeImage(const Image& image, int width, int height, bool smooth = true);

}  // namespace engine::gfx
