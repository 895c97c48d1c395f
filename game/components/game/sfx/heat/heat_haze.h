#pragma once
// The shimmer over scorching surface floors by day: its strength, the spell
// that swells, holds and fades once every 75 seconds, and the filter the
// map draws the ground through: the canvas's own heat shimmer, rows of the
// ground sliding sideways on waves that climb the picture.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/image_assets.h"
#include "components/game/lighting/biome_light_mood.h"
#include "components/game/sfx/screen/screen_grade.h"
#include "platform/gfx/paint.h"

namespace vorthune {

struct HeatHaze {
  static constexpr double kCycleSeconds = 75;
  // In device pixels per unit of pixel scale: the shimmer's unit (0.6),
  // how many of them its crests slide, and its wavelength (11).
  static constexpr double kUnit = 0.6, kSlideUnits = 2.5, kWaveUnits = 11;

  // 0 unless enabled under a scorch mood; else the daylight (0..1).
  static double strengthFor(const BiomeLightMood* mood, bool enabled, double daylight);
  static double spell(double time);
  // None while the haze is faint (0.01 or less). The filter is one kept
  // object rewritten each frame: draw with it before asking again.
  static std::shared_ptr<const engine::gfx::ImageFilter> filter(double strength, double pixelScale, double time);
};

// How bright a floor's ground is: the luminance of its brightest cells
// (the top 2 %, or the top 300 cells on a large floor). Very bright ground
// gets a calmer grade and soft lights.
struct GroundGlare {
  static constexpr double kBright = 0.55;
  double level = 0;
  static GroundGlare forGround(const std::vector<int64_t>& cells, const std::function<double(int64_t gid)>& luminance);
  ScreenGrade tame(const ScreenGrade& grade) const;
  bool bright() const { return level >= kBright; }
};

// The luminance of tile images by gid, each decoded once: the average of
// 0.2126 R + 0.7152 G + 0.0722 B over its nearly opaque pixels (alpha 200
// and up), 0..1. A missing or undecodable image counts as 0.
struct GroundLuma {
  // `tiles`: the map's encoded tile images by gid (none: every tile is 0).
  double operator()(int64_t gid, const std::unordered_map<int64_t, ImageBytes>* tiles);
  static double lumaOfPng(std::span<const uint8_t> bytes);

 private:
  std::unordered_map<int64_t, double> _cache;
};

}  // namespace vorthune
