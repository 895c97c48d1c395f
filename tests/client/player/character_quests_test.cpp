// The hero's own quest road, where no simulation runs the quest rules: the
// rules take, refuse, hand in and cancel against the hero's log, flags and
// bag, and the events they answer (or any given) land on the hero.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/items/item_catalogue_fixture.h"
#include "client/player/hero_rig.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/player/character_quests.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/story_activities.h"

using namespace vorthune;
using hero_test::HeroRig;
using items_test::ItemCatalogueFixture;

namespace character_quests_test {

// A repeatable task, a one-off kill quest behind a story flag, and a talk
// quest (handed in to Ulf, whom this road never meets).
constexpr const char* kQuests = R"({"quests": [
  {"id": "t_rats", "title": "Rats", "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 2,
   "board": "task", "giver": "zezavu", "repeatable": true, "rewardExperience": 60, "rewardGold": 50},
  {"id": "q_wolves", "title": "Wolves", "objective": "kill", "targetClassNames": ["wolf"], "count": 1,
   "board": "quest", "giver": "zezavu", "rewardExperience": 40, "requiresFlags": ["met_ulf"]},
  {"id": "q_word", "title": "Word", "objective": "talk", "targetNpcId": "ulf", "board": "quest",
   "giver": "zezavu", "rewardExperience": 5}
]})";

// The test's quests; the bundle's again after it, as the rest of the binary
// finds them once a world has booted.
struct Catalogue {
  Catalogue() { QuestCatalog::loadFromJsonString(kQuests); }
  ~Catalogue() {
    std::ifstream in(std::filesystem::path(VORTHUNE_BUILD_DIR) / "assets" / "import" / "quests.json");
    QuestCatalog::loadFromJsonString(std::string(std::istreambuf_iterator<char>(in), {}));
  }
};

std::optional<QuestProgress> entry(const Character& hero, const std::string& questId) {
  return quest_rules::entryIn(hero.questLog, questId);
}

template <typename E>
SimEventPtr questEvent(E e) {
  return std::make_shared<E>(std::move(e));
}

struct QuestRoad : QuestRewardCard {
  Catalogue catalogue;
  ItemCatalogueFixture items;
  HeroRig r;
  CharacterQuests road;
  std::vector<QuestRewardEvent> cards;
  void showQuestReward(const QuestRewardEvent& e) override { cards.push_back(e); }
  QuestRoad() {
    road.card = this;
    r.hero->ports.quests = &road;
  }
};

// Taken, counted, handed in and paid: a repeatable task leaves the log once
// handed in, and the card shows what was paid.
TEST(CharacterQuests, TheLocalRoadTakesCountsAndHandsInAQuest) {
  QuestRoad q;
  Character& hero = *q.r.hero;
  ASSERT_TRUE(hero.acceptQuest("t_rats"));
  ASSERT_TRUE(entry(hero, "t_rats"));
  EXPECT_TRUE(entry(hero, "t_rats")->accepted);
  EXPECT_FALSE(hero.acceptQuest("t_rats")) << "a running quest is not taken twice";

  // Not done yet: the first refusal's text, nothing paid.
  const std::optional<std::string> early = hero.turnInQuest("t_rats");
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->empty());
  EXPECT_EQ(hero.gold, 0);
  EXPECT_TRUE(q.cards.empty());

  q.road.applyQuestEvents(
      hero, {questEvent(QuestProgressEvent{.actorId = "local", .questId = "t_rats", .kills = 2, .count = 2})});
  EXPECT_EQ(entry(hero, "t_rats")->kills, 2);
  EXPECT_EQ(hero.turnInQuest("t_rats"), std::nullopt);
  EXPECT_EQ(hero.gold, 50);
  EXPECT_EQ(hero.experience, 60);
  EXPECT_FALSE(hero.questLog.find("t_rats")) << "a repeatable task leaves the log";
  ASSERT_EQ(q.cards.size(), 1u);
  EXPECT_EQ(q.cards[0].questId, "t_rats");
  EXPECT_EQ(q.cards[0].gainedGold, 50);
}

// The rules read the hero: a story flag counts only when it is exactly true;
// a cancel through the rules takes the quest off the log.
TEST(CharacterQuests, TheRulesReadTheHerosFlagsAndCancelByTheCatalogue) {
  QuestRoad q;
  Character& hero = *q.r.hero;
  hero.storyFlags.setText("met_ulf", "true");
  EXPECT_FALSE(hero.acceptQuest("q_wolves")) << "a text that reads true is not true";
  hero.storyFlags.setTrue("met_ulf");
  EXPECT_TRUE(hero.acceptQuest("q_wolves"));

  EXPECT_TRUE(hero.cancelQuest("q_wolves"));
  EXPECT_FALSE(hero.questLog.find("q_wolves")) << "a one-off quest leaves the log";

  ASSERT_TRUE(hero.acceptQuest("t_rats"));
  EXPECT_TRUE(hero.cancelQuest("t_rats"));
  EXPECT_FALSE(hero.questLog.find("t_rats"));
  EXPECT_FALSE(hero.cancelQuest("q_word")) << "nothing to cancel answers no event";
}

// Events as the road applies them, one quest each.
TEST(CharacterQuests, EventsLandOnTheLogByKind) {
  QuestRoad q;
  Character& hero = *q.r.hero;
  hero.questLog.set("q_wolves", OpaqueJsonObject(QuestProgress{.accepted = true, .kills = 1}.toJson()));
  hero.questLog.set("t_rats", OpaqueJsonObject(QuestProgress{.accepted = true}.toJson()));
  hero.questLog.set("q_word", OpaqueJsonObject(QuestProgress{.accepted = true}.toJson()));
  // A cancelled repeatable quest stays discovered; any other leaves the log.
  q.road.applyQuestEvents(hero, {questEvent(QuestCancelledEvent{.actorId = "local", .questId = "t_rats"}),
                                 questEvent(QuestCancelledEvent{.actorId = "local", .questId = "q_word"})});
  EXPECT_EQ(*entry(hero, "t_rats"), (QuestProgress{.unlocked = true}));
  EXPECT_FALSE(hero.questLog.find("q_word"));
  hero.questLog.erase("t_rats");
  q.road.applyQuestEvents(
      hero, {
                questEvent(QuestUnlockedEvent{.actorId = "local", .questId = "q_wolves"}),
                questEvent(QuestUnlockedEvent{.actorId = "local", .questId = "q_word"}),
                questEvent(QuestProgressEvent{.actorId = "local", .questId = "t_rats", .kills = 1, .count = 2}),
                questEvent(QuestCancelledEvent{.actorId = "local", .questId = "gone"}),
            });
  EXPECT_EQ(*entry(hero, "q_wolves"), (QuestProgress{.accepted = true, .kills = 1})) << "an accepted quest stays";
  EXPECT_EQ(*entry(hero, "q_word"), (QuestProgress{.unlocked = true}));
  EXPECT_EQ(*entry(hero, "t_rats"), (QuestProgress{.accepted = true, .kills = 1})) << "not unlocked: it had no entry";
  EXPECT_FALSE(hero.questLog.find("gone"));

  // A task start leaves the starts older than a day behind.
  constexpr int64_t kHourMs = 3'600'000;
  const codec::WireTime now = codec::WireTime::fromEpochMs(100 * kHourMs);
  const codec::WireTime twoHoursAgo = codec::WireTime::fromEpochMs(98 * kHourMs);
  hero.records.zezavuTaskStartTimes = {codec::WireTime::fromEpochMs(70 * kHourMs), twoHoursAgo};
  q.road.applyQuestEvents(
      hero, {questEvent(QuestAcceptedEvent{.actorId = "local", .questId = "t_rats", .taskStartedAt = now})});
  EXPECT_EQ(hero.records.zezavuTaskStartTimes, (std::vector<codec::WireTime>{twoHoursAgo, now}));
  EXPECT_EQ(*entry(hero, "t_rats"), (QuestProgress{.accepted = true, .kills = 1, .unlocked = true}));
}

// A reward pays, fills the log and the card, or does nothing at all.
TEST(CharacterQuests, ARewardPaysWholeOrNotAtAll) {
  QuestRoad q;
  Character& hero = *q.r.hero;
  hero.questLog.set("q_word", OpaqueJsonObject(QuestProgress{.accepted = true}.toJson()));
  QuestRewardEvent reward{.actorId = "local", .questId = "q_word", .gainedExperience = 5, .gainedGold = 50};
  reward.items = {
      ShopPurchaseLine{
          .itemClassId = items_test::kSword, .count = 1, .attackElement = "fire", .itemInstanceId = "inst-sword"},
      ShopPurchaseLine{.itemClassId = items_test::kSwordB, .count = 1, .attackElement = "steam"},
      ShopPurchaseLine{.itemClassId = items_test::kSword, .count = 0}};
  q.road.applyQuestEvents(hero, {questEvent(reward)});
  EXPECT_EQ(hero.gold, 50);
  ASSERT_EQ(hero.inventory.items.size(), 2u) << "a line of no units builds nothing";
  const auto* fire = dynamic_cast<const Weapon*>(hero.inventory.items[0].get());
  const auto* plain = dynamic_cast<const Weapon*>(hero.inventory.items[1].get());
  ASSERT_TRUE(fire && plain);
  EXPECT_EQ(fire->attackElement, DamageElement::fire);
  EXPECT_EQ(fire->instanceId, std::optional<std::string>("inst-sword"));
  const auto physical = std::dynamic_pointer_cast<const Weapon>(
      ItemFactory::create(items_test::kSwordB, false, {.attackElement = DamageElement::physical}));
  ASSERT_TRUE(physical);
  EXPECT_EQ(plain->attackElement, physical->attackElement) << "an unknown element is physical";
  EXPECT_EQ(*entry(hero, "q_word"), (QuestProgress{.unlocked = true, .completed = true}));
  ASSERT_EQ(q.cards.size(), 1u);

  // Thirty potions to a hero carrying eighty: skipped whole.
  hero.inventory.items.push_back(ItemFactory::create(items_test::kPotion, false, {.count = 80}));
  QuestRewardEvent potions{.actorId = "local", .questId = "t_rats", .gainedExperience = 60, .gainedGold = 50};
  potions.items = {ShopPurchaseLine{.itemClassId = items_test::kPotion, .count = 30}};
  hero.questLog.set("t_rats", OpaqueJsonObject(QuestProgress{.accepted = true, .kills = 2}.toJson()));
  q.road.applyQuestEvents(hero, {questEvent(potions)});
  EXPECT_EQ(hero.gold, 50);
  EXPECT_EQ(hero.experience, 5);
  EXPECT_TRUE(hero.questLog.find("t_rats")) << "the log is not touched either";
  EXPECT_EQ(q.cards.size(), 1u) << "and no card";
}

}  // namespace character_quests_test
