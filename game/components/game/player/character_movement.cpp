// The hero's walking: held keys and the joystick step by step, click routes
// planned around what the hero must avoid, each step started and arrived,
// and a move the authority refused walked back.
#include "components/game/player/character.h"

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/animation/character_auras.h"
#include "components/game/animation/enemy_pull_slide.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/map/world_manager.h"
#include "imports/dungeon_class_import.h"
#include "sim/combat/combat_timers.h"
#include "sim/combat/hostility.h"
#include "sim/lands.h"
#include "sim/monsters/monster_authority.h"
#include "sim/quests/doll_tutorial.h"
#include "sim/waygate_authority.h"
#include "sim/world_map_atlas.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune {

using engine::e2d::Vector2;
namespace rules = character_rules;

void Character::trimWalkLookahead() {
  // The head of the queue is the step under way; only it stays.
  if (moveQueue.length() >= 2) moveQueue.keepFirstOnly();
}

HeldWalkEnqueueSkip Character::tryEnqueueHeldWalk() {
  const std::optional<TileXY> d = heldWalkDirection();
  const GridPosition from = moveQueue.isEmpty() ? gridPosition : moveQueue.last();
  bool ok = false;
  if (d) {
    auto pf = manager ? manager->planner() : nullptr;
    ok = pf && pf->canStep(from.x(), from.y(), from.x() + d->x, from.y() + d->y, pathAvoidExtra(), doorPassing);
  }
  rules::HeldStepState s;
  s.hasDirection = d.has_value();
  s.dying = dying();
  s.stunSeconds = stunSeconds();
  s.snareSeconds = snareSeconds();
  s.leaping = _leaping;
  s.traveling = manager && manager->floorChangeInFlight();
  s.queueLength = int64_t(moveQueue.length());
  s.queueLimit = moveQueueMaxLen;
  s.stepAllowed = ok;
  const HeldWalkEnqueueSkip skip = rules::heldStepSkip(s);
  if (skip == HeldWalkEnqueueSkip::blockedStep) {
    const int64_t tx = from.x() + d->x, ty = from.y() + d->y;
    rules::BlockedStepFacts f;
    f.lockedLevel = lockedTeleportLevelAt(GridPosition::fromXY(tx, ty));
    f.fightActive = fightStatusRemainingSeconds > 0;
    if (f.fightActive) {
      f.fromNonPvp = _isNonPvpTile(from.x(), from.y());
      f.targetNonPvp = _isNonPvpTile(tx, ty);
      f.targetStairIntoNonPvp = _stairLeadsToNonPvp(tx, ty);
    }
    if (auto text = rules::blockedStepBanner(f)) _world().banner(*text);
  } else if (skip == HeldWalkEnqueueSkip::none) {
    moveBy(d->x, d->y);
  }
  return skip;
}

void Character::_tickHeldWalkLocomotion() {
  if (const engine::e2d::KeySet* keys = _controls().physicalKeys()) {
    const std::optional<TileXY> held =
        rules::recoveredWalkDirection(*keys, _controls().hotkeysSuspended(), _world().textFieldFocused());
    if (!held) {
      const bool had = _keyboardWalkDirection.has_value();
      _keyboardWalkDirection.reset();
      if (had && !_joystickWalkDirection) trimWalkLookahead();
    } else {
      _disableAutoFollowOnManualMove();
      _keyboardWalkDirection = held;
    }
  }
  if (heldWalkDirection() && !dying() && !isStunned() && !(snareSeconds() > 0) && !_leaping &&
      !(manager && manager->floorChangeInFlight()))
    tryEnqueueHeldWalk();
}

bool Character::clickMoveTo(GridPosition tile, int64_t diagonalCost, bool exactFirst,
                            std::optional<int64_t> maxExpansions, bool nearbyFallback,
                            std::optional<TileXY> nearbyTarget, std::optional<int64_t> pathLimit) {
  ClickMoveRoute route(tile.x(), tile.y());
  route.diagonalCost = diagonalCost;
  route.exactFirst = exactFirst;
  route.maxExpansions = maxExpansions;
  route.nearbyFallback = nearbyFallback;
  route.nearbyTarget = nearbyTarget;
  route.pathLimit = pathLimit;
  const bool planned = _planClickRoute(route);
  if (planned)
    _clickRoute = std::move(route);
  else
    _clickRoute.reset();
  _followedWalk = false;
  return planned;
}

bool Character::walkToGridTile(int64_t x, int64_t y) {
  if (_leaping || (worldManager && worldManager->inputBlocked())) return false;
  _disableAutoFollowOnManualMove();
  _clearFollowPeer();
  functionQueue.clear();
  _dropClickRoute();
  const bool planned = clickMoveTo(GridPosition::fromXY(x, y), 3, true, 8192, true, std::nullopt, 4096);
  _followedWalk = planned;
  // Only a walk toward a hunting ground is held back from its packs: a way
  // across town passes monsters behind its walls.
  const std::optional<int64_t> floor = viewedFloorId();
  const std::optional<HuntingGround> ground =
      floor ? HuntingGroundCatalog::instance().nearest(*floor, x, y) : std::nullopt;
  const bool towardHunt =
      ground && std::max(std::abs(ground->x - x), std::abs(ground->y - y)) <= kHuntingGroundWalkReach;
  _packStopWaived = !towardHunt || (_packStopGoal && std::max(std::abs(_packStopGoal->x - x),
                                                              std::abs(_packStopGoal->y - y)) <= kMapWalkNearRadius);
  return planned;
}

// A monster (alive, hostile, not the training doll) would take the hero as
// its target on the next tile, and none would where it stands.
bool Character::_packAhead(GridPosition here, GridPosition next) const {
  if (!manager) return false;
  auto foe = [](const Creature& c) {
    if (c.dead() || c.hitPoints < 1 || c.creatureId == DollTutorial::kDollSpriteId || c.talkNpcId() ||
        c.isUntargetable())
      return false;
    if (c.kind() == CreatureKind::monster) return !static_cast<const Monster&>(c).isOwnedSummon();
    return c.kind() == CreatureKind::netMonsterProxy && !static_cast<const NetMonsterProxy&>(c).isFriendly();
  };
  const int64_t reach = MonsterAuthority::kAcquireRadiusTiles;
  bool ahead = false;
  // The query is round; the monsters' reach is square.
  for (Creature* c : manager->getCreaturesNear(next.absPos(), 2 * reach, this)) {
    if (!foe(*c) || manager->isLocalOwnedSummon(*c)) continue;
    const int64_t cx = c->gridPosition.x(), cy = c->gridPosition.y();
    if (std::max(std::abs(cx - here.x()), std::abs(cy - here.y())) <= reach) return false;
    ahead = ahead || std::max(std::abs(cx - next.x()), std::abs(cy - next.y())) <= reach;
  }
  return ahead;
}

bool Character::breakOffFollowedWalk() {
  if (!followedWalkActive() || dying()) return false;
  _dropClickRoute();
  _followedWalk = false;
  // The step under way ends on its tile; the rest of the way is dropped.
  trimWalkLookahead();
  _controls().walkBrokenOff();
  _world().banner(std::string(kWalkBrokenOffBanner));
  return true;
}

void Character::onAttackedByOther(int64_t sourceEntityId) {
  // The player who sent the hero off from the map is not steering: a hero
  // left standing would be bitten down without an arrow in answer.
  if (breakOffFollowedWalk()) {
    answerBite(sourceEntityId);
  } else if (_followedWalk && !_clickRoute) {
    // A map walk that ended among the pack left the map over the fight: the
    // first hit after it closes the map. A map the player opened meanwhile,
    // with no such walk, stays.
    _followedWalk = false;
    _controls().attackedUnderMap();
    answerBite(sourceEntityId);
  }
  _tellBiteUnanswered();
}

void Character::_tellBiteUnanswered() {
  // Otherwise a bite takes no target by itself: a player who does not know
  // the key would stand and be bitten down in silence.
  if (_secondsSinceBite >= kFightLullSeconds) _toldBittenWithoutTarget = false;
  _secondsSinceBite = 0;
  if (target() || dying() || _toldBittenWithoutTarget) return;
  _toldBittenWithoutTarget = true;
  _world().banner(std::string(kBittenWithoutTargetBanner));
}

ClickMoveRoute* Character::activeClickRoute() {
  if (dying() || heldWalkDirection()) {
    _dropClickRoute();
    return nullptr;
  }
  return _clickRoute ? &*_clickRoute : nullptr;
}

bool Character::_planClickRoute(ClickMoveRoute& route) {
  if (!manager) return false;
  const int64_t x0 = gridPosition.x(), y0 = gridPosition.y();
  WorldManager* w = worldManager;
  const PathFinder::AvoidTest avoid = [&route, w, x0, y0](int64_t x, int64_t y) {
    return route.isRejectedTile(x, y) || (w && w->isDynamicTileBlocked(x, y, x0, y0));
  };
  struct Planning {
    bool& flag;
    explicit Planning(bool& f) : flag(f) { flag = true; }
    ~Planning() { flag = false; }
  } planning(_planningClickRoute);
  const GridPosition goal = GridPosition::fromXY(route.goalX, route.goalY);
  if (route.exactFirst &&
      manager->findPathAndMoveTo(goal, *this, avoid, route.diagonalCost, route.maxExpansions, route.pathLimit))
    return true;
  if (!route.nearbyFallback) return false;
  const GridPosition near =
      route.nearbyTarget ? GridPosition::fromXY(route.nearbyTarget->x, route.nearbyTarget->y) : goal;
  // A far walk (the map's) ends beside a tile it cannot reach, with the
  // same search budget: the way to the tile's neighbour is as long.
  if (route.maxExpansions)
    return manager->findPathAndMoveNearGoal(near, *this, avoid, route.diagonalCost, kMapWalkNearRadius,
                                            *route.maxExpansions, route.pathLimit.value_or(*route.maxExpansions));
  return manager->findPathAndMoveNearby(near, *this, avoid, 1, route.diagonalCost, 1);
}

bool Character::setPath(const std::vector<GridPosition>& path) {
  if (!_planningClickRoute) _clickRoute.reset();
  return Movable::setPath(path);
}

void Character::cancelMovement() {
  if (!_planningClickRoute) _clickRoute.reset();
  Movable::cancelMovement();
}

void Character::_onStepStarted(GridPosition next) {
  const int64_t floor = viewedFloorId().value_or(0);
  const GridPosition from = gridPosition;
  GameSfx::localStep(floor, next.x(), next.y());
  // A raised magic shield marks every tile stepped on.
  if (magicShieldActive && manager && isMounted())
    manager->addFx(std::make_shared<MagicShieldFootStompEffect>(
        engine::e2d::Vector2{(double(next.x()) + 0.5) * 16, (double(next.y()) + 0.5) * 16}));
  _publishedSteps.push_back({from.x(), from.y(), next.x(), next.y()});
  while (int64_t(_publishedSteps.size()) > kPublishedStepsKept) _publishedSteps.erase(_publishedSteps.begin());
  if (worldManager && worldManager->world)
    worldManager->world->publishSimMoveStart(floor, from.x(), from.y(), next.x() - from.x(), next.y() - from.y(),
                                             walkSpeed, _moveRejectionFilter.issue());
}

void Character::_onStepArrived(GridPosition tile) {
  if (!moving() && moveQueue.isEmpty()) _clickRoute.reset();
  // A map walk ends out of a pack's reach rather than marching the hero in;
  // the hunter walks the last tiles, or taps there again to go on.
  if (followedWalkActive() && !_packStopWaived && moveQueue.isNotEmpty() && _packAhead(tile, moveQueue.first())) {
    _packStopGoal = TileXY{_clickRoute->goalX, _clickRoute->goalY};
    _dropClickRoute();
    trimWalkLookahead();
    moveQueue.clear();
    _world().banner(std::string(kWalkStoppedBeforePackBanner));
  }
  tryEnqueueHeldWalk();
  if (_hasSubmitter()) {
    auto i = std::make_shared<PickupLootIntent>();
    i->actorId = "local";
    i->tileX = tile.x();
    i->tileY = tile.y();
    _submit(i);
  }
  _world().steppedOnto(tile.x(), tile.y());
}

void Character::lockedLevel(int64_t level) { _world().banner("Level " + std::to_string(level) + " required"); }

bool Character::routeStepBlocked(GridPosition tile) {
  ClickMoveRoute* r = activeClickRoute();
  if (!r) return false;
  r->rememberRejectedTile(tile.x(), tile.y());
  if (r->onStepBlocked() == ClickMoveBlockedAction::repath && _planClickRoute(*r)) return true;
  _clickRoute.reset();
  return false;
}

void Character::applyEnemyPull(int64_t fromX, int64_t fromY, int64_t toX, int64_t toY) {
  cancelMovement();
  _publishedSteps.clear();
  _clickRoute.reset();
  const GridPosition from = GridPosition::fromXY(fromX, fromY), to = GridPosition::fromXY(toX, toY);
  setGridPositionAndWorldPosition(to, from.absPos());
  applyStun(EnemyPullSlideEffect::kDuration);
  if (auto running = _pullSlide.lock(); running && running->parent() && !running->isRemoving())
    running->removeFromParent();
  auto self = std::static_pointer_cast<Creature>(weak_from_this().lock());
  auto slide = self ? std::make_shared<EnemyPullSlideEffect>(from.absPos(), self, to.absPos()) : nullptr;
  if (manager && slide) manager->addFx(slide, fxFloorId());
  // An effect the manager did not take (a hidden window, a floor not shown)
  // would leave the body on the old tile: stand on the end tile instead.
  if (!slide || !slide->parent()) position = to.absPos();
  _pullSlide = slide;
}

void Character::applyAuthorityMoveRejected(int64_t floorId, int64_t moveSeq, const std::string& reason, int64_t tileX,
                                           int64_t tileY) {
  if (!_moveRejectionFilter.shouldApply(floorId, moveSeq, tileX, tileY)) return;
  std::optional<ClickMoveRoute> route;
  if (activeClickRoute()) route = std::move(_clickRoute);
  const std::optional<TileXY> refused = click_move_route::rejectedStepDestination(_publishedSteps, tileX, tileY);
  _publishedSteps.clear();
  cancelMovement();
  _clickRoute.reset();
  const GridPosition snapped = GridPosition::fromXY(tileX, tileY);
  setGridPositionAndWorldPosition(snapped, snapped.absPos());
  if (!route || !click_move_route::isRepathableMoveRejectReason(reason)) return;
  if (refused) route->rememberRejectedTile(refused->x, refused->y);
  if (route->onStepBlocked() == ClickMoveBlockedAction::repath && _planClickRoute(*route)) _clickRoute = std::move(route);
}

// ---- floor queries ----------------------------------------------------------------------

bool Character::isStairTile(int64_t x, int64_t y) const { return manager && manager->isStairTile(x, y); }

bool Character::_isNonPvpTile(int64_t x, int64_t y) const { return worldManager && worldManager->isNonPvpTile(x, y); }

bool Character::isOnNonPvpGround() const {
  const int64_t x = gridPosition.x(), y = gridPosition.y();
  const int64_t floorId = viewedFloorId().value_or(0);
  // The quest masters' squares first, as the world judges them.
  bool zone = _isNonPvpTile(x, y) || QuestMasterTable::shipped().sanctuaryAt(floorId, x, y);
  if (!zone) zone = hostility::isSanctuaryTile(floorId, x, y, worldManager && worldManager->isDoorAt(x, y));
  return hostility::isProtected(zone, isStairTile(x, y), protectionSeconds);
}

std::optional<int64_t> Character::lockedTeleportLevelAt(GridPosition tile) const {
  const DungeonFloor* floor = DungeonFloors::byId(viewedFloorId().value_or(0));
  if (!floor) return std::nullopt;
  const DungeonStair* stair = floor->stairAt(tile.x(), tile.y());
  if (!stair || !stair->opensInstance) return std::nullopt;
  // The same table the entrance authority reads.
  const int64_t required = DungeonClasses::requiredLevel(*stair->opensInstance);
  if (level < required) return required;
  return std::nullopt;
}

bool Character::_hasLockedTeleportOnFloor() const {
  const DungeonFloor* floor = DungeonFloors::byId(viewedFloorId().value_or(0));
  if (!floor) return false;
  for (const DungeonStair& s : floor->stairs)
    if (lockedTeleportLevelAt(GridPosition::fromXY(s.x, s.y))) return true;
  return false;
}

bool Character::_stairLeadsToNonPvp(int64_t x, int64_t y) const {
  if (!isStairTile(x, y)) return false;
  const DungeonFloor* floor = DungeonFloors::byId(viewedFloorId().value_or(0));
  const DungeonStair* stair = floor ? floor->stairAt(x, y) : nullptr;
  if (!stair || !worldManager) return false;
  WorldManager* w = worldManager;
  return FightStatusAuthority::stairEntersNonPvpZone(
      [w](int64_t f, int64_t tx, int64_t ty) { return w->isNonPvpTileOnFloor(f, tx, ty); },
      stair->opensInstance.has_value(), std::nullopt, std::nullopt, stair->toFloor, stair->toX, stair->toY);
}

PathFinder::AvoidTest Character::pathAvoidExtra() const {
  const bool fight = fightStatusRemainingSeconds > 0;
  const bool locked = _hasLockedTeleportOnFloor();
  if (!fight && !locked) return nullptr;
  const bool standsNonPvp = fight && _isNonPvpTile(gridPosition.x(), gridPosition.y());
  return [this, fight, locked, standsNonPvp](int64_t x, int64_t y) {
    if (locked && lockedTeleportLevelAt(GridPosition::fromXY(x, y))) return true;
    return fight && (standsNonPvp || _isNonPvpTile(x, y) || _stairLeadsToNonPvp(x, y));
  };
}

bool Character::tryOpenHolyForgeIfNear() {
  if (viewedFloorId().value_or(0) != CityOutdoors::kFloorId) return false;
  if (!CityOutdoors::isNearHolyForge(gridPosition.x(), gridPosition.y())) return false;
  _controls().openHighForge();
  return true;
}

bool Character::isLivingOccupant() const { return hitPoints >= 1 && !dying(); }

MoveStartPublisher makeMoveStartPublisher(WorldManager& world, std::function<bool()> holdBack) {
  WorldManager* w = &world;
  return [w, holdBack = std::move(holdBack)](int64_t floorId, int64_t fromX, int64_t fromY, int64_t dx, int64_t dy,
                                             double speed, int64_t moveSeq) {
    if ((holdBack && holdBack()) || !w->clientRuntime) return;
    auto i = std::make_shared<MoveStartIntent>();
    i->actorId = "local";
    i->floorId = floorId;
    i->fromX = fromX;
    i->fromY = fromY;
    i->dirX = dx;
    i->dirY = dy;
    i->speed = speed;
    i->moveSeq = moveSeq;
    w->clientRuntime->submitIntent(i);
  };
}

}  // namespace vorthune
