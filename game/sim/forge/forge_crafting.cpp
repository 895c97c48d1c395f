/*
 * Prices a forge craft, checks whether it may go ahead, and works out the looks and names it can
 * carry. For the crucible, materialsOf first merges the offered rows into counts per item; plan
 * then reads element and gear group from those counts, finds the recipe, resolves the look, prices
 * the result and passes it through craftBlock. Nothing here takes gold or items: callers get a
 * plan, a block reason or counts per inventory row. Catalogue questions go to ItemBalanceData on
 * each call, and this code keeps no copy of the answers.
 */
#include "sim/forge/forge_crafting.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "imports/item_balance.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/items/gear_classes.h"
#include "sim/forge/forge_rites.h"
#include "sim/forge/forge_skins.h"
#include "sim/items/gear_tiers.h"
#include "sim/lands.h"
#include "core/tile_geometry.h"

namespace vorthune {

namespace {

using items::GearMineralSet;
using items::GearTiers;
using Materials = InsertionOrderedMap<int64_t, int64_t>;

// Indexed by the numeric value of ForgeCraftBlock, so the order here must match the enum's. A
// value past the last name would read outside the array.
constexpr std::array<std::string_view, 20> kBlockNames = {
    "unknownRecipe", "recipeNotLearned", "badTemplate", "badLook",      "badElement",
    "elementRequired", "badName",        "notCrafted",  "notOwner",     "passiveLimit",
    "duplicatePassive", "familyTaken",   "pactLimit",   "wrongCategory", "recipeGroupTooHigh",
    "notEnoughGold",   "missingMaterials", "badOffering", "bagFull",     "skinLocked"};

constexpr std::array<ForgeLand, 3> kLands = {ForgeLand::mainland, ForgeLand::kemet, ForgeLand::niflheim};

// Material ids are computed from this number, so renumbering ForgeLand would change which items a
// craft asks for.
int64_t landIndex(ForgeLand l) { return static_cast<int64_t>(l); }

// Jewelry has no mineral set of its own here and shares the armor one.
GearMineralSet mineralSetOf(ForgeCraftCategory c) {
  return c == ForgeCraftCategory::weapon ? GearMineralSet::weapon : GearMineralSet::armor;
}

// Stems matched inside the folded letters of a name.
constexpr std::array<std::string_view, 19> kBlockedStems = {
    "fuck", "shit", "cunt", "bitch", "whore", "slut", "dick", "cock", "pussy", "penis",
    "vagina", "rape", "nigg", "fagg", "retard", "nazi", "hitler", "porn", "wank"};

// strongestRows skips such rows as templates, while lookGroups can still offer their art.
bool isLookOnly(const ItemBalanceEntry& e) { return e.isLook || e.unused; }

}  // namespace

std::string_view forgeCraftBlockName(ForgeCraftBlock b) { return kBlockNames[static_cast<size_t>(b)]; }

std::string_view forgeSkinRarityKey(ForgeSkinRarity r) {
  static constexpr std::array<std::string_view, 5> names = {"common", "uncommon", "rare", "epic", "legendary"};
  return names[static_cast<size_t>(r)];
}

// ---- classes ----------------------------------------------------------------

const std::vector<ForgeCraftClass>& ForgeCraftClass::all() {
  using C = ForgeCraftCategory;
  // ofItem finds a class by weapon family name, armor subclass or item kind name, so these keys
  // must stay equal to those names. The list is built once and never changes, which keeps the
  // pointers from byKey valid.
  static const std::vector<ForgeCraftClass> classes = {
      {"sword", "Sword", C::weapon},         {"sword2h", "Two-Handed Sword", C::weapon},
      {"axe", "Axe", C::weapon},             {"axe2h", "Two-Handed Axe", C::weapon},
      {"club", "Club", C::weapon},           {"dagger", "Dagger", C::weapon},
      {"wand", "Wand", C::weapon},           {"distance", "Bow", C::weapon},
      {"light", "Light Armor", C::armor},    {"armor", "Medium Armor", C::armor},
      {"heavy", "Heavy Armor", C::armor},    {"helmet", "Helmet", C::armor},
      {"trousers", "Trousers", C::armor},    {"boots", "Boots", C::armor},
      {"ring", "Ring", C::jewelry},          {"necklace", "Necklace", C::jewelry}};
  return classes;
}

const ForgeCraftClass* ForgeCraftClass::byKey(std::string_view key) {
  for (const auto& c : all())
    if (c.key == key) return &c;
  return nullptr;
}

const ForgeCraftClass* ForgeCraftClass::ofItem(int64_t itemClassId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemClassId);
  if (!e) return nullptr;
  switch (e->kind) {
    case ItemKind::weapon: {
      // A named family wins; then the weapon sheet cell the item draws from,
      // then the item's name.
      std::optional<WeaponFamily> f;
      if (e->weaponFamily) f = items::WeaponFamilies::tryParse(*e->weaponFamily);
      if (!f) {
        const auto row = items::ItemBalanceDerivation::resolvedWeaponSheetRow(*e);
        const auto col = items::ItemBalanceDerivation::resolvedWeaponSheetCol(*e);
        if (row && col)
          if (auto sheet = WeaponSheetCatalog::classify(*col, *row))
            f = items::WeaponFamilies::applyHandedness(sheet->family, sheet->twoHanded);
      }
      if (!f) f = items::WeaponFamilies::resolve(e->name, ItemBalanceData::twoHanded(itemClassId), e->usesAmmo,
                                                 e->weaponFamily);
      return f ? byKey(weapon_family::name(*f)) : nullptr;
    }
    // Body armor is classed by its subclass, and without one it belongs to no class. The kinds
    // below are classed by kind alone, whatever subclass they carry.
    case ItemKind::armor: return e->armorSubclass ? byKey(*e->armorSubclass) : nullptr;
    case ItemKind::helmet:
    case ItemKind::trousers:
    case ItemKind::boots:
    case ItemKind::ring:
    case ItemKind::necklace: return byKey(itemKindName(e->kind));
    default: return nullptr;
  }
}

// ---- groups and materials ---------------------------------------------------

int64_t ForgeCrafting::gearGroupOfGroup(int64_t group) { return GearTiers::gearGroupOfItemGroup(group); }
// Pairs the eight gear groups into four bands: 1 and 2 give 1, 5 and 6 give 3, 7 and 8 give 4.
// Groups out of range are clamped first.
int64_t ForgeCrafting::band(int64_t g) { return (std::clamp<int64_t>(g, 1, 8) + 1) / 2; }
// Place inside the band: 0 for the odd group, 1 for the even one, so group 5 gives 0 and group 6
// gives 1.
int64_t ForgeCrafting::bandPosition(int64_t g) { return (std::clamp<int64_t>(g, 1, 8) - 1) % 2; }
int64_t ForgeCrafting::topItemGroup(int64_t g) { return GearTiers::topProgressionGroupOf(g); }

// Bands 1 to 3 take three consecutive ids per land, and band 4 has a separate run with one id per
// land. Land index 1 gives 10005 at band 2 and 11001 at band 4. A band below 1 counts as 1.
int64_t ForgeCrafting::commonMaterialId(ForgeLand land, int64_t b) {
  return b >= 4 ? 11000 + landIndex(land) : 10000 + 3 * landIndex(land) + std::max<int64_t>(b, 1);
}
int64_t ForgeCrafting::essenceId(ForgeLand land, int64_t b) {
  return b >= 4 ? 11003 + landIndex(land) : 10010 + 3 * landIndex(land) + std::max<int64_t>(b, 1);
}
// These ranges, like those of isEssenceId, repeat what the id formulas above produce for land
// indexes 0 to 2. Change both together, or materialsOf will refuse materials that a cost asks for.
bool ForgeCrafting::isCommonMaterialId(int64_t id) {
  return (id >= 10001 && id <= 10009) || (id >= 11000 && id <= 11002);
}
bool ForgeCrafting::isEssenceId(int64_t id) { return (id >= 10011 && id <= 10019) || (id >= 11003 && id <= 11005); }

ForgeLand ForgeCrafting::homeLand(ForgeCraftCategory c) {
  switch (c) {
    case ForgeCraftCategory::weapon: return ForgeLand::mainland;
    case ForgeCraftCategory::armor: return ForgeLand::niflheim;
    case ForgeCraftCategory::jewelry: return ForgeLand::kemet;
  }
  return ForgeLand::mainland;
}

// ---- costs ------------------------------------------------------------------

ForgeCost ForgeCrafting::baseCraftCost(const ForgeCraftClass& c, int64_t group,
                                       const std::optional<std::string>& element, int64_t templateClassId) {
  // Both tables are indexed by gear group, and slot 0 is never read because of the clamp. Group 3
  // costs 17500 gold and 30 common materials of band 2 from each of the three lands, plus its
  // mineral, before any element or two-handed adjustment.
  static constexpr std::array<int64_t, 9> kGold = {0, 250, 4000, 17500, 25000, 30000, 90000, 150000, 225000};
  static constexpr std::array<int64_t, 9> kLand = {0, 7, 22, 30, 64, 42, 190, 80, 140};
  const int64_t g = std::clamp<int64_t>(group, 1, 8);
  ForgeCost cost;
  cost.gold = kGold[size_t(g)];
  cost.materials.set(GearTiers::mineralId(mineralSetOf(c.category), g), GearTiers::mineralUnits(g));
  for (ForgeLand land : kLands) cost.materials.set(commonMaterialId(land, band(g)), kLand[size_t(g)]);
  if (element && c.takesElement()) {
    for (const auto& [id, n] : wandElementMaterials(topItemGroup(g), *element)) {
      // Adds to the count already listed, so an id that two parts of the cost ask for is charged
      // for both.
      const int64_t* had = cost.materials.find(id);
      cost.materials.set(id, (had ? *had : 0) + n);
    }
  }
  // Comes last so that the two-handed rule sees the complete cost, element materials included.
  return items::TwoHandedWeapons::forgeCost(cost, templateClassId);
}

ForgeCost ForgeCrafting::infusionCost(const ForgeCraftClass& c, int64_t group, int64_t nth) {
  // A and E are indexed by gear group; D, S and M by the infusion's ordinal. For group 5 and the
  // third infusion, gold is 30000 * 3 * 3 * 3 = 810000, and each essence count is (0 + 1) * 1 = 1.
  static constexpr std::array<int64_t, 9> A = {0, 1500, 4000, 17500, 25000, 30000, 90000, 150000, 225000};
  static constexpr std::array<int64_t, 6> D = {1, 2, 3, 5, 7, 9};
  static constexpr std::array<int64_t, 9> E = {0, 1, 1, 1, 2, 3, 5, 7, 10};
  static constexpr std::array<int64_t, 6> S = {1, 1, 2, 3, 4, 5};
  static constexpr std::array<int64_t, 6> M = {1, 1, 1, 2, 2, 3};
  const int64_t g = std::clamp<int64_t>(group, 1, 8);
  // Ordinals below 1 are priced as the first infusion, and those above 6 as the sixth, which keeps
  // the index within the six slots.
  const size_t i = size_t(std::clamp<int64_t>(std::max<int64_t>(nth, 1), 1, 6) - 1);
  ForgeCost cost;
  cost.gold = A[size_t(g)] * 3 * D[i] * E[size_t(g)];
  cost.soulShards = topItemGroup(g) * S[i];
  const ForgeLand home = homeLand(c.category);
  for (ForgeLand land : kLands) {
    // Essences come from the two other lands only; the category's home land contributes none.
    if (land == home) continue;
    cost.materials.set(essenceId(land, band(g)), (bandPosition(g) + 1) * M[i]);
  }
  return cost;
}

std::optional<ForgeCraftBlock> ForgeCrafting::costBlock(const ForgeCost& cost, int64_t gold, const HeldCount& held) {
  // Gold is tested before materials, so a player short of both is told about the gold. Having
  // exactly the needed amount passes.
  if (gold < cost.gold) return ForgeCraftBlock::notEnoughGold;
  for (const auto& [id, need] : cost.items())
    if (held(id) < need) return ForgeCraftBlock::missingMaterials;
  return std::nullopt;
}

// Lists only the ids that fall short, with the missing part: needing 30 and holding 12 gives 18.
// An empty map means nothing is missing.
std::map<int64_t, int64_t> ForgeCrafting::shortfall(const ForgeCost& cost, const HeldCount& held) {
  std::map<int64_t, int64_t> out;
  for (const auto& [id, need] : cost.items()) {
    const int64_t have = held(id);
    if (have < need) out[id] = need - have;
  }
  return out;
}

// ---- runes ------------------------------------------------------------------

std::map<std::string, int64_t> ForgeCrafting::runeIdsByElement() {
  // Rebuilt on each call: the table is small and a cache would need a
  // generation of the catalogue to stay honest across reloads.
  std::map<std::string, int64_t> out;
  for (const auto& [id, e] : ItemBalanceData::byId()) {
    if (e.kind != ItemKind::rune || !e.attackElement || *e.attackElement == "physical") continue;
    auto it = out.find(*e.attackElement);
    // Several runes may share an element; the lowest id stands for it. runeIdFor follows the same
    // rule, and the two must agree.
    if (it == out.end() || id < it->second) out[*e.attackElement] = id;
  }
  return out;
}

std::optional<int64_t> ForgeCrafting::runeIdFor(std::string_view element) {
  if (element.empty() || element == "physical") return std::nullopt;
  std::optional<int64_t> best;
  for (const auto& [id, e] : ItemBalanceData::byId()) {
    if (e.kind == ItemKind::rune && e.attackElement && *e.attackElement == element && (!best || id < *best))
      best = id;
  }
  return best;
}

std::optional<std::string> ForgeCrafting::elementForRune(int64_t id) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(id);
  if (!e || e->kind != ItemKind::rune || !e->attackElement) return std::nullopt;
  // Accepts only the rune that runeIdFor picks for the element. Another rune of the same element,
  // or a physical one, gives no element, so materialsOf does not take it as a rune.
  if (runeIdFor(*e->attackElement) != id) return std::nullopt;
  return e->attackElement;
}

InsertionOrderedMap<int64_t, int64_t> ForgeCrafting::wandElementMaterials(int64_t itemGroup, std::string_view element) {
  static constexpr std::array<int64_t, 10> kRunes = {0, 5, 15, 50, 150, 250, 500, 500, 500, 2500};
  Materials out;
  const std::optional<int64_t> rune = runeIdFor(element);
  // An element without a rune yields an empty list, so it adds nothing to the price. craftBlock
  // refuses such an element separately.
  if (!rune) return out;
  const int64_t m = std::clamp<int64_t>(itemGroup, 1, 9);
  out.set(*rune, kRunes[size_t(m)]);
  if (m >= 5) {
    // Pairs of shard tier and count for item groups 5 to 9. Group 6 takes 500 runes and two shards
    // of tier 0; group 9 takes 2500 runes and two of tier 2. Below group 5 no shard is asked for.
    static constexpr std::array<std::pair<int64_t, int64_t>, 5> kShard = {
        std::pair<int64_t, int64_t>{0, 1}, {0, 2}, {1, 1}, {2, 1}, {2, 2}};
    const auto [tier, count] = kShard[size_t(m - 5)];
    if (auto shard = ElementalShardCatalog::regularIdFor(damage_element::fromName(element), tier))
      out.set(*shard, count);
  }
  return out;
}

// ---- catalogue --------------------------------------------------------------

const ForgeRecipeDef* ForgeCrafting::recipeFor(int64_t itemClassId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemClassId);
  // A recipe with group 0 or less counts as no recipe at all. The lookups below rely on this test,
  // and baseRecipeIds repeats it, so the ids it returns can be passed to recipeFor without a null
  // result.
  if (!e || !e->forgeRecipe || e->forgeRecipe->group <= 0) return nullptr;
  return &*e->forgeRecipe;
}

std::vector<int64_t> ForgeCrafting::baseRecipeIds() {
  std::vector<int64_t> out;
  for (const auto& [id, e] : ItemBalanceData::byId())
    if (e.forgeRecipe && e.forgeRecipe->group > 0 && e.forgeRecipe->type == ForgeRecipeType::base) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

// Returns 0 for an unknown item or a recipe that is not a base pattern, so 0 is not a usable gear
// group.
int64_t ForgeCrafting::patternGearGroup(int64_t recipeId) {
  const ForgeRecipeDef* d = recipeFor(recipeId);
  return d && d->type == ForgeRecipeType::base ? gearGroupOfGroup(d->group) : 0;
}

std::vector<int64_t> ForgeCrafting::basePatternsOf(std::string_view classKey, int64_t gearGroup) {
  std::vector<std::pair<int64_t, int64_t>> found;  // (recipe group, id)
  for (int64_t id : baseRecipeIds()) {
    const ForgeRecipeDef* d = recipeFor(id);
    if (d->craftClass && *d->craftClass == classKey && gearGroupOfGroup(d->group) == gearGroup)
      found.emplace_back(d->group, id);
  }
  // Ordering by recipe group and then id makes the first entry the weakest pattern, with the
  // lowest id among equals. baseRecipeId depends on this to return a stable choice.
  std::sort(found.begin(), found.end());
  std::vector<int64_t> out;
  for (const auto& p : found) out.push_back(p.second);
  return out;
}

std::optional<int64_t> ForgeCrafting::baseRecipeId(std::string_view classKey, int64_t gearGroup) {
  auto ids = basePatternsOf(classKey, gearGroup);
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

// One learned pattern opens the whole pair of class and gear group, whichever of its patterns the
// codex holds.
bool ForgeCrafting::knowsBasePattern(const Codex& codex, std::string_view classKey, int64_t gearGroup) {
  for (int64_t id : basePatternsOf(classKey, gearGroup))
    if (codex.count(id)) return true;
  return false;
}

// Tries the exact id first. A base pattern is then also known through any sibling of its class and
// gear group, while other recipes can only be matched through a legacy passive.
bool ForgeCrafting::knowsRecipe(const Codex& codex, int64_t recipeId) {
  if (codex.count(recipeId)) return true;
  const ForgeRecipeDef* d = recipeFor(recipeId);
  if (!d) return false;
  if (d->type == ForgeRecipeType::base)
    return knowsBasePattern(codex, d->craftClass.value_or(""), patternGearGroup(recipeId));
  // The substitution runs one way: a legacy rite stands in for a newer one, but knowing the newer
  // one does not grant the legacy rite. Without a positive source there is nothing to match on.
  if (d->legacy || d->source <= 0) return false;
  // A legacy rite of the same source counts as this rite.
  for (int64_t known : codex) {
    const ForgeRecipeDef* k = recipeFor(known);
    if (k && k->type == ForgeRecipeType::passive && k->legacy && k->source == d->source) return true;
  }
  return false;
}

namespace {
// The rows of the class at the gear group with the highest item group.
std::vector<int64_t> strongestRows(const ForgeCraftClass& c, int64_t gearGroup, bool wantUnique) {
  std::vector<int64_t> ids;
  int64_t top = 0;
  for (const auto& [id, e] : ItemBalanceData::byId()) {
    // Look-only rows, items with a wear duration and rows without a group cannot be templates.
    if (isLookOnly(e) || e.wearDurationSeconds > 0 || e.group <= 0) continue;
    if (ForgeCrafting::gearGroupOfGroup(e.group) != gearGroup || e.unique != wantUnique) continue;
    const ForgeCraftClass* of = ForgeCraftClass::ofItem(id);
    if (!of || of->key != c.key) continue;
    // A higher item group discards what was collected so far. If the matching rows have item
    // groups 5, 6 and 6, only the two of group 6 remain.
    if (e.group > top) {
      top = e.group;
      ids.clear();
    }
    if (e.group == top) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}
}  // namespace

std::vector<int64_t> ForgeCrafting::templatesFor(const ForgeCraftClass& c, int64_t gearGroup) {
  // Jewelry is made from unique rows and the other classes from ordinary ones, so for jewelry this
  // equals uniqueTemplatesFor.
  return strongestRows(c, gearGroup, c.category == ForgeCraftCategory::jewelry);
}

std::vector<int64_t> ForgeCrafting::uniqueTemplatesFor(const ForgeCraftClass& c, int64_t gearGroup) {
  return strongestRows(c, gearGroup, true);
}

// Two items with equal keys are treated as drawing the same art. The tests run from the most
// specific source to the least: weapon sheet cell, armor sheet cell, sprite asset, then sprite id,
// with the item's own id as last resort.
std::string ForgeCrafting::lookKey(const ItemBalanceEntry& e) {
  if (e.weaponSheetRow && e.weaponSheetCol)
    return "w:" + std::to_string(*e.weaponSheetRow) + ":" + std::to_string(*e.weaponSheetCol);
  const bool piece = e.kind == ItemKind::armor || e.kind == ItemKind::helmet || e.kind == ItemKind::trousers ||
                     e.kind == ItemKind::boots;
  // The kind is part of the key because a helmet and boots at the same row and column must not
  // count as one look.
  if (piece && e.armorSheetRow && e.armorSheetCol)
    return std::string(itemKindName(e.kind)) + ":" + std::to_string(*e.armorSheetRow) + ":" +
           std::to_string(*e.armorSheetCol);
  if (e.spriteAsset && !e.spriteAsset->empty()) return "p:" + *e.spriteAsset;
  return "s:" + std::to_string(e.spriteId.value_or(e.id));
}

// The result 0 means that the item shows its template's own art. That holds for no look, for the
// template itself, and for another item whose key is the same.
int64_t ForgeCrafting::storedLook(int64_t templateId, int64_t lookId) {
  if (lookId < 1 || lookId == templateId) return 0;
  const ItemBalanceEntry* t = ItemBalanceData::entryFor(templateId);
  const ItemBalanceEntry* l = ItemBalanceData::entryFor(lookId);
  // Without both entries the art cannot be compared, so the requested id is kept.
  if (!t || !l) return lookId;
  return lookKey(*t) == lookKey(*l) ? 0 : lookId;
}

std::optional<ArmorSubclass> ForgeCrafting::pieceSubclassOf(int64_t itemClassId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemClassId);
  if (!e || !e->armorSubclass) return std::nullopt;
  if (e->kind != ItemKind::helmet && e->kind != ItemKind::trousers && e->kind != ItemKind::boots) return std::nullopt;
  return armorSubclassFromName(*e->armorSubclass);
}

// Shares n looks over groups 1 to 8 in proportion to the group number; the weights 1 to 8 add up
// to 36. Slot 0 stays 0 and the shares add up to n. For n = 10 the result is 1, 1, 1, 1, 1, 2, 2,
// 1.
std::array<int64_t, 9> ForgeCrafting::customLookQuotas(int64_t n) {
  std::array<int64_t, 9> q{};
  if (n <= 0) return q;
  std::array<double, 9> frac{};
  int64_t given = 0;
  for (int64_t i = 1; i <= 8; ++i) {
    const double exact = double(n) * double(i) / 36.0;
    q[size_t(i)] = int64_t(std::floor(exact));
    frac[size_t(i)] = exact - double(q[size_t(i)]);
    given += q[size_t(i)];
  }
  // Hands out what rounding down left over, largest fraction first and the higher group on a tie.
  // With n = 10 the floors add up to 6, and groups 7, 3, 6 and 2 get the other four.
  for (; given < n; ++given) {
    int64_t best = 8;
    for (int64_t i = 7; i >= 1; --i)
      if (frac[size_t(i)] > frac[size_t(best)]) best = i;
    ++q[size_t(best)];
    // Marks the group as served, so it gets at most one of the remaining looks.
    frac[size_t(best)] = -1;
  }
  // Fills empty groups from the lowest up, each time taking one look from the largest share, the
  // higher group on a tie. For n = 10, group 1 takes one from group 8.
  for (;;) {
    int64_t empty = 0;
    for (int64_t i = 1; i <= 8 && !empty; ++i)
      if (q[size_t(i)] == 0) empty = i;
    if (!empty) break;
    int64_t big = 8;
    for (int64_t i = 7; i >= 1; --i)
      if (q[size_t(i)] > q[size_t(big)]) big = i;
    // With no share of two or more, moving a look would only empty another group. This ends the
    // loop when n is below 8: n = 3 leaves one each in groups 6, 7 and 8.
    if (q[size_t(big)] < 2) break;
    --q[size_t(big)];
    ++q[size_t(empty)];
  }
  return q;
}

InsertionOrderedMap<int64_t, int64_t> ForgeCrafting::lookGroups(const ForgeCraftClass& c) {
  // Rebuilt per call: the forge skins cache the lines built from it.
  std::vector<int64_t> members;
  for (const auto& [id, e] : ItemBalanceData::byId()) {
    if (e.wearDurationSeconds > 0) continue;
    const ForgeCraftClass* of = ForgeCraftClass::ofItem(id);
    if (!of || of->key != c.key) continue;
    // Ordinary classes leave unique art out; jewelry keeps it, since its templates are unique
    // rows.
    if (c.category != ForgeCraftCategory::jewelry && e.unique) continue;
    members.push_back(id);
  }
  std::sort(members.begin(), members.end());
  std::map<std::string, std::pair<int64_t, int64_t>> byLook;  // look key -> (id, group)
  std::vector<std::string> order;
  for (int64_t id : members) {
    const ItemBalanceEntry& e = *ItemBalanceData::entryFor(id);
    if (isLookOnly(e)) continue;
    const std::string k = lookKey(e);
    const int64_t g = std::clamp<int64_t>(GearTiers::gearGroupOfItemGroup(e.group), 1, 8);
    auto it = byLook.find(k);
    // A look shared by several items belongs to the lowest gear group among them. On a tie the
    // lower id stays, because members are visited in id order.
    if (it != byLook.end() && it->second.second <= g) continue;
    if (it == byLook.end()) order.push_back(k);
    byLook[k] = {id, g};
  }
  std::vector<std::pair<int64_t, int64_t>> recorded;
  for (const std::string& k : order) recorded.push_back(byLook[k]);
  std::sort(recorded.begin(), recorded.end());
  std::set<std::string> seenLookOnly;
  std::vector<int64_t> spread;
  for (int64_t id : members) {
    const ItemBalanceEntry& e = *ItemBalanceData::entryFor(id);
    if (!isLookOnly(e)) continue;
    const std::string k = lookKey(e);
    // Art that a real item already shows keeps that item's group, and repeated look-only art
    // counts once, under its lowest id.
    if (byLook.contains(k) || !seenLookOnly.insert(k).second) continue;
    if (e.forgeGroup)
      recorded.emplace_back(id, std::clamp<int64_t>(*e.forgeGroup, 1, 8));
    else
      spread.push_back(id);
  }
  // Looks without a fixed forge group are dealt out in id order. Ten of them land in groups 1, 2,
  // 3, 4, 5, 6, 6, 7, 7 and 8. The quotas add up to the list's size, so none is left over.
  const auto q = customLookQuotas(int64_t(spread.size()));
  size_t next = 0;
  for (int64_t g = 1; g <= 8; ++g)
    for (int64_t i = 0; i < q[size_t(g)] && next < spread.size(); ++i) recorded.emplace_back(spread[next++], g);
  std::sort(recorded.begin(), recorded.end());
  InsertionOrderedMap<int64_t, int64_t> out;
  for (const auto& [id, g] : recorded) out.set(id, g);
  return out;
}

// Returns the cleaned name, or none when it breaks a rule, so one call both validates and
// normalises. Letter case is kept in the result; only the copy used for the stem check is folded.
std::optional<std::string> ForgeCrafting::normalizeName(std::string_view text) {
  std::string out;
  bool gap = false;
  for (char ch : text) {
    if (std::isspace(static_cast<unsigned char>(ch))) {
      // A gap is remembered, not written, until the next character arrives. Leading and trailing
      // whitespace thus vanishes, and inner runs shrink to one space.
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(ch);
  }
  // The length is tested after collapsing, so padding with spaces cannot lift a short name to 3 or
  // push a fitting one past 32.
  if (out.size() < 3 || out.size() > 32) return std::nullopt;
  bool letter = false;
  for (char ch : out) {
    // The cast matters: isalnum is undefined for a negative char. The test for values above 127
    // keeps names to ASCII even where the locale counts such bytes as letters.
    const bool ok = std::isalnum(static_cast<unsigned char>(ch)) || ch == '\'' || ch == ' ' || ch == '-';
    if (!ok || static_cast<unsigned char>(ch) > 127) return std::nullopt;
    letter |= std::isalpha(static_cast<unsigned char>(ch)) != 0;
  }
  if (!letter) return std::nullopt;
  // Digits that resemble letters are mapped and everything else outside a to z is dropped, so
  // "P0-rn" is compared as "porn".
  std::string folded;
  for (char ch : out) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    switch (c) {
      case '0': c = 'o'; break;
      case '1': c = 'i'; break;
      case '3': c = 'e'; break;
      case '4': c = 'a'; break;
      case '5': c = 's'; break;
      case '7': c = 't'; break;
      default: break;
    }
    if (c >= 'a' && c <= 'z') folded.push_back(c);
  }
  for (std::string_view stem : kBlockedStems)
    if (folded.find(stem) != std::string::npos) return std::nullopt;
  return out;
}

std::string ForgeCrafting::suggestedName(const ForgeCraftClass& c, int64_t templateId) {
  const std::string base = normalizeName(c.label).value_or("Forged Item");
  const ItemBalanceEntry* t = ItemBalanceData::entryFor(templateId);
  // Jewelry and unknown templates are named after the class label, not after an item.
  if (c.category == ForgeCraftCategory::jewelry || templateId <= 0 || !t) return base;
  std::string name = t->name;
  if (t->usesWeaponSheet) {
    // A weapon drawn from the sheet loses the first word of its name; a name of one word is kept
    // whole.
    const size_t sp = name.find(' ');
    if (sp != std::string::npos) name = name.substr(sp + 1);
  }
  for (char& ch : name) {
    const bool ok = std::isalnum(static_cast<unsigned char>(ch)) || ch == '\'' || ch == ' ' || ch == '-';
    if (!ok || static_cast<unsigned char>(ch) > 127) ch = ' ';
  }
  std::optional<std::string> collapsed = normalizeName(name.substr(0, std::min<size_t>(name.size(), 200)));
  std::string cut = name;
  // normalizeName also refuses names that are merely too long, so these are collapsed here by the
  // same gap rule and shortened below.
  if (!collapsed) {
    // Collapse by hand, then cut at a word when too long.
    std::string tmp;
    bool gap = false;
    for (char ch : name) {
      if (ch == ' ') {
        gap = !tmp.empty();
        continue;
      }
      if (gap) tmp.push_back(' ');
      gap = false;
      tmp.push_back(ch);
    }
    cut = tmp;
  } else {
    cut = *collapsed;
  }
  if (cut.size() > 32) {
    cut = cut.substr(0, 32);
    const size_t sp = cut.rfind(' ');
    // Going back to the last space avoids ending on part of a word. The space must lie past index
    // 2, so that at least the three characters a name needs remain.
    if (sp != std::string::npos && sp > 2) cut = cut.substr(0, sp);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  }
  // The shortened text goes through the full rules once more; if it fails, the class name is used.
  return normalizeName(cut).value_or(base);
}

// ---- gates ------------------------------------------------------------------

std::optional<ForgeCraftBlock> ForgeCrafting::craftBlock(const Codex& codex, const std::optional<std::string>& element,
                                                         const FitsAfter& fits, int64_t gold, const HeldCount& held,
                                                         std::string_view name, int64_t recipeId,
                                                         int64_t templateId) {
  // The order of the checks decides which reason is reported when several apply: recipe,
  // knowledge, template, element, name, cost, and bag space last. No value means the craft may
  // proceed.
  const ForgeRecipeDef* d = recipeFor(recipeId);
  const ForgeCraftClass* c = d && d->type == ForgeRecipeType::base && d->craftClass
                                 ? ForgeCraftClass::byKey(*d->craftClass)
                                 : nullptr;
  if (!c) return ForgeCraftBlock::unknownRecipe;
  const int64_t g = patternGearGroup(recipeId);
  if (!knowsBasePattern(codex, c->key, g)) return ForgeCraftBlock::recipeNotLearned;
  // The template must be one of the strongest rows at this gear group, so a weaker item of the
  // right class is refused too.
  const auto templates = templatesFor(*c, g);
  if (std::find(templates.begin(), templates.end(), templateId) == templates.end())
    return ForgeCraftBlock::badTemplate;
  // An empty element string counts as no element, so it leads to elementRequired for a class that
  // needs one and passes for the others.
  std::optional<std::string> el = element && !element->empty() ? element : std::nullopt;
  if (el && (!c->takesElement() || !runeIdFor(*el))) return ForgeCraftBlock::badElement;
  if (!el && c->takesElement()) return ForgeCraftBlock::elementRequired;
  if (!normalizeName(name)) return ForgeCraftBlock::badName;
  const ForgeCost cost = baseCraftCost(*c, g, el, templateId);
  if (auto b = costBlock(cost, gold, held)) return b;
  if (!fits(cost)) return ForgeCraftBlock::bagFull;
  return std::nullopt;
}

// ---- crucible planner -------------------------------------------------------

std::optional<Materials> ForgeCrucibleCraft::materialsOf(const std::vector<CrucibleRow>& rows) {
  // Merges rows of the same item into one count, in order of first appearance. A single item that
  // is no forge material rejects the whole offering.
  Materials out;
  int64_t forgeSum = 0;
  for (const auto& r : rows) {
    const int64_t id = r.itemClassId;
    const bool forge = GearTiers::isMineral(id) || ForgeCrafting::isCommonMaterialId(id);
    const bool extra = forge || ForgeCrafting::elementForRune(id) || ElementalShardCatalog::isSalvageableShardId(id) ||
                       id == ForgeCost::kSoulShardItemId || ForgeCrafting::isEssenceId(id);
    if (!extra) return std::nullopt;
    if (forge) forgeSum += r.count;
    const int64_t* had = out.find(id);
    out.set(id, (had ? *had : 0) + r.count);
  }
  // Runes, shards and essences alone are no craft: at least one mineral or common material must be
  // among them.
  if (forgeSum < 1) return std::nullopt;
  return out;
}

std::vector<int64_t> ForgeCrucibleCraft::mineralsOf(const Materials& materials) {
  std::vector<int64_t> out;
  for (const auto& [id, n] : materials)
    if (GearTiers::isMineral(id)) out.push_back(id);
  return out;
}

int64_t ForgeCrucibleCraft::groupFor(const ForgeCraftClass& c, const Materials& materials) {
  const auto minerals = mineralsOf(materials);
  // The group is read from the mineral, so exactly one kind must be present. With none or several
  // the result is 0, which plan turns into a block.
  if (minerals.size() != 1) return 0;
  return GearTiers::groupOfMineral(mineralSetOf(c.category), minerals.front());
}

std::optional<std::string> ForgeCrucibleCraft::elementOf(const Materials& materials) {
  std::optional<std::string> found;
  for (const auto& [id, n] : materials) {
    auto el = ForgeCrafting::elementForRune(id);
    if (!el) continue;
    // Runes of two different elements leave the element undecided. The result is then the same as
    // with no rune, and plan reports elementRequired for a class that takes one.
    if (found && *found != *el) return std::nullopt;
    found = el;
  }
  return found;
}

// No value means the look is refused, while 0 means that there is no skin line and none was asked
// for. Within a line, asking for nothing gives its first art, and a chosen look must belong to the
// line and be unlocked.
std::optional<int64_t> ForgeCrucibleCraft::resolveLook(int64_t templateClassId, int64_t lookClassId,
                                                       const Codex& skins) {
  const ForgeSkinLine* line = ForgeSkins::lineFor(templateClassId);
  if (!line) {
    if (lookClassId < 1) return 0;
    return std::nullopt;
  }
  if (lookClassId < 1) return line->arts.front();
  if (line->rankOf(lookClassId) >= 0 && ForgeSkins::isUnlocked(skins, *line, lookClassId)) return lookClassId;
  return std::nullopt;
}

// Even a blocked plan carries what was worked out before the block, such as group, look and cost.
// Early returns happen where the next step would lack its input: no class, no required element, no
// group or no recipe.
ForgeCruciblePlan ForgeCrucibleCraft::plan(const ForgeCraftChoice& request, const Codex& codex,
                                           const FitsAfter& fitsOne, const FitsMany& fitsMany, int64_t gold,
                                           const Materials& materials, const Codex& skins) {
  ForgeCruciblePlan p;
  const ForgeCraftClass* c = ForgeCraftClass::byKey(request.classKey);
  if (!c) {
    p.block = ForgeCraftBlock::unknownRecipe;
    return p;
  }
  const std::optional<std::string> element = c->takesElement() ? elementOf(materials) : std::nullopt;
  p.group = groupFor(*c, materials);
  if (c->takesElement() && !element) {
    p.block = ForgeCraftBlock::elementRequired;
    return p;
  }
  p.element = element;
  if (p.group == 0) {
    p.block = mineralsOf(materials).empty() ? ForgeCraftBlock::missingMaterials : ForgeCraftBlock::badOffering;
    return p;
  }
  // Counts only what lies in the crucible, not the rest of the bag. It refers to the caller's map
  // and is used only within this call.
  const HeldCount have = [&materials](int64_t id) {
    const int64_t* n = materials.find(id);
    return n ? *n : 0;
  };
  p.amount = std::clamp<int64_t>(request.amount, 1, 10);
  // Which pattern is found first does not matter for knowledge, because craftBlock accepts any
  // learned pattern of the same class and gear group.
  const std::optional<int64_t> recipe = ForgeCrafting::baseRecipeId(c->key, p.group);
  if (!recipe) {
    p.amount = 1;
    p.block = ForgeCraftBlock::unknownRecipe;
    return p;
  }
  p.recipeItemId = *recipe;
  const std::optional<int64_t> look = resolveLook(request.templateClassId, request.lookClassId, skins);
  p.lookClassId = look.value_or(0);
  if (look && *look >= 1) p.rarity = ForgeSkins::rarityOf(request.templateClassId, *look);
  p.cost = ForgeSkins::cost(ForgeCrafting::baseCraftCost(*c, p.group, element, request.templateClassId), p.group,
                            p.rarity);
  const auto items = p.cost.items();
  bool stray = false;
  // Anything in the crucible that the price does not ask for blocks the craft, though too many of
  // a needed material does not. Rarity is part of the price by now, so materials it adds are not
  // stray.
  for (const auto& [id, n] : materials) stray |= items.find(id) == nullptr;
  if (!look) {
    p.block = ForgeCraftBlock::skinLocked;
  } else if (stray) {
    p.block = ForgeCraftBlock::badOffering;
  } else {
    p.block = ForgeCrafting::craftBlock(codex, element, fitsOne, gold, have, request.name, p.recipeItemId,
                                        request.templateClassId);
  }
  // craftBlock priced the item without its rarity, so a rarer look needs a second test against the
  // full price.
  if (!p.block && p.rarity != ForgeSkinRarity::common) p.block = ForgeCrafting::costBlock(p.cost, gold, have);
  const ForgeCost total = p.totalCost();
  if (!p.block && p.amount > 1) {
    p.block = ForgeCrafting::costBlock(total, gold, have);
    if (!p.block && !fitsMany(total, p.amount)) p.block = ForgeCraftBlock::bagFull;
  }
  // Measured against the whole batch, even when the materials did not suffice for one item:
  // needing 30 each for 2 items with 12 present reports 48.
  if (p.block == ForgeCraftBlock::missingMaterials) p.missing = ForgeCrafting::shortfall(total, have);
  return p;
}

// Takes needs by item class and returns amounts by inventory index, using rows in the order given.
// A need of 5 over rows of 3 and 4 takes 3, then 2. If the rows run out, the result simply covers
// less than the need.
std::map<int64_t, int64_t> ForgeCrucibleCraft::allocate(const std::vector<CrucibleRow>& rows,
                                                        const std::map<int64_t, int64_t>& needs) {
  std::map<int64_t, int64_t> remaining = needs, out;
  for (const auto& r : rows) {
    auto it = remaining.find(r.itemClassId);
    if (it == remaining.end() || it->second <= 0) continue;
    const int64_t take = std::min(it->second, r.count);
    if (take <= 0) continue;
    out[r.inventoryIndex] += take;
    it->second -= take;
  }
  return out;
}

// Takes from the highest inventory index first. With 5 consumed, a row of 3 at index 2 and one of
// 4 at index 7, index 7 is used up and index 2 keeps 2. Emptied rows are absent from the result.
std::map<int64_t, int64_t> ForgeCrucibleCraft::leftovers(const std::vector<CrucibleRow>& rows,
                                                         const std::map<int64_t, int64_t>& consumed) {
  std::map<int64_t, int64_t> remaining = consumed, out;
  std::vector<CrucibleRow> sorted = rows;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CrucibleRow& a, const CrucibleRow& b) { return a.inventoryIndex > b.inventoryIndex; });
  for (const auto& r : sorted) {
    int64_t& need = remaining[r.itemClassId];
    const int64_t taken = std::clamp<int64_t>(need, 0, r.count);
    need -= taken;
    if (r.count - taken > 0) out[r.inventoryIndex] = r.count - taken;
  }
  return out;
}

int64_t ForgeCrucibleCraft::rollTemplate(int64_t templateClassId, const NextInt& nextInt) {
  const ForgeCraftClass* c = ForgeCraftClass::ofItem(templateClassId);
  // Classes where the player picks the base item keep the given template, as do unknown items and
  // empty pools. Otherwise one of the group's strongest rows replaces it.
  if (!c || c->picksBaseItem()) return templateClassId;
  const auto pool = ForgeCrafting::templatesFor(*c, GearTiers::groupOf(templateClassId));
  if (pool.empty()) return templateClassId;
  // nextInt must return a value from 0 up to, but not including, its argument, since the result is
  // used directly as an index.
  return pool[size_t(nextInt(int64_t(pool.size())))];
}

int64_t ForgeCrucibleCraft::forgedArt(int64_t templateClassId, int64_t lookClassId) {
  if (templateClassId < 1) return 0;
  // No look picked: the line's base look, as the server resolves it.
  const int64_t look = lookClassId >= 1 ? lookClassId : ForgeSkins::defaultLook(templateClassId);
  // storedLook gives 0 when the look matches the template's own art, and the template's id is then
  // the one to draw.
  const int64_t stored = ForgeCrafting::storedLook(templateClassId, look);
  return stored > 0 ? stored : templateClassId;
}

}  // namespace vorthune
