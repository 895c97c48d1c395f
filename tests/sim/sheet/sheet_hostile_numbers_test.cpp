// Hostile numbers in every numeric field of a character sheet, as a guest's
// sheet or a damaged store hands them over: the sheet reads (or is refused
// with a type error that names the key, and only for a number given as
// text), and what is written back for the store is JSON.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>
#include <limits>

#include "sim/items/item_row.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"
#include "support/hostile_numbers.h"

using namespace vorthune;

namespace sheet_hostile_numbers_test {

namespace bj = boost::json;

// A sheet with a number in every kind of place the codec reads one.
const char* kSheet = R"({"gold":5,"experience":100,"levelXp":100,"levelXp2":100,"floorId":101,"gridX":101,
  "gridY":107,"mana":20,"capturedSummonCreatureId":3,"combatSkills":{"sword":{"xp":10}},
  "storyFlags":{"x":1,"y":2.5},"inventory":[{"itemClassId":2150,"count":3,"itemInstanceId":"a"},
  {"itemClassId":17,"count":2,"enhanceLevel":1,"itemInstanceId":"b"}],"equipment":{"3":{"itemClassId":17,"count":1}},
  "inventoryItemIds":[17],"inventoryCounts":[1],"hotbarItemIds":[17,null],"hotbarHealthPotionItemId":4,
  "forgeCodex":[5],"forgeSkins":[6],"skillPoints":{"n":1},"rebirths":2,"outfits":{"owned":[1]},
  "pvpWeeklyKills":{"week":"2026-W01","kills":3},"sheetRevision":4})";

TEST(SheetHostileNumbers, EveryNumberReadsOrIsATypeErrorAndWritesBackAsJson) {
  const bj::value golden = bj::parse(kSheet);
  const hostile::Leaves leaves = hostile::numericLeaves(golden);
  ASSERT_GT(leaves.size(), 20u);
  for (const auto& [path, leaf] : leaves) {
    for (const hostile::Number& h : hostile::numbers()) {
      SCOPED_TRACE(path + " = " + h.name);
      bj::value doc = golden;
      leaf(doc) = h.value;
      bj::object sheet = doc.as_object();
      std::optional<HeadlessActor> actor;
      try {
        actor = ServerSheetCodec::actorFromSheet("chr-1", "Hero", sheet);
      } catch (const SheetTypeError& e) {
        // Only text where a number belongs is a type error, and it names the key.
        EXPECT_TRUE(h.value.is_string());
        EXPECT_NE(std::string(e.what()).find("\"" + hostile::topKey(path) + "\""), std::string::npos) << e.what();
        continue;
      } catch (const items::ItemRowTypeError& e) {
        // An item row refuses text in a number key the same way.
        EXPECT_TRUE(h.value.is_string());
        EXPECT_NE(std::string(e.what()).find("is not a number"), std::string::npos) << e.what();
        continue;
      }
      // What a checkpoint stores: the actor merged into the stored sheet, normalised.
      ServerSheetCodec::mergeActorIntoSheet(sheet, *actor);
      ServerSheetCodec::normalizeSheet(sheet);
      EXPECT_TRUE(hostile::isJson(bj::serialize(sheet))) << bj::serialize(sheet);
      EXPECT_TRUE(hostile::isJson(bj::serialize(ServerSheetCodec::sheetFromActor(*actor))));
      EXPECT_GE(actor->rebirths, 0);
      EXPECT_LE(actor->rebirths, 1000);
    }
  }
}

TEST(SheetHostileNumbers, EachReaderRuleOnItsKey) {
  struct Case {
    const char* sheet;
    std::function<void(const HeadlessActor&)> check;
  };
  const Case cases[] = {
      // Rebirths of any other type are 0 rebirths, text included.
      {R"({"rebirths":"7"})", [](const HeadlessActor& a) { EXPECT_EQ(a.rebirths, 0); }},
      {R"({"rebirths":2.7})", [](const HeadlessActor& a) { EXPECT_EQ(a.rebirths, 2); }},
      {R"({"rebirths":1e400})", [](const HeadlessActor& a) { EXPECT_EQ(a.rebirths, 1000); }},
      {R"({"rebirths":0e400})", [](const HeadlessActor& a) { EXPECT_EQ(a.rebirths, 0); }},
      // A story flag that is no finite number is dropped; the others stay.
      {R"({"storyFlags":{"x":1e400,"y":-1e400,"z":0e400,"k":3}})",
       [](const HeadlessActor& a) {
         EXPECT_EQ(a.storyFlags.find("x"), nullptr);
         EXPECT_EQ(a.storyFlags.find("y"), nullptr);
         EXPECT_EQ(a.storyFlags.find("z"), nullptr);
         ASSERT_NE(a.storyFlags.find("k"), nullptr);
       }},
      // Numbers clamp.
      {R"({"gold":1e400})", [](const HeadlessActor& a) { EXPECT_EQ(a.gold, std::numeric_limits<int64_t>::max()); }},
      {R"({"gold":0e400})", [](const HeadlessActor& a) { EXPECT_EQ(a.gold, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    const bj::object sheet = bj::parse(c.sheet).as_object();
    const HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "Hero", sheet);
    c.check(a);
    EXPECT_TRUE(hostile::isJson(bj::serialize(ServerSheetCodec::sheetFromActor(a))));
  }
  // A sheet that already holds one (from an earlier writer) is stored without it.
  bj::object stored = bj::parse(R"({"storyFlags":{"x":1e400,"k":3},"extra":[0e400,1]})").as_object();
  ServerSheetCodec::normalizeSheet(stored);
  EXPECT_EQ(bj::serialize(stored), R"({"storyFlags":{"k":3},"extra":[null,1]})");
}

}  // namespace sheet_hostile_numbers_test
