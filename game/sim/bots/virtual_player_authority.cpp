/*
 * Handles a bot's life in the world: admission, placing, pairing and equipping on spawn, removal
 * on its owner's request, and the pass that gathers intents from the brains. applySpawn goes
 * through its refusals before it allocates an id, so a refused request adds no bot. decideAll
 * itself only unregisters bots that have no actor; the rest of its result is intents for the
 * caller to apply. The owner table ties these together: it limits spawns, finds the bot to pair
 * with and settles who may despawn.
 */
#include "sim/bots/virtual_player_authority.h"

#include <algorithm>

#include "sim/bots/virtual_player_loadout.h"
#include "sim/bots/virtual_player_profile.h"
#include "sim/path_search.h"
#include "sim/protocol/event_presence.h"
#include "sim/social/chat_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

// On a shared world without a co-op host id, only admins pass.
bool maySpawn(const HeadlessActor& spawner, const VirtualPlayerSpawnPolicy& policy) {
  if (policy.soloWorld) return true;
  if (spawner.admin) return true;
  return policy.coopHostActorId && *policy.coopHostActorId == spawner.id;
}

// Counts living bots only, and the first in list order stays on equal distance. Null when the
// owner is not in the world or has no living bot.
const HeadlessActor* nearestOwnedBot(const HeadlessDungeonState& world, const std::string& ownerId) {
  const HeadlessActor* owner = world.actorState(ownerId);
  if (!owner) return nullptr;
  const HeadlessActor* best = nullptr;
  int64_t bestD = 0;
  world.virtualPlayerIds.forEach([&](const std::string& id) {
    const std::string* o = world.virtualPlayerOwners.find(id);
    if (!o || *o != ownerId) return;
    const HeadlessActor* a = world.actorState(id);
    if (!a || a->hp < 1) return;
    const int64_t d = chebyshevDistance({owner->tileX(), owner->tileY()}, {a->tileX(), a->tileY()});
    if (!best || d < bestD) best = a, bestD = d;
  });
  return best;
}

// A named requester must be the recorded owner even on a solo world, and a bot without an owner
// entry belongs to no named requester.
bool ownsBot(const std::string& requester, const std::string& botId, const HeadlessDungeonState& world,
          const VirtualPlayerSpawnPolicy& policy) {
  // An empty requester is the solo host itself; on a shared world it owns nothing.
  if (requester.empty()) return policy.soloWorld;
  const std::string* owner = world.virtualPlayerOwners.find(botId);
  return owner && *owner == requester;
}

}  // namespace

bool VirtualPlayerAuthority::isVirtualPlayerId(std::string_view actorId) {
  return actorId.starts_with(HeadlessDungeonState::kVirtualPlayerPrefix);
}

// With 4 bots left, 120 expansions give 30 each, 1000 give 250 cut to 96, and 10 give 2 raised to
// 8. A raised share can exceed what is left, so the brain also limits itself to the remaining
// budget.
int64_t VirtualPlayerAuthority::expansionCap(int64_t remaining, int64_t botsLeft) {
  if (remaining < 1) return 0;
  if (botsLeft <= 1) return std::min(remaining, kMaxShare);
  return std::clamp(remaining / botsLeft, kMinShare, kMaxShare);
}

// Searches square rings outward from the spawner, whose own tile is not tried. The second pass
// repeats the search and accepts protected ground, so that a spawner deep inside it can still get
// a bot.
std::optional<TileXY> VirtualPlayerAuthority::findSpawnTile(const HeadlessDungeonState& world,
                                                            const HeadlessActor& spawner) {
  const int64_t sx = spawner.tileX(), sy = spawner.tileY(), floorId = spawner.floorId;
  const FloorWalkIndexes walk = world.walkIndexes(floorId);
  const WalkExceptions except{true, spawner.id, std::nullopt, std::nullopt};
  for (int pass = 0; pass < 2; ++pass) {
    for (int64_t r = 1; r <= kSpawnSearchTiles; ++r) {
      for (int64_t dx = -r; dx <= r; ++dx) {
        for (int64_t dy = -r; dy <= r; ++dy) {
          // Keeps only the edge of the square, since smaller rings were already tried: for r = 2
          // that is 16 of 25 tiles.
          if (std::abs(dx) != r && std::abs(dy) != r) continue;
          const int64_t x = sx + dx, y = sy + dy;
          if (world.isStairTile(floorId, x, y) || !walk.canWalk(x, y, except)) continue;
          // First look off protected ground, so the bot can fight at once.
          if (pass == 0 && (world.isNonPvpTile(floorId, x, y) || world.inSanctuary(floorId, x, y))) continue;
          return TileXY{x, y};
        }
      }
    }
  }
  return std::nullopt;
}

SimEvents VirtualPlayerAuthority::applySpawn(const SpawnVirtualPlayerIntent& intent, HeadlessDungeonState& world,
                                             const VirtualPlayerSpawnPolicy& policy) {
  const HeadlessActor* spawner = world.actorState(intent.actorId);
  if (!spawner && policy.soloWorld) spawner = world.actorState("local");
  if (!spawner) return ChatAuthority::refusal(intent.actorId, "virtual_player_no_spawner");
  const std::string spawnerId = spawner->id;
  if (!maySpawn(*spawner, policy)) return ChatAuthority::refusal(spawnerId, "virtual_player_not_allowed");
  const auto cls = VirtualPlayerProfile::resolveRosterClass(intent.classId);
  if (!cls) return ChatAuthority::refusal(spawnerId, "virtual_player_unknown_class");
  if (*cls == "necromancer" && !intent.summonCreatureId)
    return ChatAuthority::refusal(spawnerId, "virtual_player_summon_required");
  int64_t owned = 0;
  for (const auto& [bot, owner] : world.virtualPlayerOwners)
    if (owner == spawnerId) ++owned;
  // Both counts are taken before the new bot is added, so an owner with 3 bots may spawn a fourth
  // and one with 4 is refused.
  if (owned >= kMaxBotsPerOwner || int64_t(world.virtualPlayerIds.size()) >= kMaxBotsPerWorld)
    return ChatAuthority::refusal(spawnerId, "virtual_player_too_many");
  const auto tile = findSpawnTile(world, *spawner);
  if (!tile) return ChatAuthority::refusal(spawnerId, "virtual_player_no_tile");

  // The spawner is last read here, before an actor is added; from then on the copied id stands in
  // for it.
  const int64_t floorId = spawner->floorId;
  const std::string botId = world.allocateVirtualPlayerId();
  HeadlessActorOptions options;
  options.name = "[Bot] " + std::string(VirtualPlayerProfile::displayName(*cls));
  options.pvpEnabled = true;
  // Actor positions are in pixels at 16 to a tile, so tile 10 becomes 160.
  world.addActor(HeadlessActor(botId, floorId, double(tile->x * 16), double(tile->y * 16), std::move(options)));

  // Looked up before the registration below, or the new bot could turn out to be its own nearest.
  const HeadlessActor* nearest = nearestOwnedBot(world, spawnerId);
  world.registerVirtualPlayer(botId, nearest ? nearest->id : spawnerId, spawnerId);
  // Makes the pairing mutual: the first bot faces its spawner, and once a second arrives the two
  // face each other.
  if (nearest) world.virtualPlayerOpponents.set(nearest->id, botId);

  HeadlessActor& bot = *world.actorState(botId);
  // Equipping comes before the event, which copies the appearance, hit points and level that
  // result from it.
  VirtualPlayerLoadout::equip(bot, world, *cls, intent.equipmentGroup,
                              intent.level.value_or(VirtualPlayerLoadout::kDefaultLevel), intent.summonCreatureId,
                              intent.weaponProficiency);
  ActorJoinedEvent joined;
  joined.actorId = botId;
  joined.name = bot.name;
  joined.floorId = floorId;
  joined.toX = tile->x;
  joined.toY = tile->y;
  joined.appearance = bot.appearance;
  joined.hp = bot.hp;
  joined.maxHp = bot.maxHp;
  joined.level = world.levelOf(bot);
  return {makeEvent(std::move(joined))};
}

// An empty actor id asks for all the bots the requester owns; for the solo host that is each bot
// in the world. A bot the requester does not own is passed over without a refusal.
SimEvents VirtualPlayerAuthority::applyDespawn(const DespawnVirtualPlayerIntent& intent, HeadlessDungeonState& world,
                                               const VirtualPlayerSpawnPolicy& policy) {
  std::vector<std::string> removed;
  if (!intent.actorId.empty()) {
    if (world.virtualPlayerIds.contains(intent.actorId) &&
        ownsBot(intent.requestingActorId, intent.actorId, world, policy))
      removed.push_back(intent.actorId);
  } else {
    // The ids are gathered first and removed afterwards, so the list is not changed while it is
    // being walked.
    world.virtualPlayerIds.forEach([&](const std::string& id) {
      if (ownsBot(intent.requestingActorId, id, world, policy)) removed.push_back(id);
    });
  }
  SimEvents out;
  for (const std::string& id : removed) {
    world.removeActor(id);
    ActorLeftEvent left;
    left.actorId = id;
    out.push_back(makeEvent(std::move(left)));
  }
  return out;
}

std::vector<SimIntentPtr> VirtualPlayerAuthority::decideAll(HeadlessDungeonState& world, PathFrameBudget& budget,
                                                            const VirtualPlayerSpawnPolicy& policy,
                                                            const VirtualPlayerArena* arena, int64_t* expansionsSpent,
                                                            const CombatWorldState* combat) {
  std::vector<SimIntentPtr> acts, moves;
  if (expansionsSpent) *expansionsSpent = 0;
  if (world.virtualPlayerIds.empty()) return acts;
  const int64_t before = budget.remaining;
  // A copy of the ids, because unregistering a bot inside the loop changes the world's own list.
  const std::vector<std::string> ids = world.virtualPlayerIds.values();
  const VirtualPlayerBrainContext context{arena, !policy.soloWorld, combat};
  const int64_t n = int64_t(ids.size());
  for (int64_t i = 0; i < n; ++i) {
    const std::string& id = ids[size_t(i)];
    const HeadlessActor* bot = world.actorState(id);
    if (!bot) {
      world.unregisterVirtualPlayer(id);
      continue;
    }
    if (!policy.soloWorld) {
      const std::string* owner = world.virtualPlayerOwners.find(id);
      if (owner && !world.actorState(*owner)) {
        // Names the owner as requester, so that the ownership test in applyDespawn lets it through
        // although the owner is gone.
        DespawnVirtualPlayerIntent leave;
        leave.actorId = id;
        leave.requestingActorId = *owner;
        moves.push_back(makeIntent(std::move(leave)));
        continue;
      }
    }
    // While the arena is held, its bot team waits and spends none of the budget.
    if (arena && arena->held() && arena->onBotTeam(world, id)) continue;
    // What one bot leaves is spread over those after it: with 100 expansions and 4 bots the first
    // may use 25, and if it uses none the second may use 33.
    const int64_t cap = expansionCap(budget.remaining, n - i);
    SimIntentPtr intent = VirtualPlayerBrain::decide(*bot, budget, cap, world, context);
    if (!intent) continue;
    const SimIntentKind k = intent->kind();
    (k == SimIntentKind::attackActor || k == SimIntentKind::castSpell ? acts : moves).push_back(std::move(intent));
  }
  acts.insert(acts.end(), std::make_move_iterator(moves.begin()), std::make_move_iterator(moves.end()));
  if (expansionsSpent) *expansionsSpent = before - budget.remaining;
  return acts;
}

}  // namespace vorthune
