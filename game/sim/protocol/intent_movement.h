/*
 * Plain data records that ask the simulation to move an actor or act on something in the world.
 * Each struct is tied to one SimIntentKind by the argument of its base, and code such as
 * sanitizeClientCombatIntent relies on that kind to choose the struct it casts to. The records
 * check nothing themselves, so ranges and permissions are left to whoever handles them. A new
 * struct needs its own kind in the base and its own name in VORTHUNE_EQ.
 */
#pragma once
// Movement, travel and world intents.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/intent.h"

namespace vorthune {

// Gives a start point and a direction but no destination, whereas TravelIntent names only the
// destination. The direction starts as (0, 0), so a sender has to fill it in to point anywhere.
struct MoveStartIntent : SimIntentOf<SimIntentKind::moveStart> {
  std::string actorId;
  int64_t floorId = 0;
  int64_t fromX = 0;
  int64_t fromY = 0;
  int64_t dirX = 0;
  int64_t dirY = 0;
  double speed = 0;
  int64_t moveSeq = 0;
  VORTHUNE_EQ(MoveStartIntent);
};

struct TravelIntent : SimIntentOf<SimIntentKind::travel> {
  std::string actorId;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  VORTHUNE_EQ(TravelIntent);
};

struct ToggleDoorIntent : SimIntentOf<SimIntentKind::toggleDoor> {
  std::string actorId;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  VORTHUNE_EQ(ToggleDoorIntent);
};

struct ReadSignIntent : SimIntentOf<SimIntentKind::readSign> {
  std::string actorId;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  VORTHUNE_EQ(ReadSignIntent);
};

// With only the actor and class set, the record still holds floor 100, position (12, 14), three
// levels and a gold cost of 0. Changing a default changes the meaning of records that leave the
// field out.
struct OpenInstanceIntent : SimIntentOf<SimIntentKind::openInstance> {
  std::string actorId;
  std::string classId;
  int64_t seed = 0;
  int64_t cityFloorId = 100;
  int64_t cityX = 12;
  int64_t cityY = 14;
  int64_t levelCount = 3;
  int64_t goldCost = 0;
  // The dungeon scroll read from the bag to open it, which the world takes
  // in place of the portal's gold; none for a stair, a giver or a gate.
  std::optional<int64_t> scrollItemClassId;
  VORTHUNE_EQ(OpenInstanceIntent);
};

struct CloseInstanceIntent : SimIntentOf<SimIntentKind::closeInstance> {
  std::string actorId;
  // Absent is distinct from an empty string, so a reader has to test for a value before using it.
  std::optional<std::string> instanceId;
  VORTHUNE_EQ(CloseInstanceIntent);
};

struct RespawnIntent : SimIntentOf<SimIntentKind::respawn> {
  std::string actorId;
  VORTHUNE_EQ(RespawnIntent);
};

struct TeleportToRespawnIntent : SimIntentOf<SimIntentKind::teleportToRespawn> {
  std::string actorId;
  VORTHUNE_EQ(TeleportToRespawnIntent);
};

struct HeartbeatIntent : SimIntentOf<SimIntentKind::heartbeat> {
  std::string actorId;
  VORTHUNE_EQ(HeartbeatIntent);
};

struct WaygateTravelIntent : SimIntentOf<SimIntentKind::waygateTravel> {
  std::string actorId;
  std::string npcId;
  std::string leg;
  VORTHUNE_EQ(WaygateTravelIntent);
};

struct SailShipIntent : SimIntentOf<SimIntentKind::sailShip> {
  std::string actorId;
  std::string landId;
  VORTHUNE_EQ(SailShipIntent);
};

struct ReadChartIntent : SimIntentOf<SimIntentKind::readChart> {
  std::string actorId;
  int64_t itemClassId = 0;
  VORTHUNE_EQ(ReadChartIntent);
};

struct WarpTeleportStoneIntent : SimIntentOf<SimIntentKind::warpTeleportStone> {
  std::string actorId;
  std::string stoneId;
  VORTHUNE_EQ(WarpTeleportStoneIntent);
};

// Has the same fields as WarpTeleportStoneIntent; only the kind tells the two apart.
struct ActivateTeleportStoneIntent : SimIntentOf<SimIntentKind::activateTeleportStone> {
  std::string actorId;
  std::string stoneId;
  VORTHUNE_EQ(ActivateTeleportStoneIntent);
};

struct RequestTeleportStoneStateIntent : SimIntentOf<SimIntentKind::requestTeleportStoneState> {
  std::string actorId;
  VORTHUNE_EQ(RequestTeleportStoneStateIntent);
};

struct ChooseStartingResidenceIntent : SimIntentOf<SimIntentKind::chooseStartingResidence> {
  std::string actorId;
  std::string landId;
  VORTHUNE_EQ(ChooseStartingResidenceIntent);
};

// Carries a tile but no floor, unlike the door and sign intents, so the tile alone does not
// identify one place in the world.
struct OfferAltairIntent : SimIntentOf<SimIntentKind::offerAltair> {
  std::string actorId;
  int64_t tileX = 0;
  int64_t tileY = 0;
  // A vector keeps order and repeats: a list such as 4, 4, -1 arrives unchanged, and it may also
  // be empty.
  std::vector<int64_t> inventoryIndices;
  VORTHUNE_EQ(OfferAltairIntent);
};

struct SummonAltairIntent : SimIntentOf<SimIntentKind::summonAltair> {
  std::string actorId;
  int64_t tileX = 0;
  int64_t tileY = 0;
  std::vector<int64_t> inventoryIndices;
  // The quoted word is reserved in C++, so the field needs a different name.
  bool isPrivate = false;  // "private"
  VORTHUNE_EQ(SummonAltairIntent);
};

struct OpenBossChestIntent : SimIntentOf<SimIntentKind::openBossChest> {
  std::string actorId;
  std::string chestKey;
  VORTHUNE_EQ(OpenBossChestIntent);
};

struct DollTutorialDoneIntent : SimIntentOf<SimIntentKind::dollTutorialDone> {
  std::string actorId;
  VORTHUNE_EQ(DollTutorialDoneIntent);
};

}  // namespace vorthune
