/*
 * Builds monsters from catalogue rows and shows what the simulation decides about them. The bridge
 * view that a monster owns takes in motion steps, floor changes and disposition; a step either
 * goes to the motion buffer or places the monster at once. The simulation floor links the parts:
 * the manager files a registered monster under it, rendering tests it against the viewed floor,
 * and a death hands it to the kill burst. The construction stats stay with the monster, so that
 * further instances can be built from them.
 */
#include "components/game/creatures/monster.h"

#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/creature_monster_view.h"
#include "components/game/map/world_manager.h"
#include "components/catalogs/creature_import.h"

namespace vorthune {

namespace {

// The bridge's view of one monster of this program's simulation.
class MonsterBridgeView final : public CreatureMonsterView {
 public:
  explicit MonsterBridgeView(Monster& m) : CreatureMonsterView(m), _m(m) {}
  int64_t floorId() const override { return _m.simFloor(); }
  std::optional<std::string> spawnNodeKey() const override { return _m.spawnNodeKey; }
  std::optional<MonsterDisposition> disposition() const override { return _m.stats.disposition; }
  void setDisposition(const MonsterDisposition& d) override { _m.stats.disposition = d; }
  void faceGrid(int64_t dirX, int64_t dirY) override { _m.setDirection(GridPosition::fromXY(dirX, dirY)); }
  void setFloorId(int64_t floorId) override { _m.simFloorId(floorId); }
  double walkSpeed() const override { return _m.walkSpeed; }
  void playGridStep(const AuthoritativeMotionSample& step) override {
    // Nobody watches a parked monster walk: it takes the place at once, so
    // it stands where the simulation has it when its floor shows again.
    const bool parked = _m.manager && _m.manager->contains(_m) && !_m.parent();
    if (parked) return relocate(step.toX, step.toY);
    _m.applyAuthoritativeMotionSample(step);
  }
  void relocate(double x, double y) override {
    // Must come before the new place is set: a motion buffer left over would write its own
    // position over this one at the next update.
    _m.clearMovementState();
    _m.setGridPositionAndWorldPosition(GridPosition::fromAbs(x, y), {x, y});
  }

 private:
  Monster& _m;
};

Creature::Options monsterCreatureOptions(const Monster::Stats& s) {
  Creature::Options o;
  o.armor = s.armor;
  o.baseDamage = s.baseDamage;
  o.moveQueueMaxLen = 30;
  o.physicalDefensePercent = s.physicalDefensePercent;
  return o;
}

}  // namespace

Monster::Monster(const Stats& s, CreatureManager* manager, int64_t creatureId, WorldManager* worldManager,
                 int64_t tileX, int64_t tileY)
    : Creature(s.displayName, s.maxHitPoints, manager, creatureId, worldManager, s.walkSpeed, tileX, tileY,
               monsterCreatureOptions(s)),
      stats(s),
      _bridge(std::make_unique<MonsterBridgeView>(*this)) {
  attackRange = s.attackRange;
}

Monster::~Monster() = default;

std::shared_ptr<Monster> Monster::fromData(const CreatureData& d, CreatureManager* manager, WorldManager* worldManager,
                                           int64_t tileX, int64_t tileY) {
  Stats s;
  s.aiType = d.row.ai;
  s.armor = d.armor;
  s.attackRange = d.row.attackRangeTiles;
  s.baseDamage = d.damage;
  s.displayName = d.name();
  s.walkSpeed = d.speed;
  s.kiteDistance = d.row.kiteDistanceTiles;
  s.maxHitPoints = d.hp;
  s.rangedAttacks = d.row.rangedAttacks;
  s.physicalDefensePercent = d.row.resistances.physicalDefensePercent;
  auto m = std::make_shared<Monster>(s, manager, d.row.id, worldManager, tileX, tileY);
  // Kept by pointer, not copied, so the catalogue entry must outlive the monster. The base
  // constructor looked the id up itself; this ties the monster to the very entry passed in.
  m->creatureData = &d;
  // Stats holds only the physical percentage, so the elemental resistances and the stun reduction
  // have to be set after construction.
  m->applyResistanceSheet(d.row.resistances);
  return m;
}

void Monster::applyResistanceSheet(const CreatureResistanceSheet& sheet) {
  physicalDefensePercent = sheet.physicalDefensePercent;
  setResistancePercent(DamageElement::blood, sheet.bloodResistancePercent);
  setResistancePercent(DamageElement::fire, sheet.fireResistancePercent);
  setResistancePercent(DamageElement::ice, sheet.iceResistancePercent);
  setResistancePercent(DamageElement::lightning, sheet.lightningResistancePercent);
  setResistancePercent(DamageElement::earth, sheet.earthResistancePercent);
  setResistancePercent(DamageElement::death, sheet.deathResistancePercent);
  stunReductionPercent = sheet.stunReductionPercent;
}

std::shared_ptr<Monster> Monster::newInstance(engine::e2d::Vector2 p) const {
  // The pixel position is cut down to a whole tile: x = 40 gives 40 / 16 = 2.5, so tile 2, and the
  // copy stands at pixel 32. The floor and the spawn node key are not carried over.
  auto m = std::make_shared<Monster>(stats, manager, creatureId, worldManager, int64_t(p.x / 16), int64_t(p.y / 16));
  m->creatureData = creatureData;
  // The constructor picks a sprite by creature id; the copy takes the one this monster holds now.
  m->sprite = sprite;
  m->physicalDefensePercent = physicalDefensePercent;
  for (DamageElement e : kDamageElements) m->setResistancePercent(e, resistancePercentFor(e));
  m->stunReductionPercent = stunReductionPercent;
  return m;
}

void Monster::simFloorId(int64_t floor) {
  if (floor == _simFloorId) return;
  const int64_t from = _simFloorId;
  // Stored before the manager is told, so that simFloor() already gives the new floor during the
  // call; the old one goes along as an argument.
  _simFloorId = floor;
  if (manager && manager->contains(*this)) manager->monsterFloorChanged(*this, from);
}

bool Monster::followsAuthoritativeMotion() const {
  return worldManager && worldManager->clientRuntime;
}

engine::Future<void> Monster::onLoad() {
  // Monsters take no part in the engine's collision detection.
  return Creature::onLoad();
}

void Monster::render(engine::gfx::Canvas& canvas) {
  if (manager) {
    const auto viewed = manager->viewedFloor();
    // Without a viewed floor nothing is filtered. The ghost pass lifts the test, since it draws
    // monsters of other floors on purpose.
    if (viewed && *viewed != _simFloorId && !LowerFloorGhostRender::active()) return;
  }
  Creature::render(canvas);
}

void Monster::beginDeath(Creature* killer) {
  if (_dead) return;
  const auto keep = weak_from_this().lock();  // the removal may drop the last owner
  spawnKillBurst(_simFloorId);
  // The hook runs after the death, also when a death listener throws.
  struct AuthorityHook {
    // Declared after keep, so it is destroyed first and the monster still exists when it reports.
    // It fires as the function ends, which is after the kill reward below.
    Monster& self;
    ~AuthorityHook() {
      if (self.manager && self.manager->world().isSimAuthority()) self.manager->world().monsterDied(self);
    }
  } hook{*this};
  Creature::beginDeath(killer);
  // In a world without a simulation the hero that killed it is paid here.
  if (!followsAuthoritativeMotion() && killer && manager && killer == manager->character())
    if (CharacterCombat* hero = manager->characterCombat()) hero->onKillReward(*this);
}

}  // namespace vorthune
