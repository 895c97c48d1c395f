/*
 * Keeps the action bar's slots and potion bindings and turns presses into casts, item use or
 * equipping. Edits change the fields first, then notify the view, then go through _syncToSim(),
 * which saves locally and, with a character bound, submits an intent. The simulation's answer
 * replaces the bar without being sent back. Questions about the character, bag and spells go
 * through _w(), which falls back to an empty world, so the code here needs no null checks. Item
 * counts and bag positions are worked out from a fresh bag on each call.
 */
#include "components/ui/action_bar/action_bar_state.h"

#include <algorithm>

#include "components/game/player/character_input_rules.h"
#include "components/game/spells/spells.h"
#include "components/game/scheduler/world_states.h"
#include "sim/items/equip_authority.h"
#include "sim/protocol/intent_items.h"

namespace vorthune {

using items::HotbarAuthority;
using items::InventoryPotionPolicy;

namespace {

bool actionBarInSlotRange(int64_t slot) { return slot >= 0 && slot < ActionBarState::kSlotCount; }

// True when the list starts with the prefix and is empty after it. For {288, 289}, a bar holding
// 288, 289 and eight empty slots matches, while the same bar with an id in its last slot does not.
// An empty prefix matches only a list with no ids at all.
bool actionBarMatchesPrefix(const std::vector<std::optional<int64_t>>& list, const std::vector<int64_t>& prefix) {
  if (list.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (list[i] != prefix[i]) return false;
  for (size_t i = prefix.size(); i < list.size(); ++i)
    if (list[i]) return false;
  return true;
}

// For these kinds a bag row's count is a number of units; a row of any other kind counts as one
// item.
bool actionBarIsStacked(const std::string& kind) {
  return kind == "Ammunition" || kind == "HealingItem" || kind == "ElementalRune";
}

}  // namespace

ActionBarWorld& ActionBarState::_w() const {
  // One shared instance is enough because the unbound world holds no state.
  static UnboundBarWorld unbound;
  return _world ? *_world : unbound;
}

HotbarAutoCast& ActionBarState::autoCast() {
  // Built on first use. The callbacks capture `this`, which stays valid because the bar owns the
  // helper and cannot be copied.
  if (!_autoCast) {
    HotbarAutoCast::Callbacks cb;
    cb.slotIsSpell = [this](int64_t s) { return _slotIsSpell(s); };
    cb.slotEngaged = [this](int64_t s) { return _slotSpellEngaged(s); };
    cb.activate = [this](int64_t s) { return activateSlot(s); };
    cb.autoCast = [this](int64_t s) { return autoCastSlot(s); };
    // The spell test must come first: it rejects bad indexes and empty slots before the slot is
    // indexed and dereferenced.
    cb.coolingDown = [this](int64_t s) { return _slotIsSpell(s) && _w().isOnCooldown(*slots[size_t(s)]); };
    _autoCast = std::make_unique<HotbarAutoCast>(std::move(cb));
  }
  return *_autoCast;
}

// ---------------------------------------------------------------- edits

void ActionBarState::bindItem(int64_t id, int64_t slot) {
  // A potion goes to its binding instead of a slot, and the requested slot is then ignored.
  if (auto kind = InventoryPotionPolicy::carryKindFor(id)) {
    bindPotionItem(id, *kind);
    return;
  }
  // Out-of-range slots are pulled to the nearest end, so 12 binds slot 9 and -1 binds slot 0. The
  // other slot operations ignore such values instead.
  slot = std::clamp<int64_t>(slot, 0, kSlotCount - 1);
  slots[size_t(slot)] = id;
  selectedSlot.reset();
  selectedPotionKind.reset();
  notify();
  _syncToSim();
}

void ActionBarState::bindPotionItem(int64_t id, PotionCarryKind kind) {
  // Also turns away ids that are no potion at all, since an empty result never equals a kind.
  if (InventoryPotionPolicy::carryKindFor(id) != kind) return;
  _potionField(kind) = id;
  selectedSlot.reset();
  selectedPotionKind.reset();
  notify();
  _syncToSim();
}

void ActionBarState::tryAutoBindSpell(int64_t spellId) {
  // A spell already on the bar is not bound twice; if no slot is free, the loop below ends without
  // a change.
  if (slotIndexOf(spellId)) return;
  for (int64_t i = 0; i < kSlotCount; ++i)
    if (!slots[size_t(i)]) {
      bindItem(spellId, i);
      return;
    }
}

void ActionBarState::clearSlot(int64_t slot) {
  if (!actionBarInSlotRange(slot)) return;
  slots[size_t(slot)].reset();
  if (selectedSlot == slot) selectedSlot.reset();
  notify();
  _syncToSim();
}

void ActionBarState::clearPotionBind(PotionCarryKind kind) {
  _potionField(kind).reset();
  notify();
  _syncToSim();
}

bool ActionBarState::moveSlot(int64_t from, int64_t to) {
  if (!actionBarInSlotRange(from) || !actionBarInSlotRange(to) || from == to || !slots[size_t(from)]) return false;
  // A swap, so whatever was in the target moves back to the source slot; moving onto an empty slot
  // leaves the source empty.
  std::swap(slots[size_t(from)], slots[size_t(to)]);
  notify();
  _syncToSim();
  return true;
}

void ActionBarState::selectSlot(int64_t slot) {
  if (!actionBarInSlotRange(slot)) return;
  // Selecting the selected slot again clears the selection. Selection is not part of the saved
  // snapshot or the intent, so there is no sync.
  if (selectedSlot == slot)
    selectedSlot.reset();
  else
    selectedSlot = slot;
  notify();
}

void ActionBarState::selectPotionBind(PotionCarryKind kind) {
  if (selectedPotionKind == kind)
    selectedPotionKind.reset();
  else
    selectedPotionKind = kind;
  selectedSlot.reset();
  notify();
}

void ActionBarState::applyDefaultSpells() {
  const auto defaults = HotbarAuthority::defaultSlots();
  // Slots past the end of the defaults are emptied, so nothing of the previous bar remains. The
  // potion bindings are left alone.
  for (size_t i = 0; i < size_t(kSlotCount); ++i) slots[i] = i < defaults.size() ? defaults[i] : std::nullopt;
  selectedSlot.reset();
  notify();
  _syncToSim();
}

// Empties the bar without calling _syncToSim(); otherwise the cleared bar would be saved and
// submitted as if the player had made that edit.
void ActionBarState::clearForCharacterSession() {
  slots.fill(std::nullopt);
  healthPotionItemId.reset();
  manaPotionItemId.reset();
  selectedSlot.reset();
  selectedPotionKind.reset();
  hotkeysSuspended = false;
  notify();
}

void ActionBarState::applyAuthoritativeHotbar(std::optional<int64_t> healthId, std::optional<int64_t> manaId,
                                              const std::optional<std::vector<std::optional<int64_t>>>& slotList) {
  // A missing list is treated as an empty one, and the ids are sanitised again here before they
  // reach the slots.
  const auto clean = HotbarAuthority::sanitize(slotList ? *slotList : std::vector<std::optional<int64_t>>{});
  // While this is set _syncToSim() returns at once, so nothing run from this call, an overridden
  // notify() included, can send the simulation's own answer back to it.
  applyingAuthoritative = true;
  // The flag must never stay set: a sync skipped for good would lose edits.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{applyingAuthoritative};
  for (size_t i = 0; i < size_t(kSlotCount); ++i) slots[i] = i < clean.size() ? clean[i] : std::nullopt;
  healthPotionItemId = HotbarAuthority::sanitizeHealthPotionBind(healthId);
  manaPotionItemId = HotbarAuthority::sanitizeManaPotionBind(manaId);
  notify();
}

void ActionBarState::_syncToSim() {
  // This test stands before both the save and the intent, so an authoritative update does neither.
  if (applyingAuthoritative) return;
  const std::vector<std::optional<int64_t>> copy(slots.begin(), slots.end());
  HotbarLocalSnapshot snap;
  snap.slots = copy;
  snap.healthPotionItemId = healthPotionItemId;
  snap.manaPotionItemId = manaPotionItemId;
  snap.hasPotionBinds = true;
  _w().saveLocal(snap);
  // The local save above has already happened, so an edit made with no character bound is still
  // handed to the store; only the intent needs a character.
  if (!characterBound()) return;
  auto intent = std::make_shared<SetHotbarIntent>();
  const std::string sim = _w().simActorId();
  intent->actorId = sim.empty() ? "local" : sim;
  intent->slots = copy;
  intent->healthPotionItemId = healthPotionItemId;
  intent->manaPotionItemId = manaPotionItemId;
  intent->includesPotionBinds = true;
  _w().submitIntent(intent);
}

// ---------------------------------------------------------------- keys

bool ActionBarState::isLegacyDefaultHotbar(const std::vector<std::optional<int64_t>>& list) {
  // The whole bar has to be given: a shorter list is rejected even if its ids fit a layout.
  if (list.size() != size_t(kSlotCount)) return false;
  // Order counts, so the two four-spell layouts are separate entries. The empty layout makes a
  // completely empty bar count as a legacy default too.
  static const std::vector<std::vector<int64_t>> layouts = {
      {}, {288, 289}, {288}, {9001, 288, 289}, {9001}, {9001, 9002, 9003, 9004}, {9001, 9003, 9002, 9004}};
  return std::any_of(layouts.begin(), layouts.end(),
                     [&](const std::vector<int64_t>& l) { return actionBarMatchesPrefix(list, l); });
}

std::optional<int64_t> ActionBarState::slotIndexForKey(engine::e2d::LogicalKey key) {
  return character_rules::hotbarSlotForKey(key);
}

std::optional<PotionCarryKind> ActionBarState::potionKindForKey(engine::e2d::LogicalKey key) {
  auto k = character_rules::potionKindForKey(key);
  if (!k) return std::nullopt;
  return *k == character_rules::PotionKey::mana ? PotionCarryKind::mana : PotionCarryKind::health;
}

std::string ActionBarState::hotkeyLabel(int64_t slot) {
  // Labels follow the digit row: slot 0 shows "1", slot 8 shows "9" and slot 9 shows "0".
  if (slot >= 0 && slot <= 8) return std::to_string(slot + 1);
  if (slot == 9) return "0";
  return "";
}

// ---------------------------------------------------------------- use

bool ActionBarState::_slotIsSpell(int64_t slot) const {
  return actionBarInSlotRange(slot) && isSpellId(slots[size_t(slot)]);
}

bool ActionBarState::_slotSpellEngaged(int64_t slot) const {
  if (!_slotIsSpell(slot) || !characterBound()) return false;
  return _w().spellEngaged(*slots[size_t(slot)]);
}

// A spell is cast; any other id is looked up in the bag and used or equipped. True means the world
// accepted the action, and only then is the view notified here.
bool ActionBarState::activateSlot(int64_t slot) {
  if (!characterBound() || !actionBarInSlotRange(slot) || !slots[size_t(slot)]) return false;
  const int64_t id = *slots[size_t(slot)];
  if (isSpellId(id)) {
    const bool ok = _w().cast(id);
    if (ok) {
      // A slot pressed without reading its card learns what it cast: the
      // first cast of each spell names it.
      if (_namedCasts.insert(id).second)
        if (const SpellDef* d = Spells::def(id)) _w().banner(hotkeyLabel(slot) + ": " + d->name);
      notify();
      return true;
    }
    std::optional<std::string> refusal;
    // Only a known spell is asked for a refusal. An unknown one, or one without a reason for the
    // player, falls through to the diagnostics, which go to the debug line instead of the banner.
    if (_w().spellKnown(id)) refusal = _w().castRefusal(id);
    if (refusal) {
      _w().banner(*refusal);
    } else if (const std::string line = _w().castDiagnostics(id); !line.empty()) {
      _w().debugLine(line);
    }
    // Separate from the message above, so a spell on cooldown gives the sound whether or not a
    // banner was shown.
    if (_w().isOnCooldown(id)) _w().uiSound("ui/not_ready");
    return false;
  }
  const auto index = firstInventoryIndex(id);
  if (!index) return false;
  const std::string kind = _bag()[size_t(*index)].kind;
  // These need a weapon to be chosen, which a slot press cannot do, so the player is told to use
  // the inventory.
  if (kind == "WeaponEnhanceScroll" || kind == "BlessedGem") {
    _w().banner(kGemRefusal);
    return false;
  }
  // Kinds listed here are consumed or triggered; everything else, such as "Ammunition", is passed
  // to equipping.
  const bool use = kind == "RankRevealScroll" || kind == "HealingItem" || kind == "ElementalRune" ||
                   kind == "DungeonScroll";
  const bool ok = use ? _w().useInventoryItem(*index) : _w().equipInventoryItem(*index);
  if (ok) notify();
  return ok;
}

// The quiet counterpart of activateSlot() for held keys. Each obstacle is tested before the cast,
// so a repeat that cannot succeed ends here without a banner or a sound.
bool ActionBarState::autoCastSlot(int64_t slot) {
  if (hotkeysSuspended || !_slotIsSpell(slot)) return false;
  const int64_t id = *slots[size_t(slot)];
  if (!characterBound() || !_w().spellKnown(id)) return false;
  // A spell whose effect, channel or launch mode is already running is not cast again by the
  // repeat.
  if (_slotSpellEngaged(slot)) return false;
  if (_w().dyingOrLeaping()) return false;
  if (_w().isOnCooldown(id)) return false;
  if (!_w().canAfford(id)) return false;
  if (_w().isBlockedOnFloor(id)) return false;
  if (_w().lacksNeededTarget(id)) return false;
  const bool ok = _w().cast(id);
  if (ok) notify();
  return ok;
}

bool ActionBarState::activatePotionSlot(PotionCarryKind kind) {
  if (!characterBound()) return false;
  const auto cls = effectivePotionClassId(kind);
  if (!cls) return false;
  auto index = firstInventoryIndex(*cls);
  if (!index) index = firstInventoryIndexForPotionKind(kind);
  if (!index) return false;
  const auto bag = _bag();
  // The potion kind was decided from the class id alone; the bag row itself must also be a
  // "HealingItem" before it is used.
  if (bag[size_t(*index)].kind != "HealingItem") return false;
  const bool ok = _w().useInventoryItem(*index);
  if (ok) notify();
  return ok;
}

// A slot key holds its auto-cast while the key is held and the HUD leaves
// the hotkeys to the game.
void ActionBarState::pressSlot(int64_t slot, std::function<bool()> stillHeld) {
  // An empty `stillHeld` counts as held. Suspending the hotkeys makes the check false even while
  // the key is down.
  autoCast().pressKey(
      slot, [this, stillHeld = std::move(stillHeld)] { return !hotkeysSuspended && (!stillHeld || stillHeld()); });
}

void ActionBarState::drinkPotion(character_rules::PotionKey key) {
  activatePotionSlot(key == character_rules::PotionKey::mana ? PotionCarryKind::mana : PotionCarryKind::health);
}

void ActionBarState::tapPotionSlot(PotionCarryKind kind) {
  // A tap during the cooldown does nothing. With no potion of the kind in the bag it toggles the
  // binding's selection, and otherwise it drinks. The key path in drinkPotion() goes straight to
  // activatePotionSlot() without these two tests.
  if (_w().potionCooldownRemaining() > 0) return;
  if (potionCarriedCount(kind) <= 0) {
    selectPotionBind(kind);
    return;
  }
  activatePotionSlot(kind);
}

// ---------------------------------------------------------------- queries

std::vector<ActionBarItem> ActionBarState::_bag() const {
  // With no character the bag is empty, so the counts below become 0 and the searches find
  // nothing.
  if (!characterBound()) return {};
  return _w().bag();
}

std::optional<int64_t> ActionBarState::effectivePotionClassId(PotionCarryKind kind) const {
  if (!characterBound()) return std::nullopt;
  const auto& bound = kind == PotionCarryKind::mana ? manaPotionItemId : healthPotionItemId;
  // The bound potion wins while at least one is carried. After that the first potion of the same
  // kind in bag order stands in, and the binding itself is not changed, so it takes over again
  // once restocked.
  if (bound && countInInventory(*bound) > 0) return bound;
  for (const auto& item : _bag())
    if (InventoryPotionPolicy::carryKindFor(item.classId) == kind) return item.classId;
  return std::nullopt;
}

int64_t ActionBarState::potionCarriedCount(PotionCarryKind kind) const {
  int64_t n = 0;
  for (const auto& item : _bag())
    if (InventoryPotionPolicy::carryKindFor(item.classId) == kind) n += item.kind == "HealingItem" ? item.count : 1;
  return n;
}

int64_t ActionBarState::countInInventory(int64_t classId) const {
  if (isSpellId(classId)) return 0;
  int64_t n = 0;
  for (const auto& item : _bag())
    if (item.classId == classId) n += actionBarIsStacked(item.kind) ? item.count : 1;
  return n;
}

int64_t ActionBarState::ownedCount(int64_t classId) const {
  if (isSpellId(classId) || !characterBound()) return 0;
  int64_t n = countInInventory(classId);
  // Equipment is added to the bag count, with stacks counted only for ammunition: 40 in the bag
  // and 20 equipped give 60.
  for (const auto& item : _w().equipment())
    if (item.classId == classId) n += item.kind == "Ammunition" ? item.count : 1;
  return n;
}

bool ActionBarState::isEquipped(int64_t classId) const {
  if (isSpellId(classId) || !characterBound()) return false;
  const auto eq = _w().equipment();
  return std::any_of(eq.begin(), eq.end(), [&](const ActionBarItem& i) { return i.classId == classId; });
}

std::optional<int64_t> ActionBarState::firstInventoryIndex(int64_t classId) const {
  if (isSpellId(classId)) return std::nullopt;
  const auto bag = _bag();
  for (size_t i = 0; i < bag.size(); ++i)
    if (bag[i].classId == classId) return int64_t(i);
  return std::nullopt;
}

std::optional<int64_t> ActionBarState::firstInventoryIndexForPotionKind(PotionCarryKind kind) const {
  const auto bag = _bag();
  for (size_t i = 0; i < bag.size(); ++i)
    if (InventoryPotionPolicy::carryKindFor(bag[i].classId) == kind) return int64_t(i);
  return std::nullopt;
}

std::optional<int64_t> ActionBarState::slotIndexOf(int64_t id) const {
  for (int64_t i = 0; i < kSlotCount; ++i)
    if (slots[size_t(i)] == id) return i;
  return std::nullopt;
}

ActionBarState& actionBarState() {
  // Only the slot object is static; the bar is asked from it on every call.
  static const WorldStateSlot<ActionBarState> slot;
  return slot.get();
}

}  // namespace vorthune
