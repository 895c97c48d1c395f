/*
 * Drives a hero on a 16-pixel tile grid from two sides: local input and the simulation. Keys set a
 * held direction that `update` turns into single steps, while taps ask the creature manager for a
 * path. The nested bridge writes the simulation's results into the hero and keeps wallet, mana,
 * bag and gear itself. Each step's target is remembered from start to finish, so that arrivals can
 * be told from refusals, and a placement by the simulation discards it.
 */
#include "components/game/world/world_hero.h"

#include <algorithm>
#include <cmath>

#include "components/game/held_walk_input.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// Arrow keys and WASD feed the same vector. No direction becomes (0, 0), which `update` reads as
// standing still.
TileXY heldWalkDirection(const engine::e2d::KeySet& held) {
  auto down = [&](engine::ui::LogicalKey k) { return held.count(k) != 0; };
  namespace k = engine::ui::keys;
  auto v = held_walk_input::heldWalkVectorFromKeys(
      down(k::arrowDown), down(k::arrowLeft), down(k::arrowRight), down(k::arrowUp),
      down(engine::ui::LogicalKey::character('a')), down(engine::ui::LogicalKey::character('d')),
      down(engine::ui::LogicalKey::character('s')), down(engine::ui::LogicalKey::character('w')));
  return v.value_or(TileXY{0, 0});
}

// What the simulation bridge reads and writes of the stand-in: its vitals,
// wallet and bag live here; a refused step snaps it back.
class StandInHero::Bridge final : public BridgeCharacter {
 public:
  explicit Bridge(StandInHero& h) : _h(h) {}
  bool dying() const override { return _h.dead(); }
  double remainingStunSeconds() const override { return _h.stunSeconds(); }
  // The qualified `Creature::` calls run the base implementation directly, without virtual
  // dispatch.
  void applyFreeze(double s) override { _h.Creature::applyFreeze(s); }
  void applyStun(double s) override { _h.Creature::applyStun(s); }
  void applyResolvedStun(double s, bool c) override { _h.Creature::applyResolvedStun(s, c); }
  void applyConfusionStun(double s) override { _h.Creature::applyConfusionStun(s); }
  void applySlow(double s, double f) override { _h.Creature::applySlow(s, f); }
  void applySnare(double s) override { _h.Creature::applySnare(s); }
  void applyBleeding(double s) override { _h.Creature::applyBleeding(nullptr, s); }

  double worldX() const override { return _h.position.x; }
  double worldY() const override { return _h.position.y; }
  bool dead() const override { return _h.dead(); }
  int64_t hitPoints() const override { return _h.hitPoints; }
  // Clamped against the current maximum, so a higher maximum has to be set before the hit points
  // that need it.
  void setHitPoints(int64_t hp) override { _h.hitPoints = std::clamp<int64_t>(hp, 0, _h.maxHitPoints); }
  int64_t maxHitPoints() const override { return _h.maxHitPoints; }
  // The floor of 1 keeps the upper bound of the clamp in `setHitPoints` above its lower bound of
  // 0.
  void setMaxHitPoints(int64_t hp) override { _h.maxHitPoints = std::max<int64_t>(1, hp); }
  int64_t mana() const override { return _mana; }
  void setMana(int64_t v) override { _mana = v; }
  int64_t maxMana() const override { return _maxMana; }
  void setMaxMana(int64_t v) override { _maxMana = v; }
  int64_t gold() const override { return _gold; }
  void setGold(int64_t v) override { _gold = v; }
  int64_t vyreCoins() const override { return _coins; }
  void setVyreCoins(int64_t v) override { _coins = v; }
  int64_t experience() const override { return _experience; }
  int64_t rebirths() const override { return 0; }
  std::string displayName() const override { return _h.displayName; }
  bool magicShieldActive() const override { return false; }
  void clearMagicShield() override {}
  const SkillPointMap& skillPoints() const override { return _skills; }
  const StoryFlags& storyFlags() const override { return _flags; }
  Inventory& inventory() override { return _bag; }
  Equipment& equipment() override { return _gear; }
  // Only ends the walking, including a held direction; `dead()` is not changed here.
  void beginDeath() override { _h.stopWalking(); }
  void reviveFromAuthority(int64_t hp, int64_t mana, int64_t maxHp, int64_t maxMana, int64_t x, int64_t y) override {
    // The maximum goes first: reviving with 150 of 150 while the old maximum is 100 would
    // otherwise leave 100 hit points.
    setMaxHitPoints(maxHp);
    setHitPoints(hp);
    _maxMana = maxMana;
    _mana = mana;
    _h.placeAt(x, y);
  }
  void applyAuthorityMoveRejected(int64_t, int64_t, const std::string& reason, int64_t x, int64_t y) override {
    // The hero is put back before the callback runs, so the callback already sees the corrected
    // position.
    _h.placeAt(x, y);
    if (_h.onStepRefused) _h.onStepRefused(reason, x, y);
  }
  // The empty overrides in this class accept the simulation's call and store nothing.
  void raiseStunProtection(double) override {}
  void applyFightStatus(double) override {}
  void pickupCurrency(int64_t amount, CurrencyMetal metal) override { _gold += amount * coinUnitGold(metal); }
  void showJewelPickup(int64_t, int64_t) override {}
  void applyExperience(int64_t total) override { _experience = total; }
  void onEquipmentChange() override {}
  void showDamage(int64_t, const std::string&, bool) override {}
  // The simulation paces steps by its own speed: walk at exactly that one.
  void applyAuthoritativeNaturalWalkSpeed(double pxPerSec) override {
    // A NaN, infinite, zero or negative speed is ignored and the previous one stays in force.
    if (std::isfinite(pxPerSec) && pxPerSec > 0) _h.walkSpeed = _h.naturalSpeed = pxPerSec;
  }

  int64_t _experience = 0;

 private:
  // The hero owns its bridge through `_bridge`, so this reference stays valid for the bridge's
  // whole life.
  StandInHero& _h;
  int64_t _mana = 0, _maxMana = 0, _gold = 0, _coins = 0;
  SkillPointMap _skills;
  StoryFlags _flags;
  Inventory _bag;
  Equipment _gear;
};

StandInHero::StandInHero(std::string name, int64_t spriteId, int64_t maxHp, CreatureManager* manager,
                         WorldManager* world, int64_t tileX, int64_t tileY)
    : Creature(std::move(name), maxHp, manager, spriteId, world, kWalkSpeed, tileX, tileY, Creature::Options{}),
      _bridge(std::make_unique<Bridge>(*this)) {
  size = {16, 16};
  stepStarted = [this](GridPosition next) {
    // The step is reported as origin plus offset: from (5, 5) to (6, 5) the callback gets 5, 5, 1,
    // 0 and the walk speed.
    _stepTarget = next;
    if (onStepStarted)
      onStepStarted(gridPosition.x(), gridPosition.y(), next.x() - gridPosition.x(), next.y() - gridPosition.y(),
                    walkSpeed);
  };
  stepFinished = [this](GridPosition at) {
    // A refused step also ends here, on the tile it began on: only the
    // arrival on the step's own target is a floor step.
    const bool arrived = _stepTarget && at == *_stepTarget;
    // Cleared before the callback: if `onFloorStep` starts another step, that step's new target
    // must not be wiped afterwards.
    _stepTarget.reset();
    if (arrived && onFloorStep) onFloorStep(at.x(), at.y());
  };
}

// Defined here because `Bridge` is complete only in this file, and destroying the `unique_ptr`
// needs the complete type.
StandInHero::~StandInHero() = default;

BridgeCharacter& StandInHero::bridgeCharacter() { return *_bridge; }

// The hero must already be owned by a `shared_ptr`; the result shares that ownership.
std::shared_ptr<Creature> StandInHero::creaturePtr() {
  return std::static_pointer_cast<Creature>(shared_from_this());
}

bool StandInHero::onKeyEvent(const engine::e2d::KeyboardEvent& event, const engine::e2d::KeySet& held) {
  // Recomputed from the whole set of held keys at every event, so a release updates the direction
  // as well as a press.
  _held = heldWalkDirection(held);
  namespace k = engine::ui::keys;
  const auto key = event.key;
  const bool walkKey = key == k::arrowDown || key == k::arrowLeft || key == k::arrowRight || key == k::arrowUp ||
                       key == engine::ui::LogicalKey::character('a') ||
                       key == engine::ui::LogicalKey::character('d') ||
                       key == engine::ui::LogicalKey::character('s') || key == engine::ui::LogicalKey::character('w');
  // False for the eight walking keys, true for any other key.
  return !walkKey;
}

// `_held` lasts between frames, so one key press keeps asking for steps until a key event or
// `stopWalking` changes it.
void StandInHero::update(double dt) {
  // A held key walks on tile by tile: the next step is asked for only once
  // the hero stands still, so releasing the key stops it on a tile.
  if ((_held.x != 0 || _held.y != 0) && !moving() && moveQueue.isEmpty() && !dead()) moveBy(_held.x, _held.y);
  Creature::update(dt);
}

// Moves the hero at once, without a step: tile (10, 4) becomes world position (160, 64). Dropping
// the step target keeps a late finish report from counting as an arrival. The spatial notice comes
// last, when both positions are set. The held direction is kept, so a pressed key walks on from
// the new tile.
void StandInHero::placeAt(int64_t x, int64_t y) {
  clearMovementState();
  _stepTarget.reset();
  setGridPositionAndWorldPosition(GridPosition::fromXY(x, y), {double(x) * 16, double(y) * 16});
  notifySpatialPositionChanged();
}

void StandInHero::stopWalking() {
  // Without this reset, `update` would ask for the next step as soon as the hero stands still.
  _held = {0, 0};
  cancelMovement();
}

void StandInHero::tapAt(engine::e2d::Vector2 world) {
  if (!manager || dead()) return;
  // Rounds down rather than towards zero: world x 39.9 gives tile 2, and -5 gives tile -1, where a
  // plain cast would give 0.
  const GridPosition goal =
      GridPosition::fromXY(int64_t(std::floor(world.x / 16)), int64_t(std::floor(world.y / 16)));
  if (goal == gridPosition) return;
    // A tap may lie across the screen: search further than a monster's chase.
  if (!manager->findPathAndMoveTo(goal, *this, nullptr, 1, kTapSearchExpansions, kTapPathLimit))
    manager->findPathAndMoveNearby(goal, *this);
}

void StandInHero::renderBody(Canvas& canvas) const {
  if (look && look->valid()) {
    Paint p = paint;
    // The sprite is scaled to one 16 by 16 tile, whatever the size of its source rectangle.
    canvas.drawImageRect(look->image(), look->src(), Rect::fromLTWH(0, 0, 16, 16), p);
    return;
  }
  // Missing art: a plain figure, never nothing.
  Paint p = Paint::fill(Color(0xFF3A6FD8));
  // The body starts 6 pixels above the tile and is 22 high, so its feet end on the tile's lower
  // edge at 16.
  canvas.drawRect(Rect::fromLTWH(3, -6, 10, 22), p);
  p.color = Color(0xFFF0D0B0);
  canvas.drawRect(Rect::fromLTWH(5, -4, 6, 6), p);
}

}  // namespace vorthune
