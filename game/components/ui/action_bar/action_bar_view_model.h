#pragma once
// What one action bar slot or potion slot shows, read from the bar and the
// spell and item facts at build time: its look, its number, its sweep and its
// tooltip. The views draw these facts and nothing else, so the rules are
// tested here without a screen.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "components/ui/action_bar/action_bar_state.h"
#include "platform/gfx/color.h"

namespace vorthune {

// The spell and item facts a slot needs; the game's controls answer for the
// hero in play.
class ActionBarFacts {
 public:
  virtual ~ActionBarFacts() = default;
  virtual std::string spellName(int64_t id) const = 0;
  virtual std::string spellDescription(int64_t id) const = 0;
  virtual bool spellKnown(int64_t id) const = 0;
  virtual bool needsTarget(int64_t id) const = 0;
  virtual bool heavyMissile(int64_t id) const = 0;
  virtual bool launchWaiting(int64_t id) const = 0;
  virtual bool eotActive(int64_t id) const = 0;
  virtual bool blockedOnFloor(int64_t id) const = 0;
  virtual double cooldownRemaining(int64_t id) const = 0;
  virtual double cooldownTotal(int64_t id) const = 0;
  virtual double manaCost(int64_t id) const = 0;
  virtual double mana() const = 0;
  virtual bool hasTarget() const = 0;
  // Items: the catalogue name (empty: unknown) and kind ("healing", "rune" ...).
  virtual std::string itemName(int64_t id) const = 0;
  virtual std::string itemKind(int64_t id) const = 0;
  virtual bool isSpellRune(int64_t id) const = 0;
  virtual double potionCooldownRemaining() const = 0;
  virtual double potionCooldownProgress() const = 0;
  virtual double runeCooldownRemaining() const = 0;
  virtual double runeCooldownProgress() const = 0;
  virtual bool arenaBlocksPotions() const = 0;
};

enum class SlotAccent { none, launch, lasting };

struct HotbarSlotFacts {
  int64_t slot = 0;
  std::optional<int64_t> id;
  bool isSpell = false;
  bool selected = false, equipped = false;
  SlotAccent accent = SlotAccent::none;
  bool bright = false;  // the icon at full opacity (ready spell, usable item)
  bool cooling = false;
  double progress = 0;  // the sweep's fraction
  std::string label;    // the hotkey
  std::string number;   // bottom right, empty for none
  engine::gfx::Color numberColor = engine::gfx::Color(0xFFEDE3D0);
  std::string tooltip;
  bool tapSelects = false;  // a tap selects the slot instead of using it
  bool operator==(const HotbarSlotFacts&) const = default;
};
HotbarSlotFacts hotbarSlotFacts(const ActionBarState& bar, const ActionBarFacts& port, int64_t slot);

struct PotionSlotFacts {
  PotionCarryKind kind = PotionCarryKind::health;
  std::optional<int64_t> classId;
  int64_t count = 0;
  bool highlighted = false, cooling = false, usable = false;
  double progress = 0;
  std::string number;
  std::string tooltip;  // empty without a key label
  bool operator==(const PotionSlotFacts&) const = default;
};
PotionSlotFacts potionSlotFacts(const ActionBarState& bar, const ActionBarFacts& port, PotionCarryKind kind,
                                const std::string& keyLabel);

// One decimal, as the bar's countdowns read.
std::string oneDecimal(double seconds);

// The bar's row: narrow below 520 px (scaled), its slot size and whether it
// scrolls.
struct ActionBarRowLayout {
  bool narrow = false;
  bool scrolls = false;
  double slotSize = 0;  // the narrow size; the wide row shares its width
  double slotHeight = 0;
};
ActionBarRowLayout actionBarRowLayout(double availableWidth, double scale);

}  // namespace vorthune
