/*
 * Turns the character's crowd control, deny-death and night dash into tints over the camera's
 * visible rect. For crowd control, update picks at most one kind and moves the intensity and pulse
 * of each, then render draws a ring for every kind still above zero, so a fading kind can overlap
 * a rising one. The other two overlays keep no state of their own and read the character at each
 * render.
 */
#include "components/game/player/status_overlays.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/sfx/glow_palette.h"
#include "components/game/player/character.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;
using engine::gfx::Shader;

namespace {

constexpr CrowdControlVignettePalette kStunPalette{0x30C8A020, 0x60E8C030, 0x99FFE070};
constexpr CrowdControlVignettePalette kFreezePalette{0x3060A8D8, 0x6080D0F0, 0xA0D8F4FF};
constexpr CrowdControlVignettePalette kSnarePalette{0x28407828, 0x5558A030, 0x8890C850};

// Scales the colour's own alpha and stops at opaque: 0x99 is 0.6, so a factor of 1.45 gives 0.87,
// alpha 222.
Color scaledOpacity(uint32_t argb, double factor) {
  const double a = std::clamp(double(argb >> 24) / 255.0 * factor, 0.0, 1.0);
  return Color(argb).withAlpha(int(std::round(a * 255)));
}

// A ring vignette over the rect: clear in the middle, the three colours
// toward the rim.
void fillRing(engine::gfx::Canvas& canvas, const Rect& r, Color inner, Color middle, Color rim, double clearTo) {
  // The radius follows the shorter side. In a 160 x 90 view it is 94.5: the middle of the top edge
  // sits at 0.48, still clear, the middle of a side edge at 0.85 and the corners at 0.97.
  const double radius = 1.05 * std::min(r.width(), r.height());
  if (!(radius > 0)) return;
  Paint p;
  p.shader = Shader::radialGradient(r.center(), radius, {Color::transparent(), Color::transparent(), inner, middle, rim},
                                    {0, clearTo, 0.78, 0.92, 1.0});
  p.color = Color::black();
  canvas.drawRect(r, p);
}

}  // namespace

const CrowdControlVignettePalette& CrowdControlVignettePalette::of(CrowdControlVignetteKind kind) {
  switch (kind) {
    case CrowdControlVignetteKind::stun: return kStunPalette;
    case CrowdControlVignetteKind::freeze: return kFreezePalette;
    case CrowdControlVignetteKind::snare: return kSnarePalette;
  }
  return kStunPalette;
}

std::optional<CrowdControlVignetteKind> crowdControlKindOf(const Creature& c) {
  if (c.dead() || c.hitPoints < 1) return std::nullopt;
  if (c.isFrozen()) return CrowdControlVignetteKind::freeze;
  if (c.stunSeconds() > 0) return CrowdControlVignetteKind::stun;
  if (c.snareSeconds() > 0) return CrowdControlVignetteKind::snare;
  return std::nullopt;
}

void CrowdControlVignetteState::update(std::optional<CrowdControlVignetteKind> kind, double dt) {
  // A bad dt counts as 0, so a change of kind is still recorded below.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // Compared with the previous update only: a stun that lapses for one update and returns flares
  // again.
  if (kind && kind != lastKind) pulse[size_t(*kind)] = 1;
  lastKind = kind;
  // The enumerators index the arrays, so a fourth kind needs this bound and both array sizes
  // raised.
  for (size_t k = 0; k < 3; ++k) {
    const bool current = kind && size_t(*kind) == k;
    intensity[k] = std::clamp(intensity[k] + (current ? 8 : -3) * dt, 0.0, 1.0);
    // A flare set above already loses this step's share: at dt 0.1 it leaves its first update at
    // 0.75.
    if (pulse[k] > 0) pulse[k] = std::clamp(pulse[k] - 2.5 * dt, 0.0, 1.0);
  }
}

bool CrowdControlVignetteState::isVisible() const {
  return std::any_of(intensity.begin(), intensity.end(), [](double v) { return v > 0; });
}

Rect ScreenOverlayBase::viewRect() const { return _camera ? _camera->visibleWorldRect() : Rect(); }

void CrowdControlVignetteOverlay::update(double dt) {
  // Without a character the kind is none, so whatever is showing fades out.
  _state.update(_character ? crowdControlKindOf(*_character) : std::nullopt, dt);
}

void CrowdControlVignetteOverlay::render(engine::gfx::Canvas& canvas) {
  if (!_state.isVisible()) return;
  const Rect r = viewRect();
  if (r.isEmpty()) return;
  for (auto kind : {CrowdControlVignetteKind::stun, CrowdControlVignetteKind::freeze, CrowdControlVignetteKind::snare}) {
    const double v = _state.intensityOf(kind);
    if (!(v > 0)) continue;
    const double p = _state.pulseOf(kind);
    // A full flare lifts the opacity by 45% and pulls the clear middle in from 0.6 to 0.54 of the
    // radius.
    const double scale = v * (1 + 0.45 * p);
    const auto& pal = CrowdControlVignettePalette::of(kind);
    fillRing(canvas, r, scaledOpacity(pal.inner, scale), scaledOpacity(pal.middle, scale),
             scaledOpacity(pal.rim, scale), 0.6 - 0.06 * p);
  }
}

// A non-finite glow counts as 0. The active flag changes only the rim's starting colour, and the
// rim's blend weight stops at 0.75.
DenyDeathColours DenyDeathColours::of(double glow, bool active) {
  const double a = std::clamp(std::isfinite(glow) ? glow : 0.0, 0.0, 1.0);
  return {glow_palette::lerpArgb(0x288060A8, 0x558060C8, a), glow_palette::lerpArgb(0x55B050B0, 0x88D060C8, a),
          glow_palette::lerpArgb(active ? 0x88E070C8 : 0x55E070C8, 0xAAFF90D8, 0.75 * a)};
}

void DenyDeathClimateOverlay::render(engine::gfx::Canvas& canvas) {
  if (!_character) return;
  // A glow above 0 keeps the tint drawn after the flag drops.
  if (!_character->denyDeathActive && !(_character->denyDeathGlow > 0)) return;
  const Rect r = viewRect();
  if (r.isEmpty()) return;
  const DenyDeathColours c = DenyDeathColours::of(_character->denyDeathGlow, _character->denyDeathActive);
  fillRing(canvas, r, Color(c.inner), Color(c.middle), Color(c.rim), 0.58);
}

void NightDashPerceptionOverlay::render(engine::gfx::Canvas& canvas) {
  if (!_character || !(_character->nightDashRemainingSeconds > 0)) return;
  const Rect r = viewRect();
  if (r.isEmpty()) return;
  canvas.drawRect(r, Paint::fill(Color(0x55808080)));
  canvas.drawRect(r, Paint::fill(Color(0x30384858)));
}

}  // namespace vorthune
