/*
 * Builds a small ready world for each test and sends quest intents through it. The accept,
 * turn-in, cancel and kill helpers each ask a fresh QuestAuthority for events, then apply those
 * events to the world before returning them, so a test can check both the events and the state
 * they left. The constructor loads no quests, so a test loads its own catalogue before accepting
 * one. The catalogue, the creature table and the season clock are static, and the destructor
 * resets them for the next test.
 */
#pragma once
// A city floor with the NPC roster registered, a small item and creature
// table, and one player beside Zezavu with an open grant: enough world for
// the quest rules to accept, credit and reward.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "core/cached_floor_map.h"
#include "sim/quests/npc_authority.h"
#include "sim/npcs/seasonal_events.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/quest_authority.h"
#include "sim/quests/quest_catalog.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/headless_event_applier.h"

namespace vorthune::test {

struct QuestWorldFixture : ::testing::Test {
  // These ids must match the ones in the item and creature tables the constructor loads; changing
  // one side alone leaves tests naming things the tables lack.
  static constexpr int64_t kSword = 9001, kPotion = 9002, kTail = 9003, kRelic = 9004, kPattern = 9005;
  static constexpr int64_t kRat = 5, kBat = 6;

  QuestWorldFixture() {
    // A fixed clock gives whatever depends on the season the same answer on each run.
    SeasonalEvents::setClock([] { return codec::WireTime::fromEpochMs(1'780'000'000'000); });
    ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items": [
      {"id": 9001, "name": "Test Sword", "kind": "weapon"},
      {"id": 9002, "name": "Small Potion", "kind": "healing", "healHp": 50},
      {"id": 9003, "name": "Rat Tail", "kind": "generic", "stackSize": 100},
      {"id": 9004, "name": "Old Relic", "kind": "generic"},
      {"id": 9005, "name": "Sword Pattern", "kind": "generic"}]})"));
    CreatureBalanceData::loadFromDecoded(boost::json::parse(
        R"({"creatures": [{"id": 5, "class_name": "rat_scavenger", "hp": 20}, {"id": 6, "class_name": "cave_bat", "hp": 20}]})"));
    LayerMap layers{{"obstacles", LayerMatrix(130, 120)}};
    EXPECT_TRUE(w.ensureFloorMap(100, CachedFloorMap(130, 120, layers), {}, &table));
    NpcAuthority::ensureCatalogRegistered(w);
    // Actor positions are in pixels, 16 to a tile, so this is tile 99, 96.
    w.addActor(HeadlessActor("p", 100, 99 * 16, 96 * 16));
    // The grant comes last because it looks up the player, who has to be in the world by then.
    grant("zezavu");
  }
  ~QuestWorldFixture() override {
    QuestCatalog::clear();
    CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures": []})"));
    SeasonalEvents::setClock(nullptr);
  }
  static void quests(const char* json) { QuestCatalog::loadFromJsonString(json); }
  HeadlessActor& player() { return *w.actorState("p"); }
  // Sets the full time rather than adding to it, so a repeated call only starts the grant afresh.
  void grant(const std::string& npc) { player().npcAccessRemaining.set(npc, NpcAuthority::kGrantSeconds); }
  // Made anew for each call, so whatever must last from one intent to the next has to live in the
  // world.
  QuestAuthority authority() { return QuestAuthority(w.questAuthorityPorts(), &w, rng); }

  SimEvents accept(const std::string& id, bool waived = false) {
    AcceptQuestIntent i;
    i.actorId = "p";
    i.questId = id;
    return keep(authority().applyAcceptQuest(i, waived));
  }
  SimEvents turnIn(const std::string& id) {
    TurnInQuestIntent i;
    i.actorId = "p";
    i.questId = id;
    return keep(authority().applyTurnInQuest(i));
  }
  SimEvents cancel(const std::string& id) {
    CancelQuestIntent i;
    i.actorId = "p";
    i.questId = id;
    return keep(authority().applyCancelQuest(i));
  }
  SimEvents kill(int64_t sprite, std::optional<std::string> pocket = std::nullopt) {
    return keep(authority().noteKill("p", sprite, pocket));
  }
  // The events reach the world as the step's applier would bring them.
  SimEvents keep(SimEvents events) {
    // Applied before the caller sees the events, so entry and inLog read the state after them.
    HeadlessEventApplier(w).apply(events);
    return events;
  }
  // A quest not in the log reads as a default entry; inLog tells the two cases apart.
  QuestProgress entry(const std::string& id) {
    const QuestProgressEntry* e = w.questProgress("p", id);
    return e ? QuestProgress::fromJson(e->object()) : QuestProgress{};
  }
  bool inLog(const std::string& id) { return w.questProgress("p", id) != nullptr; }
  // Gives the reason of the first rejection, or an empty text when the events hold none.
  static std::string refusal(const SimEvents& events) {
    for (const SimEventPtr& e : events)
      if (auto r = eventAs<QuestTurnInRejectedEvent>(e)) return r->reason;
    return "";
  }
  // Picks out the events of one type in their order; eventAs gives null for the others.
  template <class T>
  static std::vector<std::shared_ptr<const T>> only(const SimEvents& events) {
    std::vector<std::shared_ptr<const T>> out;
    for (const SimEventPtr& e : events)
      if (auto t = eventAs<T>(e)) out.push_back(t);
    return out;
  }
  // Puts rows straight into the bag without any event. Three rows get the instance ids itm_fill0
  // to itm_fill2, and zero or fewer rows add nothing.
  void fillBag(int64_t rows, int64_t classId = kRelic) {
    for (int64_t i = 0; i < rows; ++i) {
      HeadlessInventoryEntry row;
      row.itemClassId = classId;
      row.itemInstanceId = "itm_fill" + std::to_string(i);
      player().inventory.push_back(row);
    }
  }

  // Declared before the world and so destroyed after it, which keeps the pointer passed to
  // ensureFloorMap valid for the world's whole life.
  TileCollision table;
  HeadlessDungeonState w;
  // The fixed seed makes random rolls repeat from run to run.
  Rng rng{7};
};

}  // namespace vorthune::test
