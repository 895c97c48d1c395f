// The co-op host's world keeps its ground and its parties with the sheets
// in its file, as the world server does: rubies a player drops and another
// picks up are, at every point a host may die, in exactly one place once the
// world is opened again (the ground or a bag), never in none and never in
// two; a party forms again as its members come back, after a host that died
// or stopped, and one left before stays gone.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>

#include "net/server/coop_world_fixture.h"
#include "net/server/coop_world_host.h"
#include "net/server/shard_fixture.h"
#include "net/world_server/item_holdings.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/world/headless_dungeon_state.h"

namespace coop_kept_ground_test {

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace vorthune;
using shard_fixture::Inbox;

constexpr int64_t kRuby = 8505;  // rubies stack
// The stack's instance id is given in ann's sheet and named again by the drop intent, so both must
// use this one constant.
const std::string kRubies = "itm_" + std::string(32, '5');

// Sums bags and ground into one total, so a drop or pickup leaves it unchanged, while a lost or
// doubled pile shifts it. A currency pile counts as gold, the rest as pieces under their class.
test::ItemHoldings liveHoldings(HeadlessDungeonState& world) {
  test::ItemHoldings h;
  for (const auto& [id, a] : world.actors) {
    h.gold += a.gold;
    for (const auto& e : a.inventory) h.pieces[e.itemClassId] += e.count;
  }
  for (const auto& [key, p] : world.groundLoot.records()) {
    if (p.isCurrency) h.gold += p.gold;
    else h.pieces[p.itemClassId] += p.count;
  }
  return h;
}

class CoopKeptGroundTest : public items::test::ItemCatalogueTest {
 protected:
  engine::VirtualExecutor ex;
  fs::path dir;
  std::string file;
  std::unique_ptr<CoopWorldHost> host;
  // Keyed by the short id, "ann" or "bob"; joining again under the same id replaces the link.
  std::map<std::string, std::shared_ptr<CoopClientLink>> links;
  std::vector<std::shared_ptr<Inbox>> inboxes;

  void SetUp() override {
    ItemCatalogueTest::SetUp();
    char pattern[] = "/tmp/vorthune-coop-ground-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    file = (dir / "world.sqlite").string();
  }
  // The stop is for a test that ended early, since a failed ASSERT returns before kill(). Pending
  // work runs before links and host go, and the directory is removed last, once no host is using
  // the file.
  void TearDown() override {
    if (host && host->running()) {
      auto stopped = host->stop();
      ex.runUntilIdle();
    }
    links.clear();
    host.reset();
    fs::remove_all(dir);
    ItemCatalogueTest::TearDown();
  }
  // Each call builds a new host over the same file, so a second open() in a test starts from what
  // the first host left there.
  void open() {
    host = std::make_unique<CoopWorldHost>(coop_world_fixture::smallWorld(), nullptr, WorldRates::defaults(),
                                           CoopWorldHost::Options{.sheetFile = file});
    host->start();
  }
  // The host dies once idle: nothing more is written.
  void kill() {
    // Lets queued work finish before the host is destroyed. stop() is not called here, so a case
    // that wants an orderly end must call it first.
    ex.runUntilIdle();
    links.clear();
    host.reset();
  }
  // ann (the host) brings the rubies, bob stands beside her.
  void join(const std::string& owner, const std::string& id, bool resume) {
    bj::object sheet = coop_world_fixture::guestSheet();
    // Both stand on the sheet's row 107, one column apart, so bob is next to the tile where ann
    // drops her pile.
    sheet["gridX"] = id == "ann" ? 101 : 102;
    if (id == "ann")
      sheet["inventory"] = bj::array{bj::object{{"itemClassId", kRuby}, {"count", 3}, {"itemInstanceId", kRubies}}};
    // On a resume ann's sheet still lists three rubies. The counts expected after reopening, none
    // in her bag, therefore hold only if the kept sheet wins over the one passed here.
    auto reg = host->registerCharacter(id, "Name " + id, owner, sheet, resume);
    inboxes.push_back(std::make_shared<Inbox>());
    auto link = host->connect([] {}, owner, Inbox::senderTo(inboxes.back()));
    link->receive(bj::object{{"t", "sim_hello"},
                             {"clientSimVersion", 1},
                             {"token", reg.token},
                             {"characterId", id},
                             {"clientPlatform", "linux"}});
    ex.runUntilIdle();
    link->receive(bj::object{{"t", "sim_ready"}});
    ex.runUntilIdle();
    links[id] = link;
  }
  void intent(const std::string& id, bj::object i) {
    // Queues the intent, runs one shard tick and drains the executor again, so the caller sees the
    // finished result. The id must have joined, as at() throws otherwise.
    links.at(id)->receive(bj::object{{"t", "sim_intent"}, {"intent", std::move(i)}});
    ex.runUntilIdle();
    host->server().tickActiveShards(0.05);
    ex.runUntilIdle();
  }
  // Belongs to the current host: fetch it again after kill() and open() and keep no reference
  // across them.
  HeadlessDungeonState& world() { return host->server().shard()->world(); }
};

TEST_F(CoopKeptGroundTest, AHostThatDiesKeepsEveryRubyOnce) {
  // Three rubies from ann, and 10 gold because each of the two sheets brings 5.
  const test::ItemHoldings all{{{kRuby, 3}}, 10};
  const struct {
    const char* when;
    bool pickedUp;
    int64_t onGround, withAnn, withBob;
  } cases[] = {{"after the drop", false, 3, 0, 0}, {"after the pickup", true, 0, 0, 3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.when);
    // Every case starts with an empty directory, or the file of the case before would supply its
    // characters and ground.
    fs::remove_all(dir);
    fs::create_directories(dir);
    open();
    join("local", "ann", false);
    join("guest-1", "bob", false);
    ASSERT_EQ(liveHoldings(world()), all);
    intent("ann", {{"type", "drop_item"}, {"inventoryIndex", 0}, {"itemClassId", kRuby}, {"count", 3},
                   {"itemInstanceId", kRubies}});
    ASSERT_EQ(world().groundLoot.length(), 1u);
    if (k.pickedUp) {
      // Key and tile are read while the intent is being built, before the pickup takes the pile
      // off the ground.
      const auto& [key, pile] = *world().groundLoot.records().begin();
      intent("bob", {{"type", "pickup_loot"}, {"tileX", pile.tileX}, {"tileY", pile.tileY}, {"lootKey", key}});
      ASSERT_EQ(world().groundLoot.length(), 0u);
    }
    kill();

    open();
    join("local", "ann", true);
    join("guest-1", "bob", true);
    // The total catches a ruby lost or doubled; the three counts after it catch one that is in the
    // wrong place.
    EXPECT_EQ(liveHoldings(world()), all);
    int64_t onGround = 0;
    for (const auto& [key, pile] : world().groundLoot.records()) onGround += pile.count;
    EXPECT_EQ(onGround, k.onGround);
    auto held = [&](const std::string& id) {
      int64_t n = 0;
      for (const auto& e : world().actorState("chr-" + id)->inventory) n += e.itemClassId == kRuby ? e.count : 0;
      return n;
    };
    EXPECT_EQ(held("ann"), k.withAnn);
    EXPECT_EQ(held("bob"), k.withBob);
    kill();
  }
}

TEST_F(CoopKeptGroundTest, APartyFindsItselfAgainWhenTheWorldOpensAgain) {
  const struct {
    const char* how;
    bool left, stopped;
    std::vector<std::string> party;  // the leader first
  } cases[] = {{"the host died", false, false, {"chr-ann", "chr-bob"}},
               {"the host stopped", false, true, {"chr-ann", "chr-bob"}},
               {"bob left, then the host died", true, false, {}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.how);
    fs::remove_all(dir);
    fs::create_directories(dir);
    open();
    join("local", "ann", false);
    join("guest-1", "bob", false);
    intent("ann", {{"type", "invite_party"}, {"targetActorId", "chr-bob"}});
    intent("bob", {{"type", "accept_party_invite"}});
    ASSERT_EQ(host->server().shard()->harness().worldStep().liveParties().size(), 1u);
    if (k.left) intent("bob", {{"type", "leave_party"}});
    if (k.stopped) {
      auto stopped = host->stop();
      ex.runUntilIdle();
      // stop() must have completed by the time the executor is idle, otherwise this case would
      // only repeat the one where the host died.
      ASSERT_TRUE(stopped.isReady());
    }
    kill();

    open();
    // Bob comes back before ann, so her place as leader has to come from what was kept and not
    // from who joined first.
    join("guest-1", "bob", true);
    join("local", "ann", true);
    std::vector<std::string> party;
    for (const Party& p : host->server().shard()->harness().worldStep().liveParties()) {
      // All parties go into one list, leader first, so the comparison also covers their number: a
      // second copy of the party would give four entries, and no party gives an empty list.
      party.push_back(p.leaderActorId);
      for (const auto& m : p.memberActorIds)
        if (m != p.leaderActorId) party.push_back(m);
    }
    EXPECT_EQ(party, k.party);
    kill();
  }
}

}  // namespace coop_kept_ground_test
