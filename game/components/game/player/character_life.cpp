// The hero's death and return to life, and its money and bag. The hero is
// never removed from the world by dying; it lies where it fell until it
// respawns or the simulation revives it.
#include <algorithm>

#include "components/game/items/gold_pile.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/ground_loot_projection.h"
#include "components/game/items/inventory_sync.h"
#include "components/game/player/character_quests.h"
#include "imports/item_balance.h"
#include "sim/items/bag_rules.h"
#include "components/game/player/character.h"
#include "components/game/animation/enemy_pull_slide.h"
#include "components/game/sfx/glow_port.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/player/player_death.h"
#include "components/game/items/item.h"
#include "sim/protocol/intent_shop.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/world_sales.h"

namespace vorthune {

// The guard on _dead lets each death run once, so a second lethal hit changes neither the recorded
// tile nor the killer reported. Without a killer the hero itself is passed to heroFell.
void Character::beginDeath(Creature* killer) {
  if (_dead) return;
  cancelMovement();
  // Must come before _deathTile is read: a broken leap puts the hero back on its take-off tile,
  // and that is the tile a denied death later revives it on.
  _cancelLeap();
  _deniableDeath = true;
  _deathFloorId = viewedFloorId();
  _deathTile = gridPosition;
  _dead = true;
  hitPoints = 0;
  denyDeathImmunitySeconds = 0;
  _dropTargetInputAndBuffs();
  const int64_t floor = _deathFloorId.value_or(0);
  if (showsDeadBodyOn(floor)) spawnBloodStain();
  // _returnToLife sets the priority back to 0.
  setPriority(-10);
  _pushLight();
  playerDeath().markDead();
  notifyEquipmentUI();
  _world().heroFell(killer ? *killer : *this);
}

void Character::finishDeath() { _deathFinished = true; }

// ---- leap and hop -------------------------------------------------------------------------

void Character::startLeap(std::optional<int64_t> faceTowardX, GridPosition fromTile, std::function<void()> onLanded,
                          GridPosition toTile) {
  // Only the drawn position moves during the flight. The grid tile stays as it is until
  // _finishLeap commits the landing tile, so tile checks made in between do not see the target.
  cancelMovement();
  _leaping = true;
  _leapElapsed = 0;
  _leapFromTile = fromTile;
  _leapToTile = toTile;
  _leapFromPixel = fromTile.absPos();
  _leapToPixel = toTile.absPos();
  _onLeapLanded = std::move(onLanded);
  _leapLift = 0;
  // The hero turns only left or right; a target in its own column leaves the facing as it was.
  if (faceTowardX && *faceTowardX != fromTile.x())
    setDirection(GridPosition::fromXY(*faceTowardX > fromTile.x() ? 1 : -1, 0));
  position = _leapFromPixel;
  if (GlowSpawners* glows = GlowGate::forSpellFx(manager ? manager->glows : nullptr))
    glows->leap(_leapFromPixel + engine::e2d::Vector2{8, 8}, _leapToPixel + engine::e2d::Vector2{8, 8}, false);
}

// A hop is a leap whose start and end are the same tile. _hopping makes _tickLeap use the hop's
// own duration and height, and _finishLeap skip the tile change.
void Character::startHop(std::function<void()> onLanded) {
  cancelMovement();
  _leaping = _hopping = true;
  _leapElapsed = 0;
  _leapFromTile = _leapToTile = gridPosition;
  _leapFromPixel = _leapToPixel = gridPosition.absPos();
  _onLeapLanded = std::move(onLanded);
  _leapLift = 0;
  position = _leapFromPixel;
  if (GlowSpawners* glows = GlowGate::forSpellFx(manager ? manager->glows : nullptr))
    glows->skillBurst(_leapFromPixel + engine::e2d::Vector2{8, 8}, SkillBurstKind::slamWindup, 16);
}

void Character::_tickLeap(double dt) {
  if (!_leaping) return;
  // Dying in the air drops the landing callback, so its effect does not happen.
  if (dying()) {
    _cancelLeap();
    return;
  }
  if (_hopping) dt = GroundSlamPresentation::cappedTickDt(dt);
  _leapElapsed += dt;
  if (_hopping) {
    const double p = std::clamp(_leapElapsed / kHopSeconds, 0.0, 1.0);
    position = _leapFromPixel;
    // A parabola that is 0 at both ends and reaches the peak halfway: p = 0.25 gives three
    // quarters of kHopPeak, p = 0.5 all of it. The clamp on p keeps a long frame from pushing the
    // lift below zero.
    _leapLift = 4 * kHopPeak * p * (1 - p);
    if (_leapElapsed >= kHopSeconds) _finishLeap();
    return;
  }
  const double p = std::clamp(_leapElapsed / kLeapSeconds, 0.0, 1.0);
  // The ground position moves in a straight line at even speed; the height is kept apart in
  // _leapLift.
  position = _leapFromPixel + (_leapToPixel - _leapFromPixel) * p;
  _leapLift = 4 * kLeapPeak * p * (1 - p);
  if (_leapElapsed >= kLeapSeconds) _finishLeap();
}

// Ends a leap or hop that ran its full time. A leap commits its landing tile here, while a hop
// only restores its pixel position because its tile never changed.
void Character::_finishLeap() {
  if (!_leaping) return;
  const bool hop = _hopping;
  _leaping = _hopping = false;
  _leapLift = 0;
  if (_leapToTile) {
    if (hop)
      position = _leapFromPixel;
    else
      setGridPositionAndWorldPosition(*_leapToTile, _leapToPixel);
  }
  // The callback is moved to a local and runs last, when all leap state is cleared. It may
  // therefore start another leap at once without having its new state wiped.
  std::function<void()> landed = std::move(_onLeapLanded);
  _onLeapLanded = nullptr;
  _leapFromTile.reset();
  _leapToTile.reset();
  if (landed) landed();
}

// Breaks off a leap without calling the landing callback. A leap between two tiles returns to the
// take-off tile; a hop is already standing on its own.
void Character::_cancelLeap() {
  if (!_leaping) return;
  _leaping = _hopping = false;
  _leapLift = 0;
  if (_leapFromTile && _leapToTile && !(*_leapFromTile == *_leapToTile))
    setGridPositionAndWorldPosition(*_leapFromTile, _leapFromPixel);
  _onLeapLanded = nullptr;
  _leapFromTile.reset();
  _leapToTile.reset();
}

// Dying and coming back both start from a clean slate: no target, no
// pending input, no crowd control and no running buff.
void Character::_dropTargetInputAndBuffs() {
  // Run on death and again on return, so a target, an input or a buff picked up while lying dead
  // does not carry over into the new life.
  setTarget(nullptr);
  _clearFollowPeer();
  clearDenyDeath();
  _keyboardWalkDirection.reset();
  _joystickWalkDirection.reset();
  functionQueue.clear();
  _clickRoute.reset();
  clearCrowdControl();
  clearBleeding();
  clearHaste();
  clearMagicShield();
  clearStalk();
  clearPerseverance();
  clearStoneSkin();
  clearExtraction();
}

// The shared end of each way back to life. Callers clear the death state and set hit points and
// mana first, so the light, equipment and progress updates below run for a living hero.
void Character::_returnToLife(int64_t x, int64_t y) {
  _dropTargetInputAndBuffs();
  cancelMovement();
  const GridPosition t = GridPosition::fromXY(x, y);
  setGridPositionAndWorldPosition(t, t.absPos());
  setPriority(0);
  _pushLight();
  onEquipmentChange();
  _publishProgress();
}

void Character::respawn() {
  // The world is asked first. Only when it does not take the request does the hero respawn
  // locally, at tile (10, 10).
  if (!_world().requestRespawn()) respawnAt(10, 10);
}

void Character::_clearDeathState() {
  _deniableDeath = false;
  _deathTile.reset();
  _deathFloorId.reset();
  _dead = false;
  _deathFinished = false;
}

// Returns with full hit points and mana, unlike reviveFromAuthority, which takes the values it is
// given.
void Character::respawnAt(int64_t x, int64_t y) {
  _clearDeathState();
  hitPoints = maxHitPoints;
  mana = maxMana;
  _returnToLife(x, y);
  playerDeath().clear();
}

void Character::reviveFromAuthority(int64_t hp, int64_t manaNow, int64_t maxHp, int64_t maxManaNow, int64_t tileX,
                                    int64_t tileY) {
  _clearDeathState();
  // The maximum is set first because the current value is clamped to it: 150 hit points with a
  // maximum of 120 become 120. A maximum of 0 or less becomes 1, which keeps the clamp range
  // valid.
  maxHitPoints = maxHp > 0 ? maxHp : 1;
  hitPoints = std::clamp<int64_t>(hp, 0, maxHitPoints);
  // A mana maximum of 0 or less counts as not given, and the hero keeps its own.
  if (maxManaNow > 0) maxMana = maxManaNow;
  mana = std::clamp<int64_t>(manaNow, 0, maxMana);
  _returnToLife(tileX, tileY);
  playerDeath().clear();
  if (const auto& notice = playerRevivedNotice()) notice(rebirths);
}

// Revives the hero where it fell. It needs the tile stored by beginDeath, and since the death
// state is cleared here, a second call for the same death does nothing.
void Character::reviveFromDenyDeath() {
  if (!_dead || !_deniableDeath || !_deathTile) return;
  // Copied because _clearDeathState resets _deathTile before the tile is used.
  const GridPosition spot = *_deathTile;
  _clearDeathState();
  hitPoints = maxHitPoints;
  mana = maxMana;
  // These three are not covered by _dropTargetInputAndBuffs, so they are ended here.
  cancelSpellChannel();
  clearGreatLight();
  clearBloodAura();
  _returnToLife(spot.x(), spot.y());
  playerDeath().clear();
  _world().notifyEquipmentUI();
}

// ---- money --------------------------------------------------------------------------------

void Character::addGold(int64_t amount) {
  if (amount > 0) gold += amount;
}

// The balance grows by the coins' worth, while the floating number gets the coin count: 3 coins of
// a metal worth 100 gold each add 300 and float a 3.
void Character::pickupCurrency(int64_t amount, CurrencyMetal metal) {
  if (amount <= 0) return;
  gold += amount * coinUnitGold(metal);
  goldGainAnimations.emplace_back(amount, position + size / 2, metal);
}

void Character::showJewelPickup(int64_t count, int64_t itemClassId) {
  // Only the two jewel classes float a number.
  if (!CurrencyPickupHudColors::forJewel(itemClassId, count)) return;
  goldGainAnimations.push_back(GoldGainAnimation::jewel(position + size / 2, count, itemClassId));
}

// Lists the healing items as (count, class id) pairs, one per bag row, so a class held in two
// stacks appears twice. The potion limit in applyQuestReward and buyShopCart is checked against
// these rows.
std::vector<std::pair<int64_t, int64_t>> Character::carriedPotionRows() const {
  std::vector<std::pair<int64_t, int64_t>> rows;
  for (const ItemPtr& item : inventory.items) {
    if (!item) continue;
    const ItemBalanceEntry* e = ItemBalanceData::entryFor(item->classId);
    if (e && e->kind == ItemKind::healing) rows.emplace_back(item->count(), item->classId);
  }
  return rows;
}

namespace {
CharacterQuestPort& characterQuests(const Character& hero) {
  return hero.ports.quests ? *hero.ports.quests : localCharacterQuests();
}
}  // namespace

bool Character::acceptQuest(const std::string& questId) { return characterQuests(*this).acceptQuest(*this, questId); }
std::optional<std::string> Character::turnInQuest(const std::string& questId) {
  return characterQuests(*this).turnInQuest(*this, questId);
}
bool Character::cancelQuest(const std::string& questId) { return characterQuests(*this).cancelQuest(*this, questId); }

// The potion limit is tested before anything changes, so false means that neither experience,
// gold, bag nor quest log was touched.
bool Character::applyQuestReward(const QuestRewardEvent& reward) {
  items::InventoryPotionPolicy::GrantMap counts;
  // Lines of one class are added up: two lines of 3 potions are checked as 6.
  for (const ShopPurchaseLine& line : reward.items)
    if (line.itemClassId >= 1 && line.count >= 1) counts[line.itemClassId] += line.count;
  if (!items::InventoryPotionPolicy::canGrantClassCounts(carriedPotionRows(), counts)) return false;
  // Takes the new total of experience, not the gain.
  applyProgression(experience + reward.gainedExperience);
  if (reward.gainedGold > 0) gold += reward.gainedGold;
  for (const ShopPurchaseLine& line : reward.items) {
    if (line.itemClassId < 1 || line.count < 1) continue;
    ItemFactory::Options o;
    o.count = line.count;
    if (line.attackElement) o.attackElement = damage_element::fromName(*line.attackElement);
    ItemPtr item = ItemFactory::create(line.itemClassId, false, o);
    // The authority's instance id; the built item keeps its own level and tier.
    if (item)
      applyItemFieldsFromAuthoritySnapshot(*item, line.count, item->enhanceLevel, line.itemInstanceId,
                                           item->materialTier, item->wearRemainingSeconds, item->appliedShardClassIds,
                                           item->craft());
    // A full bag drops what it cannot take.
    if (item) inventory.addItem(item);
  }
  const QuestBalanceEntry* q = QuestCatalog::questById(reward.questId);
  const QuestProgress old = quest_rules::entryIn(questLog, reward.questId).value_or(QuestProgress{});
  // A quest that has a state after its turn-in keeps an entry with that state. One without, or one
  // missing from the catalogue, leaves the log.
  const std::optional<QuestProgress> after = q ? old.afterTurnIn(*q) : std::nullopt;
  if (after) questLog.set(reward.questId, QuestProgressEntry(after->toJson()));
  else questLog.erase(reward.questId);
  return true;
}

// Buys all or nothing. Price, gold, potion limit and bag space are checked before the first item
// is added, and the gold is taken only after the last one went in.
bool Character::buyShopCart(const std::vector<std::pair<int64_t, int64_t>>& cart,
                            const std::vector<ShopOffer>& offers) {
  // Beside a simulation the shop panel sends the purchase itself.
  if (cart.empty() || !clientAppliesLocalCombatOutcome()) return false;
  // Holds one pointer per unit bought, so a quantity of 3 adds the same offer three times. The
  // pointers lead into offers, which must not change while they are used.
  std::vector<const ShopOffer*> units;
  int64_t cost = 0;
  for (const auto& [itemId, quantity] : cart) {
    if (quantity <= 0) continue;
    auto offer = std::find_if(offers.begin(), offers.end(), [&](const ShopOffer& o) { return o.itemId == itemId; });
    if (offer == offers.end()) return false;
    // Clamped: a huge quantity must not wrap the price into something cheap.
    if (quantity > 100000 || offer->price < 0) return false;
    cost += offer->price * quantity;
    for (int64_t i = 0; i < quantity; ++i) units.push_back(&*offer);
  }
  // A cart whose quantities are all 0 or less ends up without units and is refused here.
  if (units.empty() || gold < cost) return false;
  items::InventoryPotionPolicy::GrantMap counts;
  // A unit may hold several pieces: an offer of 10 bought twice counts as 20.
  for (const ShopOffer* u : units) counts[u->itemId] += u->count;
  if (!items::InventoryPotionPolicy::canGrantClassCounts(carriedPotionRows(), counts)) return false;
  auto stackingKind = [](int64_t id) {
    const std::optional<ItemKind> k = ItemBalanceData::kindFor(id);
    return k && (*k == ItemKind::healing || *k == ItemKind::ammo || *k == ItemKind::scroll || *k == ItemKind::rune);
  };
  // Counts the new rows the purchase needs. A stacking class already in the bag needs none, a new
  // one needs a single row however many units are bought, and anything else needs one per unit.
  // Two units of a held scroll, three of a new potion and two swords need 0 + 1 + 2 = 3 rows.
  std::vector<int64_t> held;
  for (const ItemPtr& item : inventory.items)
    if (item && item->stacks()) held.push_back(item->classId);
  int64_t needed = 0;
  for (const ShopOffer* u : units) {
    const bool stacking = stackingKind(u->itemId);
    if (stacking && std::find(held.begin(), held.end(), u->itemId) != held.end()) continue;
    ++needed;
    if (stacking) held.push_back(u->itemId);
  }
  // With a capacity of 20 and 18 rows used, a purchase needing 3 rows is refused.
  if (inventory.capacity - int64_t(inventory.items.size()) < needed) return false;
  // What the bag held, to put back should it refuse a unit after all.
  const std::vector<ItemPtr> before = inventory.items;
  // The rows are shared pointers, so a unit merged into an existing stack changes that very item.
  // Putting the old list back would not undo this, so the counts are kept as well.
  std::vector<int64_t> beforeCounts;
  for (const ItemPtr& item : before) beforeCounts.push_back(item ? item->count() : 0);
  for (const ShopOffer* u : units) {
    ItemFactory::Options o;
    o.count = u->count;
    if (!inventory.addItem(ItemFactory::create(u->itemId, false, o))) {
      inventory.items = before;
      for (size_t i = 0; i < before.size(); ++i)
        if (before[i]) before[i]->setCount(beforeCounts[i]);
      return false;
    }
  }
  gold -= cost;
  return true;
}

}  // namespace vorthune

// ==== selling ================================================================
// Selling from the bag. With a simulation the hero only asks: the sale
// intent names the row by index, instance id and class, and the simulation
// prices it, removes what it sold and reports the gold. Without one the hero
// sells by the same price rules itself.

namespace vorthune {

namespace {

// The row as the price rules read it: the same row the simulation prices.
shop_sell::WholeItem characterShopWholeItem(const Item& item) {
  return shop_sell::wholeItemOf(headlessInventoryEntryFromItem(item));
}

}  // namespace

// With a remote session, true means only that the request was sent, not that anything was sold. An
// empty or out-of-range slot is still submitted, but without an instance id or class.
bool Character::_submitSale(int64_t slot, bool sellAll) {
  const ItemPtr before = slot >= 0 && slot < int64_t(inventory.items.size()) ? inventory.items[size_t(slot)] : nullptr;
  const int64_t goldBefore = gold;
  auto intent = std::make_shared<SellInventorySlotIntent>();
  intent->actorId = "local";
  intent->inventoryIndex = slot;
  intent->sellAll = sellAll;
  if (before) {
    intent->itemInstanceId = before->instanceId;
    intent->itemClassId = before->classId;
  }
  _submit(intent);
  // A remote world answers later; the local one has already applied its
  // events, so an unchanged row and balance mean nothing was sold.
  if (_world().remoteSessionConnected()) return true;
  const ItemPtr now = slot >= 0 && slot < int64_t(inventory.items.size()) ? inventory.items[size_t(slot)] : nullptr;
  // Selling one unit of a stack leaves the same item in the row, so the gold is compared too: same
  // item and no more gold means no sale, same item and more gold means part of the stack was sold.
  return !(now == before && gold <= goldBefore);
}

// Without a submitter, classes sold by unit lose one piece per call and any other row is sold
// whole. Gold is added only after the piece or row has left the bag, so a refused removal pays
// nothing.
bool Character::sellInventorySlot(int64_t slot) {
  if (_hasSubmitter()) return _submitSale(slot, false);
  if (slot < 0 || slot >= int64_t(inventory.items.size()) || !inventory.items[size_t(slot)]) return false;
  const ItemPtr item = inventory.items[size_t(slot)];
  if (shop_sell::sellsAsUnit(item->classId)) {
    const int64_t price = shop_sell::unitPrice(item->classId, shop_sell::groupOf(item->classId));
    if (price < 1 || item->count() < 1) return false;
    // The last piece takes the row with it, so no stack of 0 stays in the bag.
    if (item->count() <= 1) {
      if (!inventory.removeItemAt(slot)) return false;
    } else {
      item->setCount(item->count() - 1);
    }
    addGold(price);
    notifyEquipmentUI();
    return true;
  }
  const int64_t price = shop_sell::itemPrice(characterShopWholeItem(*item));
  // An item the price rules value at nothing cannot be sold and stays in the bag.
  if (price <= 0) return false;
  if (!inventory.removeItemAt(slot)) return false;
  addGold(price);
  notifyEquipmentUI();
  return true;
}

bool Character::sellAllInInventorySlot(int64_t slot) {
  if (_hasSubmitter()) return _submitSale(slot, true);
  if (slot < 0 || slot >= int64_t(inventory.items.size()) || !inventory.items[size_t(slot)]) return false;
  const ItemPtr stack = inventory.items[size_t(slot)];
  // Potions, arrows, runes, dungeon and rank scrolls sell as a whole stack; any
  // other row (gems and enhance scrolls included) one unit per request.
  const Item* s = stack.get();
  const bool wholeStack = dynamic_cast<const HealingItem*>(s) || dynamic_cast<const Ammunition*>(s) ||
                          dynamic_cast<const ElementalRune*>(s) || dynamic_cast<const DungeonScroll*>(s) ||
                          dynamic_cast<const RankRevealScroll*>(s);
  if (!wholeStack) return sellInventorySlot(slot);
  bool sold = false;
  // Sells through sellInventorySlot until the stack is gone or a sale is refused. Once the last
  // piece is sold another row may stand at this index; comparing with the original item keeps the
  // loop from selling that one too.
  while (slot < int64_t(inventory.items.size()) && inventory.items[size_t(slot)] == stack && sellInventorySlot(slot))
    sold = true;
  // True as soon as one sale succeeded, even if a later one was refused.
  return sold;
}

}  // namespace vorthune
