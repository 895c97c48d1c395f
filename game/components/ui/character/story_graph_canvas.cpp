/*
 * Lays out a story graph as columns of land paths, cut into sections by shared crossings and
 * followed by one central path, then paints it. The layout walks the sections from top to bottom
 * with one running y and stores node centres by id; painting looks those centres up, drawing links
 * first and node discs over their ends. A node without a stored position is skipped along with its
 * links, so a graph must be painted with the layout computed from it.
 */
#include "components/ui/character/story_graph_canvas.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "components/ui/character/character_story_tab.h"
#include "components/ui/my_app_theme.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "platform/gfx/text.h"

namespace vorthune {

namespace gfx = engine::gfx;
using gfx::Color;
using gfx::Offset;
using gfx::Paint;

namespace {
constexpr double kRowHeight = 44;
constexpr double kCrossingGap = 70;
constexpr uint32_t kCentralGold = 0xFFFFD27A;
constexpr uint32_t kDarkInk = 0xFF16110E;
constexpr uint32_t kUnlit = 0xFF4A3B2F;
constexpr uint32_t kSelectionRing = 0xFFEDE3D0;
constexpr uint32_t kReadyFill = 0xFFF4E38A;
constexpr uint32_t kUndiscoveredFill = 0xFF181310;
constexpr uint32_t kOpenFill = 0xFF2A211B;
constexpr uint32_t kEndingGlow = 0xFFFF5A36;

// The `before` index of a crossing for a path, `fallback` when it has none.
int64_t beforeIn(const StoryCrossing& c, const std::string& pathId, int64_t fallback) {
  const auto it = c.before.find(pathId);
  return it == c.before.end() ? fallback : it->second;
}
}  // namespace

double StoryGraphLayout::radiusOf(const StoryNode& node) {
  if (node.isFinal) return 24;
  if (node.key == StoryGraph::kCrossingKey) return 15;
  return 12;
}

std::shared_ptr<const StoryGraphLayout> StoryGraphLayout::compute(const StoryGraph& graph, double width) {
  auto out = std::make_shared<StoryGraphLayout>();
  StoryGraphLayout& l = *out;
  const double W = width;
  // Counts at least one column, so a graph with no land paths does not divide by zero. Three paths
  // in a width of 470 give w = (470 - 20) / 3 = 150, just enough for the wide form, with columns
  // starting at 0, 160 and 320.
  const size_t c = std::max<size_t>(1, graph.landPaths.size());
  const double w = (W - double(c - 1) * 10) / double(c);
  l.wide = w >= 150;
  for (size_t i = 0; i < c; ++i) l.columns.push_back({double(i) * (w + 10), w});
  // A very narrow column gives a negative amplitude, which only mirrors the wiggle.
  l.amplitude = l.wide ? 9 : std::min(w / 2 - 18, 16.0);

  double y = 10;
  const size_t crossings = graph.crossings.size();
  // N crossings cut the land paths into N + 1 sections. A section starts at the path's `before`
  // index in the crossing above and ends at its index in the one below; the longest span sets the
  // row count for all columns, so they share one height and the crossing can sit beneath them.
  for (size_t s = 0; s <= crossings; ++s) {
    struct Span {
      int64_t start, end;
    };
    std::vector<Span> spans;
    int64_t rows = 0;
    for (const StoryPath& path : graph.landPaths) {
      const int64_t count = int64_t(path.nodes.size());
      const int64_t start = s == 0 ? 0 : beforeIn(graph.crossings[s - 1], path.id, 0);
      const int64_t end = s == crossings ? count : beforeIn(graph.crossings[s], path.id, count);
      spans.push_back({start, end});
      rows = std::max(rows, end - start);
    }
    for (size_t j = 0; j < graph.landPaths.size(); ++j) {
      const StoryPath& path = graph.landPaths[j];
      const auto [start, end] = spans[j];
      if (end <= start) continue;
      const double k = double(end - start);
      for (int64_t i = start; i < end && i < int64_t(path.nodes.size()); ++i) {
        if (i < 0) continue;
        const StoryNode& node = path.nodes[size_t(i)];
        const double v = double(node.order - start);
        // A wide column strings its nodes near its left edge, 16 to 34 px in with amplitude 9. A
        // narrow one centres them: 60 px gives amplitude min(12, 16) = 12, so they stay 18 to 42
        // px in.
        const double base = l.wide ? l.columns[j].left + 25 : l.columns[j].left + w / 2;
        const double x = base + std::sin(double(node.order) * 0.85 + double(j) * 1.7) * l.amplitude;
        // Spreads a shorter path over the section's full height: with 4 rows and 2 nodes at v = 0
        // and 1, each gets 4 * 44 / 2 = 88 px, and the added half step puts them 44 and 132 px
        // below y.
        l.positions[node.id] = {x, double(rows) * kRowHeight / k * (v + 0.5) + y};
      }
    }
    y += double(rows) * kRowHeight;
    if (s < crossings) {
      y += kCrossingGap;
      l.positions[graph.crossings[s].node.id] = {W / 2, y};
      y += kCrossingGap;
    }
  }
  y += kCrossingGap;
  for (const StoryNode& node : graph.central.nodes) {
    // Added before the ending is placed, so it sits 72 px below the central node above it instead
    // of 48, which leaves room for its larger disc, spikes and glow.
    if (node.isFinal) y += 24;
    l.positions[node.id] = {l.wide ? W / 2 : W / 2 - 30, y};
    y += 48;
  }
  l.size = {W, y + 24};
  return out;
}

namespace {

bool done(const StoryNode& n) { return n.status == StoryNodeStatus::done; }

void link(gfx::Canvas& c, const StoryGraphLayout& l, const StoryNode& from, const StoryNode& to, Color color,
          bool lit) {
  const Offset* p = l.positionOf(from.id);
  const Offset* q = l.positionOf(to.id);
  if (!p || !q) return;
  const double dy = q->y - p->y;
  gfx::Path path;
  path.moveTo(p->x, p->y);
  // The control points lie straight below the start and straight above the end, half the height
  // away, so the curve leaves and arrives vertically even between columns.
  path.cubicTo(p->x, p->y + dy / 2, q->x, q->y - dy / 2, q->x, q->y);
  c.drawPath(path, lit ? Paint::stroke(color, 2.5) : Paint::stroke(Color(kUnlit), 1.5));
}

// The marks are few ("?" and "!" in a handful of colours and three sizes):
// each is shaped once and kept for the run, so a repaint shapes no text.
const gfx::TextLayout& markLayout(const std::string& mark, Color color, double size) {
  static std::map<std::tuple<std::string, uint32_t, double>, gfx::TextLayout> cache;
  const auto key = std::make_tuple(mark, color.value, size);
  auto it = cache.find(key);
  if (it == cache.end()) {
    gfx::TextStyle s;
    s.fontFamilies = MyAppTheme::fontFamilies();
    s.color = color;
    s.fontSize = size;
    s.fontWeight = 700;
    s.height = 1.0;
    gfx::ParagraphStyle para;
    para.maxLines = 1;
    gfx::TextLayout t(mark, s, para);
    t.layout();
    // A std::map does not move its entries on insertion, so references handed out earlier stay
    // valid.
    it = cache.emplace(key, std::move(t)).first;
  }
  return it->second;
}

void centredMark(gfx::Canvas& c, const std::string& mark, Color color, double r, Offset at) {
  const gfx::TextLayout& t = markLayout(mark, color, 1.25 * r);
  c.drawText(t, {at.x - t.longestLine() / 2, at.y - t.height() / 2});
}

// Paints from back to front: an ending's glow and spikes, the disc, its ring, the status mark,
// then the selection ring. The disc covers the middle of the glow and spikes, so only their rims
// show.
void node(gfx::Canvas& c, const StoryGraphLayout& l, const StoryNode& n, bool selected) {
  const Offset* at = l.positionOf(n.id);
  if (!at) return;
  const Offset C = *at;
  const double r = StoryGraphLayout::radiusOf(n);
  const Color K = storyPathColor(n.key);
  if (n.isFinal) {
    Paint glow = Paint::fill(Color(kEndingGlow).withOpacity(0.3));
    glow.maskFilter = gfx::MaskFilter::blur(9);
    c.drawCircle(C, r + 9, glow);
    gfx::Path spikes;
    for (int i = 0; i < 16; ++i) {
      // Steps of 22.5 degrees from the top, alternating tip and notch: for r = 24 the even points
      // lie 30 px out and the odd ones 25, which makes eight teeth.
      const double a = double(i) * std::numbers::pi / 8 - std::numbers::pi / 2;
      const double d = i % 2 == 0 ? r + 6 : r + 1;
      if (i == 0) spikes.moveTo(C.x + std::cos(a) * d, C.y + std::sin(a) * d);
      else spikes.lineTo(C.x + std::cos(a) * d, C.y + std::sin(a) * d);
    }
    spikes.close();
    c.drawPath(spikes, Paint::fill(Color(kEndingGlow)));
  }
  const bool undiscovered = n.status == StoryNodeStatus::undiscovered;
  Color fill = Color(kOpenFill);
  if (done(n)) fill = K;
  else if (n.status == StoryNodeStatus::ready) fill = Color(kReadyFill);
  else if (undiscovered) fill = Color(kUndiscoveredFill);
  c.drawCircle(C, r, Paint::fill(fill));
  const Color ring = n.isFinal ? Color(kCentralGold) : undiscovered ? Color(kUnlit) : K;
  c.drawCircle(C, r, Paint::stroke(ring, undiscovered ? 1.2 : 2));
  switch (n.status) {
    case StoryNodeStatus::undiscovered:
      centredMark(c, "?", n.isFinal ? Color(kCentralGold) : Color(0xFF8A7A66), r, C);
      break;
    case StoryNodeStatus::available: centredMark(c, "!", K, r, C); break;
    case StoryNodeStatus::active: c.drawCircle(C, 0.42 * r, Paint::fill(K)); break;
    case StoryNodeStatus::ready: centredMark(c, "!", Color(kDarkInk), r, C); break;
    case StoryNodeStatus::done: {
      gfx::Path tick;
      tick.moveTo(C.x - 0.45 * r, C.y + 0.02 * r);
      tick.lineTo(C.x - 0.12 * r, C.y + 0.36 * r);
      tick.lineTo(C.x + 0.48 * r, C.y - 0.34 * r);
      Paint p = Paint::stroke(Color(kDarkInk), std::max(0.2 * r, 2.0));
      p.strokeCap = gfx::StrokeCap::round;
      c.drawPath(tick, p);
      break;
    }
  }
  if (selected) c.drawCircle(C, r + 3.5, Paint::stroke(Color(kSelectionRing), 1.6));
}

}  // namespace

void paintStoryGraph(gfx::Canvas& c, const StoryGraph& graph, const StoryGraphLayout& l,
                     const std::optional<std::string>& selectedId) {
  for (const StoryPath& path : graph.landPaths) {
    const Color color = storyPathColor(path.id);
    for (size_t a = 1; a < path.nodes.size(); ++a) {
      const StoryNode& prev = path.nodes[a - 1];
      const StoryNode& next = path.nodes[a];
      const StoryCrossing* between = nullptr;
      // A `before` of a puts the crossing between nodes a - 1 and a, so 2 means between nodes 1
      // and 2. The fallback -1 cannot match, as a starts at 1, and the first matching crossing
      // wins.
      for (const StoryCrossing& cr : graph.crossings)
        if (beforeIn(cr, path.id, -1) == int64_t(a)) {
          between = &cr;
          break;
        }
      if (!between) {
        link(c, l, prev, next, color, done(prev));
      } else {
        link(c, l, prev, between->node, color, done(prev));
        // The half below the crossing lights only once the crossing is done too; the half above
        // needs just the node before it.
        link(c, l, between->node, next, color, done(prev) && done(between->node));
      }
    }
    if (!path.nodes.empty() && !graph.central.nodes.empty())
      link(c, l, path.nodes.back(), graph.central.nodes.front(), color, path.complete());
  }
  for (size_t a = 1; a < graph.central.nodes.size(); ++a)
    link(c, l, graph.central.nodes[a - 1], graph.central.nodes[a], Color(kCentralGold),
         done(graph.central.nodes[a - 1]));
  for (const StoryNode* n : graph.nodes()) node(c, l, *n, selectedId && *selectedId == n->id);
}

void StoryGraphPainter::paint(gfx::Canvas& canvas, gfx::Size) {
  if (graph && layout) paintStoryGraph(canvas, *graph, *layout, selectedId);
}

bool StoryGraphPainter::shouldRepaint(const engine::ui::CustomPainter& old) const {
  // A painter of another type fails the cast and counts as changed.
  const auto* o = dynamic_cast<const StoryGraphPainter*>(&old);
  return !o || o->graph != graph || o->layout != layout || o->selectedId != selectedId;
}

}  // namespace vorthune
