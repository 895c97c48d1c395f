/*
 * Lays out chips for hit points, mana, gold, coins, damage and armor, and ties them to two
 * notifiers. The hit points and mana chips are built first, each with its own subscription to the
 * vitals notifier; the outer builder listens to the inventory notifier and places those same two
 * views beside fresh purse and gear chips. Each builder draws from a small snapshot struct taken
 * by its selector, not from live state. The selectors hold the manager by plain pointer, so it has
 * to outlive the view.
 */
#include "components/ui/inventory/inventory_stats_row.h"

#include "components/ui/game_ui_text.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/inventory/gear_glyphs.h"
#include "components/ui/inventory/inventory_rules.h"
#include "components/ui/inventory/item_cells.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "utils/compact_number.h"
#include "utils/currency_format.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

namespace {

// One chip of the stats row: its label (after its icon) over its value,
// gold when `accent`; the value shows the first of `candidates` that fits.
// Its tooltip, when given, says the exact figure.
V statChip(const char* key, const char* label, const std::string& value, std::vector<std::string> candidates,
           bool accent, bool compact, const std::string& tip, V glyph) {
  const TextStyle valueStyle = itemPanelText(compact ? 13 : 16, accent ? kAccentGold : 0xFFEDE3D0, 700);
  // With no candidates the value is drawn as it stands on one ellipsized line; otherwise
  // FirstFitText gets the list and the value itself goes unused here.
  V shown = candidates.empty() ? V(itemPanelLine(value, valueStyle)) : [&] {
    auto fit = make<FirstFitText>(std::move(candidates), valueStyle);
    fit->alignment = Alignment::centerLeft();
    return V(fit);
  }();
  // Four chips share the desktop's 286-wide column: a label longer than its
  // chip ("Vyre Coins") shrinks to fit whole rather than lose its end.
  V labelLine =
      align(Alignment::centerLeft(),
            fittedBox(row({std::move(glyph), sizedBox(4, 0),
                           keyed(std::string("stat-chip-label-") + key,
                                 itemPanelLine(L10n::render(label), itemPanelText(10, palette::kMuted)))},
                          FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                      BoxFit::scaleDown, Alignment::centerLeft()));
  BoxDecoration d;
  d.color = Color(0xFF231B15);
  d.border = BorderSide{accent ? Color(kAccentGold).withOpacity(0.7) : Color(palette::kCardLine), 1};
  d.borderRadius = 4;
  V chip = decoratedBox(
      d, padding(compact ? EdgeInsets::symmetric(6, 5) : EdgeInsets::symmetric(10, 8),
                 column({labelLine, sizedBox(0, compact ? 1 : 2), shown},
                        FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::start, MainAxisSize::min})));
  // An empty tip leaves the chip bare, which is how damage and armor, already shown in full, come
  // without a tooltip.
  if (!tip.empty()) chip = tooltip(L10n::render(tip), std::move(chip));
  return keyed(std::string("stat-chip-") + key, std::move(chip));
}

}  // namespace

// Hit points and mana redraw alone on the vitals' notifier; the purse and
// the gear's numbers with the bag.
V inventoryStatsRow(EquipmentStateManager& manager, bool compact, InventoryStatsShape shape) {
  EquipmentStateManager* m = &manager;
  // Equality over all four numbers lets the select builder tell a changed snapshot from an
  // unchanged one.
  struct Vitals {
    int64_t hp = 0, maxHp = 0, mana = 0, maxMana = 0;
    bool operator==(const Vitals&) const = default;
  };
  const double gap = compact ? 4 : 8;
  auto resource = [compact](const char* key, const char* label, const char* glyph, uint32_t colour, int64_t have,
                            int64_t most) {
    // The exact pair goes into the tooltip, such as "Vitality 120/150" in English, while the face
    // may show a shorter candidate.
    const std::string value = std::to_string(have) + "/" + std::to_string(most);
    return statChip(key, label, value, resourceLabelCandidates(have, most, 0, "/"), false, compact,
                    L10n::render(label) + " " + value, icon(glyph, compact ? 14 : 13, Color(colour)));
  };
  V hp = selectBuilder<Vitals>(
      &m->vitalsNotifier,
      [m] {
        // With no character to show, the snapshot is all zeros and the exact text becomes 0/0.
        const auto& v = m->hudCharacter();
        return v ? Vitals{v->hitPoints, v->maxHitPoints, v->mana, v->maxMana} : Vitals{};
      },
      [resource](BuildContext&, const Vitals& v) {
        return resource("hp", "Vitality", "heart", 0xFFE05A4F, v.hp, v.maxHp);
      });
  V mana = selectBuilder<Vitals>(
      &m->vitalsNotifier,
      [m] {
        const auto& v = m->hudCharacter();
        return v ? Vitals{v->hitPoints, v->maxHitPoints, v->mana, v->maxMana} : Vitals{};
      },
      [resource](BuildContext&, const Vitals& v) {
        return resource("mana", "Mana", "water", 0xFF5A9BE0, v.mana, v.maxMana);
      });
  // Damage and armor come from the worn equipment but are watched through the inventory notifier,
  // so a gear change has to fire that one to show here.
  struct Purse {
    int64_t gold = 0, coins = 0, damage = 0, armor = 0;
    bool operator==(const Purse&) const = default;
  };
  return selectBuilder<Purse>(
      &m->inventoryNotifier,
      [m] {
        InventoryHolder& c = m->character();
        return Purse{c.gold(), c.vyreCoins(), c.equipment().equippedDamage(), c.equipment().equippedArmor()};
      },
      [compact, shape, gap, hp, mana](BuildContext&, const Purse& p) -> V {
        const double glyph = compact ? 14 : 13;
        // Gold and coins show the compact figure and leave the exact one to the tooltip. The four
        // chips share equally what the three gaps leave: in a column 286 wide with gaps of 8, (286
        // - 24) / 4 = 65.5 each.
        std::vector<V> vitals{
            expanded(hp),
            sizedBox(gap, 0),
            expanded(mana),
            sizedBox(gap, 0),
            expanded(statChip("gold", "Gold", formatCompactCurrency(p.gold), {}, true, compact,
                              formatExactCurrency(p.gold) + " gold", icon("coin", glyph, Color(kAccentGold)))),
            sizedBox(gap, 0),
            expanded(statChip("vyre-coins", "Vyre Coins", formatCompactCurrency(p.coins), {}, true, compact,
                              formatExactCurrency(p.coins) + " Vyre Coins", icon("flame", glyph, Color(0xFFE8893A))))};
        std::vector<V> gear{
            expanded(statChip("damage", "Damage", std::to_string(p.damage), {}, true, compact, "",
                              sizedBox(glyph, glyph, gearGlyph(GearGlyphKind::sword, Color(kAccentGold))))),
            sizedBox(gap, 0),
            expanded(statChip("armor", "Armor", std::to_string(p.armor), {}, false, compact, "",
                              sizedBox(glyph, glyph, gearGlyph(GearGlyphKind::shield, Color(0xFFD9CFBF)))))};
        if (shape == InventoryStatsShape::vitalsOnly) return keyed("inventory-stats-row", row(std::move(vitals)));
        if (shape == InventoryStatsShape::singleRow) {
          // The gear list carries its own inner gap, so one more gap joins the halves: 7 + 1 + 3
          // children for six chips.
          vitals.push_back(sizedBox(gap, 0));
          for (V& g : gear) vitals.push_back(std::move(g));
          return keyed("inventory-stats-row", row(std::move(vitals)));
        }
        // Stretching gives both rows the full width, so at 286 wide a gear chip gets (286 - 8) / 2
        // = 139.
        return keyed("inventory-stats-row",
                     column({row(std::move(vitals)), sizedBox(0, gap), row(std::move(gear))},
                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
      });
}

}  // namespace vorthune::inventory_ui
