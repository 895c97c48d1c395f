// Movement starts and walkability: the answer to a player's step and the tile
// tests the placement, path and combat rules share.
#include <cmath>

#include "sim/combat/projectile_los.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_quest.h"
#include "sim/waygate_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/monsters/monster_walk_test.h"
#include "sim/movement_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/walk_speed.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {

// The monster rules own the push off a closing door; until they exist no
// monster stands in the way.
class NoDoorMonsters final : public DoorWorld {
 public:
  std::vector<SimEventPtr> pushMonstersOffDoorTile(int64_t, int64_t, int64_t, int64_t, int64_t) override { return {}; }
};

// A world given no catalogue of its own reads the balance tables it runs on.
const WalkSpeedCatalog& balanceSpeedCatalog() {
  static const BalanceWalkSpeedCatalog catalog;
  return catalog;
}

}  // namespace

TravelActor HeadlessDungeonState::travelView(const HeadlessActor& a) {
  TravelActor t;
  t.id = a.id;
  t.floorId = a.floorId;
  t.worldX = a.worldX;
  t.worldY = a.worldY;
  t.hp = a.hp;
  t.gold = a.gold;
  t.experience = a.experience;
  t.storyFlags = a.storyFlags;
  return t;
}

int64_t HeadlessDungeonState::levelOf(const HeadlessActor& a) const {
  const int64_t level = (_levelCurve ? *_levelCurve : characterLevelCurve()).levelFor(a.experience);
  return level < 1 ? 1 : level;
}

namespace {
// What the speed rules read of a player: its level, skill tree and worn
// gear, its timed speed effects and its slows.
WalkSpeedActor walkSpeedActorOf(const HeadlessActor& a, int64_t level, const WorldNeighbours& rules) {
  WalkSpeedActor w;
  w.level = level;
  // The learned tree's loadout is kept with the points, and the build rules
  // keep each actor's worn abilities until its gear changes: no gathering.
  if (const auto& skills = a.skills()) w.skillSpeedPercent = skills->passiveMovementSpeedBonusPercent();
  w.uniqueSpeedPercent = rules.uniqueMovementSpeedPercent(a);
  for (const auto& [slot, entry] : a.equipment) {
    if (slot >= 0 && slot < static_cast<int64_t>(w.equipment.size())) {
      w.equipment[static_cast<size_t>(slot)] = EquippedItem{entry.itemClassId, entry.enhanceLevel};
    }
  }
  w.nightDashSeconds = a.nightDashRemaining;
  w.activeHasteSpellId = a.hasteSpellId;
  w.groveSpeedSeconds = a.groveSpeedRemaining;
  w.groveBonusPercent = a.groveSpeedBonus;
  w.slowSeconds = a.slowRemaining;
  w.slowFactor = a.slowFactor;
  w.iceShardSlowSeconds = a.iceShardSlowRemaining;
  w.iceShardSlowFactor = a.iceShardSlowFactor;
  // Stone skin roots the player to a tenth of its pace, as its client walks.
  w.perseveranceStance = a.stoneSkinActive;
  return w;
}
}  // namespace

// A step is timed and reported at the natural speed under the slows: a
// hasted or booted player's steps go out at the pace its client walks.
double HeadlessDungeonState::stepSpeedOf(const HeadlessActor& a) const {
  return WalkSpeedAuthority::stepPxPerSec(walkSpeedActorOf(a, levelOf(a), neighbours()),
                                          _walkSpeedCatalog ? *_walkSpeedCatalog : balanceSpeedCatalog());
}

double HeadlessDungeonState::naturalWalkSpeedOf(const HeadlessActor& a) const {
  return WalkSpeedAuthority::naturalPxPerSec(walkSpeedActorOf(a, levelOf(a), neighbours()),
                                             _walkSpeedCatalog ? *_walkSpeedCatalog : balanceSpeedCatalog());
}

bool HeadlessDungeonState::inBoundsTile(int64_t floorId, int64_t x, int64_t y) const {
  return walkIndexes(floorId).inBounds(x, y);
}

bool HeadlessDungeonState::canCornerCutTile(int64_t floorId, int64_t x, int64_t y, bool allowStairs) const {
  return walkIndexes(floorId).canCornerCut(x, y, allowStairs);
}

FloorProjectileTest HeadlessDungeonState::projectileBlockTest(int64_t floorId) const {
  return {floorId, _authority->walkCells(floorId), magicWallOverlays.empty() ? nullptr : &magicWallOverlays};
}

bool HeadlessDungeonState::blocksProjectileTile(int64_t floorId, int64_t x, int64_t y) const {
  // The packed cells follow the obstacle layer (a door toggle repacks its
  // cell); an unknown floor blocks nothing, a tile off a known one blocks.
  return projectileBlockTest(floorId)(x, y);
}

bool HeadlessDungeonState::lineCrossesFootGap(int64_t floorId, int64_t fromX, int64_t fromY, int64_t toX,
                                              int64_t toY) const {
  // The floor's indexes once for the line, not per tile: a chasing monster
  // walks this line every step, and a crowd's chasers walk long ones.
  const FootGapTest gapAt(*this, floorId);
  bool gap = false;
  projectile_los::forEachSegmentTile(fromX, fromY, toX, toY, [&](TileXY t) {
    if (t.x == toX && t.y == toY) return true;
    gap = gapAt(t.x, t.y);
    return !gap;
  });
  return gap;
}

bool HeadlessDungeonState::isNonPvpTile(int64_t floorId, int64_t x, int64_t y) const {
  return _authority->isNonPvpTile(floorId, x, y);
}

bool HeadlessDungeonState::stairEntersNonPvp(int64_t floorId, int64_t x, int64_t y) const {
  for (const DungeonStair& link : stairsOnFloor(floorId)) {
    if (link.x != x || link.y != y) continue;
    if (link.opensInstance) return false;
    return isNonPvpTile(link.toFloor, link.toX, link.toY);
  }
  return false;
}

bool HeadlessDungeonState::canEnterTileWithFightStatus(const HeadlessActor& a, int64_t fromFloor, int64_t fromX,
                                                       int64_t fromY, int64_t toFloor, int64_t toX,
                                                       int64_t toY) const {
  if (!a.hasFightStatus()) return true;
  if (isNonPvpTile(fromFloor, fromX, fromY)) return false;
  return !isNonPvpTile(toFloor, toX, toY) && !stairEntersNonPvp(toFloor, toX, toY);
}

std::optional<std::string> HeadlessDungeonState::doorPassRejection(const HeadlessActor& a, int64_t floorId, int64_t x,
                                                                   int64_t y) const {
  const auto requiredLevel = _authority->requiredLevelAt(floorId, x, y);
  const auto requiredFlag = _authority->requiredFlagAt(floorId, x, y);
  const int64_t level = levelOf(a);
  if (requiredFlag) {
    return LevelGateRules::passageRejection(
        level, [&a](const std::string& flag) { return a.storyFlags.isTrue(flag); }, requiredLevel, requiredFlag);
  }
  if (requiredLevel && *requiredLevel > level && isDoorGid(_authority->doorGidAt(floorId, x, y))) {
    return LevelGateRules::rejectionReason(*requiredLevel);
  }
  return std::nullopt;
}

SimEventPtr HeadlessDungeonState::moveRejected(const HeadlessActor& a, std::string reason) const {
  MoveRejectedEvent e;
  e.actorId = a.id;
  e.floorId = a.floorId;
  e.tileX = a.tileX();
  e.tileY = a.tileY();
  e.reason = std::move(reason);
  return makeEvent(std::move(e));
}

std::optional<SimEvents> HeadlessDungeonState::rejectMoveStep(HeadlessActor& a, SimEvents& side, int64_t fromX,
                                                              int64_t fromY, int64_t toX, int64_t toY) {
  if (neighbours().arenaBlocksMoveDestination(*this, a.id, a.floorId, toX, toY)) {
    return SimEvents{moveRejected(a, "arena_locked")};
  }
  if (auto refusal = doorPassRejection(a, a.floorId, toX, toY)) return SimEvents{moveRejected(a, *refusal)};
  if (auto locked = lockedTeleportLevelAt(a, a.floorId, toX, toY)) {
    return SimEvents{moveRejected(a, LevelGateRules::rejectionReason(*locked))};
  }
  const TravelActor view = travelView(a);
  append(side, DoorAuthority::applyApproachOpenDoor(&view, *_authority, toX, toY, a.floorId, fromX, fromY));
  append(side, noteGateWalked(a, toX, toY));
  return std::nullopt;
}

SimEvents HeadlessDungeonState::noteGateWalked(HeadlessActor& a, int64_t x, int64_t y) {
  const auto level = _authority->requiredLevelAt(a.floorId, x, y);
  const QuestMasterTable* masters = neighbours().questMasters();
  if (!level || !masters || !WalkedGates::tracked(a.floorId, *level, *masters)) return {};
  const std::string flag = WalkedGates::flag(a.floorId, *level);
  if (a.storyFlags.isTrue(flag)) return {};
  a.storyFlags.setTrue(flag);
  StoryFlagsEvent e;
  e.actorId = a.id;
  e.flags = {flag};
  return {makeEvent(std::move(e))};
}

SimEvents HeadlessDungeonState::applyMoveStart(const MoveStartIntent& intent) {
  HeadlessActor* found = actors.find(intent.actorId);
  if (!found) return {};
  HeadlessActor& a = *found;
  if (!a.alive()) return {moveRejected(a, "dead")};
  if (a.isSnared()) return {moveRejected(a, "snared")};
  // A stunned or frozen player cannot walk, whatever its client shows.
  if (a.stunnedSeconds > 0) return {moveRejected(a, "stunned")};
  if (a.freezeRemainingSeconds > 0) return {moveRejected(a, "frozen")};
  const int64_t ax = a.tileX(), ay = a.tileY();
  switch (MovementAuthority::classifyIntentOrigin(a.floorId, ax, ay, intent.fromX, intent.fromY, intent.floorId)) {
    case MoveStartOriginPolicy::rejectWrongFloor: return {moveRejected(a, "wrong_floor")};
    case MoveStartOriginPolicy::rejectDesync: return {moveRejected(a, "desync")};
    case MoveStartOriginPolicy::accept: break;
  }
  // The client sets its own pace; the world clock holds it to the step
  // times, allowing one step ahead for latency.
  if (a.stepPaceUntilSeconds - worldSeconds > a.lastStepSeconds + kPaceEpsilon) {
    return {moveRejected(a, "too_fast")};
  }

  SimEvents side;
  auto rejectWithSide = [&](std::string reason) {
    SimEvents out{moveRejected(a, std::move(reason))};
    append(out, side);
    return out;
  };
  const WalkExceptions exceptSelf{true, a.id, std::nullopt, std::nullopt};
  auto walkable = [&](int64_t floorId, int64_t x, int64_t y) { return canWalkTile(floorId, x, y, exceptSelf); };

  MoveStartValidation move;
  if (!MoveStartValidationRules::isUnitDirection(intent.dirX, intent.dirY)) {
    move = MoveStartValidationRules::validateMoveStart(a.floorId, intent.fromX, intent.fromY, intent.dirX,
                                                       intent.dirY, walkable);
    return rejectWithSide(move.ok ? "invalid_direction" : move.reason);
  }
  for (const MoveGridStep& step :
       MoveStepChain::steps(ax, ay, intent.dirX, intent.dirY, intent.fromX, intent.fromY)) {
    if (auto refused = rejectMoveStep(a, side, step.fromX, step.fromY, step.toX, step.toY)) return *refused;
    move = MoveStartValidationRules::validateMoveStart(a.floorId, step.fromX, step.fromY, step.toX - step.fromX,
                                                       step.toY - step.fromY, walkable);
    if (!move.ok) return rejectWithSide(move.reason);
    if (a.hasFightStatus() &&
        (isNonPvpTile(a.floorId, step.fromX, step.fromY) || isNonPvpTile(a.floorId, step.toX, step.toY) ||
         stairEntersNonPvp(a.floorId, step.toX, step.toY))) {
      return rejectWithSide("fight_status");
    }
  }
  if (!canEnterTileWithFightStatus(a, a.floorId, ax, ay, a.floorId, move.toX, move.toY)) {
    return rejectWithSide("fight_status");
  }
  if (!a.invisible && !occupancy.tryMoveOccupant(a.floorId, a.id, move.toX, move.toY)) return rejectWithSide("blocked");

  a.worldX = static_cast<double>(pixelOfTile(move.toX));
  a.worldY = static_cast<double>(pixelOfTile(move.toY));
  const double g = stepSpeedOf(a);
  double reported = 0;
  if (g > 0) {
    reported = std::clamp(g, 8.0, 500.0);
    a.stepFromX = static_cast<double>(pixelOfTile(move.fromX));
    a.stepFromY = static_cast<double>(pixelOfTile(move.fromY));
    const bool diagonal = intent.dirX != 0 && intent.dirY != 0;
    a.stepContactRemaining = diagonal ? std::sqrt(2.0) * 16 / (0.75 * g) : 16 / g;
  } else {
    a.clearStepContact();
  }
  a.lastStepSeconds = a.stepContactRemaining;
  a.stepPaceUntilSeconds = std::max(a.stepPaceUntilSeconds, worldSeconds) + a.lastStepSeconds;

  MoveStartedEvent started;
  started.actorId = a.id;
  started.floorId = a.floorId;
  started.fromX = move.fromX;
  started.fromY = move.fromY;
  started.toX = move.toX;
  started.toY = move.toY;
  started.dirX = intent.dirX;
  started.dirY = intent.dirY;
  started.speed = reported;
  SimEvents out{makeEvent(std::move(started))};
  append(out, side);

  // A door stays open while another living player stands in it.
  const std::string selfId = a.id;
  auto heldByOtherPlayer = [this, &selfId](int64_t floorId, int64_t x, int64_t y) {
    return isDoorHeldByPlayer(floorId, x, y, selfId);
  };
  NoDoorMonsters monsters;
  const TravelActor view = travelView(a);
  append(out, DoorAuthority::applyAutoCloseOnPlayerStep(&view, *_authority, a.floorId, move.fromX, move.fromY,
                                                        heldByOtherPlayer, monsters, move.toX, move.toY));
  append(out, signEventsAfterStep(a));
  return out;
}

}  // namespace vorthune
