/*
 * Reads the forge roles of an item row from JSON, with one independent reader per role. Each
 * returns a complete definition or none, so a caller never sees a half-filled one.
 */
#include "imports/forge_defs.h"

#include <boost/json/value.hpp>
#include <set>

#include "imports/catalog_json.h"

namespace vorthune {

std::optional<ForgeRecipeDef> ForgeRecipeDef::fromJson(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  // Kinds are checked before any early exit, so a mistyped key always fails the document.
  auto group = catalog::numberInt(*o, "group");
  auto source = catalog::numberInt(*o, "source", 0);
  auto craftClass = catalog::text(*o, "class");
  auto quest = catalog::text(*o, "quest");
  auto facet = catalog::text(*o, "facet");
  auto rite = catalog::text(*o, "rite");
  auto land = catalog::text(*o, "land");
  const auto* type = o->if_contains("type");
  // Unlike the keys above, a type of the wrong kind only gives none.
  if (!type || !type->is_string()) return std::nullopt;
  ForgeRecipeType t;
  if (type->get_string() == "base") {
    t = ForgeRecipeType::base;
  } else if (type->get_string() == "passive") {
    t = ForgeRecipeType::passive;
  } else {
    return std::nullopt;
  }
  // The group has no default, so leaving it out rules the recipe out just as 0 does.
  if (!group || *group < 1) return std::nullopt;
  // Values match fields by position. Neighbouring text fields share one type, so a swapped pair
  // would still compile.
  return ForgeRecipeDef{t, *group, craftClass, source, quest, facet, rite, land, catalog::isTrue(*o, "legacy")};
}

std::optional<ForgeMaterialDef> ForgeMaterialDef::fromJson(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  // Read before the land is judged, so a mistyped band counts even when the land is unknown. A
  // missing band becomes 0, which the range check below refuses.
  int64_t band = catalog::numberInt(*o, "band", 0);
  const auto* land = o->if_contains("land");
  if (!land || !land->is_string()) return std::nullopt;
  ForgeLand l;
  if (land->get_string() == "mainland") {
    l = ForgeLand::mainland;
  } else if (land->get_string() == "kemet") {
    l = ForgeLand::kemet;
  } else if (land->get_string() == "niflheim") {
    l = ForgeLand::niflheim;
  } else {
    return std::nullopt;
  }
  if (band < 1 || band > 4) return std::nullopt;
  const auto* type = o->if_contains("type");
  // Another type, or none at all, still gives a material, with essence false.
  bool essence = type && type->is_string() && type->get_string() == "essence";
  return ForgeMaterialDef{essence, l, band};
}

std::optional<SigilRecipeDef> SigilRecipeDef::fromJson(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  const auto* inputs = o->if_contains("inputs");
  if (!inputs || !inputs->is_array()) return std::nullopt;
  SigilRecipeDef out;
  std::set<int64_t> seen;
  bool ok = true;
  for (const auto& e : inputs->get_array()) {
    const auto* row = e.if_object();
    if (!row) {
      ok = false;
      continue;
    }
    // Read every element's numbers so a mistyped one fails the document even
    // after an earlier element already ruled the recipe out.
    auto id = catalog::numberInt(*row, "itemId");
    auto count = catalog::numberInt(*row, "count");
    if (!ok) continue;
    // One bad row rules out the whole sigil: a count of 0, say, or item 5 listed twice, where the
    // second insert into seen fails.
    if (!id || !count || *id < 1 || *count < 1 || !seen.insert(*id).second) {
      ok = false;
      continue;
    }
    out.inputs.emplace_back(*id, *count);
  }
  if (!ok || out.inputs.empty()) return std::nullopt;
  return out;
}

}  // namespace vorthune
