// Rites on forged gear: which rites an item may take, what the next one
// costs, and the gates the occultist and the infuse panel both run.
#include <algorithm>

#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/forge/forge_crafting.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/items/gear_classes.h"
#include "sim/items/gear_tiers.h"
#include "sim/progression/passive_families.h"

namespace vorthune {

namespace {

// Judges whether a rite can go onto a forged item by comparing the recipe's ability with the
// item's craft class, gear group and the rites it already holds. Weapons take offensive rites,
// armor defensive ones and jewelry utility ones. infuseBlock is the full gate: it runs
// passiveBlock for the rules of the item, then checks the codex, the unique template and the cost.
// offeredRites builds the list to choose from and looks only at category, codex and relative
// strength, so a rite it offers can still be refused. Nothing here changes the item or keeps
// state.
RiteCategory riteCategoryOf(ForgeCraftCategory c) {
  switch (c) {
    case ForgeCraftCategory::weapon: return RiteCategory::offensive;
    case ForgeCraftCategory::armor: return RiteCategory::defensive;
    case ForgeCraftCategory::jewelry: return RiteCategory::utility;
  }
  return RiteCategory::offensive;
}

// Null for unknown ids and for recipes of other types. Legacy rites do pass, so one already on an
// item still yields keys for the duplicate check; passiveBlock turns away new ones itself.
const ForgeRecipeDef* passiveDef(int64_t recipeId) {
  const ForgeRecipeDef* d = ForgeCrafting::recipeFor(recipeId);
  return d && d->type == ForgeRecipeType::passive ? d : nullptr;
}

// Negative values are raised to 0, so a rite that lowers a family ranks level with one that adds
// nothing to it.
double familyValue(PassiveFamily f, const UniqueWeaponAbility& a) {
  return std::max(0.0, PassiveFamilies::signedValue(f, a));
}

// y pushes x out of the offer: same families, never weaker, once stronger.
bool outranks(int64_t y, int64_t x) {
  if (x == y || ForgeCrafting::isPact(x) || ForgeCrafting::isPact(y)) return false;
  const AbilityRef ay = ForgeCrafting::passiveAbility(y), ax = ForgeCrafting::passiveAbility(x);
  if (!ay || !ax) return false;
  const std::vector<PassiveFamily> fy = PassiveFamilies::familiesOf(*ay);
  if (fy.empty() || fy != PassiveFamilies::familiesOf(*ax)) return false;
  bool above = false;
  // With x at 10 and 5, a y at 12 and 5 outranks it, but 12 and 4 does not. Equal values leave
  // above false, so two equal rites never push each other out and both stay on offer.
  for (PassiveFamily f : fy) {
    const double vy = familyValue(f, *ay), vx = familyValue(f, *ax);
    if (vy < vx) return false;
    above = above || vy > vx;
  }
  return above;
}

}  // namespace

// The ascending order carries through to offeredRites and passiveRecipesForQuest, which filter
// this list without sorting again.
std::vector<int64_t> ForgeCrafting::passiveRecipeIds() {
  std::vector<int64_t> out;
  for (const auto& [id, e] : ItemBalanceData::byId())
    if (e.forgeRecipe && e.forgeRecipe->group > 0 && e.forgeRecipe->type == ForgeRecipeType::passive &&
        !e.forgeRecipe->legacy)
      out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

// An unknown recipe gives 0, which would pass any check against an item's group, so callers must
// establish that the recipe exists first.
int64_t ForgeCrafting::riteGearGroup(int64_t recipeId) {
  const ForgeRecipeDef* d = recipeFor(recipeId);
  return d ? gearGroupOfGroup(d->group) : 0;
}

AbilityRef ForgeCrafting::passiveAbility(int64_t recipeId) { return UniqueItemRules::passiveAbilityFor(recipeId); }

std::optional<RiteCategory> ForgeCrafting::riteCategory(int64_t recipeId) {
  const AbilityRef a = passiveAbility(recipeId);
  return a ? RiteCategories::ofAbility(*a) : std::nullopt;
}

std::optional<RiteCategory> ForgeCrafting::riteCategoryFor(int64_t itemClassId) {
  const ForgeCraftClass* c = ForgeCraftClass::ofItem(itemClassId);
  if (!c) return std::nullopt;
  return riteCategoryOf(c->category);
}

bool ForgeCrafting::isPact(int64_t recipeId) {
  const ForgeRecipeDef* d = recipeFor(recipeId);
  if (!d || !d->rite) return false;
  const ForgePvpRite* r = ForgePvpRite::byKey(*d->rite);
  return r && r->pact;
}

// A rite without a facet takes its whole source and gets one key per facet. With source 120 it
// therefore collides with a rite keyed "120:" plus any one of those facets. An empty set collides
// with nothing, which is why passiveBlock also compares the recipe ids.
std::set<std::string> ForgeCrafting::passiveKeys(int64_t recipeId) {
  const ForgeRecipeDef* d = passiveDef(recipeId);
  if (!d) return {};
  if (d->rite) return {"rite:" + *d->rite};
  const std::string source = std::to_string(d->source);
  if (d->facet) return {source + ":" + *d->facet};
  const AbilityRef a = d->source > 0 ? UniqueItemRules::abilityFor(d->source) : nullptr;
  if (!a) return {};
  std::set<std::string> out;
  for (ForgePassiveFacet f : ForgePassiveFacets::facetsOf(*a))
    out.insert(source + ":" + std::string(ForgePassiveFacets::key(f)));
  return out;
}

int64_t ForgeCrafting::maxPassivesFor(int64_t itemClassId) {
  return items::TwoHandedWeapons::passiveSlotsFor(itemClassId).value_or(3);
}

ForgeCost ForgeCrafting::infusionCostFor(const items::CraftedItemData& data, int64_t itemClassId) {
  const ForgeCraftClass* c = ForgeCraftClass::ofItem(itemClassId);
  if (!c) return ForgeCost{};
  // The price is for the rite about to be added: an item holding two rites is charged as for its
  // third.
  return infusionCost(*c, items::GearTiers::groupOf(itemClassId), int64_t(data.passives.size()) + 1);
}

// An empty result also tells infuseBlock that no template may be chosen. That is the case once the
// item holds a rite, so the base can change only with the first one.
std::vector<int64_t> ForgeCrafting::uniqueLooksFor(int64_t itemClassId, const items::CraftedItemData& data) {
  if (!data.passives.empty()) return {};
  const ForgeCraftClass* c = ForgeCraftClass::ofItem(itemClassId);
  const int64_t g = items::GearTiers::groupOf(itemClassId);
  if (!c || c->category == ForgeCraftCategory::jewelry || g <= 0) return {};
  return uniqueTemplatesFor(*c, g);
}

std::vector<int64_t> ForgeCrafting::offeredRites(const Codex& codex, int64_t itemClassId) {
  const std::optional<RiteCategory> category = riteCategoryFor(itemClassId);
  if (!category) return {};
  const int64_t g = items::GearTiers::groupOf(itemClassId);
  std::vector<int64_t> candidates;
  for (int64_t id : passiveRecipeIds())
    if (riteCategory(id) == category && knowsRecipe(codex, id)) candidates.push_back(id);
  std::vector<int64_t> out;
  for (int64_t x : candidates) {
    // Only a stronger rite that the item's group can hold pushes others out. On a group 5 item, a
    // stronger group 7 rite leaves the weaker one on offer and is listed beside it. Comparing with
    // all candidates, not with the output so far, keeps the result independent of order.
    const bool pushedOut = std::any_of(candidates.begin(), candidates.end(),
                                       [&](int64_t y) { return riteGearGroup(y) <= g && outranks(y, x); });
    if (!pushedOut) out.push_back(x);
  }
  return out;
}

// The order of the checks decides which refusal is reported when several apply: a full item
// answers passiveLimit even if the rite is also a duplicate.
std::optional<ForgeCraftBlock> ForgeCrafting::passiveBlock(const items::CraftedItemData& data, int64_t itemClassId,
                                                           int64_t recipeId) {
  const ForgeRecipeDef* d = passiveDef(recipeId);
  if (!d || d->legacy) return ForgeCraftBlock::unknownRecipe;
  const AbilityRef ability = passiveAbility(recipeId);
  if (!ability) return ForgeCraftBlock::unknownRecipe;
  const std::optional<RiteCategory> itemCategory = riteCategoryFor(itemClassId);
  const int64_t itemGroup = items::GearTiers::groupOf(itemClassId);
  if (!itemCategory || itemGroup < 1) return ForgeCraftBlock::notCrafted;
  // itemCategory is set by now, so an ability that has no category compares unequal and is refused
  // here too.
  if (RiteCategories::ofAbility(*ability) != itemCategory) return ForgeCraftBlock::wrongCategory;
  if (int64_t(data.passives.size()) >= maxPassivesFor(itemClassId)) return ForgeCraftBlock::passiveLimit;
  const std::set<std::string> keys = passiveKeys(recipeId);
  for (int64_t held : data.passives) {
    if (held == recipeId) return ForgeCraftBlock::duplicatePassive;
    for (const std::string& k : passiveKeys(held))
      if (keys.count(k)) return ForgeCraftBlock::duplicatePassive;
  }
  if (isPact(recipeId) && std::any_of(data.passives.begin(), data.passives.end(), &ForgeCrafting::isPact))
    return ForgeCraftBlock::pactLimit;
  // Only a held rite with a positive value occupies a family; one that lowers it leaves the family
  // open.
  const std::vector<PassiveFamily> families = PassiveFamilies::familiesOf(*ability);
  for (int64_t held : data.passives) {
    const AbilityRef other = passiveAbility(held);
    if (!other) continue;
    for (PassiveFamily f : families)
      if (PassiveFamilies::signedValue(f, *other) > 0) return ForgeCraftBlock::familyTaken;
  }
  // Equal groups are allowed: a group 5 item takes a group 5 rite but not a group 6 one.
  if (riteGearGroup(recipeId) > itemGroup) return ForgeCraftBlock::recipeGroupTooHigh;
  return std::nullopt;
}

std::optional<ForgeCraftBlock> ForgeCrafting::infuseBlock(const Codex& codex, const items::CraftedItemData* data,
                                                          int64_t gold, const HeldCount& held, int64_t itemClassId,
                                                          bool ownsBinding, int64_t recipeId,
                                                          int64_t uniqueTemplateId) {
  // Must come first, as the later checks dereference data.
  if (!data) return ForgeCraftBlock::notCrafted;
  if (!ownsBinding) return ForgeCraftBlock::notOwner;
  // Comes before the codex check, so a rite that is both unlearned and unfit for the item reports
  // why it does not fit.
  if (auto b = passiveBlock(*data, itemClassId, recipeId)) return b;
  if (!knowsRecipe(codex, recipeId)) return ForgeCraftBlock::recipeNotLearned;
  const std::vector<int64_t> looks = uniqueLooksFor(itemClassId, *data);
  // When unique bases exist the caller must name one of them, so 0 does not skip the choice; when
  // there are none, only 0 is accepted.
  const bool templateOk = looks.empty() ? uniqueTemplateId == 0
                                        : std::find(looks.begin(), looks.end(), uniqueTemplateId) != looks.end();
  if (!templateOk) return ForgeCraftBlock::badTemplate;
  // passiveBlock has already refused items without a craft class, so the blank cost
  // infusionCostFor returns for them cannot reach this check.
  return costBlock(infusionCostFor(*data, itemClassId), gold, held);
}

}  // namespace vorthune
