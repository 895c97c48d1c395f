/*
 * Turns what a player asks for when opening a dungeon, and what a save holds, into values the
 * server settles itself. Instance floors get negative ids in blocks of sixteen, and a search from
 * the first block finds one clear of the ids in use. The entrance rules are stateless: the caller
 * hands in the intent, the facts about the opener and a story catalogue, and claims are kept only
 * where those confirm them. Story dungeons differ in floors, price and reach, so these rules ask
 * the catalogue first.
 */
#include "sim/world/instance_mini_shard.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "imports/dungeon_class_import.h"
#include "core/tile_geometry.h"
#include "sim/story_activities.h"

namespace vorthune {

HeadlessInstanceState HeadlessInstanceState::make(HeadlessInstanceState s) {
  // The capacity is settled first because it is the upper bound of the next clamp, and std::clamp
  // is undefined when the upper bound lies below the lower. A capacity of -3 becomes 0, which then
  // forces the players inside to 0.
  s.maxCapacity = std::max<int64_t>(s.maxCapacity, 0);
  s.playersInside = std::clamp<int64_t>(s.playersInside, 0, s.maxCapacity);
  s.timeLimitSeconds = std::clamp<int64_t>(s.timeLimitSeconds, 0, kMaxTimeLimitSeconds);
  return s;
}

std::string InstanceMiniShard::idFor(std::string_view classId, int64_t seed) {
  return "inst_" + std::string(classId) + "_" + std::to_string(seed);
}

std::vector<int64_t> InstanceMiniShard::allocateFloorIds(int64_t levelCount, int64_t seq) {
  if (seq < 0) throw InstanceArgumentError("seq", "must be >= 0");
  if (levelCount < 1 || levelCount > kMaxLevels) throw InstanceArgumentError("levelCount", "must be 1..16");
  // Far-off sequence numbers would leave the id range; no world opens that many.
  constexpr int64_t kMaxSeq = (INT64_MAX - 1000) / 16 - 1;
  if (seq > kMaxSeq) throw InstanceArgumentError("seq", "must be <= " + std::to_string(kMaxSeq));
  std::vector<int64_t> ids;
  ids.reserve(static_cast<size_t>(levelCount));
  // The stride of 16 equals kMaxLevels, so blocks of different seq never overlap: seq 0 with three
  // levels gives -1000, -1001, -1002, and seq 1 starts at -1016.
  for (int64_t i = 0; i < levelCount; ++i) ids.push_back(-1000 - 16 * seq - i);
  return ids;
}

std::vector<int64_t> InstanceMiniShard::nextExclusiveFloorIds(int64_t levelCount,
                                                             const std::vector<int64_t>& usedFloorIds) {
  // With -1001 in use and three levels wanted, block 0 is refused and the answer is -1016, -1017,
  // -1018. A bad level count throws on the first try.
  const std::unordered_set<int64_t> used(usedFloorIds.begin(), usedFloorIds.end());
  // Each used id blocks at most one block, so this ends after used.size() + 1 tries.
  for (int64_t seq = 0;; ++seq) {
    auto ids = allocateFloorIds(levelCount, seq);
    if (std::none_of(ids.begin(), ids.end(), [&](int64_t id) { return used.count(id) != 0; })) return ids;
  }
}

bool InstanceMiniShard::ownsFloor(int64_t floorId) const {
  return std::find(floorIds.begin(), floorIds.end(), floorId) != floorIds.end();
}

int64_t InstanceEntranceAuthority::requiredLevelForClass(std::string_view classId) {
  return DungeonClasses::requiredLevel(classId);
}

// Returns the level the character still lacks, for the caller to report; empty means no lock.
// Reaching the required level exactly is enough.
std::optional<int64_t> InstanceEntranceAuthority::lockedEntryLevel(int64_t characterLevel,
                                                                   std::optional<std::string_view> classId) {
  if (!classId) return std::nullopt;
  const int64_t required = requiredLevelForClass(*classId);
  if (characterLevel < required) return required;
  return std::nullopt;
}

bool InstanceEntranceAuthority::isKnownClass(std::string_view classId) {
  return DungeonClasses::byId(classId) != nullptr;
}

int64_t InstanceEntranceAuthority::authoritativeLevelCount(const OpenInstanceIntent& intent,
                                                           const StoryDungeonCatalog& story) {
  return std::clamp<int64_t>(story.floorsToBuild(intent.classId, intent.levelCount), 1, InstanceMiniShard::kMaxLevels);
}

int64_t InstanceEntranceAuthority::authoritativeGoldCost(const OpenInstanceIntent& intent,
                                                         const StoryDungeonCatalog& story, int64_t portalGoldCost) {
  if (story.isStoryDungeon(intent.classId)) return 0;
  // A negative price counts as 0, so opening can never pay gold out.
  return std::max<int64_t>(portalGoldCost, 0);
}

FloorTile InstanceEntranceAuthority::authoritativeOrigin(const OpenInstanceIntent& intent,
                                                         const InstanceOriginFacts& facts,
                                                         const StoryDungeonCatalog& story) {
  const FloorTile claim{intent.cityFloorId, intent.cityX, intent.cityY};
  const bool storyDungeon = story.isStoryDungeon(intent.classId);
  const auto& stairs = facts.classStairsBeside;
  // FloorTile equality covers the floor as well as x and y, so a claim with the right coordinates
  // on another floor fails.
  if (std::find(stairs.begin(), stairs.end(), claim) != stairs.end()) return claim;
  if (!storyDungeon && facts.actor.floorId == facts.cityFloorId &&
      claim == FloorTile{facts.cityFloorId, kRitualSiteX, kRitualSiteY})
    return claim;
  const auto& city = facts.cityEntrances;
  if (std::find(city.begin(), city.end(), claim) != city.end()) return claim;
  if (storyDungeon && facts.storyGiverSpawn && claim == *facts.storyGiverSpawn) return claim;
  // An exit must never lead back into an instance.
  if (facts.actorInInstance && !city.empty()) return city.front();
  return facts.actor;
}

int64_t InstanceEntranceAuthority::cityEntryOriginChebyshev(std::string_view classId,
                                                            const StoryDungeonCatalog& story) {
  return story.isStoryDungeon(classId) ? ZezavuStoryActivities::kEntryReachTiles : 0;
}

namespace {

class StoryActivityDungeons final : public StoryDungeonCatalog {
 public:
  bool isStoryDungeon(std::string_view classId) const override {
    return ZezavuStoryActivities::isStoryDungeon(classId);
  }
  int64_t floorsToBuild(std::string_view classId, int64_t requested) const override {
    return ZezavuStoryActivities::floorsToBuild(classId, requested);
  }
};

}  // namespace

const StoryDungeonCatalog& StoryDungeonCatalog::shipped() {
  // Built on the first call and kept until the program ends, so callers may hold its address.
  static const StoryActivityDungeons kShipped;
  return kShipped;
}

double DungeonTimerAuthority::initialRemaining(std::optional<double> remaining, int64_t timeLimitSeconds) {
  const int64_t limit = std::clamp<int64_t>(timeLimitSeconds, 0, HeadlessInstanceState::kMaxTimeLimitSeconds);
  if (limit == 0) return 0;
  const double start = remaining.value_or(static_cast<double>(limit));
  // A broken save (NaN) starts the whole limit rather than none.
  if (std::isnan(start)) return static_cast<double>(limit);
  return std::clamp(start, 0.0, static_cast<double>(limit));
}

}  // namespace vorthune
