// Rites infused into forged gear at the occultist: the rite and infusion
// gates, the cost of the nth rite, and what the authority changes.
#include <gtest/gtest.h>

#include "core/json.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "sim/character_build/forge_authority.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/forge/forge_texts.h"
#include "sim/items/item_row.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_items.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

// A forged sword (501, gear group 1) and its unique counterpart (504); a
// two-handed sword (502); a helmet (510). Rites 800.. by fixed key.
constexpr const char* kRiteCatalogue = R"({"items": [
  {"id": 501, "name": "Steel Sword", "kind": "weapon", "damage": 14, "weaponFamily": "sword", "group": 2},
  {"id": 502, "name": "Great Sword", "kind": "weapon", "damage": 20, "weaponFamily": "sword2h", "group": 2,
   "twoHanded": true},
  {"id": 504, "name": "Ember Fang", "kind": "weapon", "damage": 16, "weaponFamily": "sword", "group": 2,
   "unique": true},
  {"id": 510, "name": "Scale Helm", "kind": "helmet", "armor": 5, "armorSubclass": "armor", "group": 2},
  {"id": 403, "name": "Potion", "kind": "healing", "healHp": 50, "stackSize": 100},
  {"id": 8536, "name": "Soul Shard", "kind": "generic", "stackSize": 1000},
  {"id": 10014, "name": "Kemet Essence", "kind": "generic", "stackSize": 1000},
  {"id": 10017, "name": "Niflheim Essence", "kind": "generic", "stackSize": 1000},
  {"id": 800, "name": "Rite: Relentless", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "relentless"}},
  {"id": 801, "name": "Rite: Splitshot", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "splitshot"}},
  {"id": 802, "name": "Rite: Thornmail", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "thornmail"}},
  {"id": 803, "name": "Rite: Stormcall", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "stormcall"}},
  {"id": 804, "name": "Rite: Stormcall II", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 5, "rite": "stormcall"}},
  {"id": 805, "name": "Rite: Bloodpact", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "bloodPact"}},
  {"id": 806, "name": "Rite: Ragnarok", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "ragnarokPact"}},
  {"id": 807, "name": "Rite: Nothing", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "noSuchRite"}},
  {"id": 808, "name": "Old Rite", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "relentless", "legacy": true}}
]})";

// The rites passed in become the item's existing passives, and their count sets both the free
// slots and the price of the next rite. The empty default therefore stands for an item awaiting
// its first infusion.
items::CraftedItemData crafted(std::vector<int64_t> rites = {}) {
  items::CraftedItemData d;
  d.name = "Ember Edge";
  d.passives = std::move(rites);
  return d;
}

// The item catalogue is static state shared by the whole test binary, so it is loaded and dropped
// around each test, while gtest builds a new fixture, and with it a new world, for each test.
class ForgeInfusionTest : public ::testing::Test {
 protected:
  // The reset has to come before the load: the skin tests use ids 800 to 805 for swords, which are
  // rites here, so leftover rows could change what the gates answer.
  void SetUp() override {
    ItemCatalogLoad::reset();
    ItemBalanceData::ingestDecoded(*json::parse(kRiteCatalogue));
    NpcAuthority::ensureCatalogRegistered(world);
  }
  void TearDown() override { ItemCatalogLoad::reset(); }

  // A player beside Morwen, talking to her, with a forged sword in the bag.
  HeadlessActor& player(int64_t gold) {
    // The player stands one tile further along x than the occultist, at the centre of a 16-unit
    // tile. For a spawn tile of (10, 4) that gives x = 11 * 16 + 8 = 184 and y = 4 * 16 + 8 = 72.
    const NpcCatalogEntry* morwen = NpcCatalog::byId("occultist_vyre_watch");
    const TileXY at = morwen->spawnTile();
    HeadlessActor a("p", morwen->floorId, (at.x + 1) * 16 + 8, at.y * 16 + 8);
    a.name = "Ann";
    a.gold = gold;
    // Without this grant the authority answers an infusion with no events at all, not even a
    // refusal.
    a.npcAccessRemaining.set(morwen->id, NpcAuthority::kGrantSeconds);
    // 802 is left out on purpose: the loot test needs one recipe that can still be learnt, and 800
    // as one already known.
    a.forgeCodex = {800, 801, 803};
    world.addActor(std::move(a));
    // The local actor has been moved from, so everything below must go through the world's own
    // copy, which is also the one the authority changes.
    HeadlessActor& p = *world.actorState("p");
    p.inventory.push_back(stack(8536, 5));
    p.inventory.push_back(stack(10014, 3));
    p.inventory.push_back(stack(10017, 3));
    HeadlessInventoryEntry::Init init;
    init.craft = crafted();
    // The binding uses accountKey's value for this actor, the same key the loot test passes as the
    // owner of a recipe.
    init.boundPlayerName = UniqueItemRules::accountKey(p);
    // The sword must stay the last row, because the tests fetch it with inventory.back().
    p.inventory.push_back(HeadlessInventoryEntry::instantiate(501, std::move(init)));
    return p;
  }
  static HeadlessInventoryEntry stack(int64_t classId, int64_t count) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.count = count;
    e.itemInstanceId = items::ItemInstanceIds::generate();
    return e;
  }
  // The actor id is fixed to the one player() adds. A uniqueTemplate of 0 means that no unique
  // base was picked.
  static ForgeInfuseIntent infuse(const std::string& instanceId, int64_t recipe, int64_t uniqueTemplate) {
    ForgeInfuseIntent in;
    in.actorId = "p";
    in.itemInstanceId = instanceId;
    in.recipeItemId = recipe;
    in.uniqueTemplateClassId = uniqueTemplate;
    return in;
  }
  // Gives the first craft result, or null when the authority stayed silent, so callers assert on
  // it before reading fields. The shared pointer keeps the event alive after a temporary event
  // list is gone.
  static std::shared_ptr<const ForgeCraftResultEvent> resultOf(const SimEvents& events) {
    for (const auto& e : events)
      if (auto r = eventAs<ForgeCraftResultEvent>(e)) return r;
    return nullptr;
  }

  HeadlessDungeonState world;
};

// Each row feeds the rite gate one item and one recipe; an empty optional means the rite may go
// in. Order matters where two blocks apply: 804 is above the gear group of both swords, yet on the
// 502 that already holds 803 the answer is duplicatePassive, so the duplicate check comes before
// the group check.
TEST_F(ForgeInfusionTest, TheRiteGateAnswersTheFirstBlock) {
  // The table relies on these two categories, so a wrong one stops the test here instead of
  // failing rows for a misleading reason.
  ASSERT_EQ(ForgeCrafting::riteCategory(800), RiteCategory::offensive);
  ASSERT_EQ(ForgeCrafting::riteCategory(802), RiteCategory::defensive);
  const std::optional<ForgeCraftBlock> none;
  struct Case {
    const char* what;
    std::vector<int64_t> onItem;
    int64_t item, recipe;
    std::optional<ForgeCraftBlock> block;
  };
  const std::vector<Case> cases = {
      {"a fresh sword takes an offensive rite", {}, 501, 800, none},
      {"no recipe", {}, 501, 9999, ForgeCraftBlock::unknownRecipe},
      {"a rite key without a rite", {}, 501, 807, ForgeCraftBlock::unknownRecipe},
      {"a legacy rite is never infused", {}, 501, 808, ForgeCraftBlock::unknownRecipe},
      {"a potion has no craft class", {}, 403, 800, ForgeCraftBlock::notCrafted},
      {"a defensive rite on a sword", {}, 501, 802, ForgeCraftBlock::wrongCategory},
      {"three rites fill a one-handed sword", {800, 801, 803}, 501, 805, ForgeCraftBlock::passiveLimit},
      {"a two-handed sword has six slots", {800, 801, 803}, 502, 805, none},
      {"the same rite twice", {800}, 501, 800, ForgeCraftBlock::duplicatePassive},
      {"another recipe of the same rite key", {803}, 502, 804, ForgeCraftBlock::duplicatePassive},
      {"a second pact", {805}, 501, 806, ForgeCraftBlock::pactLimit},
      {"a rite above the item's gear group", {}, 501, 804, ForgeCraftBlock::recipeGroupTooHigh},
  };
  // The row text is streamed into the failure message, and EXPECT lets the remaining rows run
  // after a mismatch.
  for (const Case& c : cases)
    EXPECT_EQ(ForgeCrafting::passiveBlock(crafted(c.onItem), c.item, c.recipe), c.block) << c.what;
  EXPECT_EQ(ForgeCrafting::maxPassivesFor(502), 6);
  EXPECT_EQ(ForgeCrafting::maxPassivesFor(510), 3);
}

// Calls the gate as a plain function of codex, item data, gold, held units and ownership, so no
// actor or world is needed. Recipe 802 is both defensive and absent from the codex; wrongCategory
// as its answer shows that the rite gate runs before the codex check.
TEST_F(ForgeInfusionTest, TheInfusionGateChecksOwnerCodexTemplateThenCost) {
  // The price follows the rites already on the item: 4500 gold with none, 9000 with one. Shards
  // have their own field, so materials holds just the two essences.
  const ForgeCost first = ForgeCrafting::infusionCostFor(crafted(), 501);
  EXPECT_EQ(first.gold, 4500);
  EXPECT_EQ(first.soulShards, 2);
  EXPECT_EQ(first.materials.size(), 2u);
  EXPECT_EQ(*first.materials.find(10014), 1);  // kemet
  EXPECT_EQ(*first.materials.find(10017), 1);  // niflheim
  EXPECT_EQ(ForgeCrafting::infusionCostFor(crafted({800}), 501).gold, 9000);

  // 803 would suit the sword but is missing here, which leaves recipeNotLearned as the reason for
  // its row.
  const Codex codex = {800, 801};
  const HeldCount plenty = [](int64_t) { return int64_t(100); };
  // One shard against the two required, with plenty of everything else, so only the shard count
  // can fail.
  const HeldCount noShards = [](int64_t id) { return id == 8536 ? int64_t(1) : int64_t(100); };
  // The table stores pointers to these payloads and to the two counters above, so they must
  // outlive it.
  const items::CraftedItemData fresh = crafted(), once = crafted({800});
  // A first rite on a sword must pick the unique base; later rites none.
  EXPECT_EQ(ForgeCrafting::uniqueLooksFor(501, fresh), (std::vector<int64_t>{504}));
  EXPECT_TRUE(ForgeCrafting::uniqueLooksFor(501, once).empty());
  struct Case {
    const char* what;
    // Null stands for an item without forging data, which the gate answers with notCrafted.
    const items::CraftedItemData* data;
    int64_t gold;
    const HeldCount* held;
    bool owns;
    int64_t recipe, uniqueTemplate;
    std::optional<ForgeCraftBlock> block;
  };
  // The gold rows sit on the boundary: exactly 4500 or 9000 is enough, while 4499 is refused.
  const std::vector<Case> cases = {
      {"allowed", &fresh, 4500, &plenty, true, 800, 504, std::nullopt},
      {"not a forged item", nullptr, 4500, &plenty, true, 800, 504, ForgeCraftBlock::notCrafted},
      {"bound to another", &fresh, 4500, &plenty, false, 800, 504, ForgeCraftBlock::notOwner},
      {"the rite gate before the codex", &fresh, 4500, &plenty, true, 802, 504, ForgeCraftBlock::wrongCategory},
      {"not learned", &fresh, 4500, &plenty, true, 803, 504, ForgeCraftBlock::recipeNotLearned},
      {"first rite without the unique base", &fresh, 4500, &plenty, true, 800, 0, ForgeCraftBlock::badTemplate},
      {"second rite with a base", &once, 9000, &plenty, true, 801, 504, ForgeCraftBlock::badTemplate},
      {"second rite", &once, 9000, &plenty, true, 801, 0, std::nullopt},
      {"gold one short", &fresh, 4499, &plenty, true, 800, 504, ForgeCraftBlock::notEnoughGold},
      {"too few shards", &fresh, 4500, &noShards, true, 800, 504, ForgeCraftBlock::missingMaterials},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ForgeCrafting::infuseBlock(codex, c.data, c.gold, *c.held, 501, c.owns, c.recipe, c.uniqueTemplate),
              c.block)
        << c.what;
}

TEST_F(ForgeInfusionTest, InfusingSpendsTheCostAndTurnsTheItemUnique) {
  // 5000 gold covers the first rite's 4500 and leaves the 500 expected below.
  HeadlessActor& p = player(5000);
  // Copied as a string because the infusion rewrites the row. The class changes from 501 to 504,
  // but the instance id must survive so that references to the item still hold.
  const std::string sword = *p.inventory.back().itemInstanceId;
  const SimEvents done = ForgeCraftingAuthority::infuse(infuse(sword, 800, 504), world);
  const auto r = resultOf(done);
  // The message checks the pointer and the reason first, so a missing result fails the assertion
  // instead of being dereferenced.
  ASSERT_TRUE(r && r->success) << (r && r->reason ? *r->reason : "");
  EXPECT_EQ(r->action, "infuse");
  EXPECT_EQ(r->itemClassId, 504);
  EXPECT_EQ(r->itemInstanceId, sword);
  EXPECT_EQ(r->goldAfter, 500);
  EXPECT_EQ(p.gold, 500);
  // 2 shards and one essence of each other land; the rite stays learnt.
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(p.inventory, 8536), 3);
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(p.inventory, 10014), 2);
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(p.inventory, 10017), 2);
  EXPECT_TRUE(p.forgeCodex.count(800));
  const HeadlessInventoryEntry& row = p.inventory.back();
  EXPECT_EQ(row.itemClassId, 504);
  EXPECT_EQ(row.craft->passives, (std::vector<int64_t>{800}));
  EXPECT_EQ(done.size(), 2u);  // the result and the equipment change
}

// Covers two kinds of refusal: a result event carrying a reason, and an empty event list. Neither
// may touch gold or bag, which is compared once after all four attempts.
TEST_F(ForgeInfusionTest, ARefusedOrMisplacedInfusionChangesNothing) {
  HeadlessActor& p = player(5000);
  const std::string sword = *p.inventory.back().itemInstanceId;
  // A copy, not a reference, or the final comparison would set the bag against itself.
  const auto bagBefore = p.inventory;

  const auto refused = resultOf(ForgeCraftingAuthority::infuse(infuse(sword, 800, 0), world));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->success);
  EXPECT_EQ(refused->reason, "badTemplate");
  EXPECT_EQ(refused->recipeItemId, 800);
  // A well-formed id that matches no row still gets a result, unlike the malformed one below.
  const auto missing = resultOf(ForgeCraftingAuthority::infuse(infuse(items::ItemInstanceIds::generate(), 800, 504), world));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->reason, "notCrafted");
  // A malformed id and an actor who did not talk to the occultist: silence.
  EXPECT_TRUE(ForgeCraftingAuthority::infuse(infuse("nope", 800, 504), world).empty());
  // Cleared only now, since the earlier calls need the grant. The next request is the one that
  // succeeds in the spending test, so the silence comes from the lost access.
  p.npcAccessRemaining.clear();
  EXPECT_TRUE(ForgeCraftingAuthority::infuse(infuse(sword, 800, 504), world).empty());
  EXPECT_EQ(p.gold, 5000);
  EXPECT_EQ(p.inventory, bagBefore);
}

// An empty optional means nothing was learnt; otherwise it holds the events to send. The owner
// argument is nullopt for an unbound recipe. 802 is tried first under a foreign owner and then
// under the player's own key, so the later success also proves that the refused call left the
// codex alone.
TEST_F(ForgeInfusionTest, LearningFromLootSkipsKnownAndForeignRecipes) {
  HeadlessActor& p = player(0);
  const std::string mine = UniqueItemRules::accountKey(p);
  EXPECT_FALSE(ForgeCraftingAuthority::learnFromLoot(p, 800, std::nullopt));  // known
  EXPECT_FALSE(ForgeCraftingAuthority::learnFromLoot(p, 802, std::string("someone else")));
  EXPECT_FALSE(ForgeCraftingAuthority::learnFromLoot(p, 403, std::nullopt));  // no recipe
  const auto learnt = ForgeCraftingAuthority::learnFromLoot(p, 802, mine);
  ASSERT_TRUE(learnt);
  // Asserted before front() is read, as the codex event is expected first of the two.
  ASSERT_EQ(learnt->size(), 2u);
  const auto codex = eventAs<ForgeCodexEvent>(learnt->front());
  ASSERT_TRUE(codex);
  EXPECT_EQ(codex->learnedRecipeId, 802);
  EXPECT_TRUE(p.forgeCodex.count(802));
}

TEST_F(ForgeInfusionTest, ResultTextsNameTheRiteWithoutItsPrefix) {
  // Recipe 801 is named "Rite: Splitshot" in the catalogue, so the expected texts show the prefix
  // being cut.
  const auto answer = [](const char* action, bool success, std::optional<std::string> reason = std::nullopt) {
    ForgeCraftResultEvent e;
    e.action = action;
    e.success = success;
    e.reason = std::move(reason);
    e.recipeItemId = 801;
    e.name = "Ember Edge";
    return ForgeTexts::resultMessage(e);
  };
  EXPECT_EQ(answer("infuse", true), "Ember Edge takes the rite Splitshot");
  EXPECT_EQ(answer("infuse", false, "familyTaken"), "The item already has a rite of that kind");
  EXPECT_EQ(answer("unbind", true), "The rite Splitshot is burned out of Ember Edge.");
  EXPECT_EQ(answer("unbind", false, "notEnoughGold"), "Not enough gold.");
  EXPECT_EQ(answer("temper", true), "Tempered to +9.");
  // An answer is matched by action first, then by item id if the event carries one: recipe 800 is
  // accepted for an event about 801 because the item agrees. The recipe decides only once the id
  // is reset.
  ForgeCraftResultEvent mine;
  mine.action = "infuse";
  mine.itemInstanceId = "itm_a";
  mine.recipeItemId = 801;
  EXPECT_TRUE(ForgeTexts::resultBelongsTo(mine, "infuse", std::string("itm_a"), 800)) << "the item decides";
  EXPECT_FALSE(ForgeTexts::resultBelongsTo(mine, "infuse", std::string("itm_b"), 801));
  EXPECT_FALSE(ForgeTexts::resultBelongsTo(mine, "unbind", std::string("itm_a"), 801));
  mine.itemInstanceId.reset();
  EXPECT_TRUE(ForgeTexts::resultBelongsTo(mine, "infuse", std::string("itm_a"), 801)) << "else the recipe";
}

}  // namespace
}  // namespace vorthune
