/*
 * Turns requests for glows into effect objects and hands them to the current lighting layer. The
 * usual path is that host() finds an active layer, the inputs are checked, the effect is built and
 * addGlowFx takes it, after which the effect's dropped() decides what the caller gets. A refusal
 * comes back as null or false, so callers can tell that no glow is running. Skill bursts and leaps
 * are also remembered for a while, so that a repeat of one still running isn't drawn twice.
 */
#include "components/game/lighting/glow_spawners.h"

#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/enhanced/glow/afterimage_glow.h"
#include "components/game/sfx/enhanced/glow/blast_glow.h"
#include "components/game/sfx/enhanced/glow/bolt_glow.h"
#include "components/game/sfx/enhanced/glow/buff_bloom_glow.h"
#include "components/game/sfx/enhanced/glow/channel_glow.h"
#include "components/game/sfx/enhanced/glow/cone_glow.h"
#include "components/game/sfx/enhanced/glow/holy_pillar_glow.h"
#include "components/game/sfx/enhanced/glow/ice_arrow_glow.h"
#include "components/game/sfx/enhanced/glow/revive_glow.h"
#include "components/game/sfx/enhanced/glow/radial_wave_glow.h"
#include "components/game/sfx/enhanced/glow/rune_field_glow.h"
#include "components/game/sfx/enhanced/glow/skill_burst_glow.h"
#include "components/game/sfx/enhanced/glow/impact_burst_glow.h"
#include "components/game/sfx/enhanced/glow/orbit_aura_glow.h"
#include "components/game/sfx/enhanced/glow/status_mark_glow.h"
#include "components/game/sfx/enhanced/glow/trail_glow.h"
#include "components/game/sfx/enhanced/glow/unique_gear_glow_fx.h"
#include "components/game/sfx/enhanced/glow/ward_channel_glow.h"
#include "platform/engine2d/position_component.h"

namespace vorthune {

namespace {
BlastGlowShape glowShape(BlastShape s) {
  switch (s) {
    case BlastShape::burst: return BlastGlowShape::burst;
    case BlastShape::implode: return BlastGlowShape::implode;
    case BlastShape::portal: return BlastGlowShape::portal;
  }
  // Reached only by a value outside the enumerators. With no default label in the switch, a
  // compiler can still warn when a new shape is left out.
  return BlastGlowShape::burst;
}

// Needs a non-null layer, so callers test host() first. The effect is added before dropped() is
// read, because the layer's refusal shows there; a refused effect becomes null rather than a
// handle to a glow that isn't running.
template <class Fx>
GlowPtr hostOrNone(EnhancedLightingLayer* layer, std::shared_ptr<Fx> fx) {
  layer->addGlowFx(fx);
  if (fx->dropped()) return nullptr;
  return fx;
}
}  // namespace

EnhancedGlowSpawners& EnhancedGlowSpawners::shared() {
  // Built on the first call and shared from then on, so the remembered bursts and leaps are common
  // to all users of this instance.
  static EnhancedGlowSpawners spawners;
  return spawners;
}

// Looked up anew for each request and not kept, so a layer that was replaced or switched off is
// noticed at the next call.
EnhancedLightingLayer* EnhancedGlowSpawners::host() {
  EnhancedLightingLayer* layer = EnhancedLightingLayer::forSpellFx();
  return layer && layer->active() ? layer : nullptr;
}

// Stays true while the layer exists but is inactive, the state in which host() answers null and
// channel() can still make its effect.
bool EnhancedGlowSpawners::lightingLayerExists() const { return EnhancedLightingLayer::forSpellFx() != nullptr; }

bool EnhancedGlowSpawners::enhancedActive() const { return EnhancedLightingLayer::enhancedActive(); }

bool EnhancedGlowSpawners::blast(engine::e2d::Vector2 point, DamageElement element, double size,
                                 std::optional<BlastShape> shape, std::optional<double> collapseAt) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  // A missing shape goes on as nullopt, which leaves shapeFor with just the element to choose by.
  const std::optional<BlastGlowShape> named = shape ? std::optional(glowShape(*shape)) : std::nullopt;
  auto fx = std::make_shared<BlastGlowFx>(point.x, point.y, element, size, BlastGlowFx::shapeFor(element, named),
                                          collapseAt);
  layer->addGlowFx(fx);
  // The local fx still owns the effect here, so the flag can be read even if the layer kept no
  // reference.
  return !fx->dropped();
}

GlowPtr EnhancedGlowSpawners::trail(std::weak_ptr<engine::e2d::PositionComponent> projectile, DamageElement element,
                                    double width, const std::vector<uint32_t>& hues) {
  EnhancedLightingLayer* layer = host();
  if (!layer || projectile.expired()) return nullptr;
  // A weak hold: a removed or destroyed projectile answers nothing.
  TrailGlowFx::Position position = [projectile]() -> std::optional<engine::e2d::Vector2> {
    // The lock holds the projectile for the length of this call, so it can't be destroyed between
    // the checks and the read of its position.
    auto p = projectile.lock();
    if (!p || !p->isMounted() || p->isRemoving()) return std::nullopt;
    return p->position;
  };
  return hostOrNone(layer, std::make_shared<TrailGlowFx>(std::move(position), element, width, hues));
}

GlowPtr EnhancedGlowSpawners::statusMark(GlowAlive alive, GlowAnchor anchor, StatusMarkStyle style) {
  EnhancedLightingLayer* layer = host();
  if (!layer) return nullptr;
  // The callables move into an effect that outlives this call, so they must not capture the
  // caller's locals by reference.
  return hostOrNone(layer, std::make_shared<StatusMarkGlowFx>(std::move(alive), std::move(anchor), style));
}

GlowPtr EnhancedGlowSpawners::orbitAura(GlowAlive alive, GlowAnchor anchor, int64_t orbs, OrbitAuraStyle style,
                                        std::function<double()> strength) {
  EnhancedLightingLayer* layer = host();
  if (!layer) return nullptr;
  // A count of 3 is passed as 3, while 0 or a negative count becomes nullopt, meaning that no
  // count was given.
  return hostOrNone(layer, std::make_shared<OrbitAuraGlowFx>(std::move(alive), std::move(anchor), style,
                                                              orbs > 0 ? std::optional(orbs) : std::nullopt,
                                                              std::move(strength)));
}

GlowPtr EnhancedGlowSpawners::impactBurst(ImpactBurstStyle style, double x, double y, std::optional<int64_t> seed) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
  return hostOrNone(layer, std::make_shared<ImpactBurstGlowFx>(style, x, y, seed));
}

GlowPtr EnhancedGlowSpawners::buffBloom(GlowAnchor anchor, BloomKind kind, const GlowPalette& palette, double duration,
                                        bool rainbow) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !anchor) return nullptr;
  return hostOrNone(layer, std::make_shared<BuffBloomGlowFx>(std::move(anchor), kind, palette, duration, rainbow));
}

GlowPtr EnhancedGlowSpawners::bolt(GlowAlive alive, const GlowPalette& palette,
                                   std::function<BoltProgress(int64_t)> progress,
                                   const std::vector<std::vector<engine::e2d::Vector2>>& bolts) {
  EnhancedLightingLayer* layer = host();
  // An empty std::function throws when it is called, so both callbacks are checked here, before an
  // effect that would use them in a later frame exists.
  if (!layer || !alive || !progress) return nullptr;
  return hostOrNone(layer, std::make_shared<BoltGlowFx>(std::move(alive), palette, std::move(progress), bolts));
}

// Gives no handle and no result. The sparks go straight to the layer's glow particles, whether or
// not the flash was dropped.
void EnhancedGlowSpawners::lightningHop(engine::gfx::Color colour, engine::e2d::Vector2 point) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
  layer->addGlowFx(std::make_shared<HopFlashGlowFx>(point.x, point.y, colour.value));
  // At the watchdog's lowest level, 0, a hop throws 6 sparks; at levels 1 to 3 it throws 14.
  const int sparks = layer->watchdog.level < 1 ? 6 : 14;
  for (int i = 0; i < sparks; ++i)
    layer->glowParticles().spark(30, GlowPalette::lightning(), 110, point.x, point.y, 0.35, 1);
}

// The views callback returns a reference, so the vector behind it must belong to something that
// lives on between calls, not to the callback's own locals.
GlowPtr EnhancedGlowSpawners::radialWave(GlowAlive alive, engine::e2d::Vector2 centre, const GlowPalette& palette,
                                         std::function<const std::vector<WaveRayView>&()> views) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !alive || !views || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return nullptr;
  return hostOrNone(layer, std::make_shared<RadialWaveGlowFx>(std::move(alive), centre, palette, std::move(views)));
}

bool EnhancedGlowSpawners::iceShatter(engine::e2d::Vector2 point) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  auto fx = std::make_shared<IceShatterGlowFx>(point.x, point.y);
  layer->addGlowFx(fx);
  return !fx->dropped();
}

GlowPtr EnhancedGlowSpawners::footstepRipple(engine::e2d::Vector2 point) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
  return hostOrNone(layer, std::make_shared<FootstepRippleGlowFx>(point.x, point.y));
}

GlowPtr EnhancedGlowSpawners::channel(GlowAlive alive, GlowAnchor source, const GlowPalette& palette,
                                      GlowAnchor destination) {
  // Made whenever a layer exists: the drain draws its canvas stream while
  // the glow is let go.
  EnhancedLightingLayer* layer = EnhancedLightingLayer::forSpellFx();
  // Unlike the methods that go through host(), this doesn't ask active(), so a handle can come
  // back while the layer is inactive. It is null only without a layer, with an empty callable or
  // when the effect is dropped.
  if (!layer || !alive || !source || !destination) return nullptr;
  // The constructor takes the destination before the palette, unlike this method. Source and
  // destination have the same type, so swapping them would still compile and reverse the two ends.
  return hostOrNone(layer, std::make_shared<ChannelGlowFx>(std::move(alive), std::move(source), std::move(destination),
                                                           palette));
}

GlowPtr EnhancedGlowSpawners::cone(engine::e2d::Vector2 origin, const GlowPalette& palette, double dirX, double dirY,
                                   double halfAngle, double reach) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(halfAngle) ||
      !std::isfinite(reach))
    return nullptr;
  return hostOrNone(layer, std::make_shared<ConeGlowFx>(origin, palette, dirX, dirY, halfAngle, reach));
}

GlowPtr EnhancedGlowSpawners::runeField(int64_t elements, RuneFieldStyle style, double duration, double radius,
                                        engine::e2d::Vector2 centre, double strength) {
  EnhancedLightingLayer* layer = host();
  // The duration is tested for NaN alone, so an infinite one passes, whereas the centre and radius
  // must be finite.
  if (!layer || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius) ||
      std::isnan(duration))
    return nullptr;
  return hostOrNone(layer,
                    std::make_shared<RuneFieldGlowFx>(elements, style, duration, radius, centre.x, centre.y, strength));
}

GlowPtr EnhancedGlowSpawners::holyPillar(bool arrival, engine::e2d::Vector2 foot) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(foot.x) || !std::isfinite(foot.y)) return nullptr;
  return hostOrNone(layer, std::make_shared<HolyPillarGlowFx>(arrival, foot));
}

GlowPtr EnhancedGlowSpawners::revive(GlowAlive alive, GlowAnchor source, GlowAnchor target) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !alive || !source || !target) return nullptr;
  return hostOrNone(layer, std::make_shared<ReviveGlowFx>(std::move(alive), std::move(source), std::move(target)));
}

GlowPtr EnhancedGlowSpawners::wardChannel(GlowAlive alive, GlowAnchor anchor, std::function<double()> progress) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !alive || !anchor) return nullptr;
  return hostOrNone(layer, std::make_shared<WardChannelGlowFx>(std::move(alive), std::move(anchor), std::move(progress)));
}

GlowPtr EnhancedGlowSpawners::afterimage(GlowAlive alive, std::weak_ptr<engine::e2d::PositionComponent> target) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !alive || target.expired()) return nullptr;
  // A weak hold on the target: gone or unmounted, the anchor answers none.
  GlowAnchor anchor = [target]() -> std::optional<engine::e2d::Vector2> {
    auto t = target.lock();
    if (!t || !t->isMounted()) return std::nullopt;
    // Gives the middle of the target's box, not its position: at (100, 40) with a size of 32 by 48
    // the anchor is (116, 64). The trail above uses the bare position instead.
    return t->position + t->size / 2;
  };
  return hostOrNone(layer, std::make_shared<AfterimageGlowFx>(std::move(alive), std::move(anchor)));
}

GlowPtr EnhancedGlowSpawners::startUniqueGearGlow(UniqueGearKind kind, GlowAlive alive, GlowAnchor anchor,
                                                  std::function<std::optional<int64_t>()> uniques) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !alive || !anchor) return nullptr;
  return hostOrNone(layer, std::make_shared<UniqueGearGlowFx>(std::move(alive), std::move(anchor), kind,
                                                               std::move(uniques)));
}

namespace {
// Forgets finished, dropped and other layers' effects.
template <class Started>
void pruneStarted(std::vector<Started>& list, const EnhancedLightingLayer* layer) {
  // The entries hold their effects weakly, so being remembered doesn't keep a glow alive. The
  // stored layer is only compared, not followed, so an entry may outlast the layer it names.
  std::erase_if(list, [layer](const Started& s) {
    auto fx = s.fx.lock();
    return !fx || fx->done() || s.layer != layer;
  });
}
double skillSeed() { return Rng::unseeded().nextDouble() * 6.28; }
}  // namespace

// True means that the glow is showing, not that a new one was made. After a burst at (100, 100),
// one of the same kind at (104, 103) 0.1 s later lies 5 px away and answers true without adding
// anything; another kind, 8 px or more, or 0.3 s or more starts its own.
bool EnhancedGlowSpawners::skillBurst(engine::e2d::Vector2 centre, SkillBurstKind kind, double radius) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return false;
  // 600 becomes 512 and -5 becomes 0. The finite test comes first because std::clamp would let a
  // NaN through.
  radius = std::isfinite(radius) ? std::clamp(radius, 0.0, 512.0) : 0;
  // Must run before the search: a finished burst would otherwise hide a new one, and start times
  // taken from another layer's clock would be compared with this one's.
  pruneStarted(_bursts, layer);
  const double now = layer->lightClock();
  for (const Started& s : _bursts)
    if (s.kind == int(kind) && std::hypot(s.x - centre.x, s.y - centre.y) < 8 && now - s.startClock < 0.3)
      return true;
  auto fx = std::make_shared<SkillBurstGlowFx>(centre.x, centre.y, kind, radius, skillSeed());
  layer->addGlowFx(fx);
  // Only a hosted burst is recorded. A dropped one in the list could make the next request answer
  // true with nothing on screen.
  if (fx->dropped()) return false;
  _bursts.push_back({fx, layer, now, centre.x, centre.y, int(kind)});
  return true;
}

// Repeats are recognised by the target alone; the start point isn't compared. A full leap blocks a
// repeat for 0.3 s, but a landing-only one does so until its effect is done: after a landing at
// (50, 80), a leap to (50.6, 79.5) a second later still answers true if that effect is running.
bool EnhancedGlowSpawners::leap(engine::e2d::Vector2 from, engine::e2d::Vector2 to, bool landingOnly) {
  EnhancedLightingLayer* layer = host();
  if (!layer || !std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y))
    return false;
  pruneStarted(_leaps, layer);
  const double now = layer->lightClock();
  // A target matches within a pixel: the echo of a leap comes back rounded.
  for (const Started& s : _leaps)
    if (std::abs(s.x - to.x) <= 1 && std::abs(s.y - to.y) <= 1 && (now - s.startClock < 0.3 || s.kind == 1))
      return true;
  auto fx = std::make_shared<LeapGlowFx>(from.x, from.y, to.x, to.y, landingOnly, skillSeed());
  layer->addGlowFx(fx);
  if (fx->dropped()) return false;
  // The place kept is the target, as that is what the search compares, and kind serves here as the
  // landing-only flag, not as a skill kind.
  _leaps.push_back({fx, layer, now, to.x, to.y, landingOnly ? 1 : 0});
  return true;
}

}  // namespace vorthune
