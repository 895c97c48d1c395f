#pragma once
// What the world's rules keep of a player across sessions beyond vitals,
// money and bag: rank, the captured summon, the time stamps of arena,
// activities, tasks, fights and unique passives, the outfit counters and
// the forge's codex and skins. A character played in its own world carries
// a copy: its save holds it, and the next world is given it back before
// it rules on anything.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/codec/wire_time.h"
#include "core/ordered_map.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/event_quest.h"

namespace vorthune {

struct ActorRecords {
  using Times = InsertionOrderedMap<std::string, codec::WireTime>;

  std::optional<std::string> hunterRankId;
  std::optional<int64_t> capturedSummonCreatureId;
  std::optional<codec::WireTime> arenaLastMatchAt, lastPlayerAttackAt, lastPlayerKillAt;
  std::optional<DeathMarker> deathMarker;
  Times activityStartedAtByGiver;
  // Unique passive -> when it is ready again.
  Times passiveCooldownReadyAt;
  std::vector<codec::WireTime> zezavuTaskStartTimes;
  PvpWeeklyKills pvpWeeklyKills;
  OutfitProgress outfits;
  std::set<int64_t> forgeCodex, forgeSkins;

  // The same keys with the same times, in any order.
  static bool sameTimes(const Times& a, const Times& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, at] : a) {
      const codec::WireTime* other = b.find(key);
      if (!other || !(*other == at)) return false;
    }
    return true;
  }
};

}  // namespace vorthune
