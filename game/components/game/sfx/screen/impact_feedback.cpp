/*
 * Turns combat hits into calls on the live ScreenFx, and times a storm's lightning and thunder
 * through callbacks. The hit functions keep no state and do nothing without a live picture.
 * StormLightning counts its delays down in update(), which needs calling once a frame with the
 * elapsed seconds.
 */
#include "components/game/sfx/screen/impact_feedback.h"

#include <algorithm>
#include <cmath>

#include "components/game/sfx/screen/screen_fx.h"

namespace vorthune {

void ImpactFeedback::playerHit(int64_t damage, int64_t maxHitPoints) {
  std::shared_ptr<ScreenFx> fx = ScreenFx::live();
  if (!fx || damage <= 0 || maxHitPoints <= 0 || !fx->impactFelt()) return;
  const double f = double(damage) / double(maxHitPoints);
  if (f < 0.12) return;
  // The strength grows from 0 at 12 % to 1 at 42 %. A hit for 30 of 100 gives 0.6: shake 0.59,
  // flash 0.14, and a freeze.
  const double r = std::clamp((f - 0.12) / 0.3, 0.0, 1.0);
  fx->shake(0.35 + 0.4 * r);
  fx->flash(0xFFFF2A1A, 0.08 + 0.1 * r, 0.22);
  if (r > 0.5) fx->freeze(0.06);
}

void ImpactFeedback::monsterHit(bool fromLocalPlayer, bool crit) {
  std::shared_ptr<ScreenFx> fx = ScreenFx::live();
  if (!fx || !fromLocalPlayer || !crit || !fx->impactFelt()) return;
  fx->freeze(0.05);
  fx->shake(0.3);
  fx->flash(0xFFFFE8C0, 0.1, 0.14);
}

void ImpactFeedback::groundSlam() {
  std::shared_ptr<ScreenFx> fx = ScreenFx::live();
  if (!fx || !fx->impactFelt()) return;
  fx->shake(0.65);
}

StormLightning::StormLightning() : _random(Rng::unseeded().nextU64()) {}

void StormLightning::update(bool active, const std::function<void(double)>& flash,
                            const std::function<void()>& thunder, double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  if (!active) {
    // A storm that starts again waits at least 7 s for its first strike, and pending flashes or
    // thunder are dropped.
    _strikeCountdown = std::max(_strikeCountdown, 7.0);
    _secondFlashDelay = -1;
    _thunderDelay = -1;
    return;
  }
  // -1 means nothing is pending; crossing below 0 fires once. Delays count down before a new
  // strike sets them, so they don't lose this frame's time.
  if (_secondFlashDelay >= 0) {
    _secondFlashDelay -= dt;
    if (_secondFlashDelay < 0 && flash) flash(0.7);
  }
  if (_thunderDelay >= 0) {
    _thunderDelay -= dt;
    if (_thunderDelay < 0 && thunder) thunder();
  }
  _strikeCountdown -= dt;
  if (_strikeCountdown > 0) return;
  _strikeCountdown = 14 + 26 * _random.nextDouble();
  if (flash) flash(1.0);
  if (_random.nextDouble() < 0.65) _secondFlashDelay = 0.09 + 0.1 * _random.nextDouble();
  _thunderDelay = 0.5 + 2 * _random.nextDouble();
}

}  // namespace vorthune
