#pragma once
// How a simulation NPC stands in the client world: a creature-like actor
// that follows the NPC's snapshots and turns a tap into a talk request
// (walking within talk range first when needed).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/game/creatures/creature.h"

namespace vorthune {

class FunctionQueue;
struct NpcSnapshotEvent;

struct NpcBubbleKeys {
  static std::optional<std::string_view> forNpc(std::string_view npcId);
};

namespace npc_interact {
// At most 3 tiles on each axis.
inline bool npcWithinTalkRange(GridPosition npc, GridPosition character) {
  const int64_t dx = npc.x() - character.x(), dy = npc.y() - character.y();
  return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) < 4;
}
// The NPC id, "-" and the time in milliseconds since the epoch.
std::string requestIdFor(const std::string& npcId, int64_t nowMs);
}  // namespace npc_interact

// What walking within range needs of the character (the player character
// answers it).
class NpcTalkWalker {
 public:
  // The queue the walk and the talk after it wait in.
  virtual FunctionQueue& talkQueue() = 0;
  // Walks toward the tile; true when a walk started or it already stands there.
  virtual bool walkToward(GridPosition tile) = 0;

 protected:
  ~NpcTalkWalker() = default;
};

class NpcPresentationProxy : public Creature {
 public:
  NpcPresentationProxy(int64_t approachX, int64_t approachY, std::string displayName, std::string npcId,
                       CreatureManager* manager, int64_t spriteId, std::optional<uint32_t> tint,
                       WorldManager* worldManager, int64_t spawnX, int64_t spawnY);

  CreatureKind kind() const override { return CreatureKind::npcProxy; }
  // A snapshot with a non-finite speed or an unknown NPC is the caller's to drop.
  void applySnapshot(const NpcSnapshotEvent& e);
  void onTapDown() override { interactOrWalk(); }
  void interactOrWalk();
  void submitInteractIntent();
  // The world refused the talk as out of range, where the client counted
  // the player in it (a step ahead of the world, or the NPC strolled): the
  // hero walks on to where the NPC stands and asks again, once for each
  // tap; false when that walk is spent or there is no one to walk.
  bool walkOnToTalk();
  // From the tile a step under way leads to: the world counts the NPC
  // there from the step's start.
  bool playerWithinTalkRange(const Creature& character) const {
    return npc_interact::npcWithinTalkRange(claimedVisualOccupancyTile(), character.gridPosition);
  }
  void refreshStunTint() override;

  std::string npcId;
  int64_t approachX, approachY;
  std::optional<uint32_t> tint;
  // The character's walk into range; none walks, only a talk in range goes.
  NpcTalkWalker* walker = nullptr;

 private:
  bool _walkedOn = false;  // since the last tap
};

// A creature that speaks for an NPC: drop it as a target, then talk now or
// walk within range first.
void talkToNpcVoice(Creature& creature, const std::string& npcId, NpcTalkWalker* walker);

}  // namespace vorthune
