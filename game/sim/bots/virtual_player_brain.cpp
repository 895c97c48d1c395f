/*
 * Picks at most one intent for one bot from a read-only world. decide walks a fixed priority list,
 * from control spells and healing through class spells, lasting damage, buffs and plain damage to
 * a melee swing and finally a step; the first option that is ready ends the turn. Spells are put
 * to SpellCastGate before they are cast, and a chasing or fleeing step is charged to the shared
 * path budget, the one outside value changed here. The range and score tables at the end rank the
 * candidates.
 */
#include "sim/bots/virtual_player_brain.h"

#include <algorithm>
#include <cmath>

#include "imports/spell_balance.h"
#include "sim/bots/virtual_player_profile.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_hit_chain.h"
#include "sim/combat/projectile_los.h"
#include "sim/monsters/monster_ai.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_policy.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

TileXY botTile(const HeadlessActor& a) { return {a.tileX(), a.tileY()}; }

bool spellIn(int64_t id, std::initializer_list<int64_t> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Spells that strike from afar and are wasted on a neighbour.
bool isGapSpell(int64_t id) { return spellIn(id, {9032, 9049, 9051, 9052}); }
// Spells that only disable: no use on a foe already stunned or frozen.
bool isLockOnlySpell(int64_t id) { return spellIn(id, {9009, 9012, 9013, 9048, 9050}); }

bool isDisabled(const HeadlessActor& a) { return a.stunnedSeconds > 0 || a.freezeRemainingSeconds > 0; }
bool isBurning(const HeadlessActor& a) { return a.burning.remainingSeconds > 0; }

// Lives for a single decision. The first five members are set by position in
// VirtualPlayerBrain::decide, so their order matters; inArena, stepping and profile are filled at
// the start of decide(), and the other methods rely on that.
struct VirtualPlayerMind {
  const HeadlessActor& bot;
  const HeadlessDungeonState& world;
  const VirtualPlayerBrainContext& context;
  PathFrameBudget& budget;
  int64_t cap;
  bool inArena = false;
  bool stepping = false;
  VirtualPlayerProfile profile;

  bool liveMatch(const std::string& id) const { return context.arena && context.arena->inLiveMatch(world, id); }

  bool arenaPairAllowed(const HeadlessActor& other) const {
    if (context.arena) return context.arena->pvpPairAllowed(world, bot.id, other.id);
    return true;
  }

  // Confines a bot on a shared world to its owner and that owner's other bots, so strangers are
  // not drawn into its fights. Outside a live match, a bot without an owner entry has no targets
  // there.
  bool sharedWorldAllows(const HeadlessActor& other) const {
    if (!context.sharedWorld) return true;
    if (inArena && liveMatch(other.id)) return true;  // the pair test above decides
    const std::string* owner = world.virtualPlayerOwners.find(bot.id);
    if (!owner) return false;
    if (other.id == *owner) return true;
    const std::string* otherOwner = world.virtualPlayerOwners.find(other.id);
    return otherOwner && *otherOwner == *owner;
  }

  // Each way of finding a target ends in this test, so a remembered opponent that died, left the
  // floor or became protected is dropped here.
  bool validTarget(const HeadlessActor* other) const {
    if (!other || other == &bot || other->id == bot.id) return false;
    if (other->hp <= 0 || !other->ready || other->floorId != bot.floorId) return false;
    if (!arenaPairAllowed(*other) || !sharedWorldAllows(*other)) return false;
    return world.actorVsActorHostileAllowed(bot.id, bot.pvpEnabled, other->id);
  }

  const HeadlessActor* nearestVirtualPeer() const {
    const HeadlessActor* best = nullptr;
    int64_t bestD = 0;
    world.virtualPlayerIds.forEach([&](const std::string& id) {
      if (id == bot.id) return;
      const HeadlessActor* a = world.actorState(id);
      if (!validTarget(a)) return;
      const int64_t d = chebyshevDistance(botTile(bot), botTile(*a));
      if (!best || d < bestD) best = a, bestD = d;
    });
    return best;
  }

  const HeadlessActor* nearestValidTarget() const {
    const HeadlessActor* best = nullptr;
    int64_t bestD = 0;
    for (const auto& [id, a] : world.actors) {
      if (!validTarget(&a)) continue;
      const int64_t d = chebyshevDistance(botTile(bot), botTile(a));
      if (!best || d < bestD) best = &a, bestD = d;
    }
    return best;
  }

  // Outside a match the nearest bot comes first, then the assigned opponent, then any valid actor.
  // In a match the assigned opponent goes before a nearer bot, so the pairing holds while it is
  // valid.
  const HeadlessActor* acquireTarget() const {
    if (!inArena)
      if (const HeadlessActor* peer = nearestVirtualPeer()) return peer;
    const std::string* opponent = world.virtualPlayerOpponents.find(bot.id);
    // An assigned opponent hides the actor's own target even if that opponent then fails
    // validTarget; the search goes on with the nearest actors instead.
    const std::optional<std::string> chosen = opponent ? std::optional(*opponent) : bot.targetActorId;
    if (chosen)
      if (const HeadlessActor* a = world.actorState(*chosen); validTarget(a)) return a;
    if (inArena)
      if (const HeadlessActor* peer = nearestVirtualPeer()) return peer;
    return nearestValidTarget();
  }

  // The gate also accepts a cast that would switch an active toggle off. That counts as not ready
  // here, or the bot would end its own effect.
  bool gateAllows(int64_t spellId) const {
    const bool hasSummon = world.summons.find(bot.id) != nullptr;
    const SpellCastGateResult r = SpellCastGate::validate(bot, hasSummon, spellId);
    return r.accepted && !r.toggleOff;
  }

  // A cast on the bot itself carries the target id but no centre tile, and a cast without a target
  // carries neither.
  SimIntentPtr cast(int64_t spellId, const HeadlessActor* target) const {
    CastSpellIntent c;
    c.actorId = bot.id;
    c.spellId = spellId;
    if (target) {
      c.targetActorId = target->id;
      if (target != &bot) {
        c.centerTileX = target->tileX();
        c.centerTileY = target->tileY();
      }
    }
    return makeIntent(std::move(c));
  }

  SimIntentPtr castIfReady(int64_t spellId, const HeadlessActor* target) const {
    return gateAllows(spellId) ? cast(spellId, target) : nullptr;
  }

  // Tells from the actor's state whether a buff already runs. An id without a case counts as
  // inactive, which leaves the gate as the only guard against casting it again.
  bool buffActive(int64_t id) const {
    switch (id) {
      case 9031: return bot.magicShieldActive;
      case 9033: return bot.stalk;
      case 9038: return bot.denyDeathActive;
      case 9040: return bot.perseveranceActive;
      case 9041: return bot.stoneSkinActive;
      case 9042: return bot.extractionActive;
      case 9054: return bot.doubleHitActive;
      case 9039: return bot.challengeActive;
      case 9032: return bot.nightDashRemaining > 0;
      // Counts as ended 1.5 seconds early, so it can be renewed before it lapses; keepDots uses
      // the same limit.
      case 9045: return bot.bloodAuraRemaining > 1.5;
      default: return false;
    }
  }

  // The order of the ids is their priority. decide calls this twice, with the three amplifying
  // spells before the damage spells and with the whole list after them.
  SimIntentPtr firstReadyBuff(std::span<const int64_t> ids, bool amplifiersOnly) const {
    for (int64_t id : ids) {
      if (amplifiersOnly && !spellIn(id, {9033, 9054, 9042})) continue;
      if (buffActive(id)) continue;
      if (auto c = castIfReady(id, nullptr)) return c;
    }
    return nullptr;
  }

  SimIntentPtr keepStalkerBuffs() const {
    static constexpr int64_t kStalker[] = {9032, 9033, 9054};
    return firstReadyBuff(kStalker, false);
  }

  // In lock mode only spells with a control effect compete, ranked by lockScore. Otherwise
  // damageScore ranks them, and spells that merely disable are left out against a target already
  // disabled. Equal scores keep the earlier spell of the profile, and without a clear line nothing
  // is chosen.
  SimIntentPtr bestReadyOffensive(const HeadlessActor& target, int64_t d, bool line, bool lockMode) const {
    const bool burns = isBurning(target);
    const bool targetDisabled = isDisabled(target);
    std::optional<int64_t> best;
    int64_t bestScore = 0;
    for (int64_t id : profile.offensiveSpellIds) {
      if (!line) break;
      const int64_t lock = VirtualPlayerSpellPriority::lockScore(id, burns);
      if (lockMode && lock <= 0) continue;
      if (!lockMode && targetDisabled && isLockOnlySpell(id)) continue;
      if (isGapSpell(id) && d <= 1) continue;
      if (d > VirtualPlayerSpellPriority::castRangeTiles(id)) continue;
      if (!gateAllows(id)) continue;
      // The bonus lifts gap spells above weak attacks while the target is not adjacent: 9051
      // scores 6 + 40 = 46 and passes 9008 with 44.
      const int64_t score =
          lockMode ? lock : VirtualPlayerSpellPriority::damageScore(id, burns) + (isGapSpell(id) ? 40 : 0);
      if (!best || score > bestScore) best = id, bestScore = score;
    }
    return best ? cast(*best, &target) : nullptr;
  }

  // A bot's zone is found by its own id. It is due again when it belongs to another spell, has at
  // most 1.5 seconds left, lies on another floor or no longer covers the target: with radius 2, a
  // target 3 tiles from the centre calls for a new cast.
  bool fieldNeedsRefresh(int64_t spellId, const HeadlessActor& target) const {
    const ScorchingEarthZone* zone = world.spells.groundZones.find(bot.id);
    if (!zone || zone->spellId != spellId || zone->remainingSeconds <= 1.5) return true;
    if (zone->floorId != target.floorId) return true;
    return chebyshevDistance({zone->centerTileX, zone->centerTileY}, botTile(target)) > zone->radiusTiles;
  }

  SimIntentPtr keepDots(const HeadlessActor& target, int64_t d, bool line) const {
    for (int64_t id : profile.dotSpellIds) {
      // This one is cast without a target, so it needs neither a clear line nor range.
      if (id == 9045) {
        if (bot.bloodAuraRemaining <= 1.5)
          if (auto c = castIfReady(id, nullptr)) return c;
        continue;
      }
      if (!line || VirtualPlayerSpellPriority::castRangeTiles(id) < d || !fieldNeedsRefresh(id, target)) continue;
      if (auto c = castIfReady(id, &target)) return c;
    }
    return nullptr;
  }

  // Counts living monsters in a square of 12 tiles around the bot; walls are not considered.
  int64_t nearbyHostileMonsterCount() const {
    int64_t n = 0;
    const TileXY at = botTile(bot);
    world.monsters.forEachOnFloor(bot.floorId, [&](const HeadlessMonsterSnapshot& m) {
      if (m.alive && m.hp > 0 &&
          chebyshevDistance(at, {tileOfPixel(m.worldX), tileOfPixel(m.worldY)}) <= 12)
        ++n;
    });
    return n;
  }

  // Reach is tested for the attack kind the authority resolves, which is also the kind sent, so
  // test and intent agree. Null lets the caller go on to its next option.
  SimIntentPtr swingIfInReach(const HeadlessActor& target, int64_t d) const {
    const std::string kind = CombatIntentAuthority::authoritativeAttackKind(bot.id, "melee", &world);
    if (CombatAuthority::weaponReachTiles(kind) < d || !combat_hits::swingReady(context.combat, world, bot))
      return nullptr;
    AttackActorIntent a;
    a.actorId = bot.id;
    a.targetActorId = target.id;
    a.attackKind = kind;
    return makeIntent(std::move(a));
  }

  bool insideArena(int64_t x, int64_t y) const {
    return bot.floorId == VirtualPlayerBrain::kArenaFloorId && x >= VirtualPlayerBrain::kArenaMinX &&
           x <= VirtualPlayerBrain::kArenaMaxX && y >= VirtualPlayerBrain::kArenaMinY &&
           y <= VirtualPlayerBrain::kArenaMaxY;
  }

  // Reduces any goal to one step in its direction: from (10, 10) towards (13, 9) the direction is
  // (1, -1). A goal on the bot's own tile gives no intent.
  SimIntentPtr stepTo(TileXY to) const {
    MoveStartIntent m;
    m.actorId = bot.id;
    m.floorId = bot.floorId;
    m.fromX = bot.tileX();
    m.fromY = bot.tileY();
    m.dirX = std::clamp<int64_t>(to.x - m.fromX, -1, 1);
    m.dirY = std::clamp<int64_t>(to.y - m.fromY, -1, 1);
    if (m.dirX == 0 && m.dirY == 0) return nullptr;
    return makeIntent(std::move(m));
  }

  // A ranged bot closer than its minimum range steps away; otherwise the bot closes in on the
  // target.
  SimIntentPtr moveTowardBand(const HeadlessActor& target, int64_t d) const {
    const FloorWalkIndexes walk = world.walkIndexes(bot.floorId);
    const WalkExceptions except{true, bot.id, std::nullopt, std::nullopt};
    auto inside = [&](int64_t x, int64_t y) {
      return inArena ? insideArena(x, y) : world.inBoundsTile(bot.floorId, x, y);
    };
    // A bot on protected ground may harm nobody and so picks no target: one
    // that stepped onto it would stand there for good. It keeps off such
    // ground, and only a bot already on it (placed there) walks over it.
    auto protectedTile = [&](int64_t x, int64_t y) {
      return world.isNonPvpTile(bot.floorId, x, y) || world.inSanctuary(bot.floorId, x, y);
    };
    const bool onProtected = protectedTile(bot.tileX(), bot.tileY());
    auto walkable = [&](int64_t x, int64_t y) {
      return inside(x, y) && walk.canWalk(x, y, except) && (onProtected || !protectedTile(x, y));
    };
    const TileXY from = botTile(bot), to = botTile(target);
    // The target stands on its own tile, so that tile has to count as passable or no path could
    // end there. The first step is checked with walkable again below, which keeps the bot from
    // stepping onto the target.
    auto passable = [&](int64_t x, int64_t y) { return (x == to.x && y == to.y) || walkable(x, y); };

    // Every search, the flight included, spends from this bot's share; what
    // it leaves goes back to the shared budget for the others.
    const int64_t maxShare = inArena ? 1024 : 192;
    const int64_t share = std::clamp<int64_t>(cap, 1, maxShare);
    // The allowance is cut to what is really left: with a cap of 8 and 3 expansions remaining,
    // mine holds 3.
    PathFrameBudget mine(std::min(cap, budget.remaining));
    const int64_t granted = mine.remaining;
    std::optional<TileXY> step;
    if (profile.ranged && d < profile.minRangeTiles) {
      step = monster_ai::pickFleeStep(walkable, from, to, nullptr, &mine);
    } else {
      const bool line = projectile_los::segmentClear(
          [&](int64_t x, int64_t y) { return world.blocksProjectileTile(bot.floorId, x, y); }, from.x, from.y, to.x,
          to.y);
      auto search = [&] {
        PathSearchLimits limits;
        limits.limit = inArena ? 1024 : 120;
        limits.maxExpansions = share;
        return findPathResult(passable, inside, 2, 3, &mine, from, to, limits);
      };
      // The search is passed as a callable, so the planner decides whether to run it.
      const PathResult plan = monster_ai::planChasePath(walkable, line, from, search, to, share, &mine);
      // Only the first tile of the path is used, since the next decision plans afresh. Without a
      // usable path, pickChaseStep picks a step from the neighbouring ground and draws nothing
      // from the budget.
      if (plan.status == PathStatus::found && !plan.path.empty() && walkable(plan.path.front().x, plan.path.front().y))
        step = plan.path.front();
      else
        step = monster_ai::pickChaseStep(walkable, from, to);
    }
    // Charges only what was used: 40 granted with 25 left over takes 15 from the shared budget.
    budget.remaining -= granted - mine.remaining;
    return step ? stepTo(*step) : nullptr;
  }

  // Gives a bot without a target something to do in a match: one straight step that stays inside
  // the arena, or nothing if all four neighbours are closed.
  SimIntentPtr roamArena() const {
    if (stepping) return nullptr;
    int64_t h = 0;
    // UTF-16 units of an id are its bytes for the ASCII ids bots carry.
    for (unsigned char u : bot.id) h = (h * 31 + u) % (int64_t{1} << 31);
    // The id sets bots apart and the clock turns the first direction twice a second. With h = 5 at
    // 3.2 seconds, (5 + 6) % 4 = 3, so the step up or down with dy = -1 is tried first.
    const int64_t start = (h + int64_t(std::floor(world.simClockSeconds * 2))) % 4;
    static constexpr int64_t kDx[] = {1, 0, -1, 0}, kDy[] = {0, 1, 0, -1};
    const WalkExceptions except{true, bot.id, std::nullopt, std::nullopt};
    for (int64_t k = 0; k < 4; ++k) {
      const int64_t i = (start + k) % 4;
      const int64_t x = bot.tileX() + kDx[i], y = bot.tileY() + kDy[i];
      if (insideArena(x, y) && world.canWalkTile(bot.floorId, x, y, except)) return stepTo({x, y});
    }
    return nullptr;
  }

  // Takes over from decide after the shared spell rules: buffs, then a swing, then 9046 from
  // range, then a step. The general damage ranking is not used for this class.
  SimIntentPtr decideStalker(const HeadlessActor& target, int64_t d, bool line) const {
    if (auto c = keepStalkerBuffs()) return c;
    if (auto s = swingIfInReach(target, d)) return s;
    if (line && VirtualPlayerSpellPriority::castRangeTiles(9046) >= d)
      if (auto c = castIfReady(9046, &target)) return c;
    return stepping ? nullptr : moveTowardBand(target, d);
  }

  SimIntentPtr decide() {
    if (bot.hp <= 0 || !bot.ready || bot.freezeRemainingSeconds > 0 || bot.stunnedSeconds > 0) return nullptr;
    // A step under way only rules out another step; spells and swings are still considered.
    stepping = bot.stepContactRemaining > 0;
    profile = VirtualPlayerProfile::forClass(bot.hunterClassId);
    inArena = liveMatch(bot.id);
    const bool stalker = profile.classId == "stalker";
    // In a match the buffs are renewed even when there is no target yet.
    if (stalker && inArena)
      if (auto c = keepStalkerBuffs()) return c;

    const HeadlessActor* target = acquireTarget();
    // Only the arena's bot team wanders; any other bot without a target stays where it is.
    if (!target) {
      const bool botTeam = context.arena && context.arena->onBotTeam(world, bot.id);
      return inArena && botTeam ? roamArena() : nullptr;
    }
    const int64_t d = chebyshevDistance(botTile(bot), botTile(*target));
    const bool line = target->floorId == bot.floorId &&
                      projectile_los::segmentClear(
                          [&](int64_t x, int64_t y) { return world.blocksProjectileTile(bot.floorId, x, y); },
                          bot.tileX(), bot.tileY(), target->tileX(), target->tileY());
    // Control comes before healing and damage, and is passed over while the target is stunned or
    // frozen so that the effect is not spent twice.
    if (!isDisabled(*target))
      if (auto c = bestReadyOffensive(*target, d, line, true)) return c;
    // The maximum is tested first, so an actor without hit points set never divides by zero.
    if (bot.maxHp > 0 && double(bot.hp) / double(bot.maxHp) < VirtualPlayerBrain::kLowHpShare)
      if (auto c = castIfReady(VirtualPlayerBrain::kHealSpellId, &bot)) return c;
    if (line) {
      // These four classes have one spell that is tried ahead of the score ranking, provided it
      // reaches the target.
      std::optional<int64_t> signature;
      if (profile.classId == "fireMage") signature = 9030;
      else if (profile.classId == "iceMage") signature = 9028;
      else if (profile.classId == "deathMage") signature = 9026;
      else if (profile.classId == "energyMage") signature = 9029;
      if (signature && VirtualPlayerSpellPriority::castRangeTiles(*signature) >= d)
        if (auto c = castIfReady(*signature, target)) return c;
    }
    // Only the necromancer's rules count monsters; the scan is skipped for the rest.
    const bool countsMonsters = profile.classId == "necromancer" || profile.keepsSummon;
    const int64_t monsters = countsMonsters ? nearbyHostileMonsterCount() : 0;
    // From two nearby monsters on, the necromancer uses 9024; with fewer, the next rule lets a bot
    // that keeps a summon call one if it has none.
    if (profile.classId == "necromancer" && monsters >= 2 && line &&
        VirtualPlayerSpellPriority::castRangeTiles(9024) >= d)
      if (auto c = castIfReady(9024, target)) return c;
    if (profile.keepsSummon && monsters < 2 && !world.summons.find(bot.id))
      if (auto c = castIfReady(9059, nullptr)) return c;
    if (auto c = keepDots(*target, d, line)) return c;
    if (stalker) return decideStalker(*target, d, line);
    // Amplifying buffs go before the damage spells so that those profit from them; the remaining
    // buffs wait until no damage spell is ready.
    if (auto c = firstReadyBuff(profile.buffSpellIds, true)) return c;
    if (auto c = bestReadyOffensive(*target, d, line, false)) return c;
    if (auto c = firstReadyBuff(profile.buffSpellIds, false)) return c;
    // Ranged bots never swing here, so one with nothing ready only adjusts its distance.
    if (!profile.ranged)
      if (auto s = swingIfInReach(*target, d)) return s;
    if (!stepping) return moveTowardBand(*target, d);
    return nullptr;
  }
};

}  // namespace

// A spell without a range of its own reaches as far as its area: range 0 and radius 3 give 3
// tiles. An unknown spell, or one with neither value, gets 10.
int64_t VirtualPlayerSpellPriority::castRangeTiles(int64_t spellId) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  if (!e) return 10;
  if (e->range > 0) return e->range;
  if (e->areaRadius > 0) return e->areaRadius;
  return 10;
}

// The kind sets the base and each second adds 10, so a long weaker effect can win: a stun of 1
// second scores 410, a freeze of 7 seconds 420. Zero means that the spell has no control effect
// listed here, which keeps it out of lock mode.
int64_t VirtualPlayerSpellPriority::lockScore(int64_t spellId, bool targetBurning) {
  const auto cc = CombatAuthority::_catalogueCrowdControlForSpell(spellId, targetBurning);
  if (!cc) return 0;
  int64_t base = 0;
  if (cc->kind == "stun") base = 400;
  else if (cc->kind == "freeze") base = 350;
  else if (cc->kind == "confusion") base = 300;
  else if (cc->kind == "slow") base = 80;
  else if (cc->kind == "bleeding") base = 20;
  if (base == 0) return 0;
  return base + int64_t(std::round(cc->seconds * 10));
}

// A fixed order of preference, not an amount of damage. Only 9069 depends on the target, rising
// from 64 to 120 while it burns. An unlisted spell scores 1, so it is still cast when nothing
// better is ready.
int64_t VirtualPlayerSpellPriority::damageScore(int64_t id, bool targetBurning) {
  switch (id) {
    case 9004: return 140;
    case 9069: return targetBurning ? 120 : 64;
    case 9030: return 92;
    case 9026: return 90;
    case 9028: return 88;
    case 9029: return 86;
    case 9011: return 82;
    case 9012: return 78;
    case 9043: return 76;
    case 9058: return 72;
    case 9010: return 68;
    case 9055: case 9061: return 52;
    case 9009: return 48;
    case 9008: return 44;
    case 9013: return 28;
    case 9044: return 26;
    case 9046: return 24;
    case 9050: return 18;
    case 9048: return 16;
    case 9049: return 8;
    case 9051: case 9052: return 6;
    default: break;
  }
  if (id == 9003 || (id >= 9020 && id <= 9025)) return 60;
  if (id == 9002 || (id >= 9014 && id <= 9019)) return 40;
  return 1;
}

SimIntentPtr VirtualPlayerBrain::decide(const HeadlessActor& bot, PathFrameBudget& budget, int64_t expansionCap,
                                        const HeadlessDungeonState& world, const VirtualPlayerBrainContext& context) {
  VirtualPlayerMind mind{bot, world, context, budget, expansionCap};
  return mind.decide();
}

}  // namespace vorthune
