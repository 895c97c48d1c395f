/*
 * Resolves the player's draft into a forging that can be shown and sent, and builds the pickers
 * that edit that draft. `resolve` serves the Craft tab and `ofCrucible` the crucible; both fill a
 * `ForgeCraftSelection` with class, tier, base item and plan, and set `offered` only when the plan
 * has no block. The two kindle functions build an intent from nothing but such an offered
 * selection. The pickers write to the draft and call `changed`, after which the selection has to
 * be resolved anew. The draft is shared by reference throughout, so it must outlive the views.
 */
#include "components/ui/forge/high_forge_craft_tab.h"

#include <algorithm>
#include <cctype>

#include "components/catalogs/item_import.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/item_icons.h"
#include "components/ui/forge/high_forge_craft_cost.h"
#include "components/ui/forge/high_forge_craft_skins.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/forge/forge_power_ring.h"
#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/pointer_events.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/player/character.h"
#include "imports/item_balance.h"
#include "sim/forge/forge_skins.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/items/item_row.h"
#include "sim/items/wand_infusion.h"
#include "sim/protocol/intent_shop.h"
#include "sim/world_rates.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

// The tiers come out in ascending order, which `resolve` relies on when it takes the last one as
// the highest.
std::vector<int64_t> ForgeCraftSelection::learnedGroupsOf(const Codex& codex, const ForgeCraftClass& c) {
  std::vector<int64_t> out;
  for (int64_t g = 1; g <= 8; ++g)
    if (ForgeCrafting::knowsBasePattern(codex, c.key, g)) out.push_back(g);
  return out;
}

// Adds up all rows of the class, since one material may lie in several stacks; 0 when there is
// none.
int64_t ForgeCraftHoldings::held(int64_t itemClassId) const {
  int64_t n = 0;
  for (const HighForgeBagRow& r : bag)
    if (r.itemClassId == itemClassId) n += r.count;
  return n;
}

// Plays the payment through on a copy of the counts and asks whether `rows` new rows fit
// afterwards. With stacks of 5 and 3 of one material, a need of 4 empties the 3 and leaves 4 of
// the 5; one row is kept, so one new row fits a capacity of 2. Missing materials do not fail here,
// they are merely not taken.
bool ForgeCraftHoldings::fitsRows(const ForgeCost& cost, int64_t rows) const {
  std::vector<int64_t> left;
  left.reserve(bag.size());
  for (const HighForgeBagRow& r : bag) left.push_back(r.count);
  for (const auto& [id, n] : cost.items()) {
    int64_t need = n;
    // Rows are drawn from the end of the bag, and the order matters: taking the 4 from the stack
    // of 5 first would empty neither row and free no place. `i-- > 0` keeps the unsigned index
    // from wrapping below zero.
    for (size_t i = bag.size(); i-- > 0 && need > 0;) {
      if (bag[i].itemClassId != id) continue;
      const int64_t take = std::min(need, left[i]);
      left[i] -= take;
      need -= take;
    }
  }
  // A place is freed only by a row that was used up entirely; a partly used stack still counts.
  const auto kept = std::count_if(left.begin(), left.end(), [](int64_t n) { return n > 0; });
  return int64_t(kept) + rows <= capacity;
}

// Without a bound character the holdings stay at their defaults, with no bag rows. The result is a
// snapshot and has to be taken again after the bag or the purse changes.
ForgeCraftHoldings ForgeCraftHoldings::ofLocalCharacter() {
  ForgeCraftHoldings h;
  EquipmentStateManager& e = equipmentStateManager();
  if (!e.bound()) return h;
  const Inventory& bag = e.character().inventory();
  h.capacity = bag.capacity;
  h.gold = e.character().gold();
  // Unlocked skins are kept in the records of a `Character`; for another kind of bound character
  // they stay at their default.
  if (const auto* hero = dynamic_cast<const Character*>(&e.character())) h.skins = hero->records.forgeSkins;
  // Empty slots are skipped but the slot number is stored, so a row's `inventoryIndex` can differ
  // from its position in `h.bag`.
  for (int64_t i = 0; i < bag.len(); ++i)
    if (const ItemPtr& it = bag.items[size_t(i)])
      h.bag.push_back({i, it->classId, it->count(), it->instanceId});
  return h;
}

namespace {

// A name still showing the last suggestion follows the choices; one the
// player typed stays.
void suggestName(HighForgeDraft& draft, const ForgeCraftClass& c, int64_t templateClassId) {
  // The field is compared with the previous suggestion, so that one may be replaced only after the
  // comparison. Were it stored first, an untouched name would look like one the player typed and
  // would stop following the choices.
  std::string next = ForgeCrafting::suggestedName(c, templateClassId);
  if (draft.name->text() == draft.suggestion && draft.name->text() != next) draft.name->setText(next);
  draft.suggestion = std::move(next);
}

// The planner reads an offering; the Craft tab's offering is the cost
// itself, as the kindling will gather it, and the bag answers what is
// missing. A skin's extra materials join the offering once the plan names
// them.
void planFor(ForgeCraftSelection& s, const HighForgeDraft& draft, const Codex& codex, const ForgeCraftHoldings& h) {
  // Needs a class and a tier of 1 or more; `resolve` checks both. The name is read from the draft,
  // so `suggestName` must have run before.
  const ForgeCraftClass& c = *s.craftClass;
  const ForgeCraftChoice choice{s.amount, std::string(c.key), s.templateClassId, draft.name->text(),
                                draft.lookClassId};
  const FitsAfter one = [&h](const ForgeCost& cost) { return h.fitsRows(cost, 1); };
  const FitsMany many = [&h](const ForgeCost& cost, int64_t rows) { return h.fitsRows(cost, rows); };
  // The first offering is the base cost for the whole amount: 4 of a material at an amount of 3
  // offers 12.
  InsertionOrderedMap<int64_t, int64_t> offering =
      ForgeCrafting::baseCraftCost(c, s.group, s.element, s.templateClassId).times(s.amount).materials;
  ForgeCruciblePlan plan = ForgeCrucibleCraft::plan(choice, codex, one, many, h.gold, offering, h.skins);
  // Equal sizes and an equal count for each id mean the same materials, because an id occurs once
  // per map. The total is a copy, so it outlives the plan that is replaced below.
  const auto total = plan.totalCost().materials;
  bool same = total.size() == offering.size();
  for (const auto& [id, n] : total) {
    const int64_t* offered = offering.find(id);
    same = same && offered && *offered == n;
  }
  // The plan asked for more than was offered, so it is made again with its own total as the
  // offering. A blocked plan is not repeated and keeps its reason.
  if (!plan.block && !same)
    plan = ForgeCrucibleCraft::plan(choice, codex, one, many, h.gold, offering = total, h.skins);
  // Measured on the final plan, so a skin's extra materials are counted against the bag as well.
  s.shortfall = ForgeCrafting::shortfall(plan.totalCost(), [&h](int64_t id) { return h.held(id); });
  // Gold is checked before materials, as the forge does.
  if (!plan.block && !s.shortfall.empty()) {
    plan.block = ForgeCraftBlock::missingMaterials;
    plan.missing = s.shortfall;
  }
  // `offered` is the permission to kindle: both kindle functions return an empty result without
  // it.
  if (!plan.block) s.offered = choice;
  s.plan = std::move(plan);
}

}  // namespace

// The steps build on each other: the class gives the tiers, the tier gives the base items, the
// base item gives the suggested name, and the plan reads them all. Tier, element and amount are
// written back to the draft so the pickers and the next resolve start from valid values. Without
// holdings everything is resolved but the plan.
ForgeCraftSelection ForgeCraftSelection::resolve(HighForgeDraft& draft, const Codex& codex,
                                                 const ForgeCraftHoldings* holdings) {
  ForgeCraftSelection s;
  s.craftClass = draft.classKey ? ForgeCraftClass::byKey(*draft.classKey) : nullptr;
  if (s.craftClass) {
    s.learnedGroups = learnedGroupsOf(codex, *s.craftClass);
    const bool known = std::find(s.learnedGroups.begin(), s.learnedGroups.end(), draft.group) != s.learnedGroups.end();
    // A tier that is not learned falls back to the highest learned one: with 1, 2 and 4 learned, a
    // draft at 3 becomes 4. With none learned the group is 0, which means no base items and no
    // plan.
    s.group = known ? draft.group : s.learnedGroups.empty() ? 0 : s.learnedGroups.back();
    draft.group = s.group;
    if (s.craftClass->takesElement()) {
      const auto runes = ForgeCrafting::runeIdsByElement();
      // The order of the chips follows `kElements`, and an element without a rune is left out
      // because it could not be paid for.
      for (std::string_view e : items::SimWandInfusion::kElements)
        if (runes.count(std::string(e))) s.elements.emplace_back(e);
      const bool known =
          draft.element && std::find(s.elements.begin(), s.elements.end(), *draft.element) != s.elements.end();
      // The draft's element stays if it is on offer, otherwise the first one is taken; with none
      // on offer the draft's element is cleared below.
      if (known) s.element = draft.element;
      else if (!s.elements.empty()) s.element = s.elements.front();
      draft.element = s.element;
    }
  }
  if (s.craftClass && s.group > 0 && s.craftClass->picksBaseItem()) {
    s.templates = ForgeCrafting::templatesFor(*s.craftClass, s.group);
    const bool offered = std::find(s.templates.begin(), s.templates.end(), draft.templateClassId) != s.templates.end();
    // Unlike tier and amount, the base item in force is not written back: a draft value that is
    // not on offer stays in the draft while the first template is used in its place.
    s.templateClassId = offered ? draft.templateClassId : s.templates.empty() ? 0 : s.templates.front();
  }
  if (s.craftClass) suggestName(draft, *s.craftClass, s.templateClassId);
  s.amount = WorldRates::clampMultiplier(draft.amount);
  draft.amount = s.amount;
  if (holdings && s.craftClass && s.group > 0) planFor(s, draft, codex, *holdings);
  return s;
}

// Here the materials decide the tier and the element, and the draft adds only class, base item,
// look and name. A class found from the materials is not written to the draft, so it follows the
// crucible until the player picks one.
ForgeCraftSelection ForgeCraftSelection::ofCrucible(HighForgeDraft& draft,
                                                    const InsertionOrderedMap<int64_t, int64_t>& materials,
                                                    const Codex& codex, const ForgeCraftHoldings& h) {
  ForgeCraftSelection s;
  // Having this set is what marks a crucible forging for the power ring and the pickers, even when
  // the map is empty.
  s.crucibleMaterials.emplace(materials);
  s.craftClass = draft.classKey ? ForgeCraftClass::byKey(*draft.classKey) : nullptr;
  // The first pass accepts only classes whose pattern is learned for the tier the materials give;
  // the second accepts any class that fits, so the card can still name a forging the player does
  // not know yet. A class picked in the draft skips the search.
  for (int pass = 0; !s.craftClass && pass < 2; ++pass)
    for (const ForgeCraftClass& c : ForgeCraftClass::all()) {
      const int64_t g = ForgeCrucibleCraft::groupFor(c, materials);
      if (g > 0 && (pass == 1 || ForgeCrafting::knowsBasePattern(codex, c.key, g))) {
        s.craftClass = &c;
        break;
      }
    }
  if (!s.craftClass) return s;
  const ForgeCraftClass& c = *s.craftClass;
  // Can be 0 when the picked class does not fit the materials; the templates then stay empty and
  // the base item is 0.
  s.group = ForgeCrucibleCraft::groupFor(c, materials);
  s.element = ForgeCrucibleCraft::elementOf(materials);
  if (s.group > 0) s.templates = ForgeCrafting::templatesFor(c, s.group);
  const bool offered = std::find(s.templates.begin(), s.templates.end(), draft.templateClassId) != s.templates.end();
  s.templateClassId = offered ? draft.templateClassId : s.templates.empty() ? 0 : s.templates.front();
  // Jewellery is drawn from its templates: the card offers none to pick.
  if (!c.picksBaseItem()) s.templates.clear();
  suggestName(draft, c, s.templateClassId);
  const ForgeSkinLine* line = s.templateClassId > 0 ? ForgeSkins::lineFor(s.templateClassId) : nullptr;
  // A look is kept only if it stands above the base in this item's own line. The base itself, a
  // look from another line or a missing line all give 0.
  const int64_t look = line && line->rankOf(draft.lookClassId) > 0 ? draft.lookClassId : 0;
  const ForgeCraftChoice choice{1, std::string(c.key), s.templateClassId, draft.name->text(), look};
  const FitsAfter one = [&h](const ForgeCost& cost) { return h.fitsRows(cost, 1); };
  const FitsMany many = [&h](const ForgeCost& cost, int64_t rows) { return h.fitsRows(cost, rows); };
  // The offering is what lies in the crucible, so missing materials are reported by the plan
  // itself and not looked up in the bag. The holdings supply the gold, the skins and the room for
  // the result; the amount is always 1.
  ForgeCruciblePlan plan = ForgeCrucibleCraft::plan(choice, codex, one, many, h.gold, materials, h.skins);
  s.shortfall = plan.missing;
  if (!plan.block) s.offered = choice;
  s.plan = std::move(plan);
  return s;
}

// Ends in one of three ways: empty when the selection is not offered, a toast when an assigned
// item has no valid instance id, or an intent. Pass the holdings the selection was resolved with,
// since the rows are assigned anew from them.
HighForgeCraftKindling highForgeCraftKindle(const ForgeCraftSelection& s, const ForgeCraftHoldings& holdings) {
  HighForgeCraftKindling out;
  if (!s.offered || !s.plan) return out;
  std::vector<CrucibleRow> rows;
  for (const HighForgeBagRow& r : holdings.bag) rows.push_back({r.inventoryIndex, r.itemClassId, r.count});
  std::map<int64_t, int64_t> needs;
  for (const auto& [id, n] : s.plan->totalCost().materials) needs[id] = n;
  HolyForgeCookIntent in;
  in.actorId = "local";
  // Bag rows in slot order; each assigned row once, with its units.
  for (const auto& [index, units] : ForgeCrucibleCraft::allocate(rows, needs)) {
    // Finds the bag row again for its instance id. The result is used without a check, which
    // relies on `allocate` returning only indices from `rows`, built from this same bag.
    const auto row = std::find_if(holdings.bag.begin(), holdings.bag.end(),
                                  [index = index](const HighForgeBagRow& r) { return r.inventoryIndex == index; });
    // One item without a valid id stops the whole kindling; the half-filled intent is dropped and
    // nothing is sent.
    if (!items::ItemInstanceIds::isValid(row->instanceId)) {
      out.toast = L10n::render("That item is still settling into your satchel");
      return out;
    }
    // The three lists run in parallel: position k in each describes the same row, so they must
    // grow together.
    in.inventoryIndices.push_back(index);
    in.itemInstanceIds.push_back(*row->instanceId);
    in.counts.push_back(units);
  }
  in.craft = s.offered;
  out.kindling.intent = makeIntent(std::move(in));
  return out;
}

// Sends every crucible entry with its full count, also units the plan does not use, and works out
// beside it what will be left over. The caller gets those leftovers by instance id, to know what
// stays in the crucible. Each entry must have its item set, as its class is read here.
HighForgeKindling highForgeCrucibleKindle(const std::vector<CrucibleEntry>& entries, const ForgeCraftSelection& s) {
  HighForgeKindling out;
  if (!s.offered || !s.plan || entries.empty()) return out;
  HolyForgeCookIntent in;
  in.actorId = "local";
  std::vector<CrucibleRow> rows;
  for (const CrucibleEntry& e : entries) {
    in.inventoryIndices.push_back(e.index);
    in.itemInstanceIds.push_back(e.id);
    in.counts.push_back(e.count);
    rows.push_back({e.index, e.item->classId, e.count});
  }
  in.craft = s.offered;
  // The forge takes the plan's materials from the offered rows, the highest
  // row of a class first; what it leaves stays in the crucible.
  std::map<int64_t, int64_t> consumed;
  for (const auto& [id, n] : s.plan->totalCost().materials) consumed[id] = n;
  const auto left = ForgeCrucibleCraft::leftovers(rows, consumed);
  // Leftovers come back by bag index and are translated to instance ids; an entry without a
  // leftover is not listed.
  for (const CrucibleEntry& e : entries)
    if (auto it = left.find(e.index); it != left.end()) out.leftovers.emplace_back(e.id, it->second);
  out.intent = makeIntent(std::move(in));
  return out;
}

// Damage is asked first, so an item with both values shows only its attack range. An unknown item,
// or one with neither value, gives an empty string, and callers then leave the line out.
std::string forgedStatRange(int64_t itemClassId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemClassId);
  if (!e) return {};
  const auto range = [](const char* what, int64_t base) {
    const auto [lo, hi] = items::CraftedItemData::rollRange(base);
    return std::string(what) + " " + std::to_string(lo) + "-" + std::to_string(hi);
  };
  if (e->damage > 0) return range("Atk", e->damage);
  if (e->armor > 0) return range("Armor", e->armor);
  return {};
}

std::string forgeSuccessChanceLine() { return L10n::render("Success chance: ") + "50%"; }

// The tier's number, then the material the class's category uses at that tier: group 3 starts with
// "T3 ".
std::string forgeTierLabel(const ForgeCraftClass& c, int64_t group) {
  return "T" + std::to_string(group) + " " + forgeTierMaterial(c.category, group);
}

std::string forgeElementLabel(std::string_view element) {
  std::string label(element);
  // Capitalised before the lookup, so "fire" is looked up as "Fire". The cast is needed because
  // `toupper` is undefined for negative character values.
  if (!label.empty()) label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
  return L10n::render(label);
}

V forgeChip(const std::string& key, const std::string& label, std::function<void()> action, bool selected) {
  // A selected chip stays lit even without an action (an empty action would
  // grey it out); an unselected one without an action is shown disabled.
  if (selected) return keyed(key, filledButton(label, action ? std::move(action) : [] {}));
  return keyed(key, outlinedButton(label, std::move(action)));
}

namespace {

constexpr size_t kMaxNameLength = 32;

TextStyle hintStyle() {
  TextStyle s;
  s.fontSize = 12;
  s.fontWeight = 600;
  s.color = Color(0xFFEDE3D0);
  return s;
}

V hint(const char* text) { return gameUiText(L10n::render(text), true, hintStyle()); }

// A base item: its icon over its name, lit when it is the one in force; a
// tap picks it, also when it is already picked.
V lookChip(int64_t classId, bool selected, std::function<void()> pick) {
  TextStyle name = hintStyle();
  name.fontSize = 10;
  name.fontWeight = 500;
  std::vector<V> parts{sizedBox(36, 36, ItemSprites::icon(classId)), sizedBox(0, 2),
                       gameUiText(ItemDisplay::nameForId(classId), false, name)};
  // An item without a range gets no second line, so its chip is one line shorter.
  if (std::string range = forgedStatRange(classId); !range.empty()) {
    name.color = Color(0xFFA89A86);
    parts.push_back(keyed("forge-look-stat-" + std::to_string(classId), gameUiText(range, false, name)));
  }
  V body = padding(EdgeInsets::all(4), column(std::move(parts), {MainAxisAlignment::start, CrossAxisAlignment::center,
                                                                 MainAxisSize::min}));
  return keyed("forge-look-" + std::to_string(classId),
               tapTarget(hudFramedBox(Color(selected ? 0xFF3A2E24 : 0xFF2A211B),
                                      Color(selected ? 0xFFD4A84B : 0xFF6B5340), 4, EdgeInsets::all(0),
                                      std::move(body), 96),
                         std::move(pick)));
}

// The weight class a body armour class stands for; none for the others.
std::optional<ArmorSubclass> bodyArmorSubclassOf(const ForgeCraftClass& c) {
  // Tells the pickers which way a weight is changed: for these three classes by switching the
  // class, for the others by switching the base item.
  if (c.key == "light") return ArmorSubclass::light;
  if (c.key == "armor") return ArmorSubclass::armor;
  if (c.key == "heavy") return ArmorSubclass::heavy;
  return std::nullopt;
}

// The key of a weight class is also its body armour's class key.
std::string_view weightKey(ArmorSubclass w) {
  return w == ArmorSubclass::light ? "light" : w == ArmorSubclass::armor ? "armor" : "heavy";
}

const char* weightLabel(ArmorSubclass w) {
  return w == ArmorSubclass::light ? "Light" : w == ArmorSubclass::armor ? "Medium" : "Heavy";
}

// An edit of the draft, held while a kindling waits for its answer like
// every other edit of the panel.
std::function<void()> edit(HighForgeDraft& draft, const std::function<void()>& changed,
                           std::function<void(HighForgeDraft&)> apply) {
  // The pending check runs at the tap, so chips built before a kindling went out are held too. The
  // draft is edited before `changed`, which lets a redraw started there read the new value.
  return [&draft, changed, apply = std::move(apply)] {
    if (draft.pending) return;
    apply(draft);
    changed();
  };
}

}  // namespace

// Adds the sections from top to bottom and skips those without a choice to make. None is returned
// without a class, which is the card's sign to show just the header and the class chips.
std::optional<V> forgeCraftPickers(HighForgeDraft& draft, const ForgeCraftSelection& s, const Codex& codex,
                                   const ForgeCraftHoldings& holdings, const std::function<void()>& changed) {
  if (!s.craftClass) return std::nullopt;
  std::vector<V> lines;
  // The crucible's forging takes its tier and amount from what lies there.
  const bool selection = !s.crucibleMaterials;
  if (selection && !s.learnedGroups.empty()) {
    lines.push_back(hint("Tier:"));
    lines.push_back(sizedBox(0, 4));
    std::vector<V> tiers;
    for (int64_t g : s.learnedGroups) {
      const bool selected = g == s.group;
      tiers.push_back(forgeChip("forge-craft-tier-" + std::to_string(g), forgeTierLabel(*s.craftClass, g),
                                selected ? std::function<void()>() : edit(draft, changed, [g](HighForgeDraft& d) {
                                  d.group = g;
                                  // The base items differ by tier, so the picked one and its look
                                  // are dropped with the old tier.
                                  d.templateClassId = 0;
                                  d.lookClassId = 0;
                                }),
                                selected));
    }
    lines.push_back(keyed("forge-craft-tiers", wrap(std::move(tiers), {.spacing = 6, .runSpacing = 6})));
    lines.push_back(sizedBox(0, 8));
  }
  const int64_t amount = s.amount;
  if (selection) {
    // A step past the limit gets an empty action, which `forgeChip` draws as disabled: at an
    // amount of 1 the minus chip is dead, at `kMaxAmount` the plus chip.
    const auto step = [&](int64_t to, bool allowed) {
      return allowed ? edit(draft, changed, [to](HighForgeDraft& d) { d.amount = to; }) : std::function<void()>();
    };
    lines.push_back(hint("Amount (each item rolls on its own):"));
    lines.push_back(sizedBox(0, 4));
    lines.push_back(row({forgeChip("forge-craft-amount-minus", "-", step(amount - 1, amount > 1), false),
                         sizedBox(10, 0),
                         keyed("forge-craft-amount", gameUiText(std::to_string(amount), false, hintStyle())),
                         sizedBox(10, 0),
                         forgeChip("forge-craft-amount-plus", "+",
                                   step(amount + 1, amount < ForgeCraftSelection::kMaxAmount), false)},
                        {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  }
  // `ofCrucible` leaves this list empty, so these chips belong to the Craft tab; the crucible's
  // element is told by the hint line further down.
  if (!s.elements.empty()) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(hint("Element:"));
    lines.push_back(sizedBox(0, 4));
    std::vector<V> chips;
    for (const std::string& e : s.elements) {
      const bool selected = e == s.element;
      chips.push_back(forgeChip("forge-craft-element-" + e, forgeElementLabel(e),
                                selected ? std::function<void()>()
                                         : edit(draft, changed, [e](HighForgeDraft& d) { d.element = e; }),
                                selected));
    }
    lines.push_back(keyed("forge-craft-elements", wrap(std::move(chips), {.spacing = 6, .runSpacing = 6})));
  }
  // Weight classes: the body armours are one chip each, the other armour
  // pieces offer the classes their tier's base items come in.
  const std::optional<ArmorSubclass> body = bodyArmorSubclassOf(*s.craftClass);
  const std::optional<ArmorSubclass> current =
      s.templateClassId > 0 ? ForgeCrafting::pieceSubclassOf(s.templateClassId) : std::nullopt;
  std::vector<ArmorSubclass> weights;
  // A body armour offers all three weights whatever its templates are; another piece offers just
  // those found among its templates. With fewer than two there is nothing to choose and the
  // section is left out.
  for (ArmorSubclass w : {ArmorSubclass::light, ArmorSubclass::armor, ArmorSubclass::heavy})
    if (body || std::any_of(s.templates.begin(), s.templates.end(),
                            [w](int64_t t) { return ForgeCrafting::pieceSubclassOf(t) == w; }))
      weights.push_back(w);
  if (weights.size() >= 2) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(hint("Class:"));
    lines.push_back(sizedBox(0, 4));
    std::vector<V> chips;
    for (ArmorSubclass w : weights) {
      // For a body armour the class itself is the weight; otherwise it is the weight of the base
      // item in force. An empty optional matches no weight, so no chip is lit then.
      const bool selected = w == (body ? body : current);
      std::function<void()> action;
      if (!selected && body) {
        const std::string_view key = weightKey(w);
        // A weight whose class has no learned tier gets no action and its chip is shown disabled.
        // The key views a string literal, so the lambda may keep it after this call.
        if (!ForgeCraftSelection::learnedGroupsOf(codex, *ForgeCraftClass::byKey(key)).empty())
          action = edit(draft, changed, [key](HighForgeDraft& d) {
            d.classKey = std::string(key);
            d.templateClassId = 0;
            d.lookClassId = 0;
          });
      } else if (!selected) {
        // The search always finds one, because the weight was listed only on account of a template
        // that has it.
        const auto first = std::find_if(s.templates.begin(), s.templates.end(),
                                        [w](int64_t t) { return ForgeCrafting::pieceSubclassOf(t) == w; });
        // A piece keeps no weight of its own in the draft: picking the first base item of the
        // weight is what changes it.
        action = edit(draft, changed, [id = *first](HighForgeDraft& d) { d.templateClassId = id; });
      }
      chips.push_back(forgeChip("forge-craft-subclass-" + std::string(weightKey(w)), L10n::render(weightLabel(w)),
                                std::move(action), selected));
    }
    lines.push_back(keyed("forge-craft-subclasses", wrap(std::move(chips), {.spacing = 6, .runSpacing = 6})));
  }
  // Only base items of the current weight are listed; when the item in force has no weight, only
  // the weightless ones drop nothing out and the whole list is shown.
  std::vector<int64_t> offered;
  for (int64_t id : s.templates)
    if (!current || ForgeCrafting::pieceSubclassOf(id) == current) offered.push_back(id);
  if (!offered.empty()) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(hint("Base item:"));
    lines.push_back(sizedBox(0, 4));
    std::vector<V> chips;
    for (int64_t id : offered)
      chips.push_back(lookChip(id, id == s.templateClassId,
                               edit(draft, changed, [id](HighForgeDraft& d) { d.templateClassId = id; })));
    lines.push_back(keyed("forge-craft-base-items", wrap(std::move(chips), {.spacing = 6, .runSpacing = 6})));
  }
  // The tap goes through `edit`, so a look cannot be changed during a kindling either.
  if (auto skins = forgeCraftSkinPicker(s, draft.lookClassId, holdings, [&draft, changed](int64_t look) {
        edit(draft, changed, [look](HighForgeDraft& d) { d.lookClassId = look; })();
      })) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(std::move(*skins));
  }
  if (s.plan && s.plan->element) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(keyed("forge-craft-element-hint",
                          gameUiText(L10n::render("Element: ") + forgeElementLabel(*s.plan->element), true,
                                     hintStyle())));
  }
  lines.push_back(sizedBox(0, 8));
  lines.push_back(hint("Name"));
  lines.push_back(sizedBox(0, 4));
  TextFieldOptions field;
  field.hint = L10n::render("Name your item");
  field.maxLength = kMaxNameLength;
  // `onChanged` does not go through `edit`, so disabling the field is what holds the name while a
  // kindling waits.
  field.enabled = !draft.pending;
  field.onChanged = [changed](const std::string&) { changed(); };
  // The field works directly on the draft's own text object through a plain pointer, so that
  // object must live as long as the field.
  lines.push_back(keyed("forge-craft-name", textField(draft.name.get(), std::move(field))));
  lines.push_back(sizedBox(0, 8));
  lines.push_back(keyed("forge-craft-odds", gameUiText(forgeSuccessChanceLine(), false, hintStyle())));
  // The crucible shows only the reason for a block, as its materials already lie in the basin; the
  // Craft tab shows the full readout, which carries the reason itself. An unblocked crucible
  // forging adds neither.
  if (!selection && s.plan && s.plan->block) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(forgeCraftBlockLine(s));
  } else if (auto cost = selection ? forgeCraftCostReadout(s, holdings) : std::nullopt) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(std::move(*cost));
  }
  return keyed("forge-craft-pickers",
               column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}));
}

}  // namespace vorthune
