/*
 * Builds the occultist's window and the tempering views inside it. The panel picks one body from
 * the overlay state; for tempering that is a view with two chips, whose tab lists owned gear on
 * the left and shows the price of the picked item on the right. Each rebuild of a tab reads bag,
 * gear and gold afresh from the equipment state, asks TemperDesk whether the step is refused, and
 * gives the button an action only when it is not. A press ends in submit, which hands an intent to
 * the overlay's callback; the views change no item themselves.
 */
#include "components/ui/shop/occultist_panel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/world/world_states.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/item_icons.h"
#include "components/ui/shell_services.h"
#include "components/ui/shop/shop_panel.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "sim/items/item_row.h"
#include "sim/protocol/intent_shop.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;
namespace palette = inventory_ui::palette;

namespace {
constexpr uint32_t kTemperRefusal = 0xFFFFAB40;
}  // namespace

std::string temperBlockText(TemperBlock b) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when one is added. The return after the switch serves a value outside the enum.
  switch (b) {
    case TemperBlock::notHere: return "Move closer to talk.";
    case TemperBlock::notGear: return "This cannot be tempered.";
    case TemperBlock::notOwner: return "This item is bound to someone else.";
    case TemperBlock::alreadyTempered: return "Already +9 or higher; raise it in the other tab.";
    // 13 of 8504 are Blessed Gems and 11 of 8505 Soul Gems: the price names them so.
    case TemperBlock::missingGems: return "You need 13 Blessed Gems and 11 Soul Gems.";
    case TemperBlock::notEnoughGold: return "Not enough gold.";
    case TemperBlock::tooLow: return "Bring it to +9 first, in the other tab.";
    case TemperBlock::maxLevel: return "Already at the highest level.";
  }
  return "";
}

std::string temperOddsLine(const TemperRise& r) {
  // Rounded, not truncated: a chance of 0.29 times 100 is slightly under 29 as a double, and a
  // bare cast would print 28%.
  const int64_t pct = int64_t(std::round(r.chance * 100));
  return "+" + std::to_string(r.enhanceLevel) + " \u2192 +" + std::to_string(r.enhanceLevel + 1) + ": " + std::to_string(pct) +
         "% to succeed; on failure it falls to +" + std::to_string(r.failureLevel) + ".";
}

namespace {

V temperHint(const std::string& s, uint32_t color = palette::kMuted, int lines = 3) {
  return shopTextLine(s, 13, color, 500, lines);
}
V temperHeading(const std::string& s) { return shopTextLine(s, 12, palette::kGold, 700); }

std::string upperCased(std::string s) {
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast to unsigned char first. It works byte by byte, so only single-byte letters can
  // change case.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An owned item and where it was found. The flag only adds "equipped" to the row's subtitle; worn
// gear can be picked like anything in the bag.
struct OwnedItem {
  ItemPtr item;
  bool worn = false;
};

// The bag, then the gear.
std::vector<OwnedItem> ownedItems() {
  std::vector<OwnedItem> out;
  EquipmentStateManager& e = equipmentStateManager();
  // With no character bound there is nothing to read, and the tab shows its empty-list hint.
  if (!e.bound()) return out;
  for (const ItemPtr& i : e.character().inventory().items)
    if (i) out.push_back({i, false});
  // Gear is walked by slot number; an empty slot gives a null pointer and is skipped.
  for (int64_t s = 0; s < Equipment::kSlotCount; ++s)
    if (ItemPtr i = e.character().equipment().at(s)) out.push_back({i, true});
  return out;
}

// Adds up the stacks of one class in the bag, so stacks of 5 and 8 gems count as 13. Worn gear is
// not looked at, and the count is 0 with no character bound.
int64_t heldInBag(int64_t classId) {
  EquipmentStateManager& e = equipmentStateManager();
  if (!e.bound()) return 0;
  int64_t n = 0;
  for (const ItemPtr& i : e.character().inventory().items)
    if (i && i->classId == classId) n += i->count();
  return n;
}

// Each tab keeps its own pick; a fresh tab starts with none.
class TemperTab : public StatefulView {
 public:
  explicit TemperTab(bool r) : rise(r) {}
  // True for the tab that climbs from +9 to +20, false for the one that goes straight to +9. It
  // chooses the keys, the level filter, the texts and the footer.
  bool rise;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// One tab's list and footer. Only the picked instance id survives between builds; the item itself
// is looked up again each time, so the footer shows its current level.
class TemperTabState : public ViewState<TemperTab> {
 public:
  V build(BuildContext&) override {
    // Listening to the equipment notifier rebuilds both halves when the character's items change,
    // so prices and refusals follow the bag.
    return listenableBuilder(&equipmentStateManager().notifier, [this](BuildContext&) -> V {
      const bool rise = view().rise;
      const std::string prefix = rise ? "forge-rise" : "forge-temper";
      const std::vector<OwnedItem> owned = ownedItems();
      std::vector<V> list;
      const OwnedItem* picked = nullptr;
      for (const OwnedItem& o : owned) {
        // The pick is matched before the level filters below. An item whose new level takes it off
        // this list therefore keeps its footer, which then shows what the desk says about that
        // level. An item without an instance id never matches, so it cannot be picked.
        if (o.item->instanceId && o.item->instanceId == _picked) picked = &o;
        const int64_t lvl = o.item->enhanceLevel;
        std::string subtitle;
        if (rise) {
          const std::optional<TemperRise> r = TemperDesk::riseFor(o.item->classId, lvl);
          // Only +9 to +19 can be raised: +8 belongs to the other tab, and +20 has no further
          // step.
          if (lvl < 9 || lvl >= 20) continue;
          // With a rise of chance 0.6 at +19 this reads "+19 → +20 · 60%". Without one the row
          // stays in the list but shows just its level.
          subtitle = r ? "+" + std::to_string(lvl) + " \u2192 +" + std::to_string(lvl + 1) + " \u00b7 " +
                             std::to_string(int64_t(std::round(r->chance * 100))) + "%"
                       : "+" + std::to_string(lvl);
        } else {
          // Here both the class and the level count: gear the holy forge cannot enhance is left
          // out, and so is anything already at +9.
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
                            expanded(column({shopTextLine(ItemDisplay::nameForId(o.item->classId, lvl), 13, palette::kInk, 600),
                                             shopTextLine(subtitle, 11, palette::kMuted)},
                                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start,
                                                        MainAxisSize::min}))},
                           FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center})));
        // The id is copied into the tap's closure because the list of owned items is local to this
        // build and gone by the time of the tap.
        const std::optional<std::string> id = o.item->instanceId;
        list.push_back(keyed(prefix + "-item-" + id.value_or(""),
                             tapTarget(tile, GameSfx::withClick([this, id] { setState([&] { _picked = id; }); }), 6)));
        list.push_back(sizedBox(0, 6));
      }
      std::vector<V> left{temperHeading(rise ? "YOUR GEAR FROM +9 TO +19" : "YOUR GEAR BELOW +9"), sizedBox(0, 6)};
      // The list also comes out empty when every owned item falls outside this tab's levels, so
      // the hint tells the player which levels belong here.
      if (list.empty())
        left.push_back(temperHint(rise ? "Nothing to raise. Items must be +9 or higher (and below +20); bring lower ones to "
                                   "+9 in the other tab."
                                 : "Only items below +9 can be brought up here."));
      left.push_back(expanded(keyed(rise ? "forge-rise-item-list" : "forge-temper-item-list",
                                    scrollView(column(std::move(list), FlexOptions{MainAxisAlignment::start,
                                                                                   CrossAxisAlignment::stretch,
                                                                                   MainAxisSize::min})))));
      // picked points into the local list above, so the footer has to be built before this
      // function returns. The closures made there keep a copy of the id, not the item.
      V right = picked ? scrollView(rise ? riseFooter(*picked->item) : nineFooter(*picked->item))
                       : center(temperHint(rise ? "Pick an item. Each step costs what the Holy Forge charges and rolls its "
                                            "odds; a failure drops the item one level."
                                          : "Pick an item. For 13 Blessed Gems, 11 Soul Gems and gold that rises "
                                            "with its group, it comes back at +9. No dice, no loss."));
      return row({expanded(column(std::move(left), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch})),
                  sizedBox(14, 0), expanded(right)},
                 FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
    });
  }

 private:
  // One line of the price. Holding 5 of 13 gives "8 more" in red; holding 13 or more gives "ready"
  // in gold. The row only informs, and the desk's own check decides about the button.
  static V costRow(const std::string& what, int64_t have, int64_t need, const std::string& key) {
    const bool shortOf = have < need;
    return keyed(key, row({expanded(shopTextLine(what, 13, palette::kInk)),
                           shopTextLine(shortOf ? std::to_string(need - have) + " more" : "ready", 12,
                                        shortOf ? palette::kRed : palette::kGold, 600)}));
  }

  // The footer for going straight to +9: price rows first, then the refusal if there is one, then
  // the button. Gems are counted in the bag only, and gold reads as 0 with no character bound.
  V nineFooter(const Item& item) {
    const int64_t blessed = heldInBag(TemperDesk::kFirstGem), soul = heldInBag(TemperDesk::kSecondGem);
    EquipmentStateManager& e = equipmentStateManager();
    const int64_t gold = e.bound() ? e.character().gold() : 0;
    const int64_t price = TemperDesk::goldFor(item.classId);
    std::vector<V> rows{temperHeading(upperCased(ItemDisplay::nameForId(item.classId, item.enhanceLevel))), sizedBox(0, 8),
                        temperHeading("PRICE"),
                        costRow("13 Blessed Gems", blessed, TemperDesk::kFirstGemsToTemper, "forge-temper-cost-blessed"),
                        costRow("11 Soul Gems", soul, TemperDesk::kSecondGemsToTemper, "forge-temper-cost-soul"),
                        costRow(formatExactCurrency(price) + " gold", gold, price, "forge-temper-cost-gold"),
                        sizedBox(0, 8)};
    // The gem counts are both plain integers, soul first and blessed last, so swapping them would
    // still compile and would judge each against the other's price.
    const std::optional<TemperBlock> block =
        TemperDesk::block(soul, item.enhanceLevel, gold, item.classId, true, blessed);
    if (block) {
      rows.push_back(keyed("forge-temper-refusal", temperHint(temperBlockText(*block), kTemperRefusal)));
      rows.push_back(sizedBox(0, 8));
    }
    const std::optional<std::string> id = item.instanceId;
    // Stays empty while the desk refuses, so the button then has nothing to send.
    std::function<void()> press;
    // The intent is made at the press, a new one each time, and names the item by instance id, so
    // it still means the same item if that has changed slots since this build.
    if (!block) press = GameSfx::withClick([id] { submit(std::make_shared<TemperIntent>(), id); });
    rows.push_back(keyed("forge-temper-button", filledButton(L10n::render("Temper to +9"), press)));
    return column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  }

  // The footer for one step up from the item's level. Unlike the +9 footer its price depends on
  // the item: gold, plus gems counted in one of two ways.
  V riseFooter(const Item& item) {
    const std::optional<TemperRise> rise = TemperDesk::riseFor(item.classId, item.enhanceLevel);
    const int64_t blessed = heldInBag(TemperDesk::kFirstGem), soul = heldInBag(TemperDesk::kSecondGem);
    EquipmentStateManager& e = equipmentStateManager();
    const int64_t gold = e.bound() ? e.character().gold() : 0;
    std::vector<V> rows{temperHeading(upperCased(ItemDisplay::nameForId(item.classId, item.enhanceLevel))), sizedBox(0, 6)};
    // No rise means no price and no odds to show, so the footer ends here with the highest-level
    // text and no button.
    if (!rise) {
      rows.push_back(temperHint(temperBlockText(TemperBlock::maxLevel)));
      return column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
    }
    rows.push_back(keyed("forge-rise-odds", temperHint(temperOddsLine(*rise), palette::kInk)));
    rows.push_back(sizedBox(0, 8));
    rows.push_back(temperHeading("PRICE"));
    rows.push_back(costRow(formatExactCurrency(rise->gold) + " gold", gold, rise->gold, "forge-rise-cost-gold"));
    // A unique item needs the full number of each kind of gem, while any other needs that number
    // in total. With gems at 10, holding 4 soul and 6 blessed is enough for the mix, but leaves a
    // unique item short by 6 soul and 4 blessed.
    if (rise->unique) {
      rows.push_back(costRow(std::to_string(rise->gems) + " Blessed Gems", blessed, rise->gems, "forge-rise-cost-blessed"));
      rows.push_back(costRow(std::to_string(rise->gems) + " Soul Gems", soul, rise->gems, "forge-rise-cost-soul"));
    } else {
      rows.push_back(sizedBox(0, 4));
      rows.push_back(keyed("forge-rise-mix", temperHint(std::to_string(rise->gems) + " gems, any mix of Soul and Blessed (you have " +
                                                      std::to_string(blessed + soul) + ").",
                                                  blessed + soul < rise->gems ? palette::kRed : palette::kMuted)));
    }
    rows.push_back(sizedBox(0, 8));
    // Takes its arguments in the same order as the check for +9, soul first and blessed last.
    const std::optional<TemperBlock> block =
        TemperDesk::riseBlock(soul, item.enhanceLevel, gold, item.classId, true, blessed);
    if (block) {
      // The general text for missing gems names the 13 and 11 of the other tab, which is not the
      // price of a rise, so that one refusal takes its words from the rise itself.
      rows.push_back(keyed("forge-rise-refusal",
                           temperHint(*block == TemperBlock::missingGems ? TemperDesk::riseNeedMessage(*rise) : temperBlockText(*block),
                                kTemperRefusal)));
      rows.push_back(sizedBox(0, 8));
    }
    const std::optional<std::string> id = item.instanceId;
    std::function<void()> press;
    if (!block) press = GameSfx::withClick([id] { submit(std::make_shared<TemperUpIntent>(), id); });
    rows.push_back(keyed("forge-rise-button",
                         filledButton(L10n::render("Temper to +" + std::to_string(item.enhanceLevel + 1)), press)));
    return column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  }

  // Shared by both footers, whose intents differ in type but carry the same two fields. It fills
  // them in and passes the intent on without waiting for a result; a change shows when the
  // equipment notifier fires.
  template <class T>
  static void submit(std::shared_ptr<T> intent, const std::optional<std::string>& id) {
    // This has to come before the id is dereferenced below. An id it turns down ends the press
    // without a message.
    if (!items::ItemInstanceIds::isValid(id)) return;
    auto& send = occultistOverlayStateManager().submit;
    // The callback is empty while no world is attached. The player then gets a banner for three
    // seconds and nothing is sent.
    if (!send) {
      gameBannerState().show("The world cannot be reached right now", engine::milliseconds(3000));
      return;
    }
    intent->actorId = "local";
    intent->itemInstanceId = *id;
    send(intent);
  }

  // Held as an id, not a pointer or slot number, so the pick outlasts the rebuilt list and a move
  // between bag and gear.
  std::optional<std::string> _picked;
};

std::unique_ptr<ViewStateBase> TemperTab::createState() const { return std::make_unique<TemperTabState>(); }

// The two chips and the tab under them. It knows only which tab is up; the pick lives in the tab's
// own state.
class ForgeTemperViewState : public ViewState<ForgeTemperView> {
 public:
  V build(BuildContext&) override {
    const auto chip = [this](const char* label, bool rise, const char* key) {
      const bool selected = _rise == rise;
      BoxDecoration d;
      d.border = BorderSide{Color(selected ? 0xFFA8885C : 0xFF6B5340), 1};
      d.borderRadius = 14;
      if (selected) d.color = Color(palette::kGold).withOpacity(0.18);
      V face = decoratedBox(d, padding(EdgeInsets::symmetric(14, 6),
                                       shopTextLine(label, 13, selected ? palette::kGold : 0xFFC4B49A, selected ? 700 : 500)));
      return keyed(key, tapTarget(face, [this, rise] {
                     // A tap on the chip that is already selected causes no rebuild.
                     if (_rise != rise) setState([&] { _rise = rise; });
                   }, 14));
    };
    // Both branches make the same class, so the distinct keys are what tells one tab from the
    // other.
    return column({row({chip("To +9", false, "temper-tab-nine"), sizedBox(8, 0), chip("+9 to +20", true, "temper-tab-rise")}),
                   sizedBox(0, 10),
                   expanded(_rise ? keyed("temper-rise-view", make<TemperTab>(true))
                                  : keyed("temper-nine-view", make<TemperTab>(false)))},
                  FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
  }

 private:
  bool _rise = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> ForgeTemperView::createState() const { return std::make_unique<ForgeTemperViewState>(); }

// Chooses title, subtitle and body from the overlay state. Returning null while the panel is
// closed leaves nothing on screen to take taps.
V occultistOverlayPanel(TopOverlayStateManager& manager) {
  if (!manager.isOpen(GamePanel::occultist)) return nullptr;
  OccultistOverlayStateManager& s = occultistOverlayStateManager();
  // Shared by the frame's close button and the scrim. It keeps a pointer to the manager, which
  // therefore has to outlive the view.
  auto close = [m = &manager] { m->close(GamePanel::occultist); };
  inventory_ui::InventoryPanel frame;
  frame.title = s.title;
  frame.onClose = close;
  frame.width = 980;
  frame.height = 680;
  V body;
  // The flags are read in order: temper wins if both are set, and infusion is what remains when
  // neither is.
  if (s.temper) {
    frame.subtitle = L10n::render("Bring gear to +9 at once, or raise it from +9 to +20.");
    body = keyed("occultist-temper", make<ForgeTemperView>());
  } else if (s.unbind) {
    frame.subtitle = L10n::render("Burn a rite out of crafted gear, for a fortune in gold.");
    // The unbinding rite's own view comes with the forged rites.
    body = keyed("occultist-unbind", center(shopTextLine("The occultist is preparing the unbinding.", 14, palette::kMuted)));
  } else {
    frame.subtitle = L10n::render("Bind a learned rite into a crafted item.");
    // The infusion view comes with the forged rites.
    body = keyed("occultist-infuse", center(shopTextLine("The occultist is preparing the infusion.", 14, palette::kMuted)));
  }
  frame.body = padding(EdgeInsets::all(14), body);
  BoxDecoration scrim;
  scrim.color = Color(0xCC000000);
  // The scrim lies under the panel and is opaque to hits, so a tap beside the panel closes it and
  // does not reach the game behind.
  return stack({positionedFill(keyed("occultist-scrim", gestureDetector(decoratedBox(scrim),
                                                                       GestureCallbacks{.onTap = close},
                                                                       HitBehavior::opaque))),
                positionedFill(keyed("occultist-panel", make<inventory_ui::InventoryPanel>(frame)))});
}

}  // namespace vorthune
