/*
 * Turns loot filter settings, action bar state and spell data into the texts, sizes and looks the
 * dialogs show, and applies their key presses and gestures. The loot filter functions are pure:
 * they take a configuration and return text or a changed copy. The bind popup and the spellbook
 * instead write to an ActionBarState owned elsewhere, both falling back on hotbarPreferredSlot
 * when no slot is named. SpellTileGestures stands apart, turning pointer events into callbacks
 * with two timers from the current executor.
 */
#include "components/ui/controls/controls_text_rules.h"

#include <algorithm>
#include <cmath>

#include "imports/item_services.h"

namespace vorthune {

// ---------------------------------------------------------------- loot filter

std::string lootFilterGroupSummary(int64_t g) {
  return g <= 0 ? "Every group is picked up" : "Group " + std::to_string(g) + " and higher";
}

// Zero or below means no limit, so materialLabel is asked only for positive tiers.
std::string lootFilterTierSummary(int64_t t) {
  return t <= 0 ? "Every material is picked up" : std::string(weapon_upgrade::materialLabel(t)) + " and better";
}

std::optional<std::string> lootFilterTierTooltip(int64_t step) {
  if (step < 1 || step > 7) return std::nullopt;
  return std::string(weapon_upgrade::materialLabel(step));
}

// Steps above the chosen minimum still pass the filter. With value 3, step 3 is selected, step 5
// included and step 2 excluded.
LootLadderLook lootLadderLook(int64_t step, int64_t value) {
  if (step == value) return LootLadderLook::selected;
  return step > value ? LootLadderLook::included : LootLadderLook::excluded;
}

// The configuration stores exclusions, so an element absent from the set counts as picked up, and
// so does an unknown name.
bool lootFilterPicksWand(const LootFilterConfig& f, std::string_view e) {
  return f.excludedWandElements.find(std::string(e)) == f.excludedWandElements.end();
}

// The input stays untouched, so the caller must store the returned copy for the change to count.
LootFilterConfig lootFilterWithWand(const LootFilterConfig& f, std::string_view e, bool picked) {
  LootFilterConfig c = f;
  if (!LootFilterConfig::isWandElement(e)) return c;
  if (picked)
    c.excludedWandElements.erase(std::string(e));
  else
    c.excludedWandElements.insert(std::string(e));
  return c;
}

int64_t lootFilterWandsPicked(const LootFilterConfig& f) {
  int64_t n = 0;
  for (const char* e : kLootFilterWandOrder) n += lootFilterPicksWand(f, e) ? 1 : 0;
  return n;
}

std::string lootFilterWandSummary(const LootFilterConfig& f) {
  // The 6 is a literal that matches the length of kLootFilterWandOrder; change both together.
  return std::to_string(lootFilterWandsPicked(f)) + " / 6 picked up";
}

std::string lootFilterWandLabel(const std::string& e) {
  std::string s = e;
  // Only ASCII a to z is raised, so "fire" becomes "Fire" and an empty name passes through.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
  return s;
}

// ---------------------------------------------------------------- bind popup

engine::ui::Size hotbarBindPopupSize(engine::ui::Size screen) {
  const bool narrow = screen.width < 520;
  double w = narrow ? screen.width - 32 : 520;
  double h = narrow ? 420 : 380;
  // Keeps 32 units free across and 48 down, and never goes negative on tiny screens. A 540 by 400
  // screen gives 508 by 352, while 1000 by 800 gives the full 520 by 380.
  w = std::max(0.0, std::min(w, screen.width - 32));
  h = std::max(0.0, std::min(h, screen.height - 48));
  return {w, h};
}

std::string hotbarBindPopupHint(std::optional<PotionCarryKind> kind, bool narrow) {
  if (kind) return *kind == PotionCarryKind::mana ? "Bind to mana potion (E)" : "Bind to health potion (R)";
  return narrow ? "Tap a slot to bind" : "Tap a slot - 1-0 - Enter";
}

int64_t hotbarPreferredSlot(const ActionBarState& bar) {
  if (bar.selectedSlot) return *bar.selectedSlot;
  for (int64_t i = 0; i < ActionBarState::kSlotCount; ++i)
    if (!bar.slots[size_t(i)]) return i;
  return 0;
}

std::string hotbarBindButtonLabel(const ActionBarState& bar) {
  if (!bar.selectedSlot) return "Bind to free / first slot";
  return "Bind to " + ActionBarState::hotkeyLabel(*bar.selectedSlot);
}

HotbarBindKeyResult hotbarBindPopupKey(ActionBarState& bar, int64_t id, engine::e2d::LogicalKey key) {
  if (key == engine::e2d::keys::escape) return {true, true};
  const auto own = items::InventoryPotionPolicy::carryKindFor(id);
  if (auto kind = ActionBarState::potionKindForKey(key)) {
    // A potion key for an item of another kind, or of none, ends here unhandled. It does not go on
    // to the slot lookup below, and the popup stays open.
    if (!own || *own != *kind) return {};
    bar.bindPotionItem(id, *kind);
    return {true, true};
  }
  if (auto slot = ActionBarState::slotIndexForKey(key)) {
    bar.bindItem(id, *slot);
    return {true, true};
  }
  if (key == engine::e2d::keys::enter || key == engine::e2d::keys::numpadEnter) {
    bar.bindItem(id, hotbarPreferredSlot(bar));
    return {true, true};
  }
  return {};
}

std::string hotbarBindPopupLongPress(ActionBarState& bar, int64_t slot) {
  bar.clearSlot(slot);
  return "Cleared slot " + ActionBarState::hotkeyLabel(slot);
}

// ---------------------------------------------------------------- spellbook

const SpellbookSpell& SpellbookModel::selected() const {
  for (const auto& s : visible)
    if (s.id == selectedId) return s;
  return visible.empty() ? lightHealing : visible.front();
}

std::string SpellbookModel::nameOf(int64_t id) const {
  for (const auto& s : visible)
    if (s.id == id) return s.name;
  return selected().name;
}

std::string SpellbookModel::bindToSlot(int64_t slot, std::optional<int64_t> spellId) {
  const int64_t id = spellId.value_or(selected().id);
  // Read before selectedId changes, because nameOf falls back to the current selection.
  const std::string name = nameOf(id);
  bar.bindItem(id, slot);
  selectedId = id;
  return "Bound " + name + " to " + ActionBarState::hotkeyLabel(std::clamp<int64_t>(slot, 0, 9));
}

std::string SpellbookModel::bindPreferred(std::optional<int64_t> spellId) {
  return bindToSlot(hotbarPreferredSlot(bar), spellId);
}

std::string SpellbookModel::clearBinding() {
  const SpellbookSpell& s = selected();
  // The selected spell's own binding goes first; the bar's selected slot is cleared only when that
  // spell is bound nowhere.
  if (auto slot = boundSlot(s.id)) {
    const std::string name = s.name;
    bar.clearSlot(*slot);
    return "Cleared " + name + " from " + ActionBarState::hotkeyLabel(*slot);
  }
  if (bar.selectedSlot) {
    const int64_t slot = *bar.selectedSlot;
    bar.clearSlot(slot);
    return "Cleared slot " + ActionBarState::hotkeyLabel(slot);
  }
  return "No hotkey bound for " + s.name;
}

std::optional<std::string> SpellbookModel::moveSlot(int64_t from, int64_t to) {
  if (!bar.moveSlot(from, to)) return std::nullopt;
  return "Moved slot " + ActionBarState::hotkeyLabel(from) + " to " + ActionBarState::hotkeyLabel(to);
}

void SpellbookModel::moveSelection(int64_t delta) {
  if (visible.empty()) return;
  const int64_t n = int64_t(visible.size());
  int64_t index = 0;
  for (int64_t i = 0; i < n; ++i)
    if (visible[size_t(i)].id == selectedId) index = i;
  // The remainder of a negative number is negative in C++, hence the added n. With 5 spells, index
  // 0 and delta -1, this gives -1, then 4, the last spell. An unlisted selectedId counts as index
  // 0, in line with selected().
  selectedId = visible[size_t(((index + delta) % n + n) % n)].id;
}

std::string SpellbookModel::castSelected(const std::function<std::optional<std::string>(int64_t)>& refusal,
                                         const std::function<bool(int64_t)>& cast,
                                         const std::function<std::string(int64_t)>& diagnostics,
                                         const std::function<void(const std::string&)>& console) {
  // A copy, not a reference, so the callbacks may change the list or the selection without
  // affecting the texts below.
  const SpellbookSpell s = selected();
  try {
    if (refusal)
      if (auto text = refusal(s.id)) return *text;
    if (cast && cast(s.id)) return "Cast " + s.name;
    if (console && diagnostics) console(diagnostics(s.id));
    return s.heal ? "Already at full health" : "Could not cast " + s.name;
  } catch (const std::exception& e) {
    if (console) console("[VYRE-DIAG] cast threw spell=" + std::to_string(s.id) + ": " + e.what());
    return "Could not cast " + s.name + " (error)";
  }
}

std::string spellbookKnownText(size_t n) { return std::to_string(n) + " known"; }

std::vector<SpellbookChip> spellbookChips(const SpellDef& s, int64_t manaCost, int64_t currentMana,
                                          std::optional<std::string> hotkey) {
  using Style = SpellbookChip::Style;
  // Rounds to the nearest whole number, halves away from zero: 2.5 shows as 3.
  auto whole = [](double v) { return std::to_string(int64_t(std::llround(v))); };
  std::vector<SpellbookChip> out{{"Mana " + std::to_string(manaCost), currentMana < manaCost ? Style::red : Style::plain}};
  if (s.needsTarget) out.push_back({"Needs target", Style::plain});
  const bool ranged = s.kind == SpellKind::attackSingle || s.kind == SpellKind::attackArea ||
                      s.kind == SpellKind::attackChain || s.kind == SpellKind::channel;
  if (ranged) out.push_back({"Range " + std::to_string(s.range), Style::plain});
  if (s.kind == SpellKind::attackChain) out.push_back({"Chains " + std::to_string(s.chainJumps + 1), Style::plain});
  if (s.id == 9009) out.push_back({"Stun " + whole(s.buffDurationSeconds) + "s", Style::gold});
  if (s.kind == SpellKind::channel) out.push_back({"Channel", Style::gold});
  if (s.kind == SpellKind::eot) out.push_back({std::to_string(s.manaPerSecond) + " mana/2s", Style::gold});
  if (s.speedBonus > 0) out.push_back({"+" + std::to_string(s.speedBonus) + "% speed", Style::gold});
  if (s.lightRadius > 0) out.push_back({"Light " + whole(s.lightRadius), Style::gold});
  if (hotkey) out.push_back({"Hotkey " + *hotkey, Style::gold});
  return out;
}

void SpellTileGestures::pointerDown(int pointer) {
  // One pointer is followed at a time; further fingers are ignored until it is released or
  // cancelled.
  if (_pointer) return;
  _pointer = pointer;
  _holdFired = false;
  _holdTimer.cancel();
  auto* ex = engine::Executor::currentOrNull();
  // Without an executor there is no hold, but the pointer is already recorded, so its release
  // still counts as a tap.
  if (!ex) return;
  // The callback captures this, so the object must not go away while the timer is pending; dispose
  // cancels it.
  _holdTimer = ex->addTimer(kHold, [this] {
    _holdFired = true;
    _doubleTapTimer.cancel();
    if (onHold) onHold();
  });
}

void SpellTileGestures::pointerUp(int pointer) { _end(pointer, false); }
void SpellTileGestures::pointerCancel(int pointer) { _end(pointer, true); }

void SpellTileGestures::_end(int pointer, bool cancelled) {
  if (_pointer != pointer) return;
  _pointer.reset();
  _holdTimer.cancel();
  if (_holdFired || cancelled) return;
  // The timer does nothing when it fires; being active just marks that a tap ended under 280 ms
  // ago. Releases at 0, 200 and 300 ms give onTap, onDoubleTap, then onTap again, since the second
  // one closes the window.
  if (_doubleTapTimer.isActive()) {
    _doubleTapTimer.cancel();
    if (onDoubleTap) onDoubleTap();
    return;
  }
  // Fires at once rather than waiting out the window, so a double tap also runs onTap first. The
  // object must outlive this call, as the timer is set afterwards.
  if (onTap) onTap();
  if (auto* ex = engine::Executor::currentOrNull()) _doubleTapTimer = ex->addTimer(kDoubleTap, [] {});
}

void SpellTileGestures::dispose() {
  _holdTimer.cancel();
  _doubleTapTimer.cancel();
}

}  // namespace vorthune
