// The captain's chart: what each island says for the hero's gold, permits
// and guild, the panel's width, the voyage going pending only once it went
// out, the refusal and the reopening, a read chart's texts, and the picture
// (the same bytes twice, nothing at size 0); headless at 1280x720.
#include "components/ui/ship/ship_voyage_panel.h"

#include <gtest/gtest.h>

#include <functional>

#include "../ingame/ingame_test_support.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/map/minimap_cache.h"
#include "platform/ui/painting.h"
#include "support/raster_boundary_probe.h"
#include "sim/lands.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

std::map<std::string, std::string> statusLines(int64_t gold, bool permit, bool guild) {
  std::map<std::string, std::string> out;
  const auto flag = [permit](std::string_view f) { return permit && f == "story.hallowmere_permit"; };
  for (const ShipChartLand& l : shipChartLands(Lands::byId("mainland"), gold, flag, guild))
    out[std::string(l.port->land->id)] = shipIslandStatusLine(l.status, false);
  return out;
}

TEST(ShipChartIslands, GoldPermitsAndTheGuildIsleDecideWhatEachSays) {
  const auto poor = statusLines(149, false, false);
  EXPECT_EQ(poor.at("mainland"), "You are here");
  EXPECT_EQ(poor.at("kemet"), "Need 150 gold");
  EXPECT_EQ(poor.at("hallowmere"), "") << "no permit: a fog bank";
  EXPECT_EQ(poor.at("crown_isle"), "Holding guild only");
  const auto rich = statusLines(150, true, true);
  EXPECT_EQ(rich.at("kemet"), "Set sail") << "a fare equal to the purse is paid";
  EXPECT_EQ(rich.at("hallowmere"), "Set sail");
  EXPECT_EQ(rich.at("crown_isle"), "Set sail");
  EXPECT_EQ(shipIslandStatusLine(ShipDestinationStatus::available, true), "Sailing...");

  EXPECT_DOUBLE_EQ(shipVoyagePanelWidth(300), 228);
  EXPECT_DOUBLE_EQ(shipVoyagePanelWidth(800), 560);
  EXPECT_DOUBLE_EQ(shipVoyagePanelWidth(INFINITY), 560);
  EXPECT_DOUBLE_EQ(shipVoyagePanelWidth(100), 120 * 4.0 / 3 + 68) << "never below the smallest chart";
  EXPECT_EQ(shipChartOrdinal(3), "third");
  EXPECT_EQ(shipChartOrdinal(8), "#8");
  EXPECT_EQ(shipChartAnchor("heartborn_3"), (ui::Offset{0.08, 0.44}));
  EXPECT_EQ(shipChartAnchor("somewhere"), shipChartAnchor("mainland"));
}

TEST(ShipChartPicture, PaintsTheSameBytesTwiceAndNothingAtSizeZero) {
  ShipChartScene scene;
  scene.lands = shipChartLands(nullptr, 500, [](std::string_view) { return false; }, false);
  auto paint = [&](int w, int h) {
    engine::gfx::Image img = engine::gfx::Image::create(std::max(w, 1), std::max(h, 1));
    engine::gfx::Canvas canvas(img);
    paintShipChart(canvas, {double(w), double(h)}, scene);
    return img;
  };
  const engine::gfx::Image a = paint(160, 120), b = paint(160, 120);
  EXPECT_EQ(a.toRgba(), b.toRgba());
  EXPECT_GT(a.pixel(2, 2).alpha(), 0);
  EXPECT_EQ(paint(0, 0).pixel(0, 0).alpha(), 0);
}

// The chart is parchment drawn in 3 x 3 pixels; the pulse moves it in
// quarter steps, and each island's status shows: the ring of a land to sail
// to, the flag of the current one, the haze over one out of reach.
TEST(ShipChartPicture, ParchmentInCoarsePixelsThatThePulseMoves) {
  ShipChartScene scene;
  scene.lands = shipChartLands(
      Lands::byId("mainland"), 500, [](std::string_view) { return true; }, false);
  auto paint = [&](double pulse) {
    scene.pulse = pulse;
    engine::gfx::Image img = engine::gfx::Image::create(480, 360);
    engine::gfx::Canvas canvas(img);
    paintShipChart(canvas, {480, 360}, scene);
    return img;
  };
  const engine::gfx::Image still = paint(0), moved = paint(1);
  EXPECT_NE(still.toRgba(), moved.toRgba()) << "the pulse moves the picture";
  // Parchment, not water: warm and light on average over open sea left of
  // the middle (its stains and rhumb lines only darken it here and there).
  double red = 0, blue = 0;
  for (int y = 40; y < 100; ++y)
    for (int x = 120; x < 200; ++x) red += still.pixel(x, y).red(), blue += still.pixel(x, y).blue();
  red /= 60 * 80, blue /= 60 * 80;
  EXPECT_GT(red, blue + 40);
  EXPECT_GT(red, 0xB0);
  // Every 3 x 3 block is one pixel of the picture.
  int mixed = 0;
  for (int y = 0; y + 2 < 360; y += 3)
    for (int x = 0; x + 2 < 480; x += 3)
      if (still.pixel(x, y) != still.pixel(x + 2, y + 2) || still.pixel(x, y) != still.pixel(x + 1, y)) ++mixed;
  EXPECT_EQ(mixed, 0);
  // The frame's brown ink runs along the edge.
  const engine::gfx::Color frame = still.pixel(4, 180);
  EXPECT_LT(frame.red(), 0x90);

  EXPECT_EQ(shipChartPulseAt(0.1), 0);
  EXPECT_EQ(shipChartPulseAt(0.2), 0.25);
  EXPECT_EQ(shipChartPulseAt(0.62), 0.5);
  EXPECT_EQ(shipChartPulseAt(0.9), 1);
  EXPECT_EQ(shipChartPulseAt(7), 1);
}

TEST(ShipChartIslands, EachStatusGetsItsMarkAndAReadingNone) {
  auto island = [](ShipDestinationStatus st, double highlight, bool reading, bool ash = false,
                   std::string_view id = "kemet") {
    engine::gfx::Image img = engine::gfx::Image::create(120, 120);
    engine::gfx::Canvas canvas(img);
    paintShipIsland(canvas, {120, 120}, id, st, highlight, reading, ash);
    return img;
  };
  auto count = [](const engine::gfx::Image& img, auto pred) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += pred(img.pixel(x, y)) ? 1 : 0;
    return n;
  };
  const auto redInk = [](engine::gfx::Color c) { return c.value == 0xFF8E2A1Cu; };
  const engine::gfx::Image ring = island(ShipDestinationStatus::available, 0, false);
  const engine::gfx::Image here = island(ShipDestinationStatus::here, 0, false);
  const engine::gfx::Image poor = island(ShipDestinationStatus::notEnoughGold, 0, false);
  const engine::gfx::Image read = island(ShipDestinationStatus::available, 0, true);
  EXPECT_GT(count(ring, redInk), 100) << "a land to sail to has its red ring";
  EXPECT_GT(count(here, redInk), 0) << "the current land flies its pennant";
  EXPECT_LT(count(here, redInk), count(ring, redInk) / 3) << "and has no ring";
  EXPECT_EQ(count(read, redInk), 0) << "a reading shows no status";
  EXPECT_NE(poor.toRgba(), read.toRgba()) << "the haze over a land out of reach";
  // The glow of the pulse, and the same outline for an island of ash in grey.
  EXPECT_NE(island(ShipDestinationStatus::available, 1, false).toRgba(), ring.toRgba());
  const engine::gfx::Image ash = island(ShipDestinationStatus::available, 0, true, true);
  EXPECT_EQ(ash.pixel(60, 75).alpha(), read.pixel(60, 75).alpha());
  EXPECT_NE(ash.toRgba(), read.toRgba());
  EXPECT_EQ(island(ShipDestinationStatus::available, 0, true, false, "heartborn_3").toRgba(),
            island(ShipDestinationStatus::available, 0, true, false, "mainland").toRgba())
      << "a land of no table is the mainland's keep";
}

// The world under the chart: a purse, no story flags, and the voyages sent
// (each delivered or not, or answered as `answer` does).
struct ChartWorld : ShipVoyageWorld {
  int64_t gold() const override { return purse; }
  bool hasFlag(std::string_view) const override { return false; }
  bool mayVisitGuildIsle() const override { return false; }
  bool sail(const std::string& id) override {
    sent.push_back(id);
    if (answer) answer(id);
    return delivered;
  }
  int64_t purse = 500;
  std::vector<std::string> sent;
  bool delivered = true;
  std::function<void(const std::string&)> answer;
};

struct ChartHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  ChartWorld* world = nullptr;
  int64_t& gold;
  std::vector<std::string>& sent;
  bool& delivered;
  ChartHost() : world(installWorld()), gold(world->purse), sent(world->sent), delivered(world->delivered) {
    t.mount(ui::stack({ui::positionedFill(shipVoyagePanel([] { shipVoyageOverlayState().close(); }))},
                      {ui::Alignment::topLeft(), ui::StackFit::expand}));
  }
  ~ChartHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    shipVoyageWorld().reset();
    shipVoyageOverlayState().close();
    ingametest::resetInGameStates();
  }
  static ChartWorld* installWorld() {
    ingametest::resetInGameStates();
    MinimapCache::instance().reset();
    auto world = std::make_unique<ChartWorld>();
    ChartWorld* raw = world.get();
    shipVoyageWorld() = std::move(world);
    return raw;
  }
};

TEST(ShipVoyagePanel, ATapSailsOnceAndARefusalShowsUntilTheCaptainIsAskedAgain) {
  ChartHost h;
  shipVoyageOverlayState().openCaptain("Captain Brann");
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Captain Brann")));
  EXPECT_EQ(h.t.textOf(find::byKey("ship-voyage-footer")), "Your purse: 500 gold");
  EXPECT_FALSE(h.t.exists(find::byKey("ship_chart_hallowmere"))) << "a fog bank takes no tap";

  h.delivered = false;
  h.t.tap(find::byKey("ship_chart_kemet"));
  h.t.pump();
  EXPECT_EQ(shipVoyageOverlayState().sailingToLandId, std::nullopt) << "nothing went out";
  h.delivered = true;
  h.t.tap(find::byKey("ship_chart_kemet"));
  h.t.pump();
  EXPECT_EQ(h.sent, (std::vector<std::string>{"kemet", "kemet"}));
  EXPECT_EQ(h.t.textOf(find::byKey("ship-voyage-footer")), "Setting sail for Kemet...");
  EXPECT_TRUE(h.t.exists(find::text("Sailing...")));
  h.t.tap(find::byKey("ship_chart_niflheim"));
  EXPECT_EQ(h.sent.size(), 2u) << "nothing is tappable while the voyage waits";

  shipVoyageOverlayState().reportRejected("in_combat");
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("ship-voyage-footer")), "The ship will not sail while you are in combat.");
  shipVoyageOverlayState().close();
  shipVoyageOverlayState().openCaptain();
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("ship-voyage-footer")), "Your purse: 500 gold");
  EXPECT_TRUE(h.t.exists(find::text("Captain Brann"))) << "the captain's name by default";

  h.gold = 149;
  shipVoyageOverlayState().openCaptain("Captain Eirik");
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Need 150 gold")));
  h.t.tap(find::byKey("ship_chart_kemet"));
  EXPECT_EQ(h.sent.size(), 2u);
}

// The local simulation answers within the send: its refusal shows at once
// and the chart takes taps again, its voyage closes the chart.
TEST(ShipVoyagePanel, AnAnswerWithinTheSendSettlesTheVoyage) {
  ChartHost h;
  h.world->answer = [](const std::string& id) {
    if (id == "kemet") {
      shipVoyageOverlayState().reportRejected("not_at_captain");
    } else {
      shipVoyageOverlayState().reportSailed();
    }
  };
  shipVoyageOverlayState().openCaptain("Captain Brann");
  h.t.pump();
  h.t.tap(find::byKey("ship_chart_kemet"));
  h.t.pump();
  EXPECT_EQ(shipVoyageOverlayState().sailingToLandId, std::nullopt) << "no voyage waits after its refusal";
  EXPECT_EQ(h.t.textOf(find::byKey("ship-voyage-footer")), "Talk to the captain to set sail.");
  h.t.tap(find::byKey("ship_chart_niflheim"));
  h.t.pump();
  EXPECT_EQ(h.sent, (std::vector<std::string>{"kemet", "niflheim"})) << "the chart takes a tap after a refusal";
  EXPECT_FALSE(shipVoyageOverlayState().isOpen()) << "the voyage closed the chart";
  EXPECT_EQ(shipVoyageOverlayState().sailingToLandId, std::nullopt);
}

TEST(ShipVoyagePanel, AReadChartOnlyShows) {
  ChartHost h;
  HeartbornEntry e;
  e.name = "Vorhaal";
  e.ordinal = 3;
  e.chartItemId = -1;
  e.revealsLand = "heartborn_3";
  shipVoyageOverlayState().openChart(e, false);
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Scorched Chart")));
  EXPECT_TRUE(h.t.exists(find::text("The hide is smeared with ash.")));
  EXPECT_EQ(h.t.textOf(find::byKey("ship-voyage-footer")), "The ash will not settle for you.");
  EXPECT_FALSE(h.t.exists(find::byKey("ship_chart_kemet")));

  shipVoyageOverlayState().openChart(e, true);
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Ash marks an island no chart has named.")));
  EXPECT_EQ(h.t.textOf(find::byKey("ship-voyage-footer")),
            "Vorhaal, third of the " + std::to_string(HeartbornCatalog::total()) + " Heartborn, left this trace.");
  h.t.tap(find::byKey("ship_chart_kemet"));
  EXPECT_TRUE(h.sent.empty()) << "reading mode sends nothing";
}

}  // namespace

// The picture is painted again only when what it shows changes: a quarter
// step of the pulse (four a way, eight in the 3.2 s there and back), a
// purse that no longer pays the fare, a table of the rules in between; a
// rebuild that changes nothing paints nothing.
TEST(ShipVoyagePanel, ThePictureRepaintsOnlyWhenWhatItShowsChanges) {
  ChartHost h;
  shipVoyageOverlayState().openCaptain("Captain Brann");
  h.t.pump();
  auto paints = [&] {
    auto* box = dynamic_cast<ui::RenderRepaintBoundary*>(h.t.find(find::byKey("ship-chart-picture")).renderBox());
    return box ? ui::RasterBoundaryProbe::rasterPaints(*box) : -1;
  };
  const int first = paints();
  ASSERT_GE(first, 1);
  h.t.pumpFor(engine::milliseconds(3200));
  const int swept = paints() - first;
  EXPECT_GE(swept, 7);
  EXPECT_LE(swept, 9) << "one picture a quarter step, not one a frame";

  // A still pulse: the purse's change reaches the panel through the bag's
  // notifier and changes the islands' statuses, so the picture is painted.
  shipVoyageOverlayState().close();
  shipVoyageOverlayState().openCaptain("Captain Brann");
  h.t.pump();
  const int before = paints();
  h.gold = 149;
  equipmentStateManager().inventoryNotifier.notifyListeners();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Need 150 gold"))) << "the purse alone rebuilds the panel";
  EXPECT_EQ(h.t.textOf(find::byKey("ship-voyage-footer")), "Your purse: 149 gold");
  EXPECT_GE(paints(), before + 1);

  ShipChartScene a;
  a.lands = shipChartLands(
      Lands::byId("mainland"), 500, [](std::string_view) { return false; }, false);
  struct Case {
    const char* what;
    std::function<void(ShipChartScene&)> change;
    bool repaints;
  };
  const std::vector<Case> cases{
      {"nothing", [](ShipChartScene&) {}, false},
      {"the pulse", [](ShipChartScene& s) { s.pulse = 0.25; }, true},
      {"the pending land", [](ShipChartScene& s) { s.sailingTo = "kemet"; }, true},
      {"a status", [](ShipChartScene& s) { s.lands[1].status = ShipDestinationStatus::notEnoughGold; }, true},
      {"an island of ash", [](ShipChartScene& s) { s.ashIslands = {"heartborn_3"}; }, true},
      {"the ash", [](ShipChartScene& s) { s.ashen = true; }, true},
      {"a reading's origin", [](ShipChartScene& s) { s.originLandId = "kemet"; }, true},
  };
  for (const Case& c : cases) {
    ShipChartScene b = a;
    c.change(b);
    EXPECT_EQ(shipChartRepaints(a, b), c.repaints) << c.what;
  }
}
