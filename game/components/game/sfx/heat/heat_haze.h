#pragma once
// The shimmer over scorching surface floors by day: its strength, the spell
// that swells, holds and fades once every 75 seconds, and the filter the
// map draws the ground through. The canvas has no fragment shaders yet, so
// the filter is none and the first floor that wants haze logs one line.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/game/lighting/biome_light_mood.h"
#include "components/game/sfx/screen/screen_grade.h"
#include "platform/gfx/paint.h"

namespace vorthune {

struct HeatHaze {
  static constexpr const char* kShaderKey = "shaders/heat_haze.frag";
  static constexpr double kCycleSeconds = 75;

  // 0 unless enabled under a scorch mood; else the daylight (0..1).
  static double strengthFor(const BiomeLightMood* mood, bool enabled, double daylight);
  static double spell(double time);
  // None while the haze is faint (0.01 or less) or no shader can run.
  static std::shared_ptr<const engine::gfx::ImageFilter> filter(double strength, double pixelScale, double time);
  // Where the one "shader unavailable" line goes (stderr by default).
  static std::function<void(const std::string&)>& log();
  // Tests start over.
  static void resetForTest();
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
  std::function<std::optional<std::vector<uint8_t>>(int64_t gid)> tilePng;

  double operator()(int64_t gid);
  static double lumaOfPng(std::span<const uint8_t> bytes);

 private:
  std::unordered_map<int64_t, double> _cache;
};

}  // namespace vorthune
