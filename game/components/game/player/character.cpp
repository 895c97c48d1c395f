/*
 * Builds the local hero, advances it each frame and turns keys, the joystick and taps into
 * walking, queued actions and requests. Manual steering clears the follow, the queued actions and
 * the click route before it sets a held direction; a tap clears the same and then fills
 * `functionQueue` with a walk and what follows it. Loot and sign requests leave through `_submit`,
 * while screens, spells and world services are reached through `ports`, with inert defaults when a
 * port is unbound. Callbacks that may outlive the hero find it through `_self`, which the
 * destructor empties. `update` runs the timers in a fixed order and compares the stances last.
 */
#include "components/game/player/character.h"

#include "components/game/animation/stance_visuals.h"
#include "components/game/spells/remote_follow_fx.h"
#include "net/client/net_spell_fx.h"

#include <algorithm>
#include <cmath>

#include "components/game/items/item_factory.h"
#include "core/spell_ids.h"
#include "components/game/creatures/nameplate_guild_tags.h"
#include "components/game/ground_loot/ground_loot_layer.h"
#include "components/game/map/world_manager.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_movement.h"
#include "sim/client_runtime.h"
#include <cstdlib>

namespace vorthune {

namespace {

// Whether a stance is on for the hero, and the mask of all.
bool stanceOn(const Character& c, Stance s) {
  switch (s) {
    case Stance::magicShield: return c.magicShieldActive;
    // Any haste counts as the same stance, so going straight from one haste spell to another
    // leaves the bit set and starts no new visuals.
    case Stance::haste: return c.hasteSpellId.has_value();
    case Stance::stalk: return c.stalkActive;
    // Night dash is the one state that makes the hero fully unseen.
    case Stance::nightDash: return c.stealthOpacity() <= 0;
    case Stance::doubleHit: return c.doubleHitActive;
    case Stance::extraction: return c.extractionActive;
    case Stance::perseverance: return c.perseveranceActive;
  }
  return false;
}

// Bit i stands for `Stance(i)`, so the loop needs the stances to be numbered 0 to 6. With only
// stances 0 and 2 on, the mask is 1 | 4 = 5. A new stance needs a case in `stanceOn` and a higher
// loop bound, or its change goes unnoticed.
int stanceMask(const Character& c) {
  int mask = 0;
  for (int i = 0; i < 7; ++i)
    if (stanceOn(c, Stance(i))) mask |= 1 << i;
  return mask;
}

// The hero's start of a stance's looks: alive while the stance stays on.
void startStance(Character& c, Stance stance, bool barkSkin) {
  // Needs the hero to be owned by a `shared_ptr`: during construction the lock gives null and no
  // visuals start.
  auto self = std::static_pointer_cast<engine::e2d::PositionComponent>(c.weak_from_this().lock());
  if (!self || !c.manager) return;
  std::weak_ptr<engine::e2d::PositionComponent> weak = self;
  CreatureManager* m = c.manager;
  const auto floor = c.fxFloorId();
  StanceVisuals::play(
      [weak, stance] {
        // The visuals ask this again while they play. Only a weak pointer is held, so they do not
        // keep the hero alive, and a hero that is gone answers false just like an ended stance.
        auto p = weak.lock();
        const auto* ch = dynamic_cast<const Character*>(p.get());
        return ch && stanceOn(*ch, stance);
      },
      barkSkin, self, [m, floor](const std::shared_ptr<FxComponent>& fx) { m->addFx(fx, floor); }, stance);
}

}  // namespace

using engine::e2d::KeyboardEvent;
using engine::e2d::KeySet;
using engine::e2d::Vector2;
namespace rules = character_rules;

// One static object serves every hero without a spell port, so callers can use the returned
// reference without a null check.
CharacterSpellPort& inertCharacterSpells() {
  static CharacterSpellPort inert;
  return inert;
}

// Looked up at each call rather than stored, so a port set after construction is used from the
// next call on.
CharacterSpellPort& Character::_spells() const { return ports.spells ? *ports.spells : inertCharacterSpells(); }

CharacterControlsPort& inertCharacterControls() {
  static CharacterControlsPort inert;
  return inert;
}

CharacterControlsPort& Character::_controls() const {
  return ports.controls ? *ports.controls : inertCharacterControls();
}

CharacterWorld& inertCharacterWorld() {
  static CharacterWorld inert;
  return inert;
}

// This default loads the sheets within the call and wraps the result in a future, so callers treat
// it like a world that loads later.
engine::Future<LayeredCharacterSheets::Ptr> CharacterWorld::loadSheets(const CharacterPieceAppearance& look,
                                                                       const std::optional<ArmorLayerSet>& armor) {
  return engine::Future<LayeredCharacterSheets::Ptr>::value(LayeredCharacterSheets::load(look, armor));
}

const std::vector<FollowablePeerPtr>& CharacterWorld::remotePeers() {
  // Static, because the method returns a reference that must stay valid after the call.
  static const std::vector<FollowablePeerPtr> none;
  return none;
}

CharacterWorld& Character::_world() const { return ports.world ? *ports.world : inertCharacterWorld(); }

void Character::_sendFollowFx(std::string_view kind, const RemoteFollowFx::Send& send) {
  // Floor 0 is used when there is no manager or no viewed floor. When `broadcast` returns nothing,
  // nothing is relayed.
  const int64_t floor = manager ? manager->viewedFloor().value_or(0) : 0;
  if (auto fx = RemoteFollowFx::broadcast(kind, position + size / 2, floor, send, nullptr)) _world().relaySpellFx(*fx);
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

// The order matters: the appearance is set before the sheets are requested, the starting kit is
// worn before the gear numbers are computed, and `_built` turns true only after both recomputes,
// so they run with the given maxima still in force.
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
  // The hero's figure is 16 x 32 art standing on its tile: drawn in a tile's
  // box, it was squeezed to half height and its weapon hung below it.
  defaultVisualHeight = 32;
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
  // Capturing plain `this` is enough here, since both callbacks are stored in the hero itself.
  stepStarted = [this](GridPosition next) { _onStepStarted(next); };
  stepFinished = [this](GridPosition tile) { _onStepArrived(tile); };
  displayName = "Hero";
  _built = true;
  _publishProgress();
}

// Members are still alive while this body runs, and a callback may hold a locked copy of `_self`.
// Emptying the pointer makes such a callback see a missing hero, which an expired weak pointer
// alone would not cover.
Character::~Character() { *_self = nullptr; }

// ---- frame --------------------------------------------------------------------------------

void Character::update(double dt) {
  if (protectionSeconds > 0) protectionSeconds = std::max(0.0, protectionSeconds - dt);
  if (_lootHold) _lootHold->advanceFrame(dt);
  passiveCooldowns.tick(dt);
  riteStacks.tick(dt);
  if (_clickRoute) _clickRoute->tick(dt);
  // A lost target is let go before the base update, so that update starts without it.
  clearTargetIfLost();
  Creature::update(dt);
  _tickHeldWalkLocomotion();
  CharacterSpellPort& spells = _spells();
  spells.tick(dt);
  _tickItemCooldowns(dt);
  _tickUpkeepBuffs(dt);
  _tickBloodAura(dt);
  _tickPerseverancePulse(dt);
  _tickRageAura();
  _tickStalkFocus(dt);
  // Taken after the base update, so the check below covers just the moves made in between, such as
  // a leap or a step off another player's tile.
  const double px = position.x, py = position.y;
  _tickNightDash(dt);
  _tickLeap(dt);
  _tickShadowStepDamageBoost(dt);
  _tickGreatLight(dt);
  _tickLifeDrain(dt);
  _tickConsumeSoul(dt);
  _tickSpellChannel(dt);
  if (denyDeathImmunitySeconds > 0) denyDeathImmunitySeconds = std::max(0.0, denyDeathImmunitySeconds - dt);
  // Starting from 1, the glow reaches 0 after about 1.18 s (1 / 0.85). A frame of 0.1 s takes it
  // from 1 to 0.915.
  if (denyDeathGlow > 0) denyDeathGlow = std::max(0.0, denyDeathGlow - 0.85 * dt);
  _tickReportedStatuses(dt);
  _tickFinalTrap(dt);
  if (manager) spells.tickBreathOfForest(*manager, dt);
  _tickFollowPeer(dt);
  _unstickFromRemotePlayers();
  notifySpatialPositionChangedIfMoved(px, py);
  tickRegen(dt);
  tickEquippedWearables(dt);
  _glowPhase += 5.5 * dt;
  _auraPhase += dt;
  _cracklePhase += dt;
  _updateGainAnimations();
  // Runs after the frame's timers, so a stance that one of them ended is noticed in the same
  // frame.
  _updateStanceVisuals();
  _controls().frameDone();
}

// The shared potion and rune cooldowns run on the hero's frames, so solo
// and online play count them down alike.
void Character::_tickItemCooldowns(double dt) {
  // Both ticks are stored before they are combined. Written directly into the `||`, a true potion
  // tick would skip the rune tick and its cooldown would stand still for that frame.
  const bool potion = potionCooldown().tick(dt);
  const bool rune = runeCooldown().tick(dt);
  if ((potion || rune) && ports.actionBar) ports.actionBar->redrawCooldowns();
}

void Character::onRemove() {
  if (_lootHold) _lootHold->dispose();
  if (ports.actionBar) ports.actionBar->endAllSlots();
  Creature::onRemove();
}

// ---- layered sheets ----------------------------------------------------------------------

void Character::loadLayeredSheets() {
  // The token marks the newest request. `_sheetsRequest` holds its only strong reference, so a
  // second call expires the first token: when the first load then finishes late, its `lock()`
  // gives null, which differs from the current token, and its sheets are dropped.
  auto token = std::make_shared<int>(0);
  _sheetsRequest = token;
  const std::optional<ArmorLayerSet> armor = _wornGear.sheetArmor();
  engine::Future<LayeredCharacterSheets::Ptr> pending = _world().loadSheets(appearance, armor);
  std::weak_ptr<Character*> self = _self;
  std::weak_ptr<int> mine = token;
  pending.onComplete([self, mine, pending] {
    auto alive = self.lock();
    if (!alive || !*alive) return;
    Character& c = **alive;
    // An older, slower load never replaces a newer request's sheets.
    if (c._sheetsRequest != mine.lock()) return;
    // A failed load, like an empty result below, leaves the sheets in use untouched.
    if (pending.hasError()) return;
    if (LayeredCharacterSheets::Ptr sheets = pending.get()) c._layeredSheets = std::move(sheets);
  });
}

void Character::_noteWornGear() {
  WornFigureGear now = WornFigureGear::of(equipment);
  if (now == _wornGear) return;
  // Compared before the move below overwrites the old gear. The new gear must also be stored
  // before the sheets are requested, because `loadLayeredSheets` reads the armour from
  // `_wornGear`.
  const bool armorChanged = now.armor != _wornGear.armor;
  _wornGear = std::move(now);
  // The old sheets stay in use until the ones with the new armour arrive.
  if (armorChanged) loadLayeredSheets();
  _heldWeaponImages.want(_wornGear.held);
}

void Character::setAppearance(const CharacterPieceAppearance& look) {
  appearance = look;
  loadLayeredSheets();
}

// ---- input --------------------------------------------------------------------------------

bool Character::_inputSuspended() const { return _controls().hotkeysSuspended() || _world().textFieldFocused(); }

bool Character::canUsePullLootHold() const { return !dying() && !_inputSuspended(); }

// Made at the first use of the key. Its callbacks hold the hero weakly, and `driveByFrames` goes
// with the `advanceFrame` call in `update`, which supplies its time.
LootFilterHoldHandler& Character::_lootHoldHandler() {
  if (!_lootHold) {
    std::weak_ptr<Character*> self = _self;
    _lootHold = std::make_unique<LootFilterHoldHandler>(
        [self] {
          if (auto alive = self.lock(); alive && *alive) (*alive)->lootPull();
        },
        [self] {
          if (auto alive = self.lock(); alive && *alive) (*alive)->_controls().openLootFilter();
        });
    _lootHold->driveByFrames();
  }
  return *_lootHold;
}

// Steering by hand ends the automatic chase of a target, which would otherwise pull against the
// player. Without a target the setting is left as it is.
void Character::_disableAutoFollowOnManualMove() {
  if (!_controls().autoFollowOnAttack() || !target()) return;
  _controls().setAutoFollowOnAttack(false);
  chaseRepathSeconds = 0;
}

// Returns true when the key was used. The checks run in a fixed order, and the first one that
// returns ends the handling.
bool Character::onKeyEvent(const KeyboardEvent& event, const KeySet& keysPressed) {
  if (dying() || _inputSuspended()) {
    // A key release during a suspension does not get past this point, so the direction is
    // forgotten here; otherwise the hero could walk on by itself afterwards.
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
    // Worked out from the whole set of pressed keys, not from this event, so letting go of one of
    // two walk keys leaves the other in force.
    _keyboardWalkDirection = rules::walkDirectionFrom(keysPressed);
    if (!_keyboardWalkDirection) trimWalkLookahead();
    else tryEnqueueHeldWalk();
  }
  if (event.isDown()) {
    // Only a fresh press drinks; the repeats of a held key do not come in here.
    if (auto potion = rules::potionKindForKey(event.key)) {
      // A press with no potion of its kind says so rather than nothing.
      if (!carriesPotion(*potion))
        _world().banner(*potion == rules::PotionKey::mana ? "No mana potion in your bag"
                                                          : "No health potion in your bag");
      else if (ports.actionBar) ports.actionBar->drinkPotion(*potion);
      return true;
    }
    if (auto slot = rules::hotbarSlotForKey(event.key)) {
      const auto key = event.key;
      std::weak_ptr<Character*> self = _self;
      // Asked later by the action bar, so it reads the physical keys at that moment instead of the
      // set passed with this event. It answers false once the hero is gone, no key set is
      // available or input is suspended, which ends a held slot even when its release was not
      // seen.
      auto stillHeld = [self, key] {
        auto alive = self.lock();
        if (!alive || !*alive) return false;
        const Character& c = **alive;
        const KeySet* held = c._controls().physicalKeys();
        return held && held->count(key) != 0 && !c._inputSuspended();
      };
      if (ports.actionBar) ports.actionBar->pressSlot(*slot, stillHeld);
      return true;
    }
  }
  if (event.isUp()) {
    if (auto slot = rules::hotbarSlotForKey(event.key)) {
      if (ports.actionBar) ports.actionBar->endSlot(*slot);
      return true;
    }
  }
  if (event.isDown() && event.key == engine::e2d::keys::space) return handleSpaceAction();
  if (event.isDown() && event.key == engine::e2d::LogicalKey::character('l')) {
    lootNearby();
    return true;
  }
  // Press, repeat and release all go to the hold handler, which needs the three to tell a tap from
  // a hold. This is why the check stands before the one that turns releases and repeats away.
  if (rules::isPullLootKey(event.key)) {
    if (!canUsePullLootHold()) return false;
    LootFilterHoldHandler& hold = _lootHoldHandler();
    if (event.isDown()) hold.onPressDown();
    else if (event.isRepeat()) hold.onPressHeld();
    else hold.onPressUp();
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
    // Each axis beyond 0.5 counts as a full step, so (0.8, 0.3) becomes (1, 0) and (0.7, 0.7)
    // becomes the diagonal (1, 1). For (0.3, -0.4) both come out 0, and the larger axis below
    // makes it (0, -1).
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
  // A centred stick means release: the look-ahead is trimmed rather than the whole movement
  // cancelled, unlike in `stopHeldWalk`.
  _joystickWalkDirection.reset();
  trimWalkLookahead();
}

void Character::stopHeldWalk() {
  _keyboardWalkDirection.reset();
  _joystickWalkDirection.reset();
  cancelMovement();
}

// Does nothing in a world without an intent submitter, so callers need not check for one.
void Character::_submit(std::shared_ptr<SimIntent> intent) const {
  if (!_hasSubmitter()) return;
  worldManager->clientRuntime->submitIntent(intent);
}

void Character::lootNearby() {
  auto i = std::make_shared<PickupNearbyLootIntent>();
  i->actorId = "local";
  _submit(i);
}

// Looks for mana potions when asked for mana and for health potions otherwise. Empty slots and
// rows with a count of 0 are passed over.
bool Character::carriesPotion(rules::PotionKey kind) const {
  const items::PotionCarryKind wanted =
      kind == rules::PotionKey::mana ? items::PotionCarryKind::mana : items::PotionCarryKind::health;
  return std::any_of(inventory.items.begin(), inventory.items.end(), [&](const ItemPtr& item) {
    return item && item->count() > 0 && items::InventoryPotionPolicy::carryKindFor(item->classId) == wanted;
  });
}

void Character::lootPull() {
  // The pull takes the piles on the tiles beside the hero only: a press with
  // none shown there is told, not swallowed. The world still decides (what
  // it laid may not be shown yet).
  if (worldManager && worldManager->groundLootLayer &&
      !worldManager->groundLootLayer->anyWithin(gridPosition.x(), gridPosition.y(), kPullLootReach))
    _world().banner(std::string(kNothingToPullText));
  auto i = std::make_shared<PullLootIntent>();
  i->actorId = "local";
  _submit(i);
}

bool Character::_tapHitsWorldCreature(Vector2 p) const {
  // The left and top edges belong to the box, the right and bottom ones do not: a figure 16 wide
  // at x = 32 is hit at 47.9 but not at 48, so neighbouring boxes do not share an edge.
  auto inside = [&](const Creature& c) {
    return p.x >= c.position.x && p.x < c.position.x + c.size.x && p.y >= c.position.y &&
           p.y < c.position.y + c.size.y;
  };
  if (manager) {
    for (const auto& c : manager->members())
      if (c.get() != this && inside(*c)) return true;
  }
  // The target is tested on its own as well, which also covers one that is not among the manager's
  // members.
  const Creature* t = target();
  return t && inside(*t);
}

void Character::onTap(Vector2 p) {
  if (_leaping) return;
  CharacterSpellPort& spells = _spells();
  if (spells.tryGroundCast(*this, p)) return;
  // The cast to an integer cuts towards zero, so without the sign check a tap at x = -5 would
  // count as tile 0.
  if (p.x >= 0 && p.y >= 0 && _controls().tapGroundLoot(int64_t(p.x / 16), int64_t(p.y / 16))) return;
  // A tap on a creature keeps the automatic chase; a tap elsewhere is steering by hand and
  // switches it off.
  if (!_tapHitsWorldCreature(p)) _disableAutoFollowOnManualMove();
  _clearFollowPeer();
  functionQueue.clear();
  _dropClickRoute();
  // Tiles are 16 units wide, so the point (40, 70) lies on tile (2, 4).
  const TileXY t{int64_t(p.x / 16), int64_t(p.y / 16)};
  rules::TapFloor floor;
  floor.floorId = viewedFloorId().value_or(0);
  if (worldManager) {
    WorldManager* w = worldManager;
    floor.doorGid = [w](int64_t x, int64_t y) { return w->doorGidAt(x, y); };
    floor.stashGid = [w](int64_t x, int64_t y) { return w->stashGidAt(x, y); };
    floor.offerAltarGid = [w](int64_t x, int64_t y) { return w->offerAltairGidAt(x, y); };
    floor.summonAltarGid = [w](int64_t x, int64_t y) { return w->summonAltairGidAt(x, y); };
    floor.altars = w->world;
  }
  floor.signs = _world().signs();
  _queueTapActions(rules::resolveTap(floor, t), p);
}

engine::Future<void> Character::_walkThenWait(GridPosition tile, bool exactFirst, std::optional<TileXY> nearbyTarget) {
  // A hero already beside what it tapped (an altar, a stash) has no way to go.
  const GridPosition near = nearbyTarget ? GridPosition::fromXY(nearbyTarget->x, nearbyTarget->y) : tile;
  // The larger of the two axis distances decides, so diagonal neighbours count as beside: from
  // (10, 10) the tile (11, 9) gives 1 and no walk starts. With `exactFirst` the hero must stand on
  // the tile itself, so this shortcut is skipped.
  if (!exactFirst && std::max(std::abs(gridPosition.x() - near.x()), std::abs(gridPosition.y() - near.y())) <= 1)
    return waitForCharacterToStopMoving();
  // A tap that finds no way there says so: a silent click reads as a dead mouse.
  if (!clickMoveTo(tile, 3, exactFirst, std::nullopt, true, nearbyTarget)) _world().banner(std::string(kNoRouteText));
  // Returned even when no route was found, so the actions queued after this one still get their
  // turn.
  return waitForCharacterToStopMoving();
}

// Fills the queue for one tap and starts it at the end. The actions run later, so they capture the
// tile and floor by value as they were at the tap. `onTap` has emptied the queue beforehand, so no
// actions of an earlier tap are mixed in.
void Character::_queueTapActions(const rules::TapMeaning& m, Vector2 tapPoint) {
  const GridPosition tile = GridPosition::fromXY(m.tile.x, m.tile.y);
  const int64_t floorId = viewedFloorId().value_or(0);
  switch (m.kind) {
    case rules::TapMeaningKind::door:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, true, std::nullopt); });
      break;
    case rules::TapMeaningKind::stash:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, false, std::nullopt); });
      functionQueue.enqueue([this, tile, floorId] { _controls().openStash(floorId, tile.x(), tile.y()); });
      break;
    case rules::TapMeaningKind::offerAltar:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, false, std::nullopt); });
      functionQueue.enqueue([this, tile] { _controls().openOfferAltar(tile.x(), tile.y()); });
      break;
    case rules::TapMeaningKind::summonAltar:
      functionQueue.enqueue([this, tile] { return _walkThenWait(tile, false, std::nullopt); });
      functionQueue.enqueue([this, tile] { _controls().openSummonAltar(tile.x(), tile.y()); });
      break;
    case rules::TapMeaningKind::sign: {
      // Copied because the queued actions outlive `m`, which is only borrowed for this call.
      const MapSign sign = *m.sign;
      if (!SignFacingRules::isPlayerAdjacent(sign.x, sign.y, gridPosition.x(), gridPosition.y())) {
        // The walk heads for the tile the sign is read from, while the sign's own tile is passed
        // as the nearby target.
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

void Character::_updateStanceVisuals() {
  // Compares this frame's mask with the last one. Swapping the arguments of `stancesStarted` gives
  // the stances that ended: from 3 (bits 0 and 1) to 6 (bits 1 and 2), bit 2 started, bit 0 ended
  // and bit 1 is left alone.
  const int mask = stanceMask(*this);
  if (mask == _stanceMask) return;
  // A change while unmounted is stored and plays and tells nothing later.
  if (isMounted()) {
    const bool bark = _world().barkSkin();
    for (Stance s : stancesStarted(_stanceMask, mask)) startStance(*this, s, bark);
    // The others see a started stance until its end mark: switched on, it
    // has no length of its own, so it goes out as an hour.
    RemoteFollowFx::Send on;
    on.seconds = 3600;
    // Bark skin travels as a single point value of 1, so the other players can be shown the same
    // variant as the hero.
    if (bark) on.points = {1.0};
    RemoteFollowFx::Send off;
    off.end = true;
    for (Stance s : stancesStarted(_stanceMask, mask)) _sendFollowFx(RemoteFollowFx::stanceKind(s), on);
    for (Stance s : stancesStarted(mask, _stanceMask)) _sendFollowFx(RemoteFollowFx::stanceKind(s), off);
  }
  _stanceMask = mask;
}

bool Character::isEotActive(int64_t spellId) const {
  using namespace spell_ids;
  switch (spellId) {
    case kMagicShield: return magicShieldActive;
    case kStalk: return stalkActive;
    case kDenyDeath: return denyDeathActive;
    case kPerseverance: return perseveranceActive;
    case kStoneSkin: return stoneSkinActive;
    case kExtraction: return extractionActive;
    case kDoubleHit: return doubleHitActive;
    case kFinalTrap: return finalTrapActive;
    case kBloodAura: return bloodAuraRemainingSeconds > 0;
    // Any other id is compared with the running haste. An empty optional equals no number, so
    // without a haste the answer is false.
    default: return hasteSpellId == spellId;
  }
}

std::optional<std::string> Character::nameplateGuildTag() const { return ownGuildTag(); }

}  // namespace vorthune
