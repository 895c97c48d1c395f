// Accepting, crediting and turning in quests on a small world.
#include "quest_fixture.h"

#include "sim/protocol/event_items.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/forge/forge_crafting.h"
#include "sim/quests/forge_craft_quest.h"
#include "imports/item_balance.h"
#include "sim/protocol/intent_shop.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {
namespace {

using QuestAuthorityTest = test::QuestWorldFixture;

// The accept and cancel helpers return the events of one call, and an empty list is how a refusal
// shows itself. Quests t1 and t2 name no board and share a single slot, while story and aside sit
// on the quest and side boards and are taken even though t1 is still active.
TEST_F(QuestAuthorityTest, OneTaskAtATimeWhileTheOtherBoardsStayOpen) {
  quests(R"({"quests": [
    {"id": "t1", "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 2, "rewardGold": 5},
    {"id": "t2", "rewardGold": 5},
    {"id": "story", "board": "quest", "rewardGold": 5},
    {"id": "aside", "board": "side", "rewardGold": 5}]})");
  EXPECT_EQ(only<QuestAcceptedEvent>(accept("t1")).size(), 1u);
  EXPECT_TRUE(accept("t1").empty()) << "already accepted";
  EXPECT_TRUE(accept("t2").empty()) << "a second task";
  // The plain rule is asked with only the id and the log, so it has to agree with the refusal the
  // authority gave one line earlier.
  EXPECT_FALSE(quest_rules::canAcceptQuest("t2", player().questLog));
  EXPECT_EQ(accept("story").size(), 1u);
  EXPECT_EQ(accept("aside").size(), 1u);
  EXPECT_EQ(only<QuestCancelledEvent>(cancel("t1")).size(), 1u);
  EXPECT_FALSE(inLog("t1"));
  EXPECT_TRUE(cancel("t1").empty()) << "nothing to cancel";
  // The same call was refused above. Only the cancel lies between, so it is the cancel that frees
  // the slot for t2.
  EXPECT_EQ(accept("t2").size(), 1u) << "after the cancel";
}

TEST_F(QuestAuthorityTest, TheGiverMustBeInReachWithAnOpenGrant) {
  quests(R"({"quests": [{"id": "a", "rewardGold": 5}, {"id": "n", "giver": "neferkhet", "rewardGold": 5}]})");
  // Any grant the player already holds is dropped first, so the next refusal can only come from
  // the missing grant and not from distance.
  player().npcAccessRemaining.clear();
  EXPECT_TRUE(accept("a").empty()) << "no grant";
  grant("zezavu");
  // Positions are in world units, 16 to a tile. Being 4 tiles off at tile 104 puts the giver at
  // tile 100, so tile 99 further down is one tile away and within reach. The grant stays open
  // through both tries, which leaves distance as the only difference.
  player().worldX = 104 * 16;
  EXPECT_TRUE(accept("a").empty()) << "4 tiles away";
  player().worldX = 99 * 16;
  EXPECT_EQ(accept("a").size(), 1u);
  // The grant is opened here so that it cannot be the cause of the refusal that follows. Holding a
  // grant is not enough when the giver does not belong to the current floor.
  grant("neferkhet");
  EXPECT_TRUE(accept("n").empty()) << "her floor is not this one";
}

// The second argument of accept waives gates. Level and prerequisite give way to it, but required
// flags and exclusive quests describe choices in the story and hold even when it is true.
TEST_F(QuestAuthorityTest, WaivedGatesSkipLevelAndPrerequisitesButNotFlagsOrExclusives) {
  quests(R"({"quests": [
    {"id": "pre", "board": "quest", "rewardGold": 1},
    {"id": "high", "board": "quest", "minimumLevel": 50, "requiresCompletedQuestId": "pre", "rewardGold": 1},
    {"id": "flagged", "board": "quest", "requiresFlags": ["chose.elves"], "rewardGold": 1},
    {"id": "goblins", "board": "quest", "exclusiveQuestIds": ["elves"], "rewardGold": 1},
    {"id": "elves", "board": "quest", "rewardGold": 1}]})");
  EXPECT_TRUE(accept("high").empty());
  // Quest pre has never been accepted, so this one call passes over both the missing prerequisite
  // and the minimum level of 50.
  EXPECT_EQ(accept("high", true).size(), 1u);
  EXPECT_TRUE(accept("flagged", true).empty());
  player().storyFlags.setTrue("chose.elves");
  EXPECT_EQ(accept("flagged", true).size(), 1u);
  // Elves is only accepted, not turned in, and that is already enough to shut goblins out. The
  // exclusion is written on goblins alone, so elves itself is free to be taken.
  EXPECT_EQ(accept("elves").size(), 1u);
  EXPECT_TRUE(accept("goblins", true).empty()) << "the other side is taken";
}

// One kill can do several things at once: discover a locked quest, advance every active quest that
// wants the creature, or pass without effect. The counts below build on each other, so moving or
// adding a kill changes the later numbers.
TEST_F(QuestAuthorityTest, KillCredit) {
  quests(R"({"quests": [
    {"id": "hidden", "board": "side", "requiresUnlock": true, "targetClassNames": ["rat_scavenger"], "count": 2,
     "title": "Rat Trouble", "rewardGold": 1},
    {"id": "pocket", "board": "quest", "targetClassNames": ["rat_scavenger"], "pocketId": "den", "count": 5,
     "rewardGold": 1},
    {"id": "bats", "board": "quest", "targetClassNames": ["cave_bat"], "count": 2, "rewardGold": 1}]})");
  EXPECT_TRUE(accept("hidden").empty()) << "not discovered yet";
  ASSERT_EQ(accept("pocket").size(), 1u);
  ASSERT_EQ(accept("bats").size(), 1u);

  // This kill has no pocket. It matches the target class of both hidden and pocket, yet it
  // advances neither: hidden is not active yet and pocket asks for the den.
  SimEvents first = kill(test::QuestWorldFixture::kRat);
  ASSERT_EQ(only<QuestUnlockedEvent>(first).size(), 1u);
  // The wording follows the board: a side quest is announced as a task, while one on the quest
  // board is announced as a quest, as the unlock test further down shows.
  EXPECT_EQ(only<QuestUnlockedEvent>(first)[0]->message, "New task unlocked: Rat Trouble");
  EXPECT_TRUE(only<QuestProgressEvent>(first).empty()) << "outside the den the kill does not count";
  EXPECT_EQ(entry("hidden"), (QuestProgress{false, 0, true, false})) << "the first kill only discovers";
  ASSERT_EQ(accept("hidden").size(), 1u);

  // Gives the count carried by the first progress event for the quest, or -1 when there is none,
  // so a missing event cannot be mistaken for a count of zero. The cast keeps both returns of one
  // type, which the deduced return type of the lambda requires.
  const auto progress = [](const SimEvents& events, const std::string& quest) {
    for (auto& e : only<QuestProgressEvent>(events))
      if (e->questId == quest) return e->kills;
    return int64_t(-1);
  };
  // Only pocket is checked here, but the same kill also brings hidden to 1. That is why the next
  // den kill reports 2 for hidden.
  EXPECT_EQ(progress(kill(test::QuestWorldFixture::kRat, "den"), "pocket"), 1);
  EXPECT_EQ(progress(kill(test::QuestWorldFixture::kRat, "den"), "hidden"), 2);
  EXPECT_EQ(progress(kill(test::QuestWorldFixture::kRat), "hidden"), -1) << "at the count: no event";
  // Hidden stops at its count of 2 although a third rat died while it was active. Pocket also
  // stands at 2, from the two den kills, since the last rat fell outside.
  EXPECT_EQ(entry("hidden").kills, 2);
  EXPECT_EQ(entry("pocket").kills, 2);
  EXPECT_EQ(progress(kill(test::QuestWorldFixture::kBat), "bats"), 1);
  EXPECT_TRUE(kill(0).empty());
  EXPECT_TRUE(kill(77).empty()) << "a creature without a class";
}

TEST_F(QuestAuthorityTest, AQuestItemNeedsRoomAndCraftQuestsWaitForTheForge) {
  quests(R"({"quests": [
    {"id": "deliver", "board": "quest", "objective": "deliver", "questItemId": 9004, "rewardGold": 1},
    {"id": "forge", "board": "quest", "objective": "craft", "craftCategory": "weapon", "rewardGold": 1}]})");
  EXPECT_TRUE(accept("forge").empty()) << "no forge rules: no recipe to give";
  // The bag holds 25 rows, so this fills it completely and leaves no row for item 9004.
  fillBag(25, test::QuestWorldFixture::kSword);
  EXPECT_TRUE(accept("deliver").empty()) << "no room for the quest item";
  EXPECT_FALSE(inLog("deliver"));
  player().inventory.pop_back();
  const SimEvents ok = accept("deliver");
  ASSERT_EQ(only<EquipmentChangedEvent>(ok).size(), 1u);
  EXPECT_EQ(player().inventory.size(), 25u);
  // Cancelling removes the quest but leaves its item in the bag. The bag is therefore still full
  // at the second accept, which succeeds because the held item needs no new row.
  ASSERT_EQ(cancel("deliver").size(), 1u);
  EXPECT_TRUE(only<EquipmentChangedEvent>(accept("deliver")).empty()) << "already held: not given twice";
  EXPECT_EQ(player().inventory.size(), 25u);
}

// A forge that knows two patterns: 9005 the weapon pattern of gear group 2,
// 9004 an armour pattern of the same group.
struct CraftQuestTest : QuestAuthorityTest {
  struct TwoPatterns final : ForgeCraftQuestRules {
    // The flag is kept by reference, so a test that changes its own known member changes the
    // answers of this object at once. The referenced bool has to outlive the object.
    explicit TwoPatterns(const bool& known) : known(known) {}
    std::optional<ForgeRecipeFacts> recipeFacts(int64_t id) const override {
      if (id == kPattern) return ForgeRecipeFacts{true, 2, "weapon"};
      if (id == kRelic) return ForgeRecipeFacts{true, 2, "armor"};
      if (id == kSword) return ForgeRecipeFacts{false, 2, "weapon"};
      return std::nullopt;
    }
    ForgeQuestRecipe patternRecipeFor(const HeadlessDungeonState& world, const std::string& actor,
                                      const QuestBalanceEntry&) const override {
      if (!world.actorState(actor)) return ForgeQuestRecipe{};
      // A recipe of 0 means there is no pattern to hand over, and the quest can still be accepted.
      // That is the answer for a player who knows the recipe already.
      return ForgeQuestRecipe{false, known ? 0 : kPattern};
    }
    const bool& known;
  };
  // Reports a finished craft straight to the authority, without a forge or a world step.
  SimEvents craft(int64_t recipe) { return keep(authority().noteCraft("p", recipe)); }
  // The order of these members matters. They are built from top to bottom, so known exists before
  // forge refers to it, forge before port points at it, and port before the scope puts it in
  // force. They are destroyed in reverse, which ends the scope while the port is still alive.
  bool known = false;
  TwoPatterns forge{known};
  ForgeCraftQuestPort port{&forge};
  ForgeCraftQuestPort::Scope inForce{port};
};

// The mapping is a table with uneven steps, so the cases cover both ends as well as the middle.
// Groups of zero or less give 0, and from 11 on the tested groups all give 8.
TEST_F(CraftQuestTest, TheGearGroupTableReadsTheQuestsCraftGroup) {
  const std::pair<int64_t, int64_t> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 3},
                                               {6, 4}, {9, 6}, {11, 8}, {12, 8}, {40, 8}};
  for (auto [craftGroup, gearGroup] : cases) {
    QuestBalanceEntry q;
    q.craftGroup = craftGroup;
    EXPECT_EQ(ForgeCraftQuest::gearGroupOf(q), gearGroup) << "craftGroup " << craftGroup;
  }
}

TEST_F(CraftQuestTest, AcceptGivesThePatternAndCraftsOfItsGroupAndCategoryCount) {
  quests(R"({"quests": [
    {"id": "forge", "board": "quest", "objective": "craft", "craftCategory": "weapon", "craftGroup": 3, "count": 2,
     "rewardGold": 1},
    {"id": "other", "board": "side", "objective": "craft", "craftCategory": "weapon", "craftGroup": 6, "rewardGold": 1}]})");
  const SimEvents taken = accept("forge");
  ASSERT_EQ(only<QuestAcceptedEvent>(taken).size(), 1u);
  EXPECT_EQ(only<EquipmentChangedEvent>(taken).size(), 1u);
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(player().inventory, kPattern), 1);
  EXPECT_TRUE(player().storyFlags.isTrue(ForgeCraftQuest::grantedPatternFlag(kPattern))) << "given once per character";
  ASSERT_EQ(only<QuestAcceptedEvent>(accept("other")).size(), 1u);

  // Collects every progress event as a quest and count pair. Comparing the whole list also proves
  // that no other quest moved, which looking up a single quest would not show.
  const auto progress = [](const SimEvents& events) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (auto& e : only<QuestProgressEvent>(events)) out.emplace_back(e->questId, e->kills);
    return out;
  };
  using P = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(progress(craft(kRelic)), P{}) << "an armour pattern";
  EXPECT_EQ(progress(craft(kSword)), P{}) << "not a base pattern";
  EXPECT_EQ(progress(craft(77)), P{}) << "unknown to the forge";
  // Both active quests want weapons, so the group decides. Craft group 3 maps to gear group 2, the
  // group of the pattern, and 6 maps to 4, so only forge advances.
  EXPECT_EQ(progress(craft(kPattern)), (P{{"forge", 1}})) << "group 3 reads gear group 2; 6 reads 4";
  EXPECT_EQ(progress(craft(kPattern)), (P{{"forge", 2}}));
  EXPECT_EQ(progress(craft(kPattern)), P{}) << "at the count: no event";
  EXPECT_EQ(entry("forge").kills, 2);
  ForgeCraftQuestPort none;
  // The empty port covers the one the fixture put in force until this test ends. Cancelling needs
  // no forge rules, but accepting a craft quest does.
  ForgeCraftQuestPort::Scope withoutForge(none);
  ASSERT_EQ(cancel("forge").size(), 1u);
  EXPECT_TRUE(accept("forge").empty()) << "no forge rules in force";
}

// Accepting this quest hands out two things, item 9004 and the pattern. Room is judged for both
// together before either is added, so a refusal leaves the bag exactly as it was.
TEST_F(CraftQuestTest, TheQuestItemAndThePatternMustFitTogether) {
  quests(R"({"quests": [{"id": "both", "board": "quest", "objective": "craft", "craftCategory": "weapon",
     "questItemId": 9004, "rewardGold": 1}]})");
  fillBag(24, kSword);
  const auto before = player().inventory;
  EXPECT_TRUE(accept("both").empty()) << "one free row for two new items";
  EXPECT_EQ(player().inventory, before) << "neither was given";
  EXPECT_FALSE(inLog("both"));
  // Now 23 rows are taken, and the two new items bring the bag to 25. Each item given has its own
  // equipment event.
  player().inventory.pop_back();
  const SimEvents taken = accept("both");
  EXPECT_EQ(only<EquipmentChangedEvent>(taken).size(), 2u);
  EXPECT_EQ(player().inventory.size(), 25u);
  ASSERT_EQ(cancel("both").size(), 1u);
  known = true;
  // The two rows just received are taken out again, leaving 23, and one sword makes 24. With the
  // recipe known only item 9004 is needed, so the single free row that was too little before is
  // now enough. The two events are the acceptance and one equipment change.
  player().inventory.pop_back();
  player().inventory.pop_back();
  fillBag(1, kSword);
  EXPECT_EQ(accept("both").size(), 2u) << "the recipe already known: only the missing quest item comes, in the one free row";
}

// The world step hands each successful forge craft to the quests, under
// the world's own port: a forge that reports crafts counts them, and a
// refused craft or another world's port counts nothing.
TEST_F(QuestAuthorityTest, TheWorldStepCountsTheCraftsTheForgeReports) {
  quests(R"({"quests": [{"id": "forge", "board": "quest", "objective": "craft", "craftCategory": "weapon",
     "craftGroup": 3, "count": 3, "rewardGold": 1}]})");
  // Answers every craft intent with a result event and does no forging. The succeed flag lets the
  // test switch between a finished and a refused craft, and other intents produce no events.
  struct ReportingForge final : StepForgeRules {
    bool succeed = true;
    SimEvents apply(const SimIntent& intent, HeadlessDungeonState&) override {
      const auto* craft = intentAs<ForgeCraftIntent>(intent);
      if (!craft) return {};
      ForgeCraftResultEvent e;
      e.actorId = craft->actorId;
      e.action = "craft";
      e.success = succeed;
      e.recipeItemId = kPattern;
      return {makeEvent(std::move(e))};
    }
  } forge;
  // The shipped forge's patterns, but kPattern a weapon base pattern.
  struct OnePattern final : ForgeCraftQuestRules {
    std::optional<ForgeRecipeFacts> recipeFacts(int64_t id) const override {
      if (id == kPattern) return ForgeRecipeFacts{true, 2, "weapon"};
      return std::nullopt;
    }
    ForgeQuestRecipe patternRecipeFor(const HeadlessDungeonState& world, const std::string& actorId,
                                      const QuestBalanceEntry& quest) const override {
      // Only the item facts are replaced. The question of which pattern to give is passed on to
      // the shipped rules.
      return ForgeCraftingAuthority::craftQuestPort().forge->patternRecipeFor(world, actorId, quest);
    }
  } onePattern;
  BuiltWorldStepRules rules;
  // The port belongs to the rules of this world, not to the thread. The forge family is then
  // swapped on the local families value, both before the sim is built from it. The two forge
  // objects are declared before the sim and so outlive it.
  rules.ruleSets().craftQuests.forge = &onePattern;
  WorldStepFamilies families = rules.families();
  families.forge = &forge;
  HeadlessWorldCombatPorts ports(w);
  MutableWorldSim sim(w, ports, families);
  // The entry is written into the log directly as active with no crafts, so the test does not
  // depend on accept, its giver or a pattern being handed out.
  player().questLog.set("forge", QuestProgressEntry(QuestProgress{true, 0, false, false}.toJson()));
  // Sends one craft intent through the sim and returns the count from the progress events it
  // raised, or -1 if there were none. The refused craft in the middle must not add to the count,
  // so the next good one reads 2 and not 3.
  const auto craft = [&] {
    ForgeCraftIntent i;
    i.actorId = "p";
    sim.submitIntent(makeIntent(i));
    int64_t kills = -1;
    for (auto& e : only<QuestProgressEvent>(sim._takeEvents())) kills = e->kills;
    return kills;
  };
  EXPECT_EQ(craft(), 1);
  forge.succeed = false;
  EXPECT_EQ(craft(), -1) << "a refused craft";
  forge.succeed = true;
  EXPECT_EQ(craft(), 2);
  ForgeCraftQuestPort none;
  // An empty port is now in force on the thread. If the step read that one, the next craft would
  // not be counted.
  ForgeCraftQuestPort::Scope outside(none);
  EXPECT_EQ(craft(), 3) << "the world's own port, whatever the thread holds";
  EXPECT_EQ(craft(), -1) << "at the count";
}

// Follows one quest through its whole life, with a turn-in tried at each stage. The refusal code
// tells the stages apart: not accepted, accepted but unfinished, and not accepted once more after
// the reward.
TEST_F(QuestAuthorityTest, ARewardLandsExactlyOnce) {
  quests(R"({"quests": [{"id": "rats", "targetClassNames": ["rat_scavenger"], "count": 1,
    "rewardExperience": 60, "rewardGold": 50, "rewardStacks": [{"itemClassId": 9003, "count": 5}]}]})");
  EXPECT_EQ(refusal(turnIn("rats")), "not_accepted");
  ASSERT_EQ(accept("rats").size(), 1u);
  EXPECT_EQ(refusal(turnIn("rats")), "objective_incomplete");
  kill(test::QuestWorldFixture::kRat);
  // Taken after the kill, so that anything the kill itself may have paid is not counted as part of
  // the reward.
  const int64_t gold = player().gold, xp = player().experience;
  const SimEvents done = turnIn("rats");
  ASSERT_EQ(only<QuestRewardEvent>(done).size(), 1u);
  EXPECT_EQ(player().gold, gold + 50);
  EXPECT_EQ(player().experience, xp + 60);
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(player().inventory, test::QuestWorldFixture::kTail), 5);
  // Turning in clears the active state and the kill count and marks the quest completed. This is
  // why a further turn-in reads as not accepted and not as an unfinished objective.
  EXPECT_EQ(entry("rats"), (QuestProgress{false, 0, true, true}));
  EXPECT_EQ(refusal(turnIn("rats")), "not_accepted");
  EXPECT_TRUE(accept("rats").empty()) << "not repeatable";
  EXPECT_EQ(player().gold, gold + 50);
  EXPECT_EQ(refusal(turnIn("nope")), "unknown_quest");
}

// A quest's rites come with its reward, one of each, unless the player
// knows the rite or carries its scroll already.
TEST_F(QuestAuthorityTest, AQuestsRitesComeWithItsRewardUnlessKnownOrHeld) {
  ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items": [
    {"id": 9610, "name": "Rite A", "kind": "scroll", "stackSize": 100,
     "forgeRecipe": {"type": "passive", "group": 1, "rite": "briarOath", "quest": "rats"}},
    {"id": 9611, "name": "Rite B", "kind": "scroll", "stackSize": 100,
     "forgeRecipe": {"type": "passive", "group": 1, "rite": "steadfast", "quest": "rats"}},
    {"id": 9612, "name": "Rite C", "kind": "scroll", "stackSize": 100,
     "forgeRecipe": {"type": "passive", "group": 1, "rite": "shieldwall", "quest": "other"}}]})"));
  // The link is written on the item, not on the quest: a scroll names the quest that gives it.
  // 9612 names another quest and stays out of the list.
  EXPECT_EQ(ForgeCrafting::passiveRecipesForQuest("rats"), (std::vector<int64_t>{9610, 9611}));
  quests(R"({"quests": [{"id": "rats", "targetClassNames": ["rat_scavenger"], "count": 1, "rewardGold": 5,
    "repeatable": true}]})");
  // Packs each granted line into one number, item id times ten plus count. One scroll of 9610
  // reads 96101, and a second copy would read 96102. This works for counts below ten.
  const auto granted = [&] {
    std::vector<int64_t> out;
    for (const auto& r : only<QuestRewardEvent>(turnIn("rats")))
      for (const ShopPurchaseLine& l : r->items) out.push_back(l.itemClassId * 10 + l.count);
    return out;
  };
  ASSERT_EQ(accept("rats").size(), 1u);
  kill(test::QuestWorldFixture::kRat);
  EXPECT_EQ(granted(), (std::vector<int64_t>{96101, 96111}));
  // The quest is repeatable, so it can be taken and finished again. The scrolls from the first
  // reward are still in the bag, and 9610 is now in the codex too.
  player().forgeCodex = {9610};
  ASSERT_EQ(accept("rats").size(), 1u);
  kill(test::QuestWorldFixture::kRat);
  EXPECT_EQ(granted(), std::vector<int64_t>{}) << "9610 is known, 9611 in the bag";
}

TEST_F(QuestAuthorityTest, TurnInRefusals) {
  quests(R"({"quests": [
    {"id": "nothing", "board": "side"},
    {"id": "swords", "board": "side", "rewardStacks": [{"itemClassId": 9001, "count": 3}]},
    {"id": "tails", "board": "side", "rewardStacks": [{"itemClassId": 9003, "count": 3}]},
    {"id": "potions", "board": "side", "rewardStacks": [{"itemClassId": 9002, "count": 5}]}]})");
  for (const char* id : {"nothing", "swords", "tails", "potions"}) ASSERT_EQ(accept(id).size(), 1u) << id;
  // The log entries are overwritten as active with a count of one, which satisfies the objective
  // without playing it. Refusals from here on come from the reward.
  for (const char* id : {"nothing", "swords", "tails", "potions"})
    player().questLog.set(id, QuestProgressEntry(QuestProgress{true, 1, false, false}.toJson()));
  EXPECT_EQ(refusal(turnIn("nothing")), "no_reward");

  // The rows add up to 22, one row of tails and one of potions, which makes 24 of 25.
  fillBag(22);
  fillBag(1, test::QuestWorldFixture::kTail);
  HeadlessInventoryEntry potions;
  potions.itemClassId = test::QuestWorldFixture::kPotion;
  potions.count = 98;
  player().inventory.push_back(potions);  // 24 rows: one free
  EXPECT_EQ(refusal(turnIn("swords")), "inventory_full") << "3 swords need 3 free rows";
  // Two rows fewer leave 22, so the three swords fill the bag to exactly 25. The tails that follow
  // can then only land on the row already held. The swords quest is the same one refused above: a
  // refused turn-in leaves it active and it can be tried again.
  player().inventory.erase(player().inventory.begin(), player().inventory.begin() + 2);
  EXPECT_EQ(refusal(turnIn("swords")), "") << "3 free rows";
  EXPECT_EQ(refusal(turnIn("tails")), "") << "a held stackable needs no row";
  EXPECT_EQ(player().inventory.size(), 25u);
  EXPECT_EQ(refusal(turnIn("potions")), "potion_cap") << "98 + 5 is over 100";
  // With 90 held, the 5 potions give 95, under the cap of 100. The bag has no free row at this
  // point, so the cap and the room are tested apart.
  for (HeadlessInventoryEntry& row : player().inventory)
    if (row.itemClassId == test::QuestWorldFixture::kPotion) row.count = 90;
  EXPECT_EQ(refusal(turnIn("potions")), "") << "within the cap the held stack takes them";
}

// Both collect lines ask for item 9003, 4 and 2, so 6 are needed. The bag holds 3 and 2, which
// would cover either line alone but not the two together.
TEST_F(QuestAuthorityTest, ACollectQuestTakesItsItemsOnlyWhenAllAreHeld) {
  quests(R"({"quests": [{"id": "collect", "board": "side", "objective": "collect",
     "collectItems": [{"itemId": 9003, "count": 4}, {"itemId": 9003, "count": 2}], "count": 6, "rewardGold": 3}]})");
  ASSERT_EQ(accept("collect").size(), 1u);
  HeadlessInventoryEntry tails;
  tails.itemClassId = test::QuestWorldFixture::kTail;
  tails.count = 3;
  player().inventory = {tails, tails};
  player().inventory[1].count = 2;
  const auto before = player().inventory;
  EXPECT_EQ(refusal(turnIn("collect")), "missing_items") << "two lines of one class need their sum";
  EXPECT_EQ(player().inventory, before);
  // Now 4 and 3 are held, 7 in all. Taking 6 from the back empties the second row of its 3 and
  // takes 3 more from the first, which leaves a single row with 1.
  player().inventory[0].count = 4;
  player().inventory[1].count = 3;
  const SimEvents done = turnIn("collect");
  ASSERT_EQ(only<QuestRewardEvent>(done).size(), 1u);
  ASSERT_EQ(player().inventory.size(), 1u) << "the last row is emptied first";
  EXPECT_EQ(player().inventory[0].count, 1);
}

// The quest waits for both a and b. Finishing a brings no notice, since b is still open, and the
// notice comes with the turn-in that completes the list.
TEST_F(QuestAuthorityTest, AnUnlockNoticeComesOnlyWithTheLastPrerequisite) {
  quests(R"({"quests": [
    {"id": "a", "board": "quest", "rewardGold": 1},
    {"id": "b", "board": "quest", "rewardGold": 1},
    {"id": "both", "board": "quest", "title": "Both", "requiresCompletedQuestIds": ["a", "b"], "rewardGold": 1}]})");
  for (const char* id : {"a", "b"}) {
    ASSERT_EQ(accept(id).size(), 1u);
    player().questLog.set(id, QuestProgressEntry(QuestProgress{true, 1, false, false}.toJson()));
  }
  EXPECT_TRUE(only<QuestUnlockedEvent>(turnIn("a")).empty());
  const auto unlocked = only<QuestUnlockedEvent>(turnIn("b"));
  ASSERT_EQ(unlocked.size(), 1u);
  EXPECT_EQ(unlocked[0]->message, "New quest unlocked: Both");
}

// The fast track completes a line of quests in order without their being accepted first, and it
// keeps what it has done when one does not fit. Each quest gives two swords, one to a row, so two
// quests use up the four free rows and the third is refused.
TEST_F(QuestAuthorityTest, TheFastTrackStopsAtTheQuestThatDoesNotFit) {
  quests(R"({"quests": [
    {"id": "s1", "board": "quest", "rewardStacks": [{"itemClassId": 9001, "count": 2}], "requiresFlags": ["f1"]},
    {"id": "s2", "board": "quest", "rewardStacks": [{"itemClassId": 9001, "count": 2}]},
    {"id": "s3", "board": "quest", "rewardStacks": [{"itemClassId": 9001, "count": 2}]}]})");
  fillBag(21);  // four free rows: s1 and s2 fit together, s3 not
  std::vector<const QuestBalanceEntry*> line;
  for (const char* id : {"s1", "s2", "s3"}) line.push_back(QuestCatalog::questById(id));
  QuestAuthority::FastTrack r = authority().fastTrackQuestLine("p", line, 4, false);
  keep(r.events);
  EXPECT_EQ(r.blockedAt, "s3");
  EXPECT_EQ(r.reason, "inventory_full");
  EXPECT_EQ(r.turnedIn, 2);
  EXPECT_TRUE(entry("s1").completed);
  EXPECT_TRUE(entry("s2").completed);
  EXPECT_FALSE(inLog("s3")) << "restored: it had no entry";
  EXPECT_EQ(player().inventory.size(), 25u);
  ASSERT_FALSE(r.events.empty());
  // Quest s1 requires flag f1, which the player was never given. The fast track sets it itself and
  // reports it ahead of the other events.
  auto flags = eventAs<StoryFlagsEvent>(r.events.front());
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->flags, (std::vector<std::string>{"f1"}));
}

TEST(QuestTurnInTexts, EveryCodeReads) {
  struct Case {
    const char* code;
    const char* text;
  };
  // The first two codes have a text of their own. An unknown quest and an empty code share one
  // general sentence, so a player gets something readable even without a code.
  for (const Case& c : {Case{"no_reward", "This quest has no reward to claim."},
                        Case{"missing_items", "You do not carry the required items."},
                        Case{"unknown_quest", "Cannot complete this quest right now."},
                        Case{"", "Cannot complete this quest right now."}})
    EXPECT_EQ(QuestTurnInRejection::message(c.code), c.text);
}

// The world's rule sets answer the build's quest questions from its own
// tables: outfit task credit by the land's main giver, no arena match in a
// world without one.
TEST(WorldQuestPorts, TheBuiltWorldInstallsMainGiverAndArenaMatch) {
  BuiltWorldStepRules rules;
  const BuildQuests* q = rules.ruleSets().quest.quests;
  // The pointer is used right below, so a missing rule set has to end the test here.
  ASSERT_TRUE(q);
  EXPECT_EQ(q->mainGiverOf("ratatosk"), "sigrid");
  EXPECT_EQ(q->mainGiverOf("ulf"), "ulf") << "a giver with no master stands for itself";
  // A freshly made world holds no match and no player p. The question must still be answered with
  // a plain no.
  HeadlessDungeonState w;
  EXPECT_FALSE(q->inArenaMatch(w, "p"));
}

}  // namespace
}  // namespace vorthune
