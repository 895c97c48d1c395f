/*
 * Supplies the texts that describe forge rites. Category texts come straight from a constant table
 * and are not translated here, while a rite's title, description and land name are looked up by id
 * and translated on each call. A rite without an ability gets a title with no exclusive mark and
 * an empty description.
 */
#include "components/ui/rite_texts.h"

#include "l10n/l10n.h"
#include "sim/forge/forge_texts.h"
#include "sim/lands.h"
#include "sim/progression/passive_families.h"
#include "sim/spells/spell_power_mana.h"

namespace vorthune {

namespace {
// Name, label and the gear a category's rites go on, by category.
struct RiteCategoryText {
  const char* name;
  const char* label;
  const char* description;
};
// Rows are picked by the numeric value of RiteCategory, so their order must follow the enum, and a
// new category needs its row here.
constexpr RiteCategoryText kRiteCategories[] = {{"offensive", "Offensive", "weapons"},
                                                {"defensive", "Defensive", "armor, helmets, trousers and boots"},
                                                {"utility", "Utility", "rings and necklaces"}};
}  // namespace

const char* riteCategoryName(RiteCategory c) { return kRiteCategories[size_t(c)].name; }
const char* riteCategoryLabel(RiteCategory c) { return kRiteCategories[size_t(c)].label; }
const char* riteCategoryDescription(RiteCategory c) { return kRiteCategories[size_t(c)].description; }

std::string forgeRiteTitle(int64_t riteId) {
  std::string title = L10n::render(ForgeTexts::passiveName(riteId));
  const AbilityRef ability = ForgeCrafting::passiveAbility(riteId);
  if (ability && PassiveFamilies::isExclusive(*ability)) title += " " + L10n::render("(exclusive)");
  return title;
}

std::string forgeRiteDescription(int64_t riteId) {
  const AbilityRef ability = ForgeCrafting::passiveAbility(riteId);
  if (!ability) return {};
  std::string out;
  // Two lines "a" and "b" become "a; b"; the ability's summary is used only when there are no
  // lines.
  for (const std::string& line : SpellPowerMana::abilityLines(*ability))
    out += (out.empty() ? "" : "; ") + L10n::render(line);
  return out.empty() ? L10n::render(ability->summary) : out;
}

std::string forgeRiteLandName(int64_t riteId) {
  // A land id that finds nothing falls back to the mainland's name.
  const Land* land = Lands::byId(ForgeDrops::riteLand(riteId));
  return L10n::render(std::string(land ? land->name : Lands::mainland().name));
}

}  // namespace vorthune
