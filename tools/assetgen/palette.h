#pragma once
// The one fixed palette every picture is drawn in: a dark outline, a
// translucent shadow and short ramps per material, dark to light. Light comes
// from the top left, so the lighter end of a ramp faces up and left.
#include <array>
#include <cstdint>
#include <string_view>

namespace assetgen {

using Argb = uint32_t;  // 0xAARRGGBB, not premultiplied

constexpr Argb kClear = 0x00000000;
constexpr Argb kOutline = 0xFF1A1320;
constexpr Argb kShadow = 0x601A1320;
constexpr Argb kBlack = 0xFF0A0806;

// Four steps: shadow, base, lit, highlight.
struct Ramp {
  std::array<Argb, 4> c;
  Argb operator[](int i) const { return c[static_cast<size_t>(i < 0 ? 0 : i > 3 ? 3 : i)]; }
  Argb dark() const { return c[0]; }
  Argb base() const { return c[1]; }
  Argb lit() const { return c[2]; }
  Argb high() const { return c[3]; }
};

// 11 ramps of four plus outline, shadow and black: 47 entries, several shared.
namespace ramp {
constexpr Ramp stone{{0xFF3B3A4A, 0xFF5E5D6E, 0xFF8A8A98, 0xFFB9B9C2}};
constexpr Ramp wood{{0xFF3E2618, 0xFF6B4226, 0xFF92603A, 0xFFB98A55}};
constexpr Ramp leaf{{0xFF1E3A24, 0xFF2F6232, 0xFF4E8F3A, 0xFF86B84A}};
constexpr Ramp sand{{0xFF8A6A3E, 0xFFB9955A, 0xFFD9BD7E, 0xFFEEDCA8}};
constexpr Ramp ember{{0xFF6A1C1C, 0xFFB03A24, 0xFFE2702E, 0xFFFFC25A}};
constexpr Ramp gold{{0xFF7A5418, 0xFFB98A2A, 0xFFE2BE48, 0xFFFFF0A0}};
constexpr Ramp sea{{0xFF1C2E5A, 0xFF2E5A96, 0xFF4E8ACB, 0xFF9CCBEE}};
constexpr Ramp frost{{0xFF4E7A96, 0xFF86B2CB, 0xFFBBDDEB, 0xFFF2FAFF}};
constexpr Ramp arcane{{0xFF34204E, 0xFF5C3A86, 0xFF8E5CC0, 0xFFC49CEE}};
constexpr Ramp bone{{0xFF7A6E5E, 0xFFADA18A, 0xFFD6CCB4, 0xFFF6F0E2}};
constexpr Ramp flesh{{0xFF8A4E3A, 0xFFC27A5A, 0xFFE8A888, 0xFFF8D0B4}};
// Derived shades that reuse entries above, so the count stays small.
constexpr Ramp moss{{leaf.c[0], leaf.c[1], sand.c[0], leaf.c[2]}};
constexpr Ramp rust{{wood.c[0], ember.c[0], ember.c[1], sand.c[1]}};
constexpr Ramp copper{{ember.c[0], ember.c[1], ember.c[2], gold.c[3]}};
constexpr Ramp steel{{stone.c[0], stone.c[2], stone.c[3], frost.c[3]}};
constexpr Ramp royal{{sea.c[0], sea.c[1], frost.c[1], frost.c[3]}};
constexpr Ramp jade{{leaf.c[1], leaf.c[2], leaf.c[3], bone.c[3]}};
constexpr Ramp emerald{{leaf.c[0], leaf.c[1], leaf.c[2], leaf.c[3]}};
constexpr Ramp teal{{sea.c[0], leaf.c[1], sea.c[2], frost.c[2]}};
constexpr Ramp rose{{arcane.c[0], ember.c[0], ember.c[1], flesh.c[2]}};
constexpr Ramp night{{kOutline, stone.c[0], arcane.c[0], arcane.c[1]}};
constexpr Ramp ash{{kOutline, stone.c[0], stone.c[1], stone.c[2]}};
constexpr Ramp dirt{{wood.c[0], wood.c[1], wood.c[2], sand.c[1]}};
}  // namespace ramp

// The material ramp of a weapon or armour tier 0..7 (wood to emerald).
const Ramp& tierRamp(int tier);
// A ramp named by a word in a path ("crystal", "lava", "snow", ...); `fallback` when none matches.
const Ramp& rampForWords(std::string_view text, const Ramp& fallback);

constexpr uint8_t alphaOf(Argb c) { return static_cast<uint8_t>(c >> 24); }
constexpr Argb withAlpha(Argb c, uint8_t a) { return (c & 0x00FFFFFFu) | (Argb(a) << 24); }

}  // namespace assetgen
