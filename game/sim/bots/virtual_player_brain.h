#pragma once
// What a bot does in one world tick: a spell, a swing, one step or nothing.
// It reads the world and changes nothing but the shared path budget.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/protocol/intent.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
struct CombatWorldState;
struct PathFrameBudget;

// The arena's answers about its matches (another rule family keeps them).
class VirtualPlayerArena {
 public:
  virtual ~VirtualPlayerArena() = default;
  virtual bool inLiveMatch(const HeadlessDungeonState& world, const std::string& actorId) const = 0;
  virtual bool onBotTeam(const HeadlessDungeonState& world, const std::string& actorId) const = 0;
  virtual bool pvpPairAllowed(const HeadlessDungeonState& world, const std::string& a, const std::string& b) const = 0;
  // A test behaviour of the world server: the mirror bots of a match stand
  // still and strike nobody.
  virtual bool held() const = 0;
};

struct VirtualPlayerBrainContext {
  // None: nobody is in a match.
  const VirtualPlayerArena* arena = nullptr;
  // On a world shared by strangers a bot fights only its owner, the owner's
  // other bots and its arena foes, so that nobody's bots hunt other players.
  bool sharedWorld = false;
  // The swing clock of basic attacks (none: every swing is ready).
  const CombatWorldState* combat = nullptr;
};

struct VirtualPlayerSpellPriority {
  static int64_t lockScore(int64_t spellId, bool targetBurning);
  static int64_t castRangeTiles(int64_t spellId);
  static int64_t damageScore(int64_t spellId, bool targetBurning);
};

struct VirtualPlayerBrain {
  // The arena floor and the rectangle its fights keep to.
  static constexpr int64_t kArenaFloorId = 103;
  static constexpr int64_t kArenaMinX = 77, kArenaMaxX = 108, kArenaMinY = 87, kArenaMaxY = 109;
  static constexpr double kLowHpShare = 0.35;
  static constexpr int64_t kHealSpellId = 9001;

  static SimIntentPtr decide(const HeadlessActor& bot, PathFrameBudget& budget, int64_t expansionCap,
                             const HeadlessDungeonState& world, const VirtualPlayerBrainContext& context = {});
};

}  // namespace vorthune
