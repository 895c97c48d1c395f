#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "client/ingame/hero_intent_recorder.h"
#include "components/ui/character/character_skills_tab.h"
#include "components/ui/character/skill_tree_canvas.h"
#include "components/ui/character/skill_tree_state.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "sim/client_runtime.h"
#include "sim/progression/skill_loadout.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_items.h"
#include "sim/waygate_authority.h"

namespace skills_tab_test {

using namespace vorthune;
namespace ui = engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

constexpr const char* kIceClass = "iceMage";

ui::V skillsTabInNavigator(std::function<ui::V()> make) {
  return ui::make<ui::Navigator>([make](ui::BuildContext&) { return make(); });
}

struct SkillsHost final : SkillsTabHero {
  std::optional<std::string> classId_ = std::string(kIceClass);
  int64_t level_ = 50;
  int64_t gold_ = 0;
  SkillPointMap points_;
  std::vector<AllocateSkillPointIntent> sent;
  std::vector<std::string> banners;
  ClientRuntime runtime{[] { return true; },
                        [this](const SimIntentPtr& i) {
                          if (auto a = intentAs<AllocateSkillPointIntent>(i)) sent.push_back(*a);
                        },
                        nullptr, nullptr, [] { return true; }};
  std::optional<std::string> classId() const override { return classId_; }
  int64_t level() const override { return level_; }
  int64_t rebirths() const override { return 0; }
  SkillPointMap points() const override { return points_; }
  int64_t gold() const override { return gold_; }
  void banner(const std::string& text, double) override { banners.push_back(text); }
  // The host outlives every tab the test mounts: the pointer owns nothing.
  CharacterSkillsTabPorts ports() {
    CharacterSkillsTabPorts p;
    p.hero = std::shared_ptr<SkillsTabHero>(std::shared_ptr<void>(), this);
    p.runtime = &runtime;
    return p;
  }
};

TEST(CharacterSkillsTab, LearnRequestsFollowTheRulesTheSimulationApplies) {
  struct Case {
    const char* what;
    int64_t level;
    SkillPointMap points;
    const char* node;
    int64_t count;
    std::optional<AllocateSkillPointIntent> want;
    std::string refusal;
  };
  auto ask = [](const char* node, int64_t count, bool path) {
    AllocateSkillPointIntent i;
    i.actorId = "local";
    i.nodeId = node;
    i.count = count;
    i.path = path;
    return i;
  };
  const SkillPointMap one{{"arcane_wellspring", 1}};
  const Case cases[] = {
      {"a free node asks for the points", 5, {}, "arcane_wellspring", 10, ask("arcane_wellspring", 10, false), ""},
      {"a locked node with an affordable path asks for the path", 50, one, "hoarfrost_1", 1,
       ask("hoarfrost_1", 1, true), ""},
      {"a path too dear asks nothing and says why", 15, one, "hoarfrost_1", 1, std::nullopt,
       "Reaching Hoarfrost I takes 4 skill points; you have 2."},
      {"a full node asks nothing, quietly", 50, {{"quickened_flow", 1}}, "quickened_flow", 1, std::nullopt, ""},
      {"no points left asks nothing", 4, {}, "arcane_wellspring", 1, std::nullopt, ""},
      {"the other path asks nothing",
       50,
       {{"arcane_wellspring", 1}, {"quickened_flow", 1}, {"attunement", 1}, {"biting_cold_1", 1}},
       "splinter_1",
       1,
       std::nullopt,
       ""},
  };
  for (const Case& c : cases) {
    SkillsHost h;
    h.level_ = c.level;
    h.points_ = c.points;
    std::string refusal;
    EXPECT_EQ(skillLearnRequest(h.ports(), c.node, c.count, &refusal), c.want) << c.what;
    EXPECT_EQ(refusal, c.refusal) << c.what;
  }
  SkillsHost none;
  none.classId_.reset();
  EXPECT_EQ(skillLearnRequest(none.ports(), "arcane_wellspring", 1), std::nullopt);
}

TEST(CharacterSkillsTab, HeaderStepsAndCardTexts) {
  EXPECT_EQ(skillsAvailableLabel(1), "1 point to spend");
  EXPECT_EQ(skillsAvailableLabel(0), "0 points to spend");
  EXPECT_EQ(skillsAvailableLabel(7), "7 points to spend");
  EXPECT_EQ(skillNextPointLevel(7, 0), std::optional<int64_t>(10));
  EXPECT_EQ(skillNextPointLevel(10, 0), std::optional<int64_t>(15));
  EXPECT_EQ(skillNextPointLevel(300, 0), std::nullopt);
  EXPECT_EQ(skillsSpentLine(12, 65), "12 spent. Next point at level 65.");
  EXPECT_EQ(skillsSpentLine(3, std::nullopt), "3 spent. Level cap reached: a rebirth brings more points.");

  struct Steps {
    std::optional<int64_t> limit;
    int64_t held;
    std::vector<int64_t> want;
  };
  for (const Steps& c : std::vector<Steps>{{5, 0, {1, 10}},
                                           {25, 20, {1, 10}},
                                           {200, 0, {1, 10, 100, 500}},
                                           {std::nullopt, 0, {1, 10, 100, 500}},
                                           {10, 9, {1}}}) {
    SkillNode n;
    n.maxPoints = c.limit;
    EXPECT_EQ(skillLearnSteps(n, c.held), c.want) << c.limit.value_or(-1) << " " << c.held;
  }

  const SkillTree& ice = *SkillTrees::forClassId(kIceClass);
  SkillNode single = *ice.node("quickened_flow");
  ASSERT_EQ(single.maxPoints, std::optional<int64_t>(1));
  EXPECT_EQ(skillDetailSubtitle(ice, single).find("up to"), std::string::npos);
  SkillNode unlimited = single;
  unlimited.maxPoints.reset();
  EXPECT_NE(skillDetailSubtitle(ice, unlimited).find("no limit"), std::string::npos);
  // The first case that applies: a single free node, steps, mastered, the
  // block's reason, a path too dear, an affordable path.
  const SkillPathPlan none;
  EXPECT_EQ(skillDetailAction(single, 0, std::nullopt, none).text, "Learn  (1 point)");
  EXPECT_EQ(skillDetailAction(unlimited, 0, std::nullopt, none).steps, (std::vector<int64_t>{1, 10, 100, 500}));
  EXPECT_EQ(skillDetailAction(single, 1, SkillBlock::maxed, none).text, "Mastered.");
  EXPECT_EQ(skillDetailAction(single, 0, SkillBlock::noPoints, none).kind, SkillDetailAction::Kind::blocked);
  EXPECT_EQ(skillDetailAction(single, 0, SkillBlock::locked, SkillPathPlan{{}, 0, "Too dear.", 4}).text, "Too dear.");
  const auto path = skillDetailAction(single, 0, SkillBlock::locked, SkillPathPlan{{"a"}, 1, std::nullopt, 4});
  EXPECT_EQ(path.kind, SkillDetailAction::Kind::learnPath);
  EXPECT_EQ(path.text, "Learn path  (4 points)");
}

// A node also takes double taps, so a single tap lands once that window ends.
void tapNode(Tester& t, const std::string& id) {
  t.tap(find::byKey("skill-node-" + id));
  t.pumpFor(engine::milliseconds(350));
}

TEST(CharacterSkillsTab, SelectingANodeShowsItsCardAndItsButtonSendsTheRequest) {
  SkillsHost h;
  h.level_ = 50;
  h.points_ = SkillPointMap{{"arcane_wellspring", 1}};
  Tester t({560, 4000});
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(h.ports()); }));
  EXPECT_EQ(t.textOf(find::byKey("skill-points-available")), "9 points to spend");
  EXPECT_FALSE(t.exists(find::byKey("skill-detail-card")));
  EXPECT_FALSE(t.exists(find::byKey("skills-more-above"))) << "the whole tree shows";

  tapNode(t, "hoarfrost_1");
  ASSERT_TRUE(t.exists(find::byKey("skill-detail-card")));
  EXPECT_EQ(t.textOf(find::byKey("skill-learn-path-button")), "Learn path  (4 points)");
  t.tap(find::byKey("skill-learn-path-button"));
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].nodeId, "hoarfrost_1");
  EXPECT_TRUE(h.sent[0].path);

  // The same node at a level that cannot pay the path: its reason, no button.
  h.level_ = 15;
  tapNode(t, "hoarfrost_1");
  t.tap(find::byKey("skill-detail-close"));
  tapNode(t, "hoarfrost_1");
  EXPECT_FALSE(t.exists(find::byKey("skill-learn-path-button")));
  EXPECT_EQ(t.textOf(find::byKey("skill-detail-block")), "Reaching Hoarfrost I takes 4 skill points; you have 2.");

  t.tap(find::byKey("skill-detail-close"));
  EXPECT_FALSE(t.exists(find::byKey("skill-detail-card")));
  EXPECT_EQ(h.sent.size(), 1u);

  // Without a class: the explanation only.
  SkillsHost none;
  none.classId_.reset();
  Tester t2({560, 600});
  t2.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(none.ports()); }));
  EXPECT_TRUE(t2.exists(find::byKey("skills-no-class")));
  EXPECT_FALSE(t2.exists(find::byKey("skill-points-available")));
}

// With the shared state's ports, as the game gives them, the selection
// survives closing and opening the tab, and a learning event the state
// counts flashes its node, while points alone do not.
TEST(CharacterSkillsTab, TheSharedSelectionOutlivesTheTabAndTheLearnCountFlashes) {
  SkillsHost h;
  h.level_ = 50;
  SkillTreeState tree;
  const std::optional<std::string>& selected = tree.selectedNodeId;
  auto ports = [&] {
    auto p = h.ports();
    p.tree = &tree;
    return p;
  };
  Tester t({560, 4000});
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(ports()); }));
  tapNode(t, "hoarfrost_1");
  EXPECT_EQ(selected, std::optional<std::string>("hoarfrost_1"));
  ASSERT_TRUE(t.exists(find::byKey("skill-detail-card")));
  t.mount(ui::sizedBox(1, 1));
  t.pump();
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(ports()); }));
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("skill-detail-card"))) << "the card comes back with the tab";

  h.points_ = SkillPointMap{{"arcane_wellspring", 1}};
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(ports()); }));
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("skill-learn-flash"))) << "points alone are not a learning";
  tree.learnSerial = 1;
  tree.lastLearnedNodeId = "arcane_wellspring";
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(ports()); }));
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("skill-learn-flash")));
  t.tap(find::byKey("skill-detail-close"));
  EXPECT_FALSE(selected);
}

// The first node of the tree without a limit, with its parents given a point
// each so it can take points.
std::pair<std::string, SkillPointMap> unlimitedReachableNode() {
  const SkillTree* tree = SkillTrees::forClassId(std::string_view(kIceClass));
  for (const SkillNode& n : tree->nodes())
    if (!n.maxPoints) {
      SkillPointMap points;
      for (const std::string& parent : n.hangsFrom) points.set(parent, 1);
      return {n.id, points};
    }
  return {};
}

TEST(CharacterSkillsTab, DoubleTapLearnsOnePointOrOnlySelects) {
  struct Case {
    const char* what;
    int64_t level;
    SkillPointMap points;
    const char* node;
    bool sends, path;
    const char* banner;
  };
  const Case cases[] = {
      {"a free node", 50, {}, "arcane_wellspring", true, false, ""},
      {"a maxed node", 50, {{"arcane_wellspring", 3}}, "arcane_wellspring", false, false, ""},
      {"no points left", 5, {{"arcane_wellspring", 1}}, "quickened_flow", false, false, ""},
      {"a locked node whose path is paid", 50, {{"arcane_wellspring", 1}}, "hoarfrost_1", true, true, ""},
      {"a locked node too dear", 15, {{"arcane_wellspring", 1}}, "hoarfrost_1", false, false,
       "Reaching Hoarfrost I takes 4 skill points; you have 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SkillsHost h;
    h.level_ = c.level;
    h.points_ = c.points;
    Tester t({560, 900});
    t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(h.ports()); }));
    t.doubleTap(find::byKey(std::string("skill-node-") + c.node));
    t.pumpFor(engine::milliseconds(400));
    EXPECT_TRUE(t.exists(find::byKey("skill-detail-card")));
    EXPECT_EQ(t.textOf(find::byKey("skill-detail-name")).empty(), false);
    ASSERT_EQ(h.sent.size(), c.sends ? 1u : 0u);
    if (c.sends) {
      EXPECT_EQ(h.sent[0].nodeId, c.node);
      EXPECT_EQ(h.sent[0].count, 1);
      EXPECT_EQ(h.sent[0].path, c.path);
    }
    EXPECT_EQ(h.banners, *c.banner ? std::vector<std::string>{c.banner} : std::vector<std::string>{});
  }
}

TEST(CharacterSkillsTab, HoldLearnsTenThenWhatTheRulesStillAllow) {
  const auto [node, points] = unlimitedReachableNode();
  ASSERT_FALSE(node.empty());
  SkillsHost h;
  h.level_ = 150;
  h.points_ = points;
  Tester t({560, 900});
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(h.ports()); }));
  const auto at = t.centerOf(find::byKey("skill-node-" + node));

  // Released before the second step: only the ten.
  t.longPress(find::byKey("skill-node-" + node), engine::milliseconds(600));
  t.pumpFor(engine::milliseconds(1500));
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].count, 10);
  EXPECT_EQ(t.textOf(find::byKey("skill-detail-name")).empty(), false);

  // Held past a second: the rest, counted against the ten already asked for.
  h.sent.clear();
  t.pointerDown(at);
  t.pumpFor(engine::milliseconds(1700));
  t.pointerUp(at);
  ASSERT_EQ(h.sent.size(), 2u);
  EXPECT_EQ(h.sent[0].count, 10);
  EXPECT_EQ(h.sent[1].nodeId, node);
  EXPECT_EQ(h.sent[1].count, SkillTreeRules::kMaxRequest);

  // With only four points to spend the ten asked for use them all, so the
  // second step has nothing left to ask.
  h.sent.clear();
  h.level_ = 150;
  SkillPointMap rich = points;
  rich.set(node, SkillTreeRules::earnedPoints(150, 0) - SkillTreeRules::spentPoints(points) - 4);
  h.points_ = rich;
  Tester t2({560, 900});
  t2.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(h.ports()); }));
  const auto at2 = t2.centerOf(find::byKey("skill-node-" + node));
  t2.pointerDown(at2);
  t2.pumpFor(engine::milliseconds(1700));
  t2.pointerUp(at2);
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].count, 10);
}

// The tree lives on its 3.6 s clock: an idle tab paints every frame, the
// picture moves between two moments and comes back a cycle later, while the
// still part of the tree is recorded once. A learn flashes over it.
TEST(CharacterSkillsTab, TheTreeMovesOnItsClockAndALearnedNodeFlashes) {
  SkillsHost h;
  h.level_ = 50;
  Tester t({560, 900});
  SkillTreePictureCache& kept = SkillTreePictureCache::shared();
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(h.ports()); }));
  t.pumpFor(engine::milliseconds(200));
  const int64_t recorded = kept.recordings;
  const auto early = t.renderImage().toRgba();
  const int idle = t.framesPainted();
  t.pumpFor(engine::milliseconds(900));
  EXPECT_GT(t.framesPainted(), idle + 30) << "the idle tree stands still";
  EXPECT_NE(t.renderImage().toRgba(), early) << "nothing moved in 0.9 s";
  t.pumpFor(kSkillTreeLife - engine::milliseconds(900));
  EXPECT_EQ(t.renderImage().toRgba(), early) << "a cycle later the tree shows as it did";
  EXPECT_EQ(kept.recordings, recorded) << "a tick records the still tree again";

  // The answer to a learn arrives: the next build sees the node's new point.
  h.points_ = SkillPointMap{{"arcane_wellspring", 1}};
  tapNode(t, "quickened_flow");
  ASSERT_TRUE(t.exists(find::byKey("skill-learn-flash")));
  t.pumpFor(engine::milliseconds(800));
  EXPECT_TRUE(t.exists(find::byKey("skills-motion")));

  // A tap on empty canvas clears the selection.
  EXPECT_TRUE(t.exists(find::byKey("skill-detail-card")));
  const auto area = t.rectOf(find::byKey("skills-scroll"));
  t.tapAt({area.left + 4, area.top + 4});
  t.pumpFor(engine::milliseconds(350));
  EXPECT_FALSE(t.exists(find::byKey("skill-detail-card")));

  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  h.points_ = SkillPointMap{{"arcane_wellspring", 3}, {"quickened_flow", 1}, {"biting_cold_1", 4}};
  tapNode(t, "biting_cold_1");
  t.pumpFor(engine::milliseconds(800));
  EXPECT_TRUE(t.screenshot((dir / "character_skills_tree.png").string()));
}

// What moves with the clock: an open node pulses and a waiting one stands;
// limbs from a parent with points march into children that can take one
// and stand once no point is left; lit limbs carry sparks. The selection's
// ring turns on any node. The dust is the same for a tree on every build.
TEST(CharacterSkillsTab, WhatMovesFollowsTheNodesStates) {
  const SkillTree& tree = *SkillTrees::forClassId(std::string_view(kIceClass));
  const SkillTreeLayout layout(tree, {560, 700});
  const SkillNode& root = tree.root();
  const SkillPointMap none, learned{{root.id, 1}};
  // The root's children that can take a point once the root holds one.
  size_t children = 0, unlimited = 0;
  for (const SkillNode& n : tree.nodes()) {
    for (const std::string& p : n.hangsFrom)
      children += p == root.id && skillNodeState(tree, n, learned, 3) == SkillNodeState::open;
    unlimited += !n.maxPoints;
  }
  ASSERT_GT(children, 0u);
  const std::string rootId = root.id;
  struct Case {
    const char* what;
    SkillPointMap points;
    int64_t available;
    const std::string* selected;
    bool rootMoves;
    size_t limbs;
  };
  for (const Case& c : {Case{"an open root pulses", none, 3, nullptr, true, 0},
                        Case{"a waiting root stands", none, 0, nullptr, false, 0},
                        Case{"a selected waiting root turns its ring", none, 0, &rootId, true, 0},
                        Case{"learned with points to spend: its limbs march", learned, 3, nullptr, true, children},
                        Case{"learned with none left: its limbs stand", learned, 0, nullptr, false, 0}}) {
    SCOPED_TRACE(c.what);
    const SkillTreeMotion motion(SkillTreeScene{layout, c.points, c.available, c.selected});
    EXPECT_EQ(motion.movingLimbs(), c.limbs);
    const SkillNodeState state = skillNodeState(tree, root, c.points, c.available);
    EXPECT_EQ(skillNodeMoves(root, state, c.selected != nullptr), c.rootMoves);
    std::vector<engine::gfx::Rect> damage;
    motion.damage(damage);
    EXPECT_EQ(damage.size(), size_t(SkillTreeMotion::kMotes) + 1 + motion.movingLimbs() + motion.movingNodes())
        << "every mote, the root's ring, each moving limb and node is repainted";
  }
  // Unlimited nodes turn their ring in every state but forsaken.
  const SkillTreeMotion still(SkillTreeScene{layout, none, 0, nullptr});
  EXPECT_GE(still.movingNodes(), unlimited > 0 ? 1u : 0u);
}

TEST(CharacterSkillsTab, TheCardDocksAwayFromItsNodeAsTheTreeScrolls) {
  SkillsHost h;
  Tester t({560, 700});
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(h.ports()); }));
  const auto area = t.rectOf(find::byKey("skills-scroll"));
  const double middle = (area.top + area.bottom) / 2;
  EXPECT_TRUE(t.exists(find::byKey("skills-more-above"))) << "a tree taller than its area marks what lies above";
  // A node shown a little above the middle of the area.
  std::string picked;
  for (const SkillNode& n : SkillTrees::forClassId(std::string_view(kIceClass))->nodes()) {
    const auto at = t.centerOf(find::byKey("skill-node-" + n.id)).y - 8;  // the node sits 32 px into its 80 px box
    if (at < middle - 40 && at > middle - 160) {
      picked = n.id;
      break;
    }
  }
  ASSERT_FALSE(picked.empty());
  tapNode(t, picked);
  ASSERT_TRUE(t.exists(find::byKey("skill-detail-card")));
  EXPECT_GT(t.rectOf(find::byKey("skill-detail-card")).top, middle) << "docked at the bottom";

  // Scrolling up the tree brings the node below the middle: the card moves up.
  const double before = t.centerOf(find::byKey("skill-node-" + picked)).y;
  t.scrollAt({(area.left + area.right) / 2, middle}, -200);
  t.pumpFor(engine::milliseconds(100));
  ASSERT_GT(t.centerOf(find::byKey("skill-node-" + picked)).y, before + 150);
  EXPECT_LT(t.rectOf(find::byKey("skill-detail-card")).bottom, middle) << "docked at the top";
}

// The trainer's reset bar: two presses reset, a block takes the presses away.
TEST(CharacterSkillsTab, ResetOfferNeedsTwoPressesAndEnoughGold) {
  SkillPointMap twelve;
  twelve.set("ice_root", 12);
  auto face = SkillResetOfferFace::of("Master Orlen", 200'000, twelve, false);
  EXPECT_EQ(face.text, "Master Orlen will unlearn all your skills for 120,000 gold.");
  EXPECT_EQ(face.button, "Unlearn all");
  EXPECT_TRUE(face.enabled);
  face = SkillResetOfferFace::of("Master Orlen", 200'000, twelve, true);
  EXPECT_EQ(face.text, "Every point comes back and 120,000 gold is gone for good. Press again to confirm.");
  EXPECT_EQ(face.button, "Confirm");
  // Too little gold: blocked, and an armed bar comes out disarmed.
  face = SkillResetOfferFace::of("Master Orlen", 100'000, twelve, true);
  EXPECT_FALSE(face.enabled);
  EXPECT_FALSE(face.armed);
  EXPECT_EQ(face.text.rfind("Master Orlen: ", 0), 0u) << face.text;
  EXPECT_NE(face.text.find(" Unlearning costs 120,000 gold."), std::string::npos) << face.text;
  // An unknown trainer has no name; nothing spent costs 0.
  face = SkillResetOfferFace::of("", 500, SkillPointMap{}, false);
  EXPECT_FALSE(face.enabled);
  EXPECT_EQ(face.text.rfind(": ", 0), 0u) << face.text;
  EXPECT_NE(face.text.find("costs 0 gold."), std::string::npos) << face.text;

  // In the tab: one press arms, the second confirms once.
  SkillsHost h;
  h.points_ = twelve;
  h.gold_ = 200'000;
  SkillTreeState tree;
  tree.resetNpcId = "orlen";
  tree.resetNpcName = "Master Orlen";
  HeroIntentRecorder world;
  tree.world = &world;
  const auto confirmed = [&world] { return world.count<ResetSkillTreeIntent>(); };
  auto ports = [&] {
    auto p = h.ports();
    p.tree = &tree;
    return p;
  };
  Tester t({560, 900});
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(ports()); }));
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("skill-reset-offer")));
  t.tap(find::byKey("skill-reset-button"));
  t.pumpFor(engine::milliseconds(100));
  EXPECT_EQ(confirmed(), 0);
  EXPECT_EQ(t.textOf(find::byKey("skill-reset-text")),
            "Every point comes back and 120,000 gold is gone for good. Press again to confirm.");
  std::filesystem::create_directories(std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots");
  EXPECT_TRUE(t.screenshot((std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots" / "skills_reset_armed.png").string()));
  t.tap(find::byKey("skill-reset-button"));
  t.pumpFor(engine::milliseconds(100));
  EXPECT_EQ(confirmed(), 1);
  EXPECT_EQ(t.textOf(find::byKey("skill-reset-text")), "Master Orlen will unlearn all your skills for 120,000 gold.");
}

// The corner hint names every master who unlearns skills, in table order,
// with its land; an unknown NPC reads as its id, an unknown land as the
// mainland, and a table without such a master gives no hint.
TEST(CharacterSkillsTab, TheResetHintNamesTheRespecMastersAndTheirLands) {
  const std::string shipped = skillsResetHint(QuestMasterTable::shipped());
  EXPECT_EQ(shipped.rfind("Unlearn skills at ", 0), 0u) << shipped;
  EXPECT_NE(shipped.find("Wick ("), std::string::npos) << shipped;
  size_t ors = 0;
  for (size_t at = shipped.find(" or "); at != std::string::npos; at = shipped.find(" or ", at + 1)) ++ors;
  EXPECT_EQ(ors, 3u) << "four respec masters ship: " << shipped;
  EXPECT_TRUE(shipped.ends_with("). Double-tap a skill to learn it.")) << shipped;

  QuestMasterEntry stranger;
  stranger.npcId = "no_such_npc";
  stranger.landId = "no_such_land";
  stranger.utility = QuestMasterUtilityKind::respec;
  QuestMasterEntry cache = stranger;
  cache.utility = QuestMasterUtilityKind::cache;
  EXPECT_EQ(skillsResetHint(QuestMasterTable({cache, stranger})),
            "Unlearn skills at no_such_npc (Vyre Watch). Double-tap a skill to learn it.");
  EXPECT_EQ(skillsResetHint(QuestMasterTable({cache})), "");

  // In the tab it lies over the tree's corner.
  SkillsHost h;
  Tester t({560, 900});
  t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(h.ports()); }));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_EQ(t.textOf(find::byKey("skills-reset-hint")), shipped);
}

// Reopening the tab on an unchanged tree draws the kept pixels, the same as
// the first opening; a learned point or a scroll by a fraction of a pixel
// draws the tree afresh, never a stale one.
TEST(CharacterSkillsTab, TheDrawnTreeIsKeptBetweenOpeningsUntilItsStateChanges) {
  SkillsHost h;
  Tester t({560, 700});
  SkillTreePictureCache& kept = SkillTreePictureCache::shared();
  auto open = [&] {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    t.mount(skillsTabInNavigator([&] { return ui::make<CharacterSkillsTab>(h.ports()); }));
    t.pumpFor(engine::milliseconds(50));
    return t.renderImage().toRgba();
  };
  const auto first = open();
  const int64_t recorded = kept.recordings, rasterised = kept.rasterisations;
  EXPECT_EQ(open(), first) << "the kept pixels differ from the first opening";
  EXPECT_EQ(kept.recordings, recorded);
  EXPECT_EQ(kept.rasterisations, rasterised);

  h.points_ = SkillPointMap{{"arcane_wellspring", 1}};
  const auto learned = open();
  EXPECT_EQ(kept.recordings, recorded + 1) << "a learned point must record the tree afresh";
  EXPECT_NE(learned, first);

  const auto area = t.rectOf(find::byKey("skills-scroll"));
  const int64_t before = kept.rasterisations;
  t.scrollAt({(area.left + area.right) / 2, (area.top + area.bottom) / 2}, -40.5);
  t.pumpFor(engine::milliseconds(100));
  EXPECT_GT(kept.rasterisations, before) << "a new fraction of a pixel must lay the pixels again";
}

}  // namespace skills_tab_test
