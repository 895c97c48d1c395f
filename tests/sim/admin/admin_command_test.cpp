/*
 * Types admin chat commands into a small combat world and checks the answers, the refusal codes
 * and the world state left behind. The parsing tests call the static helpers of
 * AdminCommandAuthority with no world at all. The fixture tests mostly send a line straight to
 * tryApply, whose result tells ordinary chat (no value) from a handled command (a list of events,
 * possibly empty). The last few fixture tests go through MutableWorldSim instead, to show that the
 * step asks the admin rules before the social ones. Item rows live in a table shared by the whole
 * process, so tests that add rows erase them again.
 */
#include <gtest/gtest.h>

#include "../combat/combat_fixture.h"
#include "core/json.h"
#include "imports/item_balance.h"
#include "sim/admin/admin_command_authority.h"
#include "sim/admin/admin_vyre_grant.h"
#include "sim/day_night_cycle.h"
#include "sim/forge/forge_skins.h"
#include "sim/lands.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_social.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/weather.h"
#include "sim/world/headless_event_applier.h"

using namespace vorthune;

namespace admin_command_test {

using namespace vorthune::combat_test;

// A combat world with two players: "boss", who has the admin flag, and "pat", who does not. Pat's
// name holds a space on purpose, since commands that take a player name must find where the name
// ends.
class AdminCommandTest : public CombatWorld {
 protected:
  HeadlessActor& admin() { return actor("boss"); }
  void SetUp() override {
    CombatWorld::SetUp();
    HeadlessActor& a = player("boss", 5, 3);
    a.name = "Boss";
    a.admin = true;
    HeadlessActor& b = player("pat", 8, 3);
    b.name = "Pat Two";
    // The coin commands look these ids up in the shared item table, so they need rows there.
    // TearDown erases them before the base fixture is taken down.
    for (int64_t coin : {2150, 2155, 2159}) {
      ItemBalanceEntry e;
      e.id = coin;
      e.kind = ItemKind::generic;
      ItemBalanceData::byId().set(coin, e);
    }
  }
  void TearDown() override {
    for (int64_t coin : {2150, 2155, 2159}) ItemBalanceData::byId().erase(coin);
    CombatWorld::TearDown();
  }
  // Skips the world step and asks the authority directly. No value means the line is not an admin
  // command and stays chat. Commands may change the actor at once, as /setrebirths does, but
  // returned grants still have to be applied by the caller.
  std::optional<SimEvents> run(const std::string& text, const std::string& actorId = "boss") {
    ChatIntent chat;
    chat.actorId = actorId;
    chat.text = text;
    return AdminCommandAuthority::tryApply(chat, w);
  }
  // The refusal reason of a one-event answer, or the message of its last
  // applied event.
  std::string answer(const std::string& text, const std::string& actorId = "boss") {
    auto events = run(text, actorId);
    if (!events) return "<chat>";
    if (events->empty()) return "<nothing>";
    // Events of other types are passed over, and the first refusal or applied message met is
    // returned. So "/time 6.5", whose clock event comes first, still answers with its text. An
    // answer made only of other types gives "<events>".
    for (const auto& e : *events) {
      if (auto r = eventAs<ChatRejectedEvent>(e)) return "reject:" + r->reason;
      if (auto a = eventAs<AdminCommandAppliedEvent>(e)) return a->message;
    }
    return "<events>";
  }
};

TEST(AdminCommandParsingTest, NamesArgumentsAndRecognition) {
  // Leading spaces are dropped, the name is lowered in case, and runs of spaces between arguments
  // count as one.
  EXPECT_EQ(AdminCommandAuthority::commandName("   /TP 10   12 3 "), "/tp");
  EXPECT_EQ(AdminCommandAuthority::arguments("  /TP 10   12 3 "), (std::vector<std::string>{"10", "12", "3"}));
  EXPECT_TRUE(AdminCommandAuthority::isAdminCommand("/Rain start"));
  // The whole word has to match: "/tpx" begins with "/tp" but stays chat.
  EXPECT_FALSE(AdminCommandAuthority::isAdminCommand("/tpx 1 2 3"));
  EXPECT_TRUE(AdminCommandAuthority::isAdminCommand(" /ArenaClear "));
  // This command takes no arguments, so a line with words after it is not taken as the command at
  // all, rather than being refused for its usage.
  EXPECT_FALSE(AdminCommandAuthority::isAdminCommand("/arenaclear now"));
  EXPECT_FALSE(AdminCommandAuthority::isAdminCommand("/activityclear please"));
  EXPECT_EQ(AdminCommandAuthority::unknownToServerNotice("/Rain start"),
            "This server does not know /rain. It was sent as chat.");
  EXPECT_FALSE(AdminCommandAuthority::unknownToServerNotice("hello"));
  EXPECT_EQ(AdminCommandAuthority::idArgument("/monster 7"), 7);
  // An id must be positive and stand alone, so zero and a second word both give no value.
  EXPECT_FALSE(AdminCommandAuthority::idArgument("/monster 0"));
  EXPECT_FALSE(AdminCommandAuthority::idArgument("/monster 5 6"));
  // The escapes are the UTF-8 bytes of curly quotes, which phones and word processors put in by
  // themselves. They become plain double quotes and a plain apostrophe.
  EXPECT_EQ(AdminCommandAuthority::normalizeQuotes("\xE2\x80\x9CSun\xE2\x80\x99s\xE2\x80\x9D"), "\"Sun's\"");
}

TEST(AdminCommandParsingTest, RebirthTargetsAndHours) {
  using V = std::vector<std::string>;
  // Two arguments are grand rebirths and rebirths, ten to one: 3 * 10 + 1 = 31. The second stays
  // below 10, so "3 10" is refused, and the total may not pass 1000, so "101 0" is refused as
  // 1010.
  EXPECT_EQ(AdminCommandAuthority::setRebirthsTarget(V{"3", "1"}), 31);
  EXPECT_EQ(AdminCommandAuthority::setRebirthsTarget(V{"31"}), 31);
  EXPECT_EQ(AdminCommandAuthority::setRebirthsTarget(V{"0"}), 0);
  EXPECT_EQ(AdminCommandAuthority::setRebirthsTarget(V{"1000"}), 1000);
  for (const V& bad : {V{"3", "10"}, V{"1001"}, V{"-1"}, V{"x"}, V{}, V{"1", "2", "3"}, V{"101", "0"}}) {
    EXPECT_FALSE(AdminCommandAuthority::setRebirthsTarget(bad)) << ::testing::PrintToString(bad);
  }
  // Words are matched in any case and stand for fixed hours. Numbers run from 0 up to but not
  // including 24, and "nan" must be refused although number parsers often accept it.
  EXPECT_EQ(AdminCommandAuthority::parseTimeHour("NIGHT"), 22.0);
  EXPECT_EQ(AdminCommandAuthority::parseTimeHour("day"), 12.0);
  EXPECT_EQ(AdminCommandAuthority::parseTimeHour("23.99"), 23.99);
  for (const char* bad : {"24", "-1", "nan", "7pm", ""}) EXPECT_FALSE(AdminCommandAuthority::parseTimeHour(bad)) << bad;
  struct Label {
    double hour;
    const char* text;
  };
  // The fraction is turned into minutes: 0.99 * 60 = 59.4 shows as 59. The whole hours in the list
  // sit where the part of day could flip: 5 is still night, 7 is already day, 18 is still day and
  // 19 is dusk.
  for (const Label& l : {Label{23.99, "23:59 (night)"}, Label{6.5, "06:30 (dawn)"}, Label{5, "05:00 (night)"},
                         Label{7, "07:00 (day)"}, Label{18, "18:00 (day)"}, Label{19, "19:00 (dusk)"},
                         Label{22, "22:00 (night)"}}) {
    EXPECT_EQ(AdminCommandAuthority::clockLabel(l.hour), l.text) << l.hour;
  }
}

TEST(AdminCommandParsingTest, ItemRequests) {
  using R = AdminCommandAuthority::ItemRequest;
  // The fields are id, name, amount and element. Amount is 1 when left out, the element is lowered
  // in case, and a request by name carries id 0.
  EXPECT_EQ(AdminCommandAuthority::parseItemRequest("/item 12"), (R{12, std::nullopt, 1, std::nullopt}));
  EXPECT_EQ(AdminCommandAuthority::parseItemRequest("/item 12 FIRE 40"), (R{12, std::nullopt, 40, "fire"}));
  EXPECT_EQ(AdminCommandAuthority::parseItemRequest("/item \"Sun's Edge\" 3"), (R{0, "Sun's Edge", 3, std::nullopt}));
  EXPECT_EQ(AdminCommandAuthority::parseItemRequest("/item \xE2\x80\x9CSun's Edge\xE2\x80\x9D"),
            (R{0, "Sun's Edge", 1, std::nullopt}));
  // The amount ends at 10000, and only one amount and one element may follow. A name needs quotes
  // that are closed, not empty, and followed by a space or the end, so a bare word such as sword
  // is no request.
  for (const char* bad : {"/item", "/item 12 10001", "/item 12 2 3", "/item 12 fire ice", "/item 12 1 fire x",
                          "/item \"Open", "/item \"\"", "/item \"Name\"x", "/item 0", "/item sword"}) {
    EXPECT_FALSE(AdminCommandAuthority::parseItemRequest(bad)) << bad;
  }
}

TEST_F(AdminCommandTest, RightsAreCheckedFirstAndChatStaysChat) {
  EXPECT_EQ(answer("/tpx 1 2 3"), "<chat>");
  EXPECT_EQ(answer("hello there"), "<chat>");
  // A player without the flag gets "admin_only" and no chat line results.
  EXPECT_EQ(answer("/item 5", "pat"), "reject:admin_only");
  EXPECT_EQ(answer("/setrebirths 3", "pat"), "reject:admin_only");
  EXPECT_EQ(answer("/item 5", "ghost"), "reject:admin_no_actor");
  // An unknown sender still gets exactly one refusal, addressed to the id that was sent, since
  // there is no actor to take it from.
  EXPECT_EQ(run("/item 5", "ghost")->size(), 1u);
  EXPECT_EQ(eventAs<ChatRejectedEvent>(run("/item 5", "ghost")->front())->actorId, "ghost");
  // An empty list is not the same as no value: the line was recognised, so it does not become
  // chat, yet there is nothing to tell anyone.
  EXPECT_EQ(answer("/arenaclear", "ghost"), "<nothing>");
  EXPECT_EQ(answer("/arenaclear now"), "<chat>");
  EXPECT_EQ(answer("/claimisle ABC"), "reject:admin_claimisle_unavailable");
  // The right is the world's record: a chat line cannot claim it.
  EXPECT_EQ(answer("/invisible on admin=true", "pat"), "reject:admin_only");
}

TEST_F(AdminCommandTest, ActivityClearEmptiesTheAdminsOwnCooldowns) {
  const codec::WireTime at = codec::WireTime::fromEpochMs(1'780'000'000'000);
  // Both players get a running cooldown, so the test can tell that the refused line leaves pat's
  // entry and the accepted one empties the admin's own map.
  admin().activityStartedAtByGiver.set("neferkhet", at);
  actor("pat").activityStartedAtByGiver.set("zezavu", at);
  EXPECT_EQ(answer(" /ActivityClear ", "pat"), "reject:admin_only");
  EXPECT_EQ(actor("pat").activityStartedAtByGiver.size(), 1u) << "a refusal clears nothing";
  // Read through run because success is reported by an event of its own type, which answer would
  // only show as "<events>".
  const std::optional<SimEvents> done = run(" /ActivityClear ");
  ASSERT_TRUE(done);
  ASSERT_EQ(done->size(), 1u);
  const auto cleared = eventAs<ZezavuActivityCooldownClearedEvent>(done->front());
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->actorId, "boss");
  EXPECT_TRUE(admin().activityStartedAtByGiver.empty());
  EXPECT_EQ(answer("/activityclear now"), "<chat>");
}

TEST_F(AdminCommandTest, CommandListHasItsTwentySevenLines) {
  // Words after /commands are ignored. The list is sent as one applied event per line, the heading
  // included, so a new command line changes the count below.
  auto events = run("/commands and more words");
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 27u);
  EXPECT_EQ(eventAs<AdminCommandAppliedEvent>(events->front())->message, "Admin commands:");
  EXPECT_EQ(eventAs<AdminCommandAppliedEvent>(events->back())->message,
            "/activityclear: reset your activity cooldowns");
}

TEST_F(AdminCommandTest, RebirthsLevelsAndSkills) {
  // 31 splits into 31 / 10 = 3 grand rebirths and a remainder of 1. The points to spend are
  // computed from level 1 and 31 rebirths, so the text follows the skill rules if they change.
  EXPECT_EQ(answer("/setrebirths 3 1"),
            "Grand Rebirths: 3, Rebirths: 1 (31 in all, was 0). Skill tree unlearned: " +
                std::to_string(SkillTreeRules::earnedPoints(1, 31)) + " points to spend.");
  EXPECT_EQ(admin().rebirths, 31);
  // The first 40 characters end inside "in all", before the part with the old value. The command
  // really runs each time, so the next line finds "was 31".
  EXPECT_EQ(answer("/setrebirths 31").substr(0, 40), "Grand Rebirths: 3, Rebirths: 1 (31 in al");
  EXPECT_NE(answer("/setrebirths 31").find("was 31"), std::string::npos);
  EXPECT_EQ(answer("/setrebirths 1001"), "reject:admin_setrebirths_usage");
  EXPECT_EQ(answer("/setrebirths 3 10"), "reject:admin_setrebirths_usage");
  // The two refused commands in between must not have touched the count.
  EXPECT_EQ(admin().rebirths, 31);
  EXPECT_NE(answer("/setrebirths 0").find("(0 in all"), std::string::npos);

  EXPECT_EQ(answer("/setlevel 0"), "reject:admin_setlevel_usage");
  EXPECT_EQ(answer("/setlevel 1001"), "reject:admin_setlevel_usage");
  EXPECT_EQ(answer("/setlevel 5"), "You are now level 5 (was 1).");
  // The last word is the number of levels and all before it is the name, so "Pat Two 2" adds 2 to
  // level 1 and gives 3.
  EXPECT_EQ(answer("/levelup Pat Two 2"), "Pat Two is now level 3 (was 1).");
  EXPECT_EQ(answer("/levelup Nobody 2"), "reject:unknown_player");
  EXPECT_EQ(answer("/levelup"), "reject:admin_levelup_usage");

  EXPECT_EQ(answer("/resetskills"), "reject:admin_resetskills_nothing");
  // The refund is the sum of the points held in this map, here one node with 3. With the map
  // empty, the same command was refused just above.
  admin().skillPoints.set("node-a", 3);
  EXPECT_EQ(answer("/resetskills"), "Your skills are reset: 3 points refunded.");
  EXPECT_TRUE(admin().skillPoints.empty());
  ASSERT_TRUE(admin().skillResetApplied);
  // rfind with position 0 tests only the start of the text, so this checks the prefix and leaves
  // the rest of the id open.
  EXPECT_EQ(admin().skillResetApplied->rfind("chat-", 0), 0u);
}

TEST_F(AdminCommandTest, InvisibilityAndWhere) {
  EXPECT_EQ(answer("/invisible ON"), "You are invisible to other players and monsters. /invisible off to show yourself.");
  EXPECT_TRUE(admin().invisible);
  EXPECT_EQ(answer("/invisible maybe"), "reject:admin_invisible_usage");
  EXPECT_EQ(answer("/invisible on now"), "reject:admin_invisible_usage");
  // With no argument the command flips the present state, so here it turns the earlier "ON" off.
  EXPECT_EQ(answer("/invisible"), "You are visible again.");
  EXPECT_FALSE(admin().invisible);
  answer("/invisible");
  answer("/invisible");  // a bare toggle twice returns to the start
  EXPECT_FALSE(admin().invisible);
  EXPECT_EQ(answer("/where"), "You are at 5, 3 on floor 100 (Vyre Watch 0).");
  // The player is found in any case, and the answer uses the stored name, not the typed one.
  EXPECT_EQ(answer("/where pat two"), "Pat Two is at 8, 3 on floor 100 (Vyre Watch 0).");
}

TEST_F(AdminCommandTest, Teleports) {
  EXPECT_EQ(answer("/tp 5 5 999"), "reject:admin_tp_unknown_floor");
  // Being a known floor is not enough: the target tile must be free to stand on. The admin's own
  // tile, tried next, does not count as blocked by the admin.
  EXPECT_EQ(answer("/tp 4 1 100"), "reject:admin_tp_blocked");  // the wall
  EXPECT_EQ(answer("/tp 5 3 100"), "Teleported to 5, 3 on floor 100.");  // its own tile
  EXPECT_EQ(answer("/tp 1 2"), "reject:admin_tp_usage");
  EXPECT_EQ(answer("/TP   10   2   100"), "Teleported to 10, 2 on floor 100.");
  // Positions are kept in world units, 16 to a tile, so the division gives the tile column back.
  EXPECT_EQ(int64_t(admin().worldX / 16), 10);
  EXPECT_EQ(answer("/tpplayer Pat Two 12 2 100"), "Teleported Pat Two to 12, 2 on floor 100.");
  // The last three words are always the target, which leaves no name here.
  EXPECT_EQ(answer("/tpplayer 12 2 100"), "reject:admin_tpplayer_usage");
  actor("pat").hp = 0;
  EXPECT_EQ(answer("/tpplayer Pat Two 13 2 100"), "reject:admin_tp_dead");
  // Revived so that the /tpto lines below have a living target.
  actor("pat").hp = 100;
  EXPECT_EQ(answer("/tpto boss"), "reject:admin_tpto_usage");
  EXPECT_EQ(answer("/tpto"), "reject:admin_tpto_usage");
  // Pat was moved to 12, 2 above, and the admin lands on the free neighbour 12, 1 rather than on
  // the same tile.
  EXPECT_EQ(answer("/tpto Pat Two"), "Teleported next to Pat Two (12, 1 on floor 100 (Vyre Watch 0)).");
  // Two names with no mark between them: the rules must find the split "Pat Two" and "Boss" by the
  // players present. Only the start is compared, so the tile chosen stays open.
  EXPECT_EQ(answer("/tpto Pat Two Boss").rfind("Teleported Pat Two next to Boss (", 0), 0u);
}

TEST_F(AdminCommandTest, WorldTimeAndRain) {
  auto events = run("/time 23.99");
  ASSERT_TRUE(events);
  // The clock change is an event of its own and comes before the message.
  ASSERT_EQ(events->size(), 2u);
  EXPECT_TRUE(eventAs<DayNightClockEvent>(events->front()));
  EXPECT_EQ(eventAs<AdminCommandAppliedEvent>(events->back())->message, "World time set to 23:59 (night).");
  EXPECT_EQ(answer("/time 24"), "reject:admin_time_usage");
  EXPECT_EQ(answer("/time -1"), "reject:admin_time_usage");
  EXPECT_EQ(answer("/time 6.5"), "World time set to 06:30 (dawn).");

  EXPECT_EQ(answer("/rain on lightning"), "reject:admin_rain_usage");
  EXPECT_EQ(answer("/rain maybe"), "reject:admin_rain_usage");
  // Gives the three rain lands a known start, one wet and two dry, because the report and the
  // "start all" answer depend on what already falls.
  WeatherAuthority::setRain(w.weather, "mainland", false);
  WeatherAuthority::setRain(w.weather, "niflheim", false);
  WeatherAuthority::setRain(w.weather, "hallowmere", true, 10.0);
  EXPECT_EQ(answer("/rain"), "Rain: Vyre Watch dry, Hallowmere raining, Niflheim dry.");
  // "all" is handled land by land, so a land that is already wet gets its own sentence and does
  // not stop the others from starting.
  EXPECT_EQ(answer("/rain start all"),
            "Rain starts over Vyre Watch. It is already raining over Hallowmere. Rain starts over Niflheim.");
  EXPECT_EQ(answer("/rain stop hallowmere"), "Rain stops over Hallowmere.");
  EXPECT_EQ(answer("/rain stop hallowmere"), "It is not raining over Hallowmere.");
}

// "/rain start" alone names the admin's own land: each rain land starts,
// Niflheim among them, and a land where rain never falls is refused.
TEST_F(AdminCommandTest, RainStartsOverTheAdminsOwnLand) {
  struct Case {
    const char* land;
    const char* answer;
  };
  for (const Case& c : {Case{"mainland", "Rain starts over Vyre Watch."}, Case{"niflheim", "Rain starts over Niflheim."},
                        Case{"hallowmere", "Rain starts over Hallowmere."}, Case{"kemet", "reject:admin_rain_land"},
                        Case{"crown_isle", "reject:admin_rain_land"}}) {
    // The land is made dry first, so "Rain starts" can be the answer and a refused land can be
    // shown to stay dry.
    WeatherAuthority::setRain(w.weather, c.land, false);
    // Only the floor is changed, since the command works out the land from the floor the admin is
    // on.
    admin().floorId = Lands::floorIdFor(*Lands::byId(c.land));
    EXPECT_EQ(answer("/rain start"), c.answer) << c.land;
    EXPECT_EQ(w.weather.isRaining(c.land), LandWeather::rainsIn(c.land)) << c.land;
  }
}

TEST_F(AdminCommandTest, ItemGrantsAreAllOrNothing) {
  // Coins: one grant event worth the metal.
  struct Coin {
    const char* line;
    int64_t gold, canonical;
  };
  // The amount is multiplied by the worth of the coin: 500 * 1, 3 * 100 = 300 and 2 * 10000 =
  // 20000. The event names one fixed item id per metal, so asking for 2150 reports 2151.
  for (const Coin& c : {Coin{"/item 2150 500", 500, 2151}, Coin{"/item 2155 3", 300, 2155},
                        Coin{"/item 2159 2", 20000, 2159}}) {
    auto events = run(c.line);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 1u) << c.line;
    auto g = eventAs<LootGrantedEvent>(events->front());
    ASSERT_TRUE(g) << c.line;
    EXPECT_EQ(g->gold, c.gold);
    EXPECT_EQ(g->currencyItemClassId, c.canonical);
  }
  EXPECT_EQ(answer("/item 987654321"), "reject:admin_item_unknown");
  EXPECT_EQ(answer("/item 'No Such Thing'"), "reject:admin_item_unknown_name");
  // The item exists, but an element is accepted only for wands, and 9900001 is a sword.
  EXPECT_EQ(answer("/item 9900001 fire"), "reject:admin_item_not_wand");
  EXPECT_EQ(answer("/item 9900001 10001"), "reject:admin_item_usage");

  // Five unstackable swords into a bag with room for four: nothing at all.
  HeadlessActor& a = admin();
  a.inventory.clear();
  // Fills the bag to four below its base size with entries that each have their own instance id,
  // so none can share a slot.
  for (int i = 0; i < HeadlessActor::kBaseInventorySize - 4; ++i) {
    HeadlessInventoryEntry e;
    e.itemClassId = kKeepsake;
    e.itemInstanceId = "keep-" + std::to_string(i);
    a.inventory.push_back(e);
  }
  const size_t before = a.inventory.size();
  EXPECT_EQ(answer("/item 9900001 5"), "reject:admin_item_no_room");
  EXPECT_EQ(admin().inventory.size(), before);
  // Swords do not stack, so four of them come as four grant events. The bag has not changed yet at
  // this point.
  auto four = run("/item 9900001 4");
  ASSERT_TRUE(four);
  EXPECT_EQ(all<LootGrantedEvent>(*four).size(), 4u);
  // The grant reaches the bag when the caller applies the events.
  HeadlessEventApplier(w).apply(*four);
  EXPECT_EQ(admin().inventory.size(), before + 4);
}

TEST_F(AdminCommandTest, SeveralItemsWithOneNameAreListed) {
  auto& rows = ItemBalanceData::byId();
  // The ids are added out of order, so the ascending list in the answer cannot come from the order
  // of insertion. The search ignores case and the answer repeats the name as it was typed.
  for (int64_t id : {9900103, 9900101, 9900102}) {
    ItemBalanceEntry e;
    e.id = id;
    e.kind = ItemKind::generic;
    e.name = "Twin Blade";
    rows.set(id, e);
  }
  EXPECT_EQ(answer("/item \xE2\x80\x9Ctwin blade\xE2\x80\x9D"),
            "Several items are named \"twin blade\": IDs 9900101, 9900102, 9900103. Use /item <ID>.");
  for (int64_t id : {9900101, 9900102, 9900103}) rows.erase(id);
}

TEST_F(AdminCommandTest, ForgeKitGrantsGoldAndWhatFits) {
  EXPECT_EQ(answer("/forgekit 9"), "reject:admin_forgekit_usage");
  EXPECT_EQ(answer("/forgekit gems runes"), "reject:admin_forgekit_usage");
  auto events = run("/forgekit GEMS");
  ASSERT_TRUE(events);
  // Only the first event is checked, because the gold always leads while the items after it depend
  // on what fits in the bag.
  auto gold = eventAs<LootGrantedEvent>(events->front());
  ASSERT_TRUE(gold);
  EXPECT_EQ(gold->gold, 10000000);
  EXPECT_EQ(AdminCommandAuthority::forgeKitUsage(), "Usage: /forgekit <TIER 1-8>, or one of gems, runes, shards");
}

TEST_F(AdminCommandTest, GrantVyreIsRefusedInsideTheStep) {
  // The three lines show the order of the checks: rights first, then the arguments, and only a
  // well-formed request from an admin learns that the command cannot run here.
  EXPECT_EQ(answer("/grantvyre Pat 50"), "reject:admin_grantvyre_unavailable");
  EXPECT_EQ(answer("/grantvyre Pat 50", "pat"), "reject:admin_only");
  EXPECT_EQ(answer("/grantvyre Pat 0"), "reject:admin_grantvyre_usage");
}

TEST_F(AdminCommandTest, TheWorldStepOffersChatToTheAdminRulesFirst) {
  // Stands in for the social rules and only records the lines that reach it, which is how the test
  // sees what the admin rules let through.
  class Chat : public StepSocialRules {
   public:
    SimEvents chat(const ChatIntent& i, HeadlessDungeonState&) override {
      lines.push_back(i.text);
      return {};
    }
    std::vector<std::string> lines;
  } social;
  MutableWorldSim step(w, ports, WorldStepFamilies{.social = &social});
  step.submitIntent(makeIntent(ChatIntent{.actorId = "pat", .text = "/item 5"}));
  step.submitIntent(makeIntent(ChatIntent{.actorId = "pat", .text = "/tpx 1 2 3"}));
  SimEvents events = step._takeEvents();
  // "/item 5" was answered with a refusal and must not reach the social rules as well, or the
  // command would show up as chat. "/tpx" is no command and passes on.
  EXPECT_EQ(social.lines, (std::vector<std::string>{"/tpx 1 2 3"}));
  ASSERT_EQ(all<ChatRejectedEvent>(events).size(), 1u);
  EXPECT_EQ(all<ChatRejectedEvent>(events)[0]->reason, "admin_only");
}

TEST_F(AdminCommandTest, RitesMakeEveryPatternAndRiteKnownThroughTheStep) {
  // A recipe of type "base" counts as a pattern and one of type "passive" as a rite, so this adds
  // one pattern and two rites.
  ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
    {"id": 700, "name": "Pattern", "kind": "scroll", "forgeRecipe": {"type": "base", "group": 1, "class": "sword"}},
    {"id": 701, "name": "Rite", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "shieldwall"}},
    {"id": 702, "name": "Rite", "kind": "scroll", "forgeRecipe": {"type": "passive", "group": 1, "rite": "drought"}}]})"));
  MutableWorldSim step(w, ports, WorldStepFamilies{});
  // Goes through the step, unlike the fixture's run, so the actor's codex can be read right after
  // the line.
  auto say = [&](const std::string& text) {
    step.submitIntent(makeIntent(ChatIntent{.actorId = "boss", .text = text}));
    return step._takeEvents();
  };
  auto message = [](const SimEvents& events) {
    auto a = all<AdminCommandAppliedEvent>(events);
    return a.empty() ? std::string("<none>") : a.back()->message;
  };
  // One rite is known beforehand, so the answer must count only what is new: 1 pattern and 1 rite,
  // not 2.
  admin().forgeCodex = {702};
  SimEvents events = say("/rites");
  EXPECT_EQ(message(events), "Unlocked 1 pattern and 1 rite.");
  EXPECT_EQ(admin().forgeCodex, (std::set<int64_t>{700, 701, 702}));
  ASSERT_EQ(all<ForgeCodexEvent>(events).size(), 1u);
  events = say("/rites");
  EXPECT_EQ(message(events), "All patterns and rites were already unlocked.");
  EXPECT_EQ(all<ForgeCodexEvent>(events).size(), 1u) << "the codex is sent again";
  events = say("/rites now");
  ASSERT_EQ(all<ChatRejectedEvent>(events).size(), 1u);
  EXPECT_EQ(all<ChatRejectedEvent>(events)[0]->reason, "admin_rites_usage");
  for (int64_t id : {700, 701, 702}) ItemBalanceData::byId().erase(id);
}

TEST_F(AdminCommandTest, SkinsUnlockEveryForgeSkinForTheAdminOnly) {
  // Three more swords of gear group 1 join the fixture's line.
  ItemBalanceData::ingestDecoded(*json::parse(R"({"items": [
    {"id": 710, "name": "Blade", "kind": "weapon", "damage": 5, "weaponFamily": "sword", "group": 1},
    {"id": 711, "name": "Ember Blade", "kind": "weapon", "damage": 6, "weaponFamily": "sword", "group": 1},
    {"id": 712, "name": "Dusk Blade", "kind": "weapon", "damage": 7, "weaponFamily": "sword", "group": 1}]})"));
  MutableWorldSim step(w, ports, WorldStepFamilies{});
  auto say = [&](const std::string& text, const std::string& who = "boss") {
    step.submitIntent(makeIntent(ChatIntent{.actorId = who, .text = text}));
    return step._takeEvents();
  };
  auto message = [](const SimEvents& events) {
    auto a = all<AdminCommandAppliedEvent>(events);
    return a.empty() ? std::string("<none>") : a.back()->message;
  };
  SimEvents events = say("/skins", "pat");
  ASSERT_EQ(all<ChatRejectedEvent>(events).size(), 1u);
  EXPECT_EQ(all<ChatRejectedEvent>(events)[0]->reason, "admin_only");
  EXPECT_TRUE(actor("pat").forgeSkins.empty());

  // Every skin of every line, the combat fixture's weapons among them.
  std::set<int64_t> every;
  // Starts at 1 because the first art of a line is its own plain look and needs no unlocking. A
  // key joins group and item: group 1 and item 711 give 100711.
  for (const ForgeSkinLine& line : ForgeSkins::lines())
    for (size_t r = 1; r < line.arts.size(); ++r) every.insert(ForgeSkins::keyOf(line.gearGroup, line.arts[r]));
  ASSERT_TRUE(every.contains(100711) && every.contains(100712));
  // One skin is owned already, hence size() - 1 in the expected message. That holds only because
  // the check above proved the key is in the set.
  admin().forgeSkins = {100711};
  events = say("/skins");
  EXPECT_EQ(message(events), "Unlocked " + std::to_string(every.size() - 1) + " forge skins.");
  EXPECT_EQ(admin().forgeSkins, every);
  ASSERT_EQ(all<ForgeSkinsEvent>(events).size(), 1u);
  // The event lists the full set in ascending order, the skin owned before included, not just the
  // new ones.
  EXPECT_EQ(all<ForgeSkinsEvent>(events)[0]->skins, (std::vector<int64_t>{every.begin(), every.end()}));
  events = say("/skins");
  EXPECT_EQ(message(events), "All forge skins were already unlocked.");
  EXPECT_EQ(all<ForgeSkinsEvent>(events).size(), 1u) << "the skins are sent again";
  events = say("/skins all");
  ASSERT_EQ(all<ChatRejectedEvent>(events).size(), 1u);
  EXPECT_EQ(all<ChatRejectedEvent>(events)[0]->reason, "admin_skins_usage");
  for (int64_t id : {710, 711, 712}) ItemBalanceData::byId().erase(id);
}

TEST(ChatRejectionLineTest, EveryRefusalTheCommandsGiveHasItsLine) {
  // Codes map to the text shown to the player. A code with no line of its own falls back to the
  // general "Chat was not delivered."
  const std::pair<const char*, const char*> cases[] = {
      {"admin_command_unavailable", "That command is not available in this world."},
      {"admin_only", "That command requires an admin account."},
      {"admin_item_no_room", "No room in your inventory for that item."},
      {"admin_forgekit_usage", "Usage: /forgekit <TIER 1-8>, or one of gems, runes, shards"},
      {"admin_item_usage",
       "Usage: /item <ID or 'NAME'> [AMOUNT] [ELEMENT], amount 1 to 10000, element one of blood, fire, ice, "
       "lightning, earth, death"},
      {"admin_claimisle_unavailable", "Crown Isle can only be claimed on an online world."},
      {"no_such_code", "Chat was not delivered."},
  };
  for (const auto& [code, line] : cases) EXPECT_EQ(chatRejectionLine(code), std::string(line)) << code;
  // "empty" is the one code here that gives no line at all, not even the general one.
  EXPECT_FALSE(chatRejectionLine("empty"));
}

}  // namespace admin_command_test
