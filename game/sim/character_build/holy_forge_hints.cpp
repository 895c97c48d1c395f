/*
 * Explains what an offering that forms no recipe still lacks. Drafts are built for the sigils,
 * ring fusions and rites that the offered stacks point to, with their requirements, the problems
 * that block them and the stray rows that do not belong. forOffering sorts the drafts by score,
 * lowest first, and keeps the best one for each recipe up to a limit. suggestedCount then reads
 * that finished list in order, so an earlier hint has the first say on how many more units to
 * offer.
 */
#include "sim/character_build/holy_forge_hints.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>

#include "imports/item_balance.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/forge/forge_crafting.h"
#include "sim/items/crystal_sockets.h"
#include "sim/items/wand_infusion.h"

namespace vorthune {

namespace {

using R = HolyForgeRecipes;
using M = RiteMaterial;
using Materials = std::initializer_list<RiteMaterial>;

// Gives 0, 1 or 2: id 9605 yields 5 % 3 = 2. The result means something only for crystal ids, so
// callers test isCrystal first or pass stacks already sorted as crystals.
int64_t crystalTier(int64_t classId) { return (classId - R::kFirstCrystal) % 3; }

bool holds(Materials set, RiteMaterial m) { return std::find(set.begin(), set.end(), m) != set.end(); }

// Whether a stack of `classId` is one of the materials of `set`.
bool isMaterial(int64_t classId, Materials set) {
  // A gem fits a set that names it and also a set that takes any gem, so both entries have to be
  // tested.
  if (classId == R::kBlessedGem) return holds(set, M::blessedGem) || holds(set, M::anyGem);
  if (classId == R::kSoulGem) return holds(set, M::soulGem) || holds(set, M::anyGem);
  if (classId == R::kSoulShard) return holds(set, M::soulShard);
  if (ForgeCrafting::elementForRune(classId)) return holds(set, M::rune);
  if (R::isCrystal(classId)) return holds(set, M::crystalShard);
  return false;
}

// True when nothing of a material kind is offered, or when one offered
// kind belongs to `set` (a set with any gem takes both gems).
bool touches(const CrucibleOffering& o, Materials set) {
  std::vector<RiteMaterial> present;
  if (o.blessedGems > 0) present.push_back(M::blessedGem);
  if (o.soulGems > 0) present.push_back(M::soulGem);
  if (o.soulShards > 0) present.push_back(M::soulShard);
  if (!o.runesByElement.empty()) present.push_back(M::rune);
  if (!o.crystals.empty()) present.push_back(M::crystalShard);
  // With no materials down, no rite is ruled out, so a lone piece of gear can be shown the
  // different rites open to it.
  if (present.empty()) return true;
  for (RiteMaterial m : present) {
    if (holds(set, m)) return true;
    if ((m == M::blessedGem || m == M::soulGem) && holds(set, M::anyGem)) return true;
  }
  return false;
}

int64_t runeUnits(const CrucibleOffering& o) {
  int64_t n = 0;
  for (const auto& [element, count] : o.runesByElement) n += count;
  return n;
}

// What the offering holds of a material whose amount is not known yet.
int64_t haveUnknownCost(const CrucibleOffering& o, RiteMaterial m) {
  switch (m) {
    case M::blessedGem: return o.blessedGems;
    case M::soulGem: return o.soulGems;
    case M::anyGem: return o.blessedGems + o.soulGems;
    case M::soulShard: return o.soulShards;
    case M::rune: return runeUnits(o);
    case M::crystalShard: return o.crystalUnits();
    case M::relic:
    case M::piece: return 0;
  }
  return 0;
}

RiteRequirement need(RiteMaterial m, int64_t needed, int64_t have) {
  RiteRequirement r;
  r.material = m;
  r.needed = needed;
  r.have = have;
  return r;
}

// Drafts a hint for each sigil that shares at least one relic with the offering and returns the
// two with the most inputs present.
std::vector<RiteHint> sigilHints(const std::vector<ForgeIngredient>& all, const std::vector<ForgeIngredient>& relics) {
  if (relics.empty()) return {};
  std::map<int64_t, int64_t> offered;
  for (const ForgeIngredient& r : relics) offered[r.itemClassId] += r.count;
  std::vector<std::pair<size_t, RiteHint>> found;  // inputs offered, hint
  for (const auto& [sigil, recipe] : HolyForgeSigils::recipes()) {
    RiteHint h;
    h.recipe = HolyForgeRecipeId::sigilBinding;
    h.resultClassId = sigil;
    size_t used = 0;
    for (const auto& [classId, count] : recipe.inputs) {
      const auto it = offered.find(classId);
      // Counts kinds of relic, not units: one unit of a relic that needs five still adds 1. The
      // missing amount shows up in the requirement.
      used += it != offered.end();
      RiteRequirement q = need(M::relic, count, it != offered.end() ? it->second : 0);
      q.labelClassId = classId;
      h.requirements.push_back(std::move(q));
    }
    if (used == 0) continue;
    // Strays are sought among all stacks, not just relics, so a gem or a sword beside the relics
    // is marked too.
    for (const ForgeIngredient& i : all)
      if (std::none_of(recipe.inputs.begin(), recipe.inputs.end(),
                       [&](const auto& p) { return p.first == i.itemClassId; }))
        h.strays.push_back(i.inventoryIndex);
    found.emplace_back(used, std::move(h));
  }
  // Most inputs offered first; the map already walks ascending sigil ids.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<RiteHint> out;
  // Both hints carry the same recipe id, so forOffering keeps only the one with the lower score.
  // Passing two lets strays and missing relics decide between close candidates.
  for (size_t i = 0; i < found.size() && i < 2; ++i) out.push_back(std::move(found[i].second));
  return out;
}

// Makes one hint per ring class, however many stacks hold it. Two unused rings of different
// classes therefore give two hints, each with 1 of 2 rings present and the other ring as a stray.
std::vector<RiteHint> ringHints(const std::vector<ForgeIngredient>& all, const std::vector<ForgeIngredient>& pieces) {
  std::vector<int64_t> classes;
  for (const ForgeIngredient& p : pieces)
    if (R::ringFusionFor(p.itemClassId) && std::find(classes.begin(), classes.end(), p.itemClassId) == classes.end())
      classes.push_back(p.itemClassId);
  std::vector<RiteHint> out;
  for (int64_t c : classes) {
    RiteHint h;
    h.recipe = HolyForgeRecipeId::lifeRingFusion;
    h.resultClassId = R::ringFusionFor(c)->resultClassId;
    int64_t have = 0;
    for (const ForgeIngredient& p : pieces)
      if (p.itemClassId == c) {
        have += p.count;
        // problems is a set, so several worn rings of one class raise the score only once.
        if (!HolyForgeCrucible::isUnusedLifeRing(p)) h.problems.insert(RiteProblem::wornRing);
      }
    RiteRequirement q = need(M::piece, 2, have);
    q.labelClassId = c;
    q.piece = RitePiece::unusedRing;
    h.requirements.push_back(std::move(q));
    for (const ForgeIngredient& i : all)
      if (i.itemClassId != c) h.strays.push_back(i.inventoryIndex);
    out.push_back(std::move(h));
  }
  return out;
}

// Used when the offering holds materials alone. Without a piece neither group nor level is known,
// so the costs cannot be worked out and the hints only name the kind of piece and the materials.
std::vector<RiteHint> pieceMissingHints(const std::vector<ForgeIngredient>& all, const CrucibleOffering& o) {
  struct Row {
    HolyForgeRecipeId recipe;
    RitePiece piece;
    Materials materials;
  };
  using H = HolyForgeRecipeId;
  // The rows are initialized in place, which keeps the arrays behind their material lists alive as
  // long as the static table. Copying a list out of a temporary would leave it dangling.
  static const Row kRows[] = {
      {H::elementalAttunement, RitePiece::wand, {M::blessedGem, M::soulGem, M::rune}},
      {H::soulSocket, RitePiece::uniqueGear, {M::soulShard, M::crystalShard}},
      {H::shardSocketing, RitePiece::socketableGear, {M::crystalShard}},
      {H::soulTempering, RitePiece::uniqueGear, {M::blessedGem, M::soulGem}},
      {H::tempering, RitePiece::temperableGear, {M::anyGem}},
      {H::reforge, RitePiece::regularGear, {M::anyGem}},
      {H::soulReforge, RitePiece::uniqueGear, {M::soulShard}},
  };
  std::vector<RiteHint> out;
  for (const Row& row : kRows) {
    if (!touches(o, row.materials)) continue;
    RiteHint h;
    h.recipe = row.recipe;
    RiteRequirement piece = need(M::piece, 1, 0);
    piece.piece = row.piece;
    h.requirements.push_back(std::move(piece));
    // A needed amount of 0 stands for a cost not yet known, and suggestedCount passes over such
    // requirements.
    for (RiteMaterial m : row.materials) h.requirements.push_back(need(m, 0, haveUnknownCost(o, m)));
    for (const ForgeIngredient& i : all)
      if (!isMaterial(i.itemClassId, row.materials)) h.strays.push_back(i.inventoryIndex);
    out.push_back(std::move(h));
  }
  return out;
}

// Appends the drafts for one piece of gear. It runs once per piece, so with several pieces the
// same rite may be drafted more than once and the score decides which draft survives.
void gearHints(std::vector<RiteHint>& out, const std::vector<ForgeIngredient>& all, const CrucibleOffering& o,
               const ForgeIngredient& piece, size_t pieces) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(piece.itemClassId);
  if (!e) return;
  const int64_t group = e->group, level = piece.enhanceLevel;
  const bool unique = e->unique;
  const int64_t gems = o.blessedGems + o.soulGems;
  // Common ending of the drafts below: it drops a rite whose materials have nothing in common with
  // those offered, adds the problem of too many pieces and collects the strays. alsoStray may be
  // null; it lets a rite reject a stack even though its kind is right.
  const auto build = [&](HolyForgeRecipeId recipe, Materials materials, std::vector<RiteRequirement> requirements,
                         std::set<RiteProblem> problems, const std::function<bool(const ForgeIngredient&)>& alsoStray,
                         std::optional<std::string> currentElement = std::nullopt) {
    if (!touches(o, materials)) return;
    RiteHint h;
    h.recipe = recipe;
    h.requirements = std::move(requirements);
    h.problems = std::move(problems);
    if (pieces > 1) h.problems.insert(RiteProblem::tooManyPieces);
    for (const ForgeIngredient& i : all) {
      if (i.inventoryIndex == piece.inventoryIndex) continue;
      // Other gear is not a material, so a second piece is a stray as well as a problem.
      if (!isMaterial(i.itemClassId, materials) || (alsoStray && alsoStray(i))) h.strays.push_back(i.inventoryIndex);
    }
    h.currentElement = std::move(currentElement);
    out.push_back(std::move(h));
  };
  const bool inRange = level >= 9 && level <= 19;
  // A piece outside levels 9 to 19 gets the tempering hint only if gems are offered, as otherwise
  // nothing suggests that tempering was meant. The cost is then left at 0 beside the level
  // problem.
  if (HolyForgeRites::supportsEnhance(piece.itemClassId) && (inRange || gems > 0)) {
    std::set<RiteProblem> problems;
    if (!inRange) problems.insert(RiteProblem::levelOutOfRange);
    const int64_t cost = inRange ? HolyForgeRites::temperGemCost(level, group) : 0;
    if (unique)
      build(HolyForgeRecipeId::soulTempering, {M::blessedGem, M::soulGem},
            {need(M::blessedGem, cost, o.blessedGems), need(M::soulGem, cost, o.soulGems)}, problems, nullptr);
    else
      build(HolyForgeRecipeId::tempering, {M::anyGem}, {need(M::anyGem, cost, gems)}, problems, nullptr);
  }
  if (group > 0) {
    const std::vector<int64_t> pool =
        piece.crafted
            ? std::vector<int64_t>{}
            : HolyForgeRites::reforgePool(piece.appliedShardClassIds, piece.itemClassId, level, piece.materialTier);
    std::set<RiteProblem> problems;
    // A crafted piece has an empty pool by construction, so crafted is tested first and gives the
    // real reason instead of a missing result.
    if (piece.crafted)
      problems.insert(RiteProblem::crafted);
    else if (pool.empty())
      problems.insert(RiteProblem::noReforgeResult);
    if (unique)
      build(HolyForgeRecipeId::soulReforge, {M::soulShard}, {need(M::soulShard, group, o.soulShards)}, problems,
            nullptr);
    else
      build(HolyForgeRecipeId::reforge, {M::anyGem}, {need(M::anyGem, group, gems)}, problems, nullptr);
  }
  const std::optional<ItemKind> kind = ItemBalanceData::kindFor(piece.itemClassId);
  const bool takesShards = kind && ElementalShardCatalog::targetKindAcceptsShards(*kind);
  const int64_t slots = items::CrystalSlotRules::slotCountFor(piece.itemClassId);
  const int64_t n = int64_t(piece.appliedShardClassIds.size());
  if (unique && takesShards) {
    // A full piece keeps its hint but with zero amounts, so the problem is shown without asking
    // for more shards.
    const bool full = n >= slots;
    const int64_t tier = full ? 0 : HolyForgeRites::socketUnlockShardTier(n);
    int64_t crystals = 0;
    for (const ForgeIngredient& c : o.crystals)
      if (full || crystalTier(c.itemClassId) == tier) crystals += c.count;
    RiteRequirement crystal = need(M::crystalShard, full ? 0 : 1, crystals);
    crystal.shardTier = tier;
    std::set<RiteProblem> problems;
    if (full) problems.insert(RiteProblem::socketsFull);
    build(HolyForgeRecipeId::soulSocket, {M::soulShard, M::crystalShard},
          {need(M::soulShard, full ? 0 : HolyForgeRites::socketUnlockShardCost(group, n), o.soulShards),
           std::move(crystal)},
          problems, [&](const ForgeIngredient& i) {
            return !full && R::isCrystal(i.itemClassId) && crystalTier(i.itemClassId) != tier;
          });
  }
  if (takesShards) {
    const auto& s = piece.appliedShardClassIds;
    std::set<RiteProblem> problems;
    // Unique gear needs a socket opened beforehand, marked by kEmptySocket in its list. Regular
    // gear has no such step and needs just a free slot.
    if (unique && std::find(s.begin(), s.end(), R::kEmptySocket) == s.end()) problems.insert(RiteProblem::noOpenSocket);
    if (!unique && n >= slots) problems.insert(RiteProblem::socketsFull);
    // A piece that cannot take a crystal is told so only when one is offered; otherwise the hint
    // would be noise.
    if (problems.empty() || !o.crystals.empty())
      build(HolyForgeRecipeId::shardSocketing, {M::crystalShard}, {need(M::crystalShard, 1, o.crystalUnits())},
            problems, nullptr);
  }
  if (items::SimWandInfusion::rollsOnCreate(piece.itemClassId)) {
    std::optional<std::string> element;
    if (o.runesByElement.size() == 1) element = o.runesByElement.front().first;
    std::set<RiteProblem> problems;
    if (o.runesByElement.size() > 1) problems.insert(RiteProblem::mixedElements);
    // Testing element first matters: without it, no chosen element and a piece with no element
    // would compare equal and raise a false problem.
    if (element && element == piece.attackElement) problems.insert(RiteProblem::sameElement);
    const int64_t gemCost = HolyForgeRites::attunementGemCost(group);
    // Units of all elements are added up even when they are mixed; the mixedElements problem tells
    // that the total cannot be used as it stands.
    RiteRequirement runes = need(M::rune, HolyForgeRites::attunementRuneCost(group), runeUnits(o));
    runes.element = element;
    build(HolyForgeRecipeId::elementalAttunement, {M::blessedGem, M::soulGem, M::rune},
          {need(M::blessedGem, gemCost, o.blessedGems), need(M::soulGem, gemCost, o.soulGems), std::move(runes)},
          problems, nullptr, piece.attackElement);
  }
}

}  // namespace

bool RiteRequirement::accepts(int64_t classId) const {
  switch (material) {
    case M::blessedGem: return classId == R::kBlessedGem;
    case M::soulGem: return classId == R::kSoulGem;
    case M::anyGem: return classId == R::kBlessedGem || classId == R::kSoulGem;
    case M::soulShard: return classId == R::kSoulShard;
    case M::rune: {
      const std::optional<std::string> e = ForgeCrafting::elementForRune(classId);
      // Until an element is fixed any rune will do; afterwards only runes of that element count.
      return e && (!element || *e == *element);
    }
    case M::crystalShard: return R::isCrystal(classId) && (!shardTier || crystalTier(classId) == *shardTier);
    case M::relic:
    // Without a label no class is accepted. The piece requirement of gearless hints has none, so
    // it never leads to a suggested count.
    case M::piece: return labelClassId && classId == *labelClassId;
  }
  return false;
}

int64_t RiteHint::score() const {
  int64_t unmet = 0, none = 0;
  for (const RiteRequirement& r : requirements) {
    unmet += !r.met();
    none += r.have == 0;
  }
  // Lower is better. One problem weighs as much as ten strays, and a stray as much as ten unmet
  // requirements. One stray and one unmet requirement with nothing offered give 100 + 10 + 1 =
  // 111, so a partly filled requirement ranks just ahead of an empty one.
  return 1000 * int64_t(problems.size()) + 100 * int64_t(strays.size()) + 10 * unmet + none;
}

std::vector<RiteHint> HolyForgeHints::forOffering(const std::vector<ForgeIngredient>& ingredients) {
  if (ingredients.empty() || ingredients.size() > HolyForgeCrucible::kMaxStacks) return {};
  // A working recipe needs no advice, so hints are built only after the matcher has refused.
  if (HolyForgeCrucible::match(ingredients)) return {};
  const CrucibleOffering o = CrucibleOffering::of(ingredients);
  std::vector<ForgeIngredient> relics, pieces;
  for (const ForgeIngredient& g : o.gear) (HolyForgeSigils::isRelic(g.itemClassId) ? relics : pieces).push_back(g);
  std::vector<RiteHint> all = sigilHints(ingredients, relics);
  for (RiteHint& h : ringHints(ingredients, pieces)) all.push_back(std::move(h));
  // Any gear or relic gives a better starting point, so the general hints appear only when neither
  // is present.
  if (pieces.empty() && relics.empty())
    for (RiteHint& h : pieceMissingHints(ingredients, o)) all.push_back(std::move(h));
  for (const ForgeIngredient& p : pieces) gearHints(all, ingredients, o, p, pieces.size());
  // The stable sort keeps equal scores in the order they were added: sigils, then rings, then the
  // rites.
  std::stable_sort(all.begin(), all.end(), [](const RiteHint& a, const RiteHint& b) { return a.score() < b.score(); });
  std::vector<RiteHint> out;
  for (RiteHint& h : all) {
    if (out.size() == kMaxHints) break;
    // The list is sorted, so the first draft of a recipe is its best one and later drafts of the
    // same recipe are passed over.
    if (std::none_of(out.begin(), out.end(), [&](const RiteHint& k) { return k.recipe == h.recipe; }))
      out.push_back(std::move(h));
  }
  return out;
}

// Returns how many more units of a class to add, taken from the first requirement that accepts it
// and is still short. The result is empty when no hint wants more of it.
std::optional<int64_t> HolyForgeHints::suggestedCount(const std::vector<RiteHint>& hints, int64_t itemClassId,
                                                      const std::vector<ForgeIngredient>& offered) {
  for (const RiteHint& h : hints)
    for (const RiteRequirement& r : h.requirements) {
      if (r.needed < 1 || !r.accepts(itemClassId)) continue;
      int64_t sum = 0;
      for (const ForgeIngredient& i : offered)
        if (r.accepts(i.itemClassId)) sum += i.count;
      if (r.needed - sum > 0) return r.needed - sum;
    }
  return std::nullopt;
}

}  // namespace vorthune
