/*
 * Builds the occultist's tempering view: a pair of tab pills over two modes of one tab, with a
 * list of owned gear on the left and a footer for the picked item on the right. Each redraw reads
 * the bag, gear, gold and last forge answer afresh, so the only state kept here is the chosen mode
 * and the picked instance id. A footer asks TemperDesk for the price and for a block, shows both,
 * and arms its button only when there is no block. Pressing the button stamps an intent with the
 * item's id and hands it to sendForgeIntent; nothing here changes the item. The outcome comes back
 * through the forge news or the high forge's state and appears as a line under the button on a
 * later redraw.
 */
#include "components/ui/forge/occultist_panel.h"
#include "components/ui/forge/occultist_panel_parts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/character/character_rites_tab.h"
#include "components/ui/forge/high_forge_state.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/item_icons.h"
#include "components/ui/shell_services.h"
#include "components/ui/shop/shop_panel.h"
#include "core/codec/wire_text.h"
#include "imports/item_balance.h"
#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/character_build/holy_forge_authority.h"
#include "sim/forge/forge_texts.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/item_row.h"
#include "sim/progression/passive_families.h"
#include "sim/protocol/intent_shop.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
using namespace occultist_parts;
namespace palette = inventory_ui::palette;

// Shared by both footers. The switch has no default, so a compiler that checks enum coverage can
// flag a new block left without words; a value that matches no case yields an empty string.
std::string temperBlockText(TemperBlock b) {
  switch (b) {
    case TemperBlock::notHere: return "Move closer to talk.";
    case TemperBlock::notGear: return "This cannot be tempered.";
    case TemperBlock::notOwner: return "This item is bound to someone else.";
    case TemperBlock::alreadyTempered: return "Already +9 or higher; raise it in the other tab.";
    // These counts are written out, as they are in the pick hint and the cost labels of the +9
    // tab, while the sums use TemperDesk's constants. A change to the constants has to be carried
    // into all three texts.
    case TemperBlock::missingGems: return "You need 13 Soul Gems and 11 Blessed Gems.";
    case TemperBlock::notEnoughGold: return "Not enough gold.";
    case TemperBlock::tooLow: return "Bring it to +9 first, in the other tab.";
    case TemperBlock::maxLevel: return "Already at the highest level.";
  }
  return "";
}

std::string temperOddsLine(const TemperRise& r) {
  // Rounding comes before the cast because the cast alone drops the fraction: in double arithmetic
  // 0.29 * 100 is just under 29 and would show as 28%.
  const int64_t pct = int64_t(std::round(r.chance * 100));
  return "+" + std::to_string(r.enhanceLevel) + " \u2192 +" + std::to_string(r.enhanceLevel + 1) + ": " +
         std::to_string(pct) + "% to succeed; on failure it falls to +" + std::to_string(r.failureLevel) + ".";
}

namespace {

constexpr uint32_t kTemperResult = 0xFFD4A84B;
// A raise that went through comes back as an enhancement of the item's
// class: the high forge's last outcome, when it is about this class.
std::optional<std::string> lastRiseOutcome(int64_t classId) {
  // Yields nothing without an outcome, for another class, or for a level of zero or below; the
  // rise footer then draws no result line from here.
  const std::optional<HolyForgeOutcome>& o = highForgeOverlayStateManager().lastOutcome;
  if (!o || o->itemClassId != classId || o->enhanceLevel <= 0) return std::nullopt;
  return o->message;
}

// Each tab keeps its own pick; a fresh tab starts with none.
class TemperTab : public StatefulView {
 public:
  explicit TemperTab(bool r) : rise(r) {}
  // Chooses the mode: true lists +9 to +19 and raises one step, false lists gear below +9 and
  // brings it to +9.
  bool rise;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class TemperTabState : public ViewState<TemperTab> {
 public:
  V build(BuildContext&) override {
    // The whole body sits inside the listenable's builder, so a change in the bag or a forge
    // answer runs it again with fresh items and counts. Reading them outside the lambda would
    // freeze them at the first build.
    return forgeListenable([this]() -> V {
      const bool rise = view().rise;
      const std::string prefix = rise ? "forge-rise" : "forge-temper";
      const std::vector<OwnedItem> owned = ownedItems();
      std::vector<V> list;
      // Points into `owned`, so it holds only for this run of the builder. Callbacks that outlive
      // the run copy the instance id instead.
      const OwnedItem* picked = nullptr;
      for (const OwnedItem& o : owned) {
        // The pick is matched before the level filters below. An item that has just gone from +8
        // to +9 drops out of the list, yet its footer stays on the right with the answer. The
        // first test matters too: an item without an id would otherwise equal an empty pick and
        // count as chosen.
        if (o.item->instanceId && o.item->instanceId == _picked) picked = &o;
        const int64_t lvl = o.item->enhanceLevel;
        std::string subtitle;
        if (rise) {
          const std::optional<TemperRise> r = TemperDesk::riseFor(o.item->classId, lvl);
          // Keeps +9 to +19: a +20 item has no further step, and one at +8 belongs to the other
          // tab.
          if (lvl < 9 || lvl >= 20) continue;
          // With a rise of 0.6 at +19 this reads "+19 → +20 · 60%"; when the desk offers no rise,
          // only the current level is shown.
          subtitle = r ? "+" + std::to_string(lvl) + " \u2192 +" + std::to_string(lvl + 1) + " \u00b7 " +
                             std::to_string(int64_t(std::round(r->chance * 100))) + "%"
                       : "+" + std::to_string(lvl);
        } else {
          if (!HolyForgeRites::supportsEnhance(o.item->classId) || lvl >= 9) continue;
          subtitle = "+" + std::to_string(lvl) + " \u2192 +9";
        }
        if (o.worn) subtitle += " \u00b7 equipped";
        const bool selected = o.item->instanceId && o.item->instanceId == _picked;
        BoxDecoration d;
        d.color = Color(selected ? 0xFF3A2E24 : 0xFF241C16);
        d.border = BorderSide{Color(selected ? palette::kGold : 0xFF6B5340), 1};
        d.borderRadius = 6;
        V tile = decoratedBox(
            d, padding(EdgeInsets::all(6),
                       row({sizedBox(36, 36, ItemSprites::icon(o.item->classId)), sizedBox(8, 0),
                            expanded(column(
                                {shopTextLine(ItemDisplay::nameForId(o.item->classId, lvl), 13, palette::kInk, 600),
                                 shopTextLine(subtitle, 11, palette::kMuted)},
                                FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}))},
                           FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center})));
        // Copied because the tap handler runs after `owned` is gone.
        const std::optional<std::string> id = o.item->instanceId;
        list.push_back(keyed(prefix + "-item-" + id.value_or(""),
                             tapTarget(tile, GameSfx::withClick([this, id] { setState([&] { _picked = id; }); }), 6)));
        list.push_back(sizedBox(0, 6));
      }
      std::vector<V> left{temperHeading(rise ? "YOUR GEAR FROM +9 TO +19" : "YOUR GEAR BELOW +9"), sizedBox(0, 6)};
      // Has to be asked before the list is moved into the column below.
      if (list.empty())
        left.push_back(
            temperHint(rise ? "Nothing to raise. Items must be +9 or higher (and below +20); bring lower ones to "
                              "+9 in the other tab."
                            : "Only items below +9 can be brought up here.",
                       palette::kMuted, 5));
      left.push_back(expanded(keyed(
          rise ? "forge-rise-item-list" : "forge-temper-item-list",
          scrollView(column(std::move(list),
                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})))));
      // The footers take the item by reference and finish with it before the builder returns.
      V right =
          picked ? scrollView(rise ? riseFooter(*picked->item) : nineFooter(*picked->item))
                 : center(temperHint(rise ? "Pick an item. Each step costs what the Holy Forge charges and rolls its "
                                            "odds; a failure drops the item one level."
                                          : "Pick an item. For 13 Soul Gems, 11 Blessed Gems and gold that rises "
                                            "with its group, it comes back at +9. No dice, no loss."));
      return row({expanded(column(std::move(left), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch})),
                  sizedBox(14, 0), expanded(right)},
                 FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
    });
  }

 private:
  // One price line. Holding exactly the needed amount counts as enough: 13 of 13 shows "ready" in
  // gold, while 5 of 13 shows "8 more" in red.
  static V costRow(const std::string& what, int64_t have, int64_t need, const std::string& key) {
    const bool shortOf = have < need;
    return keyed(key, row({expanded(shopTextLine(what, 13, palette::kInk)),
                           shopTextLine(shortOf ? std::to_string(need - have) + " more" : "ready", 12,
                                        shortOf ? palette::kRed : palette::kGold, 600)}));
  }

  // The +9 footer: prices, then the refusal if there is one, the button, and the last answer about
  // this very item.
  V nineFooter(const Item& item) {
    const int64_t soul = heldInBag(TemperDesk::kFirstGem), blessed = heldInBag(TemperDesk::kSecondGem);
    EquipmentStateManager& e = equipmentStateManager();
    // Without a bound character the purse counts as empty, so the gold row shows the full price as
    // still lacking.
    const int64_t gold = e.bound() ? e.character().gold() : 0;
    const int64_t price = TemperDesk::goldFor(item.classId);
    std::vector<V> rows{
        temperHeading(upperCased(ItemDisplay::nameForId(item.classId, item.enhanceLevel))),
        sizedBox(0, 8),
        temperHeading("PRICE"),
        costRow("13 Soul Gems", soul, TemperDesk::kFirstGemsToTemper, "forge-temper-cost-soul"),
        costRow("11 Blessed Gems", blessed, TemperDesk::kSecondGemsToTemper, "forge-temper-cost-blessed"),
        costRow(formatExactCurrency(price) + " gold", gold, price, "forge-temper-cost-gold"),
        sizedBox(0, 8)};
    // The two gem counts stand at opposite ends of the argument list and share a type, so swapping
    // them would compile without complaint. Blessed goes first, Soul last.
    const std::optional<TemperBlock> block =
        TemperDesk::block(blessed, item.enhanceLevel, gold, item.classId, true, soul);
    if (block) {
      rows.push_back(keyed("forge-temper-refusal", temperHint(temperBlockText(*block), kTemperRefusal)));
      rows.push_back(sizedBox(0, 8));
    }
    const std::optional<std::string> id = item.instanceId;
    // Stays empty while the item is blocked, so the button has no intent to send.
    std::function<void()> press;
    if (!block) press = GameSfx::withClick([id] { submit(std::make_shared<TemperIntent>(), id); });
    rows.push_back(keyed("forge-temper-button", filledButton(L10n::render("Temper to +9"), press)));
    if (auto line = lastResultLine("temper", id, std::nullopt)) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(keyed("forge-temper-result", temperHint(*line, kTemperResult)));
    }
    return column(std::move(rows),
                  FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  }

  V riseFooter(const Item& item) {
    const std::optional<TemperRise> rise = TemperDesk::riseFor(item.classId, item.enhanceLevel);
    const int64_t soul = heldInBag(TemperDesk::kFirstGem), blessed = heldInBag(TemperDesk::kSecondGem);
    EquipmentStateManager& e = equipmentStateManager();
    const int64_t gold = e.bound() ? e.character().gold() : 0;
    std::vector<V> rows{temperHeading(upperCased(ItemDisplay::nameForId(item.classId, item.enhanceLevel))),
                        sizedBox(0, 6)};
    // Everything after this return dereferences the rise, so the check must stay ahead of it.
    if (!rise) {
      rows.push_back(temperHint(temperBlockText(TemperBlock::maxLevel)));
      return column(std::move(rows),
                    FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
    }
    rows.push_back(keyed("forge-rise-odds", temperHint(temperOddsLine(*rise), palette::kInk)));
    rows.push_back(sizedBox(0, 8));
    rows.push_back(temperHeading("PRICE"));
    rows.push_back(costRow(formatExactCurrency(rise->gold) + " gold", gold, rise->gold, "forge-rise-cost-gold"));
    // A unique rise asks for the full count of each gem, others for that count in total. With a
    // count of 10, a unique rise takes 10 Soul and 10 Blessed, while 7 Soul and 3 Blessed are
    // enough for any other.
    if (rise->unique) {
      rows.push_back(costRow(std::to_string(rise->gems) + " Soul Gems", soul, rise->gems, "forge-rise-cost-soul"));
      rows.push_back(
          costRow(std::to_string(rise->gems) + " Blessed Gems", blessed, rise->gems, "forge-rise-cost-blessed"));
    } else {
      rows.push_back(sizedBox(0, 4));
      rows.push_back(keyed("forge-rise-mix",
                           temperHint(std::to_string(rise->gems) + " gems, any mix of Soul and Blessed (you have " +
                                          std::to_string(blessed + soul) + ").",
                                      blessed + soul < rise->gems ? palette::kRed : palette::kMuted)));
    }
    rows.push_back(sizedBox(0, 8));
    const std::optional<TemperBlock> block =
        TemperDesk::riseBlock(blessed, item.enhanceLevel, gold, item.classId, true, soul);
    // Missing gems are worded from the rise itself, since the number and mix vary with the step;
    // the common text names the fixed +9 price.
    if (block) {
      rows.push_back(keyed(
          "forge-rise-refusal",
          temperHint(*block == TemperBlock::missingGems ? TemperDesk::riseNeedMessage(*rise) : temperBlockText(*block),
                     kTemperRefusal)));
      rows.push_back(sizedBox(0, 8));
    }
    const std::optional<std::string> id = item.instanceId;
    std::function<void()> press;
    if (!block) press = GameSfx::withClick([id] { submit(std::make_shared<TemperUpIntent>(), id); });
    rows.push_back(keyed("forge-rise-button",
                         filledButton(L10n::render("Temper to +" + std::to_string(item.enhanceLevel + 1)), press)));
    // The forge's own answer about this item comes first; the high forge's outcome is asked only
    // when there is none.
    std::optional<std::string> line = lastResultLine("temperUp", id, std::nullopt);
    if (!line) line = lastRiseOutcome(item.classId);
    if (line) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(keyed("forge-rise-result", temperHint(*line, kTemperResult)));
    }
    return column(std::move(rows),
                  FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  }

  // Takes the concrete intent type because the fields are filled in here, before sendForgeIntent
  // receives it as const. An intent used with it needs both `actorId` and `itemInstanceId`.
  template <class T>
  static void submit(std::shared_ptr<T> intent, const std::optional<std::string>& id) {
    // The id may be absent, so this check has to precede the dereference below. An id that fails
    // it ends the press silently, with nothing sent.
    if (!items::ItemInstanceIds::isValid(id)) return;
    intent->actorId = "local";
    intent->itemInstanceId = *id;
    sendForgeIntent(intent);
  }

  // Instance id of the chosen item, none at first. An id survives redraws, whereas the item list
  // is rebuilt each time and an item's level can change.
  std::optional<std::string> _picked;
};

// Defined down here because make_unique needs the complete state class, which itself derives from
// a template over TemperTab.
std::unique_ptr<ViewStateBase> TemperTab::createState() const { return std::make_unique<TemperTabState>(); }

class ForgeTemperViewState : public ViewState<ForgeTemperView> {
 public:
  V build(BuildContext&) override {
    const auto chip = [this](const char* label, bool rise, const char* key) {
      const bool selected = _rise == rise;
      V face = forgePill(label, selected, 13, 14, 6);
      return keyed(key, tapTarget(
                            face,
                            [this, rise] {
                              // A tap on the tab already showing is ignored, sparing a rebuild.
                              if (_rise != rise) setState([&] { _rise = rise; });
                            },
                            14));
    };
    // Both modes are the same view type in the same place, so their differing keys are what tell
    // them apart. Switching tabs therefore starts a new state with no pick, rather than carrying
    // one mode's item into the other.
    return column(
        {row({chip("To +9", false, "temper-tab-nine"), sizedBox(8, 0), chip("+9 to +20", true, "temper-tab-rise")}),
         sizedBox(0, 10),
         expanded(_rise ? keyed("temper-rise-view", make<TemperTab>(true))
                        : keyed("temper-nine-view", make<TemperTab>(false)))},
        FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
  }

 private:
  // The panel opens on the +9 tab.
  bool _rise = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> ForgeTemperView::createState() const { return std::make_unique<ForgeTemperViewState>(); }

}  // namespace vorthune
