// The player's event mutes: what hides an occurrence and for how long, what
// the preferences store keeps across a load and a save, the events tab's
// status and controls, and the Zorer Iziru HUD that follows the mutes.
#include "components/ui/global_events/global_event_mutes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/json.hpp>
#include <filesystem>

#include "../ingame/ingame_test_support.h"
#include "../ingame/night_reign_sink_recorder.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/social/social_tabs.h"
#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "sim/protocol/event_quest.h"
#include "client/ingame/night_reign_panel_recorder.h"

using namespace vorthune;
namespace fs = std::filesystem;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

constexpr int64_t kPeriod = NightReignRules::kPeriodMs;
constexpr int64_t kStart = 1000 * kPeriod;  // one scheduled start, UTC ms

// A preferences file in a scratch folder, opened when the test says so.
struct MutesFixture : ::testing::Test {
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<engine::Preferences> prefs;
  int64_t now = kStart - 100000;
  void SetUp() override {
    char pattern[] = "/tmp/vorthune-mutes-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    prefs = std::make_unique<engine::Preferences>(dir / "preferences.json");
  }
  void TearDown() override {
    prefs.reset();
    fs::remove_all(dir);
  }
  std::unique_ptr<GlobalEventMutes> open() {
    return std::make_unique<GlobalEventMutes>(
        [this] { return engine::Future<engine::Preferences*>::value(prefs.get()); }, [this] { return now; });
  }
  boost::json::object storedOverrides() {
    const std::optional<std::string> s = prefs->getString(GlobalEventMutes::kOverridesKey);
    return s ? boost::json::parse(*s).as_object() : boost::json::object{};
  }
};

TEST_F(MutesFixture, AnOccurrenceOverrideHoldsUntilAMinuteAfterItsStart) {
  auto m = open();
  ex.runUntilIdle();
  EXPECT_FALSE(m->isHidden("night_reign"));
  m->muteOccurrence(kStart);
  EXPECT_TRUE(m->isHidden("night_reign"));
  EXPECT_FALSE(m->isHidden("boss_summon")) << "only the occurrence's own id";
  now = kStart + 59999;
  EXPECT_TRUE(m->isHidden("night_reign"));
  now = kStart + 60000;  // exactly untilMs: the switch decides
  EXPECT_FALSE(m->isHidden("night_reign"));

  // With the switch on, Show lets one occurrence through; the next stays hidden.
  m->setMuteFutureEvents(true);
  now = kStart + kPeriod - 100000;
  m->showOccurrence(kStart + kPeriod);
  EXPECT_FALSE(m->isHidden("night_reign"));
  EXPECT_TRUE(m->isHidden("boss_summon"));
  now = kStart + 2 * kPeriod - 100000;
  EXPECT_TRUE(m->isHidden("night_reign"));
}

TEST_F(MutesFixture, TheStoreKeepsLiveChoicesAndDropsExpiredOrMalformedOnes) {
  (void)prefs->setBool(GlobalEventMutes::kMuteKey, true);
  (void)prefs->setString(GlobalEventMutes::kOverridesKey, boost::json::serialize(boost::json::object{
      {"night_reign", {{"hidden", false}, {"until", kStart + 60000}}},
      {"expired", {{"hidden", true}, {"until", now}}},
      {"bad_hidden", {{"hidden", 1}, {"until", kStart}}},
      {"bad_until", {{"hidden", true}, {"until", "soon"}}},
      {"not_object", 3}}));
  auto m = open();
  ex.runUntilIdle();
  EXPECT_TRUE(m->muteFutureEvents());
  ASSERT_EQ(m->overrides().size(), 1u);
  EXPECT_EQ(m->overrides().at("night_reign"), (GlobalEventOverride{false, kStart + 60000}));
  EXPECT_FALSE(m->isHidden("night_reign"));

  m->setMuteFutureEvents(false);
  ex.runUntilIdle();
  EXPECT_EQ(prefs->getBool(GlobalEventMutes::kMuteKey), false);
  const boost::json::object saved = storedOverrides();
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.at("night_reign").at("until").as_int64(), kStart + 60000);

  // Past its end the next save leaves an empty object.
  now = kStart + 60000;
  m->setMuteFutureEvents(false);
  ex.runUntilIdle();
  EXPECT_TRUE(storedOverrides().empty());
  EXPECT_EQ(prefs->getString(GlobalEventMutes::kOverridesKey), "{}");

  // Broken JSON costs the stored overrides only.
  (void)prefs->setString(GlobalEventMutes::kOverridesKey, "{not json");
  auto again = open();
  ex.runUntilIdle();
  EXPECT_TRUE(again->overrides().empty());
  EXPECT_FALSE(again->muteFutureEvents());
}

TEST_F(MutesFixture, ChoicesMadeBeforeTheLoadEndsWinOverTheStoredOnes) {
  (void)prefs->setBool(GlobalEventMutes::kMuteKey, true);
  (void)prefs->setString(GlobalEventMutes::kOverridesKey, boost::json::serialize(boost::json::object{
      {"night_reign", {{"hidden", true}, {"until", kStart + 60000}}}}));
  engine::Completer<engine::Preferences*> opened;
  bool first = true;
  GlobalEventMutes m(
      [&] {
        if (!first) return engine::Future<engine::Preferences*>::value(prefs.get());
        first = false;
        return opened.future();
      },
      [this] { return now; });
  m.setMuteFutureEvents(false);
  m.showOccurrence(kStart);
  ex.runUntilIdle();
  EXPECT_EQ(prefs->getBool(GlobalEventMutes::kMuteKey), true) << "no save before the load";
  opened.complete(prefs.get());
  ex.runUntilIdle();
  EXPECT_FALSE(m.muteFutureEvents());
  EXPECT_FALSE(m.isHidden("night_reign"));
  EXPECT_EQ(prefs->getBool(GlobalEventMutes::kMuteKey), false);
  EXPECT_FALSE(storedOverrides().at("night_reign").at("hidden").as_bool());
}

// The idle countdown of the events tab, from the next scheduled start.
TEST(NightReignEventsStatus, IdleCountsDownInSecondsMinutesOrHoursAndMinutes) {
  NightReignState s;
  s.clock = [] { return 0.0; };
  struct Case {
    int64_t secondsBefore;
    const char* text;
  };
  for (const Case c : {Case{45, "Next in 45s"}, Case{125, "Next in 3m"}, Case{5400, "Next in 1h 30m"},
                       Case{3550, "Next in 1h 0m"}, Case{3540, "Next in 59m"}})
    EXPECT_EQ(nightReignEventsStatus(s, kStart - c.secondsBefore * 1000), c.text) << c.secondsBefore;
  s.applyStatus({}, "enlisting", 125);
  EXPECT_EQ(nightReignEventsStatus(s, 0), "Enlistment open - starts in 3m");
  s.applyStatus({}, "locked", 20);
  EXPECT_EQ(nightReignEventsStatus(s, 0), "Starting in 20s");
  s.applyRun({2, 6, 9, 70, false});
  EXPECT_EQ(nightReignEventsStatus(s, 0), nightReignHudLabel(s));
}

// The process-wide mutes and Zorer Iziru state on a clock of the test's.
struct EventsHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  NightReignState& s = nightReignState();
  GlobalEventMutes& mutes = globalEventMutes();
  int64_t now = kStart - 600000;
  EventsHost() {
    ingametest::resetInGameStates();
    s.reset();
    s.clock = [] { return 0.0; };
    mutes.setClock([this] { return now; });
    mutes.forgetInMemory();
  }
  ~EventsHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    s.reset();
    s.clock = nullptr;
    mutes.forgetInMemory();
    mutes.setClock([] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    });
    ingametest::resetInGameStates();
  }
  void status(const std::string& phase, double seconds) {
    NightReignStatusEvent e;
    e.phase = phase;
    e.secondsUntilStart = seconds;
    e.enlistedPerTier = {0, 0, 0, 0};
    applyNightReignEvent(e, sink, s);
  }
  NightReignSinkRecorder sink;
  std::vector<std::string>& chat = sink.chats;
};

TEST(GlobalEventsTab, MuteShowAndOpenActOnTheComingOccurrence) {
  EventsHost h;
  int opened = 0;
  h.t.mount(globalEventsView([&] { ++opened; }, false));
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("global-events-night-reign-status")), "Next in 10m");
  EXPECT_EQ(h.t.textOf(find::byKey("global-events-night-reign-mute")), "Mute");
  EXPECT_FALSE(h.t.exists(find::byKey("global-events-night-reign-muted")));

  h.t.tap(find::byKey("global-events-night-reign-mute"));
  h.t.pump();
  EXPECT_EQ(h.mutes.overrides().at("night_reign"), (GlobalEventOverride{true, kStart + 60000}))
      << "idle: the next scheduled start";
  EXPECT_TRUE(h.t.exists(find::text("Muted - hidden from your screen")));
  EXPECT_EQ(h.t.textOf(find::byKey("global-events-night-reign-mute")), "Show");

  // The second timer moves the countdown on.
  h.now += 5 * 60000;
  h.t.pump(engine::milliseconds(1000));
  EXPECT_EQ(h.t.textOf(find::byKey("global-events-night-reign-status")), "Next in 5m");

  h.t.tap(find::byKey("global-events-mute-future-switch"));
  h.t.pump();
  EXPECT_TRUE(h.mutes.muteFutureEvents());

  // While a run is on the row is never muted and offers no Mute or Show.
  h.s.applyRun({1, 6, 20, 300, false});
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("global-events-night-reign-mute")));
  EXPECT_FALSE(h.t.exists(find::byKey("global-events-night-reign-muted")));
  h.t.tap(find::byKey("global-events-night-reign-open"));
  EXPECT_EQ(opened, 1);
}

// The events row says what enlisting takes before the panel can refuse it:
// the window and the fee of the player's own bracket; a run on drops it.
TEST(GlobalEventsTab, TheRowTellsWhatEnlistingNeeds) {
  EventsHost h;
  reigntest::NightReignPanelRecorder world;
  int64_t& rebirths = world.heroRebirths;
  h.t.mount(globalEventsView([] {}, false));
  struct Case {
    int64_t rebirths;
    const char* fee;
  };
  const Case cases[] = {{0, "20k gold in your bracket (0 GR or under 3 R)"},
                        {4, "100k gold in your bracket (1 GR or 3-5 R)"},
                        {27, "300k gold in your bracket (2 GR or 6-9 R)"},
                        {35, "800k gold in your bracket (3+ GR)"}};
  for (const Case& c : cases) {
    rebirths = c.rebirths;
    h.t.pump(engine::milliseconds(1000));
    EXPECT_EQ(h.t.textOf(find::byKey("global-events-night-reign-needs")),
              std::string("Enlist alive, from 15m before the start until 30s before it, for ") + c.fee + ".")
        << c.rebirths;
  }
  h.s.applyRun({1, 6, 20, 300, false});
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("global-events-night-reign-needs")));
}

// In the narrow status card beside the gear the chip keeps its whole label
// inside its frame, the countdown too, and the frame inside the card.
TEST(GlobalEventsTab, TheHudChipFitsItsLabelInANarrowCard) {
  EventsHost h;
  constexpr double kCard = 80;
  h.t.mount(ui::align(ui::Alignment::topLeft(),
                      ui::sizedBox(kCard, NAN, ui::wrap({nightReignHudChip()}, {4, 4, ui::WrapAlignment::start}))));
  h.status("enlisting", 600);
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("night-reign-chip")));
  const auto chip = h.t.rectOf(find::byKey("night-reign-chip"));
  const auto label = h.t.rectOf(find::textContaining("Zorer Iziru"));
  EXPECT_LE(chip.right, kCard + 0.5);
  EXPECT_LE(label.right, chip.right + 0.5) << "the label runs out of its chip";
  EXPECT_GE(label.left, chip.left);
}

TEST(GlobalEventsTab, AMutedOccurrenceLeavesTheHudSilentAndTheNextOneShows) {
  EventsHost h;
  h.t.mount(ui::column({nightReignHudChip(), ui::sizedBox(400, 300, nightReignCountdownOverlay())}));
  h.status("enlisting", 600);
  EXPECT_EQ(h.chat.size(), 1u) << "the enlistment call";
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("night-reign-chip")));

  // Muting from the panel hides the chip and closes the panel.
  h.s.openPopup();
  h.t.mount(nightReignPanel([] {}));
  h.t.pump();
  h.t.tap(find::byKey("night-reign-mute"));
  h.t.pump();
  EXPECT_FALSE(h.s.popupOpen());
  EXPECT_EQ(h.mutes.overrides().at("night_reign").untilMs, h.now + 600000 + 60000)
      << "open: now plus the seconds to the start";
  h.t.mount(ui::column({nightReignHudChip(), ui::sizedBox(400, 300, nightReignCountdownOverlay())}));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("night-reign-chip")));

  // A start, and the next enlistment after it, say nothing while muted;
  // a minute past the start the next occurrence calls again.
  h.chat.clear();
  h.status("idle", kPeriod / 1000.0);
  h.status("enlisting", 600);
  EXPECT_TRUE(h.chat.empty());
  h.now += 600000 + 60000;
  h.status("idle", 3000);
  h.status("enlisting", 600);
  EXPECT_EQ(h.chat.size(), 1u);
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("night-reign-chip")));
}

}  // namespace
