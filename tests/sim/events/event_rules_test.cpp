// The rules that the table rows cannot show: coin ids, time text, the
// experience triple, the shared payload readers, fallbacks between keys and
// the values the writer leaves out.
#include <gtest/gtest.h>

#include <cmath>

#include "event_table.h"
#include "sim/protocol/experience_triple.h"
#include "sim/protocol/sim_event_payloads.h"

namespace vorthune::test {
namespace {

namespace bj = boost::json;

// Takes JSON text through the same reader as wire events and then casts the result to T. The
// "type" in the text must name the event that T stands for, because callers dereference the
// pointer at once. A WireError from the reader passes through.
template <class T>
std::shared_ptr<const T> read(const std::string& json) {
  return eventAs<T>(simEventFromJson(parseObject(json)));
}

// Three separate things make a grant count as currency: a coin id as the item, an amount of gold,
// or a currencyItemClassId. The ids 2147 and 2160 lie on either side of the coin ids and must stay
// ordinary items, while 2153 between them counts.
TEST(LootCurrency, CoinIdsAndGoldCountAsCurrency) {
  EXPECT_TRUE(LootGrantedEvent{.itemClassId = 2153}.isCurrency());
  EXPECT_FALSE(LootGrantedEvent{.itemClassId = 2147}.isCurrency());
  EXPECT_FALSE(LootGrantedEvent{.itemClassId = 2160}.isCurrency());
  // Item 301 is no coin, so the gold alone decides here. The extra parentheses are needed because
  // the preprocessor doesn't treat braces as grouping: the comma between the two initializers
  // would otherwise split the macro argument.
  EXPECT_TRUE((LootGrantedEvent{.itemClassId = 301, .gold = 1}.isCurrency()));
  EXPECT_TRUE((LootGrantedEvent{.itemClassId = 301, .currencyItemClassId = 2151}.isCurrency()));
}

TEST(TimePoints, UtcTextWithMillisecondsAndZoneLessAsUtc) {
  using codec::WireTime;
  // The constant is in milliseconds while WireTime counts microseconds, hence the factor 1000 in
  // the cases below. A single extra microsecond switches the text from three decimals to six.
  const int64_t noon = 1772366400000;
  EXPECT_EQ(codec::formatWireTime(WireTime::fromEpochMs(noon)), "2026-03-01T12:00:00.000Z");
  EXPECT_EQ(codec::formatWireTime(WireTime{noon * 1000 + 1}), "2026-03-01T12:00:00.000001Z");
  // Before the epoch the split into seconds has to round down. One millisecond before zero is
  // second -1 plus 999 ms; division that truncates toward zero would give second 0 and a negative
  // fraction.
  EXPECT_EQ(codec::formatWireTime(WireTime::fromEpochMs(-1)), "1969-12-31T23:59:59.999Z");
  struct Case {
    const char* text;
    // An empty optional marks text that must be refused, which keeps it apart from 0, a valid
    // time.
    std::optional<int64_t> micros;
  };
  // An offset is subtracted, so 13:30 at +01:30 is 12:00 UTC. Digits past the microsecond are cut,
  // not rounded: .123456789 gives 123456, where rounding would give 123457. A bare date means
  // midnight, 12 * 3600000 ms before noon. Impossible dates such as 30 February are refused and
  // don't roll over into March.
  const Case cases[] = {
      {"2026-03-01T12:00:00Z", noon * 1000},
      {"2026-03-01T12:00:00.250Z", noon * 1000 + 250000},
      {"2026-03-01T12:00:00", noon * 1000},  // no zone: UTC on every peer
      {"2026-03-01T13:30:00+01:30", noon * 1000},
      {"2026-03-01T12:00:00.123456789Z", noon * 1000 + 123456},
      {"  2026-03-01T12:00:00Z ", noon * 1000},
      {"2026-03-01", (noon - 12 * 3600000) * 1000},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"yesterday", std::nullopt},
      {"2026-02-30T12:00:00Z", std::nullopt},
      {"2026-03-01T25:00:00Z", std::nullopt},
  };
  for (const Case& c : cases) {
    auto t = codec::readWireTime(c.text);
    // Both sides are optionals, so a refused text equals nullopt and an accepted one is compared
    // by its microseconds.
    EXPECT_EQ(t ? std::optional<int64_t>(t->epochMicros) : std::nullopt, c.micros) << c.text;
  }
  // The task start is read untrimmed, and a number is no time.
  EXPECT_FALSE(read<QuestAcceptedEvent>(R"({"type":"quest_accepted","taskStartedAt":" 2026-03-01T12:00:00Z"})")
                   ->taskStartedAt);
  EXPECT_FALSE(read<UniquePassiveCooldownEvent>(R"({"type":"unique_passive_cooldown","readyAt":5})")->readyAt);
  EXPECT_EQ(read<WaygateTravelEvent>(R"({"type":"waygate_travel","usedAt":"2026-03-01T12:00:00Z"})")->usedAt,
            WireTime::fromEpochMs(noon));
}

// The scales are state shared by the whole process, so the previous ones are kept and put back at
// the end. On the wire "experience" is the legacy amount, "levelXp" the mid one and "levelXp2" the
// current one.
TEST(ExperienceTriple, CurrentWinsUnlessAnotherScaleDisagrees) {
  // Distinct scales: legacy = 3x, mid = 2x the current amount.
  const ExperienceScales previous = installExperienceScales({
      +[](int64_t x) { return x * 3; }, +[](int64_t x) { return x * 2; }, +[](int64_t m) { return m / 2; },
      +[](int64_t l) { return l / 3; }, +[](int64_t m) { return m / 2 * 3; },
      +[](int64_t x) { return std::clamp<int64_t>(x, 0, 1000000); }});
  struct Case {
    const char* json;
    int64_t experience;
  };
  // In the fourth case mid 600 means 600 / 2 = 300 current, which disagrees with 1000. It also
  // means 600 / 2 * 3 = 900 legacy, which matches "experience", so 300 wins. In the fifth case the
  // legacy amount is 30 instead of 900, so it overrides both and gives 30 / 3 = 10. Unusable
  // values count as missing, and the result is clamped to 0 through 1000000.
  const Case cases[] = {
      {R"({"experience":3000,"levelXp":2000,"levelXp2":1000})", 1000},
      {R"({"levelXp2":5000000})", 1000000},
      {R"({"levelXp":600,"levelXp2":1000})", 300},                     // mid disagrees, no legacy
      {R"({"experience":900,"levelXp":600,"levelXp2":1000})", 300},    // mid and legacy agree
      {R"({"experience":30,"levelXp":600,"levelXp2":1000})", 10},      // both disagree: legacy
      {R"({"experience":30})", 10},
      {R"({"experience":"x","levelXp":null,"levelXp2":-5})", 0},
      {R"({})", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readExperienceTriple(parseObject(c.json)), c.experience) << c.json;
  }
  // One stored amount is written in three scales: 10 becomes 30, 20 and 10, and 4 becomes 12, 8
  // and 4. xpLost stays 0 because it is a field of its own that isn't derived from the difference
  // of before and after.
  const bj::object lost = simEventToJson(ExperienceLostEvent{.actorId = "A", .experienceBefore = 10, .experienceAfter = 4});
  EXPECT_EQ(bj::serialize(lost),
            R"({"type":"experience_lost","actorId":"A","experienceBefore":30,"levelXpBefore":20,"levelXp2Before":10,"experienceAfter":12,"levelXpAfter":8,"levelXp2After":4,"xpLost":0})");
  // Without this, later tests in the process would run with the made-up factors. The checks above
  // are EXPECT and not ASSERT, so a failed one still reaches this line.
  installExperienceScales(previous);
}

TEST(PayloadReaders, RowsEquipmentCodesAndLenientNumbers) {
  // An empty object must read as a default row, and its count is 1, not 0.
  const InventoryEntrySnapshot empty = inventorySnapshotFromJson(bj::object{});
  EXPECT_EQ(empty, InventoryEntrySnapshot{});
  EXPECT_EQ(empty.count, 1);
  // Fractions are cut, so 2.9 becomes 2 and 3.5 becomes 3. A string inside the shard list is
  // skipped, and a craft with an empty name counts as no craft. A scalar field is stricter: the
  // string "2" as count throws below.
  const InventoryEntrySnapshot row = inventorySnapshotFromJson(
      parseObject(R"({"count":2.9,"wearRemainingSeconds":30,"appliedShardClassIds":[1,"2",3.5],"craft":{"name":""}})"));
  EXPECT_EQ(row.count, 2);
  EXPECT_EQ(row.wearRemainingSeconds, 30.0);
  EXPECT_EQ(row.appliedShardClassIds, (std::vector<int64_t>{1, 3}));
  EXPECT_FALSE(row.craft);
  EXPECT_THROW(inventorySnapshotFromJson(parseObject(R"({"count":"2"})")), codec::WireError);
  EXPECT_THROW(inventorySnapshotFromJson(parseObject(R"({"attackElement":5})")), codec::WireError);

  // An empty binding is not written by the row, but the ground-loot object keeps it.
  const bj::object written = InventoryEntrySnapshot{.boundPlayerName = ""}.toWire().as_object();
  EXPECT_FALSE(written.contains("boundPlayerName"));
  EXPECT_TRUE(written.contains("enhanceLevel") && written.contains("materialTier"));
  // The ground-loot object has no "type" key, and reading it back must return an empty binding as
  // an empty string, not as an absent one.
  const bj::object loot = groundLootSpawnedToJson(GroundLootSpawnedEvent{.boundPlayerName = ""});
  EXPECT_EQ(loot.at("boundPlayerName"), bj::value(""));
  EXPECT_FALSE(loot.contains("type"));
  EXPECT_EQ(groundLootSpawnedFromJson(loot).boundPlayerName, std::optional<std::string>(""));

  // Slots whose key is no integer or whose row is no map are skipped.
  const auto changed =
      read<EquipmentChangedEvent>(R"({"type":"equipment_changed","actorId":"A","inventory":[],)"
                                  R"("equipment":{"1":{"itemClassId":5},"x":{"itemClassId":6},"4":7}})");
  // ASSERT stops the test here if the size is wrong, before at(1) could throw.
  ASSERT_EQ(changed->equipment.size(), 1u);
  EXPECT_EQ(changed->equipment.at(1).itemClassId, 5);

  EXPECT_EQ(read<TradeErrorEvent>(R"({"type":"trade_error","code":"insufficientGold"})")->code,
            TradeResultCode::insufficientGold);
  // Code names are matched with their exact case, so "Ok" isn't "ok". An unknown name becomes
  // invalidRequest instead of an error or an empty code.
  EXPECT_EQ(read<TradeErrorEvent>(R"({"type":"trade_error","code":"Ok"})")->code, TradeResultCode::invalidRequest);
  EXPECT_EQ(read<PlayerInspectedEvent>(R"({"type":"player_inspected","result":"viewerMoving"})")->result,
            PlayerInspectResult::viewerMoving);
  EXPECT_EQ(read<PlayerInspectedEvent>(R"({"type":"player_inspected","result":3})")->result,
            PlayerInspectResult::unknownTarget);
}

TEST(EventReadRules, FallbacksBetweenKeysAndListFilters) {
  EXPECT_EQ(read<ItemEnhancedEvent>(R"({"type":"item_enhanced","enhanceLevel":6})")->enhanceLevelAfter, 6);
  // Without currencySpent the gold amount of 70 stands in for it. A missing inventory stays unset,
  // whereas a set but empty one is written as [] and not as null.
  auto shop = read<ShopPurchaseEvent>(R"({"type":"shop_purchase","goldSpent":70})");
  EXPECT_EQ(shop->currencySpent, 70);
  EXPECT_FALSE(shop->inventory);
  EXPECT_EQ(simEventToJson(ShopPurchaseEvent{.inventory = std::vector<InventoryEntrySnapshot>{}}).at("inventory"),
            bj::value(bj::array{}));

  auto reward = read<QuestRewardEvent>(R"({"type":"quest_reward","itemClassId":7})");
  ASSERT_EQ(reward->items.size(), 1u);
  EXPECT_EQ(reward->items[0], (ShopPurchaseLine{.itemClassId = 7, .count = 1}));
  EXPECT_EQ(simEventToJson(*reward).at("itemClassId"), bj::value(7));
  // All three entries fall away: the first has id 0, the second count 0, and the third is no
  // object. Only then does the single itemClassId 42 supply a line. With one good line left it
  // would be ignored.
  reward = read<QuestRewardEvent>(R"({"type":"quest_reward","items":[{"itemClassId":0,"count":5},{"itemClassId":3,"count":0},4],"itemClassId":42})");
  ASSERT_EQ(reward->items.size(), 1u);
  EXPECT_EQ(reward->items[0].itemClassId, 42);
  EXPECT_TRUE(read<QuestRewardEvent>(R"({"type":"quest_reward","itemClassId":0})")->items.empty());

  // Ids have to be positive after reading: 0 and -2 are dropped, the string is skipped, and 7.9 is
  // cut to 7.
  EXPECT_EQ(read<DungeonRewardGrantedEvent>(R"({"type":"dungeon_reward_granted","itemClassIds":[5,0,-2,"x",7.9]})")
                ->itemClassIds,
            (std::vector<int64_t>{5, 7}));
  EXPECT_EQ(read<ForgeCraftResultEvent>(R"({"type":"forge_craft_result","missing":{"8501":3,"x":2,"8502":"1"}})")->missing,
            (std::map<int64_t, int64_t>{{8501, 3}}));
  // Reading and writing filter differently. The -3 for "b" is kept in the event but left out when
  // the event is written again, so this map doesn't survive a round trip unchanged.
  auto tree = read<SkillTreeEvent>(R"({"type":"skill_tree","points":{"a":1,"b":-3,"c":"x"}})");
  EXPECT_EQ(tree->points, (std::map<std::string, int64_t>{{"a", 1}, {"b", -3}}));
  EXPECT_EQ(simEventToJson(*tree).at("points"), bj::parse(R"({"a":1})"));
  // Lore ids keep an empty string, while the story flags below drop it. The two lists need
  // different filters.
  EXPECT_EQ(read<QuestMasterUtilityEvent>(R"({"type":"quest_master_utility","loreIds":["a","",3]})")->loreIds,
            (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(read<StoryFlagsEvent>(R"({"type":"story_flags","flags":["a","",3]})")->flags,
            (std::vector<std::string>{"a"}));
  EXPECT_FALSE(read<StoryFlagsEvent>(R"({"type":"story_flags","loreId":""})")->loreId);
  // Here a number is turned into text, 7 into "7", and not skipped as in the lists above. An
  // object in place of the list throws.
  EXPECT_EQ(read<TeleportStoneStateEvent>(R"({"type":"teleport_stone_state","discoveredStoneIds":["s1",7]})")
                ->discoveredStoneIds,
            (std::vector<std::string>{"s1", "7"}));
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"teleport_stone_state","discoveredStoneIds":{}})")),
               codec::WireError);
  EXPECT_EQ(read<PartyUpdatedEvent>(R"({"type":"party_updated","members":[{"actorId":"A"},5]})")->members.size(), 1u);
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"party_updated","members":"A"})")), codec::WireError);
  EXPECT_EQ(read<GuildTagsEvent>(R"({"type":"guild_tags","tags":{"A":"T","B":5}})")->tags,
            (std::map<std::string, std::string>{{"A", "T"}}));
  EXPECT_EQ(read<GuildIsleStateEvent>(R"({"type":"guild_isle_state","isle":null})")->isle.minBid, 100000);
  EXPECT_FALSE(read<GuildRosterEvent>(R"({"type":"guild_roster","guild":[1]})")->guild);
  // Some number lists are strict: one string among the floor ids refuses the whole event, unlike
  // the shard ids of an inventory row, where it is skipped.
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"activity_summon_accepted","floorIds":[1,"2"]})")),
               codec::WireError);
  EXPECT_EQ(read<ReputationChangedEvent>(R"({"type":"reputation_changed","pvpWeeklyKills":{"week":"W","kills":-4}})")
                ->pvpWeeklyKills.kills,
            0);
  EXPECT_EQ(read<StashUpdatedEvent>(R"({"type":"stash_updated","stash":"x","inventory":5})")->stash,
            emptyAccountStash());
  EXPECT_EQ(read<HotbarUpdatedEvent>(R"({"type":"hotbar_updated","healthPotionItemId":7.9})")->healthPotionItemId, 7);
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"hotbar_updated","slots":[1,"2"]})")), codec::WireError);
  EXPECT_THROW(simEventFromJson(parseObject(R"({"type":"actor_damaged","magicShieldActive":"true"})")),
               codec::WireError);
}

TEST(EventWriteRules, ConditionalKeysAndNoNonFiniteNumbers) {
  // The arrow flag holds back the direction and cone keys even when they are set. For a cone, dirX
  // and dirY are written together, although only dirX was given.
  const bj::object arrow = simEventToJson(MonsterRangedCastEvent{.isArrow = true, .dirX = 1, .coneRangeTiles = 3});
  EXPECT_FALSE(arrow.contains("dirX") || arrow.contains("coneRangeTiles"));
  const bj::object cone = simEventToJson(MonsterRangedCastEvent{.isCone = true, .dirX = 1});
  EXPECT_TRUE(cone.contains("dirX") && cone.contains("dirY"));
  EXPECT_FALSE(cone.contains("coneRangeTiles") || cone.contains("coneHalfAngleRadians"));

  // One attempt and one forged item are the implied values, so their keys are left out and the
  // reader has to put the 1 back.
  const bj::object once = simEventToJson(ForgeCraftResultEvent{.attempts = 1, .forged = 1});
  EXPECT_FALSE(once.contains("attempts") || once.contains("forged"));
  EXPECT_EQ(read<ForgeCraftResultEvent>(bj::serialize(once))->attempts, 1);
  EXPECT_FALSE(simEventToJson(ItemSalvagedEvent{.consumedCount = 1}).contains("consumedCount"));
  // Only a count of 1 is implied. Zero must be written, or the receiver would take the missing key
  // for 1.
  EXPECT_TRUE(simEventToJson(ItemSalvagedEvent{.consumedCount = 0}).contains("consumedCount"));
  EXPECT_FALSE(simEventToJson(EntityDamagedEvent{.statusKind = "stun", .statusSeconds = 0.05}).contains("statusSeconds"));
  EXPECT_FALSE(simEventToJson(CombatStateEvent{.pvpEnabled = true}).contains("pvpEnabled"));
  EXPECT_FALSE(simEventToJson(SpellCastEvent{.floorId = 0}).contains("floorId"));

  // The floor isn't written in the warning phase, even though the event holds 5.
  const bj::object entered = simEventToJson(HiddenPocketEvent{.phase = HiddenPocketPhase::warning, .floorId = 5});
  EXPECT_FALSE(entered.contains("floorId"));
  EXPECT_EQ(read<HiddenPocketEvent>(R"({"type":"hidden_pocket","phase":"Left"})")->phase, HiddenPocketPhase::entered);
  EXPECT_FALSE(simEventToJson(ReputationChangedEvent{.pvpWeeklyKills = {"W", 0}}).contains("pvpWeeklyKills"));
  EXPECT_TRUE(simEventToJson(GuildStateEvent{.goldSpent = -5}).contains("goldSpent"));
  EXPECT_FALSE(simEventToJson(BossChestEvent{}).contains("eligible"));

  // Private account ids never leave in marketplace records.
  MarketplaceSnapshotEvent market;
  // The same record goes into both lists, so a difference in the output can come only from the way
  // each list is written.
  market.offers = {MarketplaceOffer{.id = "o", .ownerId = "A", .ownerAccountId = "acc", .escrowGold = 5}};
  market.myOffers = market.offers;
  market.inbox = {MarketplaceInboxEntry{.id = "o", .ownerId = "A", .ownerAccountId = "acc", .gold = 5}};
  const std::string text = bj::serialize(simEventToJson(market));
  EXPECT_EQ(text.find("ownerAccountId"), std::string::npos);
  // Kept in a named object because publicOffer is a reference into it and would dangle if it
  // pointed into a temporary.
  const bj::object written = simEventToJson(market);
  const bj::object& publicOffer = written.at("offers").as_array().at(0).as_object();
  for (const char* key : {"ownerId", "escrowItems", "escrowGold", "escrowVyreCoins"})
    EXPECT_FALSE(publicOffer.contains(key)) << key;

  // JSON has no token for a number that isn't finite, so the writer must replace or drop such
  // values. The events below put them in plain fields, in a map and in optional fields, and each
  // result must parse again.
  const double nan = std::nan("");
  for (const SimEventPtr& e :
       std::vector<SimEventPtr>{makeEvent(EntityDamagedEvent{.statusSeconds = nan, .slowFactor = INFINITY}),
                                makeEvent(CombatStateEvent{.proficiencyProgress = {{"fire", nan}},
                                                           .physicalResistancePercent = nan}),
                                makeEvent(MonsterRangedCastEvent{.fromWorldX = nan, .isCone = true, .dirX = nan}),
                                makeEvent(LootGrantedEvent{.wearRemainingSeconds = nan})}) {
    const std::string json = bj::serialize(simEventToJson(*e));
    EXPECT_NO_THROW(bj::parse(json)) << json;
    EXPECT_EQ(json.find("nan"), std::string::npos) << json;
    EXPECT_EQ(json.find("inf"), std::string::npos) << json;
  }
}

TEST(EventBatches, ARefusedDeathMarkerIsSkipped) {
  const bj::value batch = bj::parse(
      R"([{"type":"death_marker","actorId":"A","marker":{"floorId":1,"tileX":2,"tileY":3}},{"type":"death_marker","actorId":"A"},{"type":"actor_left","actorId":"A"}])");
  // Neither death marker of the batch yields an event, and the callback fails the test if it runs.
  // A refused marker must therefore be skipped silently, not reported as a WireError, and the
  // actor_left after it must still be read.
  auto events = simEventsFromWire(&batch, [](size_t, const codec::WireError&) { ADD_FAILURE(); });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->kind(), SimEventKind::actorLeft);
}

}  // namespace
}  // namespace vorthune::test
