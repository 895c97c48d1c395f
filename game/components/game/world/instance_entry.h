#pragma once
// The client world's rules for entering and reconciling procedural
// instances, and for the quest board's activity entrances: the refusal
// order and texts, the portal origin and the checks on instance records
// that arrive from a world server or from the save. The world applies
// them through the instance service; the simulation re-checks everything
// it is asked (prices, level counts, origins).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/tile_geometry.h"
#include "components/game/sim/net_instance_open.h"

namespace vorthune {

// "42s", or "1m 0s" for 59.2 s (the seconds are rounded up first).
std::string reopenTimeText(double cooldownSeconds);
// "Dungeon reopens in 1m 0s."
std::string reopenBannerText(double cooldownSeconds);
std::string levelRequiredText(int64_t requiredLevel);


// Why a record is not applied; none when it may be. An empty floor id list
// is valid (fresh ids are made); a non-empty one must have one id per level,
// each an instance floor id (below -999).
std::optional<std::string> netInstanceOpenRefusal(const NetInstanceOpen& record);

// An empty list matches anything; otherwise equal element by element.
bool sameFloorIds(const std::vector<int64_t>& recordIds, const std::vector<int64_t>& instanceIds);

// ---------------------------------------------------------------- entering

struct InstanceEntryState {
  bool entering = false;           // an entry body is running
  bool floorChangeInFlight = false;
  bool characterDead = false;
  int64_t characterLevel = 1;
  int64_t requiredLevel = 1;       // 1 for an unknown class
  double cooldownRemaining = 0;    // seconds
};

enum class InstanceEntryVerdict { allowed, busy, levelTooLow, coolingDown };
// The first refusal in order: busy (silent), level (banner), cooldown (banner).
InstanceEntryVerdict checkInstanceEntry(const InstanceEntryState& s);
// The banner of a verdict; empty for silent ones.
std::string instanceEntryBanner(InstanceEntryVerdict v, const InstanceEntryState& s);

struct PortalOrigin {
  int64_t floorId = 0;
  TileXY tile;
  bool operator==(const PortalOrigin&) const = default;
};

struct PortalOriginInputs {
  int64_t cityFloorId = 100;
  TileXY cityStart{100, 102};
  // The standing city entrance: the first teleport stair of the city whose
  // target is an instance floor.
  std::optional<TileXY> standingCityEntrance;
  int64_t currentFloorId = 100;
  TileXY characterTile;
  // The class opened by the stair under the character, when there is one.
  std::optional<std::string> stairUnderCharacterOpens;
  std::optional<TileXY> stairUnderCharacterTile;
  bool currentFloorInInstance = false;
  bool leavePortalAtPlayer = false;  // a scroll
};
PortalOrigin resolvePortalOrigin(const std::string& classId, const PortalOriginInputs& in);

// ---------------------------------------------------------------- activity entrances

inline constexpr TileXY kRitualSite{99, 97};

struct ActivityEntranceState {
  bool cityPortal = true;          // a regular entrance at the ritual site
  bool cityEntranceStanding = false;
  bool onInstanceFloor = false;
  bool someoneAliveInside = false;
  bool classKnown = true;
  int64_t characterLevel = 1;
  int64_t requiredLevel = 1;
  double storyCooldownRemaining = 0;  // seconds; story dungeons only
  std::optional<std::string> entryItemName;  // when the class needs an item
  bool holdsEntryItem = true;
  bool floorChangeInFlight = false;
  bool characterDead = false;
  // A story activity takes in only a player standing near its giver; the
  // giver's name when this one stands too far.
  std::optional<std::string> awayFromGiver;
  int64_t goldCost = 0;
  int64_t gold = 0;
  bool ritualSiteBlocked = false;
};
// The text of the first failing check, in the order the quest board answers;
// none when the entrance may open.
std::optional<std::string> activityEntranceRefusal(const ActivityEntranceState& s);

}  // namespace vorthune
