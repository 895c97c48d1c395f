// What the forge gives out: patterns and rites rolled from kills, bosses
// and the gamble, and the rites a quest rewards.
#include <algorithm>
#include <array>

#include "imports/item_balance.h"
#include "sim/forge/forge_crafting.h"
#include "sim/forge/forge_rites.h"

namespace vorthune {

// Decides which forge recipe ids come out of a kill or a quest; storing or granting them is left
// to the caller. A roll weighs one nextDouble draw against a chance, narrows a group's recipes to
// those still allowed, and picks one with nextInt. The recipes in the excluded codex are passed
// over, so a roll that meets its chance can still give nothing. No state is kept between calls:
// results rest on the item balance table, the arguments and the two number sources, so adding,
// dropping or reordering a draw shifts what later rolls receive.
std::optional<int64_t> ForgeDrops::dropGroup(std::optional<int64_t> g) {
  if (!g) return std::nullopt;
  if (*g > 14) return 11;
  if (*g >= 10) return 10;
  return *g;
}

// Holds at most one pattern per craft class, in class order rather than by id; classes without a
// pattern at this gear group are skipped.
std::vector<int64_t> ForgeDrops::baseRecipesForGroup(int64_t gearGroup) {
  std::vector<int64_t> out;
  for (const auto& c : ForgeCraftClass::all())
    if (auto id = ForgeCrafting::baseRecipeId(c.key, gearGroup)) out.push_back(*id);
  return out;
}

std::optional<int64_t> ForgeDrops::rollBaseRecipe(bool boss, const Codex& excluded, int64_t group,
                                                  const NextDouble& nextDouble, const NextInt& nextInt) {
  static constexpr std::array<double, 12> kChance = {0.0,   0.08,  0.072, 0.064, 0.052, 0.048,
                                                     0.042, 0.034, 0.03,  0.028, 0.026, 0.024};
  // Runs before the table lookup and before any draw, so a group outside 1..11 neither indexes
  // past kChance nor uses up a random number.
  if (group < 1 || group > 11) return std::nullopt;
  const double chance = boss ? 1.0 : kChance[size_t(group)];
  // A boss still spends this draw although its chance is 1.0, which keeps the draw sequence the
  // same for both kinds of kill.
  if (nextDouble() >= chance) return std::nullopt;
  const int64_t g = ForgeCrafting::gearGroupOfGroup(group);
  std::vector<int64_t> candidates;
  for (int64_t id : baseRecipesForGroup(g)) {
    const ForgeRecipeDef* d = ForgeCrafting::recipeFor(id);
    // Exclusion goes by class and gear group, not by id, so knowing another pattern of the same
    // class and group also rules this one out.
    if (!ForgeCrafting::knowsBasePattern(excluded, d->craftClass.value_or(""), g)) candidates.push_back(id);
  }
  if (candidates.empty()) return std::nullopt;
  return candidates[size_t(std::clamp<int64_t>(nextInt(int64_t(candidates.size())), 0,
                                               int64_t(candidates.size()) - 1))];
}

// The champion flag matters only from group 10 up; below that it is ignored.
double ForgeDrops::passiveRecipeChance(int64_t a, bool champion) {
  if (a >= 4 && a <= 6) return 0.4;
  if (a >= 10) {
    if (champion) return 0.04;
    return a == 10 ? 0.1 : 0.08;
  }
  static constexpr std::array<int64_t, 12> c = {1, 1, 10, 8, 7, 6, 4, 3, 2, 1, 1, 1};
  const int64_t b = std::clamp<int64_t>(a, 1, 9);
  // The product is a percentage and is capped at 1. Group 2 gives 10 * 12 * 8 / 100 = 9.6, so
  // certain; group 7 gives 3 * 12 * 3 / 100 = 1.08, also certain; group 8 gives 0.48 and group 9
  // gives 0.12.
  return std::min(1.0, double(c[size_t(b)]) * 12.0 * double(10 - b) / 100.0);
}

std::vector<int64_t> ForgeDrops::passiveRecipesForGroup(int64_t group) {
  std::vector<int64_t> out;
  for (const auto& [id, e] : ItemBalanceData::byId()) {
    const auto& d = e.forgeRecipe;
    if (d && d->type == ForgeRecipeType::passive && !d->legacy && d->group == group) out.push_back(id);
  }
  // Rolls pick by index, so the ascending order ties a drawn index to the same rite however the
  // table is walked.
  std::sort(out.begin(), out.end());
  return out;
}

// Filters passiveRecipeIds, so a quest rite that is legacy or has no positive group is not handed
// out.
std::vector<int64_t> ForgeCrafting::passiveRecipesForQuest(std::string_view questId) {
  std::vector<int64_t> out;
  for (int64_t id : passiveRecipeIds()) {
    const ForgeRecipeDef* d = recipeFor(id);
    if (d && d->quest && *d->quest == questId) out.push_back(id);
  }
  return out;
}

// Group 1 is raised to 2 and group 9 lowered to 8; everything above 10 shares group 11.
int64_t ForgeDrops::passiveRecipeGroupForBoss(int64_t a) {
  if (a < 10) return std::clamp<int64_t>(a, 2, 8);
  return a == 10 ? 10 : 11;
}

// A boss of group 12 yields 10 and 11, one of group 9 yields 8 and 9, one of group 5 just 5. The
// extra group is listed only when it has rites, while the main group is listed even if empty.
std::vector<int64_t> ForgeDrops::passiveRecipeGroupsForBoss(int64_t a) {
  std::vector<int64_t> out;
  if (a > 10 && !passiveRecipesForGroup(10).empty()) out.push_back(10);
  out.push_back(passiveRecipeGroupForBoss(a));
  if (a == 9 && !passiveRecipesForGroup(9).empty()) out.push_back(9);
  return out;
}

bool ForgeDrops::isScalingRite(int64_t recipeId) {
  const ForgeRecipeDef* d = ForgeCrafting::recipeFor(recipeId);
  if (!d || !d->rite) return false;
  const ForgePvpRite* r = ForgePvpRite::byKey(*d->rite);
  return r && r->scaling;
}

namespace {

// The size must be at least 1, since size 0 would give the clamp an upper bound of -1; callers
// return or skip on an empty list first.
int64_t drawnIndex(const ForgeDrops::NextInt& nextInt, size_t size) {
  return std::clamp<int64_t>(nextInt(int64_t(size)), 0, int64_t(size) - 1);
}

}  // namespace

std::optional<int64_t> ForgeDrops::rollPassiveRecipe(int64_t group, bool champion, const Codex& excluded,
                                                     std::string_view land, const NextDouble& nextDouble,
                                                     const NextInt& nextInt) {
  if (group <= 0) return std::nullopt;
  // The chance follows the boss's own group, not the groups the rites come from: a group 9 boss
  // rolls at 0.12 even for a group 8 rite.
  if (nextDouble() >= passiveRecipeChance(group, champion)) return std::nullopt;
  std::vector<int64_t> candidates;
  for (int64_t g : passiveRecipeGroupsForBoss(group))
    for (int64_t id : passiveRecipesForGroup(g))
      if (riteLand(id) == land && !ForgeCrafting::knowsRecipe(excluded, id) && !isScalingRite(id))
        candidates.push_back(id);
  if (candidates.empty()) return std::nullopt;
  return candidates[size_t(drawnIndex(nextInt, candidates.size()))];
}

double ForgeDrops::scalingRiteChance(int64_t group, bool champion, bool namedBoss, bool sigilBoss) {
  if (group < 10) return 0;
  const bool top = group > 10;
  if (namedBoss) return top ? 0.24 : 0.2;
  if (sigilBoss) return top ? 0.16 : 0.12;
  if (champion) return top ? 0.03 : 0.02;
  return top ? 0.06 : 0.04;
}

std::vector<int64_t> ForgeDrops::scalingRitesForGroup(int64_t group) {
  std::vector<int64_t> out;
  for (int64_t id : passiveRecipesForGroup(group))
    if (isScalingRite(id)) out.push_back(id);
  return out;
}

std::optional<int64_t> ForgeDrops::rollScalingRite(int64_t group, bool champion, const Codex& excluded,
                                                   std::string_view land, bool namedBoss,
                                                   const NextDouble& nextDouble, const NextInt& nextInt,
                                                   bool sigilBoss) {
  const double chance = scalingRiteChance(group, champion, namedBoss, sigilBoss);
  // Leaves before drawing, so a boss below group 10 does not advance the random source.
  if (!(chance > 0)) return std::nullopt;
  if (nextDouble() >= chance) return std::nullopt;
  std::vector<int64_t> candidates;
  // Reads a single group, unlike rollPassiveRecipe: a group 12 boss draws from group 11 alone and
  // never from group 10.
  for (int64_t id : scalingRitesForGroup(group > 10 ? 11 : 10))
    if (riteLand(id) == land && !ForgeCrafting::knowsRecipe(excluded, id)) candidates.push_back(id);
  if (candidates.empty()) return std::nullopt;
  return candidates[size_t(drawnIndex(nextInt, candidates.size()))];
}

// A missing or unlisted land counts as mainland, so such a rite can drop only where the land asked
// for is mainland.
std::string ForgeDrops::riteLand(int64_t recipeId) {
  const ForgeRecipeDef* d = ForgeCrafting::recipeFor(recipeId);
  if (!d || !d->land) return "mainland";
  static constexpr std::array<std::string_view, 4> kLands = {"mainland", "kemet", "niflheim", "hallowmere"};
  for (auto l : kLands)
    if (*d->land == l) return std::string(l);
  return "mainland";
}

std::vector<int64_t> ForgeDrops::rollSigilBossRites(const Codex& excluded, std::string_view land,
                                                    const NextDouble& nextDouble, const NextInt& nextInt,
                                                    std::vector<int64_t> groups) {
  // Sorting fixes the order in which groups draw, and unique needs equal groups side by side to
  // drop repeats, so 11, 10, 11 rolls as 10, 11.
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  std::vector<int64_t> picked;
  for (int64_t g : groups) {
    std::vector<int64_t> rites;
    for (int64_t id : passiveRecipesForGroup(g))
      if (riteLand(id) == land && !isScalingRite(id)) rites.push_back(id);
    // A group with no rite of this land costs no draw. One whose rites are all excluded does cost
    // a draw, because exclusion is tested only after the chance.
    if (rites.empty()) continue;
    // Twice the non-champion chance: 0.2 for group 10, 0.8 for group 5.
    if (nextDouble() >= std::clamp(2.0 * passiveRecipeChance(g), 0.0, 1.0)) continue;
    std::vector<int64_t> left;
    for (int64_t id : rites)
      if (!ForgeCrafting::knowsRecipe(excluded, id) && std::find(picked.begin(), picked.end(), id) == picked.end())
        left.push_back(id);
    if (left.empty()) continue;
    picked.push_back(left[size_t(drawnIndex(nextInt, left.size()))]);
  }
  return picked;
}

bool HolyForgeAccess::placeAllows(int64_t floorId, double worldX, double worldY) {
  return floorId == CityOutdoors::kFloorId &&
         CityOutdoors::isNearHolyForge(tileOfPixel(worldX), tileOfPixel(worldY));
}

}  // namespace vorthune
