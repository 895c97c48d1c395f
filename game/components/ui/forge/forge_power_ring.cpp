/*
 * Turns a forging's offering into a strength and draws it as a ring of runes with an arc along it.
 * `ForgePower::of` reads the offered materials and the cost once into plain values; the line, the
 * arc's length and each rune's light are all derived from those. The gear group says how many
 * runes count, and the fill applies to the last of them alone. The ring's painter works from its
 * own copy of the strength, so it does not depend on the caller's.
 */
#include "components/ui/forge/forge_power_ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "sim/items/gear_tiers.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;
using engine::gfx::Paint;

ForgePower ForgePower::of(const ForgeCraftClass& c, const InsertionOrderedMap<int64_t, int64_t>& offered,
                          const ForgeCost& need) {
  ForgePower p;
  p.minerals = int64_t(ForgeCrucibleCraft::mineralsOf(offered).size());
  p.gearGroup = ForgeCrucibleCraft::groupFor(c, offered);
  double fill = 1;
  bool any = false;
  for (const auto& [id, n] : need.items()) {
    // A material of which nothing is needed must not count, and skipping it also avoids a division
    // by zero.
    if (n <= 0) continue;
    any = true;
    const int64_t* have = offered.find(id);
    // The scarcest material decides. If 10 and 4 are needed and 5 and 4 are offered, the shares
    // are 0.5 and 1, so the fill is 0.5. A surplus is capped at 1 and cannot make up for another
    // material.
    fill = std::min(fill, std::clamp(double(have ? *have : 0) / double(n), 0.0, 1.0));
  }
  // A cost that needs nothing gives 0, not the starting value of 1.
  p.fill = any ? fill : 0;
  p.category = c.category;
  return p;
}

std::string forgeTierMaterial(ForgeCraftCategory category, int64_t gearGroup) {
  const int64_t tier = items::GearTiers::tierOfGroup(gearGroup);
  return L10n::render(std::string(category == ForgeCraftCategory::weapon ? weapon_upgrade::materialLabel(tier)
                                                                         : weapon_upgrade::armorMaterialLabel(tier)));
}

std::string ForgePower::line() const {
  // The checks run from the most specific cause to the general one: a group of 0 is reported as a
  // mismatch only once exactly one mineral is known to be offered.
  if (minerals == 0) return L10n::render("The flame needs a tier mineral.");
  if (minerals > 1) return L10n::render("These minerals are of different tiers.");
  if (gearGroup == 0) return L10n::render("This mineral does not forge this gear.");
  return forgeTierMaterial(category, gearGroup) +
         L10n::render(fill >= 1.0 ? " tier. The runes burn steady." : " tier. The flame needs more material to shape it.");
}

double ForgePower::progress() const {
  const int64_t n = std::clamp<int64_t>(gearGroup, 0, 8);
  // Group 5 with a fill of 0.5 gives 4 + 0.5 = 4.5. A fill without a group counts for nothing.
  return n == 0 ? 0 : double(n - 1) + fill;
}

double ForgePower::litShare(int i) const {
  const int64_t n = std::clamp<int64_t>(gearGroup, 0, 8);
  // For group 3 with a fill of 0.5, runes 0 and 1 give 1, rune 2 gives 0.5 and the rest 0. With
  // group 0 no rune from 0 up matches.
  if (i < n - 1) return 1;
  if (i == n - 1) return fill;
  return 0;
}

Color ForgePowerRing::stepColor(int64_t gearGroup) {
  static constexpr uint32_t kBands[] = {0xFFFF8A3D, 0xFFFFD98A, 0xFF9FD8FF, 0xFFC79BFF};
  // The clamp lets group 0 take the first colour. The table has four entries, so `band` has to
  // stay within 1 to 4.
  return Color(kBands[size_t(ForgeCrafting::band(std::clamp<int64_t>(gearGroup, 1, 8)) - 1)]);
}

namespace {

// A diamond centred on x, y, reaching `k` up and down and 0.72 * `k` to each side.
engine::gfx::Path rune(double x, double y, double k) {
  engine::gfx::Path p;
  p.moveTo(x, y - k);
  p.lineTo(x + 0.72 * k, y);
  p.lineTo(x, y + k);
  p.lineTo(x - 0.72 * k, y);
  p.close();
  return p;
}

void paintRing(engine::gfx::Canvas& canvas, Size size, const ForgePower& power) {
  constexpr double kPulse = 0.5;  // the flame's mid-breath, held still
  constexpr double kTau = 2 * std::numbers::pi;
  const Offset c{size.width / 2, size.height / 2};
  const double m = std::min(size.width, size.height);
  // At size 104 a rune's half height is 7.8 and the radius 41.2. A fully lit rune grows by 6 % to
  // about 8.3, so its tip ends near 49.5, inside the half size of 52.
  const double r = 0.075 * m, radius = m / 2 - r - 3;
  canvas.drawCircle(c, radius, Paint::stroke(Color(0xFF4A3828).withOpacity(0.7), 1.0));
  const double a = power.progress();
  if (a > 0) {
    Paint arc = Paint::stroke(ForgePowerRing::stepColor(power.gearGroup).withOpacity(0.55 + 0.25 * kPulse), 2.0);
    arc.strokeCap = engine::gfx::StrokeCap::round;
    // The sweep starts at the top and covers an eighth of the circle per unit of progress: 2.5
    // gives 112.5 degrees, halfway between runes 2 and 3.
    canvas.drawArc(Rect{c.x - radius, c.y - radius, c.x + radius, c.y + radius}, -kTau / 4, a * kTau / 8, false,
                   arc);
  }
  for (int i = 0; i < 8; ++i) {
    const double angle = i * kTau / 8 - kTau / 4;
    const double x = c.x + radius * std::cos(angle), y = c.y + radius * std::sin(angle);
    // Each rune has the colour of its own group, while the arc takes that of the offered one.
    const Color color = ForgePowerRing::stepColor(i + 1);
    const double lit = power.litShare(i);
    const engine::gfx::Path shape = rune(x, y, (1 + 0.12 * lit * kPulse) * r);
    if (lit > 0) {
      // The blurred glow is painted first, so the sharp rune covers its middle.
      Paint glow = Paint::fill(color.withOpacity(0.5 * lit));
      glow.maskFilter = engine::gfx::MaskFilter::blur(r);
      canvas.drawPath(shape, glow);
    }
    canvas.drawPath(shape, Paint::fill(Color::lerp(Color(0xFF120D0A), color, lit)));
    canvas.drawPath(shape, Paint::stroke(Color::lerp(Color(0xFF4A3828), Color(0xFFFFFFFF), 0.6 * lit), 1.0));
  }
}

}  // namespace

V ForgePowerRing::view(const ForgePower& power, double size, V child) {
  // At size 104 the inset is about 28 on each side, which leaves the child about 48.
  const double inset = 0.27 * size;
  const int64_t tier = std::clamp<int64_t>(power.gearGroup, 0, 8);
  return semantics(L10n::render("Forge strength"), std::to_string(tier) + L10n::render(" of ") + "8",
                   sizedBox(size, size,
                            customPaint([power](engine::gfx::Canvas& canvas, Size s) { paintRing(canvas, s, power); },
                                        Size{size, size}, padding(EdgeInsets::all(inset), std::move(child)))));
}

}  // namespace vorthune
