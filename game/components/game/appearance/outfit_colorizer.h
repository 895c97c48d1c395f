#pragma once
// Repaints the six regions of a full-outfit sheet in a look's colours while
// keeping the sheet's shading: each pixel keeps its hue offset, saturation
// and brightness ratios to its region's base colour. Regions come from the
// sheet's region mask, or from a colour heuristic without a usable one.
// Results are kept for the run, keyed by sheet path and whole look.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "sim/protocol/character_piece_catalog.h"

namespace vorthune {

using RgbaPixels = std::vector<uint8_t>;

struct OutfitHsv {
  double h = 0, s = 0, v = 0;  // degrees 0..360, 0..1, 0..1
};

class OutfitColorizer {
 public:
  static bool supports(const CharacterPieceAppearance& look);
  static bool hasColors(const CharacterPieceAppearance& look);
  static std::string cacheKey(const CharacterPieceAppearance& look);

  // The sheet itself (same handle) when the look has nothing to recolour;
  // otherwise its recoloured copy, made once per sheet and look.
  static engine::gfx::Image recolorCached(const CharacterPieceAppearance& look, const std::string& sheetPath,
                                          const engine::gfx::Image& sheet);
  // The mask's raw RGBA when one exists for the sheet at exactly its size.
  static std::optional<RgbaPixels> loadRegionMask(const std::string& sheetPath, int height, int width);
  static engine::gfx::Image recolorImage(const engine::gfx::Image& sheet, const CharacterPieceAppearance& look,
                                         const std::optional<RgbaPixels>& mask);
  static RgbaPixels recolorRgba(const RgbaPixels& source, const CharacterPieceAppearance& look, int height,
                                const std::optional<RgbaPixels>& mask, int width);

  // The mask path of a colourisable base sheet or a ragdoll style sheet.
  static std::optional<std::string> maskPathFor(const std::string& sheetPath);

  static std::optional<OutfitColorRegion> _regionForMaskPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  static std::optional<OutfitColorRegion> _regionForPixel(OutfitHsv hsv, int y, int height);
  static OutfitHsv _rgbToHsv(int r, int g, int b);
  static void _hsvToRgb(OutfitHsv hsv, int& r, int& g, int& b);
  static void _recolorPixel(OutfitHsv base, int& r, int& g, int& b, int64_t chosen);
  static OutfitHsv defaultBase(OutfitColorRegion region);

  // How many recolours ran (each distinct sheet and look once).
  static int64_t recolorCount();
  static size_t cacheSize();
  static void clearCache() { _cache().clear(); }

 private:
  static std::map<std::string, engine::gfx::Image>& _cache();
};

}  // namespace vorthune
