/*
 * Turns the player's story state into a panel: each build of the view makes a new Chronicle from
 * the local player's flags, log and level, picks the arc to show, and hands both to the map and
 * the timeline below it. The arc choice lives in the overlay state, not in the view; a tap on a
 * map label calls select there, which notifies the view and so leads to the next build. Arcs are
 * compared by address throughout, so map, timeline and shown arc must come from the same Chronicle
 * object.
 */
#include "components/ui/chronicle/chronicle_panel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/chronicle_state.h"
#include "components/ui/ship/ship_voyage_state.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/quest/quest_board_state.h"
#include "l10n/l10n.h"
#include "platform/gfx/path.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

// The result points into c and lives no longer than it does. "heartborn" before the hunt has begun
// falls through the loop, where it matches only a land arc of that id, and so normally ends on the
// first land arc. With no land arcs at all the vyre arc stands in, so the result is never null.
const ChronicleArc* chronicleShownArc(const Chronicle& c, const std::string& selected) {
  if (selected == "vyre") return &c.vyreArc;
  if (selected == "heartborn" && c.heartbornStarted()) return &c.heartbornArc;
  for (const ChronicleArc& a : c.landArcs)
    if (a.id == selected) return &a;
  return c.landArcs.empty() ? &c.vyreArc : &c.landArcs.front();
}

// 1 of 4 gives 0.25; without the casts the integer division would give 0. The test on total also
// keeps a zero from being divided by.
double chronicleArcProgress(const ChronicleArc& arc) {
  return arc.total > 0 ? double(arc.done) / double(arc.total) : 0.0;
}

// Each width leaves a margin of 4 and is held between 0 and its own cap. At 600 the lands get 120
// (from 196), the gate 140 and Heartborn 130 (from 226); at 360 they get 116, 116 and 118.
// Heartborn is worked out from the capped gate width, because it sits in the space to the right of
// the centred gate label, so the gate must come first. The lower bound matters on very narrow
// maps: a width of 9 would otherwise give the lands -1.
DescentLabelWidths descentLabelWidths(double width) {
  DescentLabelWidths w;
  w.land = std::clamp(width / 3 - 4, 0.0, 120.0);
  w.gate = std::clamp(width / 3 - 4, 0.0, 140.0);
  w.heartborn = std::clamp((width - w.gate) / 2 - 4, 0.0, 130.0);
  return w;
}

// For display only: selection and element keys go on using the id, so a name can change here
// without touching either.
std::string chronicleLandName(const std::string& arcId) {
  if (arcId == "mainland") return "Vyre Watch";
  if (arcId == "kemet") return "Kemet";
  if (arcId == "niflheim") return "Niflheim";
  return arcId;
}

// A gate with chapters listed but none done shows "0 / 5" rather than "sealed"; both the count and
// the list must be empty for that word.
std::string chronicleGateValue(const ChronicleArc& vyre) {
  if (vyre.done > 0 || !vyre.chapters.empty()) return std::to_string(vyre.done) + " / " + std::to_string(vyre.total);
  return "sealed";
}

// The switch has no default, so a compiler can warn when a new status is left out; the return
// after it covers values outside the enum.
const char* chronicleStatusLabel(ChronicleStatus s) {
  switch (s) {
    case ChronicleStatus::done: return "Done";
    case ChronicleStatus::active: return "In progress";
    case ChronicleStatus::available: return "Waiting at the board";
    case ChronicleStatus::locked: return "Not yet";
  }
  return "Not yet";
}

std::string chronicleCountLine(const ChronicleArc& arc) {
  const std::string count = std::to_string(arc.done) + " of " + std::to_string(arc.total) + " chapters";
  return arc.subtitle.empty() ? count : "Told by " + arc.subtitle + " \u00B7 " + count;
}

namespace {

constexpr Color kChronicleOrange{0xFFE5813F};
constexpr Color kChronicleGold{0xFFD4A84B};
constexpr Color kChronicleDimGold{0xFF9A7A3A};
constexpr Color kChronicleGrey{0xFF8A7A66};
constexpr Color kChronicleBrown{0xFF6B5340};
constexpr Color kChronicleText{0xFFEDE3D0};
constexpr Color kChronicleDark{0xFF1F1814};
// Shared by the map's box and its painter, whose offsets of 34, 40 and 44 are fixed. Below a
// height of about 98 the straight part of a thread, ending at 0.55 of the height, would reach past
// the thread's end at height - 44.
constexpr double kDescentHeight = 150;

// Colours the ring, the status words and, for a finished chapter, the ring's filling, so the three
// agree.
Color statusColour(ChronicleStatus s) {
  switch (s) {
    case ChronicleStatus::done: return kChronicleOrange;
    case ChronicleStatus::active: return kChronicleGold;
    case ChronicleStatus::available: return kChronicleDimGold;
    case ChronicleStatus::locked: return kChronicleGrey;
  }
  return kChronicleGrey;
}

V chronicleText(const std::string& s, double size, Color c, int weight = 500, bool italic = false) {
  TextStyle st;
  st.fontSize = size;
  st.fontWeight = weight;
  st.color = c;
  if (italic) st.italic = true;
  return make<GameUiText>(s, true, st);
}

// The three land threads down to the gate, each lit in orange as far as
// its arc has come, and the gate's glow by the vyre arc's progress.
class DescentPainter : public CustomPainter {
 public:
  // landProgress and landShown run in parallel, one entry for each land arc in the order of
  // landArcs; descentMap fills both in the same loop.
  std::vector<double> landProgress;
  std::vector<bool> landShown;
  double gateProgress = 0;
  bool gateShown = false;

  void paint(engine::gfx::Canvas& canvas, Size size) override {
    const double W = size.width, H = size.height;
    for (size_t i = 0; i < landProgress.size(); ++i) {
      // The lands stand at the middles of three equal columns: 100, 300 and 500 on a map 600 wide.
      // The divisor is fixed at 3 and matches the label positions in descentMap, so both must
      // change together.
      const double x = (double(i) + 0.5) * W / 3;
      engine::gfx::Path path;
      // At a height of 150 a thread starts at 34, under the land label, drops straight to 82.5 and
      // then bends to the centre at 106, ten above the middle of the gate's circle at 116.
      path.moveTo(x, 34);
      path.lineTo(x, 0.55 * H);
      path.quadraticBezierTo(x, H - 40, W / 2, H - 44);
      // The shown land's thread is one unit thicker; an index without a landShown entry counts as
      // not shown.
      const double width = i < landShown.size() && landShown[i] ? 4 : 3;
      engine::gfx::Paint line = engine::gfx::Paint::stroke(kChronicleBrown, width);
      line.strokeCap = engine::gfx::StrokeCap::round;
      canvas.drawPath(path, line);
      // Held within 0 and 1 so that the lit part never asks for more than the path's length. At 0
      // the brown thread stays as it is.
      const double p = std::clamp(landProgress[i], 0.0, 1.0);
      if (p <= 0) continue;
      // The lit stroke copies the brown one's width and round cap and covers it exactly. Half way,
      // p = 0.5 lights the first half of the length, from the top, at an opacity of 0.775.
      engine::gfx::Paint lit = line;
      lit.color = kChronicleOrange.withOpacity(0.55 + 0.45 * p);
      for (const engine::gfx::PathMetric& m : engine::gfx::computeMetrics(path))
        canvas.drawPath(m.extractPath(0, m.length() * p), lit);
    }
    const Offset gate{W / 2, H - 34};
    const double g = gateProgress;
    canvas.drawCircle(gate, 6 + 10 * g, engine::gfx::Paint::fill(kChronicleOrange.withOpacity(0.15 + 0.35 * g)));
    // The solid core is half the glow's radius but at least 5: with no progress the glow is 6 and
    // the core 5 instead of 3, at full progress they are 16 and 8. The core starts to grow once
    // progress passes 0.4.
    canvas.drawCircle(gate, std::max((6 + 10 * g) / 2, 5.0),
                      engine::gfx::Paint::fill(gateShown ? kChronicleOrange : kChronicleOrange.withOpacity(0.7)));
  }
  // descentMap makes a new painter on each layout build, so values are compared, not identity. A
  // field that affects the drawing must be added here, or a change in it alone would not be
  // redrawn.
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const DescentPainter*>(&old);
    return !o || o->landProgress != landProgress || o->landShown != landShown || o->gateProgress != gateProgress ||
           o->gateShown != gateShown;
  }
};

// One tappable name and value box on the map; the selected one differs in name colour, background
// and border. The width is fixed by the caller, which has already placed the box by it.
V mapLabel(const std::string& name, const std::string& value, bool selected, double width, std::function<void()> tap,
           const std::string& key) {
  TextStyle n;
  n.fontSize = 12;
  n.fontWeight = 700;
  n.color = selected ? kChronicleGold : kChronicleText;
  TextStyle v;
  v.fontSize = 10;
  v.color = kChronicleGrey;
  BoxDecoration d;
  d.color = selected ? kChronicleGold.withOpacity(0.18) : kChronicleDark;
  d.border = {selected ? Color(0xFFA8885C) : kChronicleBrown, 1};
  d.borderRadius = 6;
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::symmetric(4, 3);
  o.width = width;
  V box = container(o, column({make<FirstFitText>(std::vector<std::string>{name}, n),
                               make<FirstFitText>(std::vector<std::string>{value}, v)},
                              {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  return keyed(key, onTap(box, GameSfx::withClick(std::move(tap))));
}

// The layout callback runs after this function has returned, so it holds the shared pointer and
// its own copy of the selected id rather than references.
V descentMap(std::shared_ptr<const Chronicle> chronicle, std::string selected) {
  return layoutBuilder([chronicle, selected](BuildContext&, const Constraints& cons) -> V {
    const Chronicle& c = *chronicle;
    const ChronicleArc* shown = chronicleShownArc(c, selected);
    // An unbounded width would put labels at infinite positions, so 600 stands in for it.
    const double W = std::isfinite(cons.maxWidth) ? cons.maxWidth : 600;
    const DescentLabelWidths w = descentLabelWidths(W);
    auto painter = std::make_shared<DescentPainter>();
    ChronicleOverlayState* state = &chronicleOverlayStateManager();
    std::vector<V> layers;
    for (size_t i = 0; i < c.landArcs.size(); ++i) {
      const ChronicleArc& a = c.landArcs[i];
      painter->landProgress.push_back(chronicleArcProgress(a));
      // The address test works because shown was picked from this same Chronicle.
      painter->landShown.push_back(&a == shown);
      // NAN leaves a side or size unset. On a map 600 wide the first label is 120 wide and starts
      // at 40, centred on its thread at 100. The tap handler copies the id, since the arc belongs
      // to a Chronicle that a later build replaces.
      layers.push_back(positioned({(double(i) + 0.5) * W / 3 - w.land / 2, 0, NAN, NAN, w.land, NAN},
                                  mapLabel(chronicleLandName(a.id), std::to_string(a.done) + " / " + std::to_string(a.total),
                                           &a == shown, w.land, [state, id = a.id] { state->select(id); },
                                           "chronicle-arc-" + a.id)));
    }
    painter->gateProgress = chronicleArcProgress(c.vyreArc);
    painter->gateShown = shown == &c.vyreArc;
    // Put in front of the labels already gathered, so that the threads lie beneath them and cover
    // no text.
    layers.insert(layers.begin(), positionedFill(make<CustomPaint>(painter, Size{W, kDescentHeight})));
    layers.push_back(positioned({(W - w.gate) / 2, NAN, NAN, 0, w.gate, NAN},
                                mapLabel("The Vyre Gate", chronicleGateValue(c.vyreArc), shown == &c.vyreArc, w.gate,
                                         [state] { state->select("vyre"); }, "chronicle-arc-vyre")));
    // The same condition as in chronicleShownArc: the label appears only when selecting
    // "heartborn" would really show that arc. At 600 it spans 470 to 600, clear of the gate label,
    // which ends at 370.
    if (c.heartbornStarted())
      layers.push_back(positioned(
          {NAN, NAN, 0, 0, w.heartborn, NAN},
          mapLabel("Heartborn slain", std::to_string(c.slainCount) + " / " + std::to_string(c.heartbornTotal),
                   shown == &c.heartbornArc, w.heartborn, [state] { state->select("heartborn"); },
                   "chronicle-arc-heartborn")));
    return sizedBox(W, kDescentHeight, stack(layers, {Alignment::topLeft(), StackFit::expand}));
  });
}

// A locked chapter, or one without a quest, keeps its title hidden behind a stock name; the status
// and label lines still show. The last row drops both the thread and the bottom gap that the
// thread would cross.
V chapterRow(const ChronicleChapter& ch, bool last) {
  const Color colour = statusColour(ch.status);
  const bool done = ch.status == ChronicleStatus::done, locked = ch.status == ChronicleStatus::locked;
  BoxDecoration ring;
  ring.color = done ? colour : Color(0x00000000);
  ring.border = {colour, 2};
  ring.borderRadius = 6;
  std::vector<V> title{flexible(chronicleText(locked || !ch.quest ? "Unwritten chapter" : ch.quest->title, 14,
                                              locked ? kChronicleGrey : kChronicleText, 700)),
                       sizedBox(8, 0), chronicleText(chronicleStatusLabel(ch.status), 11, colour, 600)};
  // The book marks quests whose objective is something other than killing. A locked chapter
  // doesn't get it, as that would hint at what is hidden.
  if (!locked && ch.quest && ch.quest->objective != QuestObjective::kill) {
    title.push_back(sizedBox(6, 0));
    title.push_back(icon("book", 12, kChronicleDimGold));
  }
  V text = padding(EdgeInsets::only(0, 0, 0, last ? 0 : 14),
                   column({row(title, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                           chronicleText(ch.label, 12, locked ? kChronicleGrey : Color(0xFFC4B49A), 400, done || locked)},
                          {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}));
  // The rail: the status circle, and the thread down to the next row's.
  std::vector<V> layers;
  // Ring and thread share a centre line: 5 + 12 / 2 and 10 + 2 / 2 are both 11. The thread starts
  // at 16, the ring's lower edge (4 + 12), and runs to the row's bottom, through the padding of
  // 14, towards the next ring. Moving one of them means moving the other.
  if (!last)
    layers.push_back(positioned({10, 16, NAN, 0, 2, NAN},
                                coloredBox(done ? kChronicleOrange.withOpacity(0.6) : kChronicleBrown)));
  layers.push_back(padding(EdgeInsets::only(22, 0, 0, 0), text));
  layers.push_back(positioned({5, 4, NAN, NAN, 12, 12}, decoratedBox(ring)));
  return stack(layers, {Alignment::topLeft(), StackFit::loose});
}

V loreChip(const std::string& iconName, Color iconColour, const std::string& label, std::function<void()> tap,
           const std::string& key) {
  BoxDecoration d;
  d.color = kChronicleDark;
  d.border = {kChronicleBrown, 1};
  d.borderRadius = 12;
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::symmetric(10, 5);
  V face = container(o, row({icon(iconName, 14, iconColour), sizedBox(6, 0), chronicleText(label, 11, kChronicleText)},
                            {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  return keyed(key, onTap(face, GameSfx::withClick(std::move(tap))));
}

// heartborn is null unless the hunt's arc is shown, and switches on both the slain count and the
// chart chips. The caller passes an empty forgeHints when no land arc is shown.
V arcTimeline(const ChronicleArc& arc, const Chronicle* heartborn, const std::vector<const LoreEntry*>& forgeHints,
              std::function<void()> close) {
  const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
  std::vector<V> items{chronicleText(arc.title, 18, kChronicleGold, 700), sizedBox(0, 4),
                       keyed("chronicle-count", chronicleText(chronicleCountLine(arc), 12, Color(0xFFC4B49A)))};
  if (heartborn)
    items.push_back(chronicleText("Heartborn slain: " + std::to_string(heartborn->slainCount) + " / " +
                                      std::to_string(heartborn->heartbornTotal),
                                  12, kChronicleOrange, 600));
  items.push_back(sizedBox(0, 12));
  if (arc.chapters.empty())
    items.push_back(chronicleText(arc.id == "vyre" ? "Three roads, one fire. Finish the story of every land to learn where they meet."
                                                   : "This story has not begun.",
                                  13, kChronicleGrey, 400, true));
  for (size_t i = 0; i < arc.chapters.size(); ++i)
    items.push_back(keyed("chronicle-chapter-" + std::to_string(i), chapterRow(arc.chapters[i], i + 1 == arc.chapters.size())));
  // An empty list adds nothing, not even its heading or gap. It appends to items through a
  // reference, so the order of the calls below is the order on screen.
  const auto chips = [&](const std::string& heading, std::vector<V> list) {
    if (list.empty()) return;
    items.push_back(sizedBox(0, 14));
    items.push_back(chronicleText(heading, 13, kChronicleGold, 700));
    items.push_back(sizedBox(0, 6));
    items.push_back(wrap(std::move(list), {6, 6, WrapAlignment::start}));
  };
  // The handler holds a copy of the entry, because the pointer belongs to data that may be
  // replaced before the tap. The chronicle is closed first, then the page opened.
  const auto openLore = [close](const LoreEntry* e) {
    return [close, entry = *e] {
      close();
      dialogueOverlayStateManager().openLorePage(entry);
    };
  };
  std::vector<V> lore;
  for (const LoreEntry* e : arc.lore)
    lore.push_back(loreChip("book", kChronicleDimGold, e->title, openLore(e), "chronicle-lore-" + e->id));
  chips("Lore found", std::move(lore));
  if (heartborn) {
    std::vector<V> charts;
    // The same pattern as openLore: the chart entry is copied into the handler, and the panel
    // closes before the chart opens.
    for (const HeartbornEntry* h : heartborn->readCharts)
      charts.push_back(loreChip("map", kChronicleDimGold, "View the chart: " + h->name,
                                [close, entry = *h] {
                                  close();
                                  shipVoyageOverlayState().openChart(entry);
                                },
                                "chronicle-chart-" + h->classId));
    chips("Scorched charts", std::move(charts));
  }
  std::vector<V> hints;
  for (const LoreEntry* e : forgeHints)
    hints.push_back(loreChip("fire", kChronicleOrange, e->title, openLore(e), "chronicle-hint-" + e->id));
  chips("Forge rites hinted at", std::move(hints));
  return column(items, col);
}

class ChronicleView : public StatefulView {
 public:
  explicit ChronicleView(std::function<void()> c) : onClose(std::move(c)) {}
  std::function<void()> onClose;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Holds the listeners and the current Chronicle for as long as the panel is mounted, and derives
// everything else again in build.
class ChronicleViewState : public ViewState<ChronicleView> {
 public:
  void initState() override {
    // The view rebuilds on a new arc choice or an equipment notification. The merged listenable
    // must exist before the subscription takes its raw pointer.
    _sources = std::make_unique<MergedListenable>(
        std::vector<Listenable*>{&chronicleOverlayStateManager(), &equipmentStateManager().notifier});
    _sub = Subscription(_sources.get(), [this] {
      if (mounted()) setState();
    });
  }
  void dispose() override { _sub.cancel(); }
  V build(BuildContext&) override {
    // Looks up onClose when called, not when built, so a view replaced in the meantime has its
    // newer callback used. An empty callback does nothing.
    const std::function<void()> close = [this] {
      if (view().onClose) view().onClose();
    };
    // The character's story as it stands; an empty one before it is bound.
    QuestOverlayStateManager& board = questOverlayStateManager();
    const std::optional<QuestBoardPlayer> player = board.localPlayer();
    // Static because the context keeps only a pointer to it. Without a player the flags are null,
    // the log empty and the level 1.
    static const QuestLog kNoLog;
    const StoryContext context{player ? &player->storyFlags : nullptr, player ? &player->questLog : &kNoLog,
                               player ? player->level : 1};
    _chronicle = std::make_shared<const Chronicle>(Chronicle::build(context));
    const Chronicle& c = *_chronicle;
    // A stored choice that can't be shown is not rewritten; only the shown arc falls back.
    const ChronicleArc* shown = chronicleShownArc(c, chronicleOverlayStateManager().arc);
    // Forge hints belong to the land arcs, so the gate and the hunt go without them.
    const bool land = std::any_of(c.landArcs.begin(), c.landArcs.end(), [shown](const ChronicleArc& a) { return &a == shown; });
    static const std::vector<const LoreEntry*> kNoHints;
    V timeline = arcTimeline(*shown, shown == &c.heartbornArc ? &c : nullptr, land ? c.forgeHints : kNoHints, close);
    auto frame = std::make_shared<inventory_ui::InventoryPanel>();
    frame->title = L10n::render("Chronicle");
    frame->subtitle = L10n::render("The descent so far");
    frame->onClose = GameSfx::withClick(close);
    frame->width = 760;
    frame->height = 580;
    frame->mobileScheme = gameUiSettings().scheme == ControlScheme::mobile;
    // The map keeps its height and the timeline takes what is left, scrolling within it, so a long
    // arc doesn't push the map away.
    frame->body = padding(EdgeInsets::symmetric(14, 10),
                          column({descentMap(_chronicle, chronicleOverlayStateManager().arc), sizedBox(0, 8), sizedBox(NAN, 1, coloredBox(kChronicleBrown)),
                                  sizedBox(0, 8), expanded(keyed("chronicle-timeline", scrollView(timeline)))},
                                 {MainAxisAlignment::start, CrossAxisAlignment::stretch}));
    BoxDecoration scrim;
    scrim.color = Color(0xCC000000);
    // The scrim comes first in the stack, behind the frame, and a tap on it closes the panel just
    // as the frame's own close does.
    return keyed("chronicle-panel",
                 stack({positionedFill(keyed("chronicle-scrim",
                                             gestureDetector(decoratedBox(scrim),
                                                             GestureCallbacks{.onTap = GameSfx::withClick(close)},
                                                             HitBehavior::opaque))),
                        positionedFill(frame)},
                       {Alignment::topLeft(), StackFit::expand}));
  }

 private:
  // Declared before _sub so that it is destroyed after it: the subscription refers to this object
  // by raw pointer.
  std::unique_ptr<MergedListenable> _sources;
  Subscription _sub;
  // Kept with the view: the map's labels and painter read it until the next build.
  std::shared_ptr<const Chronicle> _chronicle;
};

std::unique_ptr<ViewStateBase> ChronicleView::createState() const { return std::make_unique<ChronicleViewState>(); }

}  // namespace

V chroniclePanel(std::function<void()> onClose) { return make<ChronicleView>(std::move(onClose)); }

}  // namespace vorthune
