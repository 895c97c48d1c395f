#pragma once
// Bots in the world model: who may spawn them and where they stand, their
// removal, and the per-tick pass that asks each bot's brain for one intent
// under the tick's shared path budget.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bots/virtual_player_brain.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_items.h"
#include "core/tile_geometry.h"

namespace vorthune {

using SimEvents = std::vector<SimEventPtr>;

// Who may spawn. A solo world serves its one player (and the "local" actor
// for requests it does not know). Elsewhere only the co-op host and world
// admins may, so that strangers never meet bots another player spawned.
struct VirtualPlayerSpawnPolicy {
  bool soloWorld = false;
  std::optional<std::string> coopHostActorId;
};

struct VirtualPlayerAuthority {
  static constexpr int64_t kMaxBotsPerOwner = 4;
  static constexpr int64_t kMaxBotsPerWorld = 32;
  static constexpr int64_t kSpawnSearchTiles = 20;
  static constexpr int64_t kMinShare = 8, kMaxShare = 96;

  static bool isVirtualPlayerId(std::string_view actorId);
  // Exactly one event: the joined bot or the refusal.
  static SimEvents applySpawn(const SpawnVirtualPlayerIntent& intent, HeadlessDungeonState& world,
                              const VirtualPlayerSpawnPolicy& policy);
  // One "actor_left" per bot removed.
  static SimEvents applyDespawn(const DespawnVirtualPlayerIntent& intent, HeadlessDungeonState& world,
                                const VirtualPlayerSpawnPolicy& policy);
  // Attacks and casts of every bot first, then the moves, each in bot order.
  // On a shared world a bot whose owner left gets its own despawn.
  static std::vector<SimIntentPtr> decideAll(HeadlessDungeonState& world, PathFrameBudget& budget,
                                             const VirtualPlayerSpawnPolicy& policy,
                                             const VirtualPlayerArena* arena = nullptr,
                                             int64_t* expansionsSpent = nullptr,
                                             const CombatWorldState* combat = nullptr);
  // The search share of a bot with R expansions left and L bots still to decide.
  static int64_t expansionCap(int64_t remaining, int64_t botsLeft);
  static std::optional<TileXY> findSpawnTile(const HeadlessDungeonState& world, const HeadlessActor& spawner);
};

}  // namespace vorthune
