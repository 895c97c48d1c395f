#pragma once
// The rule families the world step calls but does not own. Each family is one
// interface whose every call has a neutral answer (no events, nothing
// changed), so a world runs before the family is built; its owner overrides
// the calls it serves and hands the object to the step at construction.
//
// Calls take the world and, where the rules hit things, the combat ports.
// `apply` is offered every intent of the family's kinds (the step's switch
// decides which family an intent belongs to); a family that does not know
// an intent answers no events.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/world_sim_log.h"  // PlayerSimulationFault
#include "sim/protocol/event.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/world/world_teleport_part.h"
#include "sim/social/party_authority.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
class CombatAuthorityPortsBase;
struct PathFrameBudget;
struct CombatWorldState;
struct WorldRuleSets;
using SimEvents = std::vector<SimEventPtr>;

// Spell rules: casts, runes, ground slams.
class StepSpellRules {
 public:
  virtual ~StepSpellRules() = default;
  // `actor` is the acting actor, none when it is not in the world.
  virtual SimEvents castSpell(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor* /*actor*/,
                              HeadlessDungeonState&) {
    return {};
  }
  virtual SimEvents useRune(const UseRuneIntent&, HeadlessDungeonState&, CombatAuthorityPortsBase&) { return {}; }
  // Due ground slam impacts of this step; one that fails goes to `faults`.
  virtual SimEvents tickGroundSlamImpacts(double /*dt*/, CombatAuthorityPortsBase&, HeadlessDungeonState&,
                                          std::vector<PlayerSimulationFault>& /*faults*/) {
    return {};
  }
};

// Monster behaviour: one tick of the watched monsters (none: every monster
// counts as watched for the heal pass).
class StepMonsterRules {
 public:
  virtual ~StepMonsterRules() = default;
  virtual SimEvents tick(HeadlessDungeonState&, CombatAuthorityPortsBase&, const std::vector<int64_t>* /*watched*/,
                         PathFrameBudget&, double /*dt*/) {
    return {};
  }
};

// Character build and economy: sheets, skill tree, rebirths, looks, outfits
// and the experience of kills.
class StepBuildRules {
 public:
  virtual ~StepBuildRules() = default;
  // Skill tree, rebirth and appearance intents.
  virtual SimEvents apply(const SimIntent&, HeadlessDungeonState&) { return {}; }
  // Shares of a kill's base experience by actor id. Neutral: the damage
  // dealers by damage (largest remainders), else the whole to the killer.
  virtual std::map<std::string, int64_t> splitKillExperience(int64_t baseExperience,
                                                            const std::vector<std::pair<std::string, int64_t>>& damage,
                                                            const std::string& killerId);
  // The economy's answer to one grant. Neutral: one `ExperienceGrantedEvent`
  // with the share raised by the world's experience rate.
  virtual SimEvents applyGrantExperience(const GrantExperienceIntent&, HeadlessDungeonState&);
  virtual void noteMonsterKill(HeadlessDungeonState&, const std::string& /*actorId*/, int64_t /*spriteId*/) {}
  // Outfit statistics read every drained event; earned outfits come back.
  virtual void observeEvents(HeadlessDungeonState&, const SimEvents&) {}
  virtual SimEvents takeEarnedOutfits(HeadlessDungeonState&) { return {}; }
  virtual SimEvents skillTreeSyncEvent(HeadlessDungeonState&, const HeadlessActor&) { return {}; }
};

// Items not wired by the step itself: ground loot pickup, pet feeding, boss
// chests and dungeon completion rewards.
class StepItemRules {
 public:
  virtual ~StepItemRules() = default;
  virtual SimEvents apply(const SimIntent&, HeadlessDungeonState&) { return {}; }
  // `grantExperience` turns (actor, base experience) into the gained amount.
  virtual SimEvents grantCompletionRewards(const InstanceCompletedEvent&, HeadlessDungeonState&,
                                           const std::function<int64_t(const std::string&, int64_t)>& /*grant*/) {
    return {};
  }
  virtual SimEvents tickBossChests(HeadlessDungeonState&) { return {}; }
  // Worn timed rings and the pet's fed time; an equipment event for every
  // player whose gear changed by it.
  virtual SimEvents tickEquippedWear(HeadlessDungeonState&, double /*dt*/) { return {}; }
};

// Forging: shards, infusions, crafts, the holy forge, tempering, rites,
// enhancement and salvage.
class StepForgeRules {
 public:
  virtual ~StepForgeRules() = default;
  virtual SimEvents apply(const SimIntent&, HeadlessDungeonState&) { return {}; }
  virtual SimEvents tickForgings(HeadlessDungeonState&, double /*dt*/) { return {}; }
};

// Shops, the marketplace and Zorer Iziru purchases.
class StepShopRules {
 public:
  virtual ~StepShopRules() = default;
  virtual SimEvents apply(const SimIntent&, HeadlessDungeonState&) { return {}; }
};

// Quests, story, NPCs, the arena and Zorer Iziru.
class StepQuestRules {
 public:
  virtual ~StepQuestRules() = default;
  virtual SimEvents apply(const SimIntent&, HeadlessDungeonState&) { return {}; }
  // `pocketId` is the hidden pocket the actor stands in, none outside one.
  virtual SimEvents noteKill(HeadlessDungeonState&, const std::string& /*actorId*/, int64_t /*spriteId*/,
                             const std::optional<std::string>& /*pocketId*/) {
    return {};
  }
  virtual SimEvents noteCraft(HeadlessDungeonState&, const std::string& /*actorId*/, int64_t /*recipeItemId*/) {
    return {};
  }
  // A monster fell at a tile; `participants` are the actors credited with it
  // (the Heartborn charts it leaves).
  virtual SimEvents noteMonsterDeath(HeadlessDungeonState&, int64_t /*spriteId*/, int64_t /*floorId*/,
                                     int64_t /*tileX*/, int64_t /*tileY*/,
                                     const std::vector<std::string>& /*participants*/) {
    return {};
  }
  virtual bool arenaHolds(const HeadlessDungeonState&, const std::string& /*actorId*/) const { return false; }
  virtual bool anyArenaMatchRunning(const HeadlessDungeonState&) const { return false; }
  virtual SimEvents tickArenaMatches(HeadlessDungeonState&, double /*dt*/) { return {}; }
  virtual SimEvents tickNpcs(HeadlessDungeonState&, double /*dt*/) { return {}; }
  virtual SimEvents tickNightReign(HeadlessDungeonState&, double /*dt*/) { return {}; }
  // The doll tutorial reads every drained event and may answer with its own.
  virtual SimEvents observeEvents(HeadlessDungeonState&, const SimEvents&) { return {}; }
  virtual SimEvents syncStart(HeadlessDungeonState&, const std::string& /*actorId*/) { return {}; }
};

// Parties, activity summons, chat and inspection.
class StepSocialRules : public WorldParties {
 public:
  virtual ~StepSocialRules() = default;
  virtual SimEvents apply(const SimIntent&, HeadlessDungeonState&) { return {}; }
  // Ordinary chat (the admin rules answered no command).
  virtual SimEvents chat(const ChatIntent&, HeadlessDungeonState&) { return {}; }
  // The actor and its party members (neutral: only the actor).
  std::vector<std::string> partyMembersOf(const std::string& actorId) override { return {actorId}; }
  // Kill experience spread over the killer's party (neutral: unchanged).
  virtual std::map<std::string, int64_t> applyExperienceShares(HeadlessDungeonState&,
                                                               std::map<std::string, int64_t> shares,
                                                               const std::string& /*killerId*/) {
    return shares;
  }
  virtual SimEvents offerAfterOpen(const OpenInstanceIntent&, const SimEvents& /*opened*/, HeadlessDungeonState&) {
    return {};
  }
  // After a travel of the actor: the summons of an opening it has now walked into.
  virtual SimEvents offerAfterTravel(const std::string& /*actorId*/, const SimEvents& /*travelled*/,
                                     HeadlessDungeonState&) {
    return {};
  }
  // Drops the actor's summon offers and takes it out of its party.
  virtual SimEvents detachActor(const std::string& /*actorId*/, HeadlessDungeonState&) { return {}; }
  // A party kept over a restart, formed again by who of it is back
  // (PartyAuthority::rejoinKept; neutral: nobody).
  virtual SimEvents rejoinKeptParty(const Party& /*kept*/, HeadlessDungeonState&) { return {}; }
  // The parties of the world now, in the order they were made (neutral: none).
  virtual std::vector<Party> liveParties() const { return {}; }
};

// Bots, offline hunting and bat pets.
class StepBotRules {
 public:
  virtual ~StepBotRules() = default;
  virtual SimEvents apply(const SimIntent&, HeadlessDungeonState&) { return {}; }
  // The combat state tells when a bot's or hunter's next swing may start (none: now).
  virtual std::vector<SimIntentPtr> decideVirtualPlayers(HeadlessDungeonState&, PathFrameBudget&,
                                                         const CombatWorldState* /*combat*/) {
    return {};
  }
  virtual std::vector<SimIntentPtr> decideAutoHunters(HeadlessDungeonState&, PathFrameBudget&,
                                                      const CombatWorldState* /*combat*/) {
    return {};
  }
  virtual SimEvents tickAutoHuntSleep(HeadlessDungeonState&) { return {}; }
  virtual void notePlayerDrops(const SimEvents&) {}
  virtual SimEvents tickBatPets(HeadlessDungeonState&, double /*dt*/) { return {}; }
};

// The families one step is built with; a null member means the neutral one.
struct WorldStepFamilies {
  StepSpellRules* spells = nullptr;
  StepMonsterRules* monsters = nullptr;
  StepBuildRules* build = nullptr;
  StepItemRules* items = nullptr;
  StepForgeRules* forge = nullptr;
  StepShopRules* shop = nullptr;
  StepQuestRules* quests = nullptr;
  StepSocialRules* social = nullptr;
  StepBotRules* bots = nullptr;
  // The world's own item, forge and quest hooks (see world_rule_sets.h), put
  // in force for every call into the step. None: the thread's own hooks.
  WorldRuleSets* rules = nullptr;
};

}  // namespace vorthune
