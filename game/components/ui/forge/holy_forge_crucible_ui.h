#pragma once
// The client's side of the holy forge's crucible: what an offering foretells
// (cold, dormant with hints, ready, or blocked with a reason) and the texts
// the forge panels show about a recipe, a hint and its requirements. Pure;
// every text is an English source the panels render.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/character_build/holy_forge_hints.h"

namespace vorthune {

class Item;
struct HolyForgeRiteEvent;

enum class CrucibleOmen { cold, dormant, ready, blocked };
const char* crucibleOmenName(CrucibleOmen o);

struct CruciblePreview {
  CrucibleOmen omen = CrucibleOmen::cold;
  std::optional<HolyForgeRecipeMatch> match;
  std::vector<RiteHint> hints;
  std::optional<std::string> message;
};

struct HolyForgeCrucibleUi {
  static constexpr const char* kSyncing = "Waiting for your satchel to sync";

  static CruciblePreview evaluate(int64_t gold, const std::vector<ForgeIngredient>& ingredients);
  static ForgeIngredient ingredientFor(int64_t inventoryIndex, const Item& item, int64_t count = 1);

  // The banner and forge outcome of a finished rite.
  static std::string riteOutcomeMessage(const HolyForgeRiteEvent& event);
  static std::string elementLabel(const std::optional<std::string>& element);
  // The consumed units per class, "3 Soul Gem · 1 Oath Blade"; none when
  // the match consumes nothing.
  static std::optional<std::string> consumptionLine(const HolyForgeRecipeMatch& match,
                                                    const std::vector<ForgeIngredient>& ingredients);
  static std::string successLine(const HolyForgeRecipeMatch& match);
  static std::string resultName(const HolyForgeRecipeMatch& match);
  static std::optional<std::string> failureLine(const HolyForgeRecipeMatch& match);
  static std::string chanceLabel(double chance);

  static std::string problemLine(RiteProblem problem, const RiteHint& hint);
  static std::string requirementLabel(const RiteRequirement& requirement, const RiteHint& hint);
  static std::string requirementProgress(const RiteRequirement& requirement);
  static std::string requirementStatus(const RiteRequirement& requirement);
};

}  // namespace vorthune
