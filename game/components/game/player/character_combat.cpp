// The hero's combat half: targeting, the basic attack, incoming damage and
// the crowd control it takes, and regeneration. With an intent submitter
// the hero only asks and presents; hit points, mana, ammunition and
// statuses then come from the simulation's events.
#include <algorithm>
#include <cmath>
#include <limits>

#include "components/game/creatures/monster.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/items/weapon.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"

#include "audio/game_sfx.h"

#include "components/game/animation/buff_effects.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/animation/damage_numbers.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/sfx/transient_light.h"
#include "components/game/creatures/pvp_policy.h"
#include "imports/spell_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/pets.h"
#include "sim/progression/passive_families.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/heal_math.h"
#include "sim/combat/regen_math.h"
#include "sim/progression/hunter_class.h"
#include "sim/quests/doll_tutorial.h"
#include "sim/spells/spell_access.h"
#include "sim/progression/missing_hp_curve.h"
#include "sim/progression/skill_loadout.h"
#include "core/spell_ids.h"

namespace vorthune {

using engine::e2d::Vector2;

// Without a running executor the time reads 0, so the vitals hold can still be used outside a game
// loop.
engine::Duration Character::_now() const {
  auto* ex = engine::Executor::currentOrNull();
  return ex ? ex->now() : engine::Duration{0};
}

// ---- targeting ----------------------------------------------------------------------------

namespace {

// A bow with an empty quiver: every shot would be refused without a word.
bool outOfArrows(const Character& hero) {
  // The weapon needs ammunition, but the ammo slot is empty or counts 0. A weapon that qualifies
  // as a wand is left out, since primaryWeapon() tests for that first.
  return hero.primaryWeapon() == CharacterCombat::PrimaryWeapon::ammo && !hero.usesRangedAttack();
}

// Said once, and the auto-fire stops: a target kept would be tried again
// every swing with nothing to show for it.
void stopForWantOfArrows(Character& hero) {
  // The banner comes before the target check, so pressing Space with an empty quiver gets its
  // answer even when nothing was targeted.
  hero._world().banner(std::string(kOutOfArrowsText));
  if (!hero.target()) return;
  // The target is dropped here and reported through the manager as well; dropping it on one side
  // only would leave the two in disagreement.
  hero.setTarget(nullptr);
  if (hero.manager) hero.manager->submitCombatTarget(nullptr);
}

}  // namespace

// Returns false only for a dead hero. A forge close by takes the key before any targeting, and
// every other press counts as handled even if no target was found.
bool Character::handleSpaceAction() {
  if (_dead) return false;
  if (tryOpenHolyForgeIfNear()) return true;
  if (outOfArrows(*this)) stopForWantOfArrows(*this);
  else targetNearestMonster();
  return true;
}

bool Character::isOnCamera(const Creature& c) const {
  const std::optional<engine::gfx::Rect> r = _world().visibleWorldRect();
  // Without a known view everything counts as visible, so targeting still works where there is no
  // camera.
  if (!r) return true;
  return c.position.x < r->right && c.position.x + c.size.x > r->left && c.position.y < r->bottom &&
         c.position.y + c.size.y > r->top;
}

// Finds the drawn figure of another player behind its combat proxy. Null means the creature is not
// such a player, carries no peer id, or its figure has no pose yet; callers then fall back on the
// proxy's own data.
FollowablePeerPtr Character::_posedPresenceOf(const Creature& remote) const {
  const std::optional<std::string> peer = remote.remoteActorId();
  if (remote.kind() != CreatureKind::remotePlayerSim || !peer) return nullptr;
  FollowablePeerPtr shown = _world().presenceOfPeer(*peer);
  return shown && shown->hasPose() ? shown : nullptr;
}

bool Character::remoteTargetAlive(const Creature& remote) const {
  // The figure's shown hit points take precedence over the proxy's, so a proxy lagging at 0 does
  // not make a player who is shown alive count as dead.
  if (const FollowablePeerPtr shown = _posedPresenceOf(remote)) return shown->shownHitPoints() >= 1;
  return !remote.dead() && remote.hitPoints >= 1;
}

engine::e2d::Vector2 Character::combatPositionFor(const Creature& c) const {
  const FollowablePeerPtr shown = _posedPresenceOf(c);
  if (!shown) return c.position;
  const Vector2 drawn = shown->shownPosition();
  // Of the figure and the proxy, the one nearer to the hero counts. With the proxy 5 tiles away
  // and the figure 3, distances are measured to the figure, so lag between the two does not break
  // a valid engagement.
  return combatDistanceSqm(position, drawn) < combatDistanceSqm(position, c.position) ? drawn : c.position;
}

// Any one of several measures is enough: pixel distance to the proxy or to the drawn figure, or
// tile distance to the figure's authoritative tile or the proxy's tile. The tile test takes the
// larger axis, so at range 1 a diagonal neighbour is in reach.
bool Character::_remotePlayerInRange(const Creature& remote) const {
  const double range = double(attackRange);
  if (isTargetInRange(range, position, remote.position)) return true;
  const auto tiles = [&](TileXY t) {
    return std::max(std::abs(t.x - gridPosition.x()), std::abs(t.y - gridPosition.y())) <= attackRange;
  };
  if (const FollowablePeerPtr shown = _posedPresenceOf(remote))
    if (isTargetInRange(range, position, shown->shownPosition()) || tiles(shown->authGridTile())) return true;
  return tiles({remote.gridPosition.x(), remote.gridPosition.y()});
}

void Character::detachTargetOnDeath() {
  Creature* t = target();
  // Only players need the special rule; for every other kind the base class decides.
  if (!t || t->kind() != CreatureKind::remotePlayerSim) return Creature::detachTargetOnDeath();
  // Another player's proxy may lag its figure: the figure's life decides.
  if (!t->parent() || !remoteTargetAlive(*t)) setTarget(nullptr);
}

// The common rule for keeping a target: it must be held by the manager, not be someone to talk to,
// be alive, stand on the viewed floor and be within the leash. Without a manager no target is
// kept.
bool Character::retainsTarget(const Creature& c) const {
  if (!manager || !manager->contains(c) || c.talkNpcId()) return false;
  if (c.kind() == CreatureKind::remotePlayerSim) {
    // A player's life is judged by the shown figure, where other creatures below are judged by
    // their own fields.
    if (c.isUntargetable() || !remoteTargetAlive(c)) return false;
  } else if (c.dead() || c.hitPoints < 1) {
    return false;
  }
  if (auto floor = viewedFloorId(); floor && !creatureIsOnPresentationFloor(c, *floor)) return false;
  // The leash is derived from the attack range and differs for players and other creatures.
  const double leash = targeting::leashTilesFor(c.kind() == CreatureKind::remotePlayerSim, attackRange);
  return combatDistanceSqm(position, combatPositionFor(c)) <= leash;
}

// First the kind decides, with friendly summons, party members and players the PvP rules protect
// ruled out. Ending on retainsTarget() means Space does not pick a monster that
// clearTargetIfLost() would drop straight away.
bool Character::isSpaceTargetable(const Creature& c) const {
  switch (c.kind()) {
    case CreatureKind::monster:
      if (static_cast<const Monster&>(c).isOwnedSummon()) return false;
      break;
    case CreatureKind::netMonsterProxy:
      // Another player's summon fights beside the hero.
      if (static_cast<const NetMonsterProxy&>(c).isFriendly()) return false;
      break;
    case CreatureKind::remotePlayerSim: {
      if (!(manager ? manager->pvpAllowsTarget(c) : PvpPolicy::canTarget(c))) return false;
      const std::optional<std::string> peer = c.remoteActorId();
      if (peer && _controls().inParty(*peer)) return false;
      break;
    }
    default:
      return false;
  }
  if (c.isUntargetable()) return false;
  if (manager && manager->isLocalOwnedSummon(c)) return false;
  return retainsTarget(c);
}

void Character::playTargetSound() { GameSfx::ui("ui/target"); }

// Gathers the creatures in reach, keeps those that may be targeted and are on camera, and lets the
// target cycle choose by rank. Given the current target, the cycle can move on from it with
// repeated presses.
void Character::targetNearestMonster() {
  if (!manager) return;
  std::vector<Creature*> near = manager->getCreaturesNear(position, targeting::kSpaceSearchRadiusTiles, this);
  const double reach = double(targeting::kSpaceSearchRadiusTiles) * 16;
  auto euclid = [&](const Creature* c) { return std::hypot(c->position.x - position.x, c->position.y - position.y); };
  // The manager's search result is cut down to a true circle, measured in pixels at 16 to the
  // tile.
  std::erase_if(near, [&](Creature* c) { return euclid(c) > reach; });
  // A stable sort, so creatures at equal distance keep the manager's order and the choice does not
  // depend on the sort.
  std::stable_sort(near.begin(), near.end(), [&](Creature* a, Creature* b) { return euclid(a) < euclid(b); });
  std::vector<Creature*> candidates;
  for (Creature* c : near)
    if (isSpaceTargetable(*c) && isOnCamera(*c)) candidates.push_back(c);
  Creature* current = target();
  // Nearest first, but a monster biting the hero comes before the others
  // and a training doll after every real foe: Space answers the fight.
  auto rank = [this](Creature* const& c) {
    // The factor lifts each tier above any distance within it. A biter 9 away ranks 9, an ordinary
    // foe 1 away ranks 1000001 and a doll 1 away ranks 2000001, and the lowest rank comes first.
    const double tier = c->target() == this ? 0 : (c->creatureId == DollTutorial::kDollSpriteId ? 2 : 1);
    return tier * 1e6 + combatDistanceSqm(position, combatPositionFor(*c));
  };
  const std::optional<Creature*> pick =
      targetCycle.next(candidates, current ? std::optional<Creature*>(current) : std::nullopt, rank);
  if (!pick) {
    // With no candidate left the old target is cleared too, and the manager is told.
    setTarget(nullptr);
    manager->submitCombatTarget(nullptr);
    return;
  }
  // The sound marks a change only. The target is submitted even if it is the same one, which
  // renews the request.
  if (*pick != current) playTargetSound();
  setTarget(*pick);
  manager->submitCombatTarget(*pick);
}

// Targets a monster that has just bitten the hero, but only if no target is set, so it does not
// override the player's choice. True means a target was taken. An id of 0 stands for no biter, and
// with an empty quiver nothing is picked, since the target loop would drop it again.
bool Character::answerBite(int64_t biterId) {
  if (biterId == 0 || _dead || target() || !manager || outOfArrows(*this)) return false;
  const std::shared_ptr<Creature> struck = manager->monsterCreature(biterId);
  // The biter must pass the same test as a target picked with Space, so a friendly summon or a
  // creature beyond the leash is not answered.
  Creature* biter = struck && isSpaceTargetable(*struck) ? struck.get() : nullptr;
  if (!biter) return false;
  playTargetSound();
  setTarget(biter);
  manager->submitCombatTarget(biter);
  return true;
}

void Character::clearTargetIfLost() {
  Creature* t = target();
  if (!t) return;
  if (t->kind() == CreatureKind::remotePlayerSim) {
    // For players only the PvP permission and being untargetable are tested here; distance and
    // life do not release them in this method.
    if (!(manager ? manager->pvpAllowsTarget(*t) : PvpPolicy::canTarget(*t)) || t->isUntargetable())
      releasePlayerEngagement();
    return;
  }
  // Other creatures are measured against the full keeping rule, and losing one is submitted so
  // that both sides let go.
  if (retainsTarget(*t)) return;
  setTarget(nullptr);
  if (manager) manager->submitCombatTarget(nullptr);
}

// ---- attacks ------------------------------------------------------------------------------

Weapon* Character::primaryWeaponItem() const {
  // Null both for an empty slot and for an item there that is not a weapon. The pointer is
  // borrowed from the slot and must not be kept past a change of equipment.
  return dynamic_cast<Weapon*>(equipment.at(kWeaponSlot).get());
}

bool Character::usesWandAttack() const {
  const Weapon* w = primaryWeaponItem();
  // Both parts are needed: a weapon with an element but no mana cost is not a wand.
  return w && w->attackElement && w->manaPerShot > 0;
}

bool Character::usesRangedAttack() const {
  const Weapon* w = primaryWeaponItem();
  if (!w || !w->usesAmmo) return false;
  const ItemPtr ammo = equipment.at(Equipment::kAmmoSlot);
  // A stack that counts 0 is treated like an empty slot.
  return ammo && ammo->count() >= 1;
}

CharacterCombat::PrimaryWeapon Character::primaryWeapon() const {
  const Weapon* w = primaryWeaponItem();
  if (!w) return PrimaryWeapon::none;
  // The wand test comes first, so a weapon that meets both conditions counts as a wand and not as
  // one that needs arrows.
  if (usesWandAttack()) return PrimaryWeapon::wand;
  if (w->usesAmmo) return PrimaryWeapon::ammo;
  return PrimaryWeapon::other;
}

// True means the shot may go, which includes weapons that cost no mana. With 8 mana and a cost of
// 10 the shot is refused and nothing is taken.
bool Character::consumeManaForWandShot() {
  if (!usesWandAttack()) return true;
  const int64_t cost = primaryWeaponItem()->effectiveManaPerShot();
  if (mana < cost) return false;
  // With a simulation the mana is checked but not subtracted, as the payment comes back in its
  // events; taking it here as well would charge the shot twice.
  if (clientAppliesLocalCombatOutcome()) mana -= cost;
  return true;
}

// Like the mana payment, true covers weapons that need no ammunition. Unlike it, this method
// always takes the arrow, so the caller decides whether the hero pays locally.
bool Character::consumeAmmoForShot() {
  const Weapon* w = primaryWeaponItem();
  if (!w || !w->usesAmmo) return true;
  const ItemPtr ammo = equipment.at(Equipment::kAmmoSlot);
  if (!ammo || ammo->count() < 1) return false;
  ammo->setCount(ammo->count() - 1);
  // The slot is emptied with the last arrow, so no stack of 0 stays equipped.
  if (ammo->count() < 1) equipment.slots[size_t(Equipment::kAmmoSlot)] = nullptr;
  return true;
}

bool Character::targetInRange() const {
  const Creature* t = target();
  // Players get the wider test, because their proxy and their figure can stand in different
  // places.
  if (t && t->kind() == CreatureKind::remotePlayerSim) return _remotePlayerInRange(*t);
  return t && isTargetInRange(double(attackRange), position, t->position);
}

void Character::callTargetLoop(double dt) {
  // The last arrow shot: the bow falls silent, so the target goes with a word.
  if (!_dead && target() && outOfArrows(*this)) stopForWantOfArrows(*this);
  const bool follow = _controls().autoFollowOnAttack();
  // On the first call there is no earlier position, so the hero is compared with itself and does
  // not count as walking away.
  const Vector2 was = _targetLoopFrom.value_or(position);
  _targetLoopFrom = position;
  // The hero's own step took it farther from the target: a player walking
  // away means to leave, so the bow holds (the target and its mark stay,
  // and the leash still drops it).
  const Creature* aim = target();
  // Both distances are measured to where the target stands now, so only the hero's own movement
  // counts. A target that flees does not hold the fire; a hero stepping from 3 tiles away to 4
  // does, unless auto-follow is on.
  const bool walkingAway = aim && !follow && combatDistanceSqm(position, aim->position) >
                                                 combatDistanceSqm(was, aim->position);
  if (!_dead) {
    Creature* t = target();
    if (!t || !follow || targetInRange() || moving()) {
      // Back to 0 whenever no chase is needed, so the first frame out of range looks for a path at
      // once.
      chaseRepathSeconds = 0;
    } else if (moveQueue.isEmpty() && !functionQueue.running()) {
      chaseRepathSeconds -= dt;
      // At most one path request every 0.35 s, and only while no earlier step or function is
      // queued. Without the pause an unreachable target would start a search on every frame.
      if (chaseRepathSeconds <= 0 && manager) {
        ++_chaseRequests;
        manager->findPathAndMoveNearby(t->gridPosition, *this, nullptr, 2, 3, std::max<int64_t>(attackRange, 1));
        chaseRepathSeconds = 0.35;
      }
    } else {
      chaseRepathSeconds = 0;
    }
  }
  // Behind an open panel the hero holds its fire: the player cannot see
  // what it shoots at. The target stays for when the panel closes.
  if (walkingAway || _controls().panelOpen()) return;
  // The base loop is where the attack proceeds, so returning before it is what holds the fire.
  Creature::callTargetLoop(dt);
}

// One swing of the basic attack. The checks run from free to costly: state, PvP permission and
// range first, then mana, then arrows, so a swing that cannot happen costs nothing. Only a swing
// that passes all of them breaks stealth and restarts the timer.
void Character::dealDamage() {
  Creature* t = target();
  if (_dead || isOnNonPvpGround() || spellArmed() || !t || !manager) return;
  if (!manager->pvpAllowsHarm(*t)) {
    // A player who may no longer be harmed is released, whereas other creatures stay targeted and
    // are just not hit.
    if (t->kind() == CreatureKind::remotePlayerSim) releasePlayerEngagement();
    return;
  }
  if (!targetInRange()) return;
  if (!consumeManaForWandShot()) return;
  const Weapon* w = primaryWeaponItem();
  if (w && w->usesAmmo) {
    // Arrows are counted by the simulation; locally the hero pays its own.
    if (clientAppliesLocalCombatOutcome() ? !consumeAmmoForShot() : !usesRangedAttack()) {
      stopForWantOfArrows(*this);
      return;
    }
  }
  // Comes after the last check that can refuse the swing, so a failed attempt does not reveal the
  // hero.
  breakStalkOnAttack();
  breakNightDashOnAttack();
  DealDamageOptions o;
  const bool wand = usesWandAttack();
  if (wand) GameSfx::localWandShot(damage_element::name(*w->attackElement));
  else GameSfx::localAttack(equipment.heldWeaponFamily());
  if (wand) {
    o.element = *w->attackElement;
    // The damage is rolled now and carried by the missile, so the hit that lands later uses the
    // values of the moment of firing.
    _launchShot(*t, combat_math::rollAttackKindDamage(totalDamage, "wand", _rng), o, true);
  } else if (const std::optional<combat_math::DualWieldMeleeBursts> bursts = _dualWieldBursts()) {
    // The left hand strikes at once and the right hand is queued, each with its own damage and
    // armour penetration.
    _dealPhysicalMeleeBurst(*t, bursts->leftDamage, bursts->leftArmorPenetration, "left");
    _queueDualWieldSecondBurst(*t, *bursts);
  } else {
    // Bare hands penetrate no armour.
    o.armorPenetration = w ? w->effectiveArmorPenetration() : 0;
    // The simulation rolls its own hit; the roll travels only in a detached world.
    const int64_t rolled = combat_math::rollWeaponDamage(totalDamage, _rng);
    // Ammunition weapons hit when the arrow lands; everything else hits at once.
    if (w && w->usesAmmo) _launchShot(*t, rolled, o, false);
    else manager->dealDamage(*t, rolled, this, o);
  }
  // The early returns above leave the timer alone, so a refused swing may be tried again without
  // waiting out a full interval.
  elapsed = 0;
  // The last arrow may just have left its slot, so what depends on the equipment is refreshed
  // after the payment.
  onEquipmentChange();
}

namespace {

// A hand that may swing in a dual-wield pair: a one-handed melee weapon.
const Weapon* dualWieldHand(const Equipment& e, int64_t slot) {
  const auto* w = dynamic_cast<const Weapon*>(e.at(slot).get());
  // Bows, two-handed weapons and wands are ruled out, and so is a hand that holds no weapon.
  return w && !w->usesAmmo && !w->twoHanded && !(w->attackElement && w->manaPerShot > 0) ? w : nullptr;
}

// Still in the world (its manager holds it), alive and above 0 HP.
bool stillHittable(const Creature* c) { return c && c->parent() && !c->dead() && c->hitPoints > 0; }

// The right hand's burst of a dual-wield swing, a moment after the left;
// it goes with the creature manager that holds it.
class DualWieldSecondBurst final : public engine::e2d::Component {
 public:
  DualWieldSecondBurst(double seconds, std::function<void()> fire) : _left(seconds), _fire(std::move(fire)) {}
  void update(double dt) override {
    if (!_fire) return;
    _left -= dt;
    if (_left > 0) return;
    // Moved out and cleared before the call, so the burst fires once. The local copy also keeps
    // the function alive if removing this component destroys it.
    std::function<void()> fire = std::move(_fire);
    _fire = nullptr;
    removeFromParent();
    fire();
  }

 private:
  double _left;
  std::function<void()> _fire;
};

}  // namespace

// Gives a result only when both hands hold a qualifying weapon; otherwise the swing takes the
// single-weapon path.
std::optional<combat_math::DualWieldMeleeBursts> Character::_dualWieldBursts() const {
  const Weapon* left = dualWieldHand(equipment, kWeaponSlot);
  const Weapon* right = dualWieldHand(equipment, kSecondWeaponSlot);
  if (!left || !right) return std::nullopt;
  return combat_math::dualWieldMeleeBursts(left->effectiveArmorPenetration(), left->effectiveDamage(), true,
                                           right->effectiveArmorPenetration(), right->effectiveDamage(), true,
                                           equipment.equippedDamageBonus());
}

void Character::_dealPhysicalMeleeBurst(Creature& target, int64_t base, int64_t armorPenetration,
                                        const std::string& hand) {
  // Checked again for each burst: by the time the right hand strikes, the left may have killed the
  // target or the PvP permission may have changed.
  if (!manager || !stillHittable(&target) || !manager->pvpAllowsHarm(target)) return;
  DealDamageOptions o;
  o.armorPenetration = armorPenetration;
  o.weaponHand = hand;
  manager->dealDamage(target, combat_math::rollMeleeDamage(base, _rng), this, o);
}

void Character::_queueDualWieldSecondBurst(Creature& target, const combat_math::DualWieldMeleeBursts& bursts) {
  if (!manager) return;
  // Weak pointers, because hero or target may leave the world during the delay and the queued
  // burst must not keep either alive.
  std::weak_ptr<Component> self = shared_from_this(), victim = target.shared_from_this();
  manager->add(std::make_shared<DualWieldSecondBurst>(
      combat_math::kDualWieldRightBurstDelaySeconds, [self, victim, bursts] {
        auto hero = std::static_pointer_cast<Character>(self.lock());
        auto t = std::static_pointer_cast<Creature>(victim.lock());
        // If the hero dies or leaves the world in between, the right-hand strike is lost without
        // sound or damage.
        if (!hero || !t || hero->_dead || !hero->parent()) return;
        GameSfx::localAttack(hero->equipment.heldWeaponFamily());
        hero->_dealPhysicalMeleeBurst(*t, bursts.rightDamage, bursts.rightArmorPenetration, "right");
      }));
}

// Sends a wand bolt or an arrow at the target and relays it to the other players. The damage is
// already rolled; the landing callback only decides whether there is still someone to take it.
void Character::_launchShot(Creature& target, int64_t rolled, const DealDamageOptions& o, bool wand) {
  CharacterSpellPort& spells = _spells();
  std::weak_ptr<Component> self = shared_from_this(), victim = target.shared_from_this();
  // The hit goes when the bolt or arrow lands, on a target still there to
  // take it, so its numbers never show before the shot arrives.
  auto land = [self, victim, rolled, o](Vector2) {
    auto hero = std::static_pointer_cast<Character>(self.lock());
    auto t = std::static_pointer_cast<Creature>(victim.lock());
    // A target that died or left while the shot was in the air takes no hit. The manager is looked
    // up on landing because the hero may have lost it since.
    if (!hero || !t || !hero->manager || !stillHittable(t.get())) return;
    hero->manager->dealDamage(*t, rolled, hero.get(), o);
  };
  // From centre to centre, since position is the corner of the sprite box.
  const Vector2 from = position + size / 2, to = target.position + target.size / 2;
  // A bolt flies in its element's colour, the colour of its numbers.
  if (wand) spells.launchWandMissile(damageNumberColor(o.element, false, std::nullopt).value, from, to, &target, land);
  else spells.launchArrow(from, to, &target, land);
  _relayShot(wand ? "wand_" + std::string(damage_element::name(o.element)) : std::string("arrow"), from, to);
}

void Character::_relayShot(const std::string& kind, Vector2 from, Vector2 to) {
  // The others draw the shot from this record: once a player relays its own
  // effects, their screens no longer draw its shots from the world's hits.
  NetSpellFx fx;
  fx.kind = kind;
  // Floor 0 is sent when no manager or viewed floor is known.
  fx.floorId = manager ? manager->viewedFloor().value_or(0) : 0;
  fx.fromX = from.x;
  fx.fromY = from.y;
  fx.toX = to.x;
  fx.toY = to.y;
  fx.radius = 0;
  _world().relaySpellFx(fx);
}

namespace {

// The class tree over the hero's points: where its passives come from.
const SkillLoadout& characterCombatLoadout(const Character& hero, std::shared_ptr<const SkillLoadout>& keep) {
  keep = SkillTrees::loadout(hero.hunterClassId, hero.skillPoints);
  return keep ? *keep : *SkillLoadout::empty();
}

// Halves round away from zero, so 40.5 becomes 41. Infinite and NaN values become 0, because
// converting them to an integer is undefined.
int64_t characterCombatRound(double v) { return std::isfinite(v) ? int64_t(std::round(v)) : 0; }

// One family of the abilities the hero's gear gives (uniques, crafted rites, a fed pet).
double characterCombatUniquePercent(const Character& hero, PassiveFamily family) {
  return PassiveFamilies::inForce(UniqueItemRules::abilitiesForItemClassIds(hero.equipment.equippedAbilityClassIds()),
                                  family);
}

// The share of dealt damage that comes back as mana: the tree's, then the
// gear's drain (a necromancer's leech sigil too) scaled by the tree's leech.
double characterCombatManaDrainPercent(const Character& hero, const SkillLoadout& skills) {
  const std::vector<int64_t> ids = hero.equipment.equippedAbilityClassIds();
  // Gear counts twice over in a sense: its own percentages are summed first and then multiplied by
  // the tree's leech bonus. With 5 from the tree, 10 from gear and a multiplier of 1.5 the share
  // is 20 percent; larger results stop at 50.
  const double gear = UniqueItemRules::necromancerManaDrainBonusPercentForItemClassIds(ids, hero.hunterClassId) +
                      PassiveFamilies::inForce(UniqueItemRules::abilitiesForItemClassIds(ids), PassiveFamily::manaDrain);
  return std::min(skills.passiveManaDrainFromDamageDealtPercent() + gear * skills.passiveManaLeechBonusMultiplier(),
                  50.0);
}

// The share of a hit paid from mana before the shield: the tree's and the gear's.
double characterCombatDamageToManaPercent(const Character& hero, const SkillLoadout& skills) {
  // A plain sum with no cap at this point.
  return skills.passiveDamageToManaPercent() +
         UniqueItemRules::damageToManaBonusPercentForItemClassIds(hero.equipment.equippedAbilityClassIds(),
                                                                  hero.hunterClassId);
}

// Thorns: a share of what the hero took goes back at its attacker as a
// physical hit that leaves stealth alone.
void characterCombatThorns(Character& hero, const SkillLoadout& skills, int64_t amount, Creature* attacker) {
  const double t = skills.passiveThornsPercent();
  CreatureManager* m = hero.manager;
  // The attacker may have died or left since it struck, so it must still be held by the manager.
  // The hero's own damage to itself is not reflected.
  if (amount <= 0 || !(t > 0) || !attacker || attacker == &hero || !m || !m->contains(*attacker) ||
      attacker->dead() || attacker->hitPoints <= 0)
    return;
  // At 20 percent, 45 taken sends back 9. At 2 percent, 10 taken rounds to 0 and no hit is made.
  const int64_t reflected = characterCombatRound(double(amount) * t / 100);
  if (reflected <= 0) return;
  DealDamageOptions o;
  o.breaksStalk = false;
  o.preScaled = true;
  m->dealDamage(*attacker, reflected, &hero, o);
}

}  // namespace

// Settles a hit in a world without a simulation. The order matters: negation, then reduction by
// distance, then stone skin, then the share paid from mana, and only what is left meets the
// deny-death check and the base class with its armour. The result is the mana paid plus the hit
// points lost, or 0 for a hit that was avoided.
int64_t Character::receiveDamage(int64_t amount, Creature* attacker, DamageElement element,
                                 int64_t armorPenetration) {
  // With a simulation the hit is resolved there, so nothing is taken here. The immunity that
  // follows a denied death also stops hits at this point.
  if (!clientAppliesLocalCombatOutcome() || _dead || denyDeathImmunitySeconds > 0) return 0;
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  if (amount > 0) {
    // A negated hit neither reflects nor trains anything.
    const double negate = std::clamp(skills.passiveNegateDamageChancePercent(), 0.0, 100.0);
    // A 25 percent chance negates the hit when the roll is below 0.25. At 0 no random number is
    // drawn.
    if (negate > 0 && 100 * _rng.nextDouble() < negate) return 0;
    if (attacker) {
      const double n =
          std::clamp(skills.passiveDistanceDamageNegationPercent(combatDistanceSqm(position, attacker->position)), 0.0,
                     100.0);
      if (n > 0) {
        // With 10 percent negated, 45 becomes 40.5 and rounds to 41. A hit reduced to 0 ends here,
        // before mana, thorns or training are touched.
        amount = characterCombatRound(double(amount) * (100 - n) / 100);
        if (amount <= 0) return 0;
      }
    }
  }
  if (amount > 0 && stoneSkinActive) {
    // Stone skin lets 30 percent through: 100 becomes 30, and a hit of 1 rounds to 0 and is gone.
    amount = int64_t(std::round(double(amount) * 0.3));
    if (amount <= 0) return 0;
  }
  const int64_t percent =
      combat_math::incomingDamageManaSplitPercent(magicShieldActive, characterCombatDamageToManaPercent(*this, skills));
  int64_t hpPart = amount, manaTaken = 0;
  if (percent > 0 && amount > 0) {
    // The split is limited by the mana the hero has; what mana does not cover stays in the
    // hit-point part.
    const combat_math::ManaSplit split = combat_math::splitIncomingDamageToMana(amount, mana, double(percent));
    hpPart = split.hpDamage;
    manaTaken = split.manaPaid;
    mana = split.manaLeft;
    // A shield with no mana behind it has nothing left to pay with, so it ends with this hit.
    if (magicShieldActive && mana < 1) clearMagicShield();
    if (manaTaken > 0) notifyEquipmentUI();
  }
  bool denied = false;
  // Only the part that reaches hit points is looked at, so a hit paid wholly from mana does not
  // use up the deny-death state.
  if (denyDeathActive && hpPart > 0) {
    const heal_math::DenyDeathAbsorb a = heal_math::absorbDenyDeathHit(true, hitPoints, hpPart);
    hpPart = a.damageTaken;
    denied = a.deathDenied;
  }
  int64_t lost = 0;
  std::optional<uint64_t> hpNumber;
  if (hpPart >= 1) {
    // The base class may or may not add a number. Comparing the count before and after shows
    // whether it did, and the id is kept so that exactly that number can be taken back below.
    const size_t shown = damageNumbers.size();
    lost = Creature::receiveDamage(hpPart, attacker, element, armorPenetration);
    if (damageNumbers.size() > shown) hpNumber = damageNumbers.back().id();
  }
  if (denied) {
    // The state is spent by this one hit, and the next 2 seconds of hits are refused at the top of
    // this method.
    denyDeathActive = false;
    denyDeathImmunitySeconds = 2;
    _presentDenyDeathProc();
  }
  const int64_t total = manaTaken + lost;
  // What the mana paid shows as one number in the shield's colour, in place
  // of the hit-point number this hit added (also one that armour made 0).
  if (manaTaken > 0 && total > 0) {
    // With 30 paid from mana and 12 hit points lost, the number 12 is removed and a single 42 is
    // shown.
    if (hpNumber) removeDamageNumber(damageNumbers, *hpNumber);
    damageNumbers.emplace_back(total, damageStackIndex(damageNumbers), element, engine::gfx::Color(0xFF2A5098));
  }
  // Settled here only in a detached world (the early return above).
  characterCombatThorns(*this, skills, total, attacker);
  // Rage swings faster the more is missing.
  if (lost > 0) _refreshAttackSpeed();
  // A physical hit that took hit points trains the held weapon's skill.
  if (element == DamageElement::physical && lost > 0) grantCombatSkillXp(combatSkillForHit(element));
  return total;
}

// Builds the final hit in steps: the night-dash factor, rage from missing hit points, the bonuses
// from gear and pet, then stalk focus. Each step rounds to whole damage before the next, so
// changing the order can change the result. From 100, a 20 percent gear bonus gives 120, and a
// focus of 0.5 makes it 180.
int64_t Character::scaleOutgoingDamage(int64_t amount) const {
  if (nightDashShadowStepSeconds > 0) {
    const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kNightDash);
    // Doubles the hit when the balance data has no usable factor.
    const double m = e && std::isfinite(e->damageMultiplier) ? e->damageMultiplier : 2.0;
    amount = characterCombatRound(double(amount) * m);
  }
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  const double rage = missing_hp_curve::missingHpBonusPercent(hitPoints, maxHitPoints, skills.axeRageMaxBonusPercent());
  if (rage > 0 && amount > 0) amount = characterCombatRound(double(amount) * (1 + rage / 100));
  const double dealt = characterCombatUniquePercent(*this, PassiveFamily::damageDealt) +
                       items::PetCatalog::bonusForItemClassIds(equipment.equippedAbilityClassIds(), items::PetStat::damage);
  // Gear may also lower the damage, but a hit that was above 0 stays at least 1: 1 at minus 80
  // percent would round to 0 and is raised to 1.
  if (dealt != 0 && amount > 0) amount = std::max<int64_t>(1, characterCombatRound(double(amount) * (1 + dealt / 100)));
  // The focus is limited to 3, so it can at most quadruple a hit. A value that is not finite
  // counts as no bonus.
  const double focus = std::isfinite(stalkFocusBonus) ? std::clamp(stalkFocusBonus, 0.0, 3.0) : 0.0;
  return characterCombatRound(double(amount) * (1 + focus));
}

void Character::onDealtDamage(int64_t dealt, DamageElement element) {
  if (dealt <= 0) return;
  // Beside a simulation the world trains the skills.
  if (clientAppliesLocalCombatOutcome())
    grantCombatSkillXp(combatSkillForHit(element), proficiencyHitsForOutgoingHit(element));
  // Both passives test for themselves whether the client settles combat, so with a simulation
  // these calls change nothing.
  applyPassiveLifeStealFromDealtDamage(dealt);
  applyPassiveManaDrainFromDealtDamage(dealt);
}

void Character::applyPassiveLifeStealFromDealtDamage(int64_t dealt) {
  if (!clientAppliesLocalCombatOutcome() || dealt <= 0 || _dead || hitPoints <= 0) return;
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  // All sources are added first and the sum is capped at 50 percent. Extraction gives a flat 10,
  // so 30 from the tree and gear, 15 from missing hit points and extraction make 55 and count as
  // 50.
  double s = skills.passiveLifeStealFromDamageDealtPercent() +
             characterCombatUniquePercent(*this, PassiveFamily::lifeSteal) +
             skills.missingHpLifeStealBonusPercent(hitPoints, maxHitPoints) + (extractionActive ? 10 : 0);
  s = std::min(s, 50.0);
  if (!(s > 0)) return;
  // At 12 percent, 200 dealt heals 24. The heal then goes through applyIncomingHeal(), where the
  // healing bonuses are applied to it.
  const int64_t heal = characterCombatRound(double(dealt) * s / 100);
  if (heal > 0) applyIncomingHeal(heal);
}

void Character::applyPassiveManaDrainFromDealtDamage(int64_t dealt) {
  if (!clientAppliesLocalCombatOutcome() || dealt <= 0 || _dead) return;
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  const double percent = characterCombatManaDrainPercent(*this, skills);
  int64_t gain = percent > 0 ? characterCombatRound(double(dealt) * percent / 100) : 0;
  // Mana won this way is scaled by the healing-received bonus too. It is applied here because the
  // gain does not pass through applyIncomingHeal().
  gain = UniqueItemRules::scaleByHealingReceivedPercent(gain, characterCombatUniquePercent(*this, PassiveFamily::healingReceived));
  if (gain <= 0) return;
  // The upper bound is kept from going below 0, since a clamp whose upper bound lies under its
  // lower one is undefined.
  mana = std::clamp<int64_t>(mana + gain, 0, std::max<int64_t>(maxMana, 0));
}



// Returns the heal after all bonuses, not the hit points restored. At 95 of 100 a heal of 20
// returns 20 although only 5 fit. A dead hero, or one at 0 hit points, cannot be healed back this
// way.
int64_t Character::applyIncomingHeal(int64_t amount) {
  if (amount <= 0 || _dead || hitPoints <= 0) return 0;
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  // The lower the hit points, the more a heal gives (up to the tree's maximum).
  const double bonus =
      missing_hp_curve::missingHpBonusPercent(hitPoints, maxHitPoints, skills.warriorHealMaxBonusPercent());
  if (bonus > 0) amount = characterCombatRound(double(amount) * (1 + bonus / 100));
  amount = UniqueItemRules::scaleByHealingReceivedPercent(amount,
                                                          characterCombatUniquePercent(*this, PassiveFamily::healingReceived));
  if (amount <= 0) return 0;
  const int64_t before = hitPoints;
  hitPoints = std::clamp<int64_t>(hitPoints + amount, 0, maxHitPoints);
  // Rage ties the attack speed to missing hit points, so a change here must refresh it just as a
  // lost hit point does.
  if (hitPoints != before) _refreshAttackSpeed();
  return amount;
}

// Adds the hero's own reduction to the tree's and caps the sum at 100 percent. Even a full
// reduction leaves 0.1 s, so the effect is shortened and not cancelled. Without any reduction the
// time is returned untouched.
double Character::effectiveIncomingStunDuration(double seconds) const {
  std::shared_ptr<const SkillLoadout> keep;
  const double fromTree = characterCombatLoadout(*this, keep).passiveStunDurationReductionPercent();
  const double r = std::clamp(passiveStunDurationReductionPercent + fromTree, 0.0, 100.0);
  if (r > 0) return std::max(0.1, seconds * (1 - r / 100));
  return seconds;
}

void Character::applyStun(double seconds) { Creature::applyStun(effectiveIncomingStunDuration(seconds)); }
// Freezing and confusion are shortened by the same stun reduction.
void Character::applyFreeze(double seconds) { Creature::applyFreeze(effectiveIncomingStunDuration(seconds)); }
void Character::applyConfusionStun(double seconds) {
  Creature::applyConfusionStun(effectiveIncomingStunDuration(seconds));
}

// ---- regeneration -------------------------------------------------------------------------

void Character::resetRegenTimers() {
  // Clears the saved fractions along with the clocks, so a hero who was full starts regenerating
  // from nothing.
  _hpRegenClock = _manaRegenClock = _hpRegenCarry = _manaRegenCarry = 0;
  _ringHpRegenCarry = _ringManaRegenCarry = 0;
}

// Two kinds of regeneration run side by side: ticks at an interval, set by the tree and the gear,
// and a continuous flow from the rings. A stun pauses both but keeps the clocks and fractions, so
// they go on from the same point afterwards.
void Character::tickRegen(double dt) {
  if (!clientAppliesLocalCombatOutcome() || _dead || hitPoints <= 0 || isStunned()) return;
  auto full = [&] { return hitPoints >= maxHitPoints && mana >= maxMana; };
  if (full()) {
    resetRegenTimers();
    return;
  }
  // A negative difficulty multiplier counts as 0, which stops the gain without turning it into a
  // loss.
  const double d = std::max(0.0, game_difficulty::regenMultiplier(difficulty));
  // The tree and the gear are read once per frame, and only while something is missing.
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  const std::vector<int64_t> worn = equipment.equippedAbilityClassIds();
  if (hitPoints < maxHitPoints) {
    _hpRegenClock += dt;
    const double interval = regen_rules::tickIntervalSeconds(skills.passiveHpRegenFrequencyMultiplier(),
                                                             UniqueItemRules::hpRegenSpeedPercentForItemClassIds(worn));
    const double amount = regen_rules::tickAmount(maxHitPoints, skills.passiveRegenHpPercentPerTick(), d);
    // A long frame can hold several ticks, so the loop runs until none is due. A tick may yield 0
    // whole points while its fraction waits in the carry for a later one.
    while (auto whole = regen_rules::takeTick(_hpRegenClock, _hpRegenCarry, interval, amount)) {
      if (*whole > 0) applyIncomingHeal(*whole);
      // Once both values are full the rest of the frame is dropped, rings included.
      if (full()) {
        resetRegenTimers();
        return;
      }
    }
  } else {
    // Time does not build up while hit points are full; otherwise the first scratch would be
    // healed at once by a saved tick.
    _hpRegenClock = _hpRegenCarry = 0;
  }
  if (mana < maxMana) {
    _manaRegenClock += dt;
    const double interval = regen_rules::tickIntervalSeconds(
        skills.passiveManaRegenFrequencyMultiplier(), UniqueItemRules::manaRegenSpeedPercentForItemClassIds(worn));
    const double amount = regen_rules::tickAmount(maxMana, skills.passiveRegenManaPercentPerTick(), d);
    while (auto whole = regen_rules::takeTick(_manaRegenClock, _manaRegenCarry, interval, amount)) {
      // Mana is added directly and gets none of the healing bonuses that applyIncomingHeal() gives
      // to hit points.
      mana = std::clamp<int64_t>(mana + *whole, 0, maxMana);
      if (full()) {
        resetRegenTimers();
        return;
      }
    }
  } else {
    _manaRegenClock = _manaRegenCarry = 0;
  }
  // The rings regenerate continuously: a tick's worth spread over its 4 s.
  const RingRegenValues rings = equippedRingRegen();
  auto ringStep = [&](double& carry, int64_t maximum, int64_t flat, double percent) -> int64_t {
    const double rate = regen_math::ringRegenGainPerSecondExact(maximum, double(flat), d, percent);
    if (!(rate > 0) || !(dt > 0)) return 0;
    // The whole part is paid out and the fraction stays. At 0.6 per second and frames of 0.5 s the
    // carry goes 0.3, 0.6, 0.9, 1.2; the fourth frame pays 1 and keeps 0.2.
    carry += rate * dt;
    const double whole = std::floor(carry);
    carry -= whole;
    return int64_t(whole);
  };
  // Tested again because the ticks above may have filled the hit points in this same frame. The
  // ring's fraction is kept while only this value is full and is cleared once both are.
  if (hitPoints < maxHitPoints)
    if (const int64_t gain = ringStep(_ringHpRegenCarry, maxHitPoints, rings.hpPerTick, rings.hpPercentPerTick);
        gain > 0)
      applyIncomingHeal(gain);
  if (mana < maxMana)
    if (const int64_t gain = ringStep(_ringManaRegenCarry, maxMana, rings.manaPerTick, rings.manaPercentPerTick);
        gain > 0)
      mana = std::clamp<int64_t>(mana + gain, 0, maxMana);
}

// The hold affects only what is displayed. hitPoints and mana keep their real values, so combat
// rules must read those fields and not the display getters.
void Character::holdVitalsGain(int64_t hp, int64_t manaGain) { _vitalsHold.hold(hp, manaGain, _now()); }
int64_t Character::displayHitPoints() const { return _vitalsHold.displayHp(hitPoints, _now()); }
int64_t Character::displayMana() const { return _vitalsHold.displayMana(mana, _now()); }

// ---- the class passives as the character panel lists them ------------------------------------

double Character::spellCooldownReductionPercentFor(bool offensive) const {
  // Tree and gear are both taken into account by the call. The flag selects between offensive and
  // other spells.
  return SpellAccess::spellCooldownReductionPercent(
      hunterClassId, offensive, skillPoints,
      UniqueItemRules::cooldownReductionPercentForItemClassIds(equipment.equippedAbilityClassIds()));
}

std::vector<std::string> Character::passiveAbilityDescriptions() const {
  // No class, an unknown class id and the class none all give an empty list.
  if (!hunterClassId || hunter_class::fromId(hunterClassId).value_or(HunterClass::none) == HunterClass::none)
    return {};
  std::shared_ptr<const SkillLoadout> keep;
  const SkillLoadout& skills = characterCombatLoadout(*this, keep);
  const std::vector<int64_t> ids = equipment.equippedAbilityClassIds();
  // Gathers the raw numbers from the same helpers that combat uses, and leaves the wording to
  // HunterPassiveDisplay. A passive changed in combat should keep its source shared with this
  // list, or the panel will show something else than what applies.
  HunterPassiveDisplay::Inputs in;
  in.attackSpeedPercent = skills.passiveAttackSpeedBonusPercent();
  in.axeRageMaxBonusPercent = skills.axeRageMaxBonusPercent();
  in.bonusHpPerLevel = skills.passiveBonusHpPerLevel();
  in.damagePaidFromManaPercent = characterCombatDamageToManaPercent(*this, skills);
  in.hpRegenFrequencyMultiplier = skills.passiveHpRegenFrequencyMultiplier();
  in.hpRegenSpeedPercent = UniqueItemRules::hpRegenSpeedPercentForItemClassIds(ids);
  in.manaRegenSpeedPercent = UniqueItemRules::manaRegenSpeedPercentForItemClassIds(ids);
  in.healingReceivedMaxBonusPercent = skills.warriorHealMaxBonusPercent();
  in.valorMaxDamageReductionPercent = skills.valorMaxDamageReductionPercent();
  in.valorDamageReductionPerMissingHpPercent = skills.valorDamageReductionPercentPerMissingHpPercent();
  in.thornsPercent = skills.passiveThornsPercent();
  // The same sum and limits as in effectiveIncomingStunDuration(), so the panel shows the
  // reduction that is applied.
  in.stunDurationReductionPercent =
      std::clamp(passiveStunDurationReductionPercent + skills.passiveStunDurationReductionPercent(), 0.0, 100.0);
  // Shows the reduction for spells that are not offensive.
  in.spellCooldownReductionPercent = spellCooldownReductionPercentFor(false);
  in.manaRegenPercentPerTick = skills.passiveRegenManaPercentPerTick();
  in.hpRegenPercentPerTick = skills.passiveRegenHpPercentPerTick();
  in.negateChancePercent = std::clamp(skills.passiveNegateDamageChancePercent(), 0.0, 100.0);
  in.movementSpeedPercent = skills.passiveMovementSpeedBonusPercent();
  in.lifeStealPerMissingHpPercent = skills.missingHpLifeStealPercentPerMissingHpPercent();
  // The reduction depends on distance; the value at distance 5 is shown as the maximum.
  in.distanceDamageNegationMaxPercent = std::clamp(skills.passiveDistanceDamageNegationPercent(5), 0.0, 100.0);
  in.manaRegenFrequencyMultiplier = skills.passiveManaRegenFrequencyMultiplier();
  in.manaLeechMultiplier = skills.passiveManaLeechBonusMultiplier();
  // Already includes the leech multiplier and the cap of 50, unlike the life-steal value below,
  // which is the tree's share alone.
  in.manaDrainFromDamagePercent = characterCombatManaDrainPercent(*this, skills);
  in.lifeStealFromDamagePercent = skills.passiveLifeStealFromDamageDealtPercent();
  return HunterPassiveDisplay::lines(in);
}

void Character::_presentDenyDeathProc() {
  // A hero not in the world shows nothing and relays nothing either.
  if (!isMounted()) return;
  if (auto self = std::static_pointer_cast<PositionComponent>(weak_from_this().lock()); self && manager)
    manager->addFx(std::make_shared<DenyDeathProcEffect>(self), fxFloorId());
  _relayFollowFx("deny_death_proc");
}

void Character::_presentDenyDeathActivate() {
  if (!isMounted()) return;
  auto self = std::static_pointer_cast<PositionComponent>(weak_from_this().lock());
  if (self && manager) {
    const std::optional<int64_t> floor = fxFloorId();
    // The centre is taken once: the burst and the light stay where the hero stood, while the
    // activation effect is given the hero itself.
    const engine::e2d::Vector2 centre = position + size / 2;
    manager->addFx(std::make_shared<DenyDeathActivateEffect>(self), floor);
    manager->addFx(std::make_shared<SpellBurstEffect>(engine::gfx::Color(0xFF8040A8), engine::gfx::Color(0xFFFFC8F0),
                                                      centre, 0.7, 25.6, false, 22),
                   floor);
    manager->addFx(std::make_shared<TransientLight>(0x82B45AC8, manager->lightSources(), centre, 0.9, 3.2), floor);
  }
  // Relayed even if no manager was there to draw the effect locally.
  _relayFollowFx("deny_death_activate");
}

}  // namespace vorthune
