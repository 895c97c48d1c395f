/*
 * Animates a pet that sways around its owner, flies to a loot tile, hovers there and comes back.
 * Each update builds an idle pose around the owner, lets the flight's phase machine replace it,
 * and keeps the result as the last pose, which drawing reads and the next fetch starts from.
 * Rendering changes no flight state, so a pet without an update since its last reset draws
 * nothing. Sheets are cached per path for the whole process.
 */
#include "components/game/creatures/loot_bat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/image_assets.h"
#include "core/rng.h"
#include "sim/items/pets.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
// Eases 0..1 with zero speed at both ends: 0.25 gives 0.15625, 0.5 gives 0.5.
double batSmoothstep(double u) { return u * u * (3 - 2 * u); }
// Bats share one source so that they do not move in step.
Rng& batRandom() {
  static Rng r(0xB47B47ull);
  return r;
}
}  // namespace

// Starts the sway clock somewhere in 0..10 seconds; without a given source the shared one is drawn
// from.
LootBatFlight::LootBatFlight(Rng* random) : _clock((random ? *random : batRandom()).nextDouble() * 10) {}

void LootBatFlight::fetch(double x, double y) {
  // A flight starts from the last pose, so a fetch during another flight bends the path without a
  // jump. With no last pose it starts over the target itself and just sinks there.
  _startX = _last ? _last->x : x;
  _startY = _last ? _last->y : y;
  _startLift = _last ? _last->lift : 24;
  _targetX = x;
  _targetY = y;
  _phase = _BatPhase::outbound;
  _phaseTime = 0;
}

void LootBatFlight::reset() {
  _phase = _BatPhase::idle;
  _last.reset();
}

LootBatPose LootBatFlight::_advance(const LootBatPose& idle) {
  switch (_phase) {
    case _BatPhase::idle: return idle;
    case _BatPhase::outbound: {
      // Takes 0.4 s. The sine adds a hump of up to 4 px: from lift 24, halfway gives 24 - 9.5 + 4
      // = 18.5.
      const double u = _phaseTime / 0.4;
      if (u >= 1) {
        _phase = _BatPhase::hover;
        _phaseTime = 0;
        return _advance(idle);
      }
      const double s = batSmoothstep(u);
      return {_startX + (_targetX - _startX) * s, _startY + (_targetY - _startY) * s,
              _startLift + (5 - _startLift) * s + 4 * std::sin(std::numbers::pi * u), false};
    }
    case _BatPhase::hover:
      if (_phaseTime >= 0.12) {
        _phase = _BatPhase::inbound;
        _phaseTime = 0;
        return _advance(idle);
      }
      return {_targetX, _targetY, 5, true};
    case _BatPhase::inbound: {
      const double u = _phaseTime / 0.35;
      if (u >= 1) {
        _phase = _BatPhase::idle;
        return idle;
      }
      const double s = batSmoothstep(u);
      // Aims at the current idle pose, which moves with the owner, so the return ends without a
      // jump.
      return {_targetX + (idle.x - _targetX) * s, _targetY + (idle.y - _targetY) * s, 5 + (idle.lift - 5) * s, true};
    }
  }
  return idle;
}

LootBatPose LootBatFlight::update(double dt, double ax, double ay) {
  _clock += dt;
  _phaseTime += dt;
  // The vertical sway runs at twice the horizontal rate, which bends the path into a flat figure
  // of eight, at most 11 px sideways and 2 px up or down.
  const LootBatPose idle{ax + 11 * std::sin(1.7 * _clock), ay + 2 * std::sin(3.4 * _clock),
                         24 + 1.5 * std::sin(5.3 * _clock), false};
  const LootBatPose pose = _advance(idle);
  // The leash is 128 px, or 8 tiles, per axis. It also cuts short a fetch whose tile lies farther
  // away, and catches an owner who jumps across the map.
  if (std::abs(pose.x - ax) <= 128 && std::abs(pose.y - ay) <= 128) {
    _last = pose;
    return pose;
  }
  // Strayed too far: back to the owner at once.
  _phase = _BatPhase::idle;
  _last = idle;
  return idle;
}

LootBat::LootBat(std::unique_ptr<const LootBatOwner> owner) : Component(0), _owner(std::move(owner)) {}

std::map<std::string, std::shared_ptr<const engine::gfx::Image>>& LootBat::sheetCache() {
  static std::map<std::string, std::shared_ptr<const engine::gfx::Image>> cache;
  return cache;
}

LootBatLook LootBatLook::forPet(int64_t petItemId) {
  const items::PetSpec* spec = items::PetCatalog::forItem(petItemId);
  if (!spec) return defaultBat();
  return {spec->spriteAsset, spec->frameWidth, spec->frameHeight, spec->flipsWithHeading};
}

const engine::gfx::Image* LootBat::sheetFor(const std::string& path) {
  auto& cache = sheetCache();
  auto it = cache.find(path);
  if (it == cache.end()) {
    std::shared_ptr<const engine::gfx::Image> sheet;
    try {
      engine::gfx::Image image = ImageAssets::loadImage(path);
      if (image.width() > 0) sheet = std::make_shared<const engine::gfx::Image>(std::move(image));
    } catch (const std::exception&) {
    }
    // A failed read is stored as null too, so a bad path is tried once and not on every frame.
    it = cache.emplace(path, std::move(sheet)).first;
  }
  return it->second.get();
}

void LootBat::update(double dt) {
  const auto owner = _owner->position();
  if (!owner) return;
  if (!_owner->wornPet()) {
    // Dropping the last pose hides the pet and keeps a later one from starting where this one was.
    _flight.reset();
    return;
  }
  const LootBatPose pose = _flight.update(dt, owner->x + 8, owner->y + 12.8);
  // The clock counts frames: 10 per second when idle, 16 while fetching.
  _animClock += dt * (_flight.phase() == _BatPhase::idle ? 10 : 16);
  // Steps of 0.05 px or less keep the old heading, so the sprite does not flicker at the turning
  // points.
  if (_prevX && std::abs(pose.x - *_prevX) > 0.05) _facingLeft = pose.x < *_prevX;
  _prevX = pose.x;
}

void LootBat::render(engine::gfx::Canvas& canvas) {
  const auto owner = _owner->position();
  const auto pet = _owner->wornPet();
  const auto& pose = _flight.lastPose();
  if (!owner || !pet || !pose) return;
  if (!_owner->showsBody()) return;
  const engine::gfx::Image* sheet = sheetFor(pet->sheetPath);
  if (!sheet) return;
  static const Paint shadow = Paint::fill(Color(0x40000000));
  static const Paint glint = Paint::fill(Color(0xFFFFE08A));
  const double w = double(pet->frameWidth), h = double(pet->frameHeight);
  // Drawing is relative to the owner's top-left corner, rounded to whole pixels.
  const double dx = std::round(pose->x - owner->x), dy = std::round(pose->y - owner->y);
  const double top = std::round(dy - pose->lift - h / 2);
  canvas.drawOval(Rect::fromLTWH(dx - 3.5, dy - 1.25, 7, 2.5), shadow);
  const bool mirror = pet->mirrors && _facingLeft;
  canvas.save();
  if (mirror) {
    // Together these map x to 2 * dx - x, a mirror image about the pet's own ground point.
    canvas.translate(2 * dx, 0);
    canvas.scale(-1, 1);
  }
  const int64_t frame = int64_t(std::floor(_animClock)) % 4;
  Paint art = Paint::fill(Color::white());
  art.antiAlias = false;
  canvas.drawImageRect(*sheet, Rect::fromLTWH(double(frame) * w, 0, w, h),
                       Rect::fromLTWH(dx - double(pet->frameWidth / 2), top, w, h), art);
  canvas.restore();
  if (pose->carrying) canvas.drawRect(Rect::fromLTWH(dx - 1, top + h, 2, 2), glint);
}

}  // namespace vorthune
