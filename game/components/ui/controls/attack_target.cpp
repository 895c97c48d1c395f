/*
 * Reduces the hero's target to what the attack button draws: a portrait spec and a health
 * fraction. A Creature is first wrapped in the target interface, so both overloads share one set
 * of rules.
 */
#include "components/ui/controls/attack_target.h"

#include <algorithm>

#include "components/game/creatures/creature.h"

namespace vorthune {

std::optional<TargetPortraitSnapshot> resolveTargetPortrait(const AttackButtonTarget* target,
                                                            const RemotePlayerLookup& lookup) {
  if (!target || target->dead() || target->hitPoints() <= 0) return std::nullopt;
  TargetPortraitSnapshot s;
  int64_t hp = target->hitPoints(), max = target->maxHitPoints();
  // The order decides: a peer id wins over a layered look, and a plain creature is what remains.
  if (auto peer = target->playerPeerId()) {
    std::optional<RemotePlayerLook> look;
    if (lookup) {
      try {
        look = lookup(*peer);
      } catch (const std::exception&) {
        look.reset();  // a failed look-up shows the default look
      }
    }
    // A look with no usable maximum leaves the target's own health in place: look 0 / 0 with own
    // 40 / 100 shows 0.4.
    if (look && look->maxHp >= 1) {
      hp = look->hp;
      max = look->maxHp;
    }
    s.spec.kind = TargetPortraitSpec::Kind::player;
    s.spec.appearance = look ? look->appearance : CharacterPieceAppearance{};
    s.spec.weaponItemId = look ? look->weaponItemId : std::nullopt;
  } else if (auto layered = target->layeredLook()) {
    s.spec.kind = TargetPortraitSpec::Kind::player;
    s.spec.appearance = *layered;
  } else {
    s.spec.kind = TargetPortraitSpec::Kind::creature;
    s.spec.creatureId = target->creatureKindId();
  }
  // A maximum of 0 or less gives an empty bar instead of a division, and 150 of 100 shows as full.
  s.healthFraction = max > 0 ? std::clamp(double(hp) / double(max), 0.0, 1.0) : 0.0;
  return s;
}

std::optional<TargetPortraitSnapshot> resolveTargetPortrait(const Creature* target, const RemotePlayerLookup& lookup) {
  if (!target) return std::nullopt;
  // The wrapper only refers to the creature, so null is ruled out first and the wrapper lives just
  // for this call.
  const CreatureAttackTarget t(*target);
  return resolveTargetPortrait(&t, lookup);
}

bool CreatureAttackTarget::dead() const { return _c.dead(); }
int64_t CreatureAttackTarget::hitPoints() const { return _c.hitPoints; }
int64_t CreatureAttackTarget::maxHitPoints() const { return _c.maxHitPoints; }
int64_t CreatureAttackTarget::creatureKindId() const { return _c.creatureId; }
// Only a remote player's creature has a peer id; the others go on to be drawn by their kind id.
std::optional<std::string> CreatureAttackTarget::playerPeerId() const {
  if (_c.kind() != CreatureKind::remotePlayerSim) return std::nullopt;
  return _c.remoteActorId();
}

}  // namespace vorthune
