// Capture and restore through the plain records, and the save session with
// fakes of the player character, the action bar and the world session.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>

#include "platform/runtime/executor.h"
#include "save/character_capture.h"
#include "save/save_session.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/protocol/intent_items.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace save_session_test {

// Everything but the class and the count keeps its default, so a test sets only the fields it is
// about.
SavedItem item(int64_t classId, int64_t count = 1) {
  SavedItem i;
  i.classId = classId;
  i.count = count;
  return i;
}

// The stone ids and spell ids are out of order on purpose, so that a capture has to sort them.
// Health 7 of 120 differs from both limits, which tells a copied value from a corrected one.
CharacterSnapshot liveCharacter() {
  CharacterSnapshot c;
  c.hitPoints = 7;
  c.maxHitPoints = 120;
  c.mana = 30;
  c.maxMana = 40;
  c.gridX = 12;
  c.gridY = 13;
  c.gold = 500;
  c.hotbarSlots = {9001, std::nullopt, 1004};
  c.healthPotionBind = 1004;
  c.discoveredTeleportStoneIds = {"b", "a"};
  c.celebratedSpellUnlockIds = {5, 2};
  return c;
}

// These tests call captureWorldState and planRestore directly on plain records; the fixture adds
// the item catalogue.
class CaptureTest : public items::test::ItemCatalogueTest {};

TEST_F(CaptureTest, VitalsAndTheSaveOwnedFields) {
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  // The live snapshot has no floor or story chapter. A capture takes them from the current save,
  // and without a save falls back to floor 0 and chapter 1.
  save.world.floorId = 4;
  save.world.storyChapter = 3;
  auto c = liveCharacter();
  CaptureContext ctx{.currentSave = &save};
  auto w = captureWorldState(c, ctx);
  EXPECT_EQ(w.hitPoints, 7);
  EXPECT_EQ(w.floorId, 4);
  EXPECT_EQ(w.storyChapter, 3);
  EXPECT_EQ(w.discoveredTeleportStoneIds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(w.celebratedSpellUnlockIds, (std::vector<int64_t>{2, 5}));
  // A dead character is captured with full health, 0 becoming 120, while negative mana only rises
  // to 0.
  c.hitPoints = 0;
  c.mana = -4;
  auto dead = captureWorldState(c, ctx);
  EXPECT_EQ(dead.hitPoints, 120);
  EXPECT_EQ(dead.mana, 0);
  auto noSave = captureWorldState(c, {});
  EXPECT_EQ(noSave.floorId, 0);
  EXPECT_EQ(noSave.storyChapter, 1);
}

TEST_F(CaptureTest, EmptiedChestsStayEmptyWhenNoWorldAnswers) {
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  save.world.takenChestItems = {"chest_-1_108_97_0"};
  auto c = liveCharacter();
  // No world hook: the save's list is kept, never dropped.
  EXPECT_EQ(captureWorldState(c, {.currentSave = &save}).takenChestItems, save.world.takenChestItems);
  // The world's list wins, sorted; online play keeps none of its own.
  CaptureContext solo{.currentSave = &save};
  // Sorted as text: after "chest_" the minus sign comes before the digit 1, so the -1 entry moves
  // to the front.
  solo.takenChestItems = std::vector<std::string>{"chest_101_5_5_0", "chest_-1_108_97_0"};
  EXPECT_EQ(captureWorldState(c, solo).takenChestItems,
            (std::vector<std::string>{"chest_-1_108_97_0", "chest_101_5_5_0"}));
  // A copy that still holds the world's list, so soloPlay alone decides that the save's list is
  // written.
  CaptureContext online = solo;
  online.soloPlay = false;
  EXPECT_EQ(captureWorldState(c, online).takenChestItems, save.world.takenChestItems);
}

// The solo market is the world's when a world answers, the save's when none
// does and in online play; entries that did not read stay with the save
// whatever the world holds.
TEST_F(CaptureTest, TheSoloMarketIsTheWorldsAndWhatDidNotReadStays) {
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  save.world.soloMarket.goldBurned = 12;
  // An entry that could not be read is kept as raw JSON beside the market, so nothing in it is
  // lost when the save is written again.
  save.world.soloMarketUnread = {boost::json::object{{"unreadKind", "offer"}, {"unitPriceGold", 5}}};
  auto c = liveCharacter();
  const CharacterWorldState kept = captureWorldState(c, {.currentSave = &save});
  EXPECT_EQ(kept.soloMarket.goldBurned, 12);
  EXPECT_EQ(kept.soloMarketUnread, save.world.soloMarketUnread);
  CaptureContext solo{.currentSave = &save};
  // Filling the optional is what says that a world has answered; left empty, the save's market
  // stays, as in the capture above.
  solo.soloMarket = MarketplaceState{};
  solo.soloMarket->goldBurned = 30;
  const CharacterWorldState world = captureWorldState(c, solo);
  EXPECT_EQ(world.soloMarket.goldBurned, 30);
  EXPECT_EQ(world.soloMarketUnread, save.world.soloMarketUnread);
  CaptureContext online = solo;
  online.soloPlay = false;
  EXPECT_EQ(captureWorldState(c, online).soloMarket.goldBurned, 12);
}

// The solo stash is the world's once its rules have used it, else the
// save's; online play keeps the save's. It is written and read back, so a
// deposit survives a restart of the game.
TEST_F(CaptureTest, TheSoloStashIsTheWorldsAndSurvivesARestart) {
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  auto c = liveCharacter();
  EXPECT_FALSE(captureWorldState(c, {.currentSave = &save}).soloStash) << "no world, no stash: none";
  // Written in the stored form, so that the check after the round trip can compare whole documents
  // and not just chosen fields.
  const boost::json::value stored = boost::json::parse(
      R"({"version": 2, "gold": 7, "tabs": [{"tabId": 0, "slots": [{"itemClassId": 288, "count": 5}]}]})");
  CaptureContext solo{.currentSave = &save};
  solo.soloStash = *AccountStashSnapshot::fromWire(&stored);
  const CharacterWorldState w = captureWorldState(c, solo);
  ASSERT_TRUE(w.soloStash);
  EXPECT_EQ(*w.soloStash, *solo.soloStash);
  const CharacterWorldState back = CharacterWorldState::fromJson(w.toJson());
  ASSERT_TRUE(back.soloStash);
  EXPECT_EQ(back.soloStash->toWire(), stored) << "written and read back whole";
  // The save now holds the deposit, so a capture with no world behind it must return that deposit
  // and not an empty stash.
  save.world = back;
  EXPECT_EQ(captureWorldState(c, {.currentSave = &save}).soloStash, back.soloStash) << "no world: the save's stays";
  CaptureContext online = solo;
  online.soloPlay = false;
  // An empty stash is offered on purpose: if online play took it, the saved items would be gone.
  online.soloStash = emptyAccountStash();
  EXPECT_EQ(captureWorldState(c, online).soloStash, back.soloStash) << "online play keeps the save's";
}

TEST_F(CaptureTest, HeldZorerIziruFeesSurviveASaveAndARestart) {
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  save.world.nightReignGoldHeld = 250;
  auto c = liveCharacter();
  // A capture with no world answer must not read as zero held, or the 250 would vanish from the
  // save.
  EXPECT_EQ(captureWorldState(c, {.currentSave = &save}).nightReignGoldHeld, 250) << "no world: kept";
  CaptureContext solo{.currentSave = &save};
  solo.nightReignGoldHeld = 400;
  const CharacterWorldState w = captureWorldState(c, solo);
  EXPECT_EQ(w.nightReignGoldHeld, 400);
  CaptureContext online = solo;
  online.soloPlay = false;
  EXPECT_EQ(captureWorldState(c, online).nightReignGoldHeld, 250) << "the world server keeps its own";
  // The amount is written and read back; a broken one reads as none.
  boost::json::object written = w.toJson();
  EXPECT_EQ(written.at("nightReignGoldHeld").as_int64(), 400);
  EXPECT_EQ(CharacterWorldState::fromJson(written).nightReignGoldHeld, 400);
  // A negative amount does not make the whole save unreadable; this one field falls back to 0.
  written["nightReignGoldHeld"] = -5;
  EXPECT_EQ(CharacterWorldState::fromJson(written).nightReignGoldHeld, 0);
}

TEST_F(CaptureTest, ElementsAndEquipmentKeys) {
  auto c = liveCharacter();
  SavedItem wand = item(8715);
  wand.isWeapon = true;
  wand.attackElement = "fire";
  wand.manaPerShot = 3;
  // Both items are weapons marked with fire. They differ in class and in manaPerShot, and only the
  // wand's element is written.
  SavedItem sword = item(8700);
  sword.isWeapon = true;
  sword.attackElement = "fire";
  // The empty place in the middle is dropped, so the rows close up. The lists that run beside the
  // ids follow the rows and not the bag places: the sword is row 1 although it lies in place 2.
  c.bag = {wand, std::nullopt, sword};
  c.equipment[1] = item(8700);
  c.equipment[6] = item(436, 150);
  auto w = captureWorldState(c, {});
  EXPECT_EQ(w.inventoryItemIds, (std::vector<int64_t>{8715, 8700}));
  EXPECT_EQ(w.inventoryAttackElements[0], "fire");
  EXPECT_EQ(w.inventoryAttackElements[1], std::nullopt);
  EXPECT_EQ(w.equipmentItemIds.size(), 2u);
  // Equipment maps are keyed by the slot number as text and hold only what differs from the
  // default. The single item in slot 1 gets no count, the 150 in slot 6 does, and the tier,
  // enhancement and wear maps stay empty.
  EXPECT_EQ(w.equipmentCounts.keys(), std::vector<std::string>{"6"});
  EXPECT_TRUE(w.equipmentMaterialTiers.empty());
  EXPECT_TRUE(w.equipmentEnhanceLevels.empty());
  EXPECT_TRUE(w.equipmentWearSeconds.empty());
}

TEST_F(CaptureTest, RestoreCorrectsWhatTheSaveHolds) {
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  auto& w = save.world;
  // A new save comes with starting equipment; it is cleared so that only the entries set below
  // take part.
  w.equipmentItemIds.clear();
  w.equipmentCounts.clear();
  for (int64_t id : {8534, 702, 703, 710, 1004, 1004, 1004, 1040, 435}) w.appendBagRow(id);
  // One count for each row above. The first four rows, 3 + 1 + 1 + 1, come back as a single stack
  // of 6 of class 8505. The three rows of 1004 hold 240 and come back as 80 and 20, 100 in all,
  // while the 90 of class 1040 stay as they are.
  w.inventoryCounts = {3, 1, 1, 1, 80, 80, 80, 90, 1};
  w.inventoryAttackElements[0] = "";
  w.inventoryAttackElements[8] = "storm";
  w.equipmentItemIds.set("1", 8534);
  w.equipmentItemIds.set("2", 702);
  // No slot 99 exists, so this item is not lost but goes to the end of the bag, where the plan has
  // 8700 as its last row. The 702 set for slot 2 is in neither list of the plan.
  w.equipmentItemIds.set("99", 8700);
  w.hitPoints = 0;
  w.gold = -5;
  RestorePlan p = planRestore(save, {});
  std::vector<std::pair<int64_t, int64_t>> bag;
  for (const auto& i : p.bag) bag.emplace_back(i.classId, i.count);
  EXPECT_EQ(bag, (std::vector<std::pair<int64_t, int64_t>>{{8505, 6}, {1004, 80}, {1004, 20}, {1040, 90}, {435, 1},
                                                            {8700, 1}}));
  EXPECT_EQ(p.bag[0].attackElement, "physical");
  // "storm" on row 8 is not accepted as an element, so the item comes back as physical; class 1004
  // on the next line has no element at all.
  EXPECT_EQ(p.bag[4].attackElement, "physical");
  EXPECT_EQ(p.bag[1].attackElement, std::nullopt);
  ASSERT_EQ(p.equipment.size(), 2u);
  EXPECT_EQ(p.equipment[0].slot, 1);
  EXPECT_EQ(p.equipment[0].item.classId, 8534);  // only bag rows convert
  EXPECT_EQ(p.equipment[1].slot, 6);              // the bow in the bag gets its arrows
  EXPECT_EQ(p.equipment[1].item.classId, 436);
  EXPECT_EQ(p.equipment[1].item.count, 200);
  // A restore lifts health of 0 to 1, where a capture of a dead character writes the maximum. Gold
  // below zero becomes 0.
  EXPECT_EQ(p.hitPoints, 1);
  EXPECT_EQ(p.gold, 0);
  // The pixel position is derived from the grid cell at 16 pixels a cell.
  EXPECT_EQ(p.pixelX, w.gridX * 16.0);
}

TEST_F(CaptureTest, SpentArrowsRefillAndClassUnlockIsSoloOnly) {
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  // A stored count of 0 keeps the slot and fills it to 200, instead of leaving it empty.
  save.world.equipmentCounts.set("6", 0);
  save.world.experience = 1'000'000;
  RestorePlan solo = planRestore(save, {.soloPlay = true});
  ASSERT_EQ(solo.equipment.size(), 2u);
  EXPECT_EQ(solo.equipment[1].item.count, 200);
  // The level is worked out from the saved experience and is not a stored field of its own here.
  EXPECT_GT(solo.level, 2);
  EXPECT_TRUE(solo.tryUnlockHunterClass);
  EXPECT_FALSE(planRestore(save, {.soloPlay = false}).tryUnlockHunterClass);
}

TEST_F(CaptureTest, OldDefaultHotbarIsReplacedOnlyWhenNotLoadedLocally) {
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  save.world.hotbarItemIds = {1, 2, 3};
  // Rules for this test only: a bar of three slots that begins with 1 counts as the old default.
  // The other two methods pass their input through, so that equipment plays no part in the result.
  struct ThreeSlotLegacy final : RestoreRules {
    bool isLegacyDefaultHotbar(const std::vector<std::optional<int64_t>>& h) const override {
      return h.size() == 3 && h[0] == 1;
    }
    std::optional<int64_t> resolveSavedSlot(const std::string& key, int64_t) const override { return std::stoll(key); }
    std::vector<PlannedEquip> wornOnRestore(const std::vector<PlannedEquip>& planned,
                                            const std::optional<std::string>&) const override {
      return planned;
    }
  } legacy;
  // Each plan gets its own copy of the save, so the first call cannot influence the second.
  CharacterSave kept = save;
  EXPECT_EQ(planRestore(kept, {.hotbarLoaded = true, .rules = &legacy}).hotbar[0], 1);
  RestorePlan p = planRestore(save, {.hotbarLoaded = false, .rules = &legacy});
  // The whole bar is replaced and not only its first slot: 9001 now leads and slot 3 is empty. The
  // plan above kept its 1 because a bar loaded locally is the player's own, even when it looks
  // like the old default.
  EXPECT_EQ(p.hotbar[0], 9001);
  EXPECT_EQ(p.hotbar[3], std::nullopt);
}

TEST_F(CaptureTest, CaptureThenRestoreGivesTheSameCharacter) {
  auto c = liveCharacter();
  // Every field set here differs from its default, so one lost on the way would show up in the
  // plan.
  SavedItem ring = item(8700);
  ring.materialTier = 3;
  ring.enhanceLevel = 4;
  ring.wearRemainingSeconds = 12.2;
  ring.appliedShardClassIds = {9600};
  c.bag = {ring, item(1004, 50)};
  c.equipment[1] = item(435);
  c.equipment[6] = item(436, 77);
  CharacterSave save = CharacterSave::createNew("Ann", {}, codec::WireTime{1});
  save.world = captureWorldState(c, {.currentSave = &save});
  // Through the stored form, as a reload does.
  save = CharacterSave::fromJson(save.toJson());
  RestorePlan p = planRestore(save, {});
  ASSERT_EQ(p.bag.size(), 2u);
  EXPECT_EQ(p.bag[0].classId, 8700);
  EXPECT_EQ(p.bag[0].materialTier, 3);
  EXPECT_EQ(p.bag[0].enhanceLevel, 4);
  EXPECT_EQ(p.bag[0].wearRemainingSeconds, 13.0);  // rounded up to whole seconds
  EXPECT_EQ(p.bag[0].appliedShardClassIds, std::vector<int64_t>{9600});
  EXPECT_EQ(p.bag[1].count, 50);
  ASSERT_EQ(p.equipment.size(), 2u);
  // A partly used stack keeps its 77; only a count of 0 is refilled.
  EXPECT_EQ(p.equipment[1].item.count, 77);
  EXPECT_EQ(p.gridX, 12);
  EXPECT_EQ(p.gold, 500);
  EXPECT_EQ(p.hotbar[2], 1004);
  EXPECT_EQ(p.healthPotionBind, 1004);
  // And a second capture of the restored character writes the same world.
  c.outfits = p.outfits;  // the restore settles the outfit progress
  // Comparing the serialised text covers every stored field and also the order of keys and lists,
  // so a restore that shifts the state a little with each reload would fail here.
  EXPECT_EQ(boost::json::serialize(captureWorldState(c, {.currentSave = &save}).toJson()),
            boost::json::serialize(save.world.toJson()));
}

// ---- the session ------------------------------------------------------------

class FakeCharacter final : public SavedCharacterPort {
 public:
  CharacterSnapshot live = liveCharacter();
  int snapshots = 0;
  bool bound = true;
  // What restore hands back as not placed; the session has to find another home for these items.
  std::vector<SavedItem> refuse;
  std::optional<RestorePlan> restored;
  CharacterSnapshot snapshot() const override {
    // Thrown before the counter moves, so a capture that failed is not counted.
    if (!bound) throw std::logic_error("EquipmentStateManager.character used before world init");
    // The port declares snapshot() const, so the counter needs the cast. The fixture's character
    // is not a const object, which makes writing through it allowed.
    ++const_cast<FakeCharacter*>(this)->snapshots;
    CharacterSnapshot s = live;
    // With 500 live gold the third capture shows 503, so the gold found on disk tells which
    // capture was written.
    s.gold = live.gold + snapshots;  // each capture tells itself apart
    return s;
  }
  std::vector<SavedItem> restore(const RestorePlan& plan) override {
    restored = plan;
    return refuse;
  }
};

class FakeWorld final : public SaveWorldSessionPort {
 public:
  bool connected = true;
  std::string actor = "actor-1";
  std::vector<SimIntentPtr> sent;
  int checkpoints = 0;
  engine::Completer<void> checkpoint;  // never completed unless a test does
  bool isConnected() const override { return connected; }
  std::string actorId() const override { return actor; }
  void sendIntent(SimIntentPtr intent) override { sent.push_back(std::move(intent)); }
  engine::Future<void> requestCheckpoint() override {
    ++checkpoints;
    // All calls share one completer: completing it settles each checkpoint future handed out so
    // far and those still to come.
    return checkpoint.future();
  }
  WorldRates worldRates() const override { return WorldRates(); }
};

// A keyring that fails its first `failures` calls.
class FlakyKeyring final : public engine::SecureStorageBackend {
 public:
  int failures = 0;
  engine::MemorySecureStorage inner;
  // The operation comes in as a callable and runs only when the call is let through, so a failed
  // call leaves the inner storage untouched.
  template <class T, class F>
  engine::Future<T> maybe(F f) {
    if (failures > 0) {
      --failures;
      return engine::Future<T>::error(std::make_exception_ptr(std::runtime_error("locked")));
    }
    return f();
  }
  engine::Future<std::optional<std::string>> read(const std::string& k) override {
    return maybe<std::optional<std::string>>([&] { return inner.read(k); });
  }
  engine::Future<void> write(const std::string& k, const std::string& v) override {
    return maybe<void>([&] { return inner.write(k, v); });
  }
  // Only read and write go through maybe; this call and the two below neither fail nor use up a
  // failure.
  engine::Future<void> remove(const std::string& k) override { return inner.remove(k); }
  engine::Future<std::map<std::string, std::string>> readAll() override { return inner.readAll(); }
  engine::Future<void> removeAll() override { return inner.removeAll(); }
};

// The real session, repository and preferences run over a temporary file; only the character, the
// world session and the keyring are fakes. Time and futures move only when a test drives the
// executor.
class SaveSessionTest : public items::test::ItemCatalogueTest {
 protected:
  void SetUp() override {
    ItemCatalogueTest::SetUp();
    char pattern[] = "/tmp/vorthune-session-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    prefs = std::make_unique<engine::Preferences>(dir / "prefs.json");
    hotbars = std::make_unique<HotbarLocalStore>(*prefs);
    repo = std::make_unique<SaveRepository>(*prefs, keyring, *hotbars);
    session = std::make_unique<SaveSession>(*repo, *hotbars, marker);
    // The session gets plain pointers. Both fakes are fixture members declared before it, and
    // TearDown resets the session first, so they outlive it.
    session->setCharacter(&character);
    session->setWorldSession(&world);
  }
  void TearDown() override {
    session.reset();
    repo.reset();
    hotbars.reset();
    prefs.reset();
    fs::remove_all(dir);
    ItemCatalogueTest::TearDown();
  }
  // Shared, because the session keeps working on the same object: tests hold the pointer and read
  // what a persist or a start changed in it.
  std::shared_ptr<CharacterSave> newSave() {
    return std::make_shared<CharacterSave>(CharacterSave::createNew("Ann", {}, codec::WireTime{1734100000000000}));
  }
  // Goes through the repository, so a test sees what was really written and can be opened again,
  // not the session's copy in memory.
  std::vector<CharacterSave> stored() {
    auto f = repo->listSaves();
    ex.runUntilIdle();
    return f.get();
  }

  engine::VirtualExecutor ex;
  fs::path dir;
  FlakyKeyring keyring;
  ServerPlaySession marker;
  FakeCharacter character;
  FakeWorld world;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<HotbarLocalStore> hotbars;
  std::unique_ptr<SaveRepository> repo;
  std::unique_ptr<SaveSession> session;
};

// Having no session is not an error: the future settles, no key is written and the character is
// not even asked for a snapshot.
TEST_F(SaveSessionTest, PersistWithoutASessionWritesNothing) {
  auto f = session->persist();
  ex.runUntilIdle();
  EXPECT_TRUE(f.isReady());
  EXPECT_FALSE(f.hasError());
  EXPECT_TRUE(prefs->getKeys().empty());
  EXPECT_EQ(character.snapshots, 0);
}

TEST_F(SaveSessionTest, SavesRunInOrderAndGoOnAfterAFailure) {
  auto save = newSave();
  auto started = session->start(save);
  ex.runUntilIdle();
  ASSERT_FALSE(started.hasError());
  keyring.failures = 1;  // the next key load fails; the one after works
  // The old repository has already loaded its key and would not ask the keyring again. A new one
  // must load it, and that load meets the failure.
  repo = std::make_unique<SaveRepository>(*prefs, keyring, *hotbars);
  session = std::make_unique<SaveSession>(*repo, *hotbars, marker);
  session->setCharacter(&character);
  session->startRemote(save);
  // With no server character marked, persist takes the local path through the repository.
  marker.clear();
  // All three are asked for before the executor runs, so they queue up. The first uses up the
  // keyring's one failure, and the other two must still go through.
  auto first = session->persist();
  auto second = session->persist();
  auto third = session->persist();
  ex.runUntilIdle();
  EXPECT_TRUE(first.hasError());
  EXPECT_FALSE(second.hasError());
  EXPECT_FALSE(third.hasError());
  // Each persist takes its own snapshot, the failed one included.
  EXPECT_EQ(character.snapshots, 3);
  auto saves = stored();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].world.gold, character.live.gold + 3);  // the third capture is the one on disk
}

TEST_F(SaveSessionTest, StartStoresTheSaveWithItsLocalHotbar) {
  auto save = newSave();
  // The save has a potion bind and the local hotbar below has none. The local one wins as a whole,
  // so the bind must end up cleared and not merged.
  save->world.hotbarHealthPotionItemId = 1004;
  auto w = hotbars->saveSnapshot(save->id, {{1, 2, 3}});  // no potion binds
  ex.runUntilIdle();
  auto started = session->start(save);
  ex.runUntilIdle();
  started.get();
  EXPECT_TRUE(session->hotbarLoaded());
  EXPECT_EQ(save->world.hotbarHealthPotionItemId, std::nullopt);
  auto saves = stored();
  ASSERT_EQ(saves.size(), 1u);
  // The three stored slots are filled up to the bar's ten.
  EXPECT_EQ(saves[0].world.hotbarItemIds.size(), 10u);
  EXPECT_EQ(saves[0].world.hotbarItemIds[2], 3);
  EXPECT_EQ(hotbars->activeCharacterId, save->id);
}

// With a server character the world owns the progress. While it is out of reach only the hotbar,
// which is local to this device, is written.
TEST_F(SaveSessionTest, WorldPlayWhileDisconnectedWritesOnlyTheHotbar) {
  marker.begin("chr-9");
  auto save = newSave();
  save->id = "chr-9";
  session->startRemote(save);
  world.connected = false;
  auto f = session->persist();
  ex.runUntilIdle();
  f.get();
  EXPECT_TRUE(prefs->containsKey(HotbarLocalStore::keyFor("chr-9")));
  EXPECT_FALSE(prefs->containsKey(SaveRepository::kIndexKey));
  EXPECT_TRUE(world.sent.empty());
  EXPECT_EQ(world.checkpoints, 0);
}

TEST_F(SaveSessionTest, ConnectedWorldPlaySendsHotbarThenLookAndWaitsAtMostTwoSeconds) {
  marker.begin("chr-9");
  auto save = newSave();
  save->id = "chr-9";
  session->startRemote(save);
  auto f = session->persist();
  // Runs what is due now and leaves the clock alone, so the calls to advanceMs below measure the
  // wait exactly.
  ex.runReady();
  ASSERT_EQ(world.sent.size(), 2u);
  EXPECT_EQ(world.sent[0]->kind(), SimIntentKind::setHotbar);
  EXPECT_EQ(world.sent[1]->kind(), SimIntentKind::setAppearance);
  EXPECT_TRUE(static_cast<const SetHotbarIntent&>(*world.sent[0]).includesPotionBinds);
  EXPECT_EQ(world.checkpoints, 1);
  // The checkpoint is never answered in this part. At 1999 ms persist still waits, and at 2000 ms
  // it settles without an error, so a silent server cannot hold up the caller.
  ex.advanceMs(1999);
  EXPECT_FALSE(f.isReady());
  ex.advanceMs(1);
  ex.runReady();
  EXPECT_TRUE(f.isReady());
  EXPECT_FALSE(f.hasError());

  world.actor.clear();  // no actor yet: no intents, the checkpoint all the same
  auto g = session->persist();
  // Completed while the second persist is pending, so that one settles by the answer and not by
  // the time limit.
  world.checkpoint.complete();
  ex.runUntilIdle();
  EXPECT_TRUE(g.isReady());
  // Still two intents, both from the first persist, while the checkpoint count has gone from one
  // to two.
  EXPECT_EQ(world.sent.size(), 2u);
  EXPECT_EQ(world.checkpoints, 2);
}

TEST_F(SaveSessionTest, GivenLookWinsOverTheCapturedOne) {
  auto save = newSave();
  session->startRemote(save);
  CharacterPieceAppearance lady;
  lady.bodyId = lady.faceId = lady.hairId = "lady";
  auto f = session->persist(lady);
  ex.runUntilIdle();
  f.get();
  // The look passed in is put into the shared save itself, and the sprite id is derived from it,
  // so the two cannot disagree.
  EXPECT_EQ(save->appearance, lady);
  EXPECT_EQ(save->spriteId, lady.spriteId());
}

TEST_F(SaveSessionTest, CaptureBeforeTheWorldBindsKeepsThePreviousState) {
  auto save = newSave();
  save->world.gold = 42;
  session->startRemote(save);
  // snapshot() now throws. The session must catch that, keep the world state it already has and
  // still write the save: 42 gold, and not the live character's 500.
  character.bound = false;
  auto f = session->persist();
  ex.runUntilIdle();
  f.get();
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].world.gold, 42);
}

TEST_F(SaveSessionTest, PlayTimeCountsWholeSeconds) {
  auto save = newSave();
  save->world.playTimeSeconds = 100;
  session->startRemote(save);
  EXPECT_EQ(session->currentPlayTimeSeconds(), 100);
  ex.advanceMs(59'900);
  // 59.9 seconds count as 59, which with the stored 100 gives 159. The fraction is not lost:
  // another 100 ms make a full 60 and the result is 160.
  EXPECT_EQ(session->currentPlayTimeSeconds(), 159);
  ex.advanceMs(100);
  EXPECT_EQ(session->currentPlayTimeSeconds(), 160);
}

TEST_F(SaveSessionTest, ClearEndsTheSessionButNotTheMarker) {
  marker.begin("chr-9");
  session->startRemote(newSave());
  session->clear();
  EXPECT_FALSE(session->save());
  EXPECT_FALSE(hotbars->activeCharacterId);
  // The marker belongs to the caller and outlasts the session, so ending the session does not end
  // the server play it stands for.
  EXPECT_EQ(marker.characterId(), "chr-9");
}

TEST_F(SaveSessionTest, ItemsWithNoPlaceLeftGoToTheSoloStash) {
  auto save = newSave();
  session->startRemote(save);
  // The fake restores the plan but hands this item back, as a character with no room for it would.
  character.refuse = {item(8700, 1)};
  session->applyToCharacter();
  ASSERT_TRUE(character.restored);
  ASSERT_TRUE(save->world.soloStash);
  // The new save had no stash, so one is made for the item, which lands in the first slot of the
  // first tab.
  const auto& slots = save->world.soloStash->object.object().at("tabs").as_array()[0].at("slots").as_array();
  EXPECT_EQ(slots[0].at("itemClassId"), 8700);
  // An item that found a place in the stash must not also stay on the unplaced list, or it would
  // exist twice.
  EXPECT_TRUE(session->unplacedItems.empty());
}

}  // namespace save_session_test
