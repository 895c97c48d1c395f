/*
 * Declares the value structs for quest, story, NPC, reputation, arena and activity events, each
 * bound to one SimEventKind by its SimEventOf base. Most are bare data that a producer fills and a
 * consumer reads by kind. QuestRewardEvent and PvpWeeklyKills add small helpers that interpret
 * their own fields. Optional members mean "not given", while plain numbers use their default, such
 * as 0 or a tier of -1, for the same purpose.
 */
#pragma once
// Quest, story, NPC and reputation events, and the Zorer Iziru, arena and
// activity events.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/wire_time.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

struct QuestAcceptedEvent : SimEventOf<SimEventKind::questAccepted> {
  std::string actorId;
  std::string questId;
  std::optional<codec::WireTime> taskStartedAt;
  VORTHUNE_EVENT_EQ(QuestAcceptedEvent);
};
struct QuestProgressEvent : SimEventOf<SimEventKind::questProgress> {
  std::string actorId;
  std::string questId;
  int64_t kills = 0;
  int64_t count = 0;
  VORTHUNE_EVENT_EQ(QuestProgressEvent);
};
struct QuestRewardEvent : SimEventOf<SimEventKind::questReward> {
  std::string actorId;
  std::string questId;
  int64_t gainedExperience = 0;
  int64_t gainedGold = 0;
  // The order matters, because itemClassId() looks at the front line alone. Lines of class 7 and
  // then class 9 give 7, and the second item is seen only by reading this list.
  std::vector<ShopPurchaseLine> items;
  VORTHUNE_EVENT_EQ(QuestRewardEvent);

  // Without lines, an item class of 1 or more gives one line of it (count 1).
  static QuestRewardEvent make(std::string actorId, int64_t gainedExperience, int64_t gainedGold,
                               std::optional<std::vector<ShopPurchaseLine>> items, std::string questId,
                               std::optional<int64_t> itemClassId = std::nullopt);
  // The item class of the first line, 0 without lines.
  int64_t itemClassId() const { return items.empty() ? 0 : items.front().itemClassId; }
};
struct QuestTurnInRejectedEvent : SimEventOf<SimEventKind::questTurnInRejected> {
  std::string actorId;
  std::string questId;
  std::string reason;
  VORTHUNE_EVENT_EQ(QuestTurnInRejectedEvent);
};
struct QuestCancelledEvent : SimEventOf<SimEventKind::questCancelled> {
  std::string actorId;
  std::string questId;
  VORTHUNE_EVENT_EQ(QuestCancelledEvent);
};
struct QuestUnlockedEvent : SimEventOf<SimEventKind::questUnlocked> {
  std::string actorId;
  std::string questId;
  std::string title;
  std::string message;
  VORTHUNE_EVENT_EQ(QuestUnlockedEvent);
};
struct ActivityUnlockedEvent : SimEventOf<SimEventKind::activityUnlocked> {
  std::string actorId;
  std::string activityId;
  std::string message;
  VORTHUNE_EVENT_EQ(ActivityUnlockedEvent);
};
struct QuestMasterUtilityEvent : SimEventOf<SimEventKind::questMasterUtility> {
  std::string actorId;
  std::string npcId;
  std::string kind;
  std::string reason;
  // The two pity values and goldAfter are optional so that a real 0 can be sent. A reader should
  // leave its own figure alone when one is unset.
  std::optional<int64_t> pityMaterials;
  std::optional<int64_t> pityUnique;
  std::optional<int64_t> goldAfter;
  std::string tier;
  // Unlike the optional values above, class and count have no unset state, so an event without an
  // item carries 0 in both.
  int64_t itemClassId = 0;
  int64_t itemCount = 0;
  std::vector<std::string> loreIds;
  std::vector<std::string> lines;
  VORTHUNE_EVENT_EQ(QuestMasterUtilityEvent);
};
struct StoryFlagsEvent : SimEventOf<SimEventKind::storyFlags> {
  std::string actorId;
  // Flags and cleared flags travel in separate lists, so one event can carry both kinds of change.
  std::vector<std::string> flags;
  std::vector<std::string> clearedFlags;
  std::string message;
  std::optional<std::string> loreId;
  VORTHUNE_EVENT_EQ(StoryFlagsEvent);
};
struct NpcInteractAcceptedEvent : SimEventOf<SimEventKind::npcInteractAccepted> {
  std::string actorId;
  std::string npcId;
  // The accepted and rejected answers both carry actorId, npcId and requestId, so an answer can be
  // matched to its request whichever kind arrives.
  std::string requestId;
  std::string capability;
  double arenaCooldownRemainingSeconds = 0;
  double activityCooldownRemainingSeconds = 0;
  VORTHUNE_EVENT_EQ(NpcInteractAcceptedEvent);
};
struct NpcInteractRejectedEvent : SimEventOf<SimEventKind::npcInteractRejected> {
  std::string actorId;
  std::string npcId;
  std::string requestId;
  std::string reason = "invalid";
  VORTHUNE_EVENT_EQ(NpcInteractRejectedEvent);
};
// Positions are whole tiles, unlike EntitySnapshotEvent, which places its entity by fractional
// world coordinates.
struct NpcSnapshotEvent : SimEventOf<SimEventKind::npcSnapshot> {
  std::string npcId;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  int64_t spriteId = 0;
  std::string name = "NPC";
  std::string capability;
  // Optional, so that a motion starting at tile 0 stays distinct from no start at all. The two
  // axes are set separately, so test both before using them as a point.
  std::optional<int64_t> fromTileX;
  std::optional<int64_t> fromTileY;
  bool moving = false;
  double speed = 0;
  int64_t motionSequence = 0;
  int64_t simulationTick = 0;
  VORTHUNE_EVENT_EQ(NpcSnapshotEvent);
};

// Open-world PvP kills in one ISO week.
struct PvpWeeklyKills {
  // Both fields decide whether there is something to send. A set week with 3 kills is not empty; a
  // set week with 0 kills is, and so are 3 kills without a week.
  std::optional<std::string> week;
  int64_t kills = 0;
  bool operator==(const PvpWeeklyKills&) const = default;
  // Nothing to send: no week or no kills.
  bool empty() const { return !week || kills <= 0; }
  // The forward header is enough to declare a JSON return type and a pointer parameter. Code that
  // calls these functions needs the full boost::json::value type.
  boost::json::value toWire() const;
  // Never fails: anything but a map with a non-empty "week" and a numeric
  // "kills" is the empty value; a negative count reads 0.
  static std::optional<PvpWeeklyKills> fromWire(const boost::json::value* v);
};

struct ReputationChangedEvent : SimEventOf<SimEventKind::reputationChanged> {
  std::string actorId;
  std::string reputation = "peaceful";
  // The attack and kill times are independent, and either may be unset.
  std::optional<codec::WireTime> lastPlayerAttackAt;
  std::optional<codec::WireTime> lastPlayerKillAt;
  // Held by value, so a player without weekly kills has the empty value here and a reader should
  // ask empty() first.
  PvpWeeklyKills pvpWeeklyKills;
  VORTHUNE_EVENT_EQ(ReputationChangedEvent);
};

// ---- Zorer Iziru, arena and activities --------------------------------------

// A tier index is 0..3; -1 is no tier.
struct NightReignResultEvent : SimEventOf<SimEventKind::nightReignResult> {
  std::string actorId;
  int64_t tierIndex = -1;
  std::string outcome;
  int64_t wavesCleared = 0;
  int64_t bonusExperience = 0;
  VORTHUNE_EVENT_EQ(NightReignResultEvent);
};
struct NightReignMarkersEvent : SimEventOf<SimEventKind::nightReignMarkers> {
  int64_t tierIndex = -1;
  int64_t floorId = 0;
  // Flat pairs, so the length is even and marker i sits at entries 2i and 2i + 1. For example, 4,
  // 9, 5, 9 marks column 4 row 9 and column 5 row 9.
  std::vector<int64_t> tiles;  // column, row, column, row...
  std::vector<int64_t> bossTiles;
  VORTHUNE_EVENT_EQ(NightReignMarkersEvent);
};
struct NightReignWaveIncomingEvent : SimEventOf<SimEventKind::nightReignWaveIncoming> {
  std::string actorId;
  int64_t tierIndex = -1;
  int64_t wave = 0;
  double secondsUntil = 0;
  VORTHUNE_EVENT_EQ(NightReignWaveIncomingEvent);
};
struct NightReignRunEvent : SimEventOf<SimEventKind::nightReignRun> {
  std::string actorId;
  int64_t tierIndex = -1;
  int64_t wave = 0;
  int64_t totalWaves = 0;
  int64_t monstersLeft = 0;
  // Starts below zero, which keeps a time that was never set distinct from 0 seconds left.
  double secondsLeft = -1;
  bool looting = false;
  VORTHUNE_EVENT_EQ(NightReignRunEvent);
};
struct NightReignEnlistmentEvent : SimEventOf<SimEventKind::nightReignEnlistment> {
  std::string actorId;
  int64_t tierIndex = -1;
  // Signed, so it can carry a charge or a refund. With a delta of -100 and 900 in goldAfter, the
  // balance before was 1000.
  int64_t goldDelta = 0;
  int64_t goldAfter = 0;
  std::string reason;
  VORTHUNE_EVENT_EQ(NightReignEnlistmentEvent);
};
struct NightReignStatusEvent : SimEventOf<SimEventKind::nightReignStatus> {
  std::string phase = "idle";
  double secondsUntilStart = 0;
  // Empty by default and of no fixed length, so check the size before indexing by tier.
  std::vector<int64_t> enlistedPerTier;
  VORTHUNE_EVENT_EQ(NightReignStatusEvent);
};
struct ArenaDefeatEvent : SimEventOf<SimEventKind::arenaDefeat> {
  std::string actorId;
  std::string botClassId;
  std::string reason = "defeat";
  VORTHUNE_EVENT_EQ(ArenaDefeatEvent);
};
struct ArenaVictoryEvent : SimEventOf<SimEventKind::arenaVictory> {
  std::string actorId;
  std::string botClassId;
  int64_t gainedExperience = 0;
  int64_t goldGained = 0;
  int64_t gemItemClassId = 0;
  // Unset when no instance id is given; the item class beside it has no unset state and stays 0.
  std::optional<std::string> gemItemInstanceId;
  VORTHUNE_EVENT_EQ(ArenaVictoryEvent);
};
struct ArenaCooldownClearedEvent : SimEventOf<SimEventKind::arenaCooldownCleared> {
  std::string actorId;
  VORTHUNE_EVENT_EQ(ArenaCooldownClearedEvent);
};
// The kind has no prefix, unlike the type name, so code that switches on kinds must look for
// activityCooldownCleared.
struct ZezavuActivityCooldownClearedEvent : SimEventOf<SimEventKind::activityCooldownCleared> {
  std::string actorId;
  VORTHUNE_EVENT_EQ(ZezavuActivityCooldownClearedEvent);
};
struct ArenaStartRejectedEvent : SimEventOf<SimEventKind::arenaStartRejected> {
  std::string actorId;
  std::string reason;
  double cooldownRemainingSeconds = 0;
  VORTHUNE_EVENT_EQ(ArenaStartRejectedEvent);
};
struct ArenaTimerEvent : SimEventOf<SimEventKind::arenaTimer> {
  std::string actorId;
  double remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(ArenaTimerEvent);
};
struct ArenaMatchStartedEvent : SimEventOf<SimEventKind::arenaMatchStarted> {
  std::string actorId;
  std::string botActorId;
  std::string botClassId;
  int64_t floorId = 0;
  int64_t playerTileX = 0;
  int64_t playerTileY = 0;
  // A producer that leaves this alone announces a match of 100 seconds.
  double durationSeconds = 100;
  VORTHUNE_EVENT_EQ(ArenaMatchStartedEvent);
};

}  // namespace vorthune
