// The dispatch rows of notices, panels, travel, progression, quests and the
// forge: each row's local test, its texts and what it hands to the ports.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/npcs/npc_catalog.h"
#include "sim/quests/gamble_authority.h"
#include "sim/waygate_authority.h"

#include "client/sim_bridge/bridge_fakes.h"
#include "components/catalogs/item_import.h"
#include "sim/protocol/events.h"
#include "sim/spells/spell_access.h"

namespace vorthune::bridge_test {
namespace {

// Records what the rows hand the panels; state objects answer a text per kind.
struct FakeUi : BridgeUi {
  // Kinds in the order they reached the panel state, so a test can tell an event that was passed
  // on from one the row held back.
  std::vector<SimEventKind> states;
  std::map<SimEventKind, std::string> texts;
  // A list of optionals keeps two cases apart: no entry means the timer was not touched, an entry
  // without a value means it was told to hide.
  std::vector<std::optional<double>> arenaTimer;
  // Set by the test and not changed by setArenaTimerSeconds, so the rows see the timer as hidden
  // unless a test says otherwise.
  bool timerShown = false;
  std::vector<std::optional<double>> dungeonTimer;
  // The other panel calls share this one list of words, so a test can check their order as well as
  // their content.
  std::vector<std::string> log;
  std::set<std::string> hidden;
  std::optional<std::string> waygate;
  bool requiresUnlock = false;

  // Records the kind even when no text is set for it. A text set under a kind is returned each
  // time, until the test changes it.
  std::optional<std::string> applyToState(const SimEvent& e) override {
    states.push_back(e.kind());
    auto it = texts.find(e.kind());
    return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  bool arenaTimerShown() const override { return timerShown; }
  void setArenaTimerSeconds(std::optional<double> s) override { arenaTimer.push_back(s); }
  void leaveArenaPvp() override { log.push_back("leave pvp"); }
  void showArenaVictory(int64_t xp, int64_t gold, int64_t) override {
    log.push_back("victory " + std::to_string(xp) + " " + std::to_string(gold));
  }
  void forceArenaPvp() override { log.push_back("force pvp"); }
  void setDungeonTimer(std::optional<double> s) override { dungeonTimer.push_back(s); }
  bool globalEventHidden(const std::string& key) const override { return hidden.count(key) != 0; }
  // Seconds come before the text, so a test can match the start of the line and leave out a long
  // message.
  void showInfoPopup(const std::string& text, double seconds) override {
    log.push_back("popup " + CrowdControlLog::num(seconds) + " " + text);
  }
  void openChart(int64_t id, bool legible) override {
    log.push_back("chart " + std::to_string(id) + (legible ? " legible" : " unreadable"));
  }
  std::optional<std::string> waygateName(const std::string&) const override { return waygate; }
  bool questRequiresUnlock(const std::string&) const override { return requiresUnlock; }
  void reportHighForgeOutcome(bool ok, const std::string& text, int64_t, int64_t) override {
    log.push_back(std::string(ok ? "forge ok " : "forge failed ") + text);
  }
  void applyVirtualPlayerCastFx(const SpellCastEvent& e) override {
    log.push_back("vp fx " + std::to_string(e.spellId));
  }
  void noteOffscreenThreat(int64_t id, double, double) override { log.push_back("threat " + std::to_string(id)); }
  // The quotes keep an empty name visible in the log.
  void openSkillReset(const std::string& npcId, const std::string& name) override {
    log.push_back("reset " + npcId + " '" + name + "'");
  }
  // One entry per id, which makes the last id the one found at the end of the log.
  void addSensedLore(const std::vector<std::string>& ids) override {
    for (const std::string& id : ids) log.push_back("sensed " + id);
  }
  void openQuestMasterCache(int64_t f, int64_t x, int64_t y) override {
    log.push_back("cache " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void openRiteUnbinding(const std::string& name) override { log.push_back("unbind '" + name + "'"); }
  void openSupplyShop(const std::string& land, const std::string& name, const std::vector<int64_t>& only) override {
    log.push_back("supply " + land + " '" + name + "' " + std::to_string(only.size()) + " offers");
  }
  // Asks the sink who is local and logs the answer, so the entry also shows that the sink handed
  // over can be used.
  void applyNightReignEvent(const SimEvent&, NightReignEventSink& sink) override {
    log.push_back(sink.isLocalActor("local") ? "night reign local" : "night reign");
  }
};

// A character that keeps what the rows write.
struct RowsCharacter : FakeCharacter {
  // Quest entries are kept whole, so the tests can compare every field a row wrote and notice one
  // that should not be there.
  std::map<std::string, QuestProgressEntry> quests;
  std::optional<DeathMarker> marker;
  std::vector<std::string> stones;
  // Starts at -1, a value the clamped rows do not write, so "not written" differs from a written
  // 0. The stun seconds below do the same.
  double fightSeconds = -1;
  double stunSeconds = -1;
  int64_t rebirthCount = 0;
  std::vector<int64_t> recipes;
  // Counts calls and not changes, since writing equal points again would leave the map looking the
  // same.
  int setSkillCalls = 0;
  std::optional<std::string> hunterClass;

  std::optional<QuestProgressEntry> questEntry(const std::string& id) const override {
    auto it = quests.find(id);
    return it == quests.end() ? std::nullopt : std::optional<QuestProgressEntry>(it->second);
  }
  // Replaces the entry as a whole, so a row that means to keep older fields has to merge them
  // itself before calling.
  void setQuestEntry(const std::string& id, const QuestProgressEntry& e) override { quests.insert_or_assign(id, e); }
  void removeQuestEntry(const std::string& id) override { quests.erase(id); }
  void setDeathMarker(std::optional<DeathMarker> m) override { marker = m; }
  void setDiscoveredTeleportStones(const std::vector<std::string>& ids) override { stones = ids; }
  void setFightStatusSeconds(double s) override { fightSeconds = s; }
  void setStunProtectionSeconds(double s) override { stunSeconds = s; }
  void setRebirths(int64_t n) override { rebirthCount = n; }
  void replaceStoryFlags(const StoryFlags& f) override { flags = f; }
  // Appends, unlike the teleport stones above, where the new list takes the place of the old.
  void learnForgeRecipes(const std::vector<int64_t>& ids) override { recipes.insert(recipes.end(), ids.begin(), ids.end()); }
  void setSkillPoints(const SkillPointMap& p, bool) override {
    ++setSkillCalls;
    skills = p;
  }
  std::optional<std::string> hunterClassId() const override { return hunterClass; }
  void applyHunterClass(const std::string& id) override { hunterClass = id; }
};

// The world's warps join the rig's floor changes, in their order.
struct RowsWorld : FakeWorld {
  // Null until the rig points it at its own list, and used below without a check, so a warp is
  // valid only in a wired rig.
  std::vector<std::string>* travel = nullptr;
  // The "warp" prefix tells this apart from the "floor" entries of a plain floor change in the
  // same list.
  void teleportStoneWarp(int64_t f, int64_t x, int64_t y) override {
    travel->push_back("warp " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

// Wires a bridge to fakes for the rows alone and logs what they do. The ports are raw pointers
// into this object and the callbacks capture it, so the rig has to stay where it was built.
struct RowsRig {
  RowsCharacter character;
  FakeCreatures creatures;
  FakeShownMap map;
  FakeSession session;
  FakeHud hud;
  FakeUi ui;
  RowsWorld world;
  int64_t floor = 200;
  std::vector<std::string> travel;
  // Declared last and so destroyed first, while the fakes its ports point to still exist.
  std::unique_ptr<GameWorldSimBridge> bridge;

  RowsRig() {
    GameWorldSimBridge::Ports p;
    p.character = &character;
    p.creatures = &creatures;
    p.shownMap = &map;
    p.session = &session;
    p.hud = &hud;
    p.ui = &ui;
    // Read through a callback, so a test may change the floor after the bridge is built and the
    // rows see the new value.
    map.floor = [this] { return floor; };
    // Logs the travel but leaves the floor as it is, so a later event in the same test still sees
    // the hero on the old floor.
    map.travelled = [this](int64_t f, int64_t x, int64_t y) {
      travel.push_back("floor " + std::to_string(f) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    world.travel = &travel;
    p.world = &world;
    bridge = std::make_unique<GameWorldSimBridge>(p, 7);
  }
  // Makes a batch of one event. Tests that depend on the size of a batch call applyEvents
  // themselves.
  void apply(SimEventPtr e) { bridge->applyEvents({std::move(e)}); }
  bool flagTrue(const char* key) const { return character.flags.isTrue(key); }
};

TEST(BridgeRows, RowsNamingLocalDoNothingForAnotherPlayer) {
  RowsRig r;
  r.character.goldCount = 10;
  // Each event carries something that would show if its row ran: 99 gold, 5 s of fight, a death
  // marker, a quest, flag x with a banner, travel to floor 5.
  const std::vector<SimEventPtr> others = {
      ev(FightStatusEvent{.actorId = "p2", .remainingSeconds = 5}),
      ev(DeathMarkerEvent{.actorId = "p2", .marker = DeathMarker{1, 2, 3, 4}}),
      ev(TeleportStoneWarpEvent{.actorId = "p2", .goldAfter = 99, .floorId = 5}),
      ev(QuestProgressEvent{.actorId = "p2", .questId = "q", .kills = 3, .count = 3}),
      ev(StoryFlagsEvent{.actorId = "p2", .flags = {"x"}, .message = "hello"}),
      ev(ArenaDefeatEvent{.actorId = "p2"}),
  };
  r.bridge->applyEvents(others);
  EXPECT_EQ(r.character.goldCount, 10);
  EXPECT_EQ(r.character.fightSeconds, -1);
  EXPECT_FALSE(r.character.marker);
  EXPECT_TRUE(r.character.quests.empty());
  EXPECT_FALSE(r.flagTrue("x"));
  EXPECT_TRUE(r.hud.banners.empty());
  EXPECT_TRUE(r.travel.empty());
}

// A granted respec opens the trainer's offer under its catalogue name; a
// refusal, another player's answer, another service or an NPC that is no
// quest master opens none.
TEST(BridgeRows, AGrantedRespecOpensTheResetOffer) {
  RowsRig r;
  // The expected text takes its name from the catalogue, so renaming the NPC does not break the
  // test.
  const NpcCatalogEntry* wick = NpcCatalog::byId("wick");
  ASSERT_TRUE(wick);
  r.apply(ev(QuestMasterUtilityEvent{.actorId = "local", .npcId = "wick", .kind = "respec", .reason = "rank_required"}));
  r.apply(ev(QuestMasterUtilityEvent{.actorId = "p2", .npcId = "wick", .kind = "respec"}));
  r.apply(ev(QuestMasterUtilityEvent{.actorId = "local", .npcId = "ratatosk", .kind = "whisper"}));
  // Checked before the granted answer, so a reset opened by one of the three events above cannot
  // be mistaken for the valid one.
  EXPECT_TRUE(std::none_of(r.ui.log.begin(), r.ui.log.end(), [](const std::string& l) { return l.starts_with("reset"); }));
  r.apply(ev(QuestMasterUtilityEvent{.actorId = "local", .npcId = "wick", .kind = "respec"}));
  r.apply(ev(QuestMasterUtilityEvent{.actorId = "local", .npcId = "no_such_npc", .kind = "respec"}));
  std::vector<std::string> resets;
  for (const std::string& l : r.ui.log)
    if (l.starts_with("reset")) resets.push_back(l);
  // Exactly one entry: the unknown NPC id sent last opened nothing and produced the "Nothing
  // happens." banner instead.
  EXPECT_EQ(resets, (std::vector<std::string>{"reset wick '" + wick->name + "'"}));
  EXPECT_EQ(r.hud.banners.back(), "Nothing happens.");
}

// Each granted service of a quest master answers in its own way, named by the
// master; a refusal names the master, the gamble's own refusals its table.
TEST(BridgeRows, AQuestMasterAnswerOpensItsServiceOrSaysWhy) {
  // Reads the catalogue entry without a check, so every id used in the table has to exist there.
  const auto name = [](const char* id) { return NpcCatalog::byId(id)->name; };
  // One answer of a quest master with the last banner and the last panel call it must lead to.
  struct Case {
    QuestMasterUtilityEvent event;
    std::string banner;  // empty: none
    std::string ui;      // the last port call, empty: none
  };
  // The sense cases cover two places, one place for the singular wording, and none. Whisper lines
  // are joined by a line break, and without lines there is a text of its own. With a reason set,
  // the service opens nothing and a banner explains; for a gamble, missing gold uses the gamble's
  // own text while a low rank reads as it does for the other services.
  const std::vector<Case> cases = {
      {{.actorId = "local", .npcId = "nib_greywhisker", .kind = "sense", .loreIds = {"a", "b"}},
       name("nib_greywhisker") + " marked 2 unread places on your map.",
       "sensed b"},
      {{.actorId = "local", .npcId = "nib_greywhisker", .kind = "sense", .loreIds = {"a"}},
       name("nib_greywhisker") + " marked 1 unread place on your map.",
       "sensed a"},
      {{.actorId = "local", .npcId = "nib_greywhisker", .kind = "sense"},
       name("nib_greywhisker") + " knows of nothing here you have not read.",
       ""},
      {{.actorId = "local", .npcId = "ratatosk", .kind = "whisper"}, name("ratatosk") + " has heard nothing.", ""},
      {{.actorId = "local", .npcId = "corvin", .kind = "whisper", .lines = {"One is awake.", "Two sleep."}},
       "One is awake.\nTwo sleep.",
       ""},
      {{.actorId = "local", .npcId = "wren_halloway", .kind = "cache"}, "", "cache -2 142,25"},
      {{.actorId = "local", .npcId = "grizzle_ashtooth", .kind = "unbind"},
       "",
       "unbind '" + name("grizzle_ashtooth") + "'"},
      {{.actorId = "local", .npcId = "wren_halloway", .kind = "supply"},
       "",
       "supply " + QuestMasterTable::shipped().byNpcId("wren_halloway")->landId + " '" + name("wren_halloway") +
           "' 0 offers"},
      {{.actorId = "local", .npcId = "nib_greywhisker", .kind = "sense", .reason = "rank_required"},
       name("nib_greywhisker") + " does not trust you with that yet. Turn in more of the band's contracts.",
       ""},
      {{.actorId = "local", .npcId = "nib_greywhisker", .kind = "sense", .reason = "not_at_quest_master"},
       "Move closer to talk.",
       ""},
      {{.actorId = "local", .npcId = "grizzle_ashtooth", .kind = "gamble", .reason = "not_enough_gold"},
       GambleAuthority::rejectMessage("not_enough_gold", *GambleAuthority::specFor("grizzle_ashtooth"), 0),
       ""},
      {{.actorId = "local", .npcId = "grizzle_ashtooth", .kind = "gamble", .reason = "rank_required"},
       name("grizzle_ashtooth") + " does not trust you with that yet. Turn in more of the band's contracts.",
       ""},
  };
  for (const Case& c : cases) {
    // A new rig for each case, because the checks read the last banner and the last log entry and
    // would otherwise find those of the case before.
    RowsRig r;
    r.apply(ev(QuestMasterUtilityEvent(c.event)));
    SCOPED_TRACE(c.event.npcId + " " + c.event.kind + " " + c.event.reason);
    // Tested for empty first, since back() on an empty vector is undefined.
    EXPECT_EQ(r.hud.banners.empty() ? std::string() : r.hud.banners.back(), c.banner);
    EXPECT_EQ(r.ui.log.empty() ? std::string() : r.ui.log.back(), c.ui);
  }

  // A roll moves the gold and keeps the pity counters in the story flags.
  RowsRig r;
  r.character.goldCount = 500;
  r.apply(ev(QuestMasterUtilityEvent{.actorId = "local", .npcId = "grizzle_ashtooth", .kind = "gamble",
                                     .pityMaterials = 2, .pityUnique = 5, .goldAfter = 475, .lines = {"You won."}}));
  // The event carries the balance after the roll, 475, and that is what the character gets; no
  // price is subtracted here.
  EXPECT_EQ(r.character.goldCount, 475);
  EXPECT_EQ(r.hud.banners, (std::vector<std::string>{"You won."}));
  // The counter must be stored as a whole number and not as a true/false flag, so the type is
  // checked before the value is taken out.
  const StoryFlagValue* pity = r.character.flags.find(GambleState::kPityUnique);
  ASSERT_TRUE(pity && std::holds_alternative<int64_t>(*pity));
  EXPECT_EQ(std::get<int64_t>(*pity), 5);
}

TEST(BridgeRows, TimedStatesAreClamped) {
  RowsRig r;
  r.apply(ev(FightStatusEvent{.actorId = "local", .remainingSeconds = 5000}));
  // 5000 s is cut to the upper limit of 900, so a wild value cannot lock the hero in a fight for
  // over an hour.
  EXPECT_EQ(r.character.fightSeconds, 900);
  r.apply(ev(StunProtectionEvent{.actorId = "local", .remainingSeconds = -3}));
  // A negative rest becomes 0. Since the fake starts at -1, this also proves that the row wrote
  // something.
  EXPECT_EQ(r.character.stunSeconds, 0);
  r.apply(ev(StunProtectionEvent{.actorId = "local", .remainingSeconds = 45}));
  EXPECT_EQ(r.character.stunSeconds, 30);

  // The arena timer moves only while a match is shown; a start shows it, capped at 100 s.
  r.apply(ev(ArenaTimerEvent{.actorId = "local", .remainingSeconds = 40}));
  // The timer is not shown yet, so the 40 s are dropped and do not open it.
  EXPECT_TRUE(r.ui.arenaTimer.empty());
  r.apply(ev(ArenaMatchStartedEvent{.actorId = "local", .floorId = 900, .playerTileX = 4, .playerTileY = 5,
                                    .durationSeconds = 250}));
  // Still a single entry, the start's own: 250 s cut to 100. The same event moves the hero to tile
  // 4,5 of floor 900 and switches PvP on.
  ASSERT_EQ(r.ui.arenaTimer.size(), 1u);
  EXPECT_EQ(r.ui.arenaTimer[0], 100);
  EXPECT_EQ(r.travel, (std::vector<std::string>{"floor 900 4,5"}));
  EXPECT_EQ(r.ui.log, (std::vector<std::string>{"force pvp"}));

  r.apply(ev(DungeonTimerEvent{.actorId = "local", .remainingSeconds = 0}));
  r.apply(ev(DungeonTimerEvent{.actorId = "local", .remainingSeconds = 1e12}));
  ASSERT_EQ(r.ui.dungeonTimer.size(), 2u);
  // Zero arrives as "no value" and not as 0, which would leave a timer standing at nothing. The
  // huge second value is cut to a fixed limit.
  EXPECT_FALSE(r.ui.dungeonTimer[0]) << "0 s hides the dungeon timer";
  EXPECT_EQ(r.ui.dungeonTimer[1], 31536000);
}

TEST(BridgeRows, ArenaDefeatLeavesPvpAndTravelsOutOnlyOffline) {
  for (bool online : {false, true}) {
    RowsRig r;
    r.session.isConnectedFlag = online;
    // Online the hero goes by the id the server gave it, offline by "local". The event has to name
    // whichever applies, or the row would take it for another player's.
    r.session.id = online ? std::optional<std::string>("chr-1") : std::nullopt;
    const std::string me = online ? "chr-1" : "local";
    r.apply(ev(ArenaDefeatEvent{.actorId = me, .reason = "timeout"}));
    EXPECT_EQ(r.hud.banners, (std::vector<std::string>{"The arena timer expired."}));
    EXPECT_EQ(r.ui.log, (std::vector<std::string>{"leave pvp"}));
    // The banner and leaving PvP are the same in both modes; only the journey differs, because
    // online the client waits for the server's travel.
    EXPECT_EQ(r.travel.size(), online ? 0u : 1u);
    if (!online) {
      EXPECT_EQ(r.travel[0], "floor 101 101,107");
    }
  }
}

// Solo play and a hosted co-op world (no remote world connected) move the
// winner out themselves; a remote world's server moves it.
TEST(BridgeRows, ArenaVictoryTravelsOutOnlyWithoutARemoteWorld) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online);
    RowsRig r;
    r.session.isConnectedFlag = online;
    r.session.id = online ? std::optional<std::string>("chr-1") : std::nullopt;
    const std::string me = online ? "chr-1" : "local";
    r.apply(ev(ArenaVictoryEvent{.actorId = me, .gainedExperience = 1200, .goldGained = 350}));
    // One entry without a value: a victory hides the timer even though this rig never showed it.
    EXPECT_EQ(r.ui.arenaTimer, (std::vector<std::optional<double>>{std::nullopt}));
    // PvP is left before the victory panel opens, and the list fixes that order.
    EXPECT_EQ(r.ui.log, (std::vector<std::string>{"leave pvp", "victory 1200 350"}));
    EXPECT_EQ(r.travel, online ? std::vector<std::string>{} : std::vector<std::string>{"floor 101 101,107"});
  }
}

TEST(BridgeRows, NoticeTextsOfTheRows) {
  struct Case {
    SimEventPtr event;
    std::vector<std::string> banners;
  };
  // 125 s is a little over two minutes and is announced as 3, so minutes are rounded up and the
  // time left is not understated by a whole minute.
  HiddenPocketEvent entered{.actorId = "local", .pocketName = "The Hollow", .remainingSeconds = 125};
  // The bonus and the warning start as copies of this event, so a changed banner can only come
  // from the field set on the copy.
  HiddenPocketEvent bonus = entered;
  bonus.xpBonusPct = 15;
  HiddenPocketEvent warning = entered;
  warning.phase = HiddenPocketPhase::warning;
  // The warning is worded in seconds, where whole minutes would turn 20 s into "1 minute".
  warning.remainingSeconds = 20;
  // A name of blanks counts as no name and becomes "A party member". The boss chest event is
  // expected to raise no banner at all.
  const std::vector<Case> cases = {
      {ev(entered), {"The Hollow: 3 minutes."}},
      {ev(bonus), {"The Hollow: 3 minutes, +15% experience."}},
      {ev(warning), {"The Hollow fades in 20 seconds. Offer again at the altar inside to stay."}},
      {ev(ActivitySummonDeclinedEvent{.hostActorId = "local", .memberName = "  "}),
       {"A party member declined to join your activity."}},
      {ev(PartyInviteDeclinedEvent{.fromActorId = "local", .toName = "Ann"}), {"Ann declined your party invite."}},
      {ev(FriendTeleportRequestSentEvent{.actorId = "local", .friendName = "Bo"}), {"Asked Bo to accept your teleport."}},
      {ev(BossChestExpiringEvent{.chestKey = "c1", .secondsRemaining = 9.6}), {}},
      {ev(TradeCompletedEvent{.actorId = "local", .gold = 7}), {"Trade completed."}},
  };
  for (const auto& c : cases) {
    RowsRig r;
    r.apply(c.event);
    EXPECT_EQ(r.hud.banners, c.banners) << static_cast<int>(c.event->kind());
    EXPECT_TRUE(r.travel.empty()) << "entering or a warning moves nobody";
  }
}

TEST(BridgeRows, TextsFromStateObjectsGoWhereTheRowSays) {
  RowsRig r;
  // The row takes its text from the panel state and decides by how it begins where it goes.
  r.ui.texts[SimEventKind::partyUpdated] = "You joined the party.";
  r.apply(ev(PartyUpdatedEvent{}));
  // The text appears twice in the chat list and once as a banner; the one about Ann gives a single
  // chat line and no banner.
  EXPECT_EQ(r.hud.chats, (std::vector<std::string>{"You joined the party.", "You joined the party."}))
      << "a text beginning \"You \" is a chat line and a banner";
  r.hud.chats.clear();
  r.ui.texts[SimEventKind::partyUpdated] = "Ann left the party.";
  r.apply(ev(PartyUpdatedEvent{}));
  EXPECT_EQ(r.hud.chats, (std::vector<std::string>{"Ann left the party."}));
  // The banners were not cleared between the two events, so a count of 1 means the second added
  // none.
  EXPECT_EQ(r.hud.banners.size(), 1u);

  // The own chat line is never added again; another's goes to the chat state.
  r.ui.states.clear();
  r.apply(ev(ChatEvent{.actorId = "local", .text = "hi"}));
  r.apply(ev(ChatEvent{.actorId = "p2", .text = "hi"}));
  EXPECT_EQ(r.ui.states, (std::vector<SimEventKind>{SimEventKind::chat}));
}

// The stash panel learns each answer of the stash rules through the UI
// state, the local player's only.
TEST(BridgeRows, StashAnswersReachTheStashPanelsState) {
  RowsRig r;
  // Four answers go in and two must come out in order, so the filter by player is shown for the
  // success and for the error alike.
  r.apply(ev(StashUpdatedEvent{.actorId = "local", .code = StashResultCode::ok}));
  r.apply(ev(StashErrorEvent{.actorId = "local", .code = StashResultCode::stashFull}));
  r.apply(ev(StashUpdatedEvent{.actorId = "p2", .code = StashResultCode::ok}));
  r.apply(ev(StashErrorEvent{.actorId = "p2", .code = StashResultCode::stashFull}));
  EXPECT_EQ(r.ui.states, (std::vector<SimEventKind>{SimEventKind::stashUpdated, SimEventKind::stashError}));
}

TEST(BridgeRows, BossSummonsHonourTheMute) {
  for (bool muted : {false, true}) {
    RowsRig r;
    // One key mutes both kinds of notice, the general one and the one addressed to the local
    // player, in the chat and as a banner.
    if (muted) r.ui.hidden.insert("boss_summon");
    r.apply(ev(BossSummonedEvent{.text = "A boss rises."}));
    r.apply(ev(LandSummonNoticeEvent{.actorId = "local", .text = "Your summon answers."}));
    // Unmuted, the two events make two chat lines but only one banner between them, so not every
    // summon notice interrupts the player.
    EXPECT_EQ(r.hud.chats.size(), muted ? 0u : 2u);
    EXPECT_EQ(r.hud.banners.size(), muted ? 0u : 1u);
  }
}

TEST(BridgeRows, SignsShowForLinesAndLength) {
  // The first message has four lines and 103 characters and stays for 7 s, 400 characters on one
  // line stay for 10, and six characters for 4. The space after the number keeps "popup 7 " from
  // matching a popup of 70 s.
  const std::pair<std::string, const char*> cases[] = {
      {"a\nb\nc\n" + std::string(97, 'x'), "popup 7 "},
      {std::string(400, 'y'), "popup 10 "},
      {"Short.", "popup 4 Short."},
  };
  for (const auto& [message, expected] : cases) {
    RowsRig r;
    r.apply(ev(SignReadEvent{.actorId = "local", .message = message}));
    ASSERT_EQ(r.ui.log.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the beginning of the text.
    EXPECT_EQ(r.ui.log[0].rfind(expected, 0), 0u) << r.ui.log[0];
  }
  RowsRig other;
  other.apply(ev(SignReadEvent{.actorId = "p2", .message = "x"}));
  EXPECT_TRUE(other.ui.log.empty());
}

TEST(BridgeRows, NightReignQuadrantsAndTravel) {
  // The floor has to be 104 and the tile inside its area: y 199 still counts, x 200 does not, and
  // another floor has no quadrant whatever the tile.
  EXPECT_EQ(GameWorldSimBridge::nightReignQuadrantOf(104, 150, 40), 1);
  EXPECT_EQ(GameWorldSimBridge::nightReignQuadrantOf(104, 99, 199), 2);
  EXPECT_EQ(GameWorldSimBridge::nightReignQuadrantOf(104, 200, 10), std::nullopt);
  EXPECT_EQ(GameWorldSimBridge::nightReignQuadrantOf(5, 10, 10), std::nullopt);

  for (bool online : {false, true}) {
    RowsRig r;
    // Away from the event floor, so the revive to 104 is a change of floor that the client has to
    // follow.
    r.floor = 3;
    r.session.isConnectedFlag = online;
    r.session.id = online ? std::optional<std::string>("chr-1") : std::nullopt;
    // The character has to be down for the revive to have something to do.
    r.character.isDying = true;
    r.apply(ev(ActorRevivedEvent{.actorId = online ? "chr-1" : "local", .floorId = 104, .tileX = 5, .tileY = 6}));
    EXPECT_EQ(r.travel.size(), 1u) << "a revive on the event floor moves the client in both modes";
    // Only the log is emptied. The rig's floor is still 3, since its travel callback does not move
    // it, and so the next event goes from 3 to 6.
    r.travel.clear();
    r.apply(ev(TravelEvent{.actorId = online ? "chr-1" : "local", .floorId = 6, .toX = 1, .toY = 1}));
    // Offline the night reign's travel is followed only to or from 104;
    // online every travel of the hero is the server's answer, followed.
    EXPECT_EQ(r.travel, online ? std::vector<std::string>{"floor 6 1,1"} : std::vector<std::string>{})
        << "neither floor is 104";
  }
}

// A timed revival takes the hero home from the floor it fell on, an arena
// defeat out to the heights; the client must follow it there in both modes,
// not stand at the home tile's numbers on the floor of its death.
TEST(BridgeRows, RevivalFollowsItsFloor) {
  // The floor the hero fell on and the travel its revival must cause; the revival itself is to
  // floor 101 each time.
  struct Case {
    bool online;
    int64_t fellOn;
    std::vector<std::string> travel;
  };
  const Case cases[] = {
      {false, -1, {"floor 101 101,107"}},  // fell in the cellars, revived at home
      {false, 101, {}},                     // already home ("Start over" travelled first)
      {true, -1, {"floor 101 101,107"}},   // online too: a world server sends no travel with it
      {true, 101, {}},                     // a server travel took it there first
  };
  for (const auto& c : cases) {
    RowsRig r;
    // Floor 101 is where the revival leads, so falling there calls for no travel, while floor -1
    // must give exactly one.
    r.floor = c.fellOn;
    r.session.isConnectedFlag = c.online;
    r.session.id = c.online ? std::optional<std::string>("chr-1") : std::nullopt;
    r.character.isDying = true;
    r.apply(ev(ActorRevivedEvent{.actorId = c.online ? "chr-1" : "local", .hp = 160, .maxHp = 160, .floorId = 101,
                                 .tileX = 101, .tileY = 107}));
    // Online and offline expect the same lists, so the connection must not matter here, unlike for
    // an arena defeat.
    EXPECT_EQ(r.travel, c.travel) << "online " << c.online << " fell on " << c.fellOn;
  }
}

// The world hears the local player's answers only; a closing without an id
// is the current instance's. Offline each batch's moments are the world's
// to show; online the replication shows a world server's.
TEST(BridgeRows, TheWorldHearsTheLocalPlayersAnswers) {
  struct Case {
    SimEventPtr event;
    std::vector<std::string> calls;
  };
  // Answers meant for one player come in pairs, "local" heard and "p2" ignored. Instance news
  // names no player and goes through, as does the bat's fetch even for p2.
  const std::vector<Case> cases = {
      {ev(NpcInteractAcceptedEvent{.actorId = "local", .npcId = "wick"}), {"npc card"}},
      {ev(NpcInteractAcceptedEvent{.actorId = "p2", .npcId = "wick"}), {}},
      {ev(MarketplaceRejectedEvent{.actorId = "local", .reason = "no_listing"}), {"market"}},
      {ev(MarketplaceRejectedEvent{.actorId = "p2", .reason = "no_listing"}), {}},
      {ev(MarketplaceSnapshotEvent{.actorId = "local", .goldAfter = 5}), {"market"}},
      {ev(MarketplaceSnapshotEvent{.actorId = "p2", .goldAfter = 5}), {}},
      {ev(DungeonRewardGrantedEvent{.actorId = "local", .classId = "crypt"}), {"dungeon reward"}},
      {ev(DungeonRewardGrantedEvent{.actorId = "p2", .classId = "crypt"}), {}},
      {ev(ActivitySummonAcceptedEvent{.actorId = "local", .classId = "crypt", .floorId = 9, .toX = 3, .toY = 4}),
       {"summon crypt 9 3,4"}},
      {ev(ActivitySummonAcceptedEvent{.actorId = "p2", .classId = "crypt", .floorId = 9}), {}},
      {ev(InstanceClosedEvent{}), {"closed none"}},
      {ev(InstanceClosedEvent{.instanceId = "i7"}), {"closed i7"}},
      {ev(InstanceOpenedEvent{.instanceId = "i8", .classId = "crypt"}), {"opened i8"}},
      {ev(InstanceCapacityChangedEvent{.classId = "crypt"}), {"capacity crypt"}},
      {ev(InstanceBossKilledEvent{}), {"boss killed"}},
      {ev(BatPetFetchEvent{.actorId = "p2", .tileX = 6, .tileY = 7}), {"bat 6,7"}},
      {ev(TeleportStoneStateEvent{.actorId = "local", .discoveredStoneIds = {"s1"}}), {"stones lit"}},
      {ev(TeleportStoneStateEvent{.actorId = "p2", .discoveredStoneIds = {"s1"}}), {}},
  };
  for (const Case& c : cases) {
    RowsRig r;
    // Connected, because offline the bridge adds a "local events" call after each batch and no
    // list above would match.
    r.session.isConnectedFlag = true;
    r.apply(c.event);
    EXPECT_EQ(r.world.calls, c.calls) << c.event->type();
  }

  RowsRig offline;
  // Two events in one batch give the number 2. The fight status of p2 does nothing in its own row
  // but is still counted, so the world is given the whole batch.
  offline.bridge->applyEvents({ev(InstanceBossKilledEvent{}), ev(FightStatusEvent{.actorId = "p2"})});
  EXPECT_EQ(offline.world.calls, (std::vector<std::string>{"boss killed", "local events 2"}));
}

TEST(BridgeRows, TravelSettlesGoldAndWarps) {
  RowsRig r;
  // The row asks the panels for the gate's name; the banner then adds "The" in front of it.
  r.ui.waygate = "Gate of Ash";
  r.apply(ev(WaygateTravelEvent{.actorId = "local", .npcId = "m", .goldAfter = 40, .floorId = 7, .toX = 2, .toY = 3}));
  EXPECT_EQ(r.character.goldCount, 40);
  EXPECT_EQ(r.hud.banners, (std::vector<std::string>{"The Gate of Ash carries you."}));
  // Logged as "warp" and not "floor": this journey goes through the world's teleport, and no plain
  // floor change happens beside it.
  EXPECT_EQ(r.travel, (std::vector<std::string>{"warp 7 2,3"}));

  RowsRig mark;
  mark.ui.waygate = "Gate of Ash";
  // Naming an NPC for the return mark is what adds the second sentence to the banner.
  mark.apply(ev(WaygateTravelEvent{.actorId = "local", .npcId = "m", .goldAfter = 1, .markNpcId = "m"}));
  EXPECT_EQ(mark.hud.banners,
            (std::vector<std::string>{"The Gate of Ash carries you. A return mark burns for 20 minutes."}));

  RowsRig chart;
  chart.apply(ev(ChartReadEvent{.actorId = "local", .itemClassId = 77, .ok = false, .reason = "not_owner"}));
  chart.apply(ev(ChartReadEvent{.actorId = "local", .itemClassId = 77, .ok = false, .reason = "other"}));
  chart.apply(ev(ChartReadEvent{.actorId = "local", .itemClassId = 78, .ok = true}));
  // Three answers, two charts: not_owner still opens the chart but unreadable, while any reason
  // like "other" opens nothing.
  EXPECT_EQ(chart.ui.log, (std::vector<std::string>{"chart 77 unreadable", "chart 78 legible"}));

  RowsRig stones;
  stones.apply(ev(TeleportStoneDiscoveredEvent{.actorId = "local", .stoneId = "s2", .discoveredStoneIds = {"s1", "s2"}}));
  // The event brings the full list of stones and it replaces the hero's, so s1 stays known only
  // because it is listed again.
  EXPECT_EQ(stones.character.stones, (std::vector<std::string>{"s1", "s2"}));
}

TEST(BridgeRows, QuestLogAndItsMirror) {
  RowsRig r;
  // An unlock of a quest already accepted changes nothing.
  r.character.quests["q1"] = QuestProgressEntry(boost::json::object{{"accepted", true}});
  r.apply(ev(QuestUnlockedEvent{.actorId = "local", .questId = "q1", .message = "New quest"}));
  EXPECT_TRUE(r.hud.banners.empty());
  r.apply(ev(QuestUnlockedEvent{.actorId = "local", .questId = "q2", .message = "New quest"}));
  // The whole object is compared: an unlock writes this one field and does not accept the quest.
  EXPECT_EQ(r.character.quests.at("q2").object(), (boost::json::object{{"unlocked", true}}));
  EXPECT_EQ(r.hud.banners, (std::vector<std::string>{"New quest"}));

  // Progress also marks the quest as accepted and keeps the older unlocked field. With 3 of 3
  // kills the objective is complete; the needed count is not stored.
  r.apply(ev(QuestProgressEvent{.actorId = "local", .questId = "q2", .kills = 3, .count = 3}));
  EXPECT_EQ(r.character.quests.at("q2").object(),
            (boost::json::object{{"accepted", true}, {"kills", 3}, {"unlocked", true}}));
  EXPECT_EQ(r.hud.banners.back(), "Quest objective complete!");

  // Cancelling keeps only a discovery marker for a quest that needs unlocking.
  r.ui.requiresUnlock = true;
  // The entry falls back to just "unlocked", so the quest can be found again but its kills are
  // gone.
  r.apply(ev(QuestCancelledEvent{.actorId = "local", .questId = "q2"}));
  EXPECT_EQ(r.character.quests.at("q2").object(), (boost::json::object{{"unlocked", true}}));
  r.ui.requiresUnlock = false;
  r.apply(ev(QuestCancelledEvent{.actorId = "local", .questId = "q1"}));
  // Without the need for an unlock there is nothing worth keeping, and the entry is removed rather
  // than emptied.
  EXPECT_FALSE(r.character.quests.count("q1"));
}

TEST(BridgeRows, StoryFlagsSetClearAndResizeTheBag) {
  RowsRig r;
  r.character.flags.setTrue("old");
  r.apply(ev(StoryFlagsEvent{.actorId = "local", .flags = {"a", "b"}, .clearedFlags = {"old"}, .message = ""}));
  EXPECT_TRUE(r.flagTrue("a"));
  EXPECT_TRUE(r.flagTrue("b"));
  // Tested with contains and not for being true: a cleared flag is taken out, where one set to
  // false would still be there.
  EXPECT_FALSE(r.character.flags.contains("old"));
  // The same event works out the bag's size again from the flags; 25 is the size when none of them
  // stands for a backpack.
  EXPECT_EQ(r.character.bag.capacity, 25) << "no backpack owned";
  // The event's message is empty, and an empty text must not raise a blank banner.
  EXPECT_TRUE(r.hud.banners.empty());
}

TEST(BridgeRows, SkillTreeKeepsEqualPoints) {
  RowsRig r;
  // Equal to what the first event brings, so that event has no reason to replace the map.
  r.character.skills = SkillPointMap{{"n1", 2}};
  r.apply(ev(SkillTreeEvent{.actorId = "local", .points = {{"n1", 2}}, .goldAfter = 5, .rebirths = 2}));
  // Leaving out the equal points does not end the row early: the gold and the rebirths from the
  // same event are still written.
  EXPECT_EQ(r.character.setSkillCalls, 0);
  EXPECT_EQ(r.character.rebirthCount, 2);
  EXPECT_EQ(r.character.goldCount, 5);
  r.apply(ev(SkillTreeEvent{.actorId = "local", .points = {{"n1", 3}}, .rebirths = 2}));
  EXPECT_EQ(r.character.setSkillCalls, 1);
}

TEST(BridgeRows, ForgeTexts) {
  // A failed high forge that also costs levels, from 7 down to 5; the text names the level the
  // item ends on.
  ItemEnhancedEvent temper{.actorId = "local", .gemKind = "high_forge", .success = false, .itemClassId = 0,
                           .enhanceLevelBefore = 7, .enhanceLevelAfter = 5};
  RowsRig r;
  r.apply(ev(temper));
  // Looked up the way the player would see it, so the test does not depend on which name id 0 has.
  const std::string name = ItemDisplay::nameForId(0);
  EXPECT_EQ(r.hud.banners, (std::vector<std::string>{name + " forge failed \u2014 dropped to +5"}));
  // The high forge reports the same text twice, as a banner and to its own panel with the failure
  // marked.
  EXPECT_EQ(r.ui.log, (std::vector<std::string>{"forge failed " + name + " forge failed \u2014 dropped to +5"}));

  RowsRig soul;
  soul.apply(ev(ItemEnhancedEvent{.actorId = "local", .gemKind = "soul", .enhanceLevelBefore = 4, .enhanceLevelAfter = 4}));
  soul.apply(ev(ItemEnhancedEvent{.actorId = "local", .gemKind = "soul", .enhanceLevelBefore = 4, .enhanceLevelAfter = 3}));
  soul.apply(ev(ItemEnhancedEvent{.actorId = "local", .gemKind = "plain", .enhanceLevelBefore = 4}));
  // Three events, two banners: at 4 before and after, the text names no level, at 3 after it adds
  // "now +3", and the plain gem's failure is not announced.
  EXPECT_EQ(soul.hud.banners, (std::vector<std::string>{name + " blessing failed", name + " blessing failed \u2014 now +3"}));

  RowsRig shard;
  shard.character.goldCount = 12;
  shard.apply(ev(ItemShardAppliedEvent{.actorId = "local", .reason = "insufficient_gold", .goldSpent = 500}));
  // For a refusal the event's amount is the price asked, and nothing is taken. The 12 comes from
  // the character, so its gold must still be unchanged when the text is made.
  EXPECT_EQ(shard.hud.banners, (std::vector<std::string>{"You need 500 gold (you have 12)."}));
}

TEST(BridgeRows, CastsOfBotsAndMonsters) {
  RowsRig r;
  // A bot's cast of a spell whose cooldown starts when its effect ends shows
  // only while the effect is on.
  r.apply(ev(SpellCastEvent{.actorId = "vp-1", .spellId = 9032, .accepted = true, .buffActive = false}));
  r.apply(ev(SpellCastEvent{.actorId = "vp-1", .spellId = 9001, .accepted = true}));
  // A refused cast must not show an effect, so the log ends with the accepted one above.
  r.apply(ev(SpellCastEvent{.actorId = "vp-1", .spellId = 9001, .accepted = false}));
  // Asks the spell rules how 9032 behaves instead of fixing the answer here, so the expected list
  // stays right if that spell's cooldown rule changes.
  const bool afterEffect = SpellAccess::startsCooldownAfterEffectEnds(9032);
  std::vector<std::string> expected;
  if (!afterEffect) expected.push_back("vp fx 9032");
  expected.push_back("vp fx 9001");
  EXPECT_EQ(r.ui.log, expected);

  RowsRig m;
  // The rig has no creatures at all, so the row must build the threat from the event alone and not
  // stop because it cannot find monster 5.
  m.apply(ev(MonsterRangedCastEvent{.entityId = 5, .targetActorId = "local", .floorId = 9}));
  EXPECT_EQ(m.ui.log, (std::vector<std::string>{"threat 5"})) << "a threat even without the monster on the client";
}

// The world's class for a classless hero is greeted once in the chat with
// the class's shown name; a class it already had is only adopted.
TEST(BridgeRows, AGivenClassIsGreetedOnceByItsName) {
  struct Case {
    const char* what;
    std::optional<std::string> held;
    std::string given;
    std::vector<std::string> chats;
  };
  // Ids are turned into names for the player, "fireMage" into "Fire Mage". An id that names no
  // class gives no greeting, rather than one with the raw id in it.
  const Case cases[] = {
      {"a fire mage", std::nullopt, "fireMage", {"You have become a Fire Mage!"}},
      {"a necromancer", std::nullopt, "necromancer", {"You have become a Necromancer!"}},
      {"already classed: adopted quietly", "archer", "brawler", {}},
      {"an id that names no class", std::nullopt, "wizard", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RowsRig r;
    // Set before the event, since the greeting depends on whether the hero held a class when it
    // arrived.
    r.character.hunterClass = c.held;
    r.apply(ev(HunterClassAssignedEvent{.actorId = "local", .hunterClassId = c.given}));
    EXPECT_EQ(r.hud.chats, c.chats);
  }
}

TEST(BridgeRows, IgnoredClassesChangeNothing) {
  RowsRig r;
  // An acknowledgement with nothing for the player in it; it must not even reach the panel state.
  r.apply(ev(HeartbeatAckEvent{}));
  // A refused talk that repeats the client's own request says nothing.
  r.apply(ev(NpcInteractRejectedEvent{.actorId = "local", .reason = "duplicate_request"}));
  EXPECT_TRUE(r.ui.states.empty());
  EXPECT_TRUE(r.hud.banners.empty());
  EXPECT_TRUE(r.hud.chats.empty());
}

}  // namespace
}  // namespace vorthune::bridge_test
