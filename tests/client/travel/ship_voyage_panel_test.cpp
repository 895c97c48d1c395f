// The captain's chart: what each island says for the hero's gold, permits
// and guild, the panel's width, the voyage going pending only once it went
// out, the refusal and the reopening, a read chart's texts, and the picture
// (the same bytes twice, nothing at size 0); headless at 1280x720.
#include "components/ui/travel/ship_voyage_panel.h"

#include <gtest/gtest.h>

#include "../ingame/ingame_test_support.h"
#include "components/game/map/minimap_cache.h"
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

struct ChartHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  int64_t gold = 500;
  std::vector<std::string> sent;
  bool delivered = true;
  ChartHost() {
    ingametest::resetInGameStates();
    MinimapCache::instance().reset();
    auto& p = shipVoyagePorts();
    p.gold = [this] { return gold; };
    p.hasFlag = [](std::string_view) { return false; };
    p.sail = [this](const std::string& id) {
      sent.push_back(id);
      return delivered;
    };
    t.mount(ui::stack({ui::positionedFill(shipVoyagePanel([] { shipVoyageOverlayState().close(); }))},
                      {ui::Alignment::topLeft(), ui::StackFit::expand}));
  }
  ~ChartHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    shipVoyagePorts() = {};
    shipVoyageOverlayState().close();
    ingametest::resetInGameStates();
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
