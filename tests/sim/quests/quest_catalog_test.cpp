// The quest catalogue's reading rules, the quest log and the late-chapter grant.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/catalog_json.h"
#include "sim/quests/quest_catalog.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"

namespace vorthune {
namespace {

struct QuestCatalogTest : ::testing::Test {
  // The catalogue is static and outlives a test, so quests left in it would still be found by the
  // next one.
  void TearDown() override { QuestCatalog::clear(); }
  // Text whose top level is no object throws at as_object, before the quest reader is reached. The
  // reader takes a pointer, so the parsed object is held in o for the length of the call.
  static QuestLog log(const char* json) {
    const boost::json::object o = boost::json::parse(json).as_object();
    return QuestCatalog::questLogFromJson(&o);
  }
  // An id missing from the log gives a default QuestProgress, so a default result does not prove
  // that the entry is there. Tests that care also ask keys() or contains().
  static QuestProgress entry(const QuestLog& l, const char* id) {
    const OpaqueJsonObject* e = l.find(id);
    return e ? QuestProgress::fromJson(e->object()) : QuestProgress{};
  }
};

TEST_F(QuestCatalogTest, ReadsQuestsWithTheirDefaults) {
  // The plain text, the empty id and the entry without an id are skipped. The second "a" takes the
  // place of the first as a whole, which hides the odd fields of the first; the next load reads
  // those alone.
  QuestCatalog::loadFromJsonString(R"({"quests": [
      {"id": "a", "giver": 5, "rewardItemIds": [3, 0, -2, null, 7.9], "board": "Quest",
       "collectItems": [{"itemId": 12}], "rewardStacks": [{"itemClassId": 4, "count": 2}],
       "mapMarkers": [{"floor": 100, "x": 5}, {"floor": 100.7, "x": 5, "y": 6}]},
      "not a quest", {"id": ""}, {"title": "no id"},
      {"id": "b", "board": "side", "title": "", "requiresCompletedQuestId": ""},
      {"id": "a", "title": "second", "board": "quest"}]})");
  EXPECT_EQ(QuestCatalog::portalGoldCost(), 500);
  ASSERT_EQ(QuestCatalog::byId().keys(), (std::vector<std::string>{"a", "b"}))
      << "a repeated id replaces the first in its place";
  const QuestBalanceEntry& a = *QuestCatalog::questById("a");
  EXPECT_EQ(a.title, "second");
  EXPECT_EQ(a.board, QuestBoard::quest);
  const QuestBalanceEntry& b = *QuestCatalog::questById("b");
  EXPECT_EQ(b.title, "") << "an empty title stays empty";
  EXPECT_EQ(b.board, QuestBoard::side);
  EXPECT_FALSE(b.requiresCompletedQuestId);

  // A new load replaces the portal cost along with the quests, so the default of 500 gives way to
  // 750.
  QuestCatalog::loadFromJsonString(R"({"portalGoldCost": 750, "quests": [
      {"id": "a", "giver": 5, "rewardItemIds": [3, 0, -2, null, 7.9], "board": "Quest",
       "collectItems": [{"itemId": 12}], "rewardStacks": [{"itemClassId": 4, "count": 2}],
       "mapMarkers": [{"floor": 100, "x": 5}, {"floor": 100.7, "x": 5, "y": 6}]}]})");
  const QuestBalanceEntry& q = *QuestCatalog::questById("a");
  EXPECT_EQ(QuestCatalog::portalGoldCost(), 750);
  // The giver was the number 5; a giver that is not text falls back to the default instead of
  // failing the load.
  EXPECT_EQ(q.giver, "zezavu");
  EXPECT_EQ(q.title, "a");
  EXPECT_EQ(q.board, QuestBoard::task) << "a capital letter is another board text";
  // 3 stays, 0, -2 and null are dropped, and 7.9 is cut to 7.
  EXPECT_EQ(q.rewardItemIds, (std::vector<int64_t>{3, 7}));
  // The one entry names an item but no count, so it is dropped.
  EXPECT_TRUE(q.collectItems.empty());
  EXPECT_EQ(q.rewardStacks, (std::vector<QuestRewardStack>{{4, 2}}));
  // The point without a y is dropped, and the floor 100.7 of the other is cut to 100.
  EXPECT_EQ(q.mapMarkers, (std::vector<QuestMapPoint>{{100, 5, 6}}));
}

TEST_F(QuestCatalogTest, BadDocuments) {
  // Quest x is loaded first so that the empty catalogue checked below shows the array cleared it,
  // not that nothing was ever there.
  QuestCatalog::loadFromJsonString(R"({"quests": [{"id": "x"}]})");
  QuestCatalog::loadFromJsonString("[1, 2]");
  EXPECT_TRUE(QuestCatalog::byId().empty()) << "a document that is not an object leaves the catalogue empty";
  EXPECT_ANY_THROW(QuestCatalog::loadFromJsonString(""));
  // Wrong types are not all forgiven: a number as title throws, while a number as giver only took
  // the default.
  EXPECT_THROW(QuestCatalog::loadFromJsonString(R"({"quests": [{"id": "ok"}, {"id": "bad", "title": 5}]})"),
               CatalogFormatError);
  EXPECT_EQ(QuestCatalog::byId().keys(), (std::vector<std::string>{"ok"})) << "the quests before the faulty one stay";
  // Text in the id list throws even when it holds digits, whereas null in the same list is
  // skipped.
  EXPECT_THROW(QuestCatalog::loadFromJsonString(R"({"quests": [{"id": "n", "rewardItemIds": [1, "2"]}]})"),
               CatalogFormatError);
}

TEST_F(QuestCatalogTest, LogEntriesReadStrictlyAndWriteOnlyWhatHolds) {
  // "yes" is no boolean and reads as false, 2.9 is cut to 2, r is dropped because its value is no
  // object, and s stays as an entry with nothing set.
  const QuestLog l = log(R"({"q": {"accepted": "yes", "kills": 2.9}, "r": 4, "s": {}})");
  EXPECT_EQ(l.keys(), (std::vector<std::string>{"q", "s"}));
  EXPECT_EQ(entry(l, "q"), (QuestProgress{false, 2, false, false}));
  // False flags and a zero count are left out on writing, so q keeps only its kills and s becomes
  // an empty object again.
  EXPECT_EQ(QuestCatalog::questLogToJson(l), boost::json::parse(R"({"q": {"kills": 2}, "s": {}})").as_object());
  EXPECT_THROW(log(R"({"q": {"kills": "many"}})"), QuestTypeError);
}

TEST_F(QuestCatalogTest, LateChaptersFollowTheMainLine) {
  QuestCatalog::loadFromJsonString(R"({"quests": [
      {"id": "ch1", "board": "quest", "grantedWhenPast": true},
      {"id": "ch2", "board": "quest", "requiresCompletedQuestId": "ch1"},
      {"id": "ch3", "board": "quest", "requiresCompletedQuestIds": ["ch2"]},
      {"id": "side1", "board": "side", "grantedWhenPast": true},
      {"id": "side2", "board": "side", "requiresCompletedQuestId": "side1"},
      {"id": "lone", "board": "quest", "grantedWhenPast": true},
      {"id": "lone2", "board": "side", "requiresCompletedQuestId": "lone"}]})");
  // Two steps down the main line counts; a side-board follower never does.
  QuestLog l = log(R"({"ch3": {"accepted": true}, "side2": {"completed": true}, "lone2": {"accepted": true}})");
  // The call returns the ids it granted and also writes them into the log it is given, which the
  // next checks read. Here ch3 needs ch2 and ch2 needs ch1, so an accepted ch3 owes ch1. The
  // completed side2 and the accepted lone2 sit on the side board and owe nothing.
  EXPECT_EQ(LateChapters::grantOwed(l), (std::vector<std::string>{"ch1"}));
  EXPECT_EQ(entry(l, "ch1"), (QuestProgress{false, 0, false, true}));
  EXPECT_FALSE(l.contains("side1"));
  EXPECT_FALSE(l.contains("lone"));

  // An accepted chapter is the player's own: nothing is granted over it.
  QuestLog accepted = log(R"({"ch1": {"accepted": true, "kills": 1}, "ch2": {"completed": true}})");
  EXPECT_TRUE(LateChapters::grantOwed(accepted).empty());
  EXPECT_EQ(entry(accepted, "ch1"), (QuestProgress{true, 1, false, false}));
}

TEST_F(QuestCatalogTest, ASheetLoadGrantsTheChaptersOwed) {
  QuestCatalog::loadFromJsonString(R"({"quests": [
      {"id": "ch1", "board": "quest", "grantedWhenPast": true},
      {"id": "ch2", "board": "quest", "requiresCompletedQuestId": "ch1"}]})");
  // The catalogue has to be loaded before the sheet is read, because the grant is worked out from
  // it during the load.
  const boost::json::object sheet = boost::json::parse(R"({"questLog": {"ch2": {"accepted": true}}})").as_object();
  HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "A", sheet);
  ASSERT_TRUE(a.questLog.contains("ch1"));
  EXPECT_EQ(QuestProgress::fromJson(a.questLog.find("ch1")->object()), (QuestProgress{false, 0, false, true}));
  // Boost.JSON compares objects without regard to key order, so this checks which entries are
  // written and not where ch1 lands.
  EXPECT_EQ(ServerSheetCodec::sheetFromActor(a).at("questLog"),
            boost::json::parse(R"({"ch2": {"accepted": true}, "ch1": {"completed": true}})"));
  // An unreadable kill count reaches the caller of the codec as a SheetTypeError, where reading
  // the log directly gives a QuestTypeError.
  EXPECT_THROW(ServerSheetCodec::actorFromSheet("chr-1", "A", boost::json::parse(
                                                                  R"({"questLog": {"q": {"kills": []}}})")
                                                                  .as_object()),
               SheetTypeError);
}

}  // namespace
}  // namespace vorthune
