/*
 * Holds the auto-loot choices and brings raw values into range. sanitize does the work and
 * sanitized() runs an existing record through it again; the fields are public, so a value assigned
 * directly stays unchecked until then.
 */
#pragma once
// The player's auto-loot filter, always held in its sanitised form.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

struct LootFilterConfig {
  int64_t minGroup = 0;
  int64_t minMaterialTier = 0;
  bool pickConsumables = true;
  bool pickGold = true;
  bool pickUniques = true;
  std::set<std::string> excludedWandElements;  // sorted, so it is written sorted
  bool autoReadRecipes = false;
  bool skipKnownRecipes = false;

  // The match is exact and lowercase: "fire" passes, while "Fire" and "physical" do not.
  static bool isWandElement(std::string_view name) {
    static constexpr std::string_view kNames[] = {"blood", "fire", "ice", "lightning", "earth", "death"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
  }

  static LootFilterConfig sanitize(int64_t minGroup, int64_t minMaterialTier, bool pickConsumables, bool pickGold,
                                   bool pickUniques, const std::vector<std::string>& excludedWandElements,
                                   bool autoReadRecipes, bool skipKnownRecipes) {
    LootFilterConfig c;
    // Out-of-range numbers move to the nearest bound and are not rejected: a group of 15 becomes
    // 10, -3 becomes 0, and a tier of 9 becomes 7.
    c.minGroup = std::clamp<int64_t>(minGroup, 0, 10);
    c.minMaterialTier = std::clamp<int64_t>(minMaterialTier, 0, 7);
    c.pickConsumables = pickConsumables;
    c.pickGold = pickGold;
    c.pickUniques = pickUniques;
    for (const auto& e : excludedWandElements) {
      // Unknown names are dropped silently and the set merges repeats, so "ice", "ice", "wind"
      // leaves just "ice".
      if (isWandElement(e)) c.excludedWandElements.insert(e);
    }
    c.autoReadRecipes = autoReadRecipes;
    c.skipKnownRecipes = skipKnownRecipes;
    return c;
  }
  // Repeating this changes nothing further, since clamped numbers and known names pass through
  // unaltered.
  LootFilterConfig sanitized() const {
    return sanitize(minGroup, minMaterialTier, pickConsumables, pickGold, pickUniques,
                    std::vector<std::string>(excludedWandElements.begin(), excludedWandElements.end()),
                    autoReadRecipes, skipKnownRecipes);
  }
  bool operator==(const LootFilterConfig&) const = default;
};

}  // namespace vorthune
