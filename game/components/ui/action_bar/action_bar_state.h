#pragma once
// The client's model of the local player's action bar: ten slots (an id from
// 9000 to 9999 is a spell, any other id an item class, empty is none), two
// potion bindings (health on R, mana on E), the key table, and every
// operation that binds, clears, moves, uses and synchronises the bar. Every
// local edit writes one snapshot to the local hotbar store and hands one
// `SetHotbarIntent` to the intent hook; the simulation's sanitised echo comes
// back through `applyAuthoritativeHotbar`, which sends and stores nothing.
//
// What the bar needs of the character, its bag, the spells and the world
// it asks its `ActionBarWorld`; without one the bar works (and stays local)
// before a world is bound.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/player/character_action_bar_port.h"
#include "components/ui/action_bar/hotbar_auto_cast.h"
#include "components/game/scheduler/inventory_notifier.h"
#include "platform/engine2d/keyboard.h"
#include "save/local_stores.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/intent.h"

namespace vorthune {

using items::PotionCarryKind;

// One bag or equipment row as the bar counts it: the item's class, its
// client item kind ("HealingItem", "Ammunition" ...) and its stack count.
struct ActionBarItem {
  int64_t classId = 0;
  std::string kind;
  int64_t count = 1;
};

// What the bar asks of the character, its bag, the spells and the world.
// The game controls answer it over the running hero in every way the game
// runs (game_controls_bar.cpp); before a world is bound the bar answers for
// itself as an empty world would (false, 0 or none) and stays local.
class ActionBarWorld {
 public:
  virtual ~ActionBarWorld() = default;
  // ---- the character (EquipmentStateManager.character)
  virtual bool characterBound() const = 0;
  virtual std::vector<ActionBarItem> bag() const = 0;        // in bag order
  virtual std::vector<ActionBarItem> equipment() const = 0;  // filled slots only
  virtual bool useInventoryItem(int64_t bagIndex) = 0;
  virtual bool equipInventoryItem(int64_t bagIndex) = 0;
  virtual bool dyingOrLeaping() const = 0;
  // ---- the spells
  virtual bool spellKnown(int64_t id) const = 0;  // Spells.def has the spell
  virtual bool cast(int64_t id) = 0;
  virtual std::optional<std::string> castRefusal(int64_t id) const = 0;
  virtual std::string castDiagnostics(int64_t id) const = 0;
  virtual bool isOnCooldown(int64_t id) const = 0;
  virtual bool canAfford(int64_t id) const = 0;
  virtual bool isBlockedOnFloor(int64_t id) const = 0;
  // Needs a target, none is active, and it is no heavy missile spell.
  virtual bool lacksNeededTarget(int64_t id) const = 0;
  // Its lasting effect runs, it waits in launch mode, a drain, channel or
  // consume-soul runs.
  virtual bool spellEngaged(int64_t id) const = 0;
  // ---- the world
  virtual double potionCooldownRemaining() const = 0;  // seconds
  virtual void banner(const std::string& text) = 0;
  virtual void uiSound(const std::string& sound) = 0;
  virtual void debugLine(const std::string& line) = 0;
  // HotbarLocalStore.saveActive, not awaited.
  virtual void saveLocal(const HotbarLocalSnapshot& snapshot) = 0;
  // The world's intent door (ClientRuntime.submitIntent); false when there
  // is none.
  virtual bool submitIntent(const SimIntentPtr& intent) = 0;
  virtual std::string simActorId() const = 0;  // empty: "local"
};

// The world of a bar bound to none: nothing there, nothing sent. A world
// that answers only a few questions (a benchmark's bar) starts from it.
class UnboundBarWorld : public ActionBarWorld {
 public:
  bool characterBound() const override { return false; }
  std::vector<ActionBarItem> bag() const override { return {}; }
  std::vector<ActionBarItem> equipment() const override { return {}; }
  bool useInventoryItem(int64_t) override { return false; }
  bool equipInventoryItem(int64_t) override { return false; }
  bool dyingOrLeaping() const override { return false; }
  bool spellKnown(int64_t) const override { return false; }
  bool cast(int64_t) override { return false; }
  std::optional<std::string> castRefusal(int64_t) const override { return std::nullopt; }
  std::string castDiagnostics(int64_t) const override { return {}; }
  bool isOnCooldown(int64_t) const override { return false; }
  bool canAfford(int64_t) const override { return true; }
  bool isBlockedOnFloor(int64_t) const override { return false; }
  bool lacksNeededTarget(int64_t) const override { return false; }
  bool spellEngaged(int64_t) const override { return false; }
  double potionCooldownRemaining() const override { return 0; }
  void banner(const std::string&) override {}
  void uiSound(const std::string&) override {}
  void debugLine(const std::string&) override {}
  void saveLocal(const HotbarLocalSnapshot&) override {}
  bool submitIntent(const SimIntentPtr&) override { return false; }
  std::string simActorId() const override { return {}; }
};

// The hero's keys reach the bar through `CharacterActionBarPort`: a slot key
// holds its auto-cast while the key and the hotkeys allow it, R and E use
// the potion bindings.
class ActionBarState : public CharacterActionBarPort {
 public:
  static constexpr int64_t kSlotCount = 10;
  static constexpr const char* kGemRefusal = "Open inventory, select gem, tap a weapon";
  using Slots = std::array<std::optional<int64_t>, kSlotCount>;

  explicit ActionBarState(ActionBarWorld* world = nullptr) : _world(world) {}
  virtual ~ActionBarState() = default;
  ActionBarState(const ActionBarState&) = delete;
  ActionBarState& operator=(const ActionBarState&) = delete;

  // The world the bar asks (none: unbound); it outlives its binding.
  void bindWorld(ActionBarWorld* world) { _world = world; }
  ActionBarWorld* world() const { return _world; }
  InventoryNotifier notifier;
  Slots slots{};
  std::optional<int64_t> healthPotionItemId;
  std::optional<int64_t> manaPotionItemId;
  std::optional<int64_t> selectedSlot;
  std::optional<PotionCarryKind> selectedPotionKind;
  bool hotkeysSuspended = false;
  bool applyingAuthoritative = false;
  HotbarAutoCast& autoCast();

  static bool isSpellId(std::optional<int64_t> id) { return id && *id >= 9000 && *id <= 9999; }

  // ---- edits (each notifies; the local ones sync)
  void bindItem(int64_t id, int64_t slot);
  void bindPotionItem(int64_t id, PotionCarryKind kind);
  void tryAutoBindSpell(int64_t spellId);
  void clearSlot(int64_t slot);
  void clearPotionBind(PotionCarryKind kind);
  bool moveSlot(int64_t from, int64_t to);
  void selectSlot(int64_t slot);
  void selectPotionBind(PotionCarryKind kind);
  void applyDefaultSpells();
  void clearForCharacterSession();
  void applyAuthoritativeHotbar(std::optional<int64_t> healthId, std::optional<int64_t> manaId,
                                const std::optional<std::vector<std::optional<int64_t>>>& slotList);

  // ---- the key table and the legacy layouts
  static bool isLegacyDefaultHotbar(const std::vector<std::optional<int64_t>>& list);
  static std::optional<int64_t> slotIndexForKey(engine::e2d::LogicalKey key);
  static std::optional<PotionCarryKind> potionKindForKey(engine::e2d::LogicalKey key);
  static std::string hotkeyLabel(int64_t slot);

  // ---- use
  bool activateSlot(int64_t slot);
  bool autoCastSlot(int64_t slot);
  bool activatePotionSlot(PotionCarryKind kind);
  void tapPotionSlot(PotionCarryKind kind);

  // ---- queries
  std::optional<int64_t> effectivePotionClassId(PotionCarryKind kind) const;
  int64_t potionCarriedCount(PotionCarryKind kind) const;
  int64_t countInInventory(int64_t classId) const;
  int64_t ownedCount(int64_t classId) const;
  bool isEquipped(int64_t classId) const;
  std::optional<int64_t> firstInventoryIndex(int64_t classId) const;
  std::optional<int64_t> firstInventoryIndexForPotionKind(PotionCarryKind kind) const;
  std::optional<int64_t> slotIndexOf(int64_t id) const;
  bool characterBound() const { return _w().characterBound(); }

  // Coalesced to one notification after the frame.
  virtual void notify() { notifier.notify(); }

  // ---- the hero's keys
  void pressSlot(int64_t slot, std::function<bool()> stillHeld) override;
  void endSlot(int64_t slot) override { autoCast().end(slot); }
  void endAllSlots() override { autoCast().endAll(); }
  void drinkPotion(character_rules::PotionKey key) override;
  void redrawCooldowns() override { notify(); }

 private:
  void _syncToSim();
  bool _slotIsSpell(int64_t slot) const;
  bool _slotSpellEngaged(int64_t slot) const;
  // The bound world, or the empty one.
  ActionBarWorld& _w() const;
  std::vector<ActionBarItem> _bag() const;
  std::optional<int64_t>& _potionField(PotionCarryKind kind) {
    return kind == PotionCarryKind::mana ? manaPotionItemId : healthPotionItemId;
  }
  ActionBarWorld* _world = nullptr;
  std::unique_ptr<HotbarAutoCast> _autoCast;
  // The spells a slot press has cast, each named once.
  std::set<int64_t> _namedCasts;
};

// The running world's bar (see world_states.h); the controls mount binds its world.
ActionBarState& actionBarState();

}  // namespace vorthune
