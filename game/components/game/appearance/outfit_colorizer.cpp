/*
 * Recolouring makes two passes over raw RGBA: with a region mask, the first averages each region's
 * visible pixels into a base colour; the second shifts the pixels of each chosen region by their
 * difference from its base. On a cache miss recolorCached loads the mask and hands it to
 * recolorImage, which unpacks the sheet for recolorRgba. Input that can't be recoloured comes back
 * unchanged rather than as an error. The cache and the recolour counter are the state shared
 * between calls.
 */
#include "components/game/appearance/outfit_colorizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "assets/image_assets.h"
#include "platform/gfx/codec.h"

namespace vorthune {

namespace {

// A key's index is its region's numeric value, since _regionForMaskPixel casts it straight to
// OutfitColorRegion, so this order and the enum's must change together.
constexpr uint32_t kMaskKeys[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
// Same index order as the mask keys. These are the bases when there is no mask, and for a region
// with no visible pixels under the mask.
constexpr OutfitHsv kDefaultBases[6] = {{42.0, 0.68, 0.78}, {20.0, 0.42, 0.78}, {44.0, 0.82, 0.82},
                                        {132.0, 0.62, 0.58}, {300.0, 0.25, 0.09}, {26.0, 0.57, 0.33}};

// Hues are summed as unit vectors because degrees wrap: 350 and 10 average to 0 here, where a
// plain mean would give 180.
struct HsvAccumulator {
  double cosSum = 0, sinSum = 0, sSum = 0, vSum = 0;
  int64_t pixels = 0, hues = 0;
  void add(const OutfitHsv& c) {
    sSum += c.s, vSum += c.v, ++pixels;
    // The hue of a near-grey pixel is unstable, so such pixels count towards saturation and value
    // only.
    if (c.s >= 0.08) {
      const double rad = c.h * std::numbers::pi / 180.0;
      cosSum += std::cos(rad), sinSum += std::sin(rad), ++hues;
    }
  }
  OutfitHsv average(const OutfitHsv& fallback) const {
    if (pixels == 0) return fallback;
    OutfitHsv out;
    // A region of greys alone takes the fallback's hue but keeps its own measured saturation and
    // value.
    if (hues == 0) {
      out.h = fallback.h;
    } else {
      out.h = std::atan2(sinSum, cosSum) * 180.0 / std::numbers::pi;
      if (out.h < 0) out.h += 360;
    }
    // The floor bounds the ratios in _recolorPixel: with a base of 0.08 a pixel's factor is at
    // most 1 / 0.08 = 12.5.
    out.s = std::clamp(sSum / double(pixels), 0.08, 1.0);
    out.v = std::clamp(vSum / double(pixels), 0.08, 1.0);
    return out;
  }
};

// Rises only when recolorImage gets past its checks, so cache hits don't count, and clearCache
// doesn't reset it.
int64_t g_recolors = 0;

}  // namespace

OutfitHsv OutfitColorizer::defaultBase(OutfitColorRegion region) { return kDefaultBases[size_t(region)]; }

bool OutfitColorizer::supports(const CharacterPieceAppearance& look) {
  return CharacterPieceCatalog::isColorizableAppearance(look.bodyId, look.faceId, look.hairId);
}

bool OutfitColorizer::hasColors(const CharacterPieceAppearance& look) {
  for (OutfitColorRegion r : kOutfitColorRegions)
    if (regionColor(look, r)) return true;
  return false;
}

std::string OutfitColorizer::cacheKey(const CharacterPieceAppearance& look) {
  std::string key = "regions-v4|" + look.bodyId + "|" + look.faceId + "|" + look.hairId;
  for (OutfitColorRegion r : kOutfitColorRegions) {
    // The bar is added for an unset colour too, which keeps positions fixed: 255 in the second
    // region alone reads "||255", and a chosen black reads "0", not an empty field.
    key += "|";
    if (auto c = regionColor(look, r)) key += std::to_string(*c);
  }
  return key + "|" + std::to_string(look.hairStyle) + "|" + std::to_string(look.faceStyle);
}

std::map<std::string, engine::gfx::Image>& OutfitColorizer::_cache() {
  static std::map<std::string, engine::gfx::Image> cache;
  return cache;
}

int64_t OutfitColorizer::recolorCount() { return g_recolors; }
size_t OutfitColorizer::cacheSize() { return _cache().size(); }

engine::gfx::Image OutfitColorizer::recolorCached(const CharacterPieceAppearance& look, const std::string& sheetPath,
                                                  const engine::gfx::Image& sheet) {
  if (!supports(look) || !hasColors(look) || !sheet) return sheet;
  const std::string key = sheetPath + "|" + cacheKey(look);
  auto& cache = _cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  engine::gfx::Image out = recolorImage(sheet, look, loadRegionMask(sheetPath, sheet.height(), sheet.width()));
  // Stored even when no mask was usable, so the mask isn't looked for again under this key until
  // clearCache.
  cache.emplace(key, out);
  return out;
}

std::optional<std::string> OutfitColorizer::maskPathFor(const std::string& sheetPath) {
  // Only the length of this tail is used, so a matching asset path has to end in it:
  // "a_outfit_animation.png" becomes "a_outfit_regions.png".
  constexpr std::string_view tail = "_outfit_animation.png";
  for (const auto& set : CharacterPieceCatalog::all())
    if (CharacterPieceCatalog::isColorizable(set.id) && set.outfitAsset() == sheetPath)
      return sheetPath.substr(0, sheetPath.size() - tail.size()) + "_outfit_regions.png";
  for (const auto& set : CharacterPieceCatalog::ragdolls())
    if (set.outfitAsset() == sheetPath) return sheetPath.substr(0, sheetPath.size() - tail.size()) + "_outfit_regions.png";
  return RagdollLooks::regionsAsset(sheetPath);
}

std::optional<RgbaPixels> OutfitColorizer::loadRegionMask(const std::string& sheetPath, int height, int width) {
  const auto maskPath = maskPathFor(sheetPath);
  if (!maskPath) return std::nullopt;
  try {
    // Decoded straight from the bundle: masks are read once per look and
    // never drawn, so they stay out of the shared image cache.
    const auto bytes = ImageAssets::assets().readBytes(ImageAssets::bundle(*maskPath));
    const engine::gfx::Image mask = engine::gfx::decodeImage(bytes);
    // Mask and sheet are read at the same byte offsets, so another size would pair pixels with the
    // wrong regions.
    if (mask.width() != width || mask.height() != height) return std::nullopt;
    return mask.toRgba();
  } catch (...) {
    // A mask that can't be read or decoded counts as none, and _regionForPixel then picks the
    // regions.
    return std::nullopt;
  }
}

engine::gfx::Image OutfitColorizer::recolorImage(const engine::gfx::Image& sheet, const CharacterPieceAppearance& look,
                                                 const std::optional<RgbaPixels>& mask) {
  if (!sheet || !supports(look) || !hasColors(look)) return sheet;
  const RgbaPixels src = sheet.toRgba();
  if (src.size() != size_t(sheet.width()) * size_t(sheet.height()) * 4) return sheet;
  ++g_recolors;
  const RgbaPixels out = recolorRgba(src, look, sheet.height(), mask, sheet.width());
  return engine::gfx::Image::fromRgba(out, sheet.width(), sheet.height());
}

std::optional<OutfitColorRegion> OutfitColorizer::_regionForMaskPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (a == 0) return std::nullopt;
  const uint32_t rgb = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
  // The match is exact: a blended edge pixel such as 0xFE0000 belongs to no region and keeps its
  // colour.
  for (size_t i = 0; i < 6; ++i)
    if (kMaskKeys[i] == rgb) return OutfitColorRegion(i);
  return std::nullopt;
}

std::optional<OutfitColorRegion> OutfitColorizer::_regionForPixel(OutfitHsv c, int y, int height) {
  // Dark outlines and greys stay unpainted. The tests below run in order and can yield only robe,
  // skin, hair or decal, so the other two regions need a mask.
  if (c.v < 0.12 || c.s < 0.08) return std::nullopt;
  const bool warm = c.h <= 68 || c.h >= 350;
  if (c.h >= 72 && c.h <= 190 && c.s >= 0.16) return OutfitColorRegion::robe;
  // Skin is tested before hair because their hues overlap: hue 20, saturation 0.42 is skin at
  // value 0.78, but at 0.30 it falls through to the next test.
  if (warm && c.h <= 35 && c.s >= 0.12 && c.v >= 0.32) return OutfitColorRegion::skin;
  // The split is at half the height passed in, which is the whole sheet's: of 100 rows, row 49 is
  // hair and row 50 decal.
  if (warm && c.s >= 0.22) return double(y) < double(height) / 2.0 ? OutfitColorRegion::hair : OutfitColorRegion::decal;
  return std::nullopt;
}

OutfitHsv OutfitColorizer::_rgbToHsv(int r8, int g8, int b8) {
  const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  OutfitHsv out;
  if (d != 0) {
    if (mx == r) {
      // fmod keeps the sign, so reds leaning to blue come out negative: (255, 0, 128) gives about
      // -0.5, wrapped to 5.5, or hue 330.
      double t = std::fmod((g - b) / d, 6.0);
      if (t < 0) t += 6;
      out.h = 60 * t;
    } else if (mx == g) {
      out.h = 60 * ((b - r) / d + 2);
    } else {
      out.h = 60 * ((r - g) / d + 4);
    }
    if (out.h < 0) out.h += 360;
  }
  out.s = mx == 0 ? 0 : d / mx;
  out.v = mx;
  return out;
}

void OutfitColorizer::_hsvToRgb(OutfitHsv c, int& r, int& g, int& b) {
  // The glow colours in weapon_upgrade_glow.cpp go through this conversion too, so a change here
  // shifts them as well.
  const int64_t rgb = rgbFromHsv(c.h, c.s, c.v);
  r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
}

// For base (20, 0.42, 0.78), pixel (30, 0.21, 0.39) and chosen (200, 0.8, 0.6), the hue offset is
// 10 and both ratios are 0.5, giving (210, 0.4, 0.3).
void OutfitColorizer::_recolorPixel(OutfitHsv base, int& r, int& g, int& b, int64_t chosen) {
  const OutfitHsv src = _rgbToHsv(r, g, b);
  const OutfitHsv tgt = _rgbToHsv(int((chosen >> 16) & 0xFF), int((chosen >> 8) & 0xFF), int(chosen & 0xFF));
  double dh = src.h - base.h;
  // Takes the short way round the circle: pixel 350 against base 10 is 340, which becomes -20.
  if (dh > 180) dh -= 360;
  if (dh < -180) dh += 360;
  OutfitHsv out;
  out.h = std::fmod(tgt.h + dh, 360.0);
  if (out.h < 0) out.h += 360;
  // Bases never have zero saturation or value (the averages clamp at 0.08).
  out.s = std::clamp(base.s > 0 ? tgt.s * src.s / base.s : tgt.s, 0.0, 1.0);
  out.v = std::clamp(base.v > 0 ? tgt.v * src.v / base.v : tgt.v, 0.0, 1.0);
  _hsvToRgb(out, r, g, b);
}

RgbaPixels OutfitColorizer::recolorRgba(const RgbaPixels& source, const CharacterPieceAppearance& look, int height,
                                        const std::optional<RgbaPixels>& maskIn, int width) {
  RgbaPixels out = source;
  if (!supports(look) || !hasColors(look) || width <= 0 || height <= 0) return out;
  // Bounded by both the buffer and the stated size, so neither a short buffer nor a trailing
  // partial pixel is read past its end.
  const size_t n = std::min(source.size() / 4, size_t(width) * size_t(height));
  const RgbaPixels* mask = maskIn && maskIn->size() == source.size() ? &*maskIn : nullptr;

  std::array<OutfitHsv, 6> bases;
  for (size_t i = 0; i < 6; ++i) bases[i] = kDefaultBases[i];
  if (mask) {
    std::array<HsvAccumulator, 6> acc;
    for (size_t i = 0; i < n; ++i) {
      const size_t p = i * 4;
      const auto region = _regionForMaskPixel((*mask)[p], (*mask)[p + 1], (*mask)[p + 2], (*mask)[p + 3]);
      // Colour bytes hidden under zero alpha would skew the average, so only visible pixels count.
      if (region && source[p + 3] != 0) acc[size_t(*region)].add(_rgbToHsv(source[p], source[p + 1], source[p + 2]));
    }
    for (size_t i = 0; i < 6; ++i) bases[i] = acc[i].average(kDefaultBases[i]);
  }
  std::array<std::optional<int64_t>, 6> chosen;
  for (OutfitColorRegion r : kOutfitColorRegions) chosen[size_t(r)] = regionColor(look, r);

  for (size_t i = 0; i < n; ++i) {
    const size_t p = i * 4;
    if (source[p + 3] == 0) continue;
    std::optional<OutfitColorRegion> region;
    // With a mask, a pixel it doesn't key stays as it is; the heuristic never fills in for single
    // pixels.
    if (mask) region = _regionForMaskPixel((*mask)[p], (*mask)[p + 1], (*mask)[p + 2], (*mask)[p + 3]);
    else region = _regionForPixel(_rgbToHsv(source[p], source[p + 1], source[p + 2]), int(i / size_t(width)), height);
    if (!region || !chosen[size_t(*region)]) continue;
    int r = source[p], g = source[p + 1], b = source[p + 2];
    _recolorPixel(bases[size_t(*region)], r, g, b, *chosen[size_t(*region)]);
    // Alpha is left as copied from the source, so the sheet's outline and soft edges don't change.
    out[p] = uint8_t(r), out[p + 1] = uint8_t(g), out[p + 2] = uint8_t(b);
  }
  return out;
}

}  // namespace vorthune
