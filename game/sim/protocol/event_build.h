/*
 * Carries the results of changes to a character's build and look: skill points, rebirth, outfits,
 * hotbar and bag size. Each struct is plain data tied to one SimEventKind through its SimEventOf
 * base, and the table in event_kinds.h pairs that kind with a wire type and an audience. No struct
 * checks its own values, so the producer has to fill them consistently.
 */
#pragma once
// Character build and appearance events.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

struct SkillTreeEvent : SimEventOf<SimEventKind::skillTree> {
  std::string actorId;
  std::map<std::string, int64_t> points;  // written in ascending id order, points > 0 only
  std::string learnedNodeId;
  bool reset = false;
  std::string notice;
  // Absent means no balance is carried, which is not the same as a balance of 0.
  std::optional<int64_t> goldAfter;
  int64_t rebirths = 0;
  VORTHUNE_EVENT_EQ(SkillTreeEvent);
};
struct ReincarnationEvent : SimEventOf<SimEventKind::reincarnation> {
  std::string actorId;
  int64_t rebirths = 0;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  int64_t fromFloorId = 0;
  int64_t fromTileX = 0;
  int64_t fromTileY = 0;
  std::string name;
  VORTHUNE_EVENT_EQ(ReincarnationEvent);
};
struct OutfitProgressEvent : SimEventOf<SimEventKind::outfitProgress> {
  std::string actorId;
  OutfitProgress progress;
  std::vector<std::string> newlyEarned;
  VORTHUNE_EVENT_EQ(OutfitProgressEvent);
};
struct AppearanceUpdatedEvent : SimEventOf<SimEventKind::appearanceUpdated> {
  std::string actorId;
  CharacterPieceAppearance appearance;
  VORTHUNE_EVENT_EQ(AppearanceUpdatedEvent);
};
struct HotbarUpdatedEvent : SimEventOf<SimEventKind::hotbarUpdated> {
  std::string actorId;
  // Position identifies the slot, so empty ones must stay in the list: in {7, null, 9} the 9
  // belongs to index 2.
  std::vector<std::optional<int64_t>> slots;  // an empty slot is null
  std::optional<int64_t> healthPotionItemId;
  std::optional<int64_t> manaPotionItemId;
  VORTHUNE_EVENT_EQ(HotbarUpdatedEvent);
};
struct BackpackUpgradedEvent : SimEventOf<SimEventKind::backpackUpgraded> {
  std::string actorId;
  int64_t inventorySize = 0;
  int64_t goldSpent = 0;
  int64_t goldAfter = 0;
  VORTHUNE_EVENT_EQ(BackpackUpgradedEvent);
};

}  // namespace vorthune
