#pragma once
// The holy forge's crucible: what an offering of bag stacks forms. The
// records every holy-forge operation shares, the forge's tuning numbers and
// the matchers (the two-stack recipes, wing crafting, sigils and the
// single-piece rites). Everything here is pure and reads only the item
// balance table, so the world step and the client's crucible preview give
// the same answer for the same offering.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/forge_defs.h"
#include "sim/protocol/event.h"
#include "sim/protocol/inventory_entry.h"
#include "sim/items/forge_gems.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
struct ForgeRandom;
using SimEvents = std::vector<SimEventPtr>;

enum class HolyForgeRecipeId {
  shardSocketing, lifeRingFusion, tempering, soulTempering, reforge, soulReforge, soulSocket,
  elementalAttunement, sigilBinding, wingCrafting
};
// The rite name events carry ("soulReforge", "wingCrafting", ...).
std::string_view holyForgeRecipeName(HolyForgeRecipeId r);

// One offered stack: the units of one bag row and what the crucible reads of it.
struct ForgeIngredient {
  int64_t inventoryIndex = 0;
  int64_t itemClassId = 0;
  std::string itemInstanceId;
  int64_t count = 0;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::vector<int64_t> appliedShardClassIds;
  std::optional<double> wearRemainingSeconds;
  bool crafted = false;
  int64_t craftSkin = 0;
  int64_t craftPassiveCount = 0;
  std::optional<std::string> attackElement;
  // Units the row holds: a reforge takes only a lone piece, so that the
  // rest of a stack never turns into gear with it.
  int64_t rowCount = 0;

  static ForgeIngredient fromEntry(int64_t inventoryIndex, const HeadlessInventoryEntry& row, int64_t count);
};

// The offering sorted by kind.
struct CrucibleOffering {
  std::vector<ForgeIngredient> gear;
  int64_t soulShards = 0, soulGems = 0, blessedGems = 0;
  std::vector<std::pair<std::string, int64_t>> runesByElement;  // first-met order
  std::vector<ForgeIngredient> crystals;
  std::map<int64_t, int64_t> materials;  // bag row -> units

  static CrucibleOffering of(const std::vector<ForgeIngredient>& ingredients);
  int64_t crystalUnits() const;
};

struct HolyForgeRecipeMatch {
  HolyForgeRecipeId recipe = HolyForgeRecipeId::tempering;
  int64_t resultClassId = 0;
  int64_t resultEnhanceLevel = 0;
  std::vector<int64_t> resultShardClassIds;
  int64_t goldCost = 0;
  double chance = 1;
  int64_t targetIndex = -1;
  int64_t secondIndex = -1;
  std::optional<int64_t> failureEnhanceLevel;
  std::vector<int64_t> reforgeCandidates;
  std::map<int64_t, int64_t> consumes;
  std::optional<std::string> attuneElement;
  friend bool operator==(const HolyForgeRecipeMatch&, const HolyForgeRecipeMatch&) = default;
};

struct RingFusionRule {
  int64_t fromClassId = 0, resultClassId = 0;
  double chance = 0;
};

struct HolyForgeRecipes {
  static constexpr int64_t kSoulGem = forge_gems::kSoulGem, kBlessedGem = forge_gems::kBlessedGem,
                           kSoulShard = forge_gems::kSoulShard;
  static constexpr int64_t kFirstCrystal = 9600, kLastCrystal = 9617, kEmptySocket = 9599;
  static std::optional<RingFusionRule> ringFusionFor(int64_t itemClassId);
  static bool isCrystal(int64_t id) { return id >= kFirstCrystal && id <= kLastCrystal; }
};

// The holy forge's numbers, by enhance level and balance group.
struct HolyForgeRites {
  static double temperChance(int64_t level);
  static int64_t temperFailureLevel(int64_t level);
  static int64_t temperGoldPerStep(int64_t group);
  static int64_t temperGoldCost(int64_t level, int64_t group);
  static int64_t temperGemCost(int64_t level, int64_t group);
  static int64_t socketUnlockShardTier(int64_t socketCount);
  static int64_t socketUnlockShardCost(int64_t group, int64_t socketCount);
  static int64_t attunementGemCost(int64_t group);
  static int64_t attunementRuneCost(int64_t group);
  // Wings temper as the gear group of their tier: 3, 6, 9, 11; none for no wings.
  static std::optional<int64_t> wingTemperGroup(int64_t itemClassId);
  // Gear that takes enhance levels: no worn-out timer, and a kind that wears them.
  static bool supportsEnhance(int64_t itemClassId);
  static std::vector<int64_t> reforgePool(const std::vector<int64_t>& shards, int64_t itemClassId,
                                          int64_t enhanceLevel, int64_t materialTier);
  static bool canReceiveReforge(const std::vector<int64_t>& shards, int64_t candidateClassId, int64_t enhanceLevel,
                                int64_t materialTier, bool unique);
};

struct HolyForgeCrucible {
  static constexpr size_t kMaxStacks = 12;
  static std::optional<HolyForgeRecipeMatch> match(const std::vector<ForgeIngredient>& ingredients);
  static bool canTemper(int64_t itemClassId, int64_t enhanceLevel);
  static bool isUnusedLifeRing(const ForgeIngredient& ingredient);
};

// Relics bound into sigils, from the catalogue rows that carry a sigil recipe.
struct HolyForgeSigils {
  // Sigil class id -> its relics, ascending by sigil.
  static std::map<int64_t, SigilRecipeDef> recipes();
  static bool isRelic(int64_t classId);
  static std::optional<HolyForgeRecipeMatch> match(const std::vector<ForgeIngredient>& ingredients);
  static std::optional<int64_t> sigilFor(const std::map<int64_t, int64_t>& counts);
  // Binds the sigil; no events and nothing taken when refused.
  static SimEvents apply(HeadlessActor& actor, const HolyForgeRecipeMatch& match);
};

struct WingCrafting {
  static std::optional<int64_t> jewelTier(int64_t classId);  // 12376..12378 -> 1..3
  static int64_t goldCostForTier(int64_t tier);
  static double upgradeWingChance(int64_t resultTier, int64_t wingLevel);
  static int64_t bonusLevels(const ForgeIngredient& ingredient, bool withRites = true);
  static int64_t effectiveLevel(const ForgeIngredient& ingredient);
  static bool tier1Accepts(const ForgeIngredient& ingredient);
  static int64_t resultTier(const HolyForgeRecipeMatch& match);
  static std::optional<HolyForgeRecipeMatch> match(const std::vector<ForgeIngredient>& ingredients);
  // Pays the gold and rolls; a failure consumes the target as well.
  static SimEvents apply(HeadlessActor& actor, const HolyForgeRecipeMatch& match, ForgeRandom& random);
};

}  // namespace vorthune
