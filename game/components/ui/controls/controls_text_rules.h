#pragma once
// The rules behind the texts and looks of the bar's dialogs, apart from
// their drawing: the loot filter's ladders and wand chips, the bind popup's
// keys, size and hints and the spellbook's binds and its entry gestures (the
// action bar's slot sizes are in action_bar/action_bar_view_model.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/game/spells/spells.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/action_bar/action_bar_view_model.h"
#include "platform/runtime/executor.h"
#include "platform/ui/geometry.h"
#include "sim/protocol/loot_filter_config.h"

namespace vorthune {

// ---------------------------------------------------------------- loot filter

inline constexpr const char* kLootFilterWandOrder[] = {"blood", "fire", "ice", "lightning", "earth", "death"};
std::string lootFilterGroupSummary(int64_t minGroup);
std::string lootFilterTierSummary(int64_t minTier);
// Steps 1..7 of the material ladder carry the material's name.
std::optional<std::string> lootFilterTierTooltip(int64_t step);
enum class LootLadderLook { selected, included, excluded };
LootLadderLook lootLadderLook(int64_t step, int64_t value);
// Whether wands of the element are picked up (not excluded), and a copy
// that picks or excludes it; names other than the six change nothing.
bool lootFilterPicksWand(const LootFilterConfig& f, std::string_view element);
LootFilterConfig lootFilterWithWand(const LootFilterConfig& f, std::string_view element, bool picked);
int64_t lootFilterWandsPicked(const LootFilterConfig& f);
std::string lootFilterWandSummary(const LootFilterConfig& f);
inline bool lootFilterTwoColumns(double sectionWidth) { return sectionWidth >= 640; }
inline bool lootFilterCanReset(const LootFilterConfig& f) { return !(f == LootFilterConfig{}); }
// "Blood", "Fire" ...
std::string lootFilterWandLabel(const std::string& element);

// ---------------------------------------------------------------- bind popup

engine::ui::Size hotbarBindPopupSize(engine::ui::Size screen);
std::string hotbarBindPopupHint(std::optional<PotionCarryKind> kind, bool narrow);
// The slot Enter and the bind button use: the selected slot, else the
// first empty one, else slot 0.
int64_t hotbarPreferredSlot(const ActionBarState& bar);
std::string hotbarBindButtonLabel(const ActionBarState& bar);
// A key-down while the popup is open: whether it was taken (and did it).
struct HotbarBindKeyResult {
  bool handled = false;
  bool close = false;
};
HotbarBindKeyResult hotbarBindPopupKey(ActionBarState& bar, int64_t id, engine::e2d::LogicalKey key);
// A long press on a cell: empties it and gives the status line.
std::string hotbarBindPopupLongPress(ActionBarState& bar, int64_t slot);

// ---------------------------------------------------------------- spellbook

// The spellbook's own operations on the bar; each returns the status line.
struct SpellbookSpell {
  int64_t id = 0;
  std::string name;
  bool heal = false;
};
struct SpellbookModel {
  ActionBarState& bar;
  std::vector<SpellbookSpell> visible;  // the catalogue's display order
  int64_t selectedId = 9001;
  SpellbookSpell lightHealing{9001, "Light Healing", true};

  const SpellbookSpell& selected() const;
  std::optional<int64_t> boundSlot(int64_t spellId) const { return bar.slotIndexOf(spellId); }
  std::string bindToSlot(int64_t slot, std::optional<int64_t> spellId = std::nullopt);
  std::string bindPreferred(std::optional<int64_t> spellId = std::nullopt);
  std::string clearBinding();
  std::optional<std::string> moveSlot(int64_t from, int64_t to);  // none when refused
  void moveSelection(int64_t delta);
  std::string nameOf(int64_t id) const;
  // The cast: the refusal text, else the cast's answer. A cast that fails
  // writes its diagnostics (or what it threw) to `console`.
  std::string castSelected(const std::function<std::optional<std::string>(int64_t)>& refusal,
                           const std::function<bool(int64_t)>& cast,
                           const std::function<std::string(int64_t)>& diagnostics = nullptr,
                           const std::function<void(const std::string&)>& console = nullptr);
};
std::string spellbookKnownText(size_t n);
// One chip under a spell's description; red marks mana the character lacks,
// gold what the spell grants or how it is bound.
struct SpellbookChip {
  enum class Style { plain, red, gold };
  std::string text;
  Style style = Style::plain;
  friend bool operator==(const SpellbookChip&, const SpellbookChip&) = default;
};
std::vector<SpellbookChip> spellbookChips(const SpellDef& spell, int64_t manaCost, int64_t currentMana,
                                          std::optional<std::string> hotkey);

// One spell list entry's gestures on raw pointer events: a hold of 1 s
// binds, a tap selects (with the click), a second tap within 280 ms casts.
class SpellTileGestures {
 public:
  static constexpr engine::Duration kHold = engine::milliseconds(1000);
  static constexpr engine::Duration kDoubleTap = engine::milliseconds(280);
  std::function<void()> onTap, onDoubleTap, onHold;
  ~SpellTileGestures() { dispose(); }
  void pointerDown(int pointer);
  void pointerUp(int pointer);
  void pointerCancel(int pointer);
  void dispose();

 private:
  void _end(int pointer, bool cancelled);
  engine::Timer _holdTimer, _doubleTapTimer;
  bool _holdFired = false;
  std::optional<int> _pointer;
};

}  // namespace vorthune
