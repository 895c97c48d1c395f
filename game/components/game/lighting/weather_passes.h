#pragma once
// Rain and snowstorm over the view. The weather's strength eases toward the
// world's rain over 5 seconds (and jumps after a floor change); while above
// 0 it darkens the view, washes it with the climate tint and slides five
// flat veils across it. At night the rain darkening halves and the climate
// keeps only its night floor. Streaks, splash rings and flakes are the
// particle field's to add on top.
#include <cstdint>

#include "platform/gfx/canvas.h"

namespace vorthune {

// The climate wash shared by rain, snow and the frost and scorch moods.
struct ClimateWash {
  uint32_t tint = 0, veilArgb = 0;
  double strength = 0, nightFloor = 0, veilAlpha = 0, veilSpeed = 16;
};

class WeatherPasses {
 public:
  static constexpr double kFadeSeconds = 5;

  // The next update jumps to the weather instead of fading (a floor change).
  void snapNext() { _snap = true; }
  // Eases the strength toward 1 while `raining`, else toward 0.
  void update(bool raining, double dt);
  double weather() const { return _weather; }

  // The snowstorm when `snow`, else the rain; nothing while the weather is 0.
  // `softMood`: the floor's mood has soft lights (no plus-lit wash).
  void render(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view, bool snow, double nightFactor,
              double time, bool softMood) const;
  static void renderClimate(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view, const ClimateWash& wash,
                            double nightFactor, double time, bool softMood);

 private:
  double _weather = 0;
  bool _snap = false;
};

}  // namespace vorthune
