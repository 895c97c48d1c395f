#pragma once
// The mood clock of the enhanced lighting and what lives on it: the
// whole-view pulse and the halo swell of the mood, lightning strikes,
// short full-view flashes and fading light stains left by spells.
#include <cmath>
#include <cstdint>
#include <vector>

#include "components/game/lighting/biome_light_mood.h"
#include "components/game/sfx/light_math.h"
#include "core/rng.h"

namespace vorthune {

struct LightFlash {
  double x = 0, y = 0, radius = 0;  // pixels, tiles
  uint32_t argb = 0;
  double duration = 0.25, age = 0;
};

struct LightStain {
  double x = 0, y = 0, radius = 0;  // pixels, tiles
  uint32_t argb = 0;
  double life = 0, age = 0;
};

class EnhancedLightState {
 public:
  static constexpr size_t kMaxStains = 192;
  static constexpr size_t kMaxFlashes = 48;

  explicit EnhancedLightState(MoodRef mood, uint32_t seed = 0x11947);

  // A new mood (not the same object) drops the stains, flashes and strike.
  void setMood(const MoodRef& mood);
  // Advances the clock, ages stains and flashes; true on a lightning strike.
  bool update(double dt);
  // The oldest goes first when the list is full.
  void addFlash(const LightFlash& flash);
  void addStain(const LightStain& stain);
  void clearMarks() { stains.clear(), flashes.clear(); }

  // The whole-view pulse's level and the halo swell at the current time.
  double pulseLevel() const { return pulseLevelAt(time); }
  double pulseLevelAt(double t) const;
  double haloSwell() const { return haloSwellAt(time); }
  double haloSwellAt(double t) const;
  // What drifts in a still view (motes, sparks, the halos' swell) moves on
  // the clock's twentieths of a second: the step's number.
  static constexpr int kMotionSteps = 20;
  double motionStep() const { return std::floor(time * kMotionSteps); }
  // The step the clock is at once `dt` more has passed (as `update` adds it).
  double motionStepAfter(double dt) const { return std::floor((time + clampFinite(dt, 0, 1)) * kMotionSteps); }
  // Seconds until the next motion step.
  double untilNextMotionStep() const { return (motionStep() + 1) / kMotionSteps - time; }
  // The clock of what washes the whole view (the pulse, the climate's
  // veils): it moves in steps of a quarter second, as any change of it
  // repaints the whole view while a still one draws nothing new. Counted
  // in motion steps, so a wash's step is a motion step too and never a
  // frame painted between two of them.
  static constexpr int kAtmosphereSteps = 4;
  static double atmosphereTimeAt(double t) {
    return std::floor(std::floor(t * kMotionSteps) / (kMotionSteps / kAtmosphereSteps)) / kAtmosphereSteps;
  }
  // The clock the mood's pulse moves on at time t, the wash over the view
  // and the halos' swell alike: the stepped one, but for caustics' ripple
  // and a strike's flash, which keep their own. A swell between the washes'
  // steps repainted the lights and their bloom on frames that had nothing
  // else new.
  double pulseClockAt(double t) const;

  const MoodRef& mood() const { return _mood; }
  double time = 0;  // never reset; advances only while the lighting is on
  double nextStrike = 2;
  double strikeGlow = 0;
  std::vector<LightStain> stains;
  std::vector<LightFlash> flashes;

 private:
  double random() { return _rng.nextDouble(); }
  MoodRef _mood;
  Rng _rng;
};

}  // namespace vorthune
