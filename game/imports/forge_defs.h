#pragma once
// The forge roles an item row may carry: a recipe, a material or a sigil made
// from other items. Each reader gives none for anything it does not accept;
// only a key of the wrong JSON kind fails the whole item document.
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorthune {

enum class ForgeRecipeType { base, passive };
enum class ForgeLand { mainland, kemet, niflheim };

struct ForgeRecipeDef {
  ForgeRecipeType type;
  int64_t group;
  std::optional<std::string> craftClass;  // JSON "class"
  int64_t source = 0;
  std::optional<std::string> quest, facet, rite;
  std::optional<std::string> land;  // kept as text
  bool legacy = false;
  static std::optional<ForgeRecipeDef> fromJson(const boost::json::value& v);
};

struct ForgeMaterialDef {
  bool essence = false;
  ForgeLand land;
  int64_t band;
  static std::optional<ForgeMaterialDef> fromJson(const boost::json::value& v);
};

struct SigilRecipeDef {
  // Item class id -> count, in list order.
  std::vector<std::pair<int64_t, int64_t>> inputs;
  static std::optional<SigilRecipeDef> fromJson(const boost::json::value& v);
};

}  // namespace vorthune
