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
// comes through `ActionBarPorts`; an empty port answers false, 0 or none, so
// the bar works (and stays local) before a world is bound.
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

struct ActionBarPorts {
  using IdTest = std::function<bool(int64_t id)>;
  // ---- the character (EquipmentStateManager.character)
  std::function<bool()> characterBound;
  std::function<std::vector<ActionBarItem>()> bag;        // in bag order
  std::function<std::vector<ActionBarItem>()> equipment;  // filled slots only
  std::function<bool(int64_t bagIndex)> useInventoryItem;
  std::function<bool(int64_t bagIndex)> equipInventoryItem;
  std::function<bool()> dyingOrLeaping;
  // ---- the spells
  IdTest spellKnown;  // Spells.def has the spell
  IdTest cast;
  std::function<std::optional<std::string>(int64_t id)> castRefusal;
  std::function<std::string(int64_t id)> castDiagnostics;
  IdTest isOnCooldown;
  IdTest canAfford;
  IdTest isBlockedOnFloor;
  // Needs a target, none is active, and it is no heavy missile spell.
  IdTest lacksNeededTarget;
  // Its lasting effect runs, it waits in launch mode, a drain, channel or
  // consume-soul runs.
  IdTest spellEngaged;
  // ---- the world
  std::function<double()> potionCooldownRemaining;  // seconds
  std::function<void(const std::string& text)> banner;
  std::function<void(const std::string& sound)> uiSound;
  std::function<void(const std::string& line)> debugLine;
  std::function<void(const HotbarLocalSnapshot&)> saveLocal;  // HotbarLocalStore.saveActive, not awaited
  // The world manager's intent hook (ClientRuntime.submitIntent); false
  // when there is none.
  std::function<bool(const SimIntentPtr&)> submitIntent;
  std::function<std::string()> simActorId;  // empty: "local"
};

// The hero's keys reach the bar through `CharacterActionBarPort`: a slot key
// holds its auto-cast while the key and the hotkeys allow it, R and E use
// the potion bindings.
class ActionBarState : public CharacterActionBarPort {
 public:
  static constexpr int64_t kSlotCount = 10;
  static constexpr const char* kGemRefusal = "Open inventory, select gem, tap a weapon";
  using Slots = std::array<std::optional<int64_t>, kSlotCount>;

  explicit ActionBarState(ActionBarPorts ports = {});
  virtual ~ActionBarState() = default;
  ActionBarState(const ActionBarState&) = delete;
  ActionBarState& operator=(const ActionBarState&) = delete;

  ActionBarPorts ports;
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
  bool characterBound() const { return ports.characterBound && ports.characterBound(); }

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
  bool _port(const ActionBarPorts::IdTest& t, int64_t id) const { return t && t(id); }
  std::vector<ActionBarItem> _bag() const;
  std::optional<int64_t>& _potionField(PotionCarryKind kind) {
    return kind == PotionCarryKind::mana ? manaPotionItemId : healthPotionItemId;
  }
  std::unique_ptr<HotbarAutoCast> _autoCast;
  // The spells a slot press has cast, each named once.
  std::set<int64_t> _namedCasts;
};

// The running world's bar (see world_states.h); the controls mount fills its ports.
ActionBarState& actionBarState();

}  // namespace vorthune
