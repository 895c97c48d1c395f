// The travel veil and the warp stone card: their states, their look and
// what dismisses the card.
#include <gtest/gtest.h>

#include "components/ui/travel/travel_overlay.h"
#include "imports/floor_services.h"
#include "platform/testing/tester.h"
#include "platform/ui/keys.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// Counts how often a notifier speaks, from construction on. It keeps a plain pointer to its source
// and must go before the source does. The listener captures this object's address, so a copy would
// count nothing and remove the same listener a second time.
struct Heard {
  int n = 0;
  engine::ui::ListenerId id = 0;
  engine::ui::ChangeNotifier* source = nullptr;
  explicit Heard(engine::ui::ChangeNotifier& s) : source(&s) {
    id = s.addListener([this] { ++n; });
  }
  ~Heard() { source->removeListener(id); }
};

// Ending a veil that was never begun is silent. The two begins bring the count to 2, the first end
// to 3, and the repeated end adds nothing.
TEST(TravelVeil, BeginNamesTheDestinationAndEndSpeaksOnlyWhenShown) {
  TravelState s;
  Heard heard(s);
  s.end();
  EXPECT_EQ(heard.n, 0);
  s.begin("Vyre Watch");
  EXPECT_TRUE(s.active());
  EXPECT_EQ(s.label(), "Traveling to Vyre Watch\u2026");
  s.begin("");  // a second begin only replaces the label, and still tells
  EXPECT_EQ(s.label(), "Traveling\u2026");
  EXPECT_EQ(heard.n, 2);
  s.end();
  s.end();
  EXPECT_FALSE(s.active());
  EXPECT_EQ(heard.n, 3);
}

TEST(TravelVeil, CoversTheScreenOnlyWhileActive) {
  Tester t;
  // The veil lies over the text in a stack that expands to the full surface, so its measured size
  // is its own doing and not that of the content below.
  t.mount(engine::ui::stack({engine::ui::positionedFill(engine::ui::text("world below")),
                             engine::ui::positionedFill(travelOverlay())},
                            {engine::ui::Alignment::topLeft(), engine::ui::StackFit::expand}));
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("travel-overlay")));
  // travelState is shared and not owned by the test, so the end further down also keeps the veil
  // out of later tests. The tree shows a change of state only after the next pump.
  travelState().begin("Warren Mouth");
  t.pump();
  ASSERT_TRUE(t.exists(find::byKey("travel-overlay")));
  EXPECT_TRUE(t.exists(find::textContaining("Traveling to Warren Mouth")));
  const auto r = t.rectOf(find::byKey("travel-overlay"));
  EXPECT_EQ(r.width(), 1280);
  EXPECT_EQ(r.height(), 720);
  // Near black at about 93 %: a corner far from the spinner is dark.
  const auto img = t.renderImage();
  const auto corner = img.pixel(4, 4);
  // Pure black at 93 % over white would leave about 18 in each channel, 54 in all, which is still
  // under the limit.
  EXPECT_LT(corner.red() + corner.green() + corner.blue(), 60);
  travelState().end();
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("travel-overlay")));
}

struct StoneCard : ::testing::Test {
  Tester t;
  int keysSeen = 0;
  int belowId = 0;
  void SetUp() override {
    // The catalogue is shared by all tests, so TearDown empties it again.
    TeleportStoneCatalog::setStones({TeleportStone{"stone_vyre", "Vyre Watch Stone", 0, 101, 100, 120}});
    t.mount(teleportStoneUnlockOverlay());
    t.pump();
    // A handler below the card: keys that dismiss it must still get here.
    belowId = t.root().focus().addFallbackHandler([this](const engine::KeyEvent& e) {
      // Only the press counts, so a key that goes down and up adds one.
      if (e.phase == engine::KeyPhase::Down) ++keysSeen;
      return false;
    });
  }
  // The handler captures this fixture and has to be removed before it goes. The unlock state and
  // the catalogue live on past the test and are put back to empty.
  void TearDown() override {
    t.root().focus().removeFallbackHandler(belowId);
    teleportStoneUnlockState().dismiss();
    TeleportStoneCatalog::setStones({});
  }
};

TEST_F(StoneCard, AKnownStoneShowsItsNameAndAnUnknownOneNoCard) {
  // An id the catalogue lacks returns false and leaves the card hidden, so the caller can tell
  // that nothing was shown.
  EXPECT_FALSE(showTeleportStoneUnlockFor("no_such_stone"));
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("teleport-stone-unlock-overlay")));
  ASSERT_TRUE(showTeleportStoneUnlockFor("stone_vyre"));
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Warp point unlocked!")));
  EXPECT_TRUE(t.exists(find::text("Vyre Watch Stone")));
  EXPECT_TRUE(t.exists(find::text("This destination is now available in your warp points.")));
  // A second discovery replaces the name on the same card; one dismissal hides it.
  teleportStoneUnlockState().show("Cellar Stone");
  t.pump();
  EXPECT_FALSE(t.exists(find::text("Vyre Watch Stone")));
  EXPECT_TRUE(t.exists(find::text("Cellar Stone")));
  t.tap(find::text("Continue"));
  t.pump();
  EXPECT_FALSE(teleportStoneUnlockState().stoneName());
  EXPECT_FALSE(t.exists(find::byKey("teleport-stone-unlock-overlay")));
}

TEST_F(StoneCard, AKeyDismissesItAndStillReachesTheGameAndATapAnywhereDoesToo) {
  teleportStoneUnlockState().show("Vyre Watch Stone");
  t.pump();
  t.pressKey('d');
  t.pump();
  EXPECT_FALSE(teleportStoneUnlockState().stoneName());
  // Exactly one: the key closed the card and was still passed on to the handler below.
  EXPECT_EQ(keysSeen, 1);
  teleportStoneUnlockState().show("Vyre Watch Stone");
  t.pump();
  // A point near the corner, away from the Continue button: the tap does not have to hit the
  // button to dismiss the card.
  t.tapAt({20, 20});
  t.pump();
  EXPECT_FALSE(teleportStoneUnlockState().stoneName());
  // Hidden: dismissing again tells nobody, and keys pass untouched.
  Heard heard(teleportStoneUnlockState());
  teleportStoneUnlockState().dismiss();
  EXPECT_EQ(heard.n, 0);
}

}  // namespace
