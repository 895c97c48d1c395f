// The hero as the spell layer sees it: its toggles are the hero's own
// switches, and its loadout is its class's tree over its points.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "client/spells/spell_ui_recorder.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "net/client/net_spell_fx.h"
#include "core/spell_ids.h"
#include "sim/progression/skill_loadout.h"

using namespace vorthune;
using namespace vorthune::hero_test;

TEST(CharacterSpellsPort, EachToggleSwitchesItsOwnFlagOnTheHeroAndNoOther) {
  struct Case {
    int64_t spellId;
    bool Character::*flag;
  };
  const Case cases[] = {
      {spell_ids::kMagicShield, &Character::magicShieldActive},
      {spell_ids::kStalk, &Character::stalkActive},
      {spell_ids::kDenyDeath, &Character::denyDeathActive},
      {spell_ids::kPerseverance, &Character::perseveranceActive},
      {spell_ids::kStoneSkin, &Character::stoneSkinActive},
      {spell_ids::kExtraction, &Character::extractionActive},
      {spell_ids::kDoubleHit, &Character::doubleHitActive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spellId);
    HeroRig rig;
    SpellUiRecorder ui;
    CharacterSpells spells(*rig.hero, ui);
    EXPECT_FALSE(spells.toggleActive(c.spellId));
    spells.applyToggle(c.spellId);
    EXPECT_TRUE(spells.toggleActive(c.spellId));
    EXPECT_TRUE((*rig.hero).*c.flag);
    for (const Case& other : cases)
      if (other.spellId != c.spellId) {
        EXPECT_FALSE(spells.toggleActive(other.spellId)) << other.spellId;
      }
    spells.clearToggle(c.spellId);
    EXPECT_FALSE(spells.toggleActive(c.spellId));
    EXPECT_FALSE((*rig.hero).*c.flag);
  }
  // A spell that is no toggle is never on.
  HeroRig rig;
  SpellUiRecorder ui;
  CharacterSpells spells(*rig.hero, ui);
  spells.applyToggle(spell_ids::kNightDash);
  EXPECT_FALSE(spells.toggleActive(spell_ids::kNightDash));
}

TEST(CharacterSpellsPort, TheLoadoutFollowsTheHerosClassAndPoints) {
  HeroRig rig;
  SpellUiRecorder ui;
  CharacterSpells spells(*rig.hero, ui);
  // No class: the empty loadout.
  rig.hero->skillPoints = SkillPointMap{{"toughness", 2}};
  EXPECT_DOUBLE_EQ(spells.skillLoadout().value(SkillStat::maxHpPercent), 0);
  // The class's tree reads the points ("toughness": 2 % max HP a point).
  rig.hero->hunterClassId = "iceMage";
  EXPECT_DOUBLE_EQ(spells.skillLoadout().value(SkillStat::maxHpPercent), 4);
  // New points are read at once, not kept from the last call.
  rig.hero->skillPoints = SkillPointMap{{"toughness", 3}};
  EXPECT_DOUBLE_EQ(spells.skillLoadout().value(SkillStat::maxHpPercent), 6);
  // A class without a tree gives nothing, not the old loadout.
  rig.hero->hunterClassId = "no_such_class";
  EXPECT_DOUBLE_EQ(spells.skillLoadout().value(SkillStat::maxHpPercent), 0);
}

TEST(CharacterSpellsPort, TheHerosCastsReachItsWorldsRelay) {
  Spells::_cooldowns() = Spells::CooldownState{};
  HeroRig rig;
  SpellUiRecorder ui;
  CharacterSpells spells(*rig.hero, ui);
  ui.enableAll = true;
  rig.hero->maxMana = rig.hero->mana = 1000;
  ASSERT_TRUE(spells.cast(spell_ids::kEnemyPush)) << "nobody to tell: the cast still goes";
  Spells::_cooldowns() = Spells::CooldownState{};
  std::vector<NetSpellFx> sent;
  rig.world.on.relaySpellFx = [&](const NetSpellFx& fx) { sent.push_back(fx); };
  ASSERT_TRUE(spells.cast(spell_ids::kEnemyPush));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, "enemy_push");
  EXPECT_DOUBLE_EQ(sent[0].radius, double(Spells::enemyPush().areaRadius)) << "the catalogue radius in tiles";
  Spells::_cooldowns() = Spells::CooldownState{};
}

// The moments the world shows on the hero from the simulation (a potion, a
// gem, the perseverance pulse, a warp) go out through the hero's relay as
// its casts do, and each is a kind the other players' clients play.
TEST(CharacterSpellsPort, TheHerosMomentsReachTheRelayAsKindsPeersPlay) {
  HeroRig rig;
  SpellUiRecorder ui;
  CharacterSpells spells(*rig.hero, ui);
  std::vector<NetSpellFx> sent;
  rig.world.on.relaySpellFx = [&](const NetSpellFx& fx) { sent.push_back(fx); };
  RemoteFollowFx::_resetForTests();
  for (const char* kind : {"potion_hp", "potion_mana", "enhance_god", "enhance_fail", "perseverance", "teleport"}) {
    SCOPED_TRACE(kind);
    sent.clear();
    Spells::_relayFollowFx(spells, kind);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, kind);
    EXPECT_EQ(sent[0].fromX, rig.hero->position.x + rig.hero->size.x / 2);
    EXPECT_TRUE(RemoteFollowFx::handles(sent[0].kind));
  }
  RemoteFollowFx::_resetForTests();
}

// A potion drunk twice in quick succession shows on the hero each time but
// goes to the other players once: their clients would only stack the look.
TEST(CharacterSpellsPort, TwoPotionsWithin150MsPlayTwiceAndAreSentOnce) {
  struct FollowCount final : NullSpellFx {
    std::vector<std::string> played;
    void followEffect(engine::e2d::Component&, std::string_view kind, bool, double, std::function<bool()>) override {
      played.emplace_back(kind);
    }
  };
  RemoteFollowFx::_resetForTests();
  int64_t now = 2'000'000;
  RemoteFollowFx::setClock([&] { return now; });
  HeroRig rig;
  FollowCount fx;
  SpellUiRecorder ui;
  CharacterSpells spells(*rig.hero, ui, &fx);
  std::vector<NetSpellFx> sent;
  rig.world.on.relaySpellFx = [&](const NetSpellFx& r) { sent.push_back(r); };
  Spells::_relayFollowFx(spells, "potion_hp");
  now += 149'000;
  Spells::_relayFollowFx(spells, "potion_hp");
  EXPECT_EQ(fx.played, (std::vector<std::string>{"potion_hp", "potion_hp"}));
  EXPECT_EQ(sent.size(), 1u);
  now += 150'000;
  Spells::_relayFollowFx(spells, "potion_hp");
  EXPECT_EQ(fx.played.size(), 3u);
  EXPECT_EQ(sent.size(), 2u) << "past 150 ms of the last send it goes again";
  RemoteFollowFx::_resetForTests();
}
