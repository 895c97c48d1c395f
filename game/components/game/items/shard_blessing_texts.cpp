/*
 * Builds shard texts from a table row per element and a tier, both worked out from the shard id.
 * The weapon and armour functions turn an id into a label, a title and a sentence; linesFor
 * chooses between them by the item's kind, and passiveLinesFor fills in a missing kind first. Ids
 * outside 9600 to 9617 have no blessing. The table is local to this file, so editing a number
 * changes the text and not the combat rules.
 */
#include "components/game/items/shard_blessing_texts.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "imports/item_balance.h"
#include "utils/currency_format.h"

namespace vorthune {

namespace {

struct Blessing {
  const char* element;
  // Indexed by tier, 0 to 2. The pieces around the number carry their own spaces, plus and percent
  // signs, because the sentence is joined without separators.
  std::array<double, 3> weapon;
  const char* weaponTitle;
  const char* weaponBefore;  // the sentence up to the number
  const char* weaponAfter;
  const char* armorTitle;
  const char* armorBefore;
  const char* preview;  // the preview's unit after the number
};

// In shard id order: blood, fire, ice, lightning, earth, death.
constexpr std::array<Blessing, 6> kBlessings = {{
    {"blood", {1, 1.7, 2.3}, "Crimson Thirst", "The shard drinks every wound. +", "% life steal.", "Sanguine Aegis",
     "Blood turns aside blood. ", "% life steal"},
    {"fire", {6, 8, 10}, "Vyreheart", "Flame lives in the blade. +", "% damage.", "Cinder Veil",
     "Heat cannot easily take hold. ", "% damage"},
    // Tier II slows less than tier I: the combat rules apply these values.
    {"ice", {10, 5, 20}, "Winter's Grasp", "Frost clings to the wound. ", "% slow on hit for 2 seconds.",
     "Winter Aegis", "Cold breaks on this ward. ", "% slow on hit"},
    {"lightning", {12, 16, 20}, "Stormbrand", "Thunder waits in every strike. ", "% chance to stun on hit.",
     "Stormhide", "The charge finds no path. ", "% stun on hit"},
    {"earth", {10, 15, 20}, "Living Stone", "The earth knits flesh. +", "% healing received.", "Stonebound",
     "The mountain shares its hide. ", "% healing received"},
    {"death", {1, 1.7, 2.3}, "Soul Siphon", "It hungers for essence. +", "% mana steal.", "Gravecall",
     "Death's whisper is muted. ", "% mana steal"},
}};
// Indexed by tier and shared by all six elements, unlike the weapon values.
constexpr std::array<double, 3> kResistance = {3, 5, 7};

// Three consecutive ids share a row: 9607 gives (9607 - 9600) / 3 = 2, ice. The range check keeps
// the index within 0 to 5, so a new element needs both a row and a wider id range.
const Blessing* blessingOf(int64_t id) {
  if (!ShardForgeUi::isRegularShard(id)) return nullptr;
  return &kBlessings[size_t((id - 9600) / 3)];
}

// Zero-based: 9607 gives 7 % 3 = 1, shown as II. Call it with a regular shard id, since an id
// below 9600 could give a negative index.
int64_t tierOf(int64_t id) { return (id - 9600) % 3; }

bool isArmourPiece(ItemKind k) {
  return k == ItemKind::armor || k == ItemKind::helmet || k == ItemKind::trousers || k == ItemKind::boots;
}

}  // namespace

std::string ShardPassiveCopy::title(const std::string& name, int64_t tierIndex) {
  static constexpr const char* kNumerals[] = {" I", " II", " III"};
  return tierIndex >= 0 && tierIndex <= 2 ? name + kNumerals[tierIndex] : name;
}

// Whole values lose their decimals and others keep one: 10 becomes "10", 1.7 stays "1.7".
std::string ShardPassiveCopy::pct(double v) {
  if (v == std::floor(v)) return std::to_string(int64_t(v));
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

std::optional<ShardPassiveDisplay> ShardPassiveCopy::weaponBlessing(int64_t id, bool awakened) {
  const Blessing* b = blessingOf(id);
  if (!b) return std::nullopt;
  const int64_t t = tierOf(id);
  return ShardPassiveDisplay{awakened ? "Awakened shard" : "Weapon blessing", title(b->weaponTitle, t),
                             b->weaponBefore + pct(b->weapon[size_t(t)]) + b->weaponAfter};
}

// The resistance sentence is put together here: 9604 is fire at tier index 1, so it ends in "+5%
// fire resistance."
std::optional<ShardPassiveDisplay> ShardPassiveCopy::armorBlessing(int64_t id, bool awakened) {
  const Blessing* b = blessingOf(id);
  if (!b) return std::nullopt;
  const int64_t t = tierOf(id);
  const std::string resistance = "+" + pct(kResistance[size_t(t)]) + "% " + b->element + " resistance";
  return ShardPassiveDisplay{awakened ? "Awakened shard" : "Armor blessing", title(b->armorTitle, t),
                             b->armorBefore + resistance + "."};
}

std::vector<ShardPassiveDisplay> ShardPassiveCopy::linesFor(const std::vector<int64_t>& sockets, int64_t itemClassId,
                                                            std::optional<ItemKind> kind) {
  std::vector<ShardPassiveDisplay> out;
  // A loose shard has no sockets to read, so its card shows both blessings it could give, and the
  // kind is ignored.
  if (ShardForgeUi::isRegularShard(itemClassId)) {
    if (auto w = weaponBlessing(itemClassId, false)) out.push_back(*w);
    if (auto a = armorBlessing(itemClassId, false)) out.push_back(*a);
    return out;
  }
  if (!kind || !(*kind == ItemKind::weapon || isArmourPiece(*kind))) return out;
  for (int64_t id : sockets) {
    // 9599 marks an empty socket. It must be caught before the blessing lookup, which would find
    // nothing and drop the line.
    if (id == 9599) {
      out.push_back({"Open socket", "Unbound Socket",
                     "A hollow in the soul of the item. Bind an elemental shard here at the Holy Forge."});
      continue;
    }
    // Socket order is kept. An id without a blessing adds no line, so the result can be shorter
    // than the socket list.
    auto line = isArmourPiece(*kind) ? armorBlessing(id, true) : weaponBlessing(id, true);
    if (line) out.push_back(*line);
  }
  return out;
}

std::vector<ShardPassiveDisplay> ShardForgeUi::passiveLinesFor(const std::vector<int64_t>& sockets,
                                                               int64_t itemClassId, std::optional<ItemKind> kind) {
  if (!kind) kind = ItemBalanceData::kindFor(itemClassId);
  return ShardPassiveCopy::linesFor(sockets, itemClassId, kind);
}

std::string ShardForgeUi::effectPreviewForShardId(int64_t id) {
  if (!isRegularShard(id)) return "Unavailable";
  const Blessing* b = blessingOf(id);
  if (!b) return "Unknown shard";
  char v[32];
  // One decimal is printed even for whole values, unlike pct: 9603 reads "+6.0% damage".
  std::snprintf(v, sizeof v, "%.1f", b->weapon[size_t(tierOf(id))]);
  return std::string("+") + v + b->preview;
}

std::string ShardForgeUi::insufficientGoldMessage(int64_t held, int64_t needed) {
  return "You need " + formatExactCurrency(needed) + " gold (you have " + formatExactCurrency(held) + ").";
}

std::string ShardForgeUi::priceChangedMessage(int64_t asked) {
  return "The forge now asks " + formatExactCurrency(asked) +
         " gold for this. Nothing was spent; kindle again to pay it.";
}

}  // namespace vorthune
