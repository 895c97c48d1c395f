/*
 * Exercises a creature load from JSON text to finished catalogue entries, using an in-memory asset
 * store and an image loader that answers only when told to. One load fills three sets of static
 * tables: client creatures with scaled stats, simulation balance rows with raw ones, and monster
 * spells. The fixture resets the creature import and its loader around each test because that
 * state is static and would otherwise leak into the next one. Some tests skip the load and hand
 * JSON straight to a table, where a format error is thrown instead of arriving through a failed
 * Async.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <set>

#include "sim/imports/fake_assets.h"
#include "imports/catalog_json.h"
#include "imports/creature_balance.h"
#include "components/catalogs/creature_import.h"

using namespace vorthune;
using vorthune::catalog_test::AssetScope;
using vorthune::catalog_test::failureOf;

namespace {

// Carries the label of the request that produced it, so a test can tell which loader call and
// arguments an animation came from.
struct NamedAnimation : CreatureAnimation {
  explicit NamedAnimation(std::string s) : source(std::move(s)) {}
  std::string source;
};

// Holds every image until released, and fails the paths it is told to.
struct FakeImages : CreatureImageLoader {
  std::vector<std::pair<std::string, AsyncCompleter<CreatureAnimationPtr>>> pending;
  // Labels that must fail. They are compared with the whole string given to hold, so a PNG is
  // named by its path and a strip by its built label.
  std::set<std::string> broken;
  // Parks a request and returns its unfinished result. The stored copy of the completer has to
  // share state with the local one, since releaseAll finishes the request through that copy.
  Async<CreatureAnimationPtr> hold(std::string what) {
    AsyncCompleter<CreatureAnimationPtr> c;
    pending.emplace_back(std::move(what), c);
    return c.result();
  }
  Async<CreatureAnimationPtr> tilesetAnchoredStrip(int64_t fc, int64_t fr, int64_t, int64_t, int64_t, int64_t,
                                                   int64_t) override {
    // Only the foot column and row go into the label, so a test using it says nothing about the
    // other arguments.
    return hold("anchored:" + std::to_string(fc) + "," + std::to_string(fr));
  }
  Async<CreatureAnimationPtr> tilesetStrip(int64_t row, int64_t above, int64_t frames, int64_t col, double, double) override {
    // The label reads row-above x frames @ column: "strip:5-1x4@2" is row 5, one row above it,
    // four frames, starting at column 2.
    return hold("strip:" + std::to_string(row) + "-" + std::to_string(above) + "x" + std::to_string(frames) + "@" +
                std::to_string(col));
  }
  Async<CreatureAnimationPtr> fromPng(const std::string& path, double, double) override { return hold(path); }
  void releaseAll() {
    // Finishing one image can let the load ask for another, so this repeats until nothing is
    // waiting.
    while (!pending.empty()) {
      // The batch is taken out first because a completion may call hold, and growing the vector
      // being iterated would invalidate the loop.
      auto batch = std::move(pending);
      pending.clear();
      for (auto& [what, c] : batch) {
        if (broken.count(what)) {
          c.fail(std::make_exception_ptr(std::runtime_error("cannot decode " + what)));
        } else {
          c.complete(CreatureAnimationPtr(std::make_shared<NamedAnimation>(what)));
        }
      }
    }
  }
};

// Gives an empty string both for a missing animation and for one not made by the fake. The
// creature pointer itself must not be null.
std::string sourceOf(const CreatureData* c) {
  auto* a = dynamic_cast<const NamedAnimation*>(c->animation.get());
  return a ? a->source : "";
}

struct CreaturesFixture : ::testing::Test {
  AssetScope scope;
  std::shared_ptr<FakeImages> images = std::make_shared<FakeImages>();
  void SetUp() override {
    CreatureImport::reset();
    CreatureImport::setImageLoader(images);
  }
  void TearDown() override {
    CreatureImport::reset();
    CreatureImport::setImageLoader(nullptr);
  }
  // Runs a whole load and returns it after releasing the images. The reset lets one test load
  // several documents in turn, as the loop over bad rows does; without it, results of the previous
  // document could remain.
  Async<void> load(const std::string& creatures, const std::string& spells = R"({"monster_spells":[]})") {
    scope.assets->files[CreatureImport::path] = creatures;
    scope.assets->files[CreatureImport::monsterSpellsPath] = spells;
    CreatureImport::reset();
    auto a = CreatureImport::load();
    images->releaseAll();
    return a;
  }
};

}  // namespace

TEST_F(CreaturesFixture, ClientScalesMonstersAndTheSimulationKeepsRawNumbers) {
  auto a = load(R"({"creatures":[
    {"id":1,"class_name":"wolf","hp":40,"damage":8,"armor":3,"speed":80,"ai":"melee"},
    {"id":2,"class_name":"dummy","hp":40,"damage":8,"armor":3,"speed":80,"ai":"idle"},
    {"id":3,"class_name":" slow_rat ","ai":"chase"},
    {"id":4,"class_name":"character","hp":40},
    {"id":5,"class_name":"giant","scale":10,"display_name":"Big One","experience":7}
  ]})");
  // Asserted rather than expected, because the lookups below are dereferenced and a failed load
  // would leave them null.
  ASSERT_EQ(failureOf(a), "");
  const auto* wolf = CreatureImport::byId(1);
  // Client monsters get 1.25 times the raw stats: 40 becomes 50, 8 becomes 10, and armor 3 becomes
  // 3.75, rounded to 4.
  EXPECT_EQ(wolf->hp, 50);
  EXPECT_EQ(wolf->damage, 10);
  EXPECT_EQ(wolf->armor, 4);
  EXPECT_DOUBLE_EQ(wolf->speed, 100);
  EXPECT_EQ(wolf->experience, 22);  // 16 x 1.4 = 22.4
  const auto* dummy = CreatureImport::byId(2);
  // An idle creature keeps its raw stats, and its experience stays at 16 (0.4 x 40 hp) without the
  // 1.4 gain.
  EXPECT_EQ(dummy->hp, 40);
  EXPECT_EQ(dummy->armor, 3);
  EXPECT_DOUBLE_EQ(dummy->speed, 80);
  EXPECT_EQ(dummy->experience, 16);
  EXPECT_DOUBLE_EQ(CreatureImport::byId(3)->speed, 50);
  // Class names are trimmed both when the row is read and when a name is looked up, so padded and
  // plain spellings meet.
  EXPECT_EQ(CreatureImport::creatureForClassName("slow_rat")->row.id, 3);
  EXPECT_EQ(CreatureImport::creatureForClassName("  slow_rat"), CreatureImport::byId(3));
  EXPECT_EQ(CreatureImport::byId(3)->name(), "Slow Rat");
  EXPECT_EQ(CreatureImport::byId(5)->name(), "Big One");
  // A scale of 10 is brought down to 4.
  EXPECT_EQ(CreatureImport::byId(5)->row.spriteScale, 4);
  const auto* ch = CreatureImport::byId(4);
  // The class name "character" marks a non-monster: no stat scaling and no experience.
  EXPECT_FALSE(ch->isMonster);
  EXPECT_EQ(ch->experience, 0);
  EXPECT_EQ(ch->hp, 40);
  // Ids 45 and 46 are not in the document, so the load supplies these entries itself.
  EXPECT_EQ(CreatureImport::creatureForClassName("player")->row.id, 45);
  EXPECT_FALSE(CreatureImport::byId(46)->isMonster);

  // The same load also filled the simulation's table, which must hold the numbers as written.
  const auto* raw = CreatureBalanceData::entryFor(1);
  EXPECT_EQ(raw->hp, 40);
  EXPECT_EQ(raw->armor, 3);
  EXPECT_DOUBLE_EQ(raw->speed, 80);
  EXPECT_EQ(CreatureBalanceData::experienceFor(1), 16);
  EXPECT_EQ(CreatureBalanceData::experienceFor(2), 0) << "idle creatures give nothing";
  EXPECT_EQ(CreatureBalanceData::entryFor(3)->className, "slow_rat");
  EXPECT_EQ(CreatureBalanceData::entryFor(3)->hp, 1);
  // The two sides differ when display_name is absent: the client builds "Slow Rat" from the class
  // name, the simulation falls back to "Monster".
  EXPECT_EQ(CreatureBalanceData::entryFor(3)->displayName, "Monster");
  EXPECT_EQ(CreatureBalanceData::classNameFor(99), std::nullopt);
}

TEST_F(CreaturesFixture, IntegerKeysRejectRealsAndTextsWhileSpeedTakesAnyNumber) {
  struct Case {
    const char* row;
    bool loads;
  } cases[] = {
      {R"({"id":1,"class_name":"a","hp":3})", true},
      {R"({"id":1,"class_name":"a","hp":3.0})", false},
      {R"({"id":1,"class_name":"a","hp":"3"})", false},
      {R"({"id":1,"class_name":"a","speed":3.5})", true},
      {R"({"id":1,"class_name":"a","speed":"3"})", false},
      {R"({"id":1.0,"class_name":"a"})", false},
      {R"({"class_name":"a"})", false},
      {R"({"id":1})", false},
      {R"({"id":1,"class_name":"a","loot":[{"itemId":2,"chance":0.5,"minCount":1.0}]})", false},
      {R"({"id":1,"class_name":"a","loot":[{"itemId":2}]})", false},
      {R"({"id":1,"class_name":"a","animation_metadata":{"frames":"4"}})", false},
  };
  // Whole-number keys are judged by JSON type, not value, so 3.0 is refused for hp although it
  // equals 3. A refused row fails the entire load and leaves the catalogue unloaded.
  for (const auto& c : cases) {
    auto a = load(std::string(R"({"creatures":[)") + c.row + "]}");
    EXPECT_EQ(!a.failed(), c.loads) << c.row << " " << failureOf(a);
    EXPECT_EQ(CreatureImport::isLoaded(), c.loads) << c.row;
  }
  EXPECT_TRUE(scope.logHas("creature catalogue load failed"));
  // A document that is not an object fails its waiters instead of ending quietly.
  EXPECT_NE(failureOf(load("[]")).find("is not a JSON object"), std::string::npos);
  // Calls the import directly, since the fixture's load would write the file back.
  scope.assets->files.erase(CreatureImport::path);
  CreatureImport::reset();
  EXPECT_NE(failureOf(CreatureImport::load()).find("asset not found"), std::string::npos);
}

TEST_F(CreaturesFixture, DuplicateClassNamesAndIds) {
  auto a = load(R"({"creatures":[{"id":7,"class_name":"bat"},{"id":3,"class_name":"bat "}]})");
  EXPECT_EQ(failureOf(a), "Duplicate creature class_name \"bat\" for ids 7 and 3")
      << "the balance table reads the document in order";
  // The log line puts the asset path in front of the same message the waiter receives.
  EXPECT_TRUE(scope.logHas("creature catalogue load failed (assets/import/creatures.json): Duplicate creature"));
  // Exact text of the error itself.
  try {
    CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[{"id":7,"class_name":"bat"},{"id":3,"class_name":"bat"}]})"));
    FAIL();
  } catch (const CatalogFormatError& e) {
    EXPECT_STREQ(e.what(), "Duplicate creature class_name \"bat\" for ids 7 and 3");
  }
  // Two "character" rows are fine: the name maps to the lowest id.
  auto b = load(R"({"creatures":[{"id":3,"class_name":"character"},{"id":1,"class_name":"character"}]})");
  EXPECT_EQ(failureOf(b), "");
  EXPECT_EQ(CreatureImport::creatureForClassName("character")->row.id, 1);
  // One id twice: the later row wins on both sides, whatever order images finish in.
  auto c = load(R"({"creatures":[{"id":9,"class_name":"imp","hp":4,"animation_metadata":{}},
                                  {"id":9,"class_name":"imp","hp":8}]})");
  EXPECT_EQ(failureOf(c), "");
  // The later row's 8 scales to 10; the earlier row would have given 5. Only the earlier one has
  // animation_metadata, so the two builds need not finish in document order.
  EXPECT_EQ(CreatureImport::byId(9)->hp, 10);
  EXPECT_EQ(CreatureBalanceData::entryFor(9)->hp, 8);
}

TEST_F(CreaturesFixture, AnimationsLoadTogetherAndAFailedImageKeepsTheCreature) {
  images->broken.insert("animations/ghost_animation.png");
  scope.assets->files[CreatureImport::path] = R"({"creatures":[
    {"id":1,"class_name":"ghost","animation_metadata":{"width":16,"height":32}},
    {"id":2,"class_name":"orc","animation_metadata":{"sheet":"d","body_row":5,"start_col":2,"frames":4,"height":32}},
    {"id":3,"class_name":"ent","animation_metadata":{"sheet":"d","foot_col":1,"foot_row":2,"tile_cols":2,"tile_rows":3,"frames":2}},
    {"id":4,"class_name":"imp","animation_metadata":{"asset":"x/imp.png"}},
    {"id":5,"class_name":"blob"}]})";
  // Not the fixture's load, which would release the images before the waiting state could be
  // checked.
  auto a = CreatureImport::load();
  EXPECT_EQ(images->pending.size(), 4u) << "all builds start before any image arrives";
  EXPECT_FALSE(a.isDone());
  images->releaseAll();
  ASSERT_EQ(failureOf(a), "");
  EXPECT_TRUE(CreatureImport::byId(1));
  // A failed decode costs only the picture: the entry exists with a null animation and the load
  // succeeds.
  EXPECT_FALSE(CreatureImport::byId(1)->animation);
  EXPECT_EQ(sourceOf(CreatureImport::byId(2)), "strip:5-1x4@2");
  EXPECT_EQ(sourceOf(CreatureImport::byId(3)), "anchored:1,2");
  EXPECT_EQ(sourceOf(CreatureImport::byId(4)), "x/imp.png");
  EXPECT_FALSE(CreatureImport::byId(5)->animation);
  EXPECT_EQ(sourceOf(CreatureImport::byId(45)), "strip:3-1x9@8");
  // Client and simulation tables are both served by a single read of the file.
  EXPECT_EQ(scope.assets->readsOf(CreatureImport::path), 1);
}

TEST_F(CreaturesFixture, BalanceRowsGroupsLootAndRites) {
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[
    {"id":1,"class_name":"a","speed":40,"group":5},
    {"id":2,"class_name":"b","speed":40,"group":12},
    {"id":3,"class_name":"c","speed":40,"group":30,"role":"boss"},
    {"id":4,"class_name":"d","speed":40,"group":-2,"riteGroups":[3,0,"x",2.7],"roam_radius":0},
    {"id":5,"class_name":"e","experience":0,"hp":100,"group":15},
    {"id":6,"class_name":"f","experience":0,"hp":100,"ai":"idle"},
    {"id":7,"class_name":"g","loot":[{"itemId":5,"chance":0.5},{"uniqueGroup":2,"chance":0.1},
                                     {"itemGroup":3,"chance":1},{"itemId":6,"minCount":3,"maxCount":1}]},
    {"class_name":"no id"}, 17
  ]})"));
  // The speed factor is 1.2 at group 5 and 1.2 + 0.2 x 7 / 15 at group 12, about 51.73 for a speed
  // of 40. Group 30 stops at 1.4, giving 56, where the same formula would reach about 61.3.
  EXPECT_DOUBLE_EQ(CreatureBalanceData::entryFor(1)->speed, 48);
  EXPECT_DOUBLE_EQ(CreatureBalanceData::entryFor(2)->speed, 40 * (1.2 + 0.2 * 7 / 15.0));
  EXPECT_DOUBLE_EQ(CreatureBalanceData::entryFor(3)->speed, 56);
  EXPECT_EQ(CreatureBalanceData::entryFor(3)->role, CreatureProgressionRole::boss);
  // A negative group counts as none, so the speed is left alone.
  EXPECT_DOUBLE_EQ(CreatureBalanceData::entryFor(4)->speed, 40);
  EXPECT_EQ(CreatureBalanceData::entryFor(2)->forgeTier, 10);
  EXPECT_EQ(CreatureBalanceData::entryFor(5)->forgeTier, 11);
  EXPECT_EQ(CreatureBalanceData::entryFor(4)->group, std::nullopt);
  EXPECT_EQ(CreatureBalanceData::entryFor(4)->forgeTier, std::nullopt);
  // This list is lenient, unlike the integer keys: 0 and the text are dropped and 2.7 is cut to 2.
  EXPECT_EQ(CreatureBalanceData::entryFor(4)->riteGroups, (std::vector<int64_t>{3, 2}));
  EXPECT_EQ(CreatureBalanceData::entryFor(4)->roamRadius, std::nullopt);
  // A given experience of 0 is replaced by 0.4 x 100 hp, except for idle creatures.
  EXPECT_EQ(CreatureBalanceData::experienceFor(5), 40);
  EXPECT_EQ(CreatureBalanceData::experienceFor(6), 0);
  const auto& loot = CreatureBalanceData::entryFor(7)->loot;
  ASSERT_EQ(loot.size(), 3u) << "item-group rows are dropped";
  // The uniqueGroup row becomes an item row with id 8536 and carries its group number, 2, in
  // minCount.
  EXPECT_EQ(loot[1].itemId, 8536);
  EXPECT_EQ(loot[1].minCount, 2);
  // A maximum below the minimum is raised to it, here from 1 to 3. Index 2 is the document's
  // fourth row, as the third was dropped.
  EXPECT_EQ(loot[2].maxCount, 3);
  // The row without an id and the bare 17 are passed over here, whereas a client load fails on a
  // missing id.
  EXPECT_EQ(CreatureBalanceData::byId().size(), 7u);
  EXPECT_THROW(CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[{"id":1,"hp":"9"}]})")),
               CatalogFormatError);
}

TEST_F(CreaturesFixture, MonsterSpells) {
  auto a = load(R"({"creatures":[]})", R"({"monster_spells":[
    {"id":1,"impact_damage_min":0},
    {"id":2,"impact_damage_min":5,"cooldown_min":-1,"cooldown_max":-5,"range":0,"chance":300,"element":"fire"},
    {"id":3,"summon":{"creature_id":1}},
    {"id":0,"impact_damage_min":5}]})");
  EXPECT_EQ(failureOf(a), "");
  EXPECT_FALSE(MonsterSpellCatalog::byId(1)) << "no damage and no effect";
  const auto* s = MonsterSpellCatalog::byId(2);
  ASSERT_TRUE(s);
  // Out-of-range values are pulled to the nearest limit instead of failing: negative cooldowns to
  // 0, range to at least 1, chance to at most 100. An absent damage maximum takes the minimum, 5.
  EXPECT_EQ(s->cooldownMin, 0);
  EXPECT_EQ(s->cooldownMax, 0);
  EXPECT_EQ(s->impactDamageMax, 5);
  EXPECT_EQ(s->range, 1);
  EXPECT_EQ(s->chance, 100);
  EXPECT_EQ(s->element, DamageElement::fire);
  EXPECT_TRUE(MonsterSpellCatalog::byId(3));
  // Ids 2 and 3 remain; a summon counts as an effect without damage, and id 0 is dropped.
  EXPECT_EQ(MonsterSpellCatalog::size(), 2u);

  // A duplicate id empties the spell catalogue but the creatures still load.
  auto b = load(R"({"creatures":[{"id":1,"class_name":"a"}]})",
                R"({"monster_spells":[{"id":2,"impact_damage_min":5},{"id":2,"impact_damage_min":6}]})");
  EXPECT_EQ(failureOf(b), "");
  // Not even the first row with id 2 survives.
  EXPECT_EQ(MonsterSpellCatalog::size(), 0u);
  EXPECT_TRUE(scope.logHas("Duplicate monster spell id 2"));
  try {
    // Called directly, the spell catalogue throws; the creature load turns the same error into a
    // log entry and carries on.
    MonsterSpellCatalog::loadFromJsonString(R"({"monster_spells":[{"id":2,"impact_damage_min":5},{"id":2,"stun":{}}]})");
    FAIL();
  } catch (const CatalogFormatError& e) {
    EXPECT_STREQ(e.what(), "Duplicate monster spell id 2");
  }
}
