/*
 * Rewrites combat and bot-spawn intents from clients so that fields the client may not decide are
 * replaced before the simulation sees them, and sorts intent kinds into trade and stash groups.
 * sanitizeClientCombatIntent reads kind(), casts to the matching struct and hands it to that
 * struct's sanitiser. The input is never altered: a rewritten intent is a new object.
 */
#include "sim/protocol/intent_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/codec/wire_text.h"
#include "core/spell_ids.h"

namespace vorthune {
// The match is exact and case-sensitive, so "Melee" or an empty kind fails and both attack
// sanitisers fall back to "melee".
bool CombatIntentAuthority::isClientAttackKind(std::string_view kind) {
  return kind == "melee" || kind == "melee_left" || kind == "melee_right" || kind == "ranged" || kind == "wand";
}

// Fills a default record instead of copying the input, so a field not listed here keeps its struct
// default. A field added to the struct is dropped until it is copied here.
AttackEntityIntent CombatIntentAuthority::sanitizeClientAttackEntity(const AttackEntityIntent& intent) {
  AttackEntityIntent out;
  out.actorId = intent.actorId;
  out.entityId = intent.entityId;
  out.attackKind = isClientAttackKind(intent.attackKind) ? intent.attackKind : "melee";
  out.element = "physical";
  out.armorPenetration = 0;
  return out;
}

AttackActorIntent CombatIntentAuthority::sanitizeClientAttackActor(const AttackActorIntent& intent) {
  AttackActorIntent out;
  out.actorId = intent.actorId;
  out.targetActorId = intent.targetActorId;
  out.attackKind = isClientAttackKind(intent.attackKind) ? intent.attackKind : "melee";
  out.element = "physical";
  out.armorPenetration = 0;
  return out;
}

// Copies the whole record and then overwrites the element, so here a newly added field passes
// through as the client sent it.
UseRuneIntent CombatIntentAuthority::sanitizeClientUseRune(const UseRuneIntent& intent) {
  UseRuneIntent out = intent;
  out.element = "physical";
  return out;
}

SimIntentPtr sanitizeClientCombatIntent(const SimIntentPtr& intent) {
  // A null intent must return before kind() is called on it.
  if (!intent) return intent;
  switch (intent->kind()) {
    case SimIntentKind::castSpell: {
      CastSpellIntent out = static_cast<const CastSpellIntent&>(*intent);
      // The element is looked up from the spell id, ignoring what the client sent; an id without a
      // known element becomes "physical".
      out.element = std::string(spell_ids::elementOf(out.spellId).value_or("physical"));
      out.armorPenetration = 0;
      return makeIntent(std::move(out));
    }
    case SimIntentKind::useRune:
      return makeIntent(CombatIntentAuthority::sanitizeClientUseRune(static_cast<const UseRuneIntent&>(*intent)));
    case SimIntentKind::attackEntity:
      return makeIntent(
          CombatIntentAuthority::sanitizeClientAttackEntity(static_cast<const AttackEntityIntent&>(*intent)));
    case SimIntentKind::attackActor:
      return makeIntent(
          CombatIntentAuthority::sanitizeClientAttackActor(static_cast<const AttackActorIntent&>(*intent)));
    case SimIntentKind::spawnVirtualPlayer:
      return makeIntent(sanitizeSpawnVirtualPlayerIntent(static_cast<const SpawnVirtualPlayerIntent&>(*intent)));
    // Other kinds go back as the same pointer, so a new kind with protected fields needs its own
    // case.
    default:
      return intent;
  }
}

// Covers the two-player trade only; marketplace kinds fall to the default and return false.
bool isTradeIntent(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::requestTrade:
    case SimIntentKind::acceptTrade:
    case SimIntentKind::declineTrade:
    case SimIntentKind::cancelTrade:
    case SimIntentKind::updateTradeOffer:
    case SimIntentKind::setTradeReady:
    case SimIntentKind::confirmTrade:
      return true;
    default:
      return false;
  }
}

// A new stash kind has to be listed here, or it is reported as not being a stash intent.
bool isStashIntent(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::openStash:
    case SimIntentKind::stashDeposit:
    case SimIntentKind::stashWithdraw:
    case SimIntentKind::stashDepositAll:
    case SimIntentKind::stashWithdrawAll:
    case SimIntentKind::stashMove:
    case SimIntentKind::stashExpand:
    case SimIntentKind::stashGoldDeposit:
    case SimIntentKind::stashGoldWithdraw:
      return true;
    default:
      return false;
  }
}

}  // namespace vorthune
