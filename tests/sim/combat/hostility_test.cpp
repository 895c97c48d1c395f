/*
 * Checks the hostility predicates on plain values, then drives a small HeadlessDungeonState
 * through the ways a target is remembered, timed out, cleared and refused. The second half is one
 * running story: the actors a and b, the spawn settings and the remembered target carry over from
 * block to block, so its steps cannot be reordered freely. A refusal shows only as a target that
 * stays unset, so the target has to be empty before each refusal is tried.
 */
#include <gtest/gtest.h>

#include "sim/combat/hostility.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace {

TEST(HostilityTest, ProtectionAndPlayerPairs) {
  EXPECT_TRUE(hostility::isProtected(true, false, 0));
  EXPECT_FALSE(hostility::isProtected(true, true, 0));  // a stair tile on protected ground
  // A third argument of 1 protects even though the first flag is off.
  EXPECT_TRUE(hostility::isProtected(false, false, 1));
  using hostility::PlayerPair;
  // The two rows with the same peaceful victim differ only in ignorePeaceful, which lifts that
  // shield. The sleeping victim may be hit without it, peaceful or not.
  struct Case {
    PlayerPair pair;
    bool ignorePeaceful;
    bool allowed;
  } cases[] = {
      {{.attackerPvpEnabled = true}, false, true},
      {{.attackerPvpEnabled = false}, false, false},
      {{.victimPeacefullyProtected = true, .attackerPvpEnabled = true}, false, false},
      {{.victimPeacefullyProtected = true, .attackerPvpEnabled = true}, true, true},
      {{.victimAsleepInAutoHunt = true, .victimPeacefullyProtected = true}, false, true},
      {{.victimProtected = true, .attackerPvpEnabled = true}, false, false},
      {{.attackerProtected = true, .attackerPvpEnabled = true}, false, false},
      {{.sameActor = true, .attackerPvpEnabled = true}, false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(hostility::actorVsActorHostileAllowed(c.pair, c.ignorePeaceful), c.allowed);
  // Tapping the held target again lets go of it; tapping another replaces it.
  EXPECT_EQ(hostility::targetAfterTap<int>(3, 3), std::nullopt);
  EXPECT_EQ(hostility::targetAfterTap<int>(3, 4), 4);
  EXPECT_EQ(hostility::targetAfterTap<int>(std::nullopt, 4), 4);
}

TEST(TargetMemoryTest, RememberedForFiveSecondsUnlessASummonHoldsIt) {
  HeadlessDungeonState w;
  w.addActor(HeadlessActor("a", 100, 0, 0));
  w.addActor(HeadlessActor("b", 100, 32, 0));
  w.actorState("a")->pvpEnabled = true;
  // b fought lately: no peaceful standing shields it.
  w.actorState("b")->lastPlayerAttackAt = codec::WireTime::fromEpochMs(w.utcNowMs());
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = 100;
  s.tileX = 4;
  const int64_t m = w.spawnMonster(s);
  w.rememberActorTarget("a", "b");
  EXPECT_EQ(w.actorState("a")->targetActorId, "b");
  w.rememberMonsterTarget("a", m);
  EXPECT_EQ(w.actorState("a")->targetEntityId, m);
  EXPECT_FALSE(w.actorState("a")->targetActorId);
  // No time passes, so the memory is still whole; the 5 seconds below use it up and take the
  // target with it.
  w.tickTargets(0);
  EXPECT_EQ(w.actorState("a")->targetMemorySeconds, 5);
  w.tickTargets(5);
  EXPECT_FALSE(w.actorState("a")->targetEntityId);
  // A talk NPC is never a target; a cleared selection zeroes the memory.
  s.tileX = 6;
  s.disposition.talkNpcId = "npc";
  w.rememberMonsterTarget("a", w.spawnMonster(s));
  EXPECT_FALSE(w.actorState("a")->targetEntityId);
  w.setSelectedMonsterTarget("a", m, std::nullopt);
  w.setSelectedMonsterTarget("a", std::nullopt, std::string());
  EXPECT_EQ(w.actorState("a")->targetMemorySeconds, 0);
  // An own summon is never a target.
  s.tileX = 8;
  // Replaces the whole disposition, so the NPC id set above is gone and ownership alone is left as
  // the reason to refuse.
  s.disposition = {std::string("a"), std::string("wolf"), std::nullopt};
  w.rememberMonsterTarget("a", w.spawnMonster(s));
  EXPECT_FALSE(w.actorState("a")->targetEntityId);
  // A selected player must pass the hostility rules: not oneself, not with
  // the switch off, not on another floor, not dead.
  struct Case {
    const char* what;
    std::string target;
    bool pvp;
    int64_t floorId, hp;
    bool kept;
  };
  const Case cases[] = {
      {"a hostile player", "b", true, 100, 100, true},     {"oneself", "a", true, 100, 100, false},
      {"the switch off", "b", false, 100, 100, false},    {"another floor", "b", true, 101, 100, false},
      {"a dead player", "b", true, 100, 0, false},
  };
  for (const Case& c : cases) {
    HeadlessActor& a = *w.actorState("a");
    HeadlessActor& b = *w.actorState("b");
    // The first row leaves b as the target. Without this reset, a refusal that left the old value
    // alone would look like a kept b in later rows.
    a.targetActorId.reset();
    a.pvpEnabled = c.pvp;
    b.floorId = c.floorId;
    b.hp = c.hp;
    w.setSelectedMonsterTarget("a", std::nullopt, c.target);
    EXPECT_EQ(w.actorState("a")->targetActorId == std::optional<std::string>(c.target), c.kept) << c.what;
  }
}

}  // namespace
