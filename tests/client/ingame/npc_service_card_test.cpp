// The card an accepted NPC talk opens, headless at 1280x720: what it lists,
// what Accept, Turn in and Close do, and that it takes the taps meant for
// it and none of the world's. Picture: build/screenshots/overlay_npc_card.png.
#include "components/ui/npc_card/npc_service_card.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ingame_test_support.h"
#include "platform/testing/tester.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

// A card world whose answers a test sets; the buttons it has no answer
// for are kept as a log line each.
struct CardWorld final : NpcCardWorld {
  std::function<NpcServiceCardContent(const std::string& npcId)> content;
  std::function<void(const std::string& questId)> onAccept;
  std::function<void(const std::string& questId)> onTurnIn;
  std::function<std::optional<NpcServiceCardDirection>(const std::string& npcId, const std::string& nodeId)> way;
  std::vector<std::string> asked;

  NpcServiceCardContent contentOf(const std::string& npcId) const override {
    return content ? content(npcId) : NpcServiceCardContent{};
  }
  void accept(const std::string& npcId, const std::string& questId) override {
    asked.push_back("accept " + npcId + " " + questId);
    if (onAccept) onAccept(questId);
  }
  void turnIn(const std::string& npcId, const std::string& questId) override {
    asked.push_back("turn in " + npcId + " " + questId);
    if (onTurnIn) onTurnIn(questId);
  }
  void say(const std::string& npcId, const NpcServiceCardTalk& talk) override {
    asked.push_back("say " + npcId + " " + talk.choiceId);
  }
  std::string buy(const std::string& npcId, int64_t itemId) override {
    return "bought " + std::to_string(itemId) + " of " + npcId;
  }
  std::string sell(int64_t slot) override { return "sold slot " + std::to_string(slot); }
  std::optional<NpcServiceCardDirection> direction(const std::string& npcId, const std::string& nodeId) override {
    return way ? way(npcId, nodeId) : std::nullopt;
  }
};

// A card whose world is a log of the quests taken and handed in.
struct CardHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  NpcServiceCardState& card = npcServiceCardState();
  std::vector<std::string> accepted, turnedIn;
  std::vector<NpcServiceCardQuest> offers{{"meet_ulf", "A Word with Ulf"}, {"first_blood_rats", "Rats in the Grass"}};
  std::vector<NpcServiceCardQuest> turnIns;
  int worldTaps = 0;
  std::shared_ptr<CardWorld> answers = std::make_shared<CardWorld>();

  CardHost() {
    ingametest::resetInGameStates();
    card.world = answers;
    answers->content = [this](const std::string& npcId) {
      NpcServiceCardContent c;
      c.name = npcId == "zezavu" ? "Zezavu" : "";
      c.offers = offers;
      c.turnIns = turnIns;
      return c;
    };
    answers->onAccept = [this](const std::string& id) {
      accepted.push_back(id);
      std::erase_if(offers, [&](const NpcServiceCardQuest& q) { return q.questId == id; });
      turnIns.push_back({id, "done " + id});
    };
    answers->onTurnIn = [this](const std::string& id) {
      turnedIn.push_back(id);
      std::erase_if(turnIns, [&](const NpcServiceCardQuest& q) { return q.questId == id; });
    };
    auto world = ui::onTap(ui::coloredBox(engine::gfx::Color(0xFF2F4A2C)), [this] { ++worldTaps; });
    t.mount(ui::stack({ui::positionedFill(world), ui::positionedFill(npcServiceCardOverlay())},
                      {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
  }
  ~CardHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    card.close();
    card.world = nullptr;
    ingametest::resetInGameStates();
  }
};

TEST(NpcServiceCard, ListsTheOffersAndAnswersAcceptTurnInAndClose) {
  CardHost h;
  EXPECT_FALSE(h.t.exists(find::byKey("npc-card")));
  h.card.open("zezavu");
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("npc-card")));
  EXPECT_TRUE(h.t.exists(find::text("Zezavu")));
  EXPECT_TRUE(h.t.exists(find::text("A Word with Ulf")));
  EXPECT_TRUE(h.t.exists(find::byKey("npc-card-accept-first_blood_rats")));
  EXPECT_FALSE(h.t.exists(find::byKey("npc-card-turn-in-meet_ulf")));
  std::filesystem::create_directories(std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots");
  h.t.screenshot((std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots" / "overlay_npc_card.png").string());

  // Accept asks the world, and the card shows the world's answer at once.
  h.t.tap(find::byKey("npc-card-accept-meet_ulf"));
  h.t.pump();
  EXPECT_EQ(h.accepted, (std::vector<std::string>{"meet_ulf"}));
  EXPECT_FALSE(h.t.exists(find::byKey("npc-card-accept-meet_ulf")));
  ASSERT_TRUE(h.t.exists(find::byKey("npc-card-turn-in-meet_ulf")));
  h.t.tap(find::byKey("npc-card-turn-in-meet_ulf"));
  h.t.pump();
  EXPECT_EQ(h.turnedIn, (std::vector<std::string>{"meet_ulf"}));
  EXPECT_EQ(h.answers->asked, (std::vector<std::string>{"accept zezavu meet_ulf", "turn in zezavu meet_ulf"}))
      << "each request names the NPC whose card is shown";

  // The scrim keeps the world's taps; Close ends the card and taps go through.
  h.t.tapAt({20, 20});
  EXPECT_EQ(h.worldTaps, 0);
  h.t.tap(find::byKey("npc-card-close"));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("npc-card")));
  EXPECT_FALSE(h.card.shown());
  h.t.tapAt({20, 20});
  EXPECT_EQ(h.worldTaps, 1);
  // Buttons of a closed card do nothing.
  h.card.accept("first_blood_rats");
  EXPECT_EQ(h.accepted.size(), 1u);
}

TEST(NpcServiceCard, AnNpcWithNothingSaysSoAndAnUnnamedOneShowsItsId) {
  CardHost h;
  h.offers.clear();
  h.card.open("stranger");
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("stranger")));
  EXPECT_TRUE(h.t.exists(find::text("Nothing for you right now.")));
  // Without a world the card still opens and closes.
  h.card.world = nullptr;
  h.card.open("zezavu");
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("zezavu")));
  h.card.accept("meet_ulf");
  EXPECT_TRUE(h.card.shown());
}

// "Where do I go?" steps through the giver's quests under way; a node the
// world no longer answers (the quest was finished meanwhile) shows the
// card's rows again, and "Thank you." closes the card.
TEST(NpcServiceCard, DirectionsStepThroughTheQuestsUnderWay) {
  CardHost h;
  std::vector<std::string> pending{"Ulf keeps the provisions stall on the square. Tell him Zezavu sent you.",
                                   "Rats are chewing through the east meadow of the Heights. Thin them out."};
  h.answers->content = [&](const std::string&) {
    NpcServiceCardContent c;
    c.name = "Zezavu";
    c.offers = h.offers;
    if (!pending.empty()) c.askWayNodeId = "where:0";
    return c;
  };
  h.answers->way = [&](const std::string&, const std::string& node) -> std::optional<NpcServiceCardDirection> {
    const size_t i = size_t(std::stoi(node.substr(6)));
    if (i >= pending.size()) return std::nullopt;
    NpcServiceCardDirection d{node, pending[i], std::nullopt};
    if (i + 1 < pending.size()) d.nextNodeId = "where:" + std::to_string(i + 1);
    return d;
  };
  h.card.open("zezavu");
  h.t.pump();
  const std::filesystem::path shots = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  h.t.screenshot((shots / "overlay_npc_card_ask.png").string());
  h.t.tap(find::byKey("npc-card-ask-way"));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text(pending[0])));
  h.t.screenshot((shots / "overlay_npc_card_way.png").string());
  EXPECT_FALSE(h.t.exists(find::byKey("npc-card-accept-meet_ulf"))) << "the reminder stands alone";
  pending.pop_back();  // the rats are done before the second question
  h.t.tap(find::byKey("npc-card-way-more"));
  h.t.pump();
  EXPECT_FALSE(h.card.direction());
  EXPECT_TRUE(h.t.exists(find::byKey("npc-card-accept-meet_ulf")));
  h.t.tap(find::byKey("npc-card-ask-way"));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("npc-card-way-more"))) << "one quest left: no other contract";
  h.t.tap(find::byKey("npc-card-way-thanks"));
  h.t.pump();
  EXPECT_FALSE(h.card.shown());
  pending.clear();
  h.card.open("zezavu");
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("npc-card-ask-way"))) << "nothing under way: no question";
}

}  // namespace
