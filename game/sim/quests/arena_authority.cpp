/*
 * Runs arena matches from the request at the Arena Master to the prize. A start is checked
 * completely before the world changes; then each player gets a bot opponent, and one shared record
 * is stored under every player's id. tickMatches drives the clock and picks the ending, while
 * leaving the bounds can force a defeat earlier. Each ending goes through one settling routine,
 * which acts once per record, stands the players down, removes the bots and drops the record. A
 * victory is first described as an event and then applied to the winner as a separate step.
 */
#include "sim/quests/arena_authority.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "sim/account_play_cooldown.h"
#include "sim/bots/virtual_player_loadout.h"
#include "sim/bots/virtual_player_profile.h"
#include "sim/items/bag_rules.h"
#include "sim/items/gear_classes.h"
#include "sim/items/gear_tiers.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {

// Lists three rows of tiles from left to right, top row first. The order matters because players
// and bots take the free tiles by index.
std::vector<TileXY> arenaRectangleTiles(int64_t firstX, int64_t lastX) {
  std::vector<TileXY> out;
  for (int64_t y = 97; y <= 99; ++y)
    for (int64_t x = firstX; x <= lastX; ++x) out.push_back({x, y});
  return out;
}

// A refusal is a list holding one event; the cooldown stays 0 unless waiting time is the reason.
SimEvents arenaReject(const std::string& actorId, const char* reason, double cooldown = 0) {
  ArenaStartRejectedEvent e;
  e.actorId = actorId;
  e.reason = reason;
  e.cooldownRemainingSeconds = cooldown;
  return {makeEvent(std::move(e))};
}

// Builds the notice only; the caller must change pvpEnabled on the actor itself.
SimEventPtr arenaPvpAck(const std::string& id, bool on) {
  PvpEnabledAckEvent e;
  e.actorId = id;
  e.pvpEnabled = on;
  return makeEvent(std::move(e));
}

// Clears the timer on the actor as well as reporting it, so both sides agree that the fight status
// is over.
SimEventPtr arenaFightStatusCleared(HeadlessActor& a) {
  a.fightStatusRemaining = 0;
  FightStatusEvent e;
  e.actorId = a.id;
  e.remainingSeconds = 0;
  return makeEvent(std::move(e));
}

// Only announces a move. The actor itself is moved by arenaPlaceAt, so a caller needs both.
SimEventPtr arenaTravelTo(const std::string& id, int64_t floorId, int64_t x, int64_t y) {
  TravelEvent e;
  e.actorId = id;
  e.floorId = floorId;
  e.toX = x;
  e.toY = y;
  e.spellCooldownSeconds = 0;
  return makeEvent(std::move(e));
}

// Back on its feet with full vitals, the revival timer and the shots still
// flying at it dropped.
void arenaRestore(HeadlessDungeonState& w, HeadlessActor& a) {
  w.clearPendingMonsterRangedImpactsFor(a.id);
  a.deathRevivalRemaining = 0;
  w.neighbours().refillVitalsToClassCap(a);
}

// Turns the tile into pixel coordinates and stores them before the two world calls, which receive
// just the id and so depend on the actor's stored position.
void arenaPlaceAt(HeadlessDungeonState& w, HeadlessActor& a, int64_t floorId, TileXY tile) {
  a.floorId = floorId;
  a.worldX = static_cast<double>(pixelOfTile(tile.x));
  a.worldY = static_cast<double>(pixelOfTile(tile.y));
  a.clearStepContact();
  w.reconcileActorOccupancy(a.id, ActorOccupancySync::teleport);
  w.markActorChanged(a.id);
}

// Accepts null, which lets callers pass a lookup result directly. A removed actor and one with hp
// below 1 both count as out of the fight.
bool arenaInWorldAlive(const HeadlessActor* a) { return a && a->hp >= 1; }

// The starter and its party, repeats and empty ids dropped; none when the
// list lacks the starter, is longer than a match holds or names an absent actor.
std::optional<std::vector<std::string>> arenaResolvePlayers(const HeadlessDungeonState& w, const std::string& starter) {
  // Without a party service the starter plays alone.
  std::vector<std::string> members = w.parties ? w.parties->partyMembersOf(starter) : std::vector<std::string>{starter};
  std::vector<std::string> out;
  for (const std::string& id : members) {
    // Keeps the first occurrence, so the party order survives; that order later pairs each player
    // with a bot and a tile.
    if (id.empty() || std::find(out.begin(), out.end(), id) != out.end()) continue;
    out.push_back(id);
  }
  if (std::find(out.begin(), out.end(), starter) == out.end()) return std::nullopt;
  if (int64_t(out.size()) > ArenaConstants::kMaxPlayers) return std::nullopt;
  for (const std::string& id : out)
    if (!w.actorState(id)) return std::nullopt;
  return out;
}

// The weapon's and the armour's gear groups, each standing in for the other,
// both for the level's stage when the player wears neither.
std::pair<int64_t, int64_t> arenaGearMirror(const HeadlessDungeonState& w, const HeadlessActor& p) {
  // Gives 0 for an empty slot, which the tests below treat as nothing worn.
  const auto groupIn = [&](items::EquipSlot slot) -> int64_t {
    auto it = p.equipment.find(int64_t(slot));
    return it == p.equipment.end() ? 0 : items::GearTiers::groupOf(it->second.itemClassId);
  };
  int64_t weapon = groupIn(items::EquipSlot::rightHand);
  // The left hand counts only when the right gives no group.
  if (weapon < 1) weapon = groupIn(items::EquipSlot::leftHand);
  int64_t armour = groupIn(items::EquipSlot::armor);
  if (weapon < 1) weapon = armour;
  if (armour < 1) armour = weapon;
  if (weapon < 1) {
    const int64_t level = w.levelOf(p);
    // The stages change at the exact level: 74 gives group 3 and 75 gives group 5. A level 80
    // player with bare slots therefore meets a bot in group 5 weapon and armour.
    weapon = armour = level < 30 ? 1 : level < 75 ? 3 : level < 150 ? 5 : level < 400 ? 6 : level < 1000 ? 8 : 9;
  }
  return {weapon, armour};
}

void arenaRemoveMatch(HeadlessDungeonState& w, const ArenaMatchPtr& match) {
  // The keys are gathered first because erasing during the walk would disturb the iteration.
  // Several keys can hold the same record, so the comparison is by pointer.
  std::vector<std::string> keys;
  for (const auto& [id, m] : w.arenaMatches)
    if (m == match) keys.push_back(id);
  for (const std::string& id : keys) w.arenaMatches.erase(id);
}

SimEvents arenaDespawnBots(HeadlessDungeonState& w, const ArenaMatchRecord& match) {
  SimEvents out;
  for (const std::string& id : match.botIds) {
    // Bots no longer registered as virtual players are skipped, so they get no leave event from
    // here.
    if (!w.virtualPlayerIds.contains(id)) continue;
    w.removeActor(id);
    ActorLeftEvent left;
    left.actorId = id;
    out.push_back(makeEvent(std::move(left)));
  }
  return out;
}

// Settles the match once: `perPlayer` answers for each player still in the
// world, who then stands down (fight status and PvP off); the bots leave and
// the record goes.
template <class PerPlayer>
SimEvents arenaSettleEach(HeadlessDungeonState& w, const ArenaMatchPtr& match, PerPlayer&& perPlayer) {
  if (!match || match->settled) return {};
  // Set before any other work, so a second attempt to settle the same record returns nothing and
  // no player is paid or moved twice.
  match->settled = true;
  SimEvents out;
  for (size_t i = 0; i < match->playerIds.size(); ++i) {
    HeadlessActor* p = w.actorState(match->playerIds[i]);
    // Absent players are skipped, but i still counts them, which keeps it in step with the bot of
    // the same index.
    if (!p) continue;
    perPlayer(i, *p, out);
    // The callback runs first, so its result events precede the notices that fight status and PvP
    // are off.
    out.push_back(arenaFightStatusCleared(*p));
    p->pvpEnabled = false;
    out.push_back(arenaPvpAck(p->id, false));
  }
  append(out, arenaDespawnBots(w, *match));
  arenaRemoveMatch(w, match);
  return out;
}

// Looks the id up directly, which finds players, then walks the records to find bots, since bots
// are not keys. It returns a shared pointer, so the record stays alive while settling removes it
// from the map.
ArenaMatchPtr arenaLivePtr(const HeadlessDungeonState& w, const std::string& actorId) {
  if (const ArenaMatchPtr* m = w.arenaMatches.find(actorId); m && *m && !(*m)->settled) return *m;
  for (const auto& [id, m] : w.arenaMatches)
    if (m && !m->settled && m->contains(actorId)) return m;
  return nullptr;
}

// The casts to unsigned char are needed because isspace and tolower are undefined for negative
// char values. For example, " /ArenaClear " becomes "/arenaclear".
std::string arenaTrimLower(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string out(text.substr(b, e - b));
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// ---- places -----------------------------------------------------------------------

bool ArenaConstants::isInArenaBounds(int64_t floorId, int64_t x, int64_t y) {
  return floorId == kArenaFloorId && x >= kMinX && x <= kMaxX && y >= kMinY && y <= kMaxY;
}

const std::vector<TileXY>& ArenaConstants::teamASpawnTiles() {
  // Eight columns by three rows give 24 tiles, built once and shared.
  static const std::vector<TileXY> tiles = arenaRectangleTiles(77, 84);
  return tiles;
}

const std::vector<TileXY>& ArenaConstants::teamBSpawnTiles() {
  // The same rows as team A, also 24 tiles, starting 17 columns past its last one.
  static const std::vector<TileXY> tiles = arenaRectangleTiles(101, 108);
  return tiles;
}

bool ArenaAuthority::nearArenaMaster(const HeadlessActor& a) {
  if (a.floorId != ArenaConstants::kMasterFloorId) return false;
  const NpcCatalogEntry* master = NpcCatalog::byId("arena_master");
  // Distance is measured to the tile where a visitor stands, not to the master's own tile. The
  // fixed tile serves when the catalog has no such entry.
  const TileXY approach = master ? master->approachTile() : TileXY{101, 101};
  // The limit is exclusive: a distance equal to kMasterRangeTiles is already too far.
  return chebyshevDistance({a.tileX(), a.tileY()}, approach) < ArenaConstants::kMasterRangeTiles;
}

double ArenaAuthority::remainingSecondsFor(const HeadlessActor& a, int64_t nowMs) {
  return AccountPlayCooldown::remainingSeconds(a.arenaLastMatchAt, codec::WireTime::fromEpochMs(nowMs));
}

// ---- start ------------------------------------------------------------------------

SimEvents ArenaAuthority::applyStart(const StartArenaMatchIntent& intent, HeadlessDungeonState& w) {
  // Each refusal returns before the first change to the world, so a rejected start leaves no bot,
  // cooldown or moved player behind.
  const std::string& starterId = intent.actorId;
  HeadlessActor* starter = w.actorState(starterId);
  if (!arenaInWorldAlive(starter)) return arenaReject(starterId, "no_actor");
  if (activeMatchFor(w, starterId)) return arenaReject(starterId, "already_active");
  if (starter->floorId != ArenaConstants::kMasterFloorId) return arenaReject(starterId, "wrong_floor");
  if (!nearArenaMaster(*starter)) return arenaReject(starterId, "out_of_range");
  const auto players = arenaResolvePlayers(w, starterId);
  if (!players) return arenaReject(starterId, "party_full");
  for (const std::string& id : *players) {
    const HeadlessActor* p = w.actorState(id);
    // Members come along only from the Arena Master's hall, never from
    // wherever they happen to be.
    if (!arenaInWorldAlive(p) || !nearArenaMaster(*p)) return arenaReject(starterId, "party_unavailable");
    if (activeMatchFor(w, id)) return arenaReject(starterId, "already_active");
  }
  // Read once, so the cooldown checks and the stamps written later use the same instant.
  const int64_t nowMs = w.utcNowMs();
  if (const double left = remainingSecondsFor(*starter, nowMs); left > 0)
    return arenaReject(starterId, "cooldown", left);
  for (const std::string& id : *players) {
    // The starter was judged just above under its own reason; here a waiting member blocks the
    // whole party.
    if (id == starterId) continue;
    if (const double left = remainingSecondsFor(*w.actorState(id), nowMs); left > 0)
      return arenaReject(starterId, "party_cooldown", left);
  }

  // Free spawn tiles: a player already standing on a team A tile does not
  // block it; a stranger does.
  std::vector<TileXY> freeA, freeB;
  const int64_t floor = ArenaConstants::kArenaFloorId;
  for (const TileXY& t : ArenaConstants::teamASpawnTiles()) {
    bool free = w.canWalkTile(floor, t.x, t.y);
    // Tries each player as the exception in turn and stops at the first one that makes the tile
    // walkable.
    for (size_t i = 0; !free && i < players->size(); ++i)
      free = w.canWalkTile(floor, t.x, t.y, HeadlessDungeonState::WalkExceptions{true, (*players)[i]});
    if (free) freeA.push_back(t);
  }
  for (const TileXY& t : ArenaConstants::teamBSpawnTiles())
    if (w.canWalkTile(floor, t.x, t.y)) freeB.push_back(t);
  // Each side needs one tile per player. This also guards the indexing of freeA and freeB below.
  if (freeA.size() < players->size() || freeB.size() < players->size()) return arenaReject(starterId, "arena_blocked");

  auto match = std::make_shared<ArenaMatchRecord>();
  match->playerIds = *players;
  match->secondsLeft = ArenaConstants::kMatchSeconds;
  const auto roster = VirtualPlayerProfile::roster();
  // One bot is made per player, and the index i ties together the player, the bot and their two
  // spawn tiles.
  for (size_t i = 0; i < players->size(); ++i) {
    const std::string& playerId = (*players)[i];
    const std::string cls(roster[size_t(w.random.nextInt(int64_t(roster.size())))]);
    const std::string botId = w.allocateVirtualPlayerId();
    HeadlessActorOptions options;
    options.name = "[Bot] " + std::string(VirtualPlayerProfile::displayName(cls));
    options.pvpEnabled = true;
    w.addActor(HeadlessActor(botId, floor, double(pixelOfTile(freeB[i].x)), double(pixelOfTile(freeB[i].y)),
                             std::move(options)));
    w.registerVirtualPlayer(botId, playerId, starterId);

    // Read the player only now: adding the bot may move the actor table.
    const HeadlessActor& p = *w.actorState(playerId);
    const auto [weaponGroup, armourGroup] = arenaGearMirror(w, p);
    std::optional<int64_t> summon;
    // Only a necromancer bot gets a summon: the player's captured creature if there is one,
    // otherwise the fallback.
    if (cls == "necromancer") summon = p.capturedSummonCreatureId.value_or(ArenaConstants::kFallbackSummonCreatureId);
    // With a class set, the player's skill in that class's weapon decides; without one, the
    // character level stands in.
    const int64_t skillLevel = p.hunterClassId ? p.combatSkills.levelOf(VirtualPlayerLoadout::equippedWeaponSkill(
                                                     *p.hunterClassId))
                                               : w.levelOf(p);
    BotGearOptions gear;
    gear.allowUniqueGear = false;
    gear.armorEquipmentGroup = armourGroup;
    gear.gearEnhanceLevel = 0;
    gear.gearMaterialTier = 0;
    const int64_t level = w.levelOf(p);
    // Called after the bot has joined the world, because it fills in the live actor. The skill
    // figure passed is five times the player's, so 12 becomes 60.
    VirtualPlayerLoadout::equip(*w.actorState(botId), w, cls, weaponGroup, level, summon, 5 * skillLevel, gear);
    match->botIds.push_back(botId);
    match->botClassIds[botId] = cls;
  }

  SimEvents out;
  // Players move only once every bot exists, so adding bots can no longer invalidate the
  // references taken here.
  for (size_t i = 0; i < players->size(); ++i) {
    HeadlessActor& p = *w.actorState((*players)[i]);
    arenaPlaceAt(w, p, floor, freeA[i]);
    p.pvpEnabled = true;
    out.push_back(arenaPvpAck(p.id, true));
    out.push_back(arenaFightStatusCleared(p));
  }
  for (const std::string& id : *players) {
    // The cooldown begins with the match and not with its end, so a lost or broken-off match uses
    // it up as well.
    w.actorState(id)->arenaLastMatchAt = codec::WireTime::fromEpochMs(nowMs);
    w.arenaMatches.set(id, match);
  }
  // For each pair the start notice comes first, then the player's travel, then the arrival of the
  // bot, whose hp and appearance are read after it was equipped.
  for (size_t i = 0; i < players->size(); ++i) {
    const HeadlessActor& bot = *w.actorState(match->botIds[i]);
    ArenaMatchStartedEvent started;
    started.actorId = (*players)[i];
    started.botActorId = bot.id;
    started.botClassId = match->botClassIds[bot.id];
    started.floorId = floor;
    started.playerTileX = freeA[i].x;
    started.playerTileY = freeA[i].y;
    started.durationSeconds = ArenaConstants::kMatchSeconds;
    out.push_back(makeEvent(std::move(started)));
    out.push_back(arenaTravelTo((*players)[i], floor, freeA[i].x, freeA[i].y));
    ActorJoinedEvent joined;
    joined.actorId = bot.id;
    joined.name = bot.name;
    joined.floorId = floor;
    joined.toX = bot.tileX();
    joined.toY = bot.tileY();
    joined.appearance = bot.appearance;
    joined.hp = bot.hp;
    joined.maxHp = bot.maxHp;
    joined.level = w.levelOf(bot);
    out.push_back(makeEvent(std::move(joined)));
  }
  return out;
}

// ---- queries ----------------------------------------------------------------------

ArenaMatchRecord* ArenaAuthority::activeMatchFor(const HeadlessDungeonState& w, const std::string& actorId) {
  if (w.arenaMatches.empty()) return nullptr;
  // The raw pointer is only borrowed from the record held in arenaMatches. It must not be kept
  // across anything that settles or erases the match.
  return arenaLivePtr(w, actorId).get();
}

bool ArenaAuthority::pvpPairAllowed(const HeadlessDungeonState& w, const std::string& a, const std::string& b) {
  const ArenaMatchRecord* ma = activeMatchFor(w, a);
  const ArenaMatchRecord* mb = activeMatchFor(w, b);
  // Two actors outside the arena are not restricted by this rule.
  if (!ma && !mb) return true;
  // A fighter and an outsider may not hurt each other, nor may fighters from two different
  // matches.
  if (!ma || !mb || ma != mb) return false;
  return ma->contains(a) && ma->contains(b) && !ma->isSameTeam(a, b);
}

bool ArenaAuthority::blocksMoveDestination(const HeadlessDungeonState& w, const std::string& actorId,
                                           int64_t floorId, int64_t x, int64_t y) {
  // Actors without a live match pass freely; for a fighter any other floor counts as outside too.
  return activeMatchFor(w, actorId) && !ArenaConstants::isInArenaBounds(floorId, x, y);
}

// ---- endings ----------------------------------------------------------------------

SimEvents ArenaAuthority::settleIfEscaping(const std::string& actorId, int64_t floorId, int64_t x, int64_t y,
                                           HeadlessDungeonState& w, std::string_view reason) {
  if (w.arenaMatches.empty() || ArenaConstants::isInArenaBounds(floorId, x, y)) return {};
  ArenaMatchPtr match = arenaLivePtr(w, actorId);
  if (!match) return {};
  // One player leaving ends the match as a defeat for the whole team, not just for the one who
  // left.
  return settleDefeat(w, match, reason);
}

void ArenaAuthority::setActorAtExit(HeadlessDungeonState& w, HeadlessActor& a) {
  // Moves the actor without an event; each ending adds its own.
  arenaPlaceAt(w, a, ArenaConstants::kExitFloorId, {ArenaConstants::kExitTileX, ArenaConstants::kExitTileY});
}

SimEvents ArenaAuthority::settleDefeat(HeadlessDungeonState& w, const ArenaMatchPtr& match, std::string_view reason,
                                       bool timedOut) {
  return arenaSettleEach(w, match, [&](size_t i, HeadlessActor& p, SimEvents& out) {
    // Restored before the move, and the revived event is built last, so it is taken from a living
    // actor already at the exit.
    arenaRestore(w, p);
    setActorAtExit(w, p);
    ArenaDefeatEvent defeat;
    defeat.actorId = p.id;
    defeat.botClassId = match->botClassAt(i);
    // A timeout overrides the reason passed in.
    defeat.reason = timedOut ? "timeout" : std::string(reason);
    out.push_back(makeEvent(std::move(defeat)));
    out.push_back(p.revivedEvent());
  });
}

// A level 50 player earns 5000 before any rebirth adjustment, which applies from 10 rebirths on. A
// level of zero or below earns nothing.
int64_t ArenaAuthority::victoryExperience(int64_t level, int64_t rebirths) {
  const int64_t base = std::max<int64_t>(0, level) * 100;
  if (base == 0) return 0;
  return rebirths >= 10 ? GrandRebirthRules::applyToExperience(base, rebirths) : base;
}

SimEvents ArenaAuthority::settleVictory(HeadlessDungeonState& w, const ArenaMatchPtr& match) {
  // Grants nothing itself: experience, gold and the gem are only written into the event, and
  // applyVictoryEvent hands them out.
  return arenaSettleEach(w, match, [&](size_t i, HeadlessActor& p, SimEvents& out) {
    const int64_t level = w.levelOf(p);
    const int64_t gem = ArenaConstants::kGemClassIds[w.combatRandom.nextInt(2)];
    const int64_t gain = victoryExperience(level, p.rebirths);
    const int64_t total =
        gain > 0 ? w.neighbours().addExperienceUnderLevelCap(p.experience, gain, p.rebirths) : p.experience;
    ArenaVictoryEvent victory;
    victory.actorId = p.id;
    victory.botClassId = match->botClassAt(i);
    // Reports what the level cap lets through: if a gain of 5000 lifts the total by just 300, the
    // event says 300.
    victory.gainedExperience = std::max<int64_t>(0, total - p.experience);
    // Integer division drops the remainder, so level 50 gives 5000 / 3 = 1666 gold.
    victory.goldGained = std::max<int64_t>(0, level) * 100 / 3;
    victory.gemItemClassId = gem;
    // The instance id is chosen now, so the event and the later grant name the same item.
    victory.gemItemInstanceId = items::planBagGrantInstanceId(p.inventory, gem);
    out.push_back(makeEvent(std::move(victory)));
    // A winner who fell in the fight walks out alive.
    const bool fallen = p.hp < 1;
    // The fallen state was saved beforehand, since restoring refills hp and the test below would
    // otherwise fail.
    if (fallen) arenaRestore(w, p);
    setActorAtExit(w, p);
    out.push_back(
        arenaTravelTo(p.id, ArenaConstants::kExitFloorId, ArenaConstants::kExitTileX, ArenaConstants::kExitTileY));
    if (fallen) out.push_back(p.revivedEvent());
  });
}

// A player who left the world ends the match without a result: the others
// stay where they are.
SimEvents ArenaAuthority::cleanupMatch(HeadlessDungeonState& w, const ArenaMatchPtr& match) {
  // The empty callback means no prize, healing or travel; fight status, PvP and the bots are still
  // cleared up.
  return arenaSettleEach(w, match, [](size_t, HeadlessActor&, SimEvents&) {});
}

SimEvents ArenaAuthority::applyVictoryEvent(const ArenaVictoryEvent& e, HeadlessDungeonState& w) {
  HeadlessActor* a = w.actorState(e.actorId);
  // A winner who has since left receives nothing.
  if (!a) return {};
  SimEvents out;
  if (e.gainedExperience > 0)
    a->experience = LevelCapRules::addExperience(a->experience, e.gainedExperience, a->rebirths);
  if (e.goldGained > 0) a->gold += e.goldGained;
  if (e.gemItemClassId > 0) {
    // Room is tested before the grant, so the gem goes either into the bag or onto the ground,
    // never both.
    if (w.canFitRewardItem(a->id, e.gemItemClassId)) {
      items::BagGrantOptions grant;
      grant.itemInstanceId = e.gemItemInstanceId;
      items::applyBagItemGrant(a->inventory, e.gemItemClassId, 1, HeadlessDungeonState::isStackableItem, grant);
    } else {
      // A full bag never loses the prize: it waits at the player's feet, for them alone.
      out = w.spawnReservedLoot(UniqueItemRules::accountKey(*a), a->floorId, e.gemItemClassId, a->tileX(),
                                a->tileY());
    }
  }
  // Removes only this player's key; teammates' keys are untouched.
  w.arenaMatches.erase(a->id);
  w.neighbours().rebuildCombatSheet(w, *a);
  w.markActorChanged(a->id);
  return out;
}

SimEvents ArenaAuthority::applyLethalHit(HeadlessDungeonState& w, const std::string& actorId) {
  ArenaMatchPtr match = arenaLivePtr(w, actorId);
  if (!match) return {};
  HeadlessActor* a = w.actorState(actorId);
  if (!a || a->hp >= 1) return {};
  // Stops the revival timer for players and bots alike. A fallen player then stays down in the
  // arena until the match settles, while a fallen bot is removed below.
  a->deathRevivalRemaining = 0;
  if (!match->hasBot(actorId) || !w.virtualPlayerIds.contains(actorId)) return {};
  w.removeActor(actorId);
  ActorLeftEvent left;
  left.actorId = actorId;
  return {makeEvent(std::move(left))};
}

SimEvents ArenaAuthority::tickMatches(HeadlessDungeonState& w, double dt) {
  // Each record is collected once although several players share it; otherwise a party of three
  // would lose three times dt per tick. The copies also let settling erase map entries during the
  // loop.
  std::vector<ArenaMatchPtr> records;
  for (const auto& [id, m] : w.arenaMatches)
    if (m && std::find(records.begin(), records.end(), m) == records.end()) records.push_back(m);
  SimEvents out;
  for (const ArenaMatchPtr& match : records) {
    if (match->settled) continue;
    const bool playerGone = std::any_of(match->playerIds.begin(), match->playerIds.end(),
                                        [&](const std::string& id) { return !w.actorState(id); });
    // Tested before the clock and the result, so a departed player ends the match without a winner
    // even if the bots are down.
    if (playerGone) {
      append(out, cleanupMatch(w, match));
      continue;
    }
    const double before = match->secondsLeft;
    // Clamping keeps the time from dropping below zero on a long tick.
    const double after = std::clamp(before - dt, 0.0, ArenaConstants::kMatchSeconds);
    match->secondsLeft = after;
    const auto timer = [&](double seconds) {
      for (const std::string& id : match->playerIds) {
        ArenaTimerEvent e;
        e.actorId = id;
        e.remainingSeconds = seconds;
        out.push_back(makeEvent(std::move(e)));
      }
    };
    if (after > 0) {
      // Sends the timer only when a whole second is crossed: 59.02 to 58.99 does, 58.99 to 58.96
      // does not.
      if (std::floor(before) != std::floor(after)) timer(after);
      const auto up = [&](const std::vector<std::string>& ids) {
        return std::any_of(ids.begin(), ids.end(),
                           [&](const std::string& id) { return arenaInWorldAlive(w.actorState(id)); });
      };
      // The bots are checked first, so if both sides fall within one tick the players win. A bot
      // already removed counts as down.
      if (!up(match->botIds)) {
        SimEvents won = settleVictory(w, match);
        SimEvents piles;
        // Prizes are applied while the list is still intact, before it is moved into the output.
        // Loot dropped for a full bag is reported after all the victory events.
        for (const SimEventPtr& e : won)
          if (auto v = eventAs<ArenaVictoryEvent>(e)) append(piles, applyVictoryEvent(*v, w));
        append(out, std::move(won));
        append(out, std::move(piles));
      } else if (!up(match->playerIds)) {
        append(out, settleDefeat(w, match));
      }
    } else {
      // Once time is up nobody's hp is examined, so the match is lost even if the last bot fell
      // during this same tick.
      timer(0);
      append(out, settleDefeat(w, match, "defeat", true));
    }
  }
  return out;
}

// ---- the clear command ------------------------------------------------------------

bool ArenaAuthority::isClearCommand(std::string_view text) { return arenaTrimLower(text) == "/arenaclear"; }

}  // namespace vorthune
