#pragma once
// The simulation's NPC rules: registering the catalogue in a world, the
// snapshots the players see, the roaming tick, talk range and the 45-second
// interaction grants behind every NPC service. Static operations on the
// world model; the state lives in the world (`npcs`) and on the actors.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/npcs/npc_catalog.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_quest.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
struct HeadlessNpcSnapshot;

struct NpcAuthority {
  static constexpr double kGrantSeconds = 45.0;
  static constexpr double kDuplicateWindowSeconds = 8.0;
  static constexpr double kStepPause = 5.0;
  static constexpr double kBoxedInRetry = 3.0;

  // The occupancy id of an NPC's cell.
  static std::string occupantId(const std::string& npcId) { return "npc:" + npcId; }

  // Registers every catalogue NPC the world does not hold yet. Only present
  // NPCs on floors the world has claim a cell.
  static void ensureCatalogRegistered(HeadlessDungeonState& w);
  static std::vector<NpcSnapshotEvent> interestSnapshotsForActor(const HeadlessDungeonState& w,
                                                                 const std::string& actorId);
  static std::vector<NpcSnapshotEvent> baselineNpcSnapshots(const HeadlessDungeonState& w);
  static NpcSnapshotEvent snapshotFor(const HeadlessDungeonState& w, const HeadlessNpcSnapshot& npc,
                                      bool moving = false);

  // Chebyshev distance at most 3.
  static bool npcWithinTalkRange(int64_t npcX, int64_t npcY, int64_t playerX, int64_t playerY);
  static bool actorInTalkRangeOf(const HeadlessActor& actor, const HeadlessNpcSnapshot* npc);
  // An open grant and still within talk range.
  static bool actorMayUseNpc(const HeadlessActor& actor, const std::string& npcId, const HeadlessDungeonState& w);
  static bool actorMayUseCapability(const HeadlessActor& actor, NpcCapability c, const HeadlessDungeonState& w);
  // "personal" always; "ulf" at any shopkeeper; nothing else.
  static bool actorMayUseVendor(const HeadlessActor& actor, const std::string& vendorId,
                                const HeadlessDungeonState& w);
  // The story's talk rule: the live tile of a catalogue NPC (hidden ones
  // only through their own rule, which no NPC has yet).
  static bool actorNearNpc(const HeadlessDungeonState& w, const HeadlessActor& actor, const std::string& npcId);

  // Seconds left of a giver's story-activity cooldown for the actor.
  using ActivityCooldown = std::function<double(const HeadlessActor&, const std::string& giverId)>;
  // Exactly one event: accepted or rejected.
  static std::vector<SimEventPtr> applyInteract(const InteractNpcIntent& intent, HeadlessDungeonState& w,
                                 const ActivityCooldown& activityCooldown = nullptr);

  // A character back after a connection drop may have had a service panel
  // open: every NPC it stands in talk range of grants access again, as a
  // talk would. A restarted world has lost the grants it held before.
  static void renewAccessInRange(HeadlessActor& actor, const HeadlessDungeonState& w);

  // Roaming and grants; dt that is not above 0 (NaN included) changes nothing.
  static std::vector<SimEventPtr> tick(HeadlessDungeonState& w, double dt);
  // Doors never; otherwise the floor's walkability without stairs, the NPC's own cell aside.
  static bool canNpcWalkTile(const HeadlessDungeonState& w, const HeadlessNpcSnapshot& npc, int64_t x, int64_t y);
};

}  // namespace vorthune
