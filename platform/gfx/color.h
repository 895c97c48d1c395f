#pragma once
// 32-bit ARGB colours (straight alpha), as 0xAARRGGBB.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::gfx {

struct Color {
  uint32_t value = 0xFF000000;
  constexpr Color() = default;
  constexpr Color(uint32_t argb) : value(argb) {}  // NOLINT: colours read best as 0xAARRGGBB literals
  static constexpr Color fromARGB(int a, int r, int g, int b) {
    return Color((uint32_t(a & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) |
                 uint32_t(b & 0xFF));
  }
  // Opacity 0..1 is rounded to the nearest byte.
  static Color fromRGBO(int r, int g, int b, double opacity) {
    return fromARGB(alphaByte(opacity), r, g, b);
  }
  static constexpr Color transparent() { return Color(0); }
  static constexpr Color black() { return Color(0xFF000000); }
  static constexpr Color white() { return Color(0xFFFFFFFF); }

  constexpr int alpha() const { return int(value >> 24); }
  constexpr int red() const { return int((value >> 16) & 0xFF); }
  constexpr int green() const { return int((value >> 8) & 0xFF); }
  constexpr int blue() const { return int(value & 0xFF); }
  constexpr double opacity() const { return alpha() / 255.0; }
  constexpr bool operator==(const Color&) const = default;

  constexpr Color withAlpha(int a) const { return Color((value & 0x00FFFFFF) | (uint32_t(a & 0xFF) << 24)); }
  Color withOpacity(double o) const { return withAlpha(alphaByte(o)); }

  // The premultiplied form as stored in pixels (0xAARRGGBB, channels scaled by alpha).
  constexpr uint32_t premultiplied() const {
    uint32_t a = value >> 24;
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (m((value >> 16) & 0xFF) << 16) | (m((value >> 8) & 0xFF) << 8) | m(value & 0xFF);
  }

  static int alphaByte(double opacity) {
    if (!(opacity > 0)) return 0;
    if (opacity >= 1) return 255;
    return int(std::lround(opacity * 255.0));
  }
  // Linear blend channel by channel, t clamped to 0..1.
  static Color lerp(Color a, Color b, double t);
};

}  // namespace engine::gfx
