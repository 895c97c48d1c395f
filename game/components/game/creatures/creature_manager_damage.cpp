// Where a hit goes, where an effect lives and where damage numbers float.
#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/sfx/glow_port.h"
#include "components/game/animation/healing_effect.h"
#include "components/game/map/world_manager.h"
#include "sim/combat/combat_math.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune {

using engine::e2d::Vector2;

// Holds back only hits by the local character on someone else while its combat part reports
// non-PvP ground. Hits by others, hits without an attacker and hits on oneself pass.
bool CreatureManager::hitBlockedBySafeZone(const Creature* attacker, const Creature& target) const {
  return attacker && attacker == _character && attacker != &target && _characterCombat &&
         _characterCombat->isOnNonPvpGround();
}

void CreatureManager::_applySlowFromHit(Creature& target, const std::optional<std::string>& statusKind,
                                        double slowFactor, double statusSeconds) {
  // An absent statusKind compares unequal to "slow", so it needs no check of its own. Slows under
  // 0.1 s are dropped, and a remote player's counterpart is never slowed from here.
  if (statusKind == "slow" && statusSeconds >= 0.1 && target.kind() != CreatureKind::remotePlayerSim)
    target.applySlow(statusSeconds, slowFactor);
}

// The first match wins: the striking hand, then the kind named by the caller, then the character's
// primary weapon. A weaponHand of "left" gives "melee_left" even when attackKind is set too.
// Attackers other than the local character count as "melee".
std::string CreatureManager::attackKindFor(const Creature* attacker, const DealDamageOptions& o) const {
  if (o.weaponHand) return "melee_" + *o.weaponHand;
  if (o.attackKind) return *o.attackKind;
  if (!attacker || attacker != _character || !_characterCombat) return "melee";
  switch (_characterCombat->primaryWeapon()) {
    case CharacterCombat::PrimaryWeapon::wand: return "wand";
    case CharacterCombat::PrimaryWeapon::ammo: return "ranged";
    default: return "melee";
  }
}

// Sends a hit down one of several routes: refused, submitted to the simulation as an intent, or
// applied right here. The refusals come first, so a refused hit neither breaks stalking nor
// submits anything.
void CreatureManager::dealDamage(Creature& target, int64_t amount, Creature* attacker, const DealDamageOptions& o) {
  // Spell damage is resolved by the simulation from the cast; the hit only
  // carries the slow.
  if (o.spellId) {
    _applySlowFromHit(target, o.statusKind, o.slowFactor, o.statusSeconds);
    return;
  }
  if (hitBlockedBySafeZone(attacker, target)) return;
  const bool byCharacter = attacker && attacker == _character;
  // A hit by the character while it channels ends the channel and deals nothing. The safe zone
  // test stands before this, so a blocked hit leaves the channel running.
  if (byCharacter && _characterCombat && _characterCombat->isChannellingConsumeSoul()) {
    _characterCombat->stopConsumeSoul();
    return;
  }
  const bool targetRemote = target.kind() == CreatureKind::remotePlayerSim;
  if (targetRemote && attacker && attacker->isPlayer() && !pvpAllowsHarm(target)) return;
  // Done before the hit is routed, so submitted hits break stalking just as local ones do. A zero
  // amount or a hit on oneself does not break it.
  if (o.breaksStalk && amount > 0 && byCharacter && &target != attacker && _characterCombat) {
    _characterCombat->breakStalkOnAttack();
    _characterCombat->breakNightDashOnAttack();
  }
  const std::string attackKind = attackKindFor(attacker, o);
  const std::optional<std::string> family =
      byCharacter && _characterCombat ? _characterCombat->heldWeaponFamily() : std::nullopt;

  // A simulated monster: the simulation resolves the hit and answers with
  // events. Penetration, element, kind and family are only claims here: the
  // simulation checks them against the attacker's gear.
  const CreatureKind tk = target.kind();
  // The id is dereferenced below, so it has to be tested here. A monster without an id or without
  // a submitter falls through to the local damage path. The intent carries no amount.
  if ((tk == CreatureKind::monster || tk == CreatureKind::netMonsterProxy) && target.netEntityId &&
      hasSubmitter(target)) {
    auto intent = std::make_shared<AttackEntityIntent>();
    intent->actorId = "local";
    intent->entityId = *target.netEntityId;
    intent->attackKind = attackKind;
    intent->element = std::string(damage_element::name(o.element));
    intent->armorPenetration = o.armorPenetration;
    intent->weaponFamily = family;
    submit(intent, target);
    _applySlowFromHit(target, o.statusKind, o.slowFactor, o.statusSeconds);
    return;
  }

  int64_t outgoing = amount;
  // Pre-scaled amounts and hits without an attacker go on unchanged. Otherwise proficiency is
  // applied first, and the character's own scaling then works on that result.
  if (!o.preScaled && attacker) {
    outgoing = combat_math::applyOutgoingDamage(
        amount, o.element, [attacker](DamageElement e) { return double(attacker->proficiencyFor(e)); },
        double(attacker->proficiencyFor(DamageElement::physical)));
    if (byCharacter && _characterCombat) outgoing = _characterCombat->scaleOutgoingDamage(outgoing);
  }

  if (targetRemote && byCharacter && hasSubmitter(target)) {
    auto intent = std::make_shared<AttackActorIntent>();
    intent->actorId = "local";
    intent->targetActorId = target.remoteActorId().value_or("");
    intent->attackKind = attackKind;
    intent->element = std::string(damage_element::name(o.element));
    intent->armorPenetration = o.armorPenetration;
    intent->weaponFamily = family;
    submit(intent, target);
    // The dealt amount is not known at this point, so a splash is added but no number.
    target.hitSplashes.emplace_back();
    return;
  }
  // A missing attacker takes this route too. Without simulation authority the function returns
  // with nothing applied.
  if (targetRemote && !(attacker && attacker->isPlayer())) {
    // A monster this world runs hits another player through that player's
    // counterpart, which applies the player's own damage rules.
    if (_world->isSimAuthority()) {
      const int64_t dealt =
          static_cast<RemotePlayerSim&>(target).applyAuthorityDamage(outgoing, attacker, o.armorPenetration, o.element);
      if (dealt > 0 && _characterCombat) _characterCombat->notifyEquipmentUI();
    }
    return;
  }
  // A remote player gets this far only when struck by a player whose attack was not submitted
  // above. That result is not read, so dealt stays 0 and onDealtDamage is not called for it.
  int64_t dealt = 0;
  if (!targetRemote) {
    dealt = target.receiveDamage(outgoing, attacker, o.element, o.armorPenetration);
  } else {
    static_cast<RemotePlayerSim&>(target).applyAuthorityDamage(outgoing, attacker, o.armorPenetration, o.element);
  }
  if (byCharacter && dealt > 0 && _characterCombat) _characterCombat->onDealtDamage(dealt, o.element);
  _applySlowFromHit(target, o.statusKind, o.slowFactor, o.statusSeconds);
  if (_characterCombat) _characterCombat->notifyEquipmentUI();
}

// ---- effects ----------------------------------------------------------------------------

void CreatureManager::addFx(const std::shared_ptr<FxComponent>& fx, std::optional<int64_t> floorId) {
  if (!fx) return;
  if (_world->appHidden()) return;
  // An explicit floor wins over the one set by runFxOnFloor. A persistent ground field with
  // neither falls back to its own floor. Other effects may stay without a floor, and the floor
  // tests below then let them through.
  std::optional<int64_t> floor = floorId ? floorId : _currentFxFloor;
  if (!floor && fx->isPersistentGroundField()) floor = fx->ownFloorId();
  // Persistent ground fields pass even when their floor is not presented, because
  // rehomePersistentGroundFx places them again later.
  if (floor && !fx->isPersistentGroundField() && !shouldPresentFxOnFloor(*floor)) return;
  const auto viewed = viewedFloor();
  if (fx->isTransientLight() && viewed && floor && *viewed != *floor) return;
  // dropFxOffViewedFloor compares this tag later; an effect without one is not removed there.
  if (floor) fx->fxFloor = floor;
  const bool ghost = floor && _isGhostPresentationFloor(*floor);
  // Ground marks become children of the manager itself, not of the combat layer. Those on a ghost
  // floor are left out here and go to the world with the other ghost effects.
  if (fx->isGroundMark() && !ghost) {
    add(fx);
    return;
  }
  if (ghost) {
    _world->addGhostFx(*floor, fx);
    return;
  }
  // A layer that is not mounted is passed over, and the manager takes the effect as its own child.
  if (combatFxLayer && combatFxLayer->isMounted()) {
    combatFxLayer->add(fx);
    return;
  }
  add(fx);
}

// Sets the floor addFx uses when its caller names none, for the length of the action. Calls may
// nest: a run for floor 5 inside one for floor 3 gives floor 3 back when it ends.
void CreatureManager::runFxOnFloor(int64_t floorId, const std::function<void()>& action) {
  const std::optional<int64_t> previous = _currentFxFloor;
  _currentFxFloor = floorId;
  // The destructor puts the floor back even when the action throws; otherwise later effects would
  // be tagged with the wrong floor.
  struct Restore {
    std::optional<int64_t>& slot;
    std::optional<int64_t> value;
    ~Restore() { slot = value; }
  } restore{_currentFxFloor, previous};
  // Effects made for a floor the player does not look at draw their canvas
  // version (no glow): an undetermined viewed floor counts as this one.
  const auto viewed = viewedFloor();
  const bool offView = viewed && *viewed != floorId;
  UnclippedFxGate::run(offView, [&] {
    if (action) action();
  });
}

// Removes effects tagged with a floor other than the viewed one. Untagged effects stay, and so do
// persistent ground fields, which rehomePersistentGroundFx handles. While the viewed floor is
// unknown nothing is removed.
void CreatureManager::dropFxOffViewedFloor() {
  const auto viewed = viewedFloor();
  if (!viewed) return;
  // Gathered first and removed afterwards, so that a removal cannot disturb the walk over
  // children().
  std::vector<std::shared_ptr<FxComponent>> candidates;
  auto collect = [&](const engine::e2d::Component& parent) {
    for (const auto& c : parent.children())
      if (auto fx = std::dynamic_pointer_cast<FxComponent>(c)) candidates.push_back(fx);
  };
  collect(*this);
  if (combatFxLayer) collect(*combatFxLayer);
  for (auto& fx : candidates) {
    if (fx->isPersistentGroundField()) continue;
    if (fx->fxFloor && *fx->fxFloor != *viewed && fx->parent()) fx->removeFromParent();
  }
}

void CreatureManager::rehomePersistentGroundFx() {
  const auto viewed = viewedFloor();
  if (!viewed) return;
  // Copied out before anything moves, because add and addGhostFx may change the very lists that
  // are read here.
  std::vector<std::shared_ptr<FxComponent>> fields;
  auto collect = [&](const engine::e2d::Component& parent) {
    for (const auto& c : parent.children())
      if (auto fx = std::dynamic_pointer_cast<FxComponent>(c); fx && fx->isPersistentGroundField()) fields.push_back(fx);
  };
  collect(*this);
  if (combatFxLayer) collect(*combatFxLayer);
  for (auto& fx : _world->ghostFx())
    if (fx && fx->isPersistentGroundField()) fields.push_back(fx);
  const auto& ghosts = ghostFloors();
  for (auto& fx : fields) {
    const std::optional<int64_t> own = fx->ownFloorId();
    // With floor 4 viewed and floor 5 among the ghosts, a field of floor 4 goes to the manager and
    // one of floor 5 to the world's ghost effects. A field of floor 9, or of no floor, counts as
    // hidden and is moved nowhere. A floor that is both viewed and a ghost counts as viewed.
    FloorFxHome home = FloorFxHome::hidden;
    if (own && *own == *viewed)
      home = FloorFxHome::viewed;
    else if (own && std::find(ghosts.begin(), ghosts.end(), *own) != ghosts.end())
      home = FloorFxHome::ghost;
    switch (home) {
      case FloorFxHome::viewed:
        if (fx->parent() != this) add(fx);
        break;
      // own holds a value here, since the ghost home is chosen only when it does.
      case FloorFxHome::ghost: _world->addGhostFx(*own, fx); break;
      case FloorFxHome::hidden: break;
    }
  }
}

// ---- floating numbers -------------------------------------------------------------------

namespace {
// The distance is compared squared, so 0.01 means closer than 0.1 units. The pointer leads into
// the vector and holds only until that vector grows.
DetachedDamageHud* hudAt(std::vector<DetachedDamageHud>& huds, Vector2 origin) {
  for (auto& h : huds)
    if ((h.position - origin).length2() < 0.01) return &h;
  return nullptr;
}
}  // namespace

// Puts the number on the monster while the manager still holds it and its death has not finished.
// Otherwise it goes to a fixed place: the caller's fallback origin, or else the spot
// detachFloatingDamage noted for this id. With neither, the number is dropped.
void CreatureManager::presentEntityDamageOnMonster(bool crit, int64_t amount, const std::string& element,
                                                   int64_t entityId, Creature* monster,
                                                   std::optional<Vector2> fallbackOrigin) {
  if (amount <= 0) return;
  const DamageElement e = damage_element::fromName(element);
  if (monster && contains(*monster) && !monster->deathFinished()) {
    // A parked monster is drawn by nobody: its numbers would only pile up.
    if (!monster->parent()) return;
    // The stack index is worked out before the new number enters the list, so a number never
    // counts itself.
    monster->damageNumbers.emplace_back(amount, damageStackIndex(monster->damageNumbers), e, std::nullopt, "", crit);
    return;
  }
  std::optional<Vector2> origin = fallbackOrigin ? fallbackOrigin : lastMonsterHudOrigin(entityId);
  if (!origin) return;
  const DetachedDamageHud* hud = hudAt(_detachedHuds, *origin);
  presentDetachedDamage(amount, crit, e, *origin, hud ? damageStackIndex(hud->numbers) : 0);
}

void CreatureManager::presentDetachedDamage(int64_t amount, bool crit, DamageElement element, Vector2 origin,
                                            int64_t stackIndex) {
  if (amount <= 0) return;
  DamageAnimation number(amount, stackIndex, element, std::nullopt, "", crit);
  // A number for a spot where a display already stands joins it; only a new spot opens another
  // display.
  if (DetachedDamageHud* hud = hudAt(_detachedHuds, origin)) {
    hud->numbers.push_back(std::move(number));
    return;
  }
  DetachedDamageHud hud;
  hud.position = origin;
  hud.numbers.push_back(std::move(number));
  _detachedHuds.push_back(std::move(hud));
}

void CreatureManager::presentMonsterHeal(int64_t amount, Creature& creature) {
  if (amount <= 0 || creature.deathFinished() || !contains(creature) || !creature.parent()) return;
  // The colour override beats the element's colour, so the element has no effect on the look. An
  // amount of 25 reads "+25".
  creature.damageNumbers.emplace_back(amount, damageStackIndex(creature.damageNumbers), DamageElement::physical,
                                      engine::gfx::Color(0xFF6CFF8A), "+");
  if (auto self = std::static_pointer_cast<engine::e2d::PositionComponent>(creature.weak_from_this().lock()))
    addFx(std::make_shared<ExuraEffect>(self), creature.fxFloorId());
}

// Call this while the creature still has its place: the top-left corner noted here is where later
// numbers for the same network id appear. It is noted even when no number is showing. Numbers
// still showing move to the detached display, which leaves the creature's list empty.
void CreatureManager::detachFloatingDamage(Creature& creature) {
  const Vector2 origin = creature.absoluteTopLeftPosition();
  if (creature.netEntityId) _lastHudOrigins[*creature.netEntityId] = origin;
  if (!creature.damageNumbers.empty())
    _detachedHuds.push_back(DetachedDamageHud::takeFrom(origin, creature.damageNumbers, creature.damageHudLift()));
}

// A monster still present gives its centre: position (32, 48) and size 16 by 16 give (40, 56). One
// that is gone gives the top-left corner last noted for it, and an id without a note gives
// nothing.
std::optional<std::pair<double, double>> CreatureManager::hitPoint(int64_t entityId) {
  if (auto c = monsterCreature(entityId); c && !c->deathFinished() && !c->isRemoving()) {
    const Vector2 centre = c->position + c->size / 2;
    return std::pair{centre.x, centre.y};
  }
  if (const auto origin = lastMonsterHudOrigin(entityId)) return std::pair{origin->x, origin->y};
  return std::nullopt;
}

std::optional<Vector2> CreatureManager::lastMonsterHudOrigin(int64_t entityId) const {
  auto it = _lastHudOrigins.find(entityId);
  if (it == _lastHudOrigins.end()) return std::nullopt;
  return it->second;
}

}  // namespace vorthune
