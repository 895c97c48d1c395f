/*
 * Decides whether an instance or activity may be entered, where its portal belongs and what text
 * the player gets. The functions work only on the values passed in and change nothing, so the
 * caller must fill the state structs with current values. When several refusals apply, the order
 * of the checks picks the one reported.
 */
#include "components/game/world/instance_entry.h"

#include <algorithm>
#include <cmath>

#include "sim/account_play_cooldown.h"

namespace vorthune {

std::string reopenTimeText(double cooldownSeconds) {
  // A NaN or infinite time counts as 0, and the clamp keeps the cast to an integer in range.
  // Negative times read "0s".
  double c = std::isfinite(cooldownSeconds) ? std::clamp(cooldownSeconds, 0.0, 1e9) : 0.0;
  auto s = static_cast<int64_t>(std::ceil(c));
  int64_t m = s / 60, r = s % 60;
  if (m == 0) return std::to_string(r) + "s";
  return std::to_string(m) + "m " + std::to_string(r) + "s";
}

std::string reopenBannerText(double cooldownSeconds) {
  return "Dungeon reopens in " + reopenTimeText(cooldownSeconds) + ".";
}

std::string levelRequiredText(int64_t requiredLevel) { return "Level " + std::to_string(requiredLevel) + " required"; }

std::optional<std::string> netInstanceOpenRefusal(const NetInstanceOpen& r) {
  if (r.classId.empty()) return "no dungeon class";
  if (r.floorIds.empty()) return std::nullopt;
  if (int64_t(r.floorIds.size()) != r.levelCount) {
    return "floorIds has " + std::to_string(r.floorIds.size()) + " ids for " + std::to_string(r.levelCount) +
           " levels";
  }
  for (int64_t id : r.floorIds) {
    if (id > -1000) return "floor id " + std::to_string(id) + " is not an instance floor";
  }
  return std::nullopt;
}

bool sameFloorIds(const std::vector<int64_t>& recordIds, const std::vector<int64_t>& instanceIds) {
  // Only the record's list may be empty as a wildcard: a record with ids does not match an
  // instance without any. Order counts too.
  return recordIds.empty() || recordIds == instanceIds;
}

InstanceEntryVerdict checkInstanceEntry(const InstanceEntryState& s) {
  if (s.entering || s.floorChangeInFlight || s.characterDead) return InstanceEntryVerdict::busy;
  if (s.characterLevel < s.requiredLevel) return InstanceEntryVerdict::levelTooLow;
  if (s.cooldownRemaining > 0) return InstanceEntryVerdict::coolingDown;
  return InstanceEntryVerdict::allowed;
}

std::string instanceEntryBanner(InstanceEntryVerdict v, const InstanceEntryState& s) {
  switch (v) {
    case InstanceEntryVerdict::levelTooLow: return levelRequiredText(s.requiredLevel);
    case InstanceEntryVerdict::coolingDown: return reopenBannerText(s.cooldownRemaining);
    // Both allowed and busy end here, so an empty banner does not mean that entry is allowed.
    default: return {};
  }
}

// A stair under the character that opens this very class wins, even over a scroll. Otherwise the
// portal goes to the city, at the standing entrance or else the city start. Only a scroll used
// outside an instance leaves it at the character's own tile.
PortalOrigin resolvePortalOrigin(const std::string& classId, const PortalOriginInputs& in) {
  if (in.stairUnderCharacterOpens && *in.stairUnderCharacterOpens == classId && in.stairUnderCharacterTile) {
    return {in.currentFloorId, *in.stairUnderCharacterTile};
  }
  if (!in.leavePortalAtPlayer || in.currentFloorInInstance) {
    return {in.cityFloorId, in.standingCityEntrance.value_or(in.cityStart)};
  }
  return {in.currentFloorId, in.characterTile};
}

std::optional<std::string> activityEntranceRefusal(const ActivityEntranceState& s) {
  if (s.cityPortal && s.cityEntranceStanding) return "A dungeon entrance is already open in the city.";
  if (s.onInstanceFloor) return "Return to the city square before requesting a new entrance.";
  if (s.someoneAliveInside) return "Your party is still inside the dungeon. Clear out before I open another entrance.";
  if (!s.classKnown) return "I cannot reach that place from here.";
  if (s.characterLevel < s.requiredLevel) return levelRequiredText(s.requiredLevel);
  // The cooldown and the distance to the giver bind story activities only, while the standing
  // entrance and the ritual site matter only to city portals.
  if (!s.cityPortal && s.storyCooldownRemaining > 0) {
    return "Next activity in " + AccountPlayCooldown::formatRemaining(s.storyCooldownRemaining) + ".";
  }
  if (s.entryItemName && !s.holdsEntryItem) {
    // An item with an empty name is still required; only the text falls back to a general word.
    std::string name = s.entryItemName->empty() ? "required item" : *s.entryItemName;
    return "You need a " + name + " to start this activity.";
  }
  if (s.floorChangeInFlight || s.characterDead) return "Wait until you are ready, hunter.";
  if (!s.cityPortal && s.awayFromGiver) return "Stand beside " + *s.awayFromGiver + " to start this activity.";
  // A cost of 0 skips the gold check, and gold equal to the cost is enough.
  if (s.goldCost > 0 && s.gold < s.goldCost) {
    return "You need " + std::to_string(s.goldCost) + " gold to open the entrance.";
  }
  if (s.cityPortal && s.ritualSiteBlocked) return "The ritual site is blocked. Clear the ground near me first.";
  return std::nullopt;
}

}  // namespace vorthune
