#pragma once
// What an offering that forms no holy-forge recipe could become: up to three
// hints, each naming a recipe, what it still needs, what in the crucible does
// not belong to it and what stands in its way, the closest to working first.
// Pure, on the matcher's own rules and numbers, for the crucible's hint
// cards and for pre-filling how many units of a stack to offer.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/character_build/holy_forge_crucible.h"

namespace vorthune {

enum class RiteMaterial { piece, blessedGem, soulGem, anyGem, soulShard, rune, crystalShard, relic };
// The kind of piece a recipe wants when none is offered.
enum class RitePiece { wand, regularGear, uniqueGear, temperableGear, socketableGear, unusedRing };
enum class RiteProblem {
  tooManyPieces, levelOutOfRange, socketsFull, noOpenSocket, crafted, noReforgeResult, sameElement, mixedElements,
  wornRing
};

struct RiteRequirement {
  RiteMaterial material = RiteMaterial::piece;
  // 0 when the amount hangs on a piece not offered yet.
  int64_t needed = 0;
  int64_t have = 0;
  std::optional<int64_t> labelClassId;  // the relic, or the ring of a fusion
  std::optional<std::string> element;   // runes: the one element offered
  std::optional<int64_t> shardTier;     // crystals: the tier needed
  std::optional<RitePiece> piece;

  bool met() const { return needed > 0 && have == needed; }
  int64_t excess() const { return needed > 0 && have > needed ? have - needed : 0; }
  bool accepts(int64_t itemClassId) const;
};

struct RiteHint {
  HolyForgeRecipeId recipe = HolyForgeRecipeId::tempering;
  std::vector<RiteRequirement> requirements;
  std::set<RiteProblem> problems;
  std::vector<int64_t> strays;  // bag rows this recipe would not use
  int64_t resultClassId = 0;    // the sigil or the fused ring
  std::optional<std::string> currentElement;

  // Lower is closer to working.
  int64_t score() const;
};

struct HolyForgeHints {
  static constexpr size_t kMaxHints = 3;
  static std::vector<RiteHint> forOffering(const std::vector<ForgeIngredient>& ingredients);
  // How many more units of `itemClassId` the first short requirement that
  // takes it wants; none when nothing falls short.
  static std::optional<int64_t> suggestedCount(const std::vector<RiteHint>& hints, int64_t itemClassId,
                                               const std::vector<ForgeIngredient>& offered);
};

}  // namespace vorthune
