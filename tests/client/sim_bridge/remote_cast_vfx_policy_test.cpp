/*
 * Checks when a client draws effects for casts and shots reported by the authority, given the
 * acting player and the local one. The policy keeps state: once a player's own relayed effects are
 * noted, the authority's events for that player draw nothing, which avoids showing them twice. The
 * order of calls therefore matters, and each test asks its positive questions about p2 before
 * noting p2.
 */
#include <gtest/gtest.h>

#include "components/game/creatures/remote_cast_vfx_policy.h"

namespace vorthune {
namespace {

SpellCastEvent cast(std::string actor, int64_t spellId = 1, bool accepted = true, bool buffActive = false) {
  SpellCastEvent e;
  e.actorId = std::move(actor);
  e.spellId = spellId;
  e.accepted = accepted;
  e.buffActive = buffActive;
  return e;
}

TEST(RemoteCastVfxPolicy, DrawsARemoteCastUntilThatPlayerRelaysItsOwnEffects) {
  RemoteCastVfxPolicy p;
  EXPECT_TRUE(p.drawsFromAuthority(cast("p2"), "p1"));
  EXPECT_FALSE(p.drawsFromAuthority(cast("p1"), "p1"));   // our own
  EXPECT_FALSE(p.drawsFromAuthority(cast(""), "p1"));
  EXPECT_FALSE(p.drawsFromAuthority(cast("p2", 1, false), "p1"));  // refused
  p.noteRelayedFx(std::string("p2"));
  // Empty and missing ids must be accepted as well.
  p.noteRelayedFx(std::string(""));
  p.noteRelayedFx(std::nullopt);
  EXPECT_FALSE(p.drawsFromAuthority(cast("p2"), "p1"));
  // A bot's casts always come from the authority, but a stealth spell that
  // ends its effect draws nothing, even for a bot.
  p.noteRelayedFx(std::string("vp-7"));
  EXPECT_TRUE(p.drawsFromAuthority(cast("vp-7"), "p1"));
  EXPECT_FALSE(p.drawsFromAuthority(cast("vp-7", 9032, true, false), "p1"));
  EXPECT_TRUE(p.drawsFromAuthority(cast("vp-7", 9032, true, true), "p1"));
}

TEST(RemoteCastVfxPolicy, AShotDrawsAnArrowOrTheWandOfItsElement) {
  RemoteCastVfxPolicy p;
  EntityDamagedEvent hit;
  hit.sourceActorId = "p2";
  hit.element = "ice";
  struct Case {
    std::optional<std::string> shot;
    std::optional<std::string> kind;
  };
  // With the element fixed at ice, "wand" gives "wand_ice" while "ranged" stays a plain "arrow".
  for (const Case& c : {Case{"ranged", "arrow"}, Case{"wand", "wand_ice"}, Case{"melee", std::nullopt},
                        Case{std::nullopt, std::nullopt}}) {
    hit.shotKind = c.shot;
    EXPECT_EQ(p.authorityShotFxKind(hit, "p1"), c.kind);
  }
  // The loop left shotKind empty, which alone would yield nullopt and make the two checks below
  // meaningless.
  hit.shotKind = "ranged";
  EXPECT_EQ(p.authorityShotFxKind(hit, "p2"), std::nullopt);  // our own shot
  p.noteRelayedFx(std::string("p2"));
  EXPECT_EQ(p.authorityShotFxKind(hit, "p1"), std::nullopt);
}

}  // namespace
}  // namespace vorthune
