/*
 * Turns finger positions, held arrows and screen sizes into directions and rectangles, keeping no
 * state of its own. The action arc is built from the stored spacing and scale, and its cluster
 * size then feeds the layout geometry, which places the two movable controls and limits how far an
 * offset may shift them. Y grows downwards throughout, so up is negative.
 */
#include "components/ui/controls/touch_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorthune {

namespace {
int64_t touchSign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
}  // namespace

WalkDirection joystickDirection(double dx, double dy) {
  if (dx == 0 && dy == 0) return {};
  // Signs are dropped, so one test serves all four quadrants. For (30, 31) the angle is about 0.9
  // and the result is (1, 1); for (30, 20) it is about -11.3 and only x remains.
  const double angle = std::atan2(std::abs(dy), std::abs(dx)) * 180 / std::numbers::pi - 45;
  if (std::abs(angle) <= 2) return {touchSign(dx), touchSign(dy)};
  if (std::abs(dx) >= std::abs(dy)) return {touchSign(dx), 0};
  return {0, touchSign(dy)};
}

JoystickReading joystickReading(double size, Offset position) {
  const double radius = size / 2;
  const double travel = 0.55 * radius, deadZone = 0.18 * radius;
  Offset delta = position - Offset{size / 2, size / 2};
  const double len = delta.distance();
  // Shortening keeps the angle, so the direction below is the finger's own. With size 132 the
  // travel is 36.3: a finger at (132, 66) gives a knob of (36.3, 0) and direction (1, 0).
  if (len > travel) delta = delta * (travel / len);
  JoystickReading r;
  r.knob = delta;
  if (delta.distance() >= deadZone) r.direction = joystickDirection(delta.x, delta.y);
  return r;
}

WalkDirection arrowPadDirection(const std::vector<int64_t>& held) {
  // Opposite arrows cancel: 1 and 2 together give x = 0, while 0 and 2 give (1, -1).
  auto has = [&](int64_t a) { return std::find(held.begin(), held.end(), a) != held.end(); };
  const int64_t x = std::clamp<int64_t>(int64_t(has(2)) - int64_t(has(1)), -1, 1);
  const int64_t y = std::clamp<int64_t>(int64_t(has(3)) - int64_t(has(0)), -1, 1);
  return {x, y};
}

// ---------------------------------------------------------------- action arc

double mobileHotkeyArcRadius(int64_t spacing, double scale) { return double(spacing * 20 + 100) * scale; }
// Grows by the same 20 per spacing step as the arc radius, so the first slot keeps its distance
// from the cluster's left edge. Spacing 2 at scale 1 gives radius 140 and size 282.
double mobileHotkeyClusterSize(int64_t spacing, double scale) { return double(spacing * 20 + 242) * scale; }

Offset MobileActionArcLayout::pointOnArc(Offset center, double radius, double t) {
  // t runs a quarter circle, from straight left of the centre at 0 to straight above it at 1.
  const double theta = t * std::numbers::pi / 2 - std::numbers::pi;
  return {center.x + std::cos(theta) * radius, center.y + std::sin(theta) * radius};
}

namespace {

double arcSquared(Offset a, Offset b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// Places both potion buttons on a ring between the attack button and the slots, or returns an
// empty list if either would come closer than the gap g to another button. At scale 1, radius 100
// gives inner 66 and outer 46, so none fit; radius 140 gives 66 and 86, a ring of 79, and both
// fit.
std::vector<MobilePotionArcSlot> arcTryPotionSlots(const MobileActionArcLayout& l, double s) {
  const double g = 3 * s, p = 24 * s, a = 39 * s;
  const double inner = a + p + g;
  const double outer = l.arcRadius - l.slots[0].size / 2 - p - g;
  if (inner > outer) return {};
  const double ring = inner + (outer - inner) * 0.65;
  std::vector<MobilePotionArcSlot> c = {
      {items::PotionCarryKind::health, MobileActionArcLayout::pointOnArc(l.attackCenter, ring, 0.22), 48 * s},
      {items::PotionCarryKind::mana, MobileActionArcLayout::pointOnArc(l.attackCenter, ring, 0.78), 48 * s}};
  std::vector<std::pair<Offset, double>> obstacles = {
      {l.attackCenter, 39 * s},
      {l.pickupCenter, 23 * s},
      {{l.pageAnchor.x, l.pageAnchor.y - (14 * s + g)}, 14 * s},
      {{l.pageAnchor.x, l.pageAnchor.y + (14 * s + g)}, 14 * s}};
  for (const auto& slot : l.slots) obstacles.push_back({slot.center, 27 * s});
  for (const auto& cand : c)
    for (const auto& [centre, radius] : obstacles) {
      // Compares squared distances, which spares a square root for each pair.
      const double need = radius + p + g;
      if (arcSquared(cand.center, centre) < need * need) return {};
    }
  const double pair = p + p + g;
  if (arcSquared(c[0].center, c[1].center) < pair * pair) return {};
  return c;
}

}  // namespace

MobileActionArcLayout MobileActionArcLayout::compute(double r, double S, double s) {
  MobileActionArcLayout l;
  l.arcRadius = r;
  l.size = S;
  l.attackSize = 78 * s;
  l.pickupSize = 46 * s;
  l.pageButtonSize = 28 * s;
  // Leaves a margin of 12 beside the attack button's radius of 39: a cluster of 282 at scale 1
  // puts its centre at 231.
  const double attack = S - 12 * s - 39 * s;
  l.attackCenter = {attack, attack};
  l.pickupCenter = {attack - 39 * s - 8 * s - 23 * s, attack + 24 * s};
  for (int64_t i = 0; i < 5; ++i) l.slots.push_back({i, pointOnArc(l.attackCenter, r, double(i) / 4), 54 * s});
  l.pageAnchor = {l.slots[0].center.x - 27 * s - 8 * s - 14 * s, l.slots[0].center.y - 4 * s};
  // Must come last, since the fit test reads the slots, the radius and the other centres set
  // above.
  l.potionSlots = arcTryPotionSlots(l, s);
  return l;
}

MobileActionArcLayout MobileActionArcLayout::forSettings(int64_t spacing, double hudScalePercent) {
  const double s = hudScalePercent / 100;
  return compute(mobileHotkeyArcRadius(spacing, s), mobileHotkeyClusterSize(spacing, s), s);
}

// ---------------------------------------------------------------- movable controls

HudLayoutGeometry HudLayoutGeometry::compute(EdgeInsets P, Size screen, bool useArrows, double clusterSize,
                                             double s) {
  HudLayoutGeometry g;
  g.screenSize = screen;
  g.safeInsets = P;
  const double W = screen.width, H = screen.height;
  const bool portrait = H > W;
  // The arrow pad draws a margin of 18 on every side, hence the extra 36 that does not scale. On
  // an 800 by 400 screen without insets, the joystick at scale 1 lands at (44, 232).
  const double side = useArrows ? 152 * s + 36 : 132 * s;
  const double left = (portrait ? -16 : 16) + (useArrows ? 0 : 28);
  const double gap = P.bottom + 6 + (portrait ? 36 : 16) + (useArrows ? 0 : 14);
  const double top = H - gap - side;
  g.walkRect = Rect::fromLTWH(left, top, side, side);
  g.actionsRect = Rect::fromLTWH(W - (P.right + 6) - clusterSize, H - (P.bottom + 14) - clusterSize, clusterSize,
                                 clusterSize);
  return g;
}

// The walk control gets the left half and the actions the right; the top fifth of the height below
// the safe inset stays out of both.
Rect HudLayoutGeometry::zone(HudControl c) const {
  const double W = screenSize.width, H = screenSize.height;
  const double top = safeInsets.top + 0.2 * H, bottom = H - safeInsets.bottom - 6;
  if (c == HudControl::walk) return Rect::fromLTRB(safeInsets.left, top, W / 2, bottom);
  return Rect::fromLTRB(W / 2, top, W - safeInsets.right, bottom);
}

HudOffset HudLayoutGeometry::clamp(HudControl c, HudOffset o) const {
  const Rect R = defaultRect(c), Z = zone(c);
  // The min and max with 0 keep the default place allowed even when it lies outside the zone, and
  // keep the lower limit at or below the upper, as std::clamp requires. A joystick at left 44, 132
  // wide, in a zone from 0 to 400 may move by -44 to 224.
  const double dx = std::clamp(o.dx, std::min(Z.left - R.left, 0.0), std::max(Z.right - R.right, 0.0));
  const double dy = std::clamp(o.dy, std::min(Z.top - R.top, 0.0), std::max(Z.bottom - R.bottom, 0.0));
  return {dx, dy};
}

Rect HudLayoutGeometry::rect(HudControl c, HudOffset o) const {
  const HudOffset k = clamp(c, o);
  const Rect R = defaultRect(c);
  return Rect::fromLTRB(R.left + k.dx, R.top + k.dy, R.right + k.dx, R.bottom + k.dy);
}

TargetHealthTone targetHealthTone(double f) {
  // The limits belong to the lower tone: exactly 0.6 is amber and exactly 0.3 is red.
  if (f > 0.6) return TargetHealthTone::green;
  if (f > 0.3) return TargetHealthTone::amber;
  return TargetHealthTone::red;
}

}  // namespace vorthune
