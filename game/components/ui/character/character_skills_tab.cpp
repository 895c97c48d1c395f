/*
 * Shows the skill tree of the hero's class and turns taps, double taps, holds and card buttons
 * into requests to spend points. Free functions word the texts and choose the card's action; the
 * tab state reads the hero afresh at each build, makes the detail card, and lays out the tree once
 * the available area is known. Learning goes through skillLearnRequest to the runtime as an
 * intent, and the points on screen change when a later build reads new ones from the hero. The
 * still tree is recorded into a shared picture cache under a key naming its state, while motion
 * and the learn flash are painted over it by their own clocks.
 */
#include "components/ui/character/character_skills_tab.h"

#include "utils/currency_format.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <memory>

#include "audio/game_sfx.h"
#include "components/ui/character/skill_tree_canvas.h"
#include "components/ui/character/skill_tree_state.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/shell_dialog.h"
#include "platform/gfx/picture.h"
#include "platform/runtime/executor.h"
#include "platform/ui/animation.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/client_runtime.h"
#include "sim/lands.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/waygate_authority.h"
#include "sim/progression/experience_rules.h"
#include "sim/progression/number_text.h"
#include "sim/progression/skill_loadout.h"
#include "sim/progression/skill_stat.h"
#include "sim/protocol/intent_actor_id.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// Works byte by byte, so it is meant for plain ASCII titles. The cast matters: std::toupper is
// undefined for a negative value, which a plain char above 127 can be.
std::string skillsTabUpper(std::string s) {
  for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}
}  // namespace

std::string skillsHeaderTitle(const SkillTree& tree) { return skillsTabUpper(tree.title()) + "  SKILL TREE"; }

// No next level means the level cap is reached, which is how skillNextPointLevel reports it.
std::string skillsSpentLine(int64_t spent, std::optional<int64_t> nextPointLevel) {
  if (!nextPointLevel) return std::to_string(spent) + L10n::render(" spent. Level cap reached: a rebirth brings more points.");
  return std::to_string(spent) + L10n::render(" spent. Next point at level ") + std::to_string(*nextPointLevel) + ".";
}

// Joins the masters that can unlearn skills, giving for two of them "A (X) or B (Y)". An unknown
// NPC is shown by its id and an unknown land by the mainland's name. With no such master the
// result is empty, and the tab then draws no hint.
std::string skillsResetHint(const QuestMasterTable& masters) {
  std::string places;
  for (const QuestMasterEntry& m : masters.all()) {
    if (m.utility != QuestMasterUtilityKind::respec) continue;
    const NpcCatalogEntry* npc = NpcCatalog::byId(m.npcId);
    const Land* land = Lands::byId(m.landId);
    places += std::string(places.empty() ? "" : L10n::render(" or ")) + (npc ? npc->name : m.npcId) + " (" +
              std::string(land ? land->name : Lands::mainland().name) + ")";
  }
  if (places.empty()) return {};
  return L10n::render("Unlearn skills at ") + places + L10n::render(". Double-tap a skill to learn it.");
}

std::string skillsAvailableLabel(int64_t available) {
  if (available == 1) return L10n::render("1 point to spend");
  return std::to_string(available) + L10n::render(" points to spend");
}

// Integer division drops the remainder, so the answer is the next multiple of 5 above the level: 7
// gives 1 * 5 + 5 = 10, and 10 gives 15, not 10 again. The cap is tested first because it depends
// on the rebirths and ends the series.
std::optional<int64_t> skillNextPointLevel(int64_t level, int64_t rebirths) {
  if (level >= LevelCapRules::capFor(rebirths)) return std::nullopt;
  return (level / 5) * 5 + 5;
}

// Returns the untranslated text; skillDetailSubtitle renders it. The return after the switch
// covers a value outside the listed kinds.
std::string skillKindLabel(SkillNodeKind kind) {
  switch (kind) {
    case SkillNodeKind::core: return "Class passive";
    case SkillNodeKind::minor: return "Skill";
    case SkillNodeKind::notable: return "Notable skill";
    case SkillNodeKind::keystone: return "Keystone";
  }
  return "Skill";
}

// An absent maximum means the node takes points without limit, while a maximum of 1 adds no words
// at all. A minor node with a maximum of 5 on a branch "Fire" that is not exclusive reads "Skill
// -  Fire  -  up to 5 points".
std::string skillDetailSubtitle(const SkillTree& tree, const SkillNode& node) {
  std::vector<std::string> parts{L10n::render(skillKindLabel(node.kind))};
  if (const SkillBranch* b = tree.branchOf(node))
    parts.push_back(b->title + (b->exclusive ? L10n::render(" (exclusive path)") : std::string()));
  if (!node.maxPoints) parts.push_back(L10n::render("no limit"));
  else if (*node.maxPoints != 1)
    parts.push_back(L10n::render("up to ") + std::to_string(*node.maxPoints) + L10n::render(" points"));
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "  -  " : "") + parts[i];
  return out;
}

// The flag in each pair marks what the hero holds now; the card draws those lines in gold. Even
// nodes are described by their gain per point, others level by level.
std::vector<std::pair<std::string, bool>> skillDetailLines(const SkillNode& node, int64_t held) {
  std::vector<std::pair<std::string, bool>> lines;
  const bool single = node.maxPoints && *node.maxPoints == 1;
  if (node.even()) {
    // A node that takes one point, or has no per-point values, has nothing to multiply, so its own
    // effect lines are shown whatever is held.
    if (single || node.perPoint.empty()) {
      for (const std::string& l : node.effectLines()) lines.emplace_back(l, false);
      return lines;
    }
    for (const auto& [stat, per] : node.perPoint)
      lines.emplace_back(L10n::render("Each point: ") + skill_stat::describe(stat, per), false);
    if (held > 0)
      for (const auto& [stat, per] : node.perPoint)
        lines.emplace_back(L10n::render("Yours now: ") + skill_stat::describe(stat, node.valueAt(stat, held)), true);
    return lines;
  }
  // An uneven node without a maximum gets the line of level 1 alone, as there is no last level to
  // count to. With a maximum of 3 and 2 points held, levels 1 to 3 are listed and level 2 is
  // marked, once for each of the node's stats. With nothing held no line is marked.
  const int64_t levels = node.maxPoints ? *node.maxPoints : 1;
  for (int64_t i = 1; i <= levels; ++i)
    for (SkillStat stat : node.stats())
      lines.emplace_back(L10n::render("Level ") + std::to_string(i) + ": " + skill_stat::describe(stat, node.valueAt(stat, i)),
                         i == held);
  return lines;
}

// Offers a larger step as long as the one before it would not finish the node, so the last button
// covers all that is missing. With a maximum of 15 and 3 held, 12 are missing: 1 < 12 adds 10, 10
// < 12 adds 100, and 100 < 12 fails, leaving +1, +10 and +100. With 1 missing only +1 remains. A
// node without a maximum gets the whole list.
std::vector<int64_t> skillLearnSteps(const SkillNode& node, int64_t held) {
  static constexpr int64_t kSteps[] = {1, 10, 100, 500};
  if (!node.maxPoints) return {std::begin(kSteps), std::end(kSteps)};
  const int64_t missing = *node.maxPoints - held;
  std::vector<int64_t> steps{kSteps[0]};
  for (size_t i = 1; i < std::size(kSteps) && kSteps[i - 1] < missing; ++i) steps.push_back(kSteps[i]);
  return steps;
}

// The order of the tests decides the result: free to learn, then full, then blocks that no other
// node can lift, and last the locked node. Only that last case looks at `plan`, since a path of
// earlier nodes can open a lock but cannot, say, raise a full node.
SkillDetailAction skillDetailAction(const SkillNode& node, int64_t held, std::optional<SkillBlock> block,
                                    const SkillPathPlan& plan) {
  SkillDetailAction a;
  if (!block) {
    if (node.maxPoints && *node.maxPoints == 1) {
      a.kind = SkillDetailAction::Kind::learnOne;
      a.text = L10n::render("Learn  (1 point)");
    } else {
      // The text stays empty here; the card labels the buttons from the steps themselves.
      a.kind = SkillDetailAction::Kind::steps;
      a.steps = skillLearnSteps(node, held);
    }
    return a;
  }
  if (*block == SkillBlock::maxed) {
    a.kind = SkillDetailAction::Kind::mastered;
    a.text = L10n::render("Mastered.");
    return a;
  }
  if (*block != SkillBlock::locked) {
    a.kind = SkillDetailAction::Kind::blocked;
    a.text = L10n::render(std::string(skill_block::message(*block)));
    return a;
  }
  if (plan.reason) {
    a.kind = SkillDetailAction::Kind::blocked;
    a.text = *plan.reason;
    return a;
  }
  a.kind = SkillDetailAction::Kind::learnPath;
  a.text = L10n::render("Learn path  (") + std::to_string(plan.cost) + L10n::render(" points)");
  return a;
}

// Builds the request for a node, or nothing when the rules refuse it. `against` replaces the
// hero's current points, which lets the second step of a hold ask as if the first were already
// answered. Without a hero the rules are asked with no class, level 1 and no points. `refusal` may
// be null and is written only when a path was tried and could not be planned.
std::optional<AllocateSkillPointIntent> skillLearnRequest(const CharacterSkillsTabPorts& ports,
                                                          const std::string& nodeId, int64_t count,
                                                          std::string* refusal, const SkillPointMap* against) {
  const SkillsTabHero* hero = ports.hero.get();
  const auto classId = hero ? hero->classId() : std::nullopt;
  const int64_t level = hero ? hero->level() : 1;
  const int64_t rebirths = hero ? hero->rebirths() : 0;
  const SkillPointMap points = against ? *against : hero ? hero->points() : SkillPointMap{};
  // `cls` is a view onto the text in `classId`, so that local has to live as long as `cls` is
  // used.
  std::optional<std::string_view> cls;
  if (classId) cls = *classId;
  AllocateSkillPointIntent intent;
  intent.actorId = std::string(kLocalActorId);
  intent.nodeId = nodeId;
  // Zero and negative counts become 1, and large ones stop at kMaxRequest, so callers may ask for
  // more than a request can carry.
  intent.count = std::clamp<int64_t>(count, 1, SkillTreeRules::kMaxRequest);
  const auto block = SkillTreeRules::blockFor(cls, level, nodeId, points, rebirths);
  if (!block) return intent;
  // Blocks other than locked end here without a refusal text; the detail card already shows their
  // message.
  if (*block != SkillBlock::locked) return std::nullopt;
  const SkillPathPlan plan = SkillTreeRules::planPath(cls, level, nodeId, points, rebirths, 1);
  if (plan.reason) {
    if (refusal) *refusal = *plan.reason;
    return std::nullopt;
  }
  // The path flag tells the receiver to buy the nodes on the way too. The plan above was made only
  // to learn whether such a path exists; its cost is not sent.
  intent.path = true;
  return intent;
}

// ---------------------------------------------------------------- the tab

namespace {

// Plays back the tree as recorded for one state of the points, selection and
// size; a new picture is recorded only when that state changes.
class SkillTreePicturePainter : public CustomPainter {
 public:
  // The painter keeps its own picture besides the key because the shared cache holds a single tree
  // state at a time. If another state has replaced it, the cached pixels no longer fit and the
  // painter plays its own picture back.
  SkillTreePicturePainter(engine::gfx::Picture p, std::string k) : picture(std::move(p)), key(std::move(k)) {}
  engine::gfx::Picture picture;
  std::string key;
  void paint(engine::gfx::Canvas& canvas, Size size) override {
    SkillTreePictureCache& kept = SkillTreePictureCache::shared();
    if (kept.key == key)
      kept.draw(canvas, key, size);
    else
      canvas.drawPicture(picture);
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const SkillTreePicturePainter*>(&old);
    return !o || o->key != key;
  }
};

// What of the tree moves, drawn at each tick of the tab's clock over the
// kept still picture; a tick repaints only the areas the motion covers.
class SkillTreeMotionPainter : public CustomPainter {
 public:
  // Setting `repaint` to the clock makes its ticks repaint this layer without rebuilding the tab.
  // Comparing motions by pointer is enough, since _treeMotion hands out the same object until the
  // tree's state changes.
  SkillTreeMotionPainter(std::shared_ptr<const SkillTreeMotion> motion, AnimationController* life)
      : _motion(std::move(motion)), _life(life) {
    repaint = life;
  }
  void paint(engine::gfx::Canvas& canvas, Size) override { _motion->paint(canvas, _life->value()); }
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const SkillTreeMotionPainter*>(&old);
    return !o || o->_motion != _motion;
  }
  void damage(Size, std::vector<Rect>& out) const override { _motion->damage(out); }

 private:
  std::shared_ptr<const SkillTreeMotion> _motion;
  AnimationController* _life;
};

// The ring of the last learned node; it paints only while the flash runs.
class SkillLearnFlashPainter : public CustomPainter {
 public:
  // `center` is measured within the box the painter is given: the tab places a 64 by 64 box around
  // the node and passes {32, 32}.
  SkillLearnFlashPainter(AnimationController* flash, Offset center, double radius, Color color)
      : _flash(flash), _center(center), _radius(radius), _color(color) {
    repaint = flash;
    overflow = 40;
  }
  void paint(engine::gfx::Canvas& canvas, Size) override {
    paintSkillLearnFlash(canvas, _center, _radius, _color, _flash->value());
  }

 private:
  AnimationController* _flash;
  Offset _center;
  double _radius;
  Color _color;
};

// The count asked for by the second step of a hold; skillLearnRequest cuts it down to kMaxRequest
// before it is sent.
constexpr int64_t kSkillHoldRest = 1048576;

// The trainer's offer under the header: two presses reset, the first arms.
class SkillResetOfferBar : public StatefulView {
 public:
  SkillResetOfferBar(std::string name, int64_t gold, SkillPointMap points, std::function<void()> confirm)
      : name(std::move(name)), gold(gold), points(std::move(points)), confirm(std::move(confirm)) {}
  std::string name;
  int64_t gold;
  SkillPointMap points;
  std::function<void()> confirm;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Keeps the one thing the offer must remember between builds, whether the first press was made.
// Name, gold and points arrive anew with each build of the tab, so the price follows the hero's
// current state.
class SkillResetOfferBarState : public ViewState<SkillResetOfferBar> {
 public:
  V build(BuildContext&) override {
    const auto face = SkillResetOfferFace::of(view().name, view().gold, view().points, _armed);
    // A block that appears after arming disarms: the next press after it
    // goes must arm again, not confirm.
    _armed = face.armed;
    TextStyle ts;
    ts.fontSize = 12;
    ts.color = Color(0xFFF2DCD0);
    ButtonOptions o;
    o.color = Color(!face.enabled ? 0xFF4A3A36 : _armed ? 0xFFE0302A : 0xFF7A1C18);
    o.textStyle.color = Color(face.enabled ? 0xFFFFFFFF : 0xFF9A8A84);
    // Stays empty while the reset is blocked, so the button has no action to run.
    std::function<void()> press;
    if (face.enabled)
      press = GameSfx::withClick([this] {
        if (_armed) {
          // Disarms before confirming, so the bar is back at its first step whatever `confirm`
          // sets off, and another reset needs two presses again.
          setState([&] { _armed = false; });
          if (view().confirm) view().confirm();
        } else {
          setState([&] { _armed = true; });
        }
      });
    BoxDecoration d;
    d.color = Color(0xFF2A0E0C);
    return keyed("skill-reset-offer",
                 decoratedBox(d, column({padding(EdgeInsets::all(8),
                                                 row({expanded(keyed("skill-reset-text", text(face.text, ts))),
                                                      sizedBox(8, 0),
                                                      keyed("skill-reset-button", filledButton(face.button, press, o))},
                                                     {MainAxisAlignment::start, CrossAxisAlignment::center})),
                                         coloredBox(Color(0xFFB0282A), sizedBox(NAN, 2))},
                                        {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})));
  }

 private:
  bool _armed = false;
};

std::unique_ptr<ViewStateBase> SkillResetOfferBar::createState() const {
  return std::make_unique<SkillResetOfferBarState>();
}

// Holds what must survive a rebuild: selection, scroll position, clocks, the hold timer and what
// was last seen of the points. Hero data is never kept for display; build reads it from the ports.
class CharacterSkillsTabState : public ViewState<CharacterSkillsTab> {
 public:
  void initState() override {
    // Starts at 1, the end of the flash, because _treeArea draws the ring while the value is below
    // 1. Starting at 0 would leave an idle flash counted as running.
    _flash = std::make_unique<AnimationController>(engine::milliseconds(700), 1.0);
    // The tree's own clock: every ambient motion follows it, for as long as
    // the tab shows.
    _life = std::make_unique<AnimationController>(kSkillTreeLife);
    _life->repeat();
  }
  // The timer and the scroll subscription have callbacks that use this state, so they are
  // cancelled before the clocks are disposed.
  void dispose() override {
    _hold.cancel();
    _scrollSub.cancel();
    _flash->dispose();
    _life->dispose();
  }

  V build(BuildContext& c) override {
    const auto& p = view().ports;
    const SkillsTabHero* hero = p.hero.get();
    const auto classId = hero ? hero->classId() : std::nullopt;
    std::optional<std::string_view> cls;
    if (classId) cls = *classId;
    const SkillTree* tree = SkillTrees::forClassId(cls);
    // A hero without a class, or no hero at all, has no tree; nothing below may run then, as it
    // all dereferences `tree`.
    if (!tree) {
      TextOptions o;
      o.style = bodyTextStyle(c);
      o.align = TextAlign::center;
      return keyed("skills-no-class",
                   center(padding(EdgeInsets::all(24),
                                  text(L10n::render("Your class is decided at level 3, and with it your skill tree. "
                                                    "You earn one skill point every 5 levels."),
                                       o))));
    }
    const int64_t level = hero ? hero->level() : 1;
    const int64_t rebirths = hero ? hero->rebirths() : 0;
    const SkillPointMap points = hero ? hero->points() : SkillPointMap{};
    const int64_t available = SkillTreeRules::availablePoints(level, points, rebirths);
    const int64_t spent = SkillTreeRules::spentPoints(points);
    // With a shared state its selection wins over the local one, so a selection made or cleared
    // elsewhere shows up here. An id the current tree does not know gives a null node and
    // therefore no card.
    if (p.tree) _selected = p.tree->selectedNodeId;
    const SkillNode* selected = _selected ? tree->node(*_selected) : nullptr;

    // Runs before the tree area is made, because it picks the node that _treeArea puts the flash
    // on.
    _noteLearned(*tree, points);
    // The card is made here, where the hero's data is at hand, but placed later by _treeArea,
    // which knows the height that decides between top and bottom. Clearing it otherwise keeps an
    // old card from staying up after the selection ends.
    if (selected)
      _card = _detail(c, *tree, *selected, points.get(selected->id),
                      SkillTreeRules::blockFor(cls, level, selected->id, points, rebirths),
                      SkillTreeRules::planPath(cls, level, selected->id, points, rebirths, 1));
    else
      _card = nullptr;
    std::vector<V> body{_header(c, *tree, available, spent, skillNextPointLevel(level, rebirths)), sizedBox(NAN, 8)};
    // The offer bar shows while an NPC is named in the shared state. Its callback keeps the raw
    // pointer, so that state must outlive the bar.
    if (SkillTreeState* offer = p.tree; offer && offer->resetNpcId) {
      body.push_back(make<SkillResetOfferBar>(offer->resetNpcName, hero ? hero->gold() : 0, points,
                                              [offer] { offer->confirmReset(); }));
      body.push_back(sizedBox(NAN, 8));
    }
    body.push_back(expanded(_treeArea(*tree, points, available)));
    return padding(EdgeInsets::all(14),
                   column(body, {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max}));
  }

 private:
  // The node the world last named as learned flashes once per learning;
  // without that count, a node that gained points since the last build.
  void _noteLearned(const SkillTree& tree, const SkillPointMap& points) {
    // The first serial seen is only remembered, so opening the tab does not replay an old
    // learning. If the first build sees 4 and a later one 5, the node named last flashes, provided
    // this tree has it.
    if (const SkillTreeState* learned = view().ports.tree) {
      const int64_t serial = learned->learnSerial;
      const std::optional<std::string>& node = learned->lastLearnedNodeId;
      if (_seenSerial && serial != *_seenSerial && node && tree.node(*node)) {
        _flashNode = *node;
        _flash->forward(0.0);
      }
      _seenSerial = serial;
      return;
    }
    // Without a shared state the points are compared with those of the last build. The check on
    // the tree skips the first build and a change of class, where the remembered points belong to
    // nothing or to another tree. When several nodes gained at once, the first in the tree's order
    // flashes.
    if (_seenTree == &tree)
      for (const SkillNode& node : tree.nodes())
        if (points.get(node.id) > _seenPoints.get(node.id)) {
          _flashNode = node.id;
          _flash->forward(0.0);
          break;
        }
    _seenTree = &tree;
    _seenPoints = points;
  }

  const engine::gfx::Picture& _treePicture(const SkillTreeLayout& layout, const SkillPointMap& points,
                                           int64_t available, std::string& key) {
    // The key must name everything the still picture depends on; a value painted but missing here
    // would leave an old picture on screen. Points follow in node order, so position tells the
    // nodes apart: with 2 points available, nothing selected and nodes holding 1, 0 and 5, the key
    // ends in "|2|,1,0,5".
    const Size size = layout.size();
    key = layout.tree().classId() + "|" + std::to_string(size.width) + "x" + std::to_string(size.height) + "|" +
          std::to_string(available) + "|" + _selected.value_or("");
    for (const SkillNode& node : layout.tree().nodes()) key += "," + std::to_string(points.get(node.id));
    // The tab is built afresh each time the window opens on it; the picture
    // outlives it so that reopening on an unchanged tree records nothing.
    SkillTreePictureCache& kept = SkillTreePictureCache::shared();
    if (key != kept.key || !kept.picture) {
      engine::gfx::PictureRecorder recorder;
      engine::gfx::Canvas& canvas = recorder.beginRecording(engine::gfx::Rect{0, 0, size.width, size.height});
      paintSkillTree(canvas, SkillTreeScene{layout, points, available, _selected ? &*_selected : nullptr, 0,
                                            SkillTreeLayer::still});
      kept.picture = recorder.endRecording();
      kept.key = key;
      // The raster was made from the previous picture; dropping it forces draw to make a new one
      // even if size and scroll fraction still match.
      kept.pixels = {};
      ++kept.recordings;
    }
    // The reference points into the shared cache and changes with the next recording, so the
    // caller copies the picture into its painter.
    return kept.picture;
  }

  // The moving parts of the tree for the state the still picture's `key` names.
  std::shared_ptr<const SkillTreeMotion> _treeMotion(const SkillTreeLayout& layout, const SkillPointMap& points,
                                                     int64_t available, const std::string& key) {
    // Reusing the object while the key is unchanged also matters to SkillTreeMotionPainter, which
    // takes a new pointer as a reason to repaint.
    if (!_motion || _motionKey != key) {
      _motion = std::make_shared<const SkillTreeMotion>(
          SkillTreeScene{layout, points, available, _selected ? &*_selected : nullptr});
      _motionKey = key;
    }
    return _motion;
  }

  V _treeArea(const SkillTree& tree, const SkillPointMap& points, int64_t available) {
    // The callback runs after build has returned, so `points` is captured by value. `tree` is
    // captured by reference and has to come from the lasting SkillTrees set, not from a local
    // copy.
    return layoutBuilder([this, &tree, points, available](BuildContext&, const Constraints& k) -> V {
      const Size area{k.maxWidth, k.maxHeight};
      const SkillTreeLayout layout(tree, area);
      const Size content = layout.size();
      // Made at the first layout, since the starting offset needs both heights: content of 900 in
      // an area of 600 starts at 300, which shows the bottom. Content that fits starts at 0. Later
      // layouts keep the controller, so a rebuild does not move the view.
      if (!_scroll) {
        // Offset 0 would show the top; the tree grows from its root at the bottom.
        _scroll = std::make_unique<ScrollController>(std::max(0.0, content.height - area.height));
        _scrollSub = Subscription(_scroll.get(), [this] {
          // Scrolling rebuilds the tab only when the card has to change sides or the shade at the
          // top has to appear or go, not at each movement.
          if ((_selected && _dockTop != _cardDocksTop()) || _moreAboveShown != _moreAbove()) setState();
        });
      }
      // Stored before anything below asks _cardDocksTop, which compares with this height.
      _area = area;
      _content = content;
      std::string key;
      const engine::gfx::Picture& picture = _treePicture(layout, points, available, key);
      // Later layers lie on top: the still tree, its motion, then the nodes' touch areas and the
      // flash. The separate repaint boundaries let the motion redraw without replaying the still
      // picture, and the motion and flash ignore the pointer so touches reach the nodes.
      std::vector<V> layers{
          repaintBoundary(make<CustomPaint>(std::make_shared<SkillTreePicturePainter>(picture, key), content)),
          keyed("skills-motion",
                repaintBoundary(ignorePointer(make<CustomPaint>(
                    std::make_shared<SkillTreeMotionPainter>(_treeMotion(layout, points, available, key), _life.get()),
                    content))))};
      for (const SkillNode& node : tree.nodes()) {
        // The touch area is 64 wide and centred on the node, but reaches 32 above and 48 below it.
        // It must agree with the 64 by 80 box _nodeElement makes.
        const Offset at = layout.positionOf(node);
        layers.push_back(positioned({at.x - 32, at.y - 32, NAN, NAN, 64, 80}, _nodeElement(node.id, points)));
        if (_flashNode && *_flashNode == node.id && _flash->value() < 1)
          layers.push_back(positioned(
              {at.x - 32, at.y - 32, NAN, NAN, 64, 64},
              keyed("skill-learn-flash", ignorePointer(make<CustomPaint>(
                  std::make_shared<SkillLearnFlashPainter>(_flash.get(), Offset{32, 32}, skillNodeRadius(node.kind),
                                                           skillNodeColor(tree, node)),
                  Size{64, 64})))));
      }
      // Updated before the card is placed below; with nothing selected the old value stays, which
      // does no harm because there is no card to dock.
      if (const SkillNode* s = _selected ? tree.node(*_selected) : nullptr) _selectedY = layout.positionOf(*s).y;
      // A tap that no node takes lands on the canvas and clears the selection, closing the card.
      V canvas = onTap(sizedBox(content.width, content.height, stack(layers)), [this] { _choose(std::nullopt); });
      std::vector<V> over{keyed("skills-scroll", scrollView(canvas, _scroll.get()))};
      // Needs more than one unit of overflow, so a rounding difference in the heights does not
      // bring up the shade. _moreAboveShown records what was drawn, for the scroll callback to
      // compare with.
      if (content.height > area.height + 1) {
        _moreAboveShown = _moreAbove();
        over.push_back(positioned({0, 0, 0, NAN, NAN, 26},
                                  keyed("skills-more-above",
                                        ignorePointer(animatedOpacity(_moreAboveShown ? 1 : 0, engine::milliseconds(150),
                                                                      customPaint(paintMoreAbove))))));
      }
      // The masters' table is fixed for the run: the hint is worded once.
      static const std::string hint = skillsResetHint(QuestMasterTable::shipped());
      if (!hint.empty()) {
        TextStyle muted;
        muted.fontSize = 11;
        muted.color = Color(0x99C8B89A);
        over.push_back(
            positioned({8, NAN, 8, 6, NAN, NAN}, keyed("skills-reset-hint", ignorePointer(text(hint, muted)))));
      }
      if (_card) {
        // Recorded for the scroll callback as well. In the position, NAN leaves an edge free:
        // docked at the top the card has a top distance of 8 and no bottom one, and the other way
        // round.
        _dockTop = _cardDocksTop();
        over.push_back(positioned({8, _dockTop ? 8 : NAN, 8, _dockTop ? NAN : 8, NAN, NAN}, _card));
      }
      return clipRect(sizedBox(area.width, area.height, stack(over)));
    });
  }

  // More of the tree lies above what shows (the offset counts from the top).
  bool _moreAbove() const { return _scroll && _scroll->hasExtents() && _scroll->offset() > 4; }

  // Draws a shade fading from dark at the top to clear, and over it an arrow with its tip at 9 and
  // its ends at 15, centred across the width.
  static void paintMoreAbove(engine::gfx::Canvas& c, Size size) {
    engine::gfx::Paint shade;
    shade.shader = engine::gfx::Shader::linearGradient({0, 0}, {0, size.height}, {Color(0xCC000000), Color(0x00000000)});
    c.drawRect({0, 0, size.width, size.height}, shade);
    engine::gfx::Path arrow;
    const double x = size.width / 2;
    arrow.moveTo(x - 6, 15);
    arrow.lineTo(x, 9);
    arrow.lineTo(x + 6, 15);
    engine::gfx::Paint p = engine::gfx::Paint::stroke(Color(kAccentGold).withOpacity(0.8), 2);
    p.strokeCap = engine::gfx::StrokeCap::round;
    p.strokeJoin = engine::gfx::StrokeJoin::round;
    c.drawPath(arrow, p);
  }

  // The card docks at the top when the node shows in the lower half (the
  // offset counts from the top of the content).
  bool _cardDocksTop() const {
    // With an area 600 high and the node at 500, an offset of 300 shows it at 200, above the
    // middle, so the card goes to the bottom; an offset of 100 shows it at 400 and sends the card
    // to the top.
    const double offset = _scroll ? _scroll->offset() : 0;
    return _selectedY - offset > _area.height / 2;
  }

  // `built` is the hero's points at the time of this build, copied into the hold's callbacks. They
  // let _learnRest know what was held before the first step, even if new points arrive while the
  // finger is down.
  V _nodeElement(const std::string& id, const SkillPointMap& built) {
    GestureCallbacks g;
    g.onTap = GameSfx::withClick([this, id] { _select(id); });
    // Selects before learning, so the card of the node is open to show the outcome or the reason
    // nothing was learned.
    g.onDoubleTap = [this, id] {
      _select(id);
      _learn(id, 1);
    };
    // A hold asks for 10 points at once and, if kept for another second, for the rest. A timer
    // still pending from an earlier hold is cancelled first, so two of them cannot both ask for
    // the rest.
    g.onLongPress = [this, id, built] {
      _select(id);
      _learn(id, 10);
      _hold.cancel();
      _hold = engine::Executor::current().addTimer(engine::milliseconds(1000), [this, id, built] {
        _hold = {};
        _learnRest(id, built);
      });
    };
    // Letting go within that second stops the second step; the 10 points already asked for stand.
    g.onLongPressEnd = [this] { _hold.cancel(); };
    return keyed("skill-node-" + id, gestureDetector(sizedBox(64, 80), g, HitBehavior::opaque));
  }

  void _select(const std::string& id) { _choose(id); }
  // The selection goes to the shared state when there is one (its
  // notification rebuilds the tab), else it stays in the tab.
  void _choose(std::optional<std::string> id) {
    // The local copy is set as well, and setState is called in both cases, so the tab redraws even
    // for a shared state. An empty id means no selection.
    if (SkillTreeState* shared = view().ports.tree) {
      _selected = id;
      shared->select(std::move(id));
      setState();
      return;
    }
    setState([&] { _selected = std::move(id); });
  }

  // The second step of a hold: everything the rules still allow, against the
  // points the first step is expected to have bought.
  void _learnRest(const std::string& id, const SkillPointMap& built) {
    const auto& p = view().ports;
    const SkillsTabHero* hero = p.hero.get();
    const auto classId = hero ? hero->classId() : std::nullopt;
    std::optional<std::string_view> cls;
    if (classId) cls = *classId;
    const int64_t level = hero ? hero->level() : 1;
    const int64_t rebirths = hero ? hero->rebirths() : 0;
    // Counts how many of the first step's 10 points the rules would have allowed, starting from
    // the points held before it.
    const int64_t allowed = SkillTreeRules::allowedPoints(cls, level, id, built, rebirths, 10);
    SkillPointMap predicted = hero ? hero->points() : SkillPointMap{};
    // Taking the larger value makes the result the same whether or not the first step has been
    // answered. With 3 held before and 10 allowed, an unanswered step gives max(3, 13) = 13 and an
    // answered one max(13, 13) = 13; adding to the current points would give 23.
    predicted.set(id, std::max(predicted.get(id), built.get(id) + allowed));
    // No refusal text is asked for, so a hold that finds nothing more to buy ends silently.
    if (const auto request = skillLearnRequest(p, id, kSkillHoldRest, nullptr, &predicted); request && p.runtime)
      p.runtime->submitIntent(std::make_shared<const AllocateSkillPointIntent>(*request));
  }

  V _header(BuildContext& c, const SkillTree& tree, int64_t available, int64_t spent, std::optional<int64_t> next) {
    TextStyle title;
    title.fontSize = 15;
    title.fontWeight = 700;
    title.color = Color(kAccentGold);
    TextStyle small = mutedTextStyle(c);
    small.fontSize = 12;
    // The chip is gold while there are points to spend and dull at zero.
    const bool lit = available > 0;
    TextStyle chipText;
    chipText.fontSize = 12;
    chipText.fontWeight = 700;
    chipText.color = lit ? Color(kAccentGold) : Color(0xFF8A7A66);
    BoxDecoration chip;
    chip.color = lit ? Color(0xFF3A2A12) : Color(0xFF241D18);
    chip.border = BorderSide{lit ? Color(kAccentGold) : Color(0xFF4A3E33), 1};
    chip.borderRadius = 12;
    return row({expanded(column({text(skillsHeaderTitle(tree), title),
                                 keyed("skill-points-spent", text(skillsSpentLine(spent, next), small))},
                                {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min})),
                keyed("skill-points-available",
                      decoratedBox(chip, padding(EdgeInsets::symmetric(10, 5), text(skillsAvailableLabel(available), chipText))))},
               {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
  }

  V _detail(BuildContext& c, const SkillTree& tree, const SkillNode& node, int64_t held, std::optional<SkillBlock> block,
            const SkillPathPlan& plan) {
    const Color color = skillNodeColor(tree, node);
    TextStyle name;
    name.fontSize = 16;
    name.fontWeight = 700;
    name.color = Color::lerp(color, Color(0xFFFFFFFF), 0.35);
    TextStyle small = mutedTextStyle(c);
    small.fontSize = 11;
    std::vector<V> lines{keyed("skill-detail-name", text(L10n::render(node.title), name)),
                         text(skillDetailSubtitle(tree, node), small), sizedBox(NAN, 4)};
    // The flag from skillDetailLines marks the hero's present level or total, drawn in gold among
    // the plain lines.
    for (const auto& [line, marked] : skillDetailLines(node, held)) {
      TextStyle s;
      s.fontSize = 12;
      s.color = marked ? Color(kAccentGold) : Color(kParchmentText);
      lines.push_back(text(line, s));
    }
    const bool single = node.maxPoints && *node.maxPoints == 1;
    // The branch's text introduces a node not yet begun; it gives way once a point is held and is
    // never shown for nodes of a single point.
    if (const SkillBranch* b = tree.branchOf(node); b && !single && held == 0 && !b->blurb.empty())
      lines.push_back(text(b->blurb, small));
    if (node.note) {
      TextStyle n = small;
      n.italic = true;
      lines.push_back(text(*node.note, n));
    }

    const std::string id = node.id;
    // All wording and the choice of buttons come from skillDetailAction; the switch below only
    // turns its answer into elements, so a new kind needs a case in both.
    const SkillDetailAction action = skillDetailAction(node, held, block, plan);
    ButtonOptions learn;
    learn.color = Color::lerp(color, Color(0xFF000000), 0.25);
    learn.foreground = Color(0xFFFFFFFF);
    std::vector<V> right{
        keyed("skill-detail-close", iconButton("close", GameSfx::withClick([this] { _choose(std::nullopt); })))};
    TextStyle blockText = small;
    blockText.fontSize = 12;
    switch (action.kind) {
      case SkillDetailAction::Kind::learnOne:
        right.push_back(keyed("skill-learn-button", filledButton(action.text, GameSfx::withClick([this, id] {
                                                                   _learn(id, 1);
                                                                 }),
                                                                 learn)));
        break;
      case SkillDetailAction::Kind::steps: {
        std::vector<V> steps;
        // The +1 button shares its key with the single learn button, so the plain way to learn a
        // point is found under one name in either layout; larger steps carry their number, as in
        // "skill-learn-10-button".
        for (int64_t n : action.steps)
          steps.push_back(keyed(n == 1 ? std::string("skill-learn-button") : "skill-learn-" + std::to_string(n) + "-button",
                                filledButton("+" + std::to_string(n), GameSfx::withClick([this, id, n] { _learn(id, n); }),
                                             learn)));
        right.push_back(wrap(steps, {.spacing = 4, .runSpacing = 4, .alignment = WrapAlignment::end}));
        break;
      }
      case SkillDetailAction::Kind::mastered: {
        TextStyle gold = blockText;
        gold.color = Color(kAccentGold);
        right.push_back(keyed("skill-detail-block", text(action.text, gold)));
        break;
      }
      case SkillDetailAction::Kind::blocked: {
        TextOptions o;
        o.style = blockText;
        o.align = TextAlign::right;
        right.push_back(keyed("skill-detail-block", text(action.text, o)));
        break;
      }
      // Calls _learn just like the single button: skillLearnRequest finds the node locked and sets
      // the path flag itself.
      case SkillDetailAction::Kind::learnPath:
        right.push_back(keyed("skill-learn-path-button", filledButton(action.text, GameSfx::withClick([this, id] {
                                                                        _learn(id, 1);
                                                                      }),
                                                                      learn)));
        break;
    }
    BoxDecoration d;
    d.color = Color(0xF2161210);
    d.border = BorderSide{color, 1.5};
    d.borderRadius = 8;
    return keyed(
        "skill-detail-card",
        decoratedBox(d, padding(EdgeInsets::all(12),
                                row({expanded(column(lines, {MainAxisAlignment::start, CrossAxisAlignment::start,
                                                             MainAxisSize::min})),
                                     sizedBox(8, 0), _actionColumn(action.kind, std::move(right))},
                                    {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::max}))));
  }

  // The steps and the refusals wrap in a narrow column; a one-button action
  // takes the width its label needs ("Learn path  (12 points)" was cut to
  // "Learn p..."), short of half the card.
  static V _actionColumn(SkillDetailAction::Kind kind, std::vector<V> right) {
    // Refusals and step buttons get a fixed width of 132 to wrap in. A one-button action starts
    // from the same width and may grow to 300.
    V body = column(std::move(right), {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min});
    const bool oneButton = kind == SkillDetailAction::Kind::learnOne || kind == SkillDetailAction::Kind::learnPath;
    if (!oneButton) return sizedBox(132, NAN, std::move(body));
    return constrainedBox(Constraints{132, 300, 0, kInfinity}, std::move(body));
  }

  // Sends the request and changes nothing on screen itself. Without a runtime a valid request is
  // simply dropped.
  void _learn(const std::string& nodeId, int64_t count) {
    const auto& p = view().ports;
    std::string refusal;
    const auto request = skillLearnRequest(p, nodeId, count, &refusal);
    if (!request) {
      // The text is filled only when no path could be planned; for other blocks it stays empty and
      // no banner appears.
      if (!refusal.empty() && p.hero) p.hero->banner(refusal, 4);
      return;
    }
    if (p.runtime) p.runtime->submitIntent(std::make_shared<const AllocateSkillPointIntent>(*request));
  }

  std::optional<std::string> _selected;
  std::unique_ptr<AnimationController> _flash;
  std::unique_ptr<AnimationController> _life;
  std::shared_ptr<const SkillTreeMotion> _motion;
  std::string _motionKey;
  std::optional<std::string> _flashNode;
  // Empty until the first build with a shared state, which keeps that build from flashing.
  std::optional<int64_t> _seenSerial;
  const SkillTree* _seenTree = nullptr;
  SkillPointMap _seenPoints;
  std::unique_ptr<ScrollController> _scroll;
  // Declared after _scroll, so it is destroyed first and does not outlast the controller it
  // listens to.
  Subscription _scrollSub;
  engine::Timer _hold;
  V _card;
  Size _area, _content;
  double _selectedY = 0;
  // The side the card was last drawn on and, below it, the shade's last state; the scroll callback
  // rebuilds when either no longer holds.
  bool _dockTop = false;
  bool _moreAboveShown = false;
};

}  // namespace

// Decides the bar's text and button from the rules. A block overrides arming, and the returned
// `armed` is what the bar must keep; the block's message and the price are shown together, so the
// player sees what the reset would cost.
SkillResetOfferFace SkillResetOfferFace::of(const std::string& npcName, int64_t gold, const SkillPointMap& points,
                                            bool armed) {
  SkillResetOfferFace f;
  const int64_t cost = SkillTreeRules::resetCostGold(points);
  const auto block = SkillTreeRules::resetBlockFor(gold, points);
  f.enabled = !block;
  f.armed = armed && !block;
  if (block)
    f.text = npcName + ": " + std::string(skill_block::message(*block)) + " Unlearning costs " +
             formatExactCurrency(cost) + " gold.";
  else if (f.armed)
    f.text = "Every point comes back and " + formatExactCurrency(cost) + " gold is gone for good. Press again to confirm.";
  else
    f.text = npcName + " will unlearn all your skills for " + formatExactCurrency(cost) + " gold.";
  f.button = f.armed ? "Confirm" : "Unlearn all";
  return f;
}

// One cache for the whole program, made at first use, holding a single tree state. Its lifetime
// lets a reopened tab find its picture again.
SkillTreePictureCache& SkillTreePictureCache::shared() {
  static SkillTreePictureCache cache;
  return cache;
}

void SkillTreePictureCache::draw(engine::gfx::Canvas& canvas, const std::string& k, Size size) {
  const engine::gfx::Matrix m = canvas.getTransform();
  // Pixels can stand in for the picture only under a pure shift. With scaling, rotation or skew
  // they would be resampled, so the picture is played back instead, as it is on a canvas that is
  // digesting.
  if (k != key || m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1 || canvas.isDigesting()) {
    canvas.drawPicture(picture);
    return;
  }
  // The scroll offset is seldom whole: the pixels are laid at its fraction,
  // so the blit lands on whole device pixels as the playback would.
  const double ex = std::floor(m.e), ey = std::floor(m.f);
  // Rounding down keeps the fraction between 0 and 1 for negative shifts too: -300.4 splits into
  // -301 and 0.6.
  const Offset phase{m.e - ex, m.f - ey};
  // The extra pixel makes room for the fraction: a width of 640 drawn from 0.6 ends at 640.6 and
  // needs 641 pixels.
  const int w = int(std::ceil(size.width)) + 1, h = int(std::ceil(size.height)) + 1;
  // Scrolling by whole pixels keeps the fraction and reuses the raster; a new fraction or size
  // needs a new one.
  if (!pixels || pixels.width() != w || pixels.height() != h || phase.x != pixelsPhase.x ||
      phase.y != pixelsPhase.y) {
    engine::gfx::PictureRecorder recorder;
    engine::gfx::Canvas& at = recorder.beginRecording(engine::gfx::Rect{0, 0, double(w), double(h)});
    at.translate(phase.x, phase.y);
    at.drawPicture(picture);
    pixels = recorder.endRecording().toImageSync(w, h);
    pixelsPhase = phase;
    ++rasterisations;
  }
  canvas.save();
  // Replaces the shift by its whole part, because the fraction is already in the pixels and would
  // otherwise count twice. The save and restore around it give the canvas back its own transform.
  canvas.setTransform(engine::gfx::Matrix::translation(ex, ey));
  canvas.drawImage(pixels, {0, 0}, engine::gfx::Paint{});
  canvas.restore();
}

std::unique_ptr<ViewStateBase> CharacterSkillsTab::createState() const {
  return std::make_unique<CharacterSkillsTabState>();
}

}  // namespace vorthune
