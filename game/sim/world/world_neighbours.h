#pragma once
// What the world model asks of rule families built elsewhere: the arena, NPC
// capabilities, passages and quest masters (quests and story), the combat
// sheet, level cap and vitals (character build), and offline hunting (bots).
// Every answer has a neutral default (no arena match, no NPC in reach, no
// passage earned, sheets left as they are), so a world without those rule
// sets still runs; their owners override the calls they serve.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/wire_time.h"
#include "sim/progression/combat_skills.h"
#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
class QuestMasterTable;
struct OutfitProgress;
using SimEvents = std::vector<SimEventPtr>;

class WorldNeighbours {
 public:
  virtual ~WorldNeighbours() = default;

  // --- Arena (quests and activities) ----------------------------------------
  virtual bool hasActiveArenaMatch(const HeadlessDungeonState&, const std::string& /*actorId*/) const {
    return false;
  }
  virtual bool arenaBlocksMoveDestination(const HeadlessDungeonState&, const std::string& /*actorId*/,
                                          int64_t /*floorId*/, int64_t /*x*/, int64_t /*y*/) const {
    return false;
  }
  // A live match the move leaves is settled as a defeat; its events, else none.
  virtual SimEvents settleArenaIfEscaping(HeadlessDungeonState&, const std::string& /*actorId*/, int64_t /*floorId*/,
                                          int64_t /*x*/, int64_t /*y*/, std::string_view /*reason*/) {
    return {};
  }

  // --- NPCs, passages, quest masters ----------------------------------------
  // Whether a ship captain is within talk range of the actor.
  virtual bool actorMayUseShipCaptain(const HeadlessDungeonState&, const HeadlessActor&) const { return false; }
  // Sets every passage flag the actor has earned but lacks; their ids.
  virtual std::vector<std::string> backfillPassageFlags(HeadlessActor& actor);
  // The quest masters whose waygates track walked level gates (none: no gate is tracked).
  virtual const QuestMasterTable* questMasters() const { return nullptr; }

  // --- Character build -------------------------------------------------------
  virtual void rebuildCombatSheet(HeadlessDungeonState&, HeadlessActor&) {}
  // An operator's reset of the actor's tree under a request id, and a new
  // rebirth count (which unlearns the tree): the build's events, none where
  // the world has no build rules.
  virtual std::optional<SimEvents> adminResetSkills(HeadlessDungeonState&, HeadlessActor&,
                                                    const std::string& /*requestId*/) {
    return std::nullopt;
  }
  virtual std::optional<SimEvents> adminSetRebirths(HeadlessDungeonState&, HeadlessActor&, int64_t /*rebirths*/) {
    return std::nullopt;
  }
  // The combat skill the weapon in hand trains, which names the class of a
  // hunter that trained nothing yet (none: such a hunter is a brawler).
  virtual std::optional<CombatSkill> heldWeaponSkill(const HeadlessActor&) const { return std::nullopt; }
  // The actor's combat state event (none until the sheet rules exist).
  virtual SimEventPtr combatStateEventFor(const HeadlessActor&) const { return nullptr; }
  // Healing-received percents of the actor's earth shards (at least 0) and of
  // its unique items (may be negative).
  virtual double earthShardHealingReceivedPercent(const HeadlessActor&) const { return 0; }
  virtual double uniqueHealingReceivedPercent(const HeadlessActor&) const { return 0; }
  // The movement speed percent of the actor's worn unique items and wings.
  virtual double uniqueMovementSpeedPercent(const HeadlessActor&) const { return 0; }
  // The actor left the world: whatever was kept for it goes.
  virtual void forgetActor(const std::string& /*actorId*/) {}
  // The highest level reachable with that many rebirths.
  virtual int64_t levelCapFor(int64_t rebirths) const;
  // Experience plus a positive amount, held at the start of the rebirth
  // count's level cap (never below the current total), then clamped.
  int64_t addExperienceUnderLevelCap(int64_t experience, int64_t amount, int64_t rebirths) const;
  // Hit points and mana to the class caps of the actor's level.
  virtual void refillVitalsToClassCap(HeadlessActor& actor) const;
  // The maximum hit points to the class cap of the actor's gear (hit points
  // follow a rise); none without the build's gear rules.
  virtual void raiseMaxHpToClassCap(HeadlessActor&) const {}
  // The timed states a dead actor leaves behind (effects over time, marks).
  virtual void clearActorCorpseStatus(HeadlessDungeonState&, const std::string& /*actorId*/) {}

  // Outfit progress of an event merged into the actor's: the sex when the
  // actor has none, the larger value per statistic, earned outfits united.
  virtual void mergeOutfitProgress(OutfitProgress& target, const OutfitProgress& source) const;
  // The activity task starts after a new one: the given ones plus the new
  // start unless an equal one is present, sorted (the quest rules also drop
  // starts that are no longer active).
  virtual std::vector<codec::WireTime> recordTaskStart(const std::vector<codec::WireTime>& starts,
                                                      codec::WireTime start) const;

  // --- Bots and offline hunting ---------------------------------------------
  virtual bool autoHuntAcceptsPartyInvites(const HeadlessDungeonState&, const std::string& /*actorId*/) const {
    return false;
  }

  // The neutral answers, shared by worlds that were given none.
  static WorldNeighbours& neutral();
};

}  // namespace vorthune
