// Combat rules as the world server's shard composes its world step: a
// player's potion, refused during an arena match and drunk after it.
#include <algorithm>
#include <memory>

#include "imports/item_balance.h"
#include "net/server/shard_fixture.h"
#include "sim/quests/arena_match.h"

namespace shard_combat_rules_test {

using namespace shard_fixture;

using ShardCombatRules = ShardFixture;

constexpr int64_t kManaPotion = 7301;

// The same drink is tried twice on one actor, with only the match registrations removed in
// between, so the differing outcome comes from the match.
TEST_F(ShardCombatRules, APotionWaitsForTheEndOfAnArenaMatch) {
  ItemBalanceEntry row;
  row.id = kManaPotion;
  row.kind = ItemKind::healing;
  row.healMana = 1000;
  ItemBalanceData::byId().set(kManaPotion, row);
  // The balance row lives behind a static accessor and would outlast this test, so a destructor
  // erases it. That also covers a failed ASSERT, which returns early.
  struct Reset {
    ~Reset() { ItemBalanceData::byId().erase(kManaPotion); }
  } reset;
  Client a = join("a");
  Client b = join("b");
  HeadlessActor* hero = actor("a");
  ASSERT_TRUE(hero && actor("b"));
  hero->mana = 0;
  hero->inventory.push_back(HeadlessInventoryEntry{});
  hero->inventory.back().itemClassId = kManaPotion;
  hero->inventory.back().count = 2;
  auto match = std::make_shared<ArenaMatchRecord>();
  match->playerIds = {hero->id};
  match->botIds = {actor("b")->id};  // the other side, still standing
  // Both actors are registered under the same record, so each side's lookup finds one shared
  // match.
  shard->world().arenaMatches.set(hero->id, match);
  shard->world().arenaMatches.set(actor("b")->id, match);
  // Clearing the inbox first makes the count cover this try alone. With two potions held, the
  // refused try returns 0 and leaves 2, the second returns 1 and leaves 1.
  auto drink = [&] {
    a.inbox->clear();
    a.send(intent({{"type", "use_healing_item"}, {"itemClassId", kManaPotion}}));
    ex.runUntilIdle();
    tick();
    const std::vector<std::string> types = a.inbox->eventTypes();
    return std::count(types.begin(), types.end(), "actor_healed");
  };
  EXPECT_EQ(drink(), 0) << "no potion during the match";
  EXPECT_EQ(actor("a")->inventory.back().count, 2);
  EXPECT_EQ(actor("a")->mana, 0);
  // The match is still unsettled here, so the refusal came while it was running; clearing the
  // registry ends it for the second try.
  ASSERT_FALSE(match->settled);
  shard->world().arenaMatches.clear();
  EXPECT_EQ(drink(), 1);
  EXPECT_EQ(actor("a")->inventory.back().count, 1);
  EXPECT_GT(actor("a")->mana, 0);
}

}  // namespace shard_combat_rules_test
