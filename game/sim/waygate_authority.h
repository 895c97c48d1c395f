#pragma once
// Waygates of the quest masters: paid fast travel out to the land's home
// point, back on a return mark, and onward (hop) past a walked level gate,
// with a 30-minute cooldown kept in the character's flags.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/protocol/intent_movement.h"
#include "sim/lands.h"
#include "sim/obstacle_layer.h"
#include "sim/respawn_destinations.h"
#include "sim/protocol/story_flags.h"
#include "sim/travel_actor.h"
#include "sim/protocol/world_outcomes.h"

namespace vorthune {

enum class WaygateLeg { out, back, hop };

struct WaygateLegs {
  static std::optional<WaygateLeg> parse(std::string_view text);
  static std::string_view name(WaygateLeg leg);
};

struct WaygateSpec {
  std::string name;
  int64_t goldCost = 0;
  std::optional<int64_t> hopFloorId;  // no hop leg without it
  int64_t hopX = 0;
  int64_t hopY = 0;
  int64_t hopLevel = 0;
  std::optional<int64_t> gateFloorId;  // default: hopFloorId
};

// The one service a quest master offers, in table order of the names.
enum class QuestMasterUtilityKind { cache, unbind, supply, whisper, sense, exchange, waygate, respec, gamble };
struct QuestMasterUtilityKinds {
  static std::optional<QuestMasterUtilityKind> parse(std::string_view text);
  static std::string_view name(QuestMasterUtilityKind kind);
};

struct QuestMasterEntry {
  std::string npcId;
  std::string landId;
  std::string questGiverNpcId;
  int64_t floorId = 0;
  int64_t x = 0;
  int64_t y = 0;
  int64_t backLevel = 0;
  std::optional<WaygateSpec> waygate;
  // The quest that makes the master know the player, the one that opens the
  // way to the highest rank, and the two last contracts that rank needs.
  std::string introQuestId;
  std::string oathQuestId;
  std::vector<std::string> finalContracts;
  std::optional<std::pair<int64_t, int64_t>> cacheTile;
  QuestMasterUtilityKind utility = QuestMasterUtilityKind::cache;
  std::vector<int64_t> senseFloors;  // searched besides the master's own floor
  std::vector<std::pair<int64_t, int64_t>> whisperSpawns;  // floor id, creature id
  std::vector<int64_t> whisperBosses;                      // altar-summoned bosses' sprite ids

  std::string metFlag() const { return "story.met_" + npcId; }
};

// The quest masters as the quest catalogue gives them.
class QuestMasterTable {
 public:
  QuestMasterTable() = default;
  explicit QuestMasterTable(std::vector<QuestMasterEntry> entries) : _entries(std::move(entries)) {}
  // The eighteen masters of the shipped lands, in table order.
  static const QuestMasterTable& shipped();
  const QuestMasterEntry* byNpcId(std::string_view npcId) const;
  const std::vector<QuestMasterEntry>& all() const { return _entries; }
  // The land's main giver a master is bound to; any other NPC is its own.
  std::string mainGiverOf(const std::string& npcId) const;
  // The first master of the floor within 3 tiles on each axis.
  const QuestMasterEntry* sanctuaryAt(int64_t floorId, int64_t x, int64_t y) const;
  const QuestMasterEntry* cacheAt(int64_t floorId, int64_t x, int64_t y) const;

 private:
  std::vector<QuestMasterEntry> _entries;
};

enum class QuestMasterRank { stranger, met, trusted, sworn };

struct WaygateMark {
  int64_t expiresAtMs = 0;
  std::string npcId;
};

struct WaygateState {
  static constexpr std::string_view kUsedAt = "waygate.usedAt";
  static constexpr std::string_view kMark = "waygate.mark";
  static constexpr std::string_view kMarked = "waygate.marked";

  static void write(StoryFlags& flags, std::optional<int64_t> markExpiresAtMs, const std::string& markNpcId,
                    std::optional<int64_t> usedAtMs);
  static std::optional<int64_t> usedAt(const StoryFlags& flags);
  static std::optional<WaygateMark> mark(const StoryFlags& flags);
};

struct WalkedGates {
  static std::string flag(int64_t floorId, int64_t level);
  static bool tracked(int64_t floorId, int64_t level, const QuestMasterTable& masters);
};

// What the waygate needs of the world model, for one request.
class WaygateWorld {
 public:
  virtual ~WaygateWorld() = default;
  virtual TravelActor* actor(const std::string& actorId) = 0;
  virtual const QuestMasterTable& questMasters() const = 0;
  virtual int64_t nowUtcMs() const = 0;
  virtual int64_t levelOf(const TravelActor& actor) const = 0;
  // Fight status, combat timer, in-combat flag or a monster targeting it.
  virtual bool inCombat(const TravelActor& actor) const = 0;
  // The land of a floor; for an instance floor the land of its city floor.
  virtual const Land* landForFloor(int64_t floorId) const = 0;
  virtual bool inHiddenPocket(const TravelActor& actor) const = 0;
  virtual bool inArenaMatch(const TravelActor& actor) const = 0;
  virtual bool mayUseNpc(const TravelActor& actor, const std::string& npcId) const = 0;
  virtual QuestMasterRank rankWith(const TravelActor& actor, const QuestMasterEntry& master) const = 0;
  virtual const ObstacleLayer* obstacles(int64_t floorId) const = 0;
  virtual std::vector<SimEventPtr> relocateActorTo(const std::string& actorId, int64_t floorId, int64_t x,
                                                   int64_t y) = 0;
};

struct WaygateAuthority {
  static constexpr int64_t kCooldownSeconds = 1800;
  static constexpr int64_t kMarkSeconds = 1200;

  static WorldOutcomes apply(const WaygateTravelIntent& intent, WaygateWorld& world);
  static RespawnDestination landHome(const Land& land);
  static RespawnDestination outDestination(const QuestMasterEntry& master);
  static int64_t cooldownRemainingSeconds(const StoryFlags& flags, int64_t nowMs);
  static std::string rejectMessage(std::string_view reason, int64_t remainingSeconds, int64_t requiredLevel);
};

}  // namespace vorthune
