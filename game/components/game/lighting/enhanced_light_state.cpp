/*
 * Runs the clock of the current light mood and turns it into pulse and halo levels. update moves
 * the time on, ages stains and flashes and counts down to the next lightning strike; the level
 * methods then compute from a time passed in, while lightning reads the strikeGlow that update
 * left, whatever time is asked for.
 */
#include "components/game/lighting/enhanced_light_state.h"

#include <algorithm>
#include <cmath>

#include "components/game/sfx/light_math.h"

namespace vorthune {

EnhancedLightState::EnhancedLightState(MoodRef mood, uint32_t seed) : _mood(std::move(mood)), _rng(seed) {}

void EnhancedLightState::setMood(const MoodRef& mood) {
  // A null mood keeps the old one. The clock runs on through a change; only marks and the strike
  // start again, the next strike falling 2 to 6 seconds away.
  if (!mood || mood == _mood) return;
  _mood = mood;
  clearMarks();
  strikeGlow = 0;
  nextStrike = 2 + 4 * random();
}

bool EnhancedLightState::update(double dt) {
  dt = clampFinite(dt, 0, 1);
  time += dt;
  // Walks backwards so that erasing one entry does not skip its neighbour.
  for (size_t i = stains.size(); i-- > 0;) {
    stains[i].age += dt;
    // The negated test also removes a stain whose age or life is NaN, and one with life 0 on its
    // first update.
    if (!(stains[i].age < stains[i].life)) stains.erase(stains.begin() + ptrdiff_t(i));
  }
  for (size_t i = flashes.size(); i-- > 0;) {
    flashes[i].age += dt;
    if (!(flashes[i].age < 0.25)) flashes.erase(flashes.begin() + ptrdiff_t(i));
  }
  if (!_mood || _mood->pulse != MoodPulse::lightning) {
    strikeGlow = 0;
    return false;
  }
  // A full glow fades to nothing in a sixth of a second.
  strikeGlow = std::max(0.0, strikeGlow - 6 * dt);
  nextStrike -= dt;
  if (nextStrike > 0) return false;
  strikeGlow = 1;
  const double r1 = random(), r2 = random();
  // The short wait is 0.12 to 0.32 seconds, the long one 3 to 12.
  nextStrike = r1 < 0.33 ? 0.12 + 0.2 * r2 : 3 + 9 * r2;  // a quick second strike now and then
  return true;
}

void EnhancedLightState::addFlash(const LightFlash& flash) {
  if (flashes.size() > kMaxFlashes - 1) flashes.erase(flashes.begin());
  flashes.push_back(flash);
}

void EnhancedLightState::addStain(const LightStain& stain) {
  if (stains.size() > kMaxStains - 1) stains.erase(stains.begin());
  stains.push_back(stain);
}

double EnhancedLightState::pulseLevelAt(double t) const {
  if (!_mood) return 0;
  const double s = finiteOr(_mood->pulseStrength, 0);
  switch (_mood->pulse) {
    case MoodPulse::none:
      return 0;
    case MoodPulse::breathe:
      return s * (0.5 + 0.5 * std::sin(0.6 * t));
    case MoodPulse::lightning:
      return s * strikeGlow;
    case MoodPulse::heat:
      return s * (0.6 + 0.4 * std::sin(1.8 * t));
    case MoodPulse::twinkle:
      return 0.5 * s * (0.5 + 0.5 * std::sin(0.9 * t));
    case MoodPulse::dread: {
      // A slow wave scaled by a faster one that stays within 0.6 to 1, so the level runs between 0
      // and s.
      const double b = 0.5 + 0.5 * std::sin(0.35 * t);
      return s * b * (0.6 + 0.4 * (0.5 + 0.5 * std::sin(2.3 * t + 1.7)));
    }
    case MoodPulse::caustic:
      return s;
    case MoodPulse::scorch:
      return s * (0.85 + 0.15 * std::sin(0.5 * t));
    case MoodPulse::frost:
      return s * (0.8 + 0.2 * std::sin(0.35 * t));
  }
  return 0;
}

double EnhancedLightState::pulseClockAt(double t) const {
  // Other moods move in quarter seconds: t = 1.37 is motion step 27, which gives 1.25.
  const bool own = _mood && (_mood->pulse == MoodPulse::caustic || _mood->pulse == MoodPulse::lightning);
  return own ? t : atmosphereTimeAt(t);
}

double EnhancedLightState::haloSwellAt(double t) const {
  if (!_mood) return 1;
  switch (_mood->pulse) {
    case MoodPulse::breathe:
      return 1 + 0.06 * std::sin(0.8 * t);
    case MoodPulse::lightning:
      return 1 + 0.5 * strikeGlow;
    case MoodPulse::heat:
    case MoodPulse::scorch:
      return 1 + 0.18 * std::sin(3.1 * t);
    default:
      return 1;
  }
}

}  // namespace vorthune
