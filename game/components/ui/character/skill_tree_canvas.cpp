/*
 * Lays out and paints a skill tree: background, limbs, labels and nodes. It can be painted as a
 * whole, or split into a still picture and a SkillTreeMotion that holds what changes with the
 * clock. The split works because paintSkillTree skips in its still layer exactly what
 * SkillTreeMotion collects, both asking limbLook and skillNodeMoves. SkillTreeLayout turns tree
 * coordinates into pixels for both, and skillNodeState is the one source of a node's condition.
 * The clock value `life` runs from 0 to 1 per cycle, and the movements are chosen to join up where
 * it wraps.
 */
#include "components/ui/character/skill_tree_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/ui/character/skill_glyphs.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/my_app_theme.h"
#include "l10n/l10n.h"
#include "platform/gfx/text.h"
#include "sim/progression/skill_tree_rules.h"

namespace vorthune {

namespace gfx = engine::gfx;
using gfx::Color;
using gfx::Offset;
using gfx::Paint;
using gfx::Path;

namespace {

// Bits above the low 24 are dropped and the result is made opaque.
Color rgb(int64_t v) { return Color(0xFF000000u | uint32_t(v & 0xFFFFFF)); }
// Mixing with opaque white would also raise the alpha, so the colour's own alpha is put back;
// darken does the same.
Color lighten(Color c, double t) { return Color::lerp(c, Color(0xFFFFFFFF), t).withAlpha(c.alpha()); }
Color darken(Color c, double t) { return Color::lerp(c, Color(0xFF000000), t).withAlpha(c.alpha()); }

// The first vertex lies at angle `start`; with -pi/2 that is straight up, since y points down.
Path polygon(Offset c, int n, double radius, double start) {
  Path p;
  for (int i = 0; i < n; ++i) {
    const double a = start + 2 * std::numbers::pi * i / n;
    if (i == 0) p.moveTo(c.x + std::cos(a) * radius, c.y + std::sin(a) * radius);
    else p.lineTo(c.x + std::cos(a) * radius, c.y + std::sin(a) * radius);
  }
  p.close();
  return p;
}

Paint roundStroke(Color c, double width) {
  Paint p = Paint::stroke(c, width);
  p.strokeCap = gfx::StrokeCap::round;
  p.strokeJoin = gfx::StrokeJoin::round;
  return p;
}

// The tree's labels: translated, drawable in the game font, shadowed, centred
// and wrapped to at most two lines.
gfx::TextLayout treeText(const std::string& text, Color color, double size, double maxWidth = 160,
                         double spacing = 0.4, int weight = 500) {
  gfx::TextStyle s;
  s.fontFamilies = MyAppTheme::fontFamilies();
  s.color = color;
  s.fontSize = size;
  s.fontWeight = weight;
  s.letterSpacing = spacing;
  s.height = 1.05;
  s.shadows = std::vector<gfx::TextShadow>{{Color(0xE6000000), {}, 3}};
  gfx::ParagraphStyle para;
  para.textAlign = gfx::TextAlign::center;
  para.maxLines = 2;
  // The text is translated first and sanitized after, so the clean-up also covers what the
  // translation brings in.
  gfx::TextLayout layout(GameUiTheme::sanitizeDisplayText(L10n::render(text)), s, para);
  layout.layout(maxWidth);
  return layout;
}

// The longest line alone, while width() includes the empty margins that centring leaves at either
// side.
double textWidth(const gfx::TextLayout& t) { return t.longestLine(); }
// A laid-out text is centred in its own width; draw it centred on x.
void drawCentred(gfx::Canvas& c, const gfx::TextLayout& t, double x, double top) {
  c.drawText(t, {x - t.width() / 2, top});
}

// Works byte by byte. The cast is needed because toupper is undefined for negative char values.
std::string upper(std::string s) {
  for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

bool isLit(SkillNodeState s) {
  return s == SkillNodeState::learned || s == SkillNodeState::growing || s == SkillNodeState::complete;
}

// A fixed mote field per tree: a small generator seeded from the class id.
struct DustRandom {
  // The class id is hashed into the seed, so one tree gets the same motes at every paint. A zero
  // seed is replaced, as multiplying zero would give zero for ever.
  uint32_t state;
  explicit DustRandom(const std::string& key) : state(2166136261u) {
    for (unsigned char ch : key) state = (state ^ ch) * 16777619u;
    state &= 0x7FFFFFFF;
    if (state == 0) state = 1;
  }
  double next() {
    // The product can exceed 32 bits, so it is formed in 64 before the remainder is taken.
    state = uint32_t((uint64_t(state) * 48271u) % 2147483647u);
    return double(state - 1) / 2147483646.0;
  }
};

// How a limb looks: by the child's state and whether its parent holds points.
enum class LimbLook { lit, forsaken, marching, standing, dormant };

// Each limb is judged by its own parent, so a child with two parents can have one lit limb and one
// dormant. The forsaken test comes before the parent's test, so a limb into a branch not taken
// does not look available.
LimbLook limbLook(const SkillTreeScene& s, const SkillNode& parent, const SkillNode& child) {
  const SkillNodeState state = skillNodeState(s.layout.tree(), child, s.points, s.available);
  const bool parentLit = s.points.get(parent.id) >= 1;
  if (isLit(state) && parentLit) return LimbLook::lit;
  if (state == SkillNodeState::forsaken) return LimbLook::forsaken;
  if (parentLit)
    return state == SkillNodeState::open || state == SkillNodeState::growing ? LimbLook::marching : LimbLook::standing;
  return LimbLook::dormant;
}

constexpr double kLimbDash = 6, kLimbGap = 5, kLimbMarch = 22;

// The marching dashes: shifted by the clock, 22 px a cycle.
Paint marchingPaint(Color col, double life) {
  Paint p = roundStroke(col.withOpacity(0.75), 2);
  p.dashes = {kLimbDash, kLimbGap};
  // One dash and gap measure 11, and a cycle moves 22, exactly two patterns, so the wrap shows no
  // jump. At life 0.75 the offset is 16.5 mod 11 = 5.5.
  p.dashOffset = std::fmod(life * kLimbMarch, kLimbDash + kLimbGap);
  return p;
}

// The two sparks that run along a lit limb, 1.5 lengths a cycle.
double sparkDistance(int k, double life, double length) { return std::fmod(k / 2.0 + life * 1.5, 1.0) * length; }

constexpr uint32_t kMoteLight = 0xFFFFE2B0;

// A mote twinkles once a cycle from its own phase.
double moteAlpha(double phase, double strength, double life) {
  // The twinkle scales the base opacity between 0.55 and 1. A mote of strength 1 has a base of
  // 0.38 and so moves between about 0.21 and 0.38.
  return std::clamp(
      (strength * 0.28 + 0.1) * ((std::sin(2 * std::numbers::pi * (phase + life)) * 0.5 + 0.5) * 0.45 + 0.55), 0.0,
      1.0);
}

// The root's ring and its twelve arcs, a third of a turn a cycle.
void paintRootRing(gfx::Canvas& c, Offset root, double life) {
  const Paint ring = Paint::stroke(Color(kAccentGold).withOpacity(0.22), 1);
  c.drawCircle(root, 33, ring);
  const gfx::Rect oval = gfx::Rect::fromCircle(root, 39);
  // A third of a turn is four of the twelve arc steps, so at the end of a cycle the arcs lie where
  // others began and the ring seems to turn on without a break.
  const double turn = life * 2 * std::numbers::pi / 3;
  for (int i = 0; i < 12; ++i) c.drawArc(oval, i * std::numbers::pi / 6 + turn, std::numbers::pi / 14, false, ring);
}

void paintLimb(gfx::Canvas& c, const SkillTreeScene& s, const SkillNode& parent, const SkillNode& child) {
  const SkillTreeLayout& l = s.layout;
  const LimbLook look = limbLook(s, parent, child);
  const bool still = s.layer == SkillTreeLayer::still;
  if (still && look == LimbLook::marching) return;  // the moving layer draws it
  const Path path = skillLimbPath(l.size().width, l.positionOf(parent), l.positionOf(child));
  const Color col = skillNodeColor(l.tree(), child);
  switch (look) {
    case LimbLook::lit: {
      // The wide blurred stroke goes down first so that the bright core stays crisp on top of it.
      Paint glow = roundStroke(col.withOpacity(0.3), 8);
      glow.maskFilter = gfx::MaskFilter::blur(5);
      c.drawPath(path, glow);
      c.drawPath(path, roundStroke(lighten(col, 0.35), 2.6));
      if (still) return;  // its sparks move
      // A limb shorter than one pixel has no curve in its path and may yield no metrics, hence the
      // check before the first one is read.
      const auto metrics = gfx::computeMetrics(path);
      if (!metrics.empty())
        for (int k = 0; k < 2; ++k)
          if (auto t = metrics[0].getTangentForOffset(sparkDistance(k, s.life, metrics[0].length())))
            c.drawCircle(t->position, 1.7, Paint::fill(lighten(col, 0.8)));
      return;
    }
    case LimbLook::forsaken: {
      // Uneven short dashes in a dark fixed colour, so a forsaken limb does not carry its branch's
      // hue.
      Paint p = Paint::stroke(Color(0xFF2E251D), 1.4);
      p.dashes = {3, 6};
      c.drawPath(path, p);
      return;
    }
    case LimbLook::marching: c.drawPath(path, marchingPaint(col, s.life)); return;
    case LimbLook::standing: {
      Paint p = roundStroke(col.withOpacity(0.45), 2);
      p.dashes = {kLimbDash, kLimbGap};
      c.drawPath(path, p);
      return;
    }
    case LimbLook::dormant: c.drawPath(path, roundStroke(Color(0xFF3B2E23), 2)); return;
  }
}

void paintLabels(gfx::Canvas& c, const SkillTreeScene& s, const SkillBranch* chosen) {
  const SkillTree& tree = s.layout.tree();
  // Nodes are gathered in the tree's own order, and the last one of a branch is taken as its tip.
  // Reordering a tree's nodes therefore moves the labels.
  for (const SkillBranch& branch : tree.branches()) {
    std::vector<const SkillNode*> nodes;
    for (const SkillNode& n : tree.nodes())
      if (n.branchId && *n.branchId == branch.id) nodes.push_back(&n);
    if (nodes.empty()) continue;
    const SkillNode& last = *nodes.back();
    const Offset p = s.layout.positionOf(last);
    const double r = skillNodeRadius(last.kind);
    const bool exclusive = branch.exclusive;
    // True for an exclusive branch once a different one has been chosen. Before any choice the
    // captions all invite one.
    const bool notTaken = exclusive && chosen && chosen->id != branch.id;
    const Color titleColor = notTaken ? Color(0xFF5A4C3E) : lighten(rgb(branch.color), exclusive ? 0.25 : 0.1);
    // The title is capitalised before treeText translates it, so L10n::render is handed the
    // capital form.
    const gfx::TextLayout title = treeText(upper(branch.title), titleColor, exclusive ? 12 : 10, 160, 1.3, 700);
    std::optional<gfx::TextLayout> caption;
    if (exclusive) {
      const char* text = notTaken ? "path not taken" : chosen ? "your path" : "exclusive - choose one";
      caption = treeText(text, notTaken ? Color(0xFF4D4136) : Color(0xFF9C8B74), 9, 160, 0.8);
    }
    // An exclusive branch whose first node has no parent is labelled under that first node instead
    // of at its tip.
    if (exclusive && nodes.front()->hangsFrom.empty()) {
      const Offset f = s.layout.positionOf(*nodes.front());
      const double top = f.y + skillNodeRadius(nodes.front()->kind) + 22;
      drawCentred(c, title, f.x, top);
      if (caption) drawCentred(c, *caption, f.x, top + title.height() + 1);
      continue;
    }
    // Larger tree y lies higher on the canvas, so a last node with a smaller y than the one before
    // it means the branch bends down, and the label goes beneath it.
    const bool turnsDown = nodes.size() >= 2 && last.y < nodes[nodes.size() - 2]->y;
    if (turnsDown) {
      // The larger gap leaves room for the points badge, which a node with a maximum of 1 does not
      // have.
      const double top = p.y + r + (last.maxPoints && *last.maxPoints == 1 ? 20 : 34);
      drawCentred(c, title, p.x, top);
      if (caption) drawCentred(c, *caption, p.x, top + title.height() + 1);
    } else {
      // Above the tip the stack is built upward: the title ends 9 above the node and the caption
      // sits over the title.
      const double top = p.y - r - 9 - title.height();
      drawCentred(c, title, p.x, top);
      if (caption) drawCentred(c, *caption, p.x, top - 1 - caption->height());
    }
  }
}

// The body holds three colours, used as the centre, middle and edge of the node's radial gradient.
struct NodeLook {
  Color body[3];
  Color outline, glyph, badge;
};

// Two pulses a clock cycle.
double skillPulse(double life) { return std::sin(4 * std::numbers::pi * life) * 0.5 + 0.5; }

// Only the outline of an open node depends on the pulse. Bodies, glyphs and badges are steady,
// which lets SkillNodeTexts lay out the badge once with a fixed colour.
NodeLook nodeLook(SkillNodeState state, Color col, double pulse) {
  const Color emptyBody[3] = {Color(0xFF3A2C22), Color(0xFF241B15), Color(0xFF140F0C)};
  const Color litBody[3] = {lighten(col, 0.32), col, darken(col, 0.55)};
  const Color dimText(0xFFA9967C), litText(0xFFFFF1D0), litGlyph(0xFFFFF6E0);
  switch (state) {
    case SkillNodeState::locked:
      return {{Color(0xFF241C16), Color(0xFF19130F), Color(0xFF0F0B09)}, Color(0xFF55443A), Color(0xFF77665A), dimText};
    case SkillNodeState::waiting:
      return {{emptyBody[0], emptyBody[1], emptyBody[2]}, col.withOpacity(0.75), lighten(col, 0.1).withOpacity(0.85),
              dimText};
    case SkillNodeState::open:
      return {{emptyBody[0], emptyBody[1], emptyBody[2]},
              Color::lerp(col, lighten(col, 0.5), pulse),
              lighten(col, 0.35),
              dimText};
    case SkillNodeState::learned:
    case SkillNodeState::growing:
      return {{litBody[0], litBody[1], litBody[2]}, lighten(col, 0.4), litGlyph, litText};
    case SkillNodeState::complete: return {{litBody[0], litBody[1], litBody[2]}, lighten(col, 0.6), litGlyph, litText};
    case SkillNodeState::forsaken:
      return {{Color(0xFF191513), Color(0xFF120F0D), Color(0xFF0C0A09)}, Color(0xFF30271F), Color(0xFF453B33),
              Color(0xFF4D4136)};
  }
  // Reached only for a value outside the enum.
  return {};
}

}  // namespace

// Laying out text is separate from painting, so a moving node can be drawn many times with the
// same texts. They depend on state and points held and must be made anew when either changes.
SkillNodeTexts::SkillNodeTexts(const SkillTreeLayout& layout, const SkillNode& node, SkillNodeState state,
                               int64_t held) {
  const bool lit = isLit(state);
  const Color col = skillNodeColor(layout.tree(), node);
  const double r = skillNodeRadius(node.kind);
  const Offset at = layout.positionOf(node);
  // A node with a maximum of 1 gets no badge, as its look already tells whether it is learned.
  // Others show "2/5", and unlimited ones just the count.
  if (!(node.maxPoints && *node.maxPoints == 1)) {
    const std::string text =
        node.maxPoints ? std::to_string(held) + "/" + std::to_string(*node.maxPoints) : std::to_string(held);
    gfx::TextStyle ts;
    ts.fontFamilies = MyAppTheme::fontFamilies();
    ts.fontSize = 9.5;
    ts.fontWeight = 700;
    ts.letterSpacing = 0.2;
    ts.color = nodeLook(state, col, 0.5).badge;
    badge.emplace(text, ts);
    badge->layout();
  }
  // The badge pill ends 16.5 below the body's edge. With a badge the label starts at 19 and so
  // clears it.
  const double labelTop = at.y + r + 4 + (badge ? 15 : 0);
  if (node.kind == SkillNodeKind::core) {
    title = treeText(node.title, lit ? Color(0xFFEBD9B4) : Color(0xFF8C7B66), 10, 110);
    // The root is recognised by address, so the node passed in must be the tree's own object and
    // not a copy. Other core titles go beside the node. There the margin inside the centred layout
    // is taken off: with a width of 110 and a longest line of 60 it is 25, and the visible text
    // still starts 5 from the body.
    if (&node == &layout.tree().root()) titleAt = {at.x - title->width() / 2, labelTop};
    else if (layout.crowdedOnRight(node))
      titleAt = {at.x - r - 5 - title->width() + (title->width() - textWidth(*title)) / 2, at.y - title->height() / 2};
    else titleAt = {at.x + r + 5 - (title->width() - textWidth(*title)) / 2, at.y - title->height() / 2};
  } else if (node.kind == SkillNodeKind::keystone) {
    // Minor and notable nodes reach neither branch and carry no title.
    const Color tc = state == SkillNodeState::forsaken ? Color(0xFF4D4136)
                     : lit                             ? Color(0xFFFFF1D0)
                                                       : lighten(col, 0.15);
    title = treeText(node.title, tc, 10, 110, 0.4, 700);
    titleAt = {at.x - title->width() / 2, labelTop};
  }
}

// Decides which layer owns a node. It has to cover every clock-driven effect in paintSkillNode, or
// a node would stand frozen in the still layer: the selection ring, the pulse of open and growing
// nodes, and the ring of unlimited ones.
bool skillNodeMoves(const SkillNode& node, SkillNodeState state, bool selected) {
  return selected || state == SkillNodeState::open || state == SkillNodeState::growing ||
         (!node.maxPoints && state != SkillNodeState::forsaken);
}

// Draws from back to front: aura, body, outlines, glyph, rings, badge, title. A changed effect
// that reaches further out also needs a larger box in SkillTreeMotion::damage.
void paintSkillNode(gfx::Canvas& c, const SkillTreeLayout& layout, const SkillNode& node, SkillNodeState state,
                    bool selected, double life, const SkillNodeTexts& texts) {
  const SkillTree& tree = layout.tree();
  const Offset at = layout.positionOf(node);
  const double r = skillNodeRadius(node.kind);
  const Color col = skillNodeColor(tree, node);
  const bool lit = isLit(state);
  const double pulse = skillPulse(life);
  const NodeLook look = nodeLook(state, col, pulse);

  // The aura takes the stronger of a steady and a beating value. A growing node rests at 0.42 and
  // rises above it only while the beat, which runs from 0.22 to 0.52, is higher; an open one has
  // the beat alone.
  double base = 0, beat = 0;
  if (state == SkillNodeState::complete) base = 0.55;
  else if (state == SkillNodeState::learned || state == SkillNodeState::growing) base = 0.42;
  if (state == SkillNodeState::open || state == SkillNodeState::growing) beat = pulse * 0.3 + 0.22;
  if (lit || state == SkillNodeState::open) {
    Paint aura = Paint::fill(col.withOpacity(std::max(base, beat)));
    aura.maskFilter = gfx::MaskFilter::blur(9);
    c.drawCircle(at, r + 9, aura);
  }
  const Path shape = skillNodeShape(node.kind, at, r);
  Paint body;
  // The gradient's centre is shifted up and left, which makes the body look lit from there.
  body.shader = gfx::Shader::radialGradient({at.x - 0.3 * r, at.y - 0.4 * r}, 1.7 * r,
                                            {look.body[0], look.body[1], look.body[2]}, {0, 0.5, 1});
  c.drawPath(shape, body);
  Paint outline = Paint::stroke(look.outline, node.kind == SkillNodeKind::keystone ? 2.6 : 2);
  outline.strokeJoin = gfx::StrokeJoin::round;
  c.drawPath(shape, outline);
  // The inner line is the same shape made 3.5 smaller, so it follows each kind's outline.
  c.drawPath(skillNodeShape(node.kind, at, r - 3.5), Paint::stroke(Color(0xFF000000).withOpacity(lit ? 0.35 : 0.5), 1));

  const double glyphScale = (node.kind == SkillNodeKind::keystone ? 0.52 : 0.56) * r;
  // A dark copy one pixel lower serves as the glyph's shadow, so it has to be drawn before the
  // glyph.
  if (lit) paintSkillGlyph(c, {at.x, at.y + 1}, node.icon, Color(0xFF000000).withOpacity(0.45), glyphScale);
  paintSkillGlyph(c, at, node.icon, look.glyph, glyphScale);

  // The unlimited ring turns once a cycle clockwise, the selection ring
  // once against it.
  const double turn = life * 2 * std::numbers::pi;
  // Draws n equal arcs around the node, spaced by step. Both rings make whole turns per cycle, so
  // they join up at the wrap.
  auto arcs = [&](int n, double radius, double start, double step, double sweep, const Paint& p) {
    const gfx::Rect oval = gfx::Rect::fromCircle(at, radius);
    for (int i = 0; i < n; ++i) c.drawArc(oval, start + i * step, sweep, false, p);
  };
  if (!node.maxPoints && state != SkillNodeState::forsaken)
    arcs(8, r + 5, turn, std::numbers::pi / 4, std::numbers::pi / 9, Paint::stroke(look.outline.withOpacity(0.7), 1.2));
  if (state == SkillNodeState::forsaken)
    c.drawLine({at.x - 0.55 * r, at.y + 0.55 * r}, {at.x + 0.55 * r, at.y - 0.55 * r},
               roundStroke(Color(0xFF6A3B34), 1.6));
  if (selected)
    arcs(10, r + 8, -turn, std::numbers::pi / 5, std::numbers::pi / 8, Paint::stroke(Color(0xFFFFE7B0), 1.6));

  if (texts.badge) {
    const gfx::TextLayout& t = *texts.badge;
    // The pill is fitted to the text with 5 spare on each side and is 13 tall, centred 10 below
    // the body.
    const double w = textWidth(t) + 10;
    const gfx::Rect pill{at.x - w / 2, at.y + r + 10 - 6.5, at.x + w / 2, at.y + r + 10 + 6.5};
    const gfx::RRect rr = gfx::RRect::fromRectAndRadius(pill, gfx::Radius::circular(7));
    c.drawRRect(rr, Paint::fill(Color(0xE60C0907)));
    c.drawRRect(rr, Paint::stroke(lit ? col.withOpacity(0.9) : Color(0xFF4A3B2E), 1));
    c.drawText(t, {at.x - textWidth(t) / 2, at.y + r + 10 - t.height() / 2});
  }
  if (texts.title) c.drawText(*texts.title, texts.titleAt);
}

// The node's own colour wins over its branch's, and a node with neither is gold.
Color skillNodeColor(const SkillTree& tree, const SkillNode& node) {
  if (node.colorRgb) return rgb(*node.colorRgb);
  if (const SkillBranch* b = tree.branchOf(node)) return rgb(b->color);
  return Color(kAccentGold);
}

// The order matters: the forsaken test comes first and holds even for a node with points in it.
// With 2 of 5 points held a node is learned when nothing is left to spend and growing when
// something is. With 5 of 5 it is complete either way, and an unlimited node is never complete.
SkillNodeState skillNodeState(const SkillTree& tree, const SkillNode& node, const SkillPointMap& points,
                              int64_t available) {
  const int64_t held = points.get(node.id);
  if (tree.isExclusive(node)) {
    const SkillBranch* chosen = tree.chosenExclusiveBranch(points);
    if (chosen && node.branchId && chosen->id != *node.branchId) return SkillNodeState::forsaken;
  }
  const bool maxed = node.maxPoints && held >= *node.maxPoints;
  if (held < 1) {
    if (!SkillTreeRules::reachable(points, node)) return SkillNodeState::locked;
    return available >= 1 ? SkillNodeState::open : SkillNodeState::waiting;
  }
  if (maxed) return SkillNodeState::complete;
  return available >= 1 ? SkillNodeState::growing : SkillNodeState::learned;
}

// The radius also fixes how far limbs are trimmed, where labels sit and how large the repaint
// boxes are, so a change here moves all of them together.
double skillNodeRadius(SkillNodeKind kind) {
  switch (kind) {
    case SkillNodeKind::core: return 21;
    case SkillNodeKind::minor: return 15;
    case SkillNodeKind::notable: return 19;
    case SkillNodeKind::keystone: return 25;
  }
  return 15;
}

Path skillNodeShape(SkillNodeKind kind, Offset c, double r) {
  switch (kind) {
    case SkillNodeKind::core: return polygon(c, 6, r, -std::numbers::pi / 2);
    case SkillNodeKind::notable: return polygon(c, 4, r, -std::numbers::pi / 2);
    case SkillNodeKind::keystone: {
      Path p;
      for (int i = 0; i < 16; ++i) {
        // Sixteen vertices alternate between r and 0.82 r, which gives an eight-pointed shape with
        // shallow notches.
        const double a = i * std::numbers::pi / 8 - std::numbers::pi / 2, rad = i % 2 == 0 ? r : 0.82 * r;
        if (i == 0) p.moveTo(c.x + std::cos(a) * rad, c.y + std::sin(a) * rad);
        else p.lineTo(c.x + std::cos(a) * rad, c.y + std::sin(a) * rad);
      }
      p.close();
      return p;
    }
    case SkillNodeKind::minor: break;
  }
  Path p;
  p.addCircle(c, r);
  return p;
}

// Bends the limb away from the canvas's vertical middle. With width 400, from (300, 500) to (300,
// 400), the normal is (1, 0) and the control point (316, 450), so the curve bulges 8 to the right.
Path skillLimbPath(double width, Offset from, Offset to) {
  Path p;
  p.moveTo(from.x, from.y);
  const Offset mid{(from.x + to.x) / 2, (from.y + to.y) / 2}, d{to.x - from.x, to.y - from.y};
  const double len = std::hypot(d.x, d.y);
  // Nearly coincident ends return a path with a start point alone, which also avoids dividing by a
  // zero length.
  if (len < 1) return p;
  Offset n{-d.y / len, d.x / len};
  const double off = mid.x - width / 2;
  if (n.x * off < 0) n = {-n.x, -n.y};
  // Within 6 of the middle the side would flip on tiny differences, so the bend goes right and is
  // flatter.
  if (std::abs(off) < 6 && n.x < 0) n = {-n.x, -n.y};
  const double bulge = std::abs(off) >= 6 ? 0.16 : 0.06;
  p.quadraticBezierTo(mid.x + n.x * len * bulge, mid.y + n.y * len * bulge, to.x, to.y);
  return p;
}

// Keeps a pointer to the tree, which must outlive the layout.
SkillTreeLayout::SkillTreeLayout(const SkillTree& tree, gfx::Size area) : _tree(&tree) {
  double lo = 0, hi = 0;
  for (size_t i = 0; i < tree.nodes().size(); ++i) {
    const double y = tree.nodes()[i].y;
    lo = i == 0 ? y : std::min(lo, y);
    hi = i == 0 ? y : std::max(hi, y);
  }
  _minY = lo;
  // At least 1, since positionOf divides by it and a tree with a single row has no span.
  _spanY = std::max(hi - lo, 1.0);
  // Height grows past the given area when the tree needs it: a span of 100 takes 520 + 166 = 686.
  _size = {area.width, std::max(area.height, _spanY * 5.2 + 166)};
}

// Tree x from 0 to 100 maps between margins of 40, so 50 in a width of 400 lands at 200. Tree y is
// turned over: the lowest value sits 100 above the bottom edge and the highest 66 below the top.
Offset SkillTreeLayout::positionOf(const SkillNode& node) const {
  return {node.x / 100 * (_size.width - 80) + 40,
          _size.height - 100 - (node.y - _minY) / _spanY * (_size.height - 66 - 100)};
}

// The 110 matches the wrap width of the core titles, so a true result means another node's centre
// lies where the title would go.
bool SkillTreeLayout::crowdedOnRight(const SkillNode& node) const {
  const Offset p = positionOf(node);
  for (const SkillNode& other : _tree->nodes()) {
    if (&other == &node || other.id == node.id) continue;
    const Offset q = positionOf(other);
    const double dx = q.x - p.x, dy = q.y - p.y;
    if (dx > 0 && dx < 110 && dy > -34 && dy < 22) return true;
  }
  return false;
}

void paintSkillTree(gfx::Canvas& c, const SkillTreeScene& s) {
  const SkillTree& tree = s.layout.tree();
  const gfx::Size size = s.layout.size();
  const Offset root = s.layout.positionOf(tree.root());
  const gfx::Rect all{0, 0, size.width, size.height};
  Paint bg;
  bg.shader = gfx::Shader::radialGradient(root, 0.95 * std::max(size.width, size.height),
                                          {Color(0xFF2A1E15), Color(0xFF171009), Color(0xFF070504)}, {0, 0.5, 1});
  c.drawRect(all, bg);

  const SkillBranch* chosen = tree.chosenExclusiveBranch(s.points);
  // Each branch gets a soft halo around the average position of its nodes. A branch without nodes
  // is skipped, as the average would divide by zero.
  for (const SkillBranch& branch : tree.branches()) {
    double sx = 0, sy = 0;
    int n = 0;
    for (const SkillNode& node : tree.nodes())
      if (node.branchId && *node.branchId == branch.id) {
        const Offset p = s.layout.positionOf(node);
        sx += p.x;
        sy += p.y;
        ++n;
      }
    if (n == 0) continue;
    // A chosen exclusive branch glows at 0.26 and its rivals fade to 0.03; all others, and
    // exclusive ones before a choice, stay at 0.13.
    const double a = !branch.exclusive ? 0.13 : chosen && chosen->id != branch.id ? 0.03 : chosen ? 0.26 : 0.13;
    const Offset centre{sx / n, sy / n};
    const double radius = branch.exclusive ? 150 : 90;
    Paint halo;
    const Color col = rgb(branch.color);
    halo.shader = gfx::Shader::radialGradient(centre, radius, {col.withOpacity(a), col.withAlpha(0)});
    c.drawCircle(centre, radius, halo);
  }

  if (s.layer == SkillTreeLayer::whole) {
    paintSkillDust(c, tree, size, s.life);
    paintRootRing(c, root, s.life);
  }
  // Limbs run from centre to centre, so they are drawn before the nodes, whose bodies then cover
  // the ends. A parent id that the tree does not know is passed over.
  for (const SkillNode& node : tree.nodes())
    for (const std::string& parentId : node.hangsFrom)
      if (const SkillNode* parent = tree.node(parentId)) paintLimb(c, s, *parent, node);
  paintLabels(c, s, chosen);
  for (const SkillNode& node : tree.nodes()) {
    const SkillNodeState state = skillNodeState(tree, node, s.points, s.available);
    const bool selected = s.selectedId && *s.selectedId == node.id;
    if (s.layer == SkillTreeLayer::still && skillNodeMoves(node, state, selected)) continue;
    paintSkillNode(c, s.layout, node, state, selected, s.life,
                   SkillNodeTexts(s.layout, node, state, s.points.get(node.id)));
  }
}

void paintSkillDust(gfx::Canvas& c, const SkillTree& tree, gfx::Size size, double life) {
  // The five numbers per mote must be drawn in the same order as in the SkillTreeMotion
  // constructor, or the dust would differ between the two ways of painting.
  DustRandom rnd(tree.classId());
  for (int i = 0; i < SkillTreeMotion::kMotes; ++i) {
    const double u1 = rnd.next(), u2 = rnd.next(), u3 = rnd.next(), u4 = rnd.next(), u5 = rnd.next();
    c.drawCircle({u1 * size.width, u2 * size.height}, u5 * 0.9 + 0.5,
                 Paint::fill(Color(kMoteLight).withOpacity(moteAlpha(u3, u4, life))));
  }
}

// Works out once everything that does not depend on the clock. Points, selection and size are
// fixed at that moment, so a change in any of them needs a new object. The moving nodes are kept
// as pointers into the tree, which must stay alive and unmoved.
SkillTreeMotion::SkillTreeMotion(const SkillTreeScene& s) : _layout(s.layout) {
  const SkillTree& tree = s.layout.tree();
  const gfx::Size size = s.layout.size();
  _root = s.layout.positionOf(tree.root());
  DustRandom rnd(tree.classId());
  _motes.reserve(kMotes);
  for (int i = 0; i < kMotes; ++i) {
    const double u1 = rnd.next(), u2 = rnd.next(), u3 = rnd.next(), u4 = rnd.next(), u5 = rnd.next();
    _motes.push_back({{u1 * size.width, u2 * size.height}, u5 * 0.9 + 0.5, u3, u4});
  }
  for (const SkillNode& node : tree.nodes())
    for (const std::string& parentId : node.hangsFrom) {
      const SkillNode* parent = tree.node(parentId);
      if (!parent) continue;
      const LimbLook look = limbLook(s, *parent, node);
      if (look != LimbLook::lit && look != LimbLook::marching) continue;
      const Path path = skillLimbPath(size.width, s.layout.positionOf(*parent), s.layout.positionOf(node));
      const auto metrics = gfx::computeMetrics(path);
      if (metrics.empty() || metrics[0].length() <= 0) continue;
      // What lies under the two nodes' bodies is theirs: the moving layer
      // draws over them, so it leaves their discs alone.
      Limb limb;
      limb.from = skillNodeRadius(parent->kind);
      limb.to = metrics[0].length() - skillNodeRadius(node.kind);
      // Drops limbs with nothing visible between the bodies. For a length of 30 between radii 21
      // and 15, `from` is 21 and `to` is 15.
      if (limb.to <= limb.from) continue;
      limb.length = metrics[0].length();
      limb.color = skillNodeColor(tree, node);
      limb.sparks = look == LimbLook::lit;
      // Sparks are measured along the whole limb and so keep the full path; dashes get just the
      // visible piece.
      limb.path = limb.sparks ? path : metrics[0].extractPath(limb.from, limb.to);
      limb.metrics = metrics[0];
      // The margins cover a spark's radius of 1.7 and half the dash stroke's width of 2.
      limb.bounds = path.getBounds().inflate(limb.sparks ? 3 : 2);
      _limbs.push_back(std::move(limb));
    }
  for (const SkillNode& node : tree.nodes()) {
    const SkillNodeState state = skillNodeState(tree, node, s.points, s.available);
    const bool selected = s.selectedId && *s.selectedId == node.id;
    if (!skillNodeMoves(node, state, selected)) continue;
    _nodes.push_back({&node, state, selected, SkillNodeTexts(s.layout, node, state, s.points.get(node.id))});
  }
}

void SkillTreeMotion::paint(gfx::Canvas& c, double life) const {
  for (const Mote& m : _motes)
    c.drawCircle(m.at, m.radius, Paint::fill(Color(kMoteLight).withOpacity(moteAlpha(m.phase, m.strength, life))));
  paintRootRing(c, _root, life);
  for (const Limb& l : _limbs) {
    // With `from` at 21 and life 0 the dash offset becomes 21 mod 11 = 10, the phase an untrimmed
    // limb would have at that point.
    if (!l.sparks) {
      // The dashes march from the parent; the trimmed piece starts `from` in.
      c.drawPath(l.path, marchingPaint(l.color, life + l.from / kLimbMarch));
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      // With a length of 200 and life 0.5, the second spark is at (0.5 + 0.75) mod 1 = 0.25, or
      // 50. Over a full cycle the two sparks swap places, which hides the wrap.
      const double d = sparkDistance(k, life, l.length);
      if (d < l.from || d > l.to) continue;
      if (auto t = l.metrics.getTangentForOffset(d)) c.drawCircle(t->position, 1.7, Paint::fill(lighten(l.color, 0.8)));
    }
  }
  for (const MovingNode& n : _nodes) paintSkillNode(c, _layout, *n.node, n.state, n.selected, life, n.texts);
}

// Adds the areas that paint may touch to the list without clearing it first. What is drawn outside
// them could leave traces behind.
void SkillTreeMotion::damage(std::vector<gfx::Rect>& out) const {
  for (const Mote& m : _motes) out.push_back(gfx::Rect::fromCircle(m.at, m.radius + 1));
  // The outer arcs lie at radius 39, so 41 covers them with their stroke.
  out.push_back(gfx::Rect::fromCircle(_root, 41));
  for (const Limb& l : _limbs) out.push_back(l.bounds);
  for (const MovingNode& n : _nodes) {
    const Offset at = _layout.positionOf(*n.node);
    const double r = skillNodeRadius(n.node->kind);
    // The aura's blur and the rings reach past the body; the badge hangs below.
    gfx::Rect box = gfx::Rect::fromCircle(at, r + 9 + 3 * 9);
    // Allows the badge 40 to either side and 18 below the body, a little more than the pill's
    // 16.5.
    box = box.expandToInclude({at.x - 40, at.y, at.x + 40, at.y + r + 18});
    if (n.texts.title)
      box = box.expandToInclude(gfx::Rect{n.texts.titleAt.x, n.texts.titleAt.y,
                                          n.texts.titleAt.x + n.texts.title->width(),
                                          n.texts.titleAt.y + n.texts.title->height()}
                                    .inflate(4));
    out.push_back(box);
  }
}

// The ring shoots out fast and slows down while it fades and thins. At flash 0.5, t is 0.875, so
// the radius has grown by 26.75 and the opacity is down to 0.125. From 1 on nothing is drawn, and
// negative values count as 0.
void paintSkillLearnFlash(gfx::Canvas& c, Offset center, double radius, Color color, double flash) {
  if (flash >= 1) return;
  const double t = 1 - std::pow(1 - std::clamp(flash, 0.0, 1.0), 3);
  c.drawCircle(center, radius + 4 + 26 * t, Paint::stroke(lighten(color, 0.6).withOpacity(1 - t), 3 * (1 - t) + 0.5));
}

}  // namespace vorthune
