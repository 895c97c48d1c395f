// The hero's own events reach it through the same rows whether this world's
// simulation answered or a world server did: each one, applied once by a
// solo bridge and once by a connected one, leaves the same trace. A row that
// gains an "offline only" branch for the hero shows here as a difference.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/items/item.h"
#include "components/game/items/item_factory.h"
#include "sim/protocol/events.h"

namespace vorthune::bridge_test {
namespace {

// What the rows hand the hero's spell layer and cards, in order.
struct TraceUi : BridgeUi {
  std::vector<std::string>* trace = nullptr;
  void note(const std::string& line) { trace->push_back(line); }
  void applyLocalCast(const SpellCastEvent& e) override { note("cast " + std::to_string(e.spellId) + " accepted"); }
  void applyLocalCastRejected(const SpellCastEvent& e) override {
    note("cast " + std::to_string(e.spellId) + " refused " + e.reason);
  }
  void applyFinalTrapCast(const SpellCastEvent& e) override { note("trap " + std::to_string(e.spellId)); }
  void applyAllSpellCooldown(double s) override { note("all cooldown " + CrowdControlLog::num(s)); }
  void resetSpellCooldowns() override { note("cooldowns reset"); }
  void presentRebirth(const SimEvent&) override { note("rebirth shown"); }
  void showClassUnlock(const std::string& id) override { note("class card " + id); }
};

struct TraceCharacter : FakeCharacter {
  std::vector<std::string>* trace = nullptr;
  std::optional<std::string> hunterClass;
  int64_t shieldPoints = 0;
  std::optional<std::string> hunterClassId() const override { return hunterClass; }
  void applyHunterClass(const std::string& id) override { hunterClass = id; }
  void setShieldPoints(int64_t s) override { shieldPoints = s; }
  void setRebirths(int64_t n) override { trace->push_back("rebirths " + std::to_string(n)); }
};

// One bridge, solo or connected to a world that named the hero "me".
struct ModeRig {
  std::vector<std::string> trace;
  TraceCharacter character;
  FakeCreatures creatures;
  FakeShownMap map;
  FakeSession session;
  FakeHud hud;
  TraceUi ui;
  std::unique_ptr<GameWorldSimBridge> bridge;

  explicit ModeRig(bool online) {
    character.trace = &trace;
    ui.trace = &trace;
    if (online) {
      session.authority = false;
      session.isConnectedFlag = true;
      session.id = "me";
    }
    character.hp = 40;
    character.mp = 10;
    character.bag.addItem(ItemFactory::create(288, false, {.count = 3}));
    GameWorldSimBridge::Ports p;
    p.character = &character;
    p.creatures = &creatures;
    p.shownMap = &map;
    p.session = &session;
    p.hud = &hud;
    p.ui = &ui;
    map.floor = [] { return int64_t(200); };
    map.travelled = [this](int64_t f, int64_t x, int64_t y) {
      trace.push_back("floor " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    bridge = std::make_unique<GameWorldSimBridge>(p, 7);
  }
  std::string me() const { return session.isConnectedFlag ? "me" : "local"; }
  // The trace of one event, with the hero's state after it.
  std::string run(const std::function<SimEventPtr(const std::string&)>& make) {
    potionCooldown().remaining = 0;
    bridge->applyEvents({make(me())});
    return state();
  }
  std::string state() const {
    std::string out;
    for (const std::string& l : trace) out += l + "; ";
    out += "hp " + std::to_string(character.hp) + "/" + std::to_string(character.maxHp) + " mana " +
           std::to_string(character.mp) + "/" + std::to_string(character.maxMp) + " shield " +
           std::to_string(character.shieldPoints) + " class " + character.hunterClass.value_or("-") + " potions " +
           std::to_string(character.bag.items.empty() ? 0 : character.bag.items.front()->count()) + " potion cooldown " +
           CrowdControlLog::num(potionCooldown().remaining);
    return out;
  }
};

TEST(BridgeBothModes, EachOfTheHerosOwnEventsLeavesTheSameTraceSoloAndOnline) {
  struct Case {
    const char* name;
    std::function<SimEventPtr(const std::string&)> make;
  };
  const std::vector<Case> cases = {
      {"an accepted cast",
       [](const std::string& me) {
         return ev(SpellCastEvent{.actorId = me, .spellId = 9049, .accepted = true, .mana = 4, .maxMana = 60, .hp = 35,
                                  .toTileX = 12, .toTileY = 9});
       }},
      {"a refused cast",
       [](const std::string& me) {
         return ev(SpellCastEvent{.actorId = me, .spellId = 9049, .accepted = false, .reason = "no_mana", .mana = 3});
       }},
      {"a potion",
       [](const std::string& me) {
         return ev(ActorHealedEvent{.actorId = me, .hp = 90, .maxHp = 100, .itemClassId = 288});
       }},
      {"a spell heal with mana",
       [](const std::string& me) {
         return ev(ActorHealedEvent{.actorId = me, .hp = 70, .maxHp = 100, .mana = 30, .spellId = 9011});
       }},
      {"a shield", [](const std::string& me) { return ev(ActorShieldEvent{.actorId = me, .shield = 25, .maxHp = 100}); }},
      {"a cooldown reset", [](const std::string& me) { return ev(SpellCooldownsResetEvent{.actorId = me}); }},
      {"a first class",
       [](const std::string& me) { return ev(HunterClassAssignedEvent{.actorId = me, .hunterClassId = "archer"}); }},
      {"a rebirth", [](const std::string& me) { return ev(ReincarnationEvent{.actorId = me, .rebirths = 2}); }},
      // An arena defeat: the hero stands up on the heights, not on the arena floor.
      {"a revival on another floor",
       [](const std::string& me) {
         return ev(ActorRevivedEvent{.actorId = me, .hp = 100, .maxHp = 100, .floorId = 101, .tileX = 101,
                                     .tileY = 107});
       }},
  };
  for (const Case& c : cases) {
    ModeRig solo(false), online(true);
    const std::string offline = solo.run(c.make);
    EXPECT_EQ(online.run(c.make), offline) << c.name;
    EXPECT_NE(offline, ModeRig(false).state()) << c.name << " changed nothing at all";
  }
  potionCooldown().remaining = 0;
}

// The answers the table's trace holds, spelled out once.
TEST(BridgeBothModes, APotionIsUsedAndCooledAndARefusalShowsOnline) {
  ModeRig r(true);
  const int64_t carried = r.character.bag.items.front()->count();
  const std::string potion = r.run([](const std::string& me) {
    return ev(ActorHealedEvent{.actorId = me, .hp = 90, .maxHp = 100, .itemClassId = 288});
  });
  EXPECT_NE(potion.find("hp 90/100"), std::string::npos) << potion;
  EXPECT_NE(potion.find("potions " + std::to_string(carried - 1) + " potion cooldown 2"), std::string::npos) << potion;
  EXPECT_TRUE(r.hud.sounds.empty()) << "online the replication sounds the batch, whole";
  r.trace.clear();
  const std::string refused = r.run([](const std::string& me) {
    return ev(SpellCastEvent{.actorId = me, .spellId = 9049, .accepted = false, .reason = "no_mana", .mana = 3});
  });
  EXPECT_NE(refused.find("cast 9049 refused no_mana"), std::string::npos) << refused;
  EXPECT_NE(refused.find("mana 3/50"), std::string::npos) << refused;
  potionCooldown().remaining = 0;
}

// Online the hero's travel is the server's answer: the client follows it
// with its cooldown; solo the world moved the hero itself. Another player's
// travel and casts never move or touch the hero in either mode.
TEST(BridgeBothModes, OnlineTheHeroFollowsItsOwnTravelAndNotAnotherPlayers) {
  ModeRig online(true), solo(false);
  const auto travel = [](const std::string& me) {
    return ev(TravelEvent{.actorId = me, .floorId = 300, .toX = 104, .toY = 103, .spellCooldownSeconds = 1.5});
  };
  EXPECT_EQ(online.run(travel).substr(0, 33), "all cooldown 1.5; floor 300 104,1");
  EXPECT_EQ(solo.run(travel).substr(0, 19), "all cooldown 1.5; h");
  ModeRig other(true);
  const std::string trace = other.run([](const std::string&) {
    return ev(TravelEvent{.actorId = "them", .floorId = 300, .toX = 1, .toY = 1, .spellCooldownSeconds = 9});
  });
  EXPECT_EQ(trace.find("floor"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("cooldown 9"), std::string::npos) << trace;
  other.trace.clear();
  const std::string cast = other.run([](const std::string&) {
    return ev(SpellCastEvent{.actorId = "them", .spellId = 9049, .accepted = false, .reason = "no_mana", .mana = 0});
  });
  EXPECT_EQ(cast.find("cast"), std::string::npos) << cast;
  EXPECT_NE(cast.find("mana 10/50"), std::string::npos) << cast;
}

}  // namespace
}  // namespace vorthune::bridge_test
