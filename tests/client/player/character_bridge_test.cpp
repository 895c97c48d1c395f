// The hero behind the simulation bridge: the simulation's answers reach it
// through its one adapter and it never settles them itself.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <limits>

#include "client/spells/spell_ui_recorder.h"
#include "support/local_runtime.h"
#include "support/named_spells.h"
#include "client/glow/glow_fixture.h"
#include "client/items/item_catalogue_fixture.h"
#include "client/player/hero_rig.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/player/character_save_port.h"
#include "components/game/lighting/drain_presentation.h"
#include "components/game/items/item_factory.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/cast_reject_text.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/intent_combat.h"
#include "sim/client_runtime.h"
#include "save/character_capture.h"
#include "save/character_save.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/events.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;
using namespace vorthune::hero_test;
using bridge_test::ev;

namespace {

struct BridgedHero {
  HeroRig r;
  CharacterBridgePort port{*r.hero};
  bridge_test::BridgeRig rig{&port};
  GameWorldSimBridge* bridge;
  BridgedHero() : bridge(&rig.b()) { rig.floor = 7; }
};

TEST(CharacterBridge, ARefusedStepSnapsTheHeroBackAndReplans) {
  BridgedHero h;
  ASSERT_TRUE(h.r.hero->clickMoveTo(GridPosition::fromXY(15, 10)));
  for (int i = 0; i < 200 && h.r.moveStarts().size() < 2; ++i) h.r.hero->update(1.0 / 60);
  h.bridge->applyEvents({ev(MoveRejectedEvent{
      .actorId = "local", .floorId = 7, .tileX = 10, .tileY = 10, .reason = "blocked", .moveSeq = 1})});
  EXPECT_EQ(h.r.tile(), GridPosition::fromXY(10, 10));
  ASSERT_TRUE(h.r.hero->activeClickRoute());
  EXPECT_TRUE(h.r.hero->activeClickRoute()->isRejectedTile(11, 10));
}

TEST(CharacterBridge, DamageFromTheSimulationIsShownNotRecomputed) {
  BridgedHero h;
  h.r.hero->applyMagicShield();
  ActorDamagedEvent hit;
  hit.actorId = "local";
  hit.damageDealt = 25;
  hit.hp = 75;
  hit.maxHp = 100;
  hit.mana = 20;
  hit.maxMana = 50;
  h.bridge->applyEvents({ev(hit)});
  EXPECT_EQ(h.r.hero->hitPoints, 75);
  EXPECT_EQ(h.r.hero->mana, 20);
  EXPECT_FALSE(h.r.hero->damageNumbers.empty());
}

// A wounded swordsman's battle fury quickens the swing; the world's heal
// calms it at once, not at the next swing's recompute.
TEST(CharacterBridge, TheWorldsHealCalmsTheRageAtOnce) {
  BridgedHero h;
  Character& hero = *h.r.hero;
  hero.hunterClassId = "swordsman";
  hero.skillPoints = SkillPointMap{{"battle_fury", 1}};
  hero.maxHitPoints = 100;
  hero.hitPoints = 1;
  hero.onEquipmentChange();
  ASSERT_EQ(hero.attacksPerMinute, 36);
  h.bridge->applyEvents({ev(ActorHealedEvent{.actorId = "local", .hp = 100, .maxHp = 100, .itemClassId = 289})});
  EXPECT_EQ(hero.hitPoints, 100);
  EXPECT_EQ(hero.attacksPerMinute, 20);
}

// The road of one drain hit in solo play: the hit starts a swarm at the
// monster keyed by the local actor, the leech heal that follows is set at
// once but stays off the shown bar until the swarm lands, and the landing
// rebuilds the vitals views. Unlit, the same heal shows at once.
TEST(CharacterBridge, ALeechHealShowsWhenItsSwarmLands) {
  for (const bool lit : {true, false}) {
    GlowHostFixture glow;
    glow.on = lit;
    glow.frame();
    BridgedHero h;
    h.r.hero->extractionActive = true;
    h.r.hero->maxHitPoints = 100;
    h.r.hero->hitPoints = 40;
    h.rig.creatures.add(5, 7, 200, 160);
    h.bridge->applyEvents(
        {ev(EntityDamagedEvent{.entityId = 5, .damageDealt = 6, .element = "fire", .sourceActorId = "local"})});
    auto swarm = ManaSparklesFx::pendingFor("local");
    EXPECT_EQ(swarm != nullptr, lit);
    h.bridge->applyEvents({ev(ActorHealedEvent{.actorId = "local", .hp = 46, .maxHp = 100, .sourceActorId = "local"})});
    EXPECT_EQ(h.r.hero->hitPoints, 46);
    if (!lit) {
      EXPECT_EQ(h.r.hero->displayHitPoints(), 46);
      continue;
    }
    EXPECT_EQ(h.r.hero->displayHitPoints(), 40);
    const int notes = h.rig.hud.vitalsNotes;
    for (int i = 0; i < 200 && !swarm->landed(); ++i) glow.frame();
    ASSERT_TRUE(swarm->landed());
    EXPECT_EQ(h.r.hero->displayHitPoints(), 46);
    EXPECT_EQ(h.rig.hud.vitalsNotes, notes + 1);
  }
}

}  // namespace

namespace {

TEST(CharacterBridge, QuestEventsFillTheHerosLogAndRewardsPayIt) {
  BridgedHero h;
  h.bridge->applyEvents({ev(QuestAcceptedEvent{.actorId = "local", .questId = "rats"})});
  ASSERT_TRUE(h.r.hero->questLog.find("rats"));
  h.bridge->applyEvents({ev(QuestProgressEvent{.actorId = "local", .questId = "rats", .kills = 3, .count = 5})});
  EXPECT_EQ(h.r.hero->questLog.size(), 1u);
  EXPECT_NE(*h.r.hero->questLog.find("rats"), QuestProgressEntry{}) << "the kills are kept";
  h.bridge->applyEvents({ev(QuestRewardEvent{.actorId = "local", .questId = "rats", .gainedGold = 25})});
  EXPECT_EQ(h.r.hero->gold, 25);
  h.bridge->applyEvents({ev(QuestAcceptedEvent{.actorId = "vp-2", .questId = "wolves"})});
  EXPECT_FALSE(h.r.hero->questLog.find("wolves")) << "another actor's quest is not ours";
}

}  // namespace

namespace {

// Rings wear in the world only: the hero shows the world's clock after every
// step and loses the ring by the world's equipment event.
TEST(CharacterBridge, TheWorldWearsATimedRingOnceAndTheHeroShowsItsClock) {
  ItemImport::reset();
  ItemImport::ingestJsonString(R"({"items":[{"id":9101,"name":"Ring of Haste","kind":"ring","wearDurationSeconds":600}]})",
                               false);
  BridgedHero h;
  h.r.hero->equipment.slots[4] = ItemFactory::create(9101, false);
  const int64_t steps0 = h.bridge->world().stepsRun();
  for (int i = 0; i < 200; ++i) {
    h.r.hero->update(0.05);
    h.bridge->tick(0.05);
  }
  const int64_t steps = h.bridge->world().stepsRun() - steps0;
  ASSERT_GT(steps, 0);
  ASSERT_TRUE(h.r.hero->equipment.at(4));
  ASSERT_TRUE(h.r.hero->equipment.at(4)->wearRemainingSeconds);
  EXPECT_NEAR(*h.r.hero->equipment.at(4)->wearRemainingSeconds, 600 - 0.05 * double(steps), 1e-6)
      << "counted by the world alone, once per step";

  // A second and a bit left: the world uses it up and says so.
  h.r.hero->equipment.at(4)->wearRemainingSeconds = 1.01;
  for (int i = 0; i < 40 && h.r.hero->equipment.at(4); ++i) {
    h.r.hero->update(0.05);
    h.bridge->tick(0.05);
  }
  EXPECT_FALSE(h.r.hero->equipment.at(4));
  ItemImport::reset();
}

}  // namespace

// The hero's spells behind the bridge: their effects reach the other players
// only through a session that has them (the bridge's session while
// connected, nothing in solo play), and the world's gate judges every cast
// the hero sends, whatever the client's switches unlocked.

namespace {

// The hero behind a bridge, its world relaying to the bridge as the solo
// world does.
struct RelayedHero {
  hero_test::HeroRig r;
  CharacterBridgePort port{*r.hero};
  bridge_test::BridgeRig rig{&port};
  SpellUiRecorder ui;
  CharacterSpells spells{*r.hero, ui};
  RelayedHero() {
    Spells::_cooldowns() = Spells::CooldownState{};
    RemoteFollowFx::_resetForTests();
    ui.enableAll = true;
    r.hero->maxMana = r.hero->mana = 1000;
    r.world.on.relaySpellFx = [this](const NetSpellFx& fx) { rig.b().broadcastSpellFx(fx); };
    // A connected world names the hero by the session's actor id.
    r.f.creatureWorld->on.sessionActorId = [this] { return rig.session.id; };
  }
  ~RelayedHero() {
    Spells::_cooldowns() = Spells::CooldownState{};
    RemoteFollowFx::_resetForTests();
  }
};

TEST(BridgeSpellRelay, ACastAndAPulseReachTheConnectedSessionAndSoloSendsNothing) {
  struct Case {
    const char* name;
    bool authority, connected;
    std::optional<std::string> actorId;
    size_t sent;
  };
  const Case cases[] = {
      {"solo: the authority with nobody connected", true, false, std::nullopt, 0},
      {"a world server's player", false, true, "p-7", 2},
      {"the co-op host", true, true, "p-7", 2},
      {"connected before the world named the actor", false, true, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RelayedHero h;
    h.rig.session.authority = c.authority;
    h.rig.session.isConnectedFlag = c.connected;
    h.rig.session.id = c.actorId;
    ASSERT_TRUE(h.spells.cast(spell_ids::kEnemyPush)) << "the cast goes whoever hears of it";
    Spells::_relayFollowFx(h.spells, "perseverance");
    const auto& sent = h.rig.session.published;
    ASSERT_EQ(sent.size(), c.sent);
    if (sent.empty()) continue;
    EXPECT_EQ(sent[0].kind, "enemy_push");
    EXPECT_EQ(sent[0].peerId, std::optional<std::string>(c.actorId.value_or("local"))) << "the push names its caster";
    EXPECT_EQ(sent[1].kind, "perseverance");
    EXPECT_EQ(sent[1].peerId, c.actorId) << "the session's id, or left for the server to fill";
  }
}

TEST(BridgeSpellRelay, ARecordThatNamesItsPeerKeepsIt) {
  RelayedHero h;
  h.rig.session.isConnectedFlag = true;
  h.rig.session.id = "p-7";
  NetSpellFx fx;
  fx.kind = "enemy_push";
  h.rig.b().broadcastSpellFx(fx.withPeer("p-7-summon"));
  h.rig.b().broadcastSpellFx(fx.withPeer(""));
  ASSERT_EQ(h.rig.session.published.size(), 2u);
  EXPECT_EQ(h.rig.session.published[0].peerId, std::optional<std::string>("p-7-summon"));
  EXPECT_EQ(h.rig.session.published[1].peerId, std::optional<std::string>("p-7")) << "an empty id is filled";
  // A dropped connection stops the relay at once.
  h.rig.session.isConnectedFlag = false;
  h.rig.b().broadcastSpellFx(fx);
  EXPECT_EQ(h.rig.session.published.size(), 2u);
}

// The client's enable-all switch opens the spellbook, never the world's gate:
// the cast still goes as an intent of ids, and the world refuses it for the
// class or the level the hero lacks. Nothing is paid; the refusal is shown.
TEST(BridgeSpells, EnableAllUnlocksTheBookButTheWorldStillJudgesClassAndLevel) {
  SpellBalanceData::loadFromJsonString(R"({"spells": [
      {"id": 9031, "manaCost": 30, "cooldownSeconds": 5, "unlockLevel": 5}]})");
  Spells::applyBalanceImports();
  struct Case {
    const char* classId;
    const char* reason;
  };
  for (const Case c : {Case{"stalker", "class"}, Case{"fireMage", "level"}}) {
    SCOPED_TRACE(c.classId);
    RelayedHero h;
    h.r.hero->hunterClassId = c.classId;
    // The world rebuilds the hero's sheet at each sync: the hero holds its
    // class's own caps, full.
    h.r.hero->maxHitPoints = h.r.hero->classMaxHitPoints();
    h.r.hero->maxMana = h.r.hero->classMaxMana();
    h.r.hero->mana = h.r.hero->maxMana;
    const int64_t full = h.r.hero->mana;
    std::vector<SpellCastEvent> answers;
    h.r.f.world->clientRuntime = vorthune::test::localClientRuntime([&](const SimIntentPtr& intent) {
      ASSERT_EQ(intent->kind(), SimIntentKind::castSpell);
      h.rig.b().syncLocalActorFromCharacter();
      for (const auto& e : h.rig.b().world().submit(intent))
        if (e && e->kind() == SpellCastEvent::kKind) {
          answers.push_back(static_cast<const SpellCastEvent&>(*e));
          Spells::applySpellCastEvent(h.spells, answers.back());
        }
    });
    const std::vector<std::string>& banners = h.ui.banners;
    h.ui.banners.clear();
    ASSERT_TRUE(h.spells.cast(spell_ids::kMagicShield)) << "the switch lets the client send it";
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].accepted);
    EXPECT_EQ(answers[0].reason, c.reason);
    EXPECT_EQ(h.r.hero->mana, full) << "nothing is paid";
    EXPECT_FALSE(h.r.hero->magicShieldActive);
    EXPECT_FALSE(Spells::isOnCooldown(spell_ids::kMagicShield)) << "a refusal clears the guessed cooldown";
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(banners.back(), CastRejectText::forReason(c.reason, Spells::magicShield().name));
  }
  SpellBalanceData::reset();
  Spells::resetCatalogue();
}

}  // namespace

// What the world keeps of the hero across sessions: its events leave it on
// the hero, the sync gives it to the world (progress merged both ways), and
// the save carries it to the next world.
namespace {

namespace bj = boost::json;

OutfitProgress outfitStats(bj::object stats) {
  return OutfitProgress{OpaqueJsonObject(bj::object{{"sex", "male"}, {"stats", std::move(stats)}})};
}

ActorRecords sampleRecords() {
  ActorRecords r;
  r.hunterRankId = "c";
  r.capturedSummonCreatureId = 42;
  r.arenaLastMatchAt = codec::WireTime::fromEpochMs(1'000);
  r.lastPlayerAttackAt = codec::WireTime::fromEpochMs(2'000);
  r.lastPlayerKillAt = codec::WireTime::fromEpochMs(3'000);
  r.deathMarker = DeathMarker{7, 4, 5, std::numeric_limits<int64_t>::max() / 4};
  r.activityStartedAtByGiver.set("zezavu", codec::WireTime::fromEpochMs(4'000));
  r.passiveCooldownReadyAt.set("mana_rebound", codec::WireTime::fromEpochMs(5'000));
  r.zezavuTaskStartTimes = {codec::WireTime::fromEpochMs(6'000)};
  r.pvpWeeklyKills = PvpWeeklyKills{"2026-W51", 3};
  r.outfits = outfitStats({{"monsterKills", 5}});
  r.forgeCodex = {3};
  r.forgeSkins = {300011};  // gear group 3, art 11
  return r;
}

TEST(HeroRecords, TheSyncGivesThemToTheWorldAndTakesTheWorldsProgressBack) {
  BridgedHero h;
  // Ready times twenty minutes ahead of the world's clock: they run on.
  const int64_t soon = h.bridge->world().state().utcNowMs() + 1'200'000;
  h.r.hero->records.passiveCooldownReadyAt.set("mana_rebound", codec::WireTime::fromEpochMs(soon));
  h.r.hero->records = sampleRecords();
  h.r.hero->worldXpRate = 3;
  h.r.hero->difficulty = GameDifficulty::hard;
  h.r.hero->discoveredTeleportStoneIds = {"stone_city"};
  h.bridge->syncLocalActorFromCharacter();
  HeadlessActor* a = h.bridge->world().state().actorState("local");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->hunterRankId, "c");
  EXPECT_EQ(a->capturedSummonCreatureId, 42);
  EXPECT_EQ(a->arenaLastMatchAt, codec::WireTime::fromEpochMs(1'000));
  EXPECT_EQ(a->deathMarker, h.r.hero->records.deathMarker);
  EXPECT_TRUE(ActorRecords::sameTimes(a->activityStartedAtByGiver, h.r.hero->records.activityStartedAtByGiver));
  EXPECT_EQ(a->zezavuTaskStartTimes.size(), 1u);
  EXPECT_EQ(a->pvpWeeklyKills.kills, 3);
  EXPECT_TRUE(a->discoveredTeleportStoneIds.contains("stone_city"));
  EXPECT_EQ(h.bridge->world().state().worldRates().xp(), 3);
  EXPECT_EQ(h.bridge->world().state().worldRates().difficulty(), GameDifficulty::hard);

  // The world earned more than the hero knows: nothing of either is lost.
  a->forgeCodex.insert(8);
  a->outfitProgress = outfitStats({{"monsterKills", 2}, {"arenaWins", 4}});
  a->passiveCooldownReadyAt.set("mana_rebound", codec::WireTime::fromEpochMs(soon + 300'000));
  h.bridge->syncLocalActorFromCharacter();
  for (const std::set<int64_t>* codex : {&a->forgeCodex, &h.r.hero->records.forgeCodex})
    EXPECT_EQ(*codex, (std::set<int64_t>{3, 8}));
  for (const OutfitProgress* p : {&a->outfitProgress, &h.r.hero->records.outfits}) {
    EXPECT_EQ(OutfitProgressRules::stat(*p, "monsterKills"), 5) << "the larger count";
    EXPECT_EQ(OutfitProgressRules::stat(*p, "arenaWins"), 4);
  }
  for (const auto* times : {&a->passiveCooldownReadyAt, &h.r.hero->records.passiveCooldownReadyAt})
    EXPECT_EQ(*times->find("mana_rebound"), codec::WireTime::fromEpochMs(soon + 300'000)) << "the later time";

  // What the world tells by its events stays on both sides after the next sync.
  h.bridge->applyEvents({ev(ForgeCodexEvent{.actorId = "local", .recipeIds = {21}}),
                         ev(DeathMarkerEvent{.actorId = "local", .marker = std::nullopt}),
                         ev(CapturedSummonUpdatedEvent{.actorId = "local", .creatureId = 77})});
  h.bridge->syncLocalActorFromCharacter();
  EXPECT_TRUE(a->forgeCodex.contains(21));
  EXPECT_FALSE(a->deathMarker);
  EXPECT_EQ(a->capturedSummonCreatureId, 77);
}

TEST(HeroRecords, ASaveCarriesThemToTheNextSession) {
  HeroRig first;
  first.hero->records = sampleRecords();
  first.hero->discoveredTeleportStoneIds = {"stone_city", "stone_kaldvik"};
  CaptureContext capture;
  capture.nowEpochMs = 10'000;
  CharacterSave save = CharacterSave::createNew("Hero", {});
  save.world = captureWorldState(CharacterSavePort(*first.hero).snapshot(), capture);
  CharacterSave reread = CharacterSave::fromJson(save.toJson());
  RestoreContext restore;
  restore.nowEpochMs = 10'000;
  HeroRig second;
  CharacterSavePort(*second.hero).restore(planRestore(reread, restore));
  const ActorRecords& want = first.hero->records;
  const ActorRecords& got = second.hero->records;
  EXPECT_EQ(got.hunterRankId, want.hunterRankId);
  EXPECT_EQ(got.capturedSummonCreatureId, want.capturedSummonCreatureId);
  EXPECT_EQ(got.arenaLastMatchAt, want.arenaLastMatchAt);
  EXPECT_EQ(got.lastPlayerAttackAt, want.lastPlayerAttackAt);
  EXPECT_EQ(got.lastPlayerKillAt, want.lastPlayerKillAt);
  EXPECT_EQ(got.deathMarker, want.deathMarker);
  EXPECT_TRUE(ActorRecords::sameTimes(got.activityStartedAtByGiver, want.activityStartedAtByGiver));
  EXPECT_TRUE(ActorRecords::sameTimes(got.passiveCooldownReadyAt, want.passiveCooldownReadyAt));
  EXPECT_EQ(got.zezavuTaskStartTimes, want.zezavuTaskStartTimes);
  EXPECT_EQ(got.pvpWeeklyKills, want.pvpWeeklyKills);
  EXPECT_EQ(OutfitProgressRules::stat(got.outfits, "monsterKills"), 5);
  EXPECT_EQ(got.forgeCodex, want.forgeCodex);
  EXPECT_EQ(got.forgeSkins, want.forgeSkins);
  EXPECT_EQ(second.hero->discoveredTeleportStoneIds, first.hero->discoveredTeleportStoneIds);
}

// The hero's own living summon is known from the world's snapshots, so a
// recast dismisses it; another player's summon or a dead one is not ours.
TEST(HeroRecords, TheHerosLivingSummonIsTheActiveOneUntilItLeaves) {
  BridgedHero h;
  auto snapshot = [](int64_t id, std::string owner, bool alive) {
    EntitySnapshotEvent e;
    e.entityId = id;
    e.floorId = 7;
    e.hp = alive ? 10 : 0;
    e.alive = alive;
    e.disposition.ownerActorId = std::move(owner);
    e.disposition.summonId = "s-" + std::to_string(id);
    return ev(e);
  };
  h.bridge->applyEvents({snapshot(501, "vp-2", true), snapshot(502, "local", false)});
  EXPECT_FALSE(h.r.hero->activeSummonEntityId);
  h.bridge->applyEvents({snapshot(503, "local", true)});
  EXPECT_EQ(h.r.hero->activeSummonEntityId, 503);
  SpellUiRecorder ui;
  CharacterSpells spells{*h.r.hero, ui};
  EXPECT_EQ(static_cast<SpellCaster&>(spells).activeSummonEntityId(), 503) << "the cast road reads it";
  h.bridge->applyEvents({ev(EntityDespawnedEvent{.entityId = 503})});
  EXPECT_FALSE(h.r.hero->activeSummonEntityId);
}

// The hero's own numbers and the world's sheet: the sync rebuilds the sheet
// over what the hero wears and the two maxima come from one rule.
TEST(HeroSheet, TheWorldsMaximumIsTheHerosForGearTheClassMayOrMayNotWear) {
  items_test::ItemCatalogueFixture catalogue;
  struct Case {
    const char* hunterClass;
    int64_t chestHp;  // the unique plate's bonus for that class
  } cases[] = {{"brawler", 7}, {"fireMage", 0}};
  for (const Case& c : cases) {
    BridgedHero h;
    Character& hero = *h.r.hero;
    hero.hunterClassId = c.hunterClass;
    // Worn from before a class change: the world takes such a piece off.
    hero.equipment.slots[2] = items_test::item(items_test::kHeavyChest);
    hero.maxHitPoints = hero.classMaxHitPoints();
    const int64_t want = CharacterProgress::maxHitPointsFor(hero.level, hero.hunterClassId, hero.skillPoints) + c.chestHp;
    EXPECT_EQ(hero.maxHitPoints, want) << c.hunterClass;
    h.bridge->syncLocalActorFromCharacter();
    const HeadlessActor* a = h.bridge->world().state().actorState("local");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->maxHp, want) << c.hunterClass << ": the world agrees";
    EXPECT_EQ(hero.maxHitPoints, want) << c.hunterClass;
    EXPECT_LE(hero.hitPoints, hero.maxHitPoints);
  }
}

TEST(HeroSheet, GearPutOnByTheHeroReachesTheWorldsSheetAndMaximum) {
  items_test::ItemCatalogueFixture catalogue;
  BridgedHero h;
  Character& hero = *h.r.hero;
  hero.hunterClassId = "brawler";
  hero.maxHitPoints = hero.classMaxHitPoints();
  h.bridge->syncLocalActorFromCharacter();
  const HeadlessActor* a = h.bridge->world().state().actorState("local");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->armor, 0);
  const int64_t bare = a->maxHp;
  EXPECT_EQ(hero.maxHitPoints, bare);

  // The hero's bag changes without a world rule in solo play: the next
  // sync rebuilds the sheet over it.
  hero.equipment.slots[2] = items_test::item(items_test::kHeavyChest);
  h.bridge->syncLocalActorFromCharacter();
  EXPECT_EQ(a->armor, 7);
  EXPECT_EQ(a->maxHp, bare + 7);
  EXPECT_EQ(hero.maxHitPoints, bare + 7) << "copied back before the hero's own recompute";

  // A maximum the hero holds above the world's is brought down to it.
  hero.maxHitPoints = bare + 500;
  hero.hitPoints = bare + 500;
  h.bridge->syncLocalActorFromCharacter();
  EXPECT_EQ(hero.maxHitPoints, bare + 7);
  EXPECT_EQ(hero.hitPoints, bare + 7);
}

TEST(HeroSheet, TheQuestLogIsTheHerosInTheWorld) {
  BridgedHero h;
  Character& hero = *h.r.hero;
  const QuestProgressEntry accepted(boost::json::object{{"accepted", true}, {"kills", 2}});
  hero.questLog.set("rat_cellar", accepted);
  hero.questLog.set("lost_ring", QuestProgressEntry(boost::json::object{{"completed", true}}));
  h.bridge->syncLocalActorFromCharacter();
  HeadlessActor* a = h.bridge->world().state().actorState("local");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->questLog.keys(), (std::vector<std::string>{"rat_cellar", "lost_ring"}));
  ASSERT_TRUE(a->questLog.find("rat_cellar"));
  EXPECT_TRUE(*a->questLog.find("rat_cellar") == accepted);

  // Cleared, then the hero's: a quest the hero dropped leaves the world too.
  hero.questLog.erase("rat_cellar");
  a->questLog.set("stale", accepted);
  h.bridge->syncLocalActorFromCharacter();
  EXPECT_EQ(a->questLog.keys(), (std::vector<std::string>{"lost_ring"}));
}

TEST(HeroSheet, SavedPassiveReadyTimesRunAsCooldownsInTheWorld) {
  BridgedHero h;
  Character& hero = *h.r.hero;
  // Far enough from the world's clock that a slow run reads the same.
  const int64_t kNow = h.bridge->world().state().utcNowMs();
  hero.records.passiveCooldownReadyAt.set("rebirth", codec::WireTime::fromEpochMs(kNow + 1'800'000));
  hero.records.passiveCooldownReadyAt.set("last_stand", codec::WireTime::fromEpochMs(kNow - 60'000));
  hero.records.passiveCooldownReadyAt.set("static", codec::WireTime::fromEpochMs(kNow - 60'000));
  h.bridge->syncLocalActorFromCharacter();
  HeadlessDungeonState& w = h.bridge->world().state();
  const HeadlessActor* a = w.actorState("local");
  ASSERT_TRUE(a);
  const double* readyAt = w.rebirthReadyAt.find(UniqueItemRules::accountKey(*a));
  ASSERT_TRUE(readyAt);
  EXPECT_NEAR(*readyAt - w.worldSeconds, 1800, 60) << "the rest of the saved half hour";
  // The passed one leaves the hero's saved map; what is not a saved passive stays.
  EXPECT_EQ(hero.records.passiveCooldownReadyAt.keys(), (std::vector<std::string>{"rebirth", "static"}));
}

}  // namespace
