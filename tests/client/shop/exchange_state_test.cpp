// An NPC's exchange desk on the client: opening picks the first offer, the
// chosen pair follows the offers, the amount stays in 1..999 with the
// quick steps stopping at what the bag affords, and the exchange goes out
// as one story choice of the desk.
#include <gtest/gtest.h>

#include "client/ingame/ingame_test_support.h"
#include "client/shop/trade_world_recorder.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/exchange/exchange_state.h"
#include "platform/testing/tester.h"

namespace vorthune::exchange_state_test {
namespace {

constexpr const char* kRunes = "rune_trader_vyre_watch";  // rate 3, six runes
constexpr const char* kJewels = "jewel_broker_vyre_watch";  // rate 2

struct DeskFixture : ::testing::Test {
  // The game screen's states live on a running loop, as in the game.
  engine::testing::Tester t;
  ExchangeOverlayState& s = exchangeOverlayState();
  std::vector<StoryChoiceIntent> sent;
  std::shared_ptr<shop_test::TradeRecorder> world = std::make_shared<shop_test::TradeRecorder>();
  DeskFixture() {
    ingametest::resetInGameStates();
    world->onSubmit = [this](const SimIntentPtr& i) {
      if (const auto* c = intentAs<StoryChoiceIntent>(*i)) sent.push_back(*c);
    };
    s.world = world;
  }
  ~DeskFixture() override { ingametest::resetInGameStates(); }
};

TEST_F(DeskFixture, OpeningPicksTheFirstOfferAndOnlyADeskOpens) {
  s.open("ulf");
  EXPECT_FALSE(s.isOpen()) << "no desk, no panel";
  s.open(kRunes);
  ASSERT_TRUE(s.isOpen());
  EXPECT_EQ(s.selectedGive, 8601);
  EXPECT_EQ(s.selectedGet, 8602);
  EXPECT_EQ(s.amount(), 1);

  // Another give item keeps the get item it lists, else takes its first.
  s.selectGet(8604);
  s.selectGive(8602);
  EXPECT_EQ(s.selectedGet, 8604);
  s.selectGive(8604);
  EXPECT_EQ(s.selectedGet, 8601);
  s.selectGet(8604);
  EXPECT_EQ(s.selectedGet, 8601) << "a get item the offer does not list is refused";
  s.selectGive(9999);
  EXPECT_EQ(s.selectedGive, 8604) << "an item the desk does not take is refused";

  // Reopening resets the amount and the give item; a listed get item stays.
  s.setAmount(40);
  s.selectGet(8603);
  s.close();
  EXPECT_FALSE(s.isOpen());
  EXPECT_EQ(s.npcId(), kRunes) << "the desk is remembered after closing";
  s.open(kRunes);
  EXPECT_EQ(s.amount(), 1);
  EXPECT_EQ(s.selectedGive, 8601);
  EXPECT_EQ(s.selectedGet, 8603);
}

TEST_F(DeskFixture, AmountsStayWithinOneAndTheMostOneExchangeTakes) {
  s.open(kRunes);
  const struct {
    int64_t set, shown;
  } sets[] = {{0, 1}, {-3, 1}, {7, 7}, {999, 999}, {1000, 999}, {INT64_MAX, 999}, {INT64_MIN, 1}};
  for (const auto& c : sets) {
    s.setAmount(c.set);
    EXPECT_EQ(s.amount(), c.shown) << c.set;
  }
  // held / rate 3, into 1..999: a poor player's Max is 1.
  const struct {
    int64_t held, max;
  } maxes[] = {{0, 1}, {2, 1}, {3, 1}, {60, 20}, {5000, 999}, {INT64_MAX, 999}};
  for (const auto& c : maxes) EXPECT_EQ(s.maxAmount(c.held), c.max) << c.held;

  // +500 at 600 with a maximum of 20 keeps 600; at 3 it gives 20.
  const struct {
    int64_t from, step, held, to;
  } adds[] = {{600, 500, 60, 600}, {3, 500, 60, 20}, {3, 10, 60, 13}, {15, 10, 60, 20}, {990, 500, 9000, 999},
              {1, 10, 0, 1}};
  for (const auto& c : adds) {
    s.setAmount(c.from);
    s.addAmount(c.step, c.held);
    EXPECT_EQ(s.amount(), c.to) << c.from << " +" << c.step << " held " << c.held;
  }
}

TEST_F(DeskFixture, TheExchangeIsOneStoryChoiceOfTheDesk) {
  s.exchange();
  EXPECT_TRUE(sent.empty()) << "no desk yet";
  s.open(kJewels);
  s.setAmount(7);
  EXPECT_EQ(s.cost(), 14) << "rate 2 x amount 7";
  s.exchange();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].npcId, kJewels);
  EXPECT_EQ(sent[0].nodeId, "give_8505");
  EXPECT_EQ(sent[0].choiceId, "get_8504");
  EXPECT_EQ(sent[0].times, 7);
  EXPECT_EQ(sent[0].actorId, "local");
  EXPECT_TRUE(s.isOpen()) << "the desk stays open with its choice";
  EXPECT_EQ(s.amount(), 7);
  world->onSubmit = nullptr;
  s.exchange();
  EXPECT_EQ(sent.size(), 1u) << "no simulation, nothing sent";
  s.world = nullptr;
  s.exchange();
  EXPECT_EQ(sent.size(), 1u) << "no world, nothing sent";
}

}  // namespace
}  // namespace vorthune::exchange_state_test
