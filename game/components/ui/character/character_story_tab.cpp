/*
 * Builds the Story tab from one snapshot of the hero's graph, taken in each build and handed to
 * the path headers, the scrolled graph and the card below it. The free functions turn a node or
 * path key into text and colour; the state class lays them out. A tap on a node stores its id
 * through setState, and the next build reads that id for both the painted graph and the card.
 * Until the first tap the graph's current quest stands in for a selection.
 */
#include "components/ui/character/character_story_tab.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/game_sfx.h"
#include "components/ui/character/story_graph_canvas.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/quest/quest_board_panel.h"
#include "platform/runtime/executor.h"
#include "components/ui/shell_dialog.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/lands.h"

namespace vorthune {

// An absent objective also compares unequal to investigate, so such a node gives no lines. An id
// the catalog does not know gives none either.
std::vector<std::string> storyNodeWhereLines(const StoryNode& node, const StoryFlagTest& flag) {
  if (node.status != StoryNodeStatus::active || node.objective != QuestObjective::investigate) return {};
  const QuestBalanceEntry* quest = QuestCatalog::questById(node.id);
  return quest ? unreadLoreLines(*quest, flag) : std::vector<std::string>{};
}

using namespace engine::ui;

namespace {
constexpr uint32_t kStoryGold = 0xFFFFD27A;
constexpr uint32_t kStoryReady = 0xFFF4E38A;
}  // namespace

// Path headers pass a path id and the card passes a node key, so both must use the same strings. A
// land without a line here falls through to gold and looks like the central path.
Color storyPathColor(const std::string& key) {
  if (key == "mainland") return Color(0xFFE5813F);
  if (key == "niflheim") return Color(0xFF7DB8EA);
  if (key == "kemet") return Color(0xFF5FC9A8);
  if (key == StoryGraph::kCrossingKey) return Color(0xFFE87BA8);
  return Color(kStoryGold);
}

std::string storyNodeStatusText(const StoryNode& node) {
  switch (node.status) {
    case StoryNodeStatus::undiscovered: return L10n::render("Undiscovered");
    case StoryNodeStatus::available:
      // Below 1 means no level stands in the way: 0 reads "Waiting to be picked up", 12 reads
      // "Needs level 12".
      if (node.levelNeeded < 1) return L10n::render("Waiting to be picked up");
      return L10n::render("Needs level ") + std::to_string(node.levelNeeded);
    case StoryNodeStatus::active:
      // A fraction is written only from a count of 2 on: progress 3 of count 5 reads "In progress
      // 3 / 5", while count 1 reads plain "In progress".
      if (node.count < 2) return L10n::render("In progress");
      return L10n::render("In progress ") + std::to_string(node.progress) + " / " + std::to_string(node.count);
    case StoryNodeStatus::ready: return L10n::render("Ready to hand in");
    case StoryNodeStatus::done: return L10n::render("Completed");
  }
  // Reached only by a value outside the enum. The switch has no default, which lets a compiler
  // warn when a new status is left out.
  return {};
}

std::string storyObjectiveText(QuestObjective objective) {
  switch (objective) {
    case QuestObjective::kill: return L10n::render("Hunt");
    case QuestObjective::talk: return L10n::render("Talk");
    case QuestObjective::deliver: return L10n::render("Delivery");
    case QuestObjective::investigate: return L10n::render("Investigation");
    case QuestObjective::collect: return L10n::render("Gathering");
    case QuestObjective::craft: return L10n::render("Forging");
  }
  return {};
}

std::string storyNodeSubtitle(const StoryGraph& graph, const StoryNode& node) {
  std::string head;
  if (node.key == StoryGraph::kCrossingKey) {
    head = L10n::render("All paths · every hero passes here");
  } else {
    // The path may be null; the land is then blank and the total 0. The order counts from zero, so
    // order 2 on a path of 12 nodes reads "3 of 12".
    const StoryPath* path = graph.pathOf(node);
    const std::string land = path ? L10n::render(path->title) : std::string();
    const std::string total = std::to_string(path ? path->nodes.size() : 0);
    head = land + " · " + std::to_string(node.order + 1) + L10n::render(" of ") + total;
    if (node.isFinal) head += L10n::render(" · the ending");
  }
  std::string place;
  // The giver's floor decides the place first. The land label is the fallback when there is no
  // floor or no land is found for it, and it is used only once the node is discovered.
  if (node.giverFloorId) {
    if (const auto at = Lands::locate(*node.giverFloorId))
      place = L10n::render(std::string(at->land->name)) + " " + Lands::offsetLabel(at->offset);
  }
  if (place.empty() && node.discovered() && !node.giverLandLabel.empty()) place = L10n::render(node.giverLandLabel);
  std::vector<std::string> parts;
  if (node.objective) parts.push_back(storyObjectiveText(*node.objective));
  // The place is only written behind a giver's name; with an empty name it is dropped too.
  if (const std::string giver = L10n::render(node.giverName); !giver.empty())
    parts.push_back(place.empty() ? giver : giver + ", " + place);
  std::string out = head;
  for (const std::string& p : parts) out += " · " + p;
  return out;
}

// A discovered node shows its own text. For the others the ending is tested before the crossing,
// so a node that is both reads as the ending.
std::string storyNodeSummary(const StoryNode& node) {
  if (node.discovered()) return L10n::render(node.text);
  if (node.isFinal) return L10n::render("Where every path ends. Nobody who walked that far has told what waits there.");
  if (node.key == StoryGraph::kCrossingKey)
    return L10n::render("Whichever path you walk, it leads through here before it goes on.");
  return L10n::render("Finish the quest before it to learn what comes next.");
}

std::string storyGateLabel(const StoryGraph& graph) {
  return graph.gateOpen() ? L10n::render("THE VYRE GATE") : L10n::render("THE VYRE GATE  ·  finish any one path");
}

namespace {

// Text past maxLines is cut with an ellipsis, so a long translation cannot make a single-line row
// taller.
V storyText(const std::string& s, double size, Color color, int weight = 400, int maxLines = 1) {
  TextOptions o;
  o.style.fontSize = size;
  o.style.color = color;
  o.style.fontWeight = weight;
  o.maxLines = maxLines;
  o.overflow = TextOverflow::ellipsis;
  return text(s, o);
}

// Compact stacks the count under the title; otherwise they share a row in which the title takes
// the slack and pushes the count to the right edge.
V pathHeader(const StoryPath& path, bool compact) {
  const Color color = storyPathColor(path.id);
  const std::string done = std::to_string(path.done()), total = std::to_string(path.nodes.size());
  const std::string progress = path.home ? L10n::render("Home  ") + done + "/" + total : done + "/" + total;
  V title = storyText(L10n::render(path.title), 14, color, 500);
  V count = storyText(progress, 11, Color(kMutedText));
  V body = compact ? column({title, count}, {MainAxisAlignment::center, CrossAxisAlignment::start, MainAxisSize::max})
                   : row({expanded(title), count}, {MainAxisAlignment::start, CrossAxisAlignment::center,
                                                    MainAxisSize::max});
  // The height includes the 2 px rule at the bottom: 46 is 44 of tinted body plus the rule, 32 is
  // 30 plus the rule.
  const double h = compact ? 46 : 32;
  return keyed("story-path-" + path.id,
               sizedBox(NAN, h,
                        column({sizedBox(NAN, h - 2, coloredBox(color.withOpacity(0.10),
                                                                padding(EdgeInsets::symmetric(8, 2), body))),
                                coloredBox(color, sizedBox(NAN, 2))},
                               {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max})));
}

class CharacterStoryTabState : public ViewState<CharacterStoryTab> {
 public:
  V build(BuildContext&) override {
    const StoryTabHero& hero = *view().hero;
    // Held by shared pointer because the graph area's layout callback and the painter use the
    // snapshot after build() has returned.
    auto shared = std::make_shared<const StoryGraph>(hero.graph());
    const StoryGraph& graph = *shared;
    // With no tap yet the id is looked up afresh on each build, so the card follows the current
    // quest as the hero advances; a tap pins it. If no node results, the card shows its prompt.
    std::optional<std::string> id = _selected;
    if (!id)
      if (const StoryNode* n = graph.current()) id = n->id;
    const StoryNode* selected = id ? graph.node(*id) : nullptr;
    const std::vector<std::string> lore = selected ? hero.whereLines(*selected) : std::vector<std::string>{};

    std::vector<V> body{keyed("story-intro",
                              padding(EdgeInsets::symmetric(14, 6),
                                      storyText(L10n::render("Three paths, one ending: walk any one of them to the Vyre Gate."),
                                                12, Color(kMutedText), 400, 2)))};
    if (!graph.landPaths.empty()) {
      // The callback captures its own copy of the graph, since it runs during layout, when this
      // build's locals are gone.
      body.push_back(layoutBuilder([graph](BuildContext&, const Constraints& k) -> V {
        // 28 is the 14 px padding on both sides: a width of 467 leaves 439 and is compact, 468
        // leaves 440 and is not.
        const bool compact = k.maxWidth - 28 < 440;
        std::vector<V> headers;
        for (size_t i = 0; i < graph.landPaths.size(); ++i) {
          if (i) headers.push_back(sizedBox(10, 0));
          headers.push_back(expanded(pathHeader(graph.landPaths[i], compact)));
        }
        return padding(EdgeInsets::symmetric(14, 0),
                       row(headers, {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::max}));
      }));
    }
    // The graph takes whatever height the intro, headers and card leave, so a card with more lore
    // lines shrinks it.
    body.push_back(expanded(keyed("story-graph", _graphArea(shared, id))));
    body.push_back(coloredBox(Color(0xFF4A3B2F), sizedBox(NAN, 1)));
    body.push_back(_card(graph, selected, lore));
    return column(body, {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max});
  }

 private:
  // The drawn graph, scrolled to the selection on its first layout, with a
  // tap target (and a label where there is room) over every disc.
  V _graphArea(std::shared_ptr<const StoryGraph> graph, const std::optional<std::string>& id) {
    return layoutBuilder([this, graph, id](BuildContext&, const Constraints& k) -> V {
      // An unbounded constraint is infinite and would spoil the arithmetic below, so fixed sizes
      // replace it.
      const double M = std::isfinite(k.maxWidth) ? k.maxWidth : 560;
      const double H = std::isfinite(k.maxHeight) ? k.maxHeight : 400;
      std::shared_ptr<const StoryGraphLayout> layout = StoryGraphLayout::compute(*graph, std::max(0.0, M - 28));
      // The flag is set before the position is looked up, so there is one attempt only. Later
      // rebuilds and taps leave the scroll position to the user.
      if (!_scrolledIntoView) {
        _scrolledIntoView = true;
        if (const Offset* at = id ? layout->positionOf(*id) : nullptr) {
          // Centres the node in the view: y 900 in a height of 400 gives 700, while y 100 gives
          // -100, which the clamp raises to 0.
          const double target = at->y - H / 2;
          std::weak_ptr<bool> alive = _alive;
          // Posted because the scroll view has no extents until this layout is done. The state may
          // be gone when the task runs, so the weak pointer must be tested before any member is
          // touched through this.
          engine::Executor::current().post([this, alive, target] {
            if (alive.expired() || !_scroll.hasExtents()) return;
            _scroll.jumpTo(std::clamp(target, 0.0, _scroll.maxExtent()));
          });
        }
      }
      // The painting goes in first so that the label and the tap targets pushed after it lie on
      // top.
      std::vector<V> layers{positionedFill(make<CustomPaint>(std::make_shared<StoryGraphPainter>(graph, layout, id),
                                                             layout->size))};
      // The first central node serves as the gate. Its label spans the full layout width, which
      // centres the text across the graph, 38 px above the node's centre.
      if (!graph->central.nodes.empty())
        if (const Offset* gate = layout->positionOf(graph->central.nodes.front().id)) {
          TextOptions o;
          o.style.fontSize = 12;
          o.style.letterSpacing = 1.4;
          o.style.color = Color(kStoryGold);
          o.style.fontWeight = 500;
          o.align = TextAlign::center;
          o.maxLines = 1;
          layers.push_back(positioned(PositionedSpec{0, gate->y - 38, NAN, NAN, layout->size.width, NAN},
                                      keyed("story-gate-label", text(storyGateLabel(*graph), o))));
        }
      for (const StoryNode* n : graph->nodes()) {
        const Offset* at = layout->positionOf(n->id);
        if (!at) continue;
        const double r = StoryGraphLayout::radiusOf(*n);
        // Narrow layouts label only crossing and central nodes; the wide one labels every
        // discovered node. Unlabelled nodes keep their tap target.
        const bool labelled = n->discovered() && (layout->wide || n->key == StoryGraph::kCrossingKey ||
                                                  n->key == graph->central.id);
        // The box reaches 4 px past the disc on each side: radius 10 gives 28 px, starting 14 left
        // of the centre.
        const double left = at->x - r - 4;
        double width = 2 * r + 8;
        std::vector<V> face;
        if (labelled) {
          double right = layout->size.width;
          // Columns pair with land paths by index, so both lists must keep the same order. A node
          // on no land path may run to the layout's right edge.
          for (size_t j = 0; j < graph->landPaths.size() && j < layout->columns.size(); ++j)
            if (graph->landPaths[j].id == n->key) right = layout->columns[j].left + layout->columns[j].width;
          // Widening the box makes the label tappable with the disc: left 20 in a column ending at
          // 150 gives 130. The max keeps the disc covered when the column is narrower.
          width = std::max(width, right - left);
          // The box starts r + 4 left of the disc's centre; adding that turns an offset from the
          // centre into one inside the box.
          const double labelLeft = StoryGraphLayout::labelOffset(*n) + r + 4;
          TextOptions o;
          o.style.fontSize = 11;
          o.style.height = 1.1;
          o.style.color = Color(n->status == StoryNodeStatus::done ? 0xFFC4B49A : 0xFFEDE3D0);
          o.maxLines = 2;
          o.overflow = TextOverflow::ellipsis;
          face.push_back(positioned(PositionedSpec{labelLeft, 0, 0, 0, NAN, NAN},
                                    align(Alignment::centerLeft(),
                                          keyed("story-label-" + n->id, text(L10n::render(n->title), o)))));
        }
        // The tap handler keeps a copy, as it can fire after this loop and its pointer into the
        // graph are gone.
        const StoryNode node = *n;
        V box = sizedBox(width, 2 * r + 8, stack(face, {Alignment::topLeft(), StackFit::expand}));
        layers.push_back(positioned(PositionedSpec{left, at->y - r - 4, NAN, NAN, width, 2 * r + 8},
                                    keyed("story-node-" + n->id, onTap(box, [this, node] {
                                            GameSfx::ui("ui/tab_switch");
                                            setState([&] { _selected = node.id; });
                                          }))));
      }
      V content = sizedBox(layout->size.width, layout->size.height,
                           stack(layers, {Alignment::topLeft(), StackFit::expand}));
      // The controller belongs to the state, so the scroll position survives the rebuild that a
      // tap causes.
      return scrollView(padding(EdgeInsets::symmetric(14, 0), content), &_scroll);
    });
  }

  // The height follows from the lore alone, 140 for two lines, so title, subtitle and lore take
  // their share and the summary scrolls in the rest.
  V _card(const StoryGraph& graph, const StoryNode* node, const std::vector<std::string>& lore) {
    const double height = storyNodeCardHeight(lore.size());
    if (!node)
      return keyed("story-node-card",
                   sizedBox(NAN, height, center(storyText(L10n::render("Tap a quest to read about it."), 14,
                                                          Color(kMutedText), 400, 2))));
    const Color titleColor = node->isFinal ? Color(kStoryGold) : storyPathColor(node->key);
    const std::string title = node->discovered() ? L10n::render(node->title) : L10n::render("Undiscovered quest");
    std::vector<V> rows{
        row({expanded(keyed("story-node-title", storyText(title, 15, titleColor, 500))), sizedBox(8, 0),
             keyed("story-node-status",
                   storyText(storyNodeStatusText(*node), 12,
                             node->status == StoryNodeStatus::ready ? Color(kStoryReady) : Color(kMutedText)))},
            {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max}),
        keyed("story-node-subtitle", storyText(storyNodeSubtitle(graph, *node), 11, Color(kMutedText))),
        sizedBox(NAN, 4),
        expanded(keyed("story-node-summary",
                       scrollView(storyText(storyNodeSummary(*node), 13, Color(kParchmentText), 400, 100))))};
    for (const std::string& l : lore) rows.push_back(keyed("story-node-where", storyText(l, 11, Color(kMutedText))));
    return keyed("story-node-card",
                 sizedBox(NAN, height,
                          padding(EdgeInsets::symmetric(14, 8),
                                  column(rows, {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::max}))));
  }

  std::optional<std::string> _selected;
  ScrollController _scroll;
  bool _scrolledIntoView = false;
  // Sole owner of this flag, so it expires with the state and tells posted tasks to stop.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<ViewStateBase> CharacterStoryTab::createState() const {
  return std::make_unique<CharacterStoryTabState>();
}

}  // namespace vorthune
