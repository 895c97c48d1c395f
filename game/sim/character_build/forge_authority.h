#pragma once
// The forge on the world model: learning recipes, forging from patterns and
// the timed crucible forgings of the holy forge. Refusals change nothing;
// costs are spent only once every gate passed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/character_build/forge_rite_procs.h"
#include "sim/character_build/holy_forge_crucible.h"
#include "sim/forge/forge_crafting.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_shop.h"
#include "sim/quests/forge_craft_quest.h"

namespace vorthune {

struct CreatureBalanceEntry;
class HeadlessActor;
class HeadlessDungeonState;
struct HeadlessInventoryEntry;
struct QuestBalanceEntry;
enum class HunterClass;

// The draws of one forging. Production takes them from the process's
// entropy-seeded source; tests inject their own.
struct ForgeRandom {
  std::function<double()> nextDouble;
  std::function<int64_t(int64_t bound)> nextInt;
};
using ForgeRandomFactory = std::function<ForgeRandom()>;
ForgeRandom forgeEntropyRandom();

// The actor's equipment-changed event that ends every forge answer.
SimEventPtr forgeEquipmentChanged(HeadlessActor& actor);

struct HolyForgeCookResolution {
  // The offered rows against the bag: none when stale or malformed.
  static std::optional<std::vector<ForgeIngredient>> resolveIngredients(const HolyForgeCookIntent& intent,
                                                                        const HeadlessActor& actor);
};

struct ApplyShardIntent;

// Binding a crystal shard into a socket at the holy forge, for gold.
struct ShardForgeAuthority {
  static SimEvents applyShard(const ApplyShardIntent& intent, HeadlessDungeonState& world);
};

class ForgeCraftingAuthority {
 public:
  static constexpr double kForgingSeconds = 1.75;

  explicit ForgeCraftingAuthority(ForgeRandomFactory random = {});

  SimEvents learn(const ForgeLearnRecipeIntent& intent, HeadlessDungeonState& world);
  // The crucible: access, resolution, then a running forging (no events
  // until it finishes) or a refusal.
  SimEvents cook(const HolyForgeCookIntent& intent, HeadlessDungeonState& world);
  SimEvents tickForgings(HeadlessDungeonState& world, double dt);
  // A rite into a forged item of the bag or the equipment, at the occultist.
  static SimEvents infuse(const ForgeInfuseIntent& intent, HeadlessDungeonState& world);
  // A recipe picked up with automatic reading: the codex event and the
  // result, or none when it is not learned (known, bound to another, no
  // recipe) and the pickup goes on as usual.
  static std::optional<SimEvents> learnFromLoot(HeadlessActor& actor, int64_t itemClassId,
                                                const std::optional<std::string>& bindingKey);
  static bool actorMayUseOccultist(const HeadlessDungeonState& world, const HeadlessActor& actor);

  bool forging(const std::string& actorId) const { return _running.count(actorId) != 0; }
  // A draw source for one roll of this world's forge (tempering up too).
  ForgeRandom random() const { return _random(); }
  // Recipes not to hand out again: the codex and the recipes in the bag.
  static std::set<int64_t> excludedRecipes(const HeadlessActor& actor);
  // What the craft quests ask of this forge: which recipes count, and the
  // base pattern an accepted quest hands over.
  static ForgeCraftQuestPort craftQuestPort();
  // The craft class a craft quest's pattern is of, for a hunter class (none
  // when unknown) wearing these item classes; none for jewellery.
  static std::optional<std::string> craftQuestClassFor(const QuestBalanceEntry& quest,
                                                       std::optional<HunterClass> hunterClass,
                                                       const std::vector<int64_t>& equippedIds);
  static SimEventPtr codexEvent(const HeadlessActor& actor, int64_t learned = 0);
  static bool actorMayUseHolyForge(const HeadlessDungeonState& world, const HeadlessActor& actor);
  // The patterns and sigil-boss rites one rewarded player finds on a kill
  // (the world's loot step reserves them for that player).
  // A boss kill's skin rolls for one player, drawn from the world's source.
  static SimEvents rollSkinUnlocks(HeadlessDungeonState& world, HeadlessActor& actor,
                                   const CreatureBalanceEntry* boss, bool summoned);
  static std::vector<int64_t> rollRecipeDrops(HeadlessDungeonState& world, const HeadlessActor& actor,
                                              const CreatureBalanceEntry* creature, int64_t floorId);
  static std::string riteDropLand(int64_t floorId);
  static bool fitsAfterSpending(const std::vector<HeadlessInventoryEntry>& bag, int64_t bagSize,
                                const ForgeCost& cost, int64_t rows = 1);

 private:
  struct Forging {
    HolyForgeCookIntent intent;
    double remaining = kForgingSeconds;
  };
  SimEvents finish(HeadlessDungeonState& world, HeadlessActor& actor, const HolyForgeCookIntent& intent,
                   ForgeRandom& random);
  std::optional<ForgeCruciblePlan> planFor(const HeadlessActor& actor, const HolyForgeCookIntent& intent,
                                           const std::vector<ForgeIngredient>& ingredients) const;

  ForgeRandomFactory _random;
  // Running forgings of this world, by actor id; an actor that left the
  // world takes its forging with it.
  std::map<std::string, Forging> _running;
};

}  // namespace vorthune
