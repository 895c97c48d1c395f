/*
 * Turns the bar's state and the spell and item facts into plain values that a view can draw and
 * compare. A hotbar slot is read as empty, as a spell or as an item, a potion slot by its kind,
 * and the row's sizes follow from its width and scale alone. Nothing here changes the bar or keeps
 * anything between calls, so the same answers give equal facts, and the views use that equality to
 * skip rebuilds.
 */
#include "components/ui/action_bar/action_bar_view_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorthune {

namespace {
constexpr uint32_t kBarGold = 0xFFD4A84B, kBarBlue = 0xFF7EB6FF, kBarGrey = 0xFF8A7A66, kBarLight = 0xFFEDE3D0;
}  // namespace

std::string oneDecimal(double s) {
  char buf[32];
  // A value that is not finite reads as 0.0. Rounding means that 0.04 s left also reads "0.0"
  // while the slot still counts as cooling.
  std::snprintf(buf, sizeof buf, "%.1f", std::isfinite(s) ? s : 0.0);
  return buf;
}

HotbarSlotFacts hotbarSlotFacts(const ActionBarState& bar, const ActionBarFacts& p, int64_t slot) {
  HotbarSlotFacts f;
  f.slot = slot;
  f.label = ActionBarState::hotkeyLabel(slot);
  if (slot < 0 || slot >= ActionBarState::kSlotCount) return f;
  f.id = bar.slots[size_t(slot)];
  f.selected = bar.selectedSlot == slot;
  if (!f.id) {
    f.tooltip = "Empty slot (" + f.label + ")\nTap to select, bind from inventory";
    f.tapSelects = true;
    return f;
  }
  const int64_t id = *f.id;
  const bool hasTarget = p.hasTarget();
  f.isSpell = ActionBarState::isSpellId(id);
  if (f.isSpell) {
    const double remaining = p.cooldownRemaining(id), total = p.cooldownTotal(id);
    const bool needsTarget = p.needsTarget(id), heavy = p.heavyMissile(id);
    const bool launch = p.launchWaiting(id), lasting = p.eotActive(id);
    const double cost = p.manaCost(id);
    f.accent = launch ? SlotAccent::launch : (lasting ? SlotAccent::lasting : SlotAccent::none);
    f.cooling = remaining > 0;
    // 3 s left of 12 gives 0.25. A total of 0 gives no sweep instead of a division by zero.
    f.progress = total > 0 ? std::clamp(remaining / total, 0.0, 1.0) : 0;
    // A lasting spell is ready without the mana, because a tap on it cancels. A missing target
    // does not matter while a launch waits or for a heavy missile, which is aimed after the tap.
    const bool ready = p.spellKnown(id) && (lasting || p.mana() >= cost) && !f.cooling && !p.blockedOnFloor(id) &&
                       (!needsTarget || hasTarget || launch || heavy);
    f.bright = ready;
    if (f.cooling) {
      f.number = oneDecimal(remaining);
      f.numberColor = engine::gfx::Color(kBarGold);
    } else {
      f.number = std::to_string(int64_t(std::llround(cost)));
      f.numberColor = engine::gfx::Color(ready ? kBarBlue : kBarGrey);
    }
    std::string status;
    if (f.cooling) status = "\nCooldown " + oneDecimal(remaining) + "s";
    else if (ready && launch) status = "\nTap to cancel\nSelect target or tap ground to fire";
    else if (ready && lasting) status = "\nTap to cancel";
    else if (ready && heavy && !hasTarget) status = "\nTap to aim";
    else if (ready) status = "\nTap to cast, hold to repeat";
    else if (needsTarget && !hasTarget && !heavy) status = "\nNo target";
    else status = "\nNot enough mana";
    const std::string name = p.spellName(id);
    const std::string desc = p.spellDescription(id);
    f.tooltip = name + " (" + f.label + ")\n" + desc + status;
    return f;
  }
  // The owned count is the number shown, but potions and runes light up by the bag count, and the
  // bag count also decides whether a tap uses the item or only selects the slot.
  const int64_t owned = bar.ownedCount(id), inBag = bar.countInInventory(id);
  f.equipped = bar.isEquipped(id);
  const std::string kind = p.itemKind(id);
  const bool potion = kind == "healing", rune = kind == "rune";
  const bool spellRune = rune && p.isSpellRune(id);
  const bool potionCooling = potion && p.potionCooldownRemaining() > 0;
  const bool runeCooling = rune && p.runeCooldownRemaining() > 0;
  const bool arenaBlocked = potion && p.arenaBlocksPotions();
  if (rune && spellRune && p.launchWaiting(id)) f.accent = SlotAccent::launch;
  f.cooling = potionCooling || runeCooling;
  f.progress = potionCooling ? p.potionCooldownProgress() : (runeCooling ? p.runeCooldownProgress() : 0);
  if (potion) f.bright = inBag >= 1 && !potionCooling && !arenaBlocked;
  else if (rune) f.bright = inBag >= 1 && (hasTarget || spellRune) && !runeCooling;
  else f.bright = owned >= 1;
  if (f.cooling) {
    f.number = oneDecimal(potionCooling ? p.potionCooldownRemaining() : p.runeCooldownRemaining());
    f.numberColor = engine::gfx::Color(kBarGold);
  } else if (owned >= 1) {
    f.number = std::to_string(owned);
    f.numberColor = engine::gfx::Color(kBarLight);
  }
  std::string name = p.itemName(id);
  if (name.empty()) name = "Item " + std::to_string(id);
  f.tooltip = name + " (" + f.label + ")";
  if (f.equipped) f.tooltip += "\nEquipped";
  // The first reason that holds is the one told: a potion that is cooling in the arena names the
  // arena, while its number still counts down.
  if (inBag < 1) {
    if (!f.equipped) f.tooltip += "\nNone owned";
  } else if (rune && !spellRune && !hasTarget) {
    f.tooltip += "\nNo target";
  } else if (arenaBlocked) {
    f.tooltip += "\nCannot use potions in the arena";
  } else if (potionCooling) {
    f.tooltip += "\nCooldown " + oneDecimal(p.potionCooldownRemaining()) + "s";
  } else if (runeCooling) {
    f.tooltip += "\nCooldown " + oneDecimal(p.runeCooldownRemaining()) + "s";
  } else {
    f.tooltip += "\n" + std::to_string(inBag) + " in bag \u2014 tap to use";
  }
  f.tapSelects = inBag < 1;
  return f;
}

PotionSlotFacts potionSlotFacts(const ActionBarState& bar, const ActionBarFacts& p, PotionCarryKind kind,
                                const std::string& keyLabel) {
  PotionSlotFacts f;
  f.kind = kind;
  f.classId = bar.effectivePotionClassId(kind);
  f.count = bar.potionCarriedCount(kind);
  f.highlighted = bar.selectedPotionKind == kind;
  const double remaining = p.potionCooldownRemaining();
  f.cooling = remaining > 0;
  f.progress = f.cooling ? p.potionCooldownProgress() : 0;
  f.usable = f.count >= 1 && !f.cooling && !p.arenaBlocksPotions();
  if (f.cooling) f.number = oneDecimal(remaining);
  else if (f.count >= 2) f.number = std::to_string(f.count);
  if (!keyLabel.empty())
    f.tooltip = std::string(kind == PotionCarryKind::mana ? "Mana" : "Health") + " potion (" + keyLabel + ")";
  return f;
}

// The row holds ten slots and nine gaps, so the 10 and the 9 go with ActionBarState::kSlotCount.
// At scale 1, a width of 460 fits slots of floor(406 / 10) = 40, square and without scrolling. A
// width of 400 would leave 34, below the least size of 36, so the slots become 48 and the row
// scrolls. A width of 620 is wide: 56.6 across and 56 high.
ActionBarRowLayout actionBarRowLayout(double w, double s) {
  ActionBarRowLayout l;
  const double gap = 6 * s;
  l.narrow = w < 520 * s;
  const double fit = std::floor((w - 9 * gap) / 10);
  const bool fits = fit >= 36 * s;
  l.slotSize = fits ? std::min(fit, 48 * s) : 48 * s;
  l.scrolls = l.narrow && !fits;
  l.slotHeight = l.narrow ? l.slotSize : 56 * s;
  if (!l.narrow) l.slotSize = (w - 9 * gap) / 10;
  return l;
}

}  // namespace vorthune
