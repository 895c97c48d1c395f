/*
 * Draws the occultist overlay and keeps the forge news its views show. occultistOverlayPanel picks
 * one body, tempering, unbinding or infusing, from flags on the overlay state. The infuse and
 * unbind views rebuild when the gear or the overlay state notifies, read the character's items
 * afresh, and work out the picked item, the price and any refusal in that same pass. A press only
 * submits an intent to the world; a result reported to OccultistForgeNews goes into one shared
 * record and notifies the overlay state, which redraws the open view.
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
#include "components/ui/rite_texts.h"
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
namespace palette = inventory_ui::palette;

namespace occultist_parts {

V temperHint(const std::string& s, uint32_t color, int lines) { return shopTextLine(s, 13, color, 500, lines); }
V temperHeading(const std::string& s) { return shopTextLine(s, 12, palette::kGold, 700); }

V forgePill(const std::string& label, bool on, double fontSize, double padX, double padY) {
  BoxDecoration d;
  d.border = BorderSide{Color(on ? 0xFFA8885C : 0xFF6B5340), 1};
  d.borderRadius = 14;
  if (on) d.color = Color(palette::kGold).withOpacity(0.18);
  return decoratedBox(d, padding(EdgeInsets::symmetric(padX, padY),
                                 shopTextLine(label, fontSize, on ? palette::kGold : 0xFFC4B49A, on ? 700 : 500)));
}

std::string upperCased(std::string s) {
  // toupper is undefined for negative values, and char may be signed, hence the cast. The change
  // works byte by byte, so in the C locale only the letters a to z are raised and the bytes of
  // longer UTF-8 characters stay as they are.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The bag, then the gear.
std::vector<OwnedItem> ownedItems() {
  std::vector<OwnedItem> out;
  EquipmentStateManager& e = equipmentStateManager();
  // The character may be read only once the manager is bound. Until then the list is empty and the
  // views show their hints for having no items.
  if (!e.bound()) return out;
  for (const ItemPtr& i : e.character().inventory().items)
    if (i) out.push_back({i, false});
  // Empty slots are skipped, so callers may dereference each entry. The true marks the item as
  // worn, which the unbind view uses to leave it out.
  for (int64_t s = 0; s < Equipment::kSlotCount; ++s)
    if (ItemPtr i = e.character().equipment().at(s)) out.push_back({i, true});
  return out;
}

// Adds up all bag rows of the class, so rows of 5 and 3 give 8. Worn gear is not counted. The cost
// lines and the infusion check both use this count, so they agree on what is at hand.
int64_t heldInBag(int64_t classId) {
  EquipmentStateManager& e = equipmentStateManager();
  if (!e.bound()) return 0;
  int64_t n = 0;
  for (const ItemPtr& i : e.character().inventory().items)
    if (i && i->classId == classId) n += i->count();
  return n;
}

// The last forge answer about this action, item and rite, worded.
std::optional<std::string> lastResultLine(std::string_view action, const std::optional<std::string>& item,
                                          std::optional<int64_t> rite) {
  const ForgeCraftResultEvent* last = OccultistForgeNews::lastResult();
  // The one stored result is shown only where it belongs: picking another item or rite hides the
  // line, and picking the first pair again brings it back until a newer result replaces it.
  if (!last || !ForgeTexts::resultBelongsTo(*last, action, item, rite)) return std::nullopt;
  return ForgeTexts::resultMessage(*last);
}

void sendForgeIntent(const std::shared_ptr<const SimIntent>& intent) {
  // The world is looked up at the moment of the press. Without one the intent is dropped, not
  // queued, and the player sees a banner for three seconds and has to press again.
  TradeWorld* world = simulatingWorld(occultistOverlayStateManager().world);
  if (!world) {
    gameBannerState().show("The world cannot be reached right now", engine::milliseconds(3000));
    return;
  }
  world->submit(intent);
}

// Redraws on every change of the bag, the gear, the gold or a forge answer.
V forgeListenable(std::function<V()> build) {
  // The outer builder follows the gear notifier and the inner one the overlay state, which
  // OccultistForgeNews notifies for a new codex or result. build is captured by value because it
  // runs again on later notifications, long after this function has returned.
  return listenableBuilder(&equipmentStateManager().notifier, [build](BuildContext&) -> V {
    return listenableBuilder(&occultistOverlayStateManager(), [build](BuildContext&) { return build(); });
  });
}

}  // namespace occultist_parts

using namespace occultist_parts;

namespace {
// The learned rite ids and the last forge answer of the current character. They live outside the
// views, so closing the overlay does not lose them.
struct ForgeNews {
  Codex codex;
  std::optional<ForgeCraftResultEvent> last;
};
ForgeNews& forgeNews() {
  // Created on first use and shared by every caller, so OccultistForgeNews has one record and
  // needs no instance.
  static ForgeNews news;
  return news;
}
}  // namespace

void OccultistForgeNews::startCharacter(const std::vector<int64_t>& savedCodex) {
  // The reset must come first: it drops the previous character's last result, and done after
  // reportCodex it would wipe the codex just stored. reportCodex also sends the notification for
  // both changes.
  forgeNews() = {};
  reportCodex(savedCodex);
}

void OccultistForgeNews::reportCodex(const std::vector<int64_t>& recipeIds) {
  // Replaces the codex instead of adding to it, so the caller has to pass the complete list of
  // learned rites.
  forgeNews().codex = {recipeIds.begin(), recipeIds.end()};
  occultistOverlayStateManager().notifyListeners();
}

void OccultistForgeNews::reportResult(const ForgeCraftResultEvent& e) {
  forgeNews().last = e;
  occultistOverlayStateManager().notifyListeners();
}

const Codex& OccultistForgeNews::codex() { return forgeNews().codex; }

// Null until a result is reported. The pointer leads into the shared record, so a later report,
// clear or change of character alters or ends what it points at; use it at once and do not store
// it.
const ForgeCraftResultEvent* OccultistForgeNews::lastResult() {
  return forgeNews().last ? &*forgeNews().last : nullptr;
}

// Unlike the report functions this notifies nobody, so an open view keeps its picture until
// something else redraws it.
void OccultistForgeNews::clear() { forgeNews() = {}; }

const std::vector<ForgeRiteLand>& forgeRiteLands() {
  // The order is both the order of the tabs and the order in which forgeLandTabFor searches. The
  // first field is compared with ForgeDrops::riteLand and used in view keys; the second is the
  // name shown.
  static const std::vector<ForgeRiteLand> lands = {
      {"mainland", "Vyre Watch"}, {"kemet", "Kemet"}, {"niflheim", "Niflheim"}, {"hallowmere", "Hallowmere"}};
  return lands;
}

std::string forgeInfuseItemSubtitle(const Item& item) {
  // Items without craft data count as zero rites. One rite on an item with room for three reads "1
  // / 3 rites".
  const size_t rites = item.craft() ? item.craft()->passives.size() : 0;
  std::string s = std::to_string(rites) + " / " + std::to_string(ForgeCrafting::maxPassivesFor(item.classId)) + " rites";
  if (!items::GearTiers::hasTiers(item.classId)) return s;
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(item.classId);
  // Only tiered gear gets here. If its class has no balance row, the label is asked for without an
  // item kind.
  return weapon_upgrade::materialLabelFor(row ? std::optional<ItemKind>(row->kind) : std::nullopt, item.materialTier) +
         " \u00B7 " + s;
}

// Keeps the order of the given rites, so each tab lists them as they were offered.
std::vector<int64_t> forgeRitesOfLand(const std::vector<int64_t>& rites, std::string_view land) {
  std::vector<int64_t> out;
  for (int64_t r : rites)
    if (ForgeDrops::riteLand(r) == land) out.push_back(r);
  return out;
}

std::string forgeLandTabFor(const std::vector<int64_t>& rites, const std::string& current) {
  // The current tab stays as long as it has a rite to show. Otherwise the first land in table
  // order that has one wins: on "mainland" with rites from Niflheim alone, the result is
  // "niflheim". With no rites at all the tab does not move.
  if (!forgeRitesOfLand(rites, current).empty()) return current;
  for (const ForgeRiteLand& l : forgeRiteLands())
    if (!forgeRitesOfLand(rites, l.id).empty()) return l.id;
  return current;
}

namespace {

constexpr uint32_t kForgeResultLine = 0xFFD4A84B;

// A list tile of the forge views: icon, title, subtitle; dimmed tiles still
// take taps.
V forgeSelectTile(const std::string& key, int64_t iconClassId, const std::string& title, const std::string& subtitle,
                  bool selected, bool dimmed, bool freeWrap, std::function<void()> onTap) {
  BoxDecoration d;
  d.color = Color(selected ? 0xFF3A2E24 : 0xFF241C16);
  d.border = BorderSide{Color(selected ? palette::kGold : 0xFF6B5340), 1};
  d.borderRadius = 6;
  // Free wrapping gives the title and the subtitle up to six lines each, for rite descriptions and
  // refusals. Otherwise the title gets one line and the subtitle two.
  const int lines = freeWrap ? 6 : 1;
  V tile = decoratedBox(
      d, padding(EdgeInsets::all(6),
                 row({sizedBox(36, 36, ItemSprites::icon(iconClassId)), sizedBox(8, 0),
                      expanded(column({shopTextLine(title, 13, dimmed ? palette::kMuted : palette::kInk, 600, lines),
                                       shopTextLine(subtitle, 11, palette::kMuted, 500, freeWrap ? 6 : 2)},
                                      FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start,
                                                  MainAxisSize::min}))},
                     FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center})));
  // The gap below sits outside the tap target, so a tap between two tiles selects neither.
  return column({keyed(key, tapTarget(tile, GameSfx::withClick(std::move(onTap)), 6)), sizedBox(0, 6)},
                FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

std::string riteTitle(int64_t rite) {
  std::string t = ForgeTexts::stripRitePrefix(ItemDisplay::nameForId(rite));
  // A rite without a known ability keeps its plain title, because the family test needs the
  // ability.
  if (const AbilityRef a = ForgeCrafting::passiveAbility(rite); a && PassiveFamilies::isExclusive(*a))
    t += " (exclusive)";
  return t;
}

std::string riteDescription(int64_t rite) {
  const AbilityRef a = ForgeCrafting::passiveAbility(rite);
  if (!a) return "";
  // The summary is preferred, then the first of the ability's lines; a rite with neither gets an
  // empty description.
  if (!a->summary.empty()) return a->summary;
  return a->lines.empty() ? std::string() : a->lines.front();
}

// "<rites> / <slots> rites", the material label before it for tiered gear.

std::string riteCategoryLabel(std::optional<RiteCategory> c) {
  // An empty label stands for an item with no rite category; ritePanel tests the category itself
  // before it words its heading and hint.
  if (!c) return "";
  switch (*c) {
    case RiteCategory::offensive: return "Offensive";
    case RiteCategory::defensive: return "Defensive";
    case RiteCategory::utility: return "Utility";
  }
  return "";
}

V costLines(const ForgeCost& cost, int64_t gold) {
  std::vector<V> rows;
  // Shows what is still missing, not what is held: 300 gold against a price of 500 reads "200
  // more", and 500 or above reads "ready".
  auto line = [&](const std::string& what, int64_t have, int64_t need, const std::string& key) {
    rows.push_back(keyed(key, row({expanded(shopTextLine(what, 13, palette::kInk)),
                                   shopTextLine(have < need ? std::to_string(need - have) + " more" : "ready", 12,
                                                have < need ? palette::kRed : palette::kGold, 600)})));
  };
  // A price without gold gets no gold line. The class id in each material's key keeps the lines
  // apart.
  if (cost.gold > 0) line(formatExactCurrency(cost.gold) + " gold", gold, cost.gold, "forge-cost-gold");
  for (const auto& [id, n] : cost.items())
    line(std::to_string(n) + " \u00d7 " + ItemDisplay::nameForId(id), heldInBag(id), n,
         "forge-cost-" + std::to_string(id));
  return column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

int64_t localGold() {
  EquipmentStateManager& e = equipmentStateManager();
  // Zero while no character is bound, so any price in gold then shows as unpaid.
  return e.bound() ? e.character().gold() : 0;
}

const Codex& localCodex() { return OccultistForgeNews::codex(); }

V forgeFooter(std::vector<V> rows) {
  return keyed("forge-footer", column(std::move(rows), FlexOptions{MainAxisAlignment::start,
                                                                   CrossAxisAlignment::stretch, MainAxisSize::min}));
}

// Remembers the player's picks as ids, never as item pointers, because each rebuild gathers the
// items anew. An item that has left the bag and the gear simply matches nothing, and the view
// falls back to its unpicked state.
class ForgeInfuseViewState : public ViewState<ForgeInfuseView> {
 public:
  // Each change of the filter text rebuilds the view. The listener captures this, so dispose has
  // to remove it by the id kept here.
  void initState() override { _filterListener = _filter.addListener([this] { setState(); }); }
  void dispose() override { _filter.removeListener(_filterListener); }
  V build(BuildContext&) override {
    return forgeListenable([this] { return content(); });
  }

 private:
  V content() {
    // Kept in a local for the whole pass: picked below is a plain pointer to one of these items,
    // and footer and ritePanel both read it.
    const std::vector<OwnedItem> owned = ownedItems();
    const Item* picked = nullptr;
    std::vector<V> tiles;
    for (const OwnedItem& o : owned) {
      if (!o.item->craft()) continue;
      // The test for an id is needed because two empty optionals compare equal: without it, every
      // item that has no id yet would look selected before the player picked anything.
      const bool selected = o.item->instanceId && o.item->instanceId == _item;
      if (selected) picked = o.item.get();
      // The tap handler holds its own pointer to the item, so the item is still there when the tap
      // comes after a later change of the bag.
      const ItemPtr item = o.item;
      tiles.push_back(forgeSelectTile("forge-infuse-item-" + o.item->instanceId.value_or(""), o.item->classId,
                                      ItemDisplay::nameForId(o.item->classId, o.item->enhanceLevel),
                                      forgeInfuseItemSubtitle(*o.item), selected, false, false,
                                      [this, item] { pickItem(*item); }));
    }
    std::vector<V> left{temperHeading("YOUR CRAFTED ITEMS"), sizedBox(0, 6)};
    if (tiles.empty())
      left.push_back(
          temperHint("Unique passives only go on crafted items. Forge one in the crucible from forge materials.",
                     palette::kMuted, 5));
    left.push_back(expanded(keyed("forge-infuse-item-list",
                                  scrollView(column(std::move(tiles), FlexOptions{MainAxisAlignment::start,
                                                                                  CrossAxisAlignment::stretch,
                                                                                  MainAxisSize::min})))));
    left.push_back(sizedBox(0, 10));
    left.push_back(keyed("forge-infuse-footer", footer(picked)));

    // Empty without a picked item, which also leaves the counts off the tabs. Once anything is
    // offered, every tab shows its count, zero included.
    const std::vector<int64_t> offered =
        picked && picked->craft() ? ForgeCrafting::offeredRites(localCodex(), picked->classId) : std::vector<int64_t>{};
    std::vector<V> tabs;
    for (const ForgeRiteLand& l : forgeRiteLands()) {
      std::string label = L10n::render(l.name);
      if (!offered.empty()) label += " (" + std::to_string(forgeRitesOfLand(offered, l.id).size()) + ")";
      const std::string id = l.id;
      const bool on = _land == id;
      V face = forgePill(label, on, 12, 12, 5);
      tabs.push_back(keyed("forge-infuse-land-" + id, tapTarget(face, [this, id] {
                             // Tapping the tab already shown keeps the picked rite and makes no
                             // sound.
                             if (_land == id) return;
                             GameSfx::ui("ui/tab_switch");
                             setState([&] {
                               _land = id;
                               // The picked rite belonged to the list of the old land. Dropping it
                               // puts the footer back to its button without an action until a new
                               // rite is chosen.
                               _rite.reset();
                             });
                           })));
    }
    std::vector<V> right{keyed("forge-infuse-land-tabs", wrap(std::move(tabs), WrapOptions{8, 6})), sizedBox(0, 8)};
    right.push_back(expanded(ritePanel(picked, offered)));
    return row({expanded(column(std::move(left), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch}),
                         4),
                sizedBox(14, 0),
                expanded(column(std::move(right), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch}),
                         6)},
               FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
  }

  void pickItem(const Item& item) {
    // All picks that depend on the item change together. The first look that fits becomes the
    // default, so the footer does not pass on a look chosen for another item; 0 stands for no look
    // to choose. The land moves only if the current one has no rite for this item.
    setState([&] {
      _item = item.instanceId;
      _rite.reset();
      const std::vector<int64_t> looks =
          item.craft() ? ForgeCrafting::uniqueLooksFor(item.classId, *item.craft()) : std::vector<int64_t>{};
      _look = looks.empty() ? 0 : looks.front();
      _land = forgeLandTabFor(ForgeCrafting::offeredRites(localCodex(), item.classId), _land);
    });
  }

  V ritePanel(const Item* picked, const std::vector<int64_t>& offered) {
    if (!picked || !picked->craft())
      return center(temperHint("Pick a crafted item. Its first passive turns it into a unique crafted item with the "
                               "unique stats of its group."));
    const items::CraftedItemData& craft = *picked->craft();
    const std::optional<RiteCategory> category = ForgeCrafting::riteCategoryFor(picked->classId);
    const std::string label = riteCategoryLabel(category);
    std::vector<V> rows{temperHeading(upperCased(ItemDisplay::nameForId(picked->classId, picked->enhanceLevel)))};
    if (craft.passives.empty()) rows.push_back(temperHint("No rites yet."));
    for (int64_t r : craft.passives) rows.push_back(temperHint("\u2022 " + riteTitle(r) + ": " + riteDescription(r)));
    rows.push_back(sizedBox(0, 10));
    rows.push_back(keyed("forge-infuse-rites-heading",
                         temperHeading(category ? "LEARNED " + upperCased(label) + " RITES" : "LEARNED RITES")));
    const std::string always =
        "Offensive rites go on weapons, Defensive rites on armor, helmets, trousers and boots, Utility rites on rings "
        "and necklaces.";
    rows.push_back(keyed("forge-infuse-category-hint",
                         temperHint(category ? "This item takes " + label + " rites only. " + always : always)));
    rows.push_back(sizedBox(0, 6));
    // An empty list here has two meanings, told apart below by offered: rites are known for this
    // item but come from other lands, or none is known for it at all.
    const std::vector<int64_t> ofLand = forgeRitesOfLand(offered, _land);
    if (ofLand.empty()) {
      // Starts as the id, so a land missing from the table still gets some name in the text.
      std::string landName = _land;
      for (const ForgeRiteLand& l : forgeRiteLands())
        if (l.id == _land) landName = l.name;
      rows.push_back(keyed(
          "forge-infuse-land-empty",
          temperHint(!offered.empty()
                         ? "You know no " + landName + " rite for this item. " + landName + " rites drop from bosses in " +
                               landName + "; try another land tab."
                         : "You know no " + label +
                               " rite yet. Bosses drop \"Rite: ...\" recipes, and Kemet and Niflheim boss quests grant "
                               "up to three each. The rites you know are listed in your character sheet, under Rites.",
                     palette::kMuted, 4)));
    }
    std::vector<int64_t> shown;
    if (!ofLand.empty()) {
      // The filter reads a rite as the character's Rites tab lists it.
      const std::string query = _filter.text();
      // Each rite is looked up alone, so its row can be tested against the query. A rite that
      // yields no row is left out of the list.
      for (int64_t r : ofLand)
        if (const std::vector<KnownRiteRow> known = knownRiteRows({r}); !known.empty() && riteRowMatches(known[0], query))
          shown.push_back(r);
      rows.push_back(riteFilterRow(&_filter, !query.empty(), "forge-infuse-rite-filter"));
      rows.push_back(sizedBox(0, 6));
      if (shown.empty())
        rows.push_back(keyed("forge-infuse-rite-no-match",
                             temperHint(L10n::render("No learned rite matches ") + "\"" +
                                        std::string(codec::trimWhiteSpace(query)) + "\".")));
    }
    for (int64_t r : shown) {
      // A rite that cannot go on this item stays in the list, dimmed, with the reason in place of
      // its description. It can still be picked, and the footer then leaves out the price.
      const std::optional<ForgeCraftBlock> block = ForgeCrafting::passiveBlock(craft, picked->classId, r);
      rows.push_back(forgeSelectTile("forge-rite-" + std::to_string(r), r, riteTitle(r),
                                     block ? ForgeTexts::blockMessage(*block) : riteDescription(r), _rite == r,
                                     block.has_value(), true, [this, r] { setState([&] { _rite = r; }); }));
    }
    const std::vector<int64_t> looks = ForgeCrafting::uniqueLooksFor(picked->classId, craft);
    // Looks are offered only once a rite is picked, and only if this item has any to choose from.
    if (_rite && !looks.empty()) {
      rows.push_back(sizedBox(0, 10));
      rows.push_back(temperHint(craft.look < 1 ? "Unique look (sets the unique stats):"
                                               : "Unique form (sets the unique stats; your chosen look stays):"));
      rows.push_back(sizedBox(0, 6));
      std::vector<V> chips;
      for (int64_t look : looks) {
        // The chosen look is marked by colour and by a border of 2 instead of 1. A tap changes the
        // look alone and keeps the item and the rite.
        const bool on = _look == look;
        BoxDecoration d;
        d.border = BorderSide{Color(on ? palette::kGold : 0xFF6B5340), on ? 2.0 : 1.0};
        d.borderRadius = 6;
        d.color = Color(0xFF241C16);
        V chip = decoratedBox(d, padding(EdgeInsets::all(4),
                                         column({sizedBox(40, 40, ItemSprites::icon(look)),
                                                 shopTextLine(ItemDisplay::nameForId(look), 10, palette::kInk, 500)},
                                                FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center,
                                                            MainAxisSize::min})));
        chips.push_back(keyed("forge-infuse-look-" + std::to_string(look),
                              tapTarget(chip, GameSfx::withClick([this, look] { setState([&] { _look = look; }); }))));
      }
      rows.push_back(wrap(std::move(chips), WrapOptions{8, 8}));
      rows.push_back(sizedBox(0, 10));
    }
    return scrollView(
        column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
  }

  V footer(const Item* picked) {
    // The button is drawn even with nothing to infuse, but without an action.
    if (!picked || !picked->craft() || !_rite)
      return keyed("forge-infuse-button", filledButton(L10n::render("Infuse"), nullptr));
    const items::CraftedItemData& craft = *picked->craft();
    std::vector<V> rows;
    // The price is left out when the rite cannot go on this item at all. When only gold or
    // materials are short it stays, so the player sees how much is missing.
    if (!ForgeCrafting::passiveBlock(craft, picked->classId, *_rite)) {
      rows.push_back(temperHeading("COST"));
      rows.push_back(costLines(ForgeCrafting::infusionCostFor(craft, picked->classId), localGold()));
      rows.push_back(sizedBox(0, 8));
    }
    const std::optional<ForgeCraftBlock> block =
        ForgeCrafting::infuseBlock(localCodex(), &craft, localGold(), HeldCount(&heldInBag), picked->classId, true, *_rite, _look);
    if (block) {
      rows.push_back(keyed("forge-infuse-refusal", temperHint(ForgeTexts::blockMessage(*block), kTemperRefusal)));
      rows.push_back(sizedBox(0, 8));
    }
    std::function<void()> press;
    if (!block) {
      // The handler gets copies of the id, rite and look this footer was built with, so the press
      // sends the choice the player saw priced, and needs neither the item pointer nor this view.
      const std::optional<std::string> id = picked->instanceId;
      const int64_t rite = *_rite, look = _look;
      press = GameSfx::withClick([id, rite, look] {
        // An item whose id is missing or not valid cannot be named to the world, so the press
        // sends nothing.
        if (!items::ItemInstanceIds::isValid(id)) return;
        auto in = std::make_shared<ForgeInfuseIntent>();
        in->actorId = "local";
        in->itemInstanceId = *id;
        in->recipeItemId = rite;
        in->uniqueTemplateClassId = look;
        sendForgeIntent(in);
      });
    }
    rows.push_back(keyed("forge-infuse-button", filledButton(L10n::render("Infuse"), press)));
    // Looks for the answer to this very item and rite, so a result for another choice is not shown
    // here.
    if (auto line = lastResultLine("infuse", picked->instanceId, _rite)) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(keyed("forge-infuse-result", temperHint(*line, kForgeResultLine)));
    }
    return forgeFooter(std::move(rows));
  }

  std::optional<std::string> _item;
  std::optional<int64_t> _rite;
  // 0 means the picked item has no look to choose; pickItem sets it anew for each item.
  int64_t _look = 0;
  // Has to be one of the ids in forgeRiteLands, or no tab would be lit before the first pick.
  std::string _land = "mainland";
  TextEditingController _filter;
  ListenerId _filterListener{};
};

// Works like the infuse view, with two differences: worn items are left out, and the picked rite
// counts only while the picked item carries it.
class ForgeUnbindViewState : public ViewState<ForgeUnbindView> {
 public:
  V build(BuildContext&) override {
    return forgeListenable([this] { return content(); });
  }

 private:
  static bool candidate(const Item& i) {
    // There must be a rite to burn out, and the class must be a known craft class other than
    // jewelry. A class without a craft class is refused as well.
    if (!i.craft() || i.craft()->passives.empty()) return false;
    const ForgeCraftClass* c = ForgeCraftClass::ofItem(i.classId);
    return c && c->category != ForgeCraftCategory::jewelry;
  }

  V content() {
    const Item* picked = nullptr;
    std::vector<V> tiles;
    for (const OwnedItem& o : ownedItems()) {
      // Worn gear is skipped here; the hint for an empty list tells the player to unequip it
      // first.
      if (o.worn || !candidate(*o.item)) continue;
      const bool selected = o.item->instanceId && o.item->instanceId == _item;
      if (selected) picked = o.item.get();
      const std::optional<std::string> id = o.item->instanceId;
      tiles.push_back(forgeSelectTile("forge-unbind-item-" + id.value_or(""), o.item->classId,
                                      ItemDisplay::nameForId(o.item->classId, o.item->enhanceLevel),
                                      forgeInfuseItemSubtitle(*o.item), selected, false, false,
                                      [this, id] {
                                        setState([&] {
                                          _item = id;
                                          // The rite was chosen for the item picked before, so a
                                          // new pick starts without one.
                                          _rite.reset();
                                        });
                                      }));
    }
    std::optional<int64_t> inForce;
    // The remembered rite takes effect only if the item still has it. When a rebuild finds it gone
    // from the passives, the tile highlight and the footer's action go with it, and _rite itself
    // need not be reset.
    if (picked && _rite &&
        std::find(picked->craft()->passives.begin(), picked->craft()->passives.end(), *_rite) !=
            picked->craft()->passives.end())
      inForce = _rite;
    std::vector<V> left{temperHeading("GEAR WITH RITES IN YOUR SATCHEL"), sizedBox(0, 6)};
    if (tiles.empty())
      left.push_back(temperHint(
          "Only crafted weapons and armor carrying a rite can be unbound (equipped items must be unequipped first).",
          palette::kMuted, 5));
    left.push_back(expanded(keyed("forge-unbind-item-list",
                                  scrollView(column(std::move(tiles), FlexOptions{MainAxisAlignment::start,
                                                                                  CrossAxisAlignment::stretch,
                                                                                  MainAxisSize::min})))));
    left.push_back(sizedBox(0, 10));
    left.push_back(footer(picked, inForce));

    V right;
    if (!picked) {
      right = center(temperHint("Pick an item, then the rite to burn out. The rite stays learned and its slot is freed."));
    } else {
      std::vector<V> rows{temperHeading(upperCased(ItemDisplay::nameForId(picked->classId, picked->enhanceLevel))),
                          sizedBox(0, 6)};
      std::vector<int64_t> seen;
      for (int64_t r : picked->craft()->passives) {
        // A rite the item carries twice gets one tile, which also keeps the tile keys unique:
        // passives 7, 7, 9 give tiles for 7 and 9.
        if (std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
        seen.push_back(r);
        rows.push_back(forgeSelectTile("forge-unbind-rite-" + std::to_string(r), r, riteTitle(r), riteDescription(r),
                                       inForce == r, false, true, [this, r] { setState([&] { _rite = r; }); }));
      }
      right = scrollView(column(std::move(rows),
                                FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
    }
    return row({expanded(column(std::move(left), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch}),
                         4),
                sizedBox(14, 0), expanded(right, 6)},
               FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch});
  }

  V footer(const Item* picked, std::optional<int64_t> inForce) {
    if (!picked || !inForce) return keyed("forge-unbind-button", filledButton(L10n::render("Burn out"), nullptr));
    std::vector<V> rows{temperHeading("PRICE")};
    // Only the gold is filled in, so unbinding is priced through the same cost lines as infusing.
    ForgeCost price;
    price.gold = RiteUnbinding::goldFor(picked->classId);
    rows.push_back(costLines(price, localGold()));
    rows.push_back(sizedBox(0, 8));
    // Uses the same gold count as the price line above. A block shows its reason and leaves the
    // button without an action, as in the infuse footer.
    const std::optional<RiteUnbindBlock> block =
        RiteUnbinding::block(&*picked->craft(), localGold(), picked->classId, true, *inForce);
    if (block) {
      rows.push_back(keyed("forge-unbind-refusal",
                           temperHint(RiteUnbinding::reasonMessage(riteUnbindBlockName(*block)), kTemperRefusal)));
      rows.push_back(sizedBox(0, 8));
    }
    std::function<void()> press;
    if (!block) {
      const std::optional<std::string> id = picked->instanceId;
      const int64_t rite = *inForce;
      // Carries copies of the item id and the rite the price was shown for, so a rebuild between
      // drawing and pressing cannot change what is sent.
      press = GameSfx::withClick([id, rite] {
        if (!items::ItemInstanceIds::isValid(id)) return;
        auto in = std::make_shared<RiteUnbindIntent>();
        in->actorId = "local";
        in->itemInstanceId = *id;
        in->recipeItemId = rite;
        sendForgeIntent(in);
      });
    }
    rows.push_back(keyed("forge-unbind-button", filledButton(L10n::render("Burn out"), press)));
    if (auto line = lastResultLine("unbind", picked->instanceId, inForce)) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(keyed("forge-unbind-result", temperHint(*line, kForgeResultLine)));
    }
    return forgeFooter(std::move(rows));
  }

  std::optional<std::string> _item;
  std::optional<int64_t> _rite;
};

}  // namespace

std::unique_ptr<ViewStateBase> ForgeInfuseView::createState() const { return std::make_unique<ForgeInfuseViewState>(); }
std::unique_ptr<ViewStateBase> ForgeUnbindView::createState() const { return std::make_unique<ForgeUnbindViewState>(); }

V occultistOverlayPanel(TopOverlayStateManager& manager) {
  // A closed overlay yields a null view, before any overlay state is read.
  if (!manager.isOpen(GamePanel::occultist)) return nullptr;
  OccultistOverlayStateManager& s = occultistOverlayStateManager();
  // Captures the manager's address, so the manager has to outlive the panel. The frame and the
  // scrim share this one handler.
  auto close = [m = &manager] { m->close(GamePanel::occultist); };
  inventory_ui::InventoryPanel frame;
  frame.title = s.title;
  frame.onClose = close;
  frame.width = 980;
  frame.height = 680;
  V body;
  // The order decides if both flags are set: temper wins over unbind. With neither set, the
  // overlay shows the infuse view.
  if (s.temper) {
    frame.subtitle = L10n::render("Bring gear to +9 at once, or raise it from +9 to +20.");
    body = keyed("occultist-temper", make<ForgeTemperView>());
  } else if (s.unbind) {
    frame.subtitle = L10n::render("Burn a rite out of crafted gear, for a fortune in gold.");
    body = keyed("occultist-unbind", make<ForgeUnbindView>());
  } else {
    frame.subtitle = L10n::render("Bind a learned rite into a crafted item.");
    body = keyed("occultist-infuse", make<ForgeInfuseView>());
  }
  frame.body = padding(EdgeInsets::all(14), body);
  BoxDecoration scrim;
  scrim.color = Color(0xCC000000);
  // The scrim comes first so that the panel lies above it. It fills the overlay and takes taps
  // across its whole area, so a tap beside the panel closes the overlay.
  return stack({positionedFill(keyed("occultist-scrim", gestureDetector(decoratedBox(scrim),
                                                                       GestureCallbacks{.onTap = close},
                                                                       HitBehavior::opaque))),
                positionedFill(keyed("occultist-panel", make<inventory_ui::InventoryPanel>(frame)))});
}

}  // namespace vorthune
