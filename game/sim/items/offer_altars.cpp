/*
 * Reads offer and summon altars out of a map document, writes their recipe for signs, and decides
 * whether a player's offering is accepted. Parsing skips entries that are incomplete or out of
 * range but throws on mistyped place keys; the sign lookup catches that and reads the list as
 * empty. An offering goes through evaluate, which has consumeConfiguredItem check the player and
 * take the items from a copy of the bag, and only then looks at the destination. The caller's bag
 * is never changed, so a refusal needs no undoing.
 */
#include "sim/items/offer_altars.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "core/json.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"

namespace vorthune::items {
namespace {
// Shared by the offer parser and the offering check, so an altar that parses is not refused later
// for its number of items.
constexpr size_t kMaxAltarItems = 12;

// Absent and null both come back empty, which makes the parsers skip that one altar. A value of
// another type throws and so ends the reading of the whole list.
std::optional<int64_t> placeKey(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_number()) throw OfferAltarParseError("offer altar \"" + std::string(key) + "\" is not a number");
  return json::asInt(v);
}
// Non-numbers are passed over. With onlyPositive, values below 1 are dropped as well; without it
// they are kept so that the caller's validity check can reject the altar.
std::vector<int64_t> numbersOf(const boost::json::array& a, bool onlyPositive) {
  std::vector<int64_t> out;
  for (const auto& el : a) {
    if (!el.is_number()) continue;
    int64_t n = json::asInt(&el).value_or(0);
    if (!onlyPositive || n >= 1) out.push_back(n);
  }
  return out;
}
// A refusal carries an empty bag, so the code must be checked before the bag is used.
OfferAltairDecision refuse(OfferAltairCode c) { return {c, {}, 0, 0, 0}; }
}  // namespace

std::string_view offerAltairCodeName(OfferAltairCode c) {
  // Indexed by the enum value, so the names must stay in the order of OfferAltairCode and grow
  // with it.
  static constexpr std::array<std::string_view, 13> names = {
      "ok", "wrongActor", "dead", "notAltarTile", "notAdjacent", "inCombat", "wrongItem", "missingKey", "badIndex",
      "noAltar", "destinationClosed", "pocketFull", "destinationBlocked"};
  return names[size_t(c)];
}

std::vector<OfferAltair> parseOfferAltairs(const boost::json::object& doc) {
  std::vector<OfferAltair> out;
  const auto* list = doc.if_contains("offerAltairs");
  if (!list || list->is_null()) return out;
  if (!list->is_array()) throw OfferAltarParseError("\"offerAltairs\" is not a list");
  for (const auto& el : list->get_array()) {
    const auto* o = el.if_object();
    if (!o) continue;
    // The place keys are read before any other check, so a mistyped one throws even in an entry
    // that would be skipped anyway.
    auto x = placeKey(*o, "x"), y = placeKey(*o, "y");
    auto toX = placeKey(*o, "toX"), toY = placeKey(*o, "toY"), toFloor = placeKey(*o, "toFloor");
    std::vector<int64_t> keys;
    if (const auto* k = o->if_contains("keyItemIds"); k && k->is_array()) {
      keys = numbersOf(k->get_array(), true);
      // Too many key ids would otherwise read as no key needed at all: refuse the altar instead.
      if (keys.size() > kMaxAltarItems) continue;
    }
    std::vector<int64_t> items;
    // A list wins over the single "itemId", which is read only when "itemIds" is absent or not a
    // list.
    if (const auto* l = o->if_contains("itemIds"); l && l->is_array()) {
      items = numbersOf(l->get_array(), false);
    } else if (const auto* one = o->if_contains("itemId"); one && one->is_number()) {
      items.push_back(json::asInt(one).value_or(0));
    }
    bool valid =
        items.size() <= kMaxAltarItems && std::all_of(items.begin(), items.end(), [](int64_t i) { return i >= 1; });
    // Keys alone are enough for an altar, but one that asks for neither items nor keys is dropped.
    if (items.empty() && keys.empty()) valid = false;
    if (!x || !y || !toX || !toY || !toFloor || !valid) continue;
    OfferAltair a{*x, *y, std::move(items), std::move(keys), *toX, *toY, *toFloor, std::nullopt};
    if (const auto* p = o->if_contains("pocketId"); p && p->is_string()) a.pocketId = std::string(p->get_string());
    out.push_back(std::move(a));
  }
  return out;
}

std::vector<SummonAltair> parseSummonAltairs(const boost::json::object& doc) {
  std::vector<SummonAltair> out;
  const auto* list = doc.if_contains("summonAltairs");
  if (!list || list->is_null()) return out;
  if (!list->is_array()) throw OfferAltarParseError("\"summonAltairs\" is not a list");
  for (const auto& el : list->get_array()) {
    const auto* o = el.if_object();
    if (!o) continue;
    auto x = placeKey(*o, "x"), y = placeKey(*o, "y"), creature = placeKey(*o, "creatureId");
    std::optional<std::string> place;
    if (const auto* p = o->if_contains("summonPlace"); p && !p->is_null()) {
      // Unlike a missing place, a mistyped one is an error, and it throws before the items are
      // checked.
      if (!p->is_string()) throw OfferAltarParseError("summon altar \"summonPlace\" is not a text");
      place = std::string(p->get_string());
    }
    std::vector<int64_t> items;
    if (const auto* l = o->if_contains("itemIds"); l && l->is_array()) {
      items = numbersOf(l->get_array(), false);
    } else if (const auto* one = o->if_contains("itemId"); one && one->is_number()) {
      items.push_back(json::asInt(one).value_or(0));
    }
    // One to three items, each a positive id; a single bad id drops the whole altar, not just that
    // item.
    const bool valid = !items.empty() && items.size() <= 3 &&
                       std::all_of(items.begin(), items.end(), [](int64_t i) { return i >= 1; });
    if (!x || !y || !creature || !valid || *creature < 1) continue;
    const auto* land = o->if_contains("announceToLand");
    // Only a real JSON true switches the announcement on; a number or a text counts as false.
    const bool announce = land && land->is_bool() && land->get_bool();
    out.push_back(SummonAltair{*x, *y, std::move(items), *creature, std::move(place), announce});
  }
  return out;
}

// North is y - 1, so for an altar at (5, 5) the first tries are (5, 4), (6, 4) and (6, 5). An
// unset mayStep gives no tile; calling it would throw.
std::optional<std::pair<int64_t, int64_t>> SummonAltairAuthority::spawnTile(const MayStep& mayStep, int64_t x,
                                                                          int64_t y) {
  static constexpr int64_t kAround[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  if (!mayStep) return std::nullopt;
  for (const auto& d : kAround) {
    if (mayStep(x + d[0], y + d[1])) return std::make_pair(x + d[0], y + d[1]);
  }
  return std::nullopt;
}

std::string SummonAltairAuthority::placeOf(const SummonAltair& altar, const std::optional<std::string>& landLabel) {
  if (altar.summonPlace) return *altar.summonPlace;
  return "in " + landLabel.value_or("the deep");
}

std::string AltarSignRecipe::itemName(int64_t classId) {
  if (const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId)) return e->name;
  return "item " + std::to_string(classId);
}

std::string AltarSignRecipe::text() const {
  std::vector<std::string> lines;
  if (!itemIds.empty()) {
    // Offer recipes carry no creature, and a creature id may have no catalogue entry; both fall
    // back to the general heading.
    const CreatureBalanceEntry* creature = creatureId ? CreatureBalanceData::entryFor(*creatureId) : nullptr;
    lines.push_back(creature ? "Offer all of these to summon " + creature->displayName + ":"
                             : std::string("Offer all of these at the altar:"));
    for (int64_t id : itemIds) lines.push_back(itemName(id));
  }
  if (!keyItemIds.empty()) {
    // An empty line separates the keys from the offering; a key-only recipe starts directly with
    // the key heading.
    if (!lines.empty()) lines.emplace_back();
    lines.emplace_back("Carry these (they are not used up):");
    for (int64_t id : keyItemIds) lines.push_back(itemName(id));
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\n";
    out += lines[i];
  }
  return out;
}

// Where both kinds share a tile the offer altar is shown, and within a list the first match in
// document order wins.
std::optional<AltarSignRecipe> altarSignRecipeAt(const boost::json::value& document, int64_t x, int64_t y) {
  const auto* doc = document.if_object();
  if (!doc) return std::nullopt;
  try {
    for (const OfferAltair& a : parseOfferAltairs(*doc))
      if (a.x == x && a.y == y) return AltarSignRecipe::offer(a);
  } catch (const OfferAltarParseError&) {
    // A broken offer list hides no summon altar behind it.
  }
  // The lists are parsed in separate try blocks so that an error in one does not hide the other.
  try {
    for (const SummonAltair& a : parseSummonAltairs(*doc))
      if (a.x == x && a.y == y) return AltarSignRecipe::summon(a);
  } catch (const OfferAltarParseError&) {
  }
  return std::nullopt;
}

std::optional<std::string> altarSignTextAt(const boost::json::value& document, int64_t x, int64_t y) {
  if (auto recipe = altarSignRecipeAt(document, x, y)) return recipe->text();
  return std::nullopt;
}

// The checks run in a fixed order and the first failure decides the code, so moving one changes
// what a player with several problems is told. For a key-only altar both itemIds and the indices
// are empty, and the bag comes back as it was.
OfferAltairDecision OfferAltairAuthority::consumeConfiguredItem(const OfferAltarInput& in, int64_t altarX,
                                                                int64_t altarY, const std::vector<int64_t>& itemIds,
                                                                const std::vector<int64_t>& keyItemIds) {
  using C = OfferAltairCode;
  if (in.actorId != in.intentActorId) return refuse(C::wrongActor);
  if (in.hp < 1) return refuse(C::dead);
  if (!in.isAltarTile) return refuse(C::notAltarTile);
  // The larger of the two distances counts, so diagonal neighbours are in reach, and so is the
  // altar tile itself.
  if (std::max(std::llabs(in.actorTileX - altarX), std::llabs(in.actorTileY - altarY)) > 1)
    return refuse(C::notAdjacent);
  if (in.inCombat) return refuse(C::inCombat);
  if (itemIds.empty() && keyItemIds.empty()) return refuse(C::wrongItem);
  // One index per wanted item: together with the matching below, equal sizes mean that nothing is
  // left unpaid when the loop ends.
  if (itemIds.size() > kMaxAltarItems || in.inventoryIndices.size() != itemIds.size()) return refuse(C::wrongItem);
  if (std::any_of(itemIds.begin(), itemIds.end(), [](int64_t i) { return i < 1; })) return refuse(C::wrongItem);
  static const Bag kEmpty;
  // A missing bag reads as an empty one, so any wanted key gives missingKey and any index gives
  // badIndex.
  const Bag& bag = in.bag ? *in.bag : kEmpty;
  for (int64_t key : keyItemIds) {
    // Keys are only counted, over all rows of that class; this loop takes nothing.
    int64_t held = 0;
    for (const auto& r : bag) {
      if (r.itemClassId == key && r.count >= 1) held = addCounts(held, r.count);
    }
    if (key < 1 || held < 1) return refuse(C::missingKey);
  }
  Bag copy = bag;
  std::vector<int64_t> remaining = itemIds;
  std::map<int64_t, int64_t> uses;
  // Pairs each chosen row with a wanted item, in any order. For items {7, 7, 9} and indices {2, 0,
  // 2}, row 2 pays both 7s and row 0 the 9, which leaves uses at {0: 1, 2: 2}.
  for (int64_t i : in.inventoryIndices) {
    if (i < 0 || i >= int64_t(copy.size())) return refuse(C::badIndex);
    const auto& row = copy[size_t(i)];
    auto it = std::find(remaining.begin(), remaining.end(), row.itemClassId);
    if (it == remaining.end() || row.count < 1) return refuse(C::wrongItem);
    remaining.erase(it);
    ++uses[i];
  }
  // A row chosen several times must hold that many; the loop above only saw that it holds at least
  // one.
  for (const auto& [i, n] : uses) {
    if (copy[size_t(i)].count < n) return refuse(C::wrongItem);
  }
  std::vector<int64_t> indices = in.inventoryIndices;
  // Takes one unit per index, last index first. Erasing a row moves later rows down, so indices
  // still to be handled that lie above it drop by one. With {2, 0, 2} and counts 1 in row 0 and 2
  // in row 2, row 2 falls to 1, row 0 is erased, the first index becomes 1, and that row is then
  // used up. Since uses was checked, a row is erased only at its last use.
  for (size_t j = indices.size(); j-- > 0;) {
    int64_t i = indices[j];
    auto& row = copy[size_t(i)];
    row.count -= 1;
    if (row.count <= 0) {
      copy.erase(copy.begin() + std::ptrdiff_t(i));
      for (size_t k = 0; k < j; ++k) {
        if (indices[k] > i) --indices[k];
      }
    }
  }
  // The destination stays zero here; evaluate fills it in.
  return {C::ok, std::move(copy), 0, 0, 0};
}

OfferAltairDecision OfferAltairAuthority::evaluate(const OfferAltarInput& in, const OfferAltair* altar,
                                                   bool destinationOpen, bool destinationWalkable,
                                                   bool pocketHasRoom) {
  using C = OfferAltairCode;
  if (!altar) return refuse(C::noAltar);
  // The player's side is judged before the destination, so a wrong offering is reported even when
  // the destination is closed.
  auto d = consumeConfiguredItem(in, altar->x, altar->y, altar->itemIds, altar->keyItemIds);
  if (d.code != C::ok) return d;
  // From here on a refusal discards the reduced copy, so nothing is paid for a journey that cannot
  // happen.
  if (!destinationOpen) return refuse(C::destinationClosed);
  if (!pocketHasRoom) return refuse(C::pocketFull);
  if (!destinationWalkable) return refuse(C::destinationBlocked);
  d.floorId = altar->toFloor;
  d.toX = altar->toX;
  d.toY = altar->toY;
  return d;
}

}  // namespace vorthune::items
