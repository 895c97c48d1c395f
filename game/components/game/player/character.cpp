#include "components/game/player/character.h"

#include "components/game/effects/character_auras.h"
#include "components/game/effects/stance_visuals.h"
#include "components/game/spells/remote_follow_fx.h"
#include "net/client/net_spell_fx.h"

#include <algorithm>
#include <cmath>

#include "components/game/items/item_factory.h"
#include "components/ui/item_icons.h"
#include "components/game/map/world_manager.h"
#include "components/catalogs/dungeon_floors.h"
#include "sim/combat/combat_timers.h"
#include "sim/combat/hostility.h"
#include "sim/lands.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_movement.h"
#include "imports/dungeon_class_import.h"
#include "sim/client_runtime.h"
#include <cstdlib>

namespace vorthune {

using engine::e2d::KeyboardEvent;
using engine::e2d::KeySet;
using engine::e2d::Vector2;
namespace rules = character_rules;

CharacterSpellPort& inertCharacterSpells() {
  static CharacterSpellPort inert;
  return inert;
}

CharacterQuestPort& inertCharacterQuests() {
  static CharacterQuestPort inert;
  return inert;
}

namespace {
Creature::Options characterBaseOptions(int64_t level) {
  Creature::Options o;
  o.armor = 0;
  o.baseDamage = rules::baseDamageForLevel(level);
  o.moveQueueMaxLen = Character::kMoveQueueLimit;
  o.physicalDefensePercent = 0;
  return o;
}
}  // namespace

Character::Character(int64_t spriteId, CreatureManager* creatureManager,
                     std::optional<CharacterPieceAppearance> look, bool grantStartingKit, int64_t experienceTotal,
                     int64_t startLevel, int64_t maxHp, WorldManager* world, CharacterPorts givenPorts)
    : Creature("Unknown", maxHp, creatureManager, spriteId, world, kWalkSpeed, 5, 5,
               characterBaseOptions(startLevel)),
      ports(std::move(givenPorts)),
      level(startLevel),
      experience(experienceTotal),
      _self(std::make_shared<Character*>(this)) {
  if (look) appearance = *look;
  loadLayeredSheets();
  maxMana = mana = rules::startingManaForLevel(level);
  hitPoints = maxHitPoints;
  if (grantStartingKit) {
    equipment.addItem(kWeaponSlot, ItemFactory::create(kStarterBowClass, false));
    // The starting bow shoots arrows.
    ItemFactory::Options arrows;
    arrows.count = kStarterArrowCount;
    equipment.addItem(Equipment::kAmmoSlot, ItemFactory::create(kStarterArrowClass, false, arrows));
  }
  onEquipmentChange();
  physicalDefensePercent = 0;
  clearCombatAffinities();
  onEquipmentChange();

  _setLightRadius(_cappedLightRadius(4));
  doorPassing = true;
  lockedLevel = [this](int64_t n) {
    if (ports.banner) ports.banner("Level " + std::to_string(n) + " required");
  };
  stepStarted = [this](GridPosition next) { _onStepStarted(next); };
  routeStepBlocked = [this](GridPosition tile) { return _onClickRouteStepBlocked(tile); };
  stepFinished = [this](GridPosition tile) { _onStepArrived(tile); };
  displayName = "Hero";
  _built = true;
  _publishProgress();
}

Character::~Character() { *_self = nullptr; }

// ---- frame --------------------------------------------------------------------------------

void Character::update(double dt) {
  if (protectionSeconds > 0) protectionSeconds = std::max(0.0, protectionSeconds - dt);
  if (_lootHold) _lootHold->advanceFrame(dt);
  passiveCooldowns.tick(dt);
  if (_clickRoute) _clickRoute->tick(dt);
  clearTargetIfLost();
  Creature::update(dt);
  _tickHeldWalkLocomotion();
  CharacterSpellPort& spells = ports.spells ? *ports.spells : inertCharacterSpells();
  spells.tick(dt);
  _tickUpkeepBuffs(dt);
  _tickPerseverancePulse(dt);
  _tickStalkFocus(dt);
  const double px = position.x, py = position.y;
  _tickNightDash(dt);
  _tickLeap(dt);
  _tickShadowStepDamageBoost(dt);
  _tickGreatLight(dt);
  if (denyDeathImmunitySeconds > 0) denyDeathImmunitySeconds = std::max(0.0, denyDeathImmunitySeconds - dt);
  _tickReportedStatuses(dt);
  _tickFinalTrap(dt);
  if (manager) spells.tickBreathOfForest(*manager);
  _tickFollowPeer(dt);
  _unstickFromRemotePlayers();
  notifySpatialPositionChangedIfMoved(px, py);
  tickRegen(dt);
  tickEquippedWearables(dt);
  _glowPhase += 5.5 * dt;
  _auraPhase += dt;
  _cracklePhase += dt;
  _updateGainAnimations();
  _updateStanceVisuals();
  if (ports.frameDone) ports.frameDone();
}

void Character::onRemove() {
  if (_lootHold) _lootHold->dispose();
  if (ports.hotbarEndAll) ports.hotbarEndAll();
  Creature::onRemove();
}

// ---- layered sheets ----------------------------------------------------------------------

void Character::loadLayeredSheets() {
  auto token = std::make_shared<int>(0);
  _sheetsRequest = token;
  const std::optional<ArmorLayerSet> armor = _wornGear.sheetArmor();
  engine::Future<LayeredCharacterSheets::Ptr> pending =
      ports.loadSheets ? ports.loadSheets(appearance, armor)
                       : engine::Future<LayeredCharacterSheets::Ptr>::value(LayeredCharacterSheets::load(appearance, armor));
  std::weak_ptr<Character*> self = _self;
  std::weak_ptr<int> mine = token;
  pending.onComplete([self, mine, pending] {
    auto alive = self.lock();
    if (!alive || !*alive) return;
    Character& c = **alive;
    // An older, slower load never replaces a newer request's sheets.
    if (c._sheetsRequest != mine.lock()) return;
    if (pending.hasError()) return;
    if (LayeredCharacterSheets::Ptr sheets = pending.get()) c._layeredSheets = std::move(sheets);
  });
}

void Character::_noteWornGear() {
  WornFigureGear now = WornFigureGear::of(equipment);
  if (now == _wornGear) return;
  const bool armorChanged = now.armor != _wornGear.armor;
  _wornGear = std::move(now);
  // The old sheets stay in use until the ones with the new armour arrive.
  if (armorChanged) loadLayeredSheets();
  for (const WornHeldWeapon& w : _wornGear.held) {
    if (_heldWeaponImages.count(w.classId)) continue;
    std::weak_ptr<Character*> self = _self;
    const int64_t id = w.classId;
    ItemSprites::loadImageAsync(id).then([self, id](const std::optional<engine::gfx::Image>& img) {
      auto alive = self.lock();
      if (!alive || !*alive || !img || !*img) return;
      (*alive)->_heldWeaponImages[id] = *img;
    });
  }
}

void Character::setAppearance(const CharacterPieceAppearance& look) {
  appearance = look;
  loadLayeredSheets();
}

// ---- input --------------------------------------------------------------------------------

bool Character::_inputSuspended() const {
  return (ports.hotkeysSuspended && ports.hotkeysSuspended()) || (ports.textFieldFocused && ports.textFieldFocused());
}

bool Character::canUsePullLootHold() const { return !dying() && !_inputSuspended(); }

LootFilterHoldHandler& Character::_lootHoldHandler() {
  if (!_lootHold) {
    std::weak_ptr<Character*> self = _self;
    _lootHold = std::make_unique<LootFilterHoldHandler>(
        [self] {
          if (auto alive = self.lock(); alive && *alive) (*alive)->lootPull();
        },
        [self] {
          if (auto alive = self.lock(); alive && *alive && (*alive)->ports.openLootFilter) (*alive)->ports.openLootFilter();
        });
    _lootHold->driveByFrames();
  }
  return *_lootHold;
}

void Character::_disableAutoFollowOnManualMove() {
  if (!ports.autoFollowOnAttack || !ports.autoFollowOnAttack() || !target()) return;
  if (ports.setAutoFollowOnAttack) ports.setAutoFollowOnAttack(false);
  chaseRepathSeconds = 0;
}

bool Character::onKeyEvent(const KeyboardEvent& event, const KeySet& keysPressed) {
  if (dying() || _inputSuspended()) {
    _keyboardWalkDirection.reset();
    return false;
  }
  if (rules::isWalkKey(event.key)) {
    if (event.isDown()) {
      _disableAutoFollowOnManualMove();
      _clearFollowPeer();
      functionQueue.clear();
      _dropClickRoute();
      if (moving() || heldWalkDirection()) trimWalkLookahead();
    }
    _keyboardWalkDirection = rules::walkDirectionFrom(keysPressed);
    if (!_keyboardWalkDirection)
      trimWalkLookahead();
    else
      tryEnqueueHeldWalk();
  }
  if (event.isDown()) {
    if (auto potion = rules::potionKindForKey(event.key)) {
      if (ports.drinkPotion) ports.drinkPotion(*potion);
      return true;
    }
    if (auto slot = rules::hotbarSlotForKey(event.key)) {
      const auto key = event.key;
      std::weak_ptr<Character*> self = _self;
      auto stillHeld = [self, key] {
        auto alive = self.lock();
        if (!alive || !*alive) return false;
        const Character& c = **alive;
        return c.ports.physicalKeys && c.ports.physicalKeys().count(key) != 0 && !c._inputSuspended();
      };
      if (ports.hotbarPress) ports.hotbarPress(*slot, stillHeld);
      return true;
    }
  }
  if (event.isUp()) {
    if (auto slot = rules::hotbarSlotForKey(event.key)) {
      if (ports.hotbarEnd) ports.hotbarEnd(*slot);
      return true;
    }
  }
  if (event.isDown() && event.key == engine::e2d::keys::space) return handleSpaceAction();
  if (event.isDown() && event.key == engine::e2d::LogicalKey::character('l')) {
    lootNearby();
    return true;
  }
  if (rules::isPullLootKey(event.key)) {
    if (!canUsePullLootHold()) return false;
    LootFilterHoldHandler& hold = _lootHoldHandler();
    if (event.isDown())
      hold.onPressDown();
    else if (event.isRepeat())
      hold.onPressHeld();
    else
      hold.onPressUp();
    return true;
  }
  if (event.isUp() || event.isRepeat()) return false;
  if (event.key == engine::e2d::LogicalKey::character('f')) {
    toggleFollowNearestPeer();
    return true;
  }
  return false;
}

void Character::setJoystickDirection(double dx, double dy) {
  if (dying() || _leaping) {
    _joystickWalkDirection.reset();
    return;
  }
  if (dx != 0 || dy != 0) {
    _disableAutoFollowOnManualMove();
    _clearFollowPeer();
    functionQueue.clear();
    _dropClickRoute();
    if (moving())
      trimWalkLookahead();
    else
      cancelMovement();
    auto unit = [](double v) -> int64_t { return v > 0.5 ? 1 : (v < -0.5 ? -1 : 0); };
    TileXY d{unit(dx), unit(dy)};
    // A slight push still walks: the larger axis decides.
    if (d.x == 0 && d.y == 0) {
      if (std::abs(dx) >= std::abs(dy))
        d.x = dx > 0 ? 1 : -1;
      else
        d.y = dy > 0 ? 1 : -1;
    }
    _joystickWalkDirection = d;
    tryEnqueueHeldWalk();
    return;
  }
  _joystickWalkDirection.reset();
  trimWalkLookahead();
}

void Character::stopHeldWalk() {
  _keyboardWalkDirection.reset();
  _joystickWalkDirection.reset();
  cancelMovement();
}

void Character::_submit(std::shared_ptr<SimIntent> intent) const {
  if (!_hasSubmitter()) return;
  worldManager->clientRuntime->submitIntent(intent);
}

void Character::lootNearby() {
  auto i = std::make_shared<PickupNearbyLootIntent>();
  i->actorId = "local";
  _submit(i);
}

void Character::lootPull() {
  auto i = std::make_shared<PullLootIntent>();
  i->actorId = "local";
  _submit(i);
}

void Character::onTapDownLocal(engine::e2d::TapDownEvent& event) {
  CharacterSpellPort& spells = ports.spells ? *ports.spells : inertCharacterSpells();
  if (spells.isPointTargetLaunch() && spells.tryGroundCast(*this, position + event.localPosition)) {
    event.stopPropagation();
    return;
  }
  Creature::onTapDown();
}

bool Character::_tapHitsWorldCreature(Vector2 p) const {
  auto inside = [&](const Creature& c) {
    return p.x >= c.position.x && p.x < c.position.x + c.size.x && p.y >= c.position.y &&
           p.y < c.position.y + c.size.y;
  };
  if (manager) {
    for (const auto& c : manager->members())
      if (c.get() != this && inside(*c)) return true;
  }
  const Creature* t = target();
  return t && inside(*t);
}

void Character::onTap(Vector2 p) {
  if (_leaping) return;
  CharacterSpellPort& spells = ports.spells ? *ports.spells : inertCharacterSpells();
  if (spells.tryGroundCast(*this, p)) return;
  if (ports.tapGroundLoot && p.x >= 0 && p.y >= 0 && ports.tapGroundLoot(int64_t(p.x / 16), int64_t(p.y / 16))) return;
  if (!_tapHitsWorldCreature(p)) _disableAutoFollowOnManualMove();
  _clearFollowPeer();
  functionQueue.clear();
  _dropClickRoute();
  const TileXY t{int64_t(p.x / 16), int64_t(p.y / 16)};
  rules::TapFloor floor;
  floor.floorId = viewedFloorId().value_or(0);
  if (worldManager) {
    WorldManager* w = worldManager;
    floor.doorGid = [w](int64_t x, int64_t y) { return w->doorGidAt(x, y); };
    floor.stashGid = [w](int64_t x, int64_t y) { return w->stashGidAt(x, y); };
    floor.offerAltarGid = [w](int64_t x, int64_t y) { return w->offerAltairGidAt(x, y); };
    floor.summonAltarGid = [w](int64_t x, int64_t y) { return w->summonAltairGidAt(x, y); };
    auto recordIn = [](const std::function<std::vector<WorldManager::TileEntry>()>& list) {
      return [list](int64_t x, int64_t y) {
        if (!list) return false;
        for (const auto& e : list())
          if (e.x == x && e.y == y) return true;
        return false;
      };
    };
    floor.offerAltarRecordAt = recordIn(w->offerAltairs);
    floor.summonAltarRecordAt = recordIn(w->summonAltairs);
  }
  if (ports.signs) floor.signs = ports.signs();
  _queueTapActions(rules::resolveTap(floor, t), p);
}

engine::Future<void> Character::_walkThenWait(GridPosition tile, bool exactFirst, std::optional<TileXY> nearbyTarget) {
  clickMoveTo(tile, 3, exactFirst, std::nullopt, true, nearbyTarget);
  return waitForCharacterToStopMoving();
}

void Character::_queueTapActions(const rules::TapMeaning& m, Vector2 tapPoint) {
  const GridPosition tile = GridPosition::fromXY(m.tile.x, m.tile.y);
  const int64_t floorId = viewedFloorId().value_or(0);
  switch (m.kind) {
    case rules::TapMeaningKind::door:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, true, std::nullopt); });
      break;
    case rules::TapMeaningKind::stash:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, false, std::nullopt); });
      functionQueue.enqueue([this, tile, floorId] {
        if (ports.openStash) ports.openStash(floorId, tile.x(), tile.y());
      });
      break;
    case rules::TapMeaningKind::offerAltar:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, false, std::nullopt); });
      functionQueue.enqueue([this, tile] {
        if (ports.openOfferAltar) ports.openOfferAltar(tile.x(), tile.y());
      });
      break;
    case rules::TapMeaningKind::summonAltar:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, false, std::nullopt); });
      functionQueue.enqueue([this, tile] {
        if (ports.openSummonAltar) ports.openSummonAltar(tile.x(), tile.y());
      });
      break;
    case rules::TapMeaningKind::sign: {
      const MapSign sign = *m.sign;
      if (!SignFacingRules::isPlayerAdjacent(sign.x, sign.y, gridPosition.x(), gridPosition.y())) {
        const TileXY reading = rules::signReadingTile(sign);
        functionQueue.enqueue([this, reading, sign] {
          return _walkThenWait(GridPosition::fromXY(reading.x, reading.y), true, TileXY{sign.x, sign.y});
        });
      }
      functionQueue.enqueue([this, sign, floorId] {
        auto i = std::make_shared<ReadSignIntent>();
        i->actorId = "local";
        i->floorId = floorId;
        i->tileX = sign.x;
        i->tileY = sign.y;
        _submit(i);
      });
      break;
    }
    case rules::TapMeaningKind::holyForge:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, false, std::nullopt); });
      functionQueue.enqueue([this] { tryOpenHolyForgeIfNear(); });
      break;
    case rules::TapMeaningKind::ground:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, true, std::nullopt); });
      // The map item lying on the tile, if any, takes the tap.
      functionQueue.enqueue([this, tapPoint] {
        if (worldManager) worldManager->onTap(tapPoint);
      });
      break;
  }
  functionQueue.execute();
}

// ---- walking ------------------------------------------------------------------------------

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
    if (auto text = rules::blockedStepBanner(f); text && ports.banner) ports.banner(*text);
  } else if (skip == HeldWalkEnqueueSkip::none) {
    moveBy(d->x, d->y);
  }
  return skip;
}

void Character::_tickHeldWalkLocomotion() {
  if (ports.physicalKeys) {
    std::optional<TileXY> held;
    if (!_inputSuspended()) held = rules::walkDirectionFrom(ports.physicalKeys());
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
  return planned;
}

bool Character::walkToGridTile(int64_t x, int64_t y) {
  if (_leaping || (worldManager && worldManager->inputBlocked())) return false;
  _disableAutoFollowOnManualMove();
  _clearFollowPeer();
  functionQueue.clear();
  _dropClickRoute();
  return clickMoveTo(GridPosition::fromXY(x, y), 3, true, 8192, true, std::nullopt, 4096);
}

ClickMoveRoute* Character::activeClickRoute() {
  if (dying() || heldWalkDirection()) {
    _clickRoute.reset();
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
  if (ports.stepSound) ports.stepSound(floor, next.x(), next.y());
  // A raised magic shield marks every tile stepped on.
  if (magicShieldActive && manager && isMounted())
    manager->addFx(std::make_shared<MagicShieldFootStompEffect>(
        engine::e2d::Vector2{(double(next.x()) + 0.5) * 16, (double(next.y()) + 0.5) * 16}));
  _publishedSteps.push_back({from.x(), from.y(), next.x(), next.y()});
  while (int64_t(_publishedSteps.size()) > kPublishedStepsKept) _publishedSteps.erase(_publishedSteps.begin());
  if (worldManager && worldManager->publishSimMoveStart)
    worldManager->publishSimMoveStart(floor, from.x(), from.y(), next.x() - from.x(), next.y() - from.y(), walkSpeed,
                                      _moveRejectionFilter.issue());
}

void Character::_onStepArrived(GridPosition tile) {
  if (!moving() && moveQueue.isEmpty()) _clickRoute.reset();
  tryEnqueueHeldWalk();
  if (_hasSubmitter()) {
    auto i = std::make_shared<PickupLootIntent>();
    i->actorId = "local";
    i->tileX = tile.x();
    i->tileY = tile.y();
    _submit(i);
  }
  if (onFloorStep) onFloorStep(tile.x(), tile.y());
}

bool Character::_onClickRouteStepBlocked(GridPosition tile) {
  ClickMoveRoute* r = activeClickRoute();
  if (!r) return false;
  r->rememberRejectedTile(tile.x(), tile.y());
  if (r->onStepBlocked() == ClickMoveBlockedAction::repath && _planClickRoute(*r)) return true;
  _clickRoute.reset();
  return false;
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
  bool zone = _isNonPvpTile(x, y);
  if (!zone) zone = hostility::isSanctuaryTile(viewedFloorId().value_or(0), x, y, worldManager && worldManager->isDoorAt(x, y));
  return hostility::isProtected(zone, isStairTile(x, y), protectionSeconds);
}

std::optional<int64_t> Character::lockedTeleportLevelAt(GridPosition tile) const {
  const DungeonFloor* floor = DungeonFloors::byId(viewedFloorId().value_or(0));
  if (!floor) return std::nullopt;
  const DungeonStair* stair = floor->stairAt(tile.x(), tile.y());
  if (!stair || !stair->opensInstance) return std::nullopt;
  if (ports.lockedEntryLevel) return ports.lockedEntryLevel(level, *stair->opensInstance);
  // The same rule the entrance authority reads.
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
  if (ports.openHighForge) ports.openHighForge();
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

namespace vorthune {

void Character::_updateStanceVisuals() {
  const int mask = StanceVisuals::maskOf(*this);
  if (mask == _stanceMask) return;
  // A change while unmounted is stored and plays and tells nothing later.
  if (isMounted()) {
    const bool bark = ports.barkSkin && ports.barkSkin();
    for (Stance s : stancesStarted(_stanceMask, mask)) StanceVisuals::start(*this, s, bark);
    if (ports.relaySpellFx) {
      // The others see a started stance until its end mark: switched on, it
      // has no length of its own, so it goes out as an hour.
      const Vector2 at = position + size / 2;
      const int64_t floor = manager ? manager->viewedFloor().value_or(0) : 0;
      RemoteFollowFx::Send on;
      on.seconds = 3600;
      if (bark) on.points = {1.0};
      RemoteFollowFx::Send off;
      off.end = true;
      for (Stance s : stancesStarted(_stanceMask, mask))
        RemoteFollowFx::broadcast(RemoteFollowFx::stanceKind(s), at, floor, on, ports.relaySpellFx);
      for (Stance s : stancesStarted(mask, _stanceMask))
        RemoteFollowFx::broadcast(RemoteFollowFx::stanceKind(s), at, floor, off, ports.relaySpellFx);
    }
  }
  _stanceMask = mask;
}

}  // namespace vorthune

// ==== following and unsticking ===============================================
// Following another player and stepping off a tile another player stands
// on. The peers are the presence layer's figures; the hero only walks, so
// every step still goes to the simulation as an ordinary move start.


namespace vorthune {

void Character::startFollowPeer(FollowablePeerPtr peer) {
  if (dying() || !peer) return;
  _followPeer = std::move(peer);
  functionQueue.clear();
  _dropClickRoute();
  cancelMovement();
  _followRepathSeconds = 0;
  _pathTowardFollowPeer();
}

void Character::toggleFollowNearestPeer() {
  if (dying()) return;
  FollowablePeerPtr nearest;
  if (ports.remotePeers) {
    const std::optional<int64_t> floor = viewedFloorId();
    double best = 0;
    for (const FollowablePeerPtr& p : ports.remotePeers()) {
      if (!p || !p->hasPose() || (floor && !p->onFloor(*floor))) continue;
      const engine::e2d::Vector2 at = p->shownPosition();
      const double d = std::hypot(at.x - position.x, at.y - position.y);
      // On equal distances the first one met wins.
      if (!nearest || d < best) {
        nearest = p;
        best = d;
      }
    }
  }
  if (!nearest || nearest == _followPeer) {
    clearFollowPeer();
    return;
  }
  startFollowPeer(nearest);
}

void Character::_pathTowardFollowPeer() {
  if (!_followPeer) return;
  const TileXY p = _followPeer->authGridTile();
  if (manager) {
    const GridPosition goal = GridPosition::fromXY(p.x, p.y);
    PathFinder::AvoidTest avoid = [this, p](int64_t x, int64_t y) {
      return (x == p.x && y == p.y) || isStairTile(x, y);
    };
    manager->findPathAndMoveNearby(goal, *this, avoid, 2, 3, 2);
  }
  _followRepathSeconds = kFollowRepathSeconds;
}

void Character::_tickFollowPeer(double dt) {
  if (!_followPeer) return;
  if (isStunned()) {
    cancelMovement();
    return;
  }
  const std::optional<int64_t> floor = viewedFloorId();
  if (!_followPeer->inWorld() || !_followPeer->hasPose() || (floor && !_followPeer->onFloor(*floor))) {
    clearFollowPeer();
    return;
  }
  _followRepathSeconds -= dt;
  if (_followRepathSeconds > 0 || moving()) return;
  if (!moveQueue.isEmpty()) return;
  const TileXY p = _followPeer->authGridTile();
  const int64_t dx = std::abs(p.x - gridPosition.x()), dy = std::abs(p.y - gridPosition.y());
  if (dx <= 1 && dy <= 1) {
    // A neighbour is close enough; only its own tile is to be left.
    if (dx == 0 && dy == 0) _stepOffRemoteTile(p);
    return;
  }
  _pathTowardFollowPeer();
}

void Character::_unstickFromRemotePlayers() {
  if (dying() || moving() || !moveQueue.isEmpty() || !ports.remotePeers) return;
  const std::optional<int64_t> floor = viewedFloorId();
  for (const FollowablePeerPtr& p : ports.remotePeers()) {
    if (!p || !p->hasPose() || (floor && !p->onFloor(*floor))) continue;
    const TileXY t = p->authGridTile();
    if (t.x == gridPosition.x() && t.y == gridPosition.y()) {
      _stepOffRemoteTile(t);
      return;
    }
  }
}

void Character::_stepOffRemoteTile(TileXY tile) {
  static constexpr TileXY kOffsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  const std::shared_ptr<PathFinder> planner = manager ? manager->planner() : nullptr;
  if (!planner) return;
  PathFinder::AvoidTest stairs = [this](int64_t x, int64_t y) { return isStairTile(x, y); };
  for (const TileXY& o : kOffsets) {
    const int64_t x = tile.x + o.x, y = tile.y + o.y;
    if (!planner->canMoveTo(x, y, stairs)) continue;
    moveTo(x, y);
    return;
  }
}

}  // namespace vorthune
