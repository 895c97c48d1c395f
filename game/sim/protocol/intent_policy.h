#pragma once
// The server's clean-up of intents that come from client connections: a
// client never chooses the damage element, the armour penetration, the spell
// of a plain attack, the weapon family of its hits, nor unchecked bot stats.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_items.h"

namespace vorthune {

class HeadlessDungeonState;

struct CombatIntentAuthority {
  static AttackEntityIntent sanitizeClientAttackEntity(const AttackEntityIntent& intent);
  static AttackActorIntent sanitizeClientAttackActor(const AttackActorIntent& intent);
  static UseRuneIntent sanitizeClientUseRune(const UseRuneIntent& intent);
  // One of "melee", "melee_left", "melee_right", "ranged", "wand".
  static bool isClientAttackKind(std::string_view kind);

  // The simulation's side (sim/combat/combat_intent_authority.cpp): kind,
  // element and weapon family follow the attacker's equipment; a spell id
  // and the internal kinds pass only when the simulation itself is trusted.
  static AttackEntityIntent resolveAttackEntity(const AttackEntityIntent& intent, bool trustInternalKinds,
                                                const HeadlessDungeonState* world);
  static AttackActorIntent resolveAttackActor(const AttackActorIntent& intent, const HeadlessDungeonState* world,
                                              bool trustInternalKinds = false);
  static std::string authoritativeAttackKind(const std::string& actorId, const std::string& requestedKind,
                                             const HeadlessDungeonState* world, bool trustInternalKinds = false);
  static std::string authoritativeWeaponElement(const std::string& actorId, const std::string& attackKind,
                                                const std::string& requestedElement, bool trustInternalKinds,
                                                const HeadlessDungeonState* world);
  static std::string authoritativeSpellElement(std::optional<int64_t> spellId);
  static std::optional<std::string> authoritativeWeaponFamily(const std::string& actorId,
                                                              const HeadlessDungeonState* world);
};

// Defined beside the bot roster it checks the class against (sim/bots); a
// summon is kept only when the creature balance catalogue holds it.
SpawnVirtualPlayerIntent sanitizeSpawnVirtualPlayerIntent(const SpawnVirtualPlayerIntent& intent);

// The intent that a server submits in place of one received from a client.
SimIntentPtr sanitizeClientCombatIntent(const SimIntentPtr& intent);

// The intents that act on the account stash (served by the account service).
bool isStashIntent(SimIntentKind k);
bool isTradeIntent(SimIntentKind k);

}  // namespace vorthune
