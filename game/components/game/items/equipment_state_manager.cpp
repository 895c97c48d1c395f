/*
 * Bag and gear actions from the panels take one of two paths here. When the bound world has a
 * runtime, an action fills one intent and submits it, and the bag and gear are left for the
 * world's events to change. Without a runtime, the same methods edit the local Inventory and
 * Equipment, push overflow to the ground and then tell the listeners. initState must bind a world
 * and a character first, since the accessors the methods go through throw otherwise. The optional
 * ports supply banners, clock, random draws, runes and dungeon openings, and notifyUI also settles
 * the one bag click still waiting for its result.
 */
#include "components/game/items/equipment_state_manager.h"

#include <algorithm>
#include <cmath>

#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/map/world_manager.h"
#include "components/game/bridge_ports.h"
#include "components/game/scheduler/world_states.h"
#include "sim/forge/forge_crafting.h"
#include "sim/items/item_row.h"
#include "sim/items/pets.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/intents.h"
#include "sim/quests/lore_catalog.h"
#include "sim/spells/spell_access.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/client_runtime.h"

namespace vorthune {

EquipmentStateManager& equipmentStateManager() {
  static const WorldStateSlot<EquipmentStateManager> slot;
  return slot.get();
}

// ---- binding --------------------------------------------------------------------------------

namespace {

// Forwards each call to the bridge's character and copies nothing, so changes made through it land
// on the character itself. It holds only a reference: the character must stay alive until clear()
// or another initState replaces this holder.
class BridgeInventoryHolder final : public InventoryHolder {
 public:
  explicit BridgeInventoryHolder(BridgeCharacter& c) : _c(c) {}
  Inventory& inventory() override { return _c.inventory(); }
  Equipment& equipment() override { return _c.equipment(); }
  std::optional<std::string> hunterClassId() const override { return _c.hunterClassId(); }
  void onEquipmentChange() override { _c.onEquipmentChange(); }
  double worldX() const override { return _c.worldX(); }
  double worldY() const override { return _c.worldY(); }
  int64_t gold() const override { return _c.gold(); }
  int64_t vyreCoins() const override { return _c.vyreCoins(); }

 private:
  BridgeCharacter& _c;
};

}  // namespace

// Both pointers are set before worldReady turns true, so a listener woken by it can call
// character() and worldManager() without a throw.
void EquipmentStateManager::initState(WorldManager& worldManager, InventoryHolder& character) {
  _worldManager = &worldManager;
  _character = &character;
  // The bridge overload passes its own adapter in as `character`, and that one must survive. An
  // adapter left from an earlier binding is dropped when some other holder takes over.
  if (_bridgeHolder && _bridgeHolder.get() != &character) _bridgeHolder.reset();
  worldReady.setValue(true);
  notifyUI();
}

// The reference is taken before the unique_ptr moves. Moving the pointer does not move the
// adapter, so `h` stays valid. The assignment destroys an older adapter that _character may still
// point to, which is why the other initState has to follow at once.
void EquipmentStateManager::initState(WorldManager& worldManager, BridgeCharacter& character) {
  auto holder = std::make_unique<BridgeInventoryHolder>(character);
  InventoryHolder& h = *holder;
  _bridgeHolder = std::move(holder);
  initState(worldManager, h);
}

// The raw pointer is nulled before the adapter it may point into is destroyed. The closing
// notifyUI works unbound, because tellAnsweredClick returns early without a character and a world.
// Ports and the HUD view are not touched.
void EquipmentStateManager::clear() {
  _character = nullptr;
  _bridgeHolder.reset();
  _worldManager = nullptr;
  worldReady.setValue(false);
  notifyUI();
}

void EquipmentStateManager::setHudCharacter(std::optional<LocalCharacterView> view) {
  if (view == _hudCharacter) return;
  // Must be worked out before the move below overwrites the old view. Going from none to a view,
  // or back, counts as a presence change; a change of hit points alone does not.
  const bool presence = view.has_value() != _hudCharacter.has_value();
  _hudCharacter = std::move(view);
  vitalsNotifier.notifyListeners();
  if (presence) hudCharacterPresence.notifyListeners();
}

// Throws rather than returning null, so methods that start with this call need a bound world. Code
// that may run unbound tests _character or bound() instead.
InventoryHolder& EquipmentStateManager::character() const {
  if (!_character) throw std::logic_error("EquipmentStateManager.character used before world init");
  return *_character;
}

WorldManager& EquipmentStateManager::worldManager() const {
  if (!_worldManager) throw std::logic_error("EquipmentStateManager.worldManager used before world init");
  return *_worldManager;
}

void EquipmentStateManager::tellWhenTheWorldAnswers(const ItemPtr& item, int64_t before, std::string done) {
  if (!item) return;
  // The item is held weakly, so waiting does not keep a used-up item alive. `before` is the count
  // from before the click: if the bag held 5 and already holds 4, the call below shows the banner
  // at once.
  _awaitedClick = AwaitedClick{item, item->instanceId, before, std::move(done), nowMicros()};
  // Without a world to ask, the bag changed already.
  tellAnsweredClick();
}

// Runs on each notifyUI, so a refresh of the bag is what brings the answer to light. With nothing
// waiting or no bound world it does nothing.
void EquipmentStateManager::tellAnsweredClick() {
  if (!_awaitedClick || !bound()) return;
  const AwaitedClick& a = *_awaitedClick;
  const ItemPtr held = a.item.lock();
  const Item* still = nullptr;
  for (const ItemPtr& i : character().inventory().items) {
    if (!i) continue;
    // The world's answer rebuilds the bag: the same item comes back under
    // its instance id, not always as the same object.
    if (i == held || (a.instanceId && i->instanceId == a.instanceId)) still = i.get();
  }
  // With 10 before the click, finding 9 or no such item at all counts as done. Finding 10 or more
  // keeps the click waiting.
  if (!still || still->count() < a.count) {
    // `a` refers to the value inside _awaitedClick, so the text is copied out before reset()
    // destroys it.
    const std::string done = a.done;
    _awaitedClick.reset();
    showBanner(done, std::chrono::milliseconds(2500));
  } else if (nowMicros() - a.sentAt > std::chrono::seconds(5)) {
    // No timer drives this: the five seconds are only compared when a later refresh comes by, and
    // the click is then dropped without a banner.
    _awaitedClick.reset();
  }
}

// The waiting click is settled first, then all four notifiers fire. The two narrower methods below
// skip the click check, so a change to the bag has to go through this one.
void EquipmentStateManager::notifyUI() {
  tellAnsweredClick();
  notifier.notify();
  inventoryNotifier.notify();
  vitalsNotifier.notify();
  statusNotifier.notify();
}
void EquipmentStateManager::notifyVitals() {
  notifier.notify();
  vitalsNotifier.notify();
}
void EquipmentStateManager::notifyStatus() {
  notifier.notify();
  statusNotifier.notify();
}

// The result decides the path of an action: null means the local models are changed here. It goes
// through worldManager(), so it throws while unbound.
const ClientRuntime* EquipmentStateManager::runtime() const { return worldManager().clientRuntime.get(); }

std::string EquipmentStateManager::actingActorId() const {
  return submitIntentActorId(ports.world ? ports.world->actorId() : std::nullopt);
}

EquipWearer EquipmentStateManager::wearer() const { return EquipWearer{character().hunterClassId()}; }

// The first free loot tile near the character (its own tile first); the
// tile under it only while nothing lies there, since a second item there
// would push the first one out of the world.
bool EquipmentStateManager::placeOnGround(const ItemPtr& item) {
  if (!item) return false;
  InventoryHolder& c = character();
  WorldManager& w = worldManager();
  const engine::e2d::Vector2 at{c.worldX(), c.worldY()};
  if (w.putItemNearby(item, at)) return true;
  // Tiles are 16 units wide. floor keeps negative places on the right tile: x = 40 gives tile 2,
  // and x = -5 gives -1, where a plain cast would give 0.
  const auto tileX = static_cast<int64_t>(std::floor(at.x / 16)), tileY = static_cast<int64_t>(std::floor(at.y / 16));
  if (w.hasItemObjectAt(tileX, tileY)) return false;
  w.putItemOnGround(item, at);
  return true;
}

// An item leaving the gear that neither the bag nor the ground takes stays
// in the bag beyond its capacity: it is never lost.
void EquipmentStateManager::putOnGroundUnder(const ItemPtr& item) {
  // Does nothing more when the item is null or found a place on the ground.
  if (!item || placeOnGround(item)) return;
  item->onGround = false;
  // Appends to the list directly instead of calling addItem, which may refuse when the bag is
  // full.
  character().inventory().items.push_back(item);
}

void EquipmentStateManager::showBanner(const std::string& text, std::chrono::milliseconds d) const {
  if (ports.world) ports.world->banner(text, d);
}

// Only differences between these values matter here: the five-second wait of a bag click and the
// window for the tome's second read.
std::chrono::microseconds EquipmentStateManager::nowMicros() const {
  if (ports.world) return ports.world->now();
  return std::chrono::microseconds(engine::FramePacing::monotonicMicros());
}

// ---- moving ---------------------------------------------------------------------------------

ItemPtr EquipmentStateManager::getInventoryItem(int64_t position) const {
  return character().inventory().at(position);
}

void EquipmentStateManager::dropInventoryItem(int64_t position, std::optional<int64_t> count) {
  Inventory& bag = character().inventory();
  ItemPtr item = bag.at(position);
  if (!item) return;
  // Counting at least one keeps the clamp's bounds in order even for an item whose count is 0. For
  // a stack of 20, no count gives 20, a count of 0 gives 1 and a count of 50 gives 20.
  const int64_t have = std::max<int64_t>(1, item->count());
  const int64_t amount = std::clamp<int64_t>(count.value_or(have), 1, have);
  if (runtime()) {
    DropItemIntent i;
    i.actorId = actingActorId();
    i.itemClassId = item->classId;
    i.itemInstanceId = item->instanceId;
    i.inventoryIndex = position;
    i.count = amount;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return;
  }
  // Only the chosen amount leaves: the rest of the stack stays in the bag.
  ItemPtr dropped = item;
  // A partial drop makes a second item with the class, amount, enhance level and material tier of
  // the stack. It is placed before the stack shrinks, so a full ground leaves the stack whole:
  // dropping 5 of 20 first lays down 5, then sets the bag's stack to 15.
  if (amount < item->count()) {
    ItemFactory::Options o;
    o.count = amount;
    o.enhanceLevel = item->enhanceLevel;
    dropped = ItemFactory::create(item->classId, true, o);
    if (!dropped) return;
    dropped->materialTier = item->materialTier;
    if (!placeOnGround(dropped)) return;
    item->setCount(item->count() - amount);
  } else {
    if (!placeOnGround(dropped)) return;
    bag.removeItemAt(bag.indexOf(item.get()));
  }
  notifyUI();
}

// True means that the intent was sent or the local move was tried, not that the item is worn by
// now.
bool EquipmentStateManager::equipInventoryItem(int64_t position) {
  InventoryHolder& c = character();
  ItemPtr item = c.inventory().at(position);
  if (!item) return false;
  if (runtime()) {
    std::optional<int64_t> slot = c.equipment().destinedSlot(*item, false);
    const EquipWearer w = wearer();
    // Checked here as well, so an item with no slot or one the hero cannot wear is turned down
    // without sending anything.
    if (!slot || !c.equipment().canEquip(*slot, *item, &w)) return false;
    EquipItemIntent i;
    i.actorId = actingActorId();
    i.inventoryIndex = position;
    i.slotIndex = -2;  // the simulation picks the slot by its own rotation
    i.itemInstanceId = item->instanceId;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return true;
  }
  std::optional<int64_t> slot = c.equipment().destinedSlot(*item, true);
  if (!slot) return false;
  moveFromInventoryToEquipment(position, *slot);
  return true;
}

// Checks the slot first and leaves everything as it was when the item does not fit. Locally it is
// a swap: the item leaves the bag, what it replaces comes back.
void EquipmentStateManager::moveFromInventoryToEquipment(int64_t position, int64_t slot) {
  InventoryHolder& c = character();
  Inventory& bag = c.inventory();
  Equipment& gear = c.equipment();
  ItemPtr item = bag.at(position);
  const EquipWearer w = wearer();
  if (!item || !gear.canEquip(slot, *item, &w)) return;
  if (runtime()) {
    EquipItemIntent i;
    i.actorId = actingActorId();
    i.inventoryIndex = position;
    i.slotIndex = slot;
    i.itemInstanceId = item->instanceId;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return;
  }
  // Taken out before anything returns, so that the old item can have the freed place.
  bag.removeItemAt(position);
  ItemPtr old = gear.at(slot);
  // Ammunition of the class already worn joins the worn stack instead of replacing it. The bag's
  // item is gone by then, so nothing has to go back.
  if (old && dynamic_cast<Ammunition*>(old.get()) && dynamic_cast<Ammunition*>(item.get()) &&
      old->classId == item->classId) {
    old->mergeFrom(*item);
    c.onEquipmentChange();
    notifyUI();
    return;
  }
  gear.removeItem(slot);
  std::vector<ItemPtr> displaced;
  // addItem can refuse even now, and can push out items from other slots through `displaced`. On
  // refusal the old item is written straight back to its slot and the new one returned to its bag
  // position.
  if (!gear.addItem(slot, item, &displaced, &w)) {
    if (old) gear.slots[static_cast<size_t>(slot)] = old;
    bag.addItemAt(item, position);
    return;
  }
  std::vector<ItemPtr> back;
  if (old) back.push_back(old);
  // The old item goes first because index 0 below gets the position the new item left. With an
  // empty slot, the first displaced item gets it instead. The rest go wherever the bag has room,
  // and what it refuses goes to the ground.
  back.insert(back.end(), displaced.begin(), displaced.end());
  for (size_t k = 0; k < back.size(); ++k) {
    const bool kept = k == 0 ? bag.addItemAt(back[k], position) : bag.addItem(back[k]);
    if (!kept) putOnGroundUnder(back[k]);
  }
  c.onEquipmentChange();
  notifyUI();
}

// False means the slot was empty. True means the intent was sent or the item has left the slot,
// for the bag or, if the bag refused it, through putOnGroundUnder.
bool EquipmentStateManager::unequipEquipmentItem(int64_t slot) {
  InventoryHolder& c = character();
  if (!c.equipment().at(slot)) return false;
  if (runtime()) {
    UnequipItemIntent i;
    i.actorId = actingActorId();
    i.slotIndex = slot;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return true;
  }
  ItemPtr item = c.equipment().removeItem(slot);
  if (!c.inventory().addItem(item)) putOnGroundUnder(item);
  c.onEquipmentChange();
  notifyUI();
  return true;
}

// `position` matters only on the local path: the unequip intent carries just the slot, so the
// place in the bag is not passed on.
void EquipmentStateManager::moveFromEquipmentToInventory(int64_t slot, int64_t position) {
  InventoryHolder& c = character();
  if (runtime()) {
    if (!c.equipment().at(slot)) return;
    UnequipItemIntent i;
    i.actorId = actingActorId();
    i.slotIndex = slot;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return;
  }
  ItemPtr item = c.equipment().removeItem(slot);
  if (!item) return;
  if (!c.inventory().addItemAt(item, position)) putOnGroundUnder(item);
  c.onEquipmentChange();
}

void EquipmentStateManager::moveEquipmentItem(int64_t from, int64_t to) {
  InventoryHolder& c = character();
  if (runtime()) {
    MoveEquipmentIntent i;
    i.actorId = actingActorId();
    i.fromSlot = from;
    i.toSlot = to;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return;
  }
  const EquipWearer w = wearer();
  // An item returned here no longer has a slot after the move, so it must go to the bag or through
  // putOnGroundUnder, or it would be lost.
  if (ItemPtr out = c.equipment().moveItem(from, to, &w))
    if (!c.inventory().addItem(out)) putOnGroundUnder(out);
  c.onEquipmentChange();
}

void EquipmentStateManager::moveInventoryItem(const ItemPtr& item, int64_t from, int64_t to) {
  InventoryHolder& c = character();
  if (runtime()) {
    ReorderInventoryIntent i;
    i.actorId = actingActorId();
    i.fromIndex = from;
    i.toIndex = to;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return;
  }
  c.inventory().moveItem(item, from, to);
}

// The item is placed on the ground before it leaves its slot, the reverse of unequipping, so a
// failed drop has nothing to undo.
void EquipmentStateManager::dropEquipmentItem(int64_t slot) {
  InventoryHolder& c = character();
  ItemPtr item = c.equipment().at(slot);
  if (!item) return;
  if (runtime()) {
    DropEquippedItemIntent i;
    i.actorId = actingActorId();
    i.slotIndex = slot;
    i.itemClassId = item->classId;
    i.itemInstanceId = item->instanceId;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return;
  }
  if (!placeOnGround(item)) return;  // no room on the ground: it stays worn
  c.equipment().removeItem(slot);
  c.onEquipmentChange();
  notifyUI();
}

// ---- using ----------------------------------------------------------------------------------

bool EquipmentStateManager::arenaBlocksPotions() const {
  // Asked while no world is bound, this answers false instead of throwing.
  if (!_character) return false;
  return ports.world && ports.world->arenaBlocksPotions();
}

// A potion is held back only when everything it restores is full. One giving 50 health and 20 mana
// to a hero at 100/100 health and 10/80 mana passes, and at 80/80 mana it gets the message naming
// both. A potion with neither effect gives none, so it is not held back here.
std::optional<std::string> potionRestoresNothing(const HealingItem& potion, const LocalCharacterView& hero) {
  const bool healthFull = hero.hitPoints >= hero.maxHitPoints, manaFull = hero.mana >= hero.maxMana;
  const bool heals = potion.hp > 0, restoresMana = potion.mana > 0;
  if (!heals && !restoresMana) return std::nullopt;
  if ((heals && !healthFull) || (restoresMana && !manaFull)) return std::nullopt;
  if (heals && restoresMana) return "Your health and mana are full";
  return heals ? "Your health is full" : "Your mana is full";
}

// Tests go from fixed class ids to item types, and the first match decides. True means the use was
// accepted or started, which for a scroll or an intent is before its outcome is known; an item of
// no known kind gives false.
bool EquipmentStateManager::useInventoryItem(int64_t position) {
  InventoryHolder& c = character();
  Inventory& bag = c.inventory();
  ItemPtr item = bag.at(position);
  if (!item) return false;
  // A pattern is learnt by the forge and a heartborn chart is read, in every
  // way the game runs.
  if (ForgeCrafting::isRecipeItem(item->classId)) return learnForgeRecipe(position, *item);
  if (HeartbornCatalog::isChartItem(item->classId)) return readHeartbornChart(*item);
  if (item->classId == kUnlearningTomeClassId) return readUnlearningTome();
  if (auto* potion = dynamic_cast<HealingItem*>(item.get())) {
    // A running cooldown refuses silently, while the arena and a full hero are explained by a
    // banner.
    if (potionCooldown().remaining > 0) return false;
    if (arenaBlocksPotions()) {
      showBanner("Potions cannot be used in the arena");
      return false;
    }
    // The world keeps the potion of a hero it would restore nothing to and
    // says nothing: said here, a press is never lost in silence.
    if (auto full = _hudCharacter ? potionRestoresNothing(*potion, *_hudCharacter) : std::nullopt) {
      showBanner(*full);
      return false;
    }
    if (!runtime()) return true;
    UseHealingItemIntent i;
    i.actorId = actingActorId();
    i.itemClassId = item->classId;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return true;
  }
  if (dynamic_cast<RankRevealScroll*>(item.get())) {
    // No intent carries this use yet: the scroll is spent here in every mode.
    item->setCount(item->count() - 1);
    if (item->count() < 1) bag.removeItemAt(position);
    notifyUI();
    return true;
  }
  if (auto* rune = dynamic_cast<ElementalRune*>(item.get())) return useRune(position, *rune);
  if (auto* scroll = dynamic_cast<DungeonScroll*>(item.get())) {
    if (!ports.scrolls || !ports.scrolls->canOpen(scroll->dungeonClassId)) return false;
    // With a simulation the open intent names the scroll and the world spends
    // it (its bag comes back one scroll short); without one it is spent here
    // once the opening succeeded, found again by identity.
    std::weak_ptr<Item> weak = item;
    engine::Future<bool> opening = ports.scrolls->open(scroll->dungeonClassId, scroll->opensAtBoss, scroll->classId);
    // Read now, not in the callback: runtime() throws once the world is cleared, and the scroll
    // must be spent by the mode it was opened in.
    const bool worldSpends = runtime() != nullptr;
    // Captures the future itself so that its result can be read on completion. `this` is a plain
    // pointer, so the manager must outlive the opening.
    opening.onComplete([this, weak, opening, worldSpends] {
      if (opening.hasError() || !opening.get()) return;
      if (worldSpends) {
        if (inventoryPanel) inventoryPanel->closeInventory();
        return;
      }
      ItemPtr spent = weak.lock();
      // Tests _character directly because clear() may have run meanwhile, in which case
      // character() would throw. An item already down to zero is not spent again.
      if (!spent || !_character || spent->count() < 1) return;
      spent->setCount(spent->count() - 1);
      if (spent->count() < 1) {
        Inventory& bag = _character->inventory();
        bag.removeItemAt(bag.indexOf(spent.get()));
      }
      notifyUI();
      if (inventoryPanel) inventoryPanel->closeInventory();
    });
    return true;
  }
  return false;
}

bool EquipmentStateManager::useRune(int64_t position, ElementalRune& rune) {
  // Comes before the cooldown test, so the rune cooldown does not hold back a magic wall rune.
  if (RuneSpells::isMagicWallRune(rune.classId)) {
    const bool entered = ports.runes && ports.runes->useMagicWallRune(rune.classId);
    notifyUI();
    return entered;
  }
  if (runeCooldown().remaining > 0) return false;
  const std::string element(damage_element::name(rune.element));
  if (!runtime()) {
    // Local play: the missile hits here and one unit is spent.
    if (rune.count() < 1 || RuneSpells::isSpellRune(rune.classId)) return false;
    // The shot comes before the cooldown and the spending, so a missile that could not be fired
    // costs neither a unit nor a wait.
    if (!ports.runes || !ports.runes->fireMissile(element, true)) return false;
    runeCooldown().start();
    rune.setCount(rune.count() - 1);
    // `rune` stays valid after this removal because useInventoryItem still holds the shared
    // pointer to it.
    if (rune.count() < 1) character().inventory().removeItemAt(position);
    notifyUI();
    return true;
  }
  const std::optional<RuneCaster::Target> target = ports.runes ? ports.runes->target() : std::nullopt;
  // The intent names its target by entity id, so a target out of range or without an id stops the
  // use before the missile and the cooldown.
  if (!target || !target->inRange || !target->entityId) return false;
  // The missile shows at once; the damage and the spent unit come from the simulation.
  ports.runes->fireMissile(element, false);
  runeCooldown().start();
  UseRuneIntent i;
  i.actorId = actingActorId();
  i.itemClassId = rune.classId;
  i.entityId = target->entityId;
  i.element = element;
  runtime()->submitIntent(makeIntent(std::move(i)));
  notifyUI();
  return true;
}

// A recipe already known is refused first. Learning then needs both a valid instance id, which the
// intent dereferences, and a runtime; lacking either one leads to the same closing banner.
bool EquipmentStateManager::learnForgeRecipe(int64_t position, const Item& item) {
  if (ports.world && ports.world->knowsForgeRecipe(item.classId)) {
    showBanner("You already know this recipe");
    return false;
  }
  if (items::ItemInstanceIds::isValid(item.instanceId) && runtime()) {
    ForgeLearnRecipeIntent i;
    i.actorId = actingActorId();
    i.inventoryIndex = position;
    i.itemInstanceId = *item.instanceId;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return true;
  }
  showBanner("That recipe is still settling into your satchel");
  return false;
}

bool EquipmentStateManager::readHeartbornChart(const Item& item) {
  if (!runtime()) return false;
  ReadChartIntent i;
  i.actorId = actingActorId();
  i.itemClassId = item.classId;
  runtime()->submitIntent(makeIntent(std::move(i)));
  return true;
}

// Takes two reads. A first read at 0 s only shows the banner; a second at 4 s is within the
// six-second window and sends the intent, while one at 7 s counts as a new first read. Both return
// true.
bool EquipmentStateManager::readUnlearningTome() {
  if (!runtime()) return false;
  const auto now = nowMicros();
  if (!_lastTomePromptAt || now - *_lastTomePromptAt > kTomeConfirmWindow) {
    _lastTomePromptAt = now;
    showBanner("Read the tome again to unlearn every skill you have learned.", std::chrono::milliseconds(6000));
    return true;
  }
  // Forgotten once used, so a third read asks for confirmation again.
  _lastTomePromptAt.reset();
  UseUnlearningTomeIntent i;
  i.actorId = actingActorId();
  runtime()->submitIntent(makeIntent(std::move(i)));
  return true;
}

// The gem is named by its bag position and the target by the object itself, which may be in the
// bag or worn. With a runtime the result is `submitted`, and the roll's outcome is not known here.
EnhanceGemUseResult EquipmentStateManager::useEnhanceGemOnItem(const ItemPtr& target, int64_t gemPosition) {
  InventoryHolder& c = character();
  Inventory& bag = c.inventory();
  ItemPtr gem = bag.at(gemPosition);
  if (!gem || !target || !EnhanceGemRules::isGem(*gem)) return EnhanceGemUseResult::notApplicable;
  if (!EnhanceGemRules::accepts(*gem, *target)) return EnhanceGemUseResult::invalidTarget;
  // The dereference relies on the isGem test above.
  const std::string kind = *EnhanceGemRules::wireKind(*gem);
  if (runtime()) {
    EnhanceItemIntent i;
    i.actorId = actingActorId();
    i.gemInventoryIndex = gemPosition;
    if (int64_t at = bag.indexOf(target.get()); at >= 0) i.targetInventoryIndex = at;
    // Searched only when the bag did not hold the target, so the intent carries a bag index or a
    // gear slot, not both. The match is by object, not by class, so an identical item elsewhere is
    // not mistaken for it.
    for (int64_t s = 0; s < Equipment::kSlotCount && !i.targetInventoryIndex; ++s)
      if (c.equipment().at(s).get() == target.get()) {
        i.targetSlotIndex = s;
        break;
      }
    i.gemKind = kind;
    i.gemItemInstanceId = gem->instanceId;
    i.targetItemInstanceId = target->instanceId;
    runtime()->submitIntent(makeIntent(std::move(i)));
    return EnhanceGemUseResult::submitted;
  }
  // Local: the scroll rolls with the jewel-of-bless rule, the blessed gem
  // with its own, the god jewel is a sure +1.
  const std::shared_ptr<BagWorld> world = ports.world;
  // Holds its own shared pointer to the world port, so the draw works from the same port
  // throughout the roll.
  const weapon_upgrade::DoubleDraw draw = [world] { return world ? world->draw() : 0.0; };
  const int64_t before = weapon_upgrade::clampEnhance(target->enhanceLevel);
  EnhanceGemUseResult result;
  if (kind == "blessed") {
    const auto roll = weapon_upgrade::rollJewelOfBless(before, draw);
    target->enhanceLevel = roll.level;
    result = roll.success ? EnhanceGemUseResult::soulGemSuccess : EnhanceGemUseResult::soulGemFailure;
  } else if (kind == "soul") {
    const auto roll = weapon_upgrade::rollBlessedGem(before, draw);
    target->enhanceLevel = roll.level;
    result = roll.success ? EnhanceGemUseResult::blessedSuccess : EnhanceGemUseResult::blessedFailure;
  } else {
    // Clamped again after adding one, so the result cannot pass the allowed range.
    target->enhanceLevel = weapon_upgrade::clampEnhance(before + 1);
    result = EnhanceGemUseResult::godGemSuccess;
  }
  // The gem is spent whether or not the roll succeeded.
  gem->setCount(gem->count() - 1);
  if (gem->count() < 1) bag.removeItemAt(bag.indexOf(gem.get()));
  notifyUI();
  return result;
}

// Works both ways round: a gem dropped on an item, or an item dropped on a gem. None means this
// was not a gem use, and nothing was changed or sent.
std::optional<EnhanceGemUseResult> EquipmentStateManager::tryEnhanceGemDrop(const ItemPtr& dragged,
                                                                            int64_t draggedPosition,
                                                                            InventorySource draggedSource,
                                                                            const ItemPtr& target,
                                                                            InventorySource targetSource,
                                                                            int64_t targetPosition) {
  if (!dragged || !target) return std::nullopt;
  if (EnhanceGemRules::isGem(*dragged) && EnhanceGemRules::accepts(*dragged, *target)) {
    // The gem must lie in the bag, since useEnhanceGemOnItem looks it up there: a position from
    // the stash or the gear would point at another item.
    if (draggedSource != InventorySource::inventory) return std::nullopt;
    return useEnhanceGemOnItem(target, draggedPosition);
  }
  if (EnhanceGemRules::isGem(*target) && EnhanceGemRules::accepts(*target, *dragged) &&
      targetSource == InventorySource::inventory)
    return useEnhanceGemOnItem(dragged, targetPosition);
  return std::nullopt;
}

// True only when the food comes from the bag and the target is the very pet that eats it. Hunger
// is not looked at here.
bool EquipmentStateManager::isPetFeedDrop(const ItemPtr& dragged, InventorySource draggedSource,
                                          const ItemPtr& target) {
  if (!dragged || !target || draggedSource != InventorySource::inventory) return false;
  const items::PetSpec* pet = items::PetCatalog::eatenBy(dragged->classId);
  return pet && pet->petItemId == target->classId;
}

// False means only that this was not a feeding drop. True means the drop was dealt with, even when
// the pet is not hungry, there is no runtime or the pet cannot be addressed, and then no intent is
// sent.
bool EquipmentStateManager::tryFeedPetDrop(const ItemPtr& dragged, int64_t draggedPosition,
                                           InventorySource draggedSource, const ItemPtr& target) {
  if (!isPetFeedDrop(dragged, draggedSource, target)) return false;
  if (!items::PetCatalog::canFeed(dragged->classId, target->classId, target->wearRemainingSeconds)) {
    showBanner("Your pet is not hungry");
    return true;
  }
  if (!runtime()) return true;
  InventoryHolder& c = character();
  const int64_t inBag = c.inventory().indexOf(target.get());
  const bool worn = c.equipment().at(Equipment::kPetSlot).get() == target.get();
  // The intent can address a pet in the bag or in the pet slot. One shown from elsewhere, such as
  // the stash, matches neither and is left alone.
  if (inBag < 0 && !worn) return true;
  FeedPetIntent i;
  i.actorId = actingActorId();
  i.foodInventoryIndex = draggedPosition;
  i.foodItemInstanceId = dragged->instanceId;
  if (inBag >= 0) i.targetInventoryIndex = inBag;
  else i.targetSlotIndex = Equipment::kPetSlot;
  i.targetItemInstanceId = target->instanceId;
  runtime()->submitIntent(makeIntent(std::move(i)));
  return true;
}

}  // namespace vorthune
