// How the hero draws itself: the corpse while dying, else the layered sheets
// of its look (the plain sprite until they load, the placeholder figure
// only without either), and the floor reticle under its target.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "components/game/appearance/worn_gear_paint.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/animation/character_auras.h"
#include "components/game/animation/status_marks.h"
#include "components/game/player/character.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Rect;

namespace {
// The wings flap on one clock for the whole run, started when first read.
int64_t characterWingsClockMs() {
  static const int64_t start = engine::FramePacing::monotonicMillis();
  return engine::FramePacing::monotonicMillis() - start;
}

const engine::gfx::Paint& characterTargetReticlePaint() {
  static const engine::gfx::Paint p = engine::gfx::Paint::stroke(engine::gfx::Color(0xFFFF0000), 1.5);
  return p;
}
const engine::gfx::Paint& characterFollowReticlePaint() {
  static const engine::gfx::Paint p = engine::gfx::Paint::stroke(engine::gfx::Color(0xFF28DC50), 1.5);
  return p;
}
}  // namespace

void Character::render(Canvas& canvas) {
  if (_dead) {
    const int64_t floor = _deathFloorId ? *_deathFloorId : viewedFloorId().value_or(0);
    if (showsDeadBodyOn(floor)) PlayerCorpse::renderOn(canvas, {size.x, size.y});
    renderHitSplashes(canvas);
  } else {
    Creature::render(canvas);
  }
  // Over the body or the corpse: experience, coins, then the level-up popup
  // (the killing blow's gains still rise while the hero dies).
  GainNumberPainter::paint(canvas, position, goldGainAnimations, experienceGainAnimations);
  LevelUpPopupPainter::paint(canvas, levelUpAnimations);
}

void Character::renderBody(Canvas& canvas) const {
  if (!_layeredSheets) {
    canvas.save();
    if (_leapLift > 0) canvas.translate(0, -_leapLift);
    if (sprite && sprite->sheet) {
      Movable::renderBody(canvas);
    } else {
      canvas.translate(-visualWidthOverhang(), -visualOverhang());
      paintPlaceholderFigure(canvas, {visualWidth(), visualHeight()});
    }
    canvas.restore();
    return;
  }
  const double w = visualWidth(), h = visualHeight();
  const double opacity = std::clamp(paint.color.opacity(), 0.0, 1.0);
  if (opacity <= 0) return;
  canvas.save();
  if (_leapLift > 0) canvas.translate(0, -_leapLift);
  canvas.translate(-visualWidthOverhang(), -visualOverhang());
  if (faceLeft()) {
    canvas.translate(w, 0);
    canvas.scale(-1, 1);
  }
  const bool layered = opacity < 1;
  if (layered) {
    engine::gfx::Paint layer =
        engine::gfx::Paint::fill(engine::gfx::Color::white().withAlpha(int(std::round(opacity * 255))));
    canvas.saveLayer(Rect::fromLTWH(0, 0, w, h), layer);
  }
  const int64_t frame = _bodyAnimFrame();
  WingSprites::paint(canvas, frame, {w, h}, _wornGear.wingsClassId, characterWingsClockMs());
  renderBodyUnderlay(canvas);
  const bool glowShown = _world().enhanceGlowShown();
  LayeredPaintOptions o;
  o.glowPhase = _glowPhase;
  o.bodyEnhanceLevel = EquipmentEnhanceGlow::visible(_wornGear.bodyEnhanceLevel, glowShown);
  o.pieceGlow = glowShown;
  _layeredSheets->paint(canvas, {w, h}, frame, o);
  renderBodyOverlay(canvas);
  if (layered) canvas.restore();
  canvas.restore();
}

int64_t Character::_bodyAnimFrame() const {
  if (!sprite) return 0;
  const int64_t count = std::max<int64_t>(1, sprite->frameCount);
  return _layeredSheets ? _layeredSheets->pieceFrameFor(frameIndex, count) : frameIndex;
}

// Unique armour's aura first, under everything (one in the bag counts too);
// the right hand's weapon is held behind the body, the left hand's in front.
void Character::renderBodyUnderlay(Canvas& canvas) const {
  paintUniqueArmorAura(canvas, hasUniqueArmorCarried(), _wornGear, {visualWidth(), visualHeight()},
                       {position.x + size.x * 0.5, position.y + size.y * 0.5}, _wornGearSpot());
  // The axe rage burns under the body; with the glow layer its orbit aura
  // draws it instead (`_tickRageAura`).
  if (const RageLevel rage = rageLevel(); rage.current > 0 && !OrbitAuraEffect::glows(manager ? manager->glowSpawners() : nullptr))
    RageAuraEffect::paint(canvas, {visualWidth(), visualHeight()}, rage.max, _glowPhase, rage.current);
  for (const WornHeldWeapon& weapon : _wornGear.held)
    if (!weapon.leftHand) _paintHeldWeapon(canvas, weapon);
}

void Character::renderBodyOverlay(Canvas& canvas) const {
  for (const WornHeldWeapon& weapon : _wornGear.held)
    if (weapon.leftHand) _paintHeldWeapon(canvas, weapon);
}

WornGearSpot Character::_wornGearSpot() const {
  WornGearSpot spot;
  spot.spawners = manager ? manager->glowSpawners() : nullptr;
  spot.wearer = std::weak_ptr<const void>(_self);
  spot.dying = [this] { return dying(); };
  spot.bodyOrigin = {position.x - visualWidthOverhang(), position.y - visualOverhang() - std::max(0.0, _leapLift)};
  spot.bodyWidth = visualWidth();
  spot.faceLeft = faceLeft();
  return spot;
}

void Character::_paintHeldWeapon(Canvas& canvas, const WornHeldWeapon& weapon) const {
  const engine::gfx::Image* image = _heldWeaponImages.find(weapon.classId);
  // Still loading: nothing this frame, the weapon shows once its image is in.
  if (!image) return;
  const bool glowShown = _world().enhanceGlowShown();
  paintWornHeldWeapon(canvas, weapon, *image, _bodyAnimFrame(), EquipmentEnhanceGlow::visible(weapon.enhanceLevel, glowShown),
                      _glowPhase, _wornGearSpot());
}

std::optional<Rect> Character::targetReticleWorldRect() const {
  const Creature* t = target();
  if (!t) return std::nullopt;
  return Rect::fromLTWH(t->position.x, t->position.y, 16, 16);
}

std::optional<int64_t> Character::targetReticlePaintRow() const {
  const Creature* t = target();
  const std::optional<Rect> r = targetReticleWorldRect();
  if (!t || !r) return std::nullopt;
  const int64_t row = int64_t(std::floor(r->top / 16));
  if (t->kind() == CreatureKind::remotePlayerSim) return row;
  // A target stepping up is marked on its destination row already.
  const GridPosition at = t->reservedDestination().value_or(t->gridPosition);
  return std::min(row, at.y());
}

std::optional<Character::FloorReticle> Character::floorReticle() const {
  const auto rect = targetReticleWorldRect();
  const auto row = rect ? targetReticlePaintRow() : std::nullopt;
  if (!rect || !row) return std::nullopt;
  return FloorReticle{*rect, *row, characterTargetReticlePaint()};
}

std::optional<Rect> Character::followReticleWorldRect() const {
  const FollowablePeer* peer = _followPeer.get();
  const std::optional<int64_t> floor = viewedFloorId();
  if (!peer || !floor || !peer->inWorld() || !peer->onFloor(*floor) || !peer->hasPose()) return std::nullopt;
  const engine::e2d::Vector2 at = peer->shownPosition();
  return Rect::fromLTWH(at.x, at.y, 16, 16);
}

std::optional<Character::FloorReticle> Character::followReticle() const {
  const std::optional<Rect> rect = followReticleWorldRect();
  if (!rect) return std::nullopt;
  return FloorReticle{*rect, int64_t(std::floor(rect->top / 16)), characterFollowReticlePaint()};
}

}  // namespace vorthune
