#include "components/ui/character/character_skills_tab.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "audio/game_sfx.h"
#include "components/ui/shell_dialog.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/client_runtime.h"
#include "sim/progression/experience_rules.h"
#include "sim/progression/number_text.h"
#include "sim/progression/skill_loadout.h"
#include "sim/progression/skill_stat.h"
#include "sim/protocol/intent_actor_id.h"

namespace vorthune {

using namespace engine::ui;

namespace {
constexpr uint32_t kSkillsTabGold = 0xFFD4A84B;
constexpr uint32_t kSkillsTabParchment = 0xFFEDE3D0;
constexpr uint32_t kSkillsTabMuted = 0xFFC4B49A;

Color skillsTabNodeColor(const SkillTree& tree, const SkillNode& node) {
  if (node.colorRgb) return Color(0xFF000000u | uint32_t(*node.colorRgb & 0xFFFFFF));
  if (const SkillBranch* b = tree.branchOf(node)) return Color(0xFF000000u | uint32_t(b->color & 0xFFFFFF));
  return Color(kSkillsTabGold);
}

std::string skillsTabUpper(std::string s) {
  for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}
}  // namespace

std::string skillsHeaderTitle(const SkillTree& tree) { return skillsTabUpper(tree.title()) + "  SKILL TREE"; }

std::string skillsSpentLine(int64_t spent, std::optional<int64_t> nextPointLevel) {
  if (!nextPointLevel) return std::to_string(spent) + L10n::render(" spent. Level cap reached: a rebirth brings more points.");
  return std::to_string(spent) + L10n::render(" spent. Next point at level ") + std::to_string(*nextPointLevel) + ".";
}

std::string skillsAvailableLabel(int64_t available) {
  if (available == 1) return L10n::render("1 point to spend");
  return std::to_string(available) + L10n::render(" points to spend");
}

std::optional<int64_t> skillNextPointLevel(int64_t level, int64_t rebirths) {
  if (level >= LevelCapRules::capFor(rebirths)) return std::nullopt;
  return (level / 5) * 5 + 5;
}

std::string skillKindLabel(SkillNodeKind kind) {
  switch (kind) {
    case SkillNodeKind::core: return "Class passive";
    case SkillNodeKind::minor: return "Skill";
    case SkillNodeKind::notable: return "Notable skill";
    case SkillNodeKind::keystone: return "Keystone";
  }
  return "Skill";
}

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

std::vector<std::pair<std::string, bool>> skillDetailLines(const SkillNode& node, int64_t held) {
  std::vector<std::pair<std::string, bool>> lines;
  const bool single = node.maxPoints && *node.maxPoints == 1;
  if (node.even()) {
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
  const int64_t levels = node.maxPoints ? *node.maxPoints : 1;
  for (int64_t i = 1; i <= levels; ++i)
    for (SkillStat stat : node.stats())
      lines.emplace_back(L10n::render("Level ") + std::to_string(i) + ": " + skill_stat::describe(stat, node.valueAt(stat, i)),
                         i == held);
  return lines;
}

std::vector<int64_t> skillLearnSteps(const SkillNode& node, int64_t held) {
  static constexpr int64_t kSteps[] = {1, 10, 100, 500};
  if (!node.maxPoints) return {std::begin(kSteps), std::end(kSteps)};
  const int64_t missing = *node.maxPoints - held;
  std::vector<int64_t> steps{kSteps[0]};
  for (size_t i = 1; i < std::size(kSteps) && kSteps[i - 1] < missing; ++i) steps.push_back(kSteps[i]);
  return steps;
}

SkillDetailAction skillDetailAction(const SkillNode& node, int64_t held, std::optional<SkillBlock> block,
                                    const SkillPathPlan& plan) {
  SkillDetailAction a;
  if (!block) {
    if (node.maxPoints && *node.maxPoints == 1) {
      a.kind = SkillDetailAction::Kind::learnOne;
      a.text = L10n::render("Learn  (1 point)");
    } else {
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

std::optional<AllocateSkillPointIntent> skillLearnRequest(const CharacterSkillsTabPorts& ports,
                                                          const std::string& nodeId, int64_t count,
                                                          std::string* refusal) {
  const auto classId = ports.classId ? ports.classId() : std::nullopt;
  const int64_t level = ports.level ? ports.level() : 1;
  const int64_t rebirths = ports.rebirths ? ports.rebirths() : 0;
  const SkillPointMap points = ports.points ? ports.points() : SkillPointMap{};
  std::optional<std::string_view> cls;
  if (classId) cls = *classId;
  AllocateSkillPointIntent intent;
  intent.actorId = std::string(kLocalActorId);
  intent.nodeId = nodeId;
  intent.count = std::clamp<int64_t>(count, 1, SkillTreeRules::kMaxRequest);
  const auto block = SkillTreeRules::blockFor(cls, level, nodeId, points, rebirths);
  if (!block) return intent;
  if (*block != SkillBlock::locked) return std::nullopt;
  const SkillPathPlan plan = SkillTreeRules::planPath(cls, level, nodeId, points, rebirths, 1);
  if (plan.reason) {
    if (refusal) *refusal = *plan.reason;
    return std::nullopt;
  }
  intent.path = true;
  return intent;
}

// ---------------------------------------------------------------- the tab

namespace {

class CharacterSkillsTabState : public ViewState<CharacterSkillsTab> {
 public:
  V build(BuildContext& c) override {
    const auto& p = view().ports;
    const auto classId = p.classId ? p.classId() : std::nullopt;
    std::optional<std::string_view> cls;
    if (classId) cls = *classId;
    const SkillTree* tree = SkillTrees::forClassId(cls);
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
    const int64_t level = p.level ? p.level() : 1;
    const int64_t rebirths = p.rebirths ? p.rebirths() : 0;
    const SkillPointMap points = p.points ? p.points() : SkillPointMap{};
    const int64_t available = SkillTreeRules::availablePoints(level, points, rebirths);
    const int64_t spent = SkillTreeRules::spentPoints(points);
    const SkillNode* selected = _selected ? tree->node(*_selected) : nullptr;

    std::vector<V> rows;
    auto section = [&](const std::string& title, const std::string& blurb, Color color, const std::string& key) {
      TextStyle t;
      t.fontSize = 13;
      t.fontWeight = 700;
      t.color = color;
      rows.push_back(sizedBox(NAN, 10));
      rows.push_back(keyed(key, text(skillsTabUpper(title), t)));
      if (!blurb.empty()) {
        TextStyle b = mutedTextStyle(c);
        b.fontSize = 11;
        rows.push_back(text(blurb, b));
      }
      rows.push_back(sizedBox(NAN, 4));
    };
    auto nodeRow = [&](const SkillNode& node) {
      const int64_t held = points.get(node.id);
      const Color color = skillsTabNodeColor(*tree, node);
      const auto block = SkillTreeRules::blockFor(cls, level, node.id, points, rebirths);
      TextStyle name;
      name.fontSize = 13;
      name.color = held > 0 ? Color(kSkillsTabParchment) : Color(kSkillsTabMuted);
      name.fontWeight = node.kind == SkillNodeKind::keystone || node.kind == SkillNodeKind::notable ? 700 : 400;
      TextStyle count;
      count.fontSize = 12;
      count.color = block == SkillBlock::maxed ? Color(kSkillsTabGold) : Color(kSkillsTabMuted);
      const std::string limit = node.maxPoints ? " / " + std::to_string(*node.maxPoints) : std::string();
      BoxDecoration d;
      d.color = selected == &node ? Color(0xFF3A2E24) : Color(0xFF1E1814);
      d.border = BorderSide{selected == &node ? Color(kSkillsTabGold) : color.withOpacity(block ? 0.35 : 0.9), 1};
      d.borderRadius = 4;
      const std::string id = node.id;
      V body = decoratedBox(
          d, padding(EdgeInsets::symmetric(10, 6),
                     row({sizedBox(10, 10, decoratedBox(BoxDecoration{color, {}, BorderSide{}, 5, false})), sizedBox(8, 0),
                          expanded(text(L10n::render(node.title), name)),
                          text(std::to_string(held) + limit, count)},
                         {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max})));
      rows.push_back(keyed("skill-node-" + id, onTap(body, GameSfx::withClick([this, id] {
                                                    setState([&] { _selected = id; });
                                                  }))));
      rows.push_back(sizedBox(NAN, 3));
    };
    for (const SkillNode* node : tree->trunk()) nodeRow(*node);
    for (const SkillBranch& branch : tree->branches()) {
      section(branch.title + (branch.exclusive ? L10n::render(" (exclusive path)") : std::string()), branch.blurb,
              Color(0xFF000000u | uint32_t(branch.color & 0xFFFFFF)), "skill-branch-" + branch.id);
      for (const SkillNode& node : tree->nodes())
        if (node.branchId && *node.branchId == branch.id) nodeRow(node);
    }

    std::vector<V> body{_header(c, *tree, available, spent, skillNextPointLevel(level, rebirths)), sizedBox(NAN, 8),
                        expanded(keyed("skills-scroll",
                                       scrollView(column(rows, {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                                MainAxisSize::min}))))};
    if (selected) {
      body.push_back(sizedBox(NAN, 8));
      body.push_back(_detail(c, *tree, *selected, points.get(selected->id),
                             SkillTreeRules::blockFor(cls, level, selected->id, points, rebirths),
                             SkillTreeRules::planPath(cls, level, selected->id, points, rebirths, 1)));
    }
    return padding(EdgeInsets::all(14),
                   column(body, {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max}));
  }

 private:
  V _header(BuildContext& c, const SkillTree& tree, int64_t available, int64_t spent, std::optional<int64_t> next) {
    TextStyle title;
    title.fontSize = 15;
    title.fontWeight = 700;
    title.color = Color(kSkillsTabGold);
    TextStyle small = mutedTextStyle(c);
    small.fontSize = 12;
    const bool lit = available > 0;
    TextStyle chipText;
    chipText.fontSize = 12;
    chipText.fontWeight = 700;
    chipText.color = lit ? Color(kSkillsTabGold) : Color(0xFF8A7A66);
    BoxDecoration chip;
    chip.color = lit ? Color(0xFF3A2A12) : Color(0xFF241D18);
    chip.border = BorderSide{lit ? Color(kSkillsTabGold) : Color(0xFF4A3E33), 1};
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
    const Color color = skillsTabNodeColor(tree, node);
    TextStyle name;
    name.fontSize = 16;
    name.fontWeight = 700;
    name.color = Color::lerp(color, Color(0xFFFFFFFF), 0.35);
    TextStyle small = mutedTextStyle(c);
    small.fontSize = 11;
    std::vector<V> lines{keyed("skill-detail-name", text(L10n::render(node.title), name)),
                         text(skillDetailSubtitle(tree, node), small), sizedBox(NAN, 4)};
    for (const auto& [line, marked] : skillDetailLines(node, held)) {
      TextStyle s;
      s.fontSize = 12;
      s.color = marked ? Color(kSkillsTabGold) : Color(kSkillsTabParchment);
      lines.push_back(text(line, s));
    }
    const bool single = node.maxPoints && *node.maxPoints == 1;
    if (const SkillBranch* b = tree.branchOf(node); b && !single && held == 0 && !b->blurb.empty())
      lines.push_back(text(b->blurb, small));
    if (node.note) {
      TextStyle n = small;
      n.italic = true;
      lines.push_back(text(*node.note, n));
    }

    const std::string id = node.id;
    const SkillDetailAction action = skillDetailAction(node, held, block, plan);
    ButtonOptions learn;
    learn.color = Color::lerp(color, Color(0xFF000000), 0.25);
    learn.foreground = Color(0xFFFFFFFF);
    std::vector<V> right{keyed("skill-detail-close", iconButton("close", GameSfx::withClick([this] {
                                                                  setState([&] { _selected.reset(); });
                                                                })))};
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
        for (int64_t n : action.steps)
          steps.push_back(keyed(n == 1 ? std::string("skill-learn-button") : "skill-learn-" + std::to_string(n) + "-button",
                                filledButton("+" + std::to_string(n), GameSfx::withClick([this, id, n] { _learn(id, n); }),
                                             learn)));
        right.push_back(wrap(steps, {.spacing = 4, .runSpacing = 4, .alignment = WrapAlignment::end}));
        break;
      }
      case SkillDetailAction::Kind::mastered: {
        TextStyle gold = blockText;
        gold.color = Color(kSkillsTabGold);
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
    return keyed("skill-detail-card",
                 decoratedBox(
                     d, padding(EdgeInsets::all(12),
                                row({expanded(column(lines, {MainAxisAlignment::start, CrossAxisAlignment::start,
                                                             MainAxisSize::min})),
                                     sizedBox(8, 0),
                                     sizedBox(132, NAN, column(right, {MainAxisAlignment::start, CrossAxisAlignment::end,
                                                                       MainAxisSize::min}))},
                                    {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::max}))));
  }

  void _learn(const std::string& nodeId, int64_t count) {
    const auto& p = view().ports;
    std::string refusal;
    const auto request = skillLearnRequest(p, nodeId, count, &refusal);
    if (!request) {
      if (!refusal.empty() && p.banner) p.banner(refusal, 4);
      return;
    }
    if (p.runtime) p.runtime->submitIntent(std::make_shared<const AllocateSkillPointIntent>(*request));
  }

  std::optional<std::string> _selected;
};

}  // namespace

std::unique_ptr<ViewStateBase> CharacterSkillsTab::createState() const {
  return std::make_unique<CharacterSkillsTabState>();
}

}  // namespace vorthune
