#pragma once
// The holy forge on the world model: a kindled crucible whose offering forms
// a holy-forge recipe (rites on one piece, shard sockets, life rings, sigils,
// wings), and the unbinding of a forged rite at an unbinding master. Every
// refusal leaves bag and gold as they were; gold and materials are taken
// only after every check passed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/character_build/forge_authority.h"
#include "sim/character_build/holy_forge_crucible.h"
#include "sim/protocol/event.h"

namespace vorthune {

struct HolyForgeCookIntent;
struct HolyForgeLifeRingIntent;
struct RiteUnbindIntent;

struct HolyForgeCookAuthority {
  // Carries out what the offering formed; the cook's access and resolution
  // checks ran before.
  static SimEvents applyMatch(const HolyForgeCookIntent& intent, HeadlessDungeonState& world, HeadlessActor& actor,
                              const HolyForgeRecipeMatch& match, ForgeRandom& random);
};

struct HolyForgeRiteAuthority {
  static bool handles(HolyForgeRecipeId recipe);
  static SimEvents apply(HeadlessActor& actor, const HolyForgeRecipeMatch& match, ForgeRandom& random);
};

struct HolyForgeRecipeAuthority {
  static SimEvents applyLifeRings(const HolyForgeLifeRingIntent& intent, HeadlessDungeonState& world,
                                  ForgeRandom& random);
};

enum class RiteUnbindBlock { notHere, notCrafted, notWeapon, notOwner, noSuchRite, notEnoughGold };
std::string_view riteUnbindBlockName(RiteUnbindBlock b);

struct RiteUnbinding {
  static bool takesUnbinding(int64_t itemClassId);
  static int64_t goldFor(int64_t itemClassId);
  static std::optional<RiteUnbindBlock> block(const items::CraftedItemData* craft, int64_t gold, int64_t itemClassId,
                                              bool ownsBinding, int64_t recipeId);
  static items::CraftedItemData without(const items::CraftedItemData& craft, int64_t recipeId);
  static std::string reasonMessage(std::string_view reason);
};

struct RiteUnbindAuthority {
  static SimEvents apply(const RiteUnbindIntent& intent, HeadlessDungeonState& world);
};

}  // namespace vorthune
