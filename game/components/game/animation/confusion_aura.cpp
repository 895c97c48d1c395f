/*
 * Paints the aura of a confused creature from plain canvas shapes whenever no glow is drawing it.
 * The base class owns age, duration and removal, and its update calls back here for the status
 * test, the head box and the star motion. Rendering turns age and duration into one fade that dims
 * every part of the picture.
 */
#include "components/game/animation/confusion_aura.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/animation/status_marks.h"
#include "components/game/animation/fx_kit.h"
#include "components/game/sfx/glow_palette.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
#include "platform/gfx/text.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::PaintingStyle;
using engine::gfx::Path;

ConfusionAuraEffect::ConfusionAuraEffect(std::shared_ptr<Creature> creature, double seconds)
    : CreatureAuraEffect(creature, creature ? headBox(*creature) : Vector2{},
                         {OrbitAuraStyle::confusionHelix, fx_priority::confusionAura, 0.12}, seconds) {
  // Seeding from the creature's identity ties the star layout to the creature; the order of the
  // draws below is part of that layout.
  Rng u((creature ? fxCreatureIdentity(*creature) : 0) ^ 0xC07Fu);
  for (auto& s : _stars) {
    s.angle = 2 * M_PI * u.nextDouble();
    s.radius = 5.5 + 4.5 * u.nextDouble();
    s.speed = 1.6 + 2.2 * u.nextDouble();
    s.size = 1.6 + 1.2 * u.nextDouble();
    s.hue = u.nextDouble();
  }
}

Vector2 ConfusionAuraEffect::headBox(const Creature& c) {
  Vector2 p = c.position;
  if (c.anchorBottomRight()) p.x -= c.visualWidthOverhang();
  p.y -= c.visualOverhang();
  return p;
}

// Half way through the tail, at t = 0.91, this gives 1 - 0.09 / 0.18 = 0.5.
double ConfusionAuraEffect::fadeAt(double t) { return t <= 0.82 ? 1 : 1 - (t - 0.82) / 0.18; }

std::shared_ptr<ConfusionAuraEffect> ConfusionAuraEffect::runningOn(const Creature& c) {
  // The unchecked cast relies on confusionHelix being registered by this class alone.
  return std::static_pointer_cast<ConfusionAuraEffect>(running(c, OrbitAuraStyle::confusionHelix));
}

bool ConfusionAuraEffect::statusHolds(const Creature& c) const { return c.isConfused(); }

void ConfusionAuraEffect::animate(double dt) {
  // Angles accumulate instead of following _age, so an extended aura, whose age returns to 0,
  // keeps its stars in place while the spiral starts over.
  for (auto& s : _stars) s.angle += s.speed * dt;
}

void ConfusionAuraEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double t = std::clamp(_age / duration(), 0.0, 1.0);
  const double k = fadeAt(t);
  static Paint fill, line = Paint::stroke(Color(0), 0.9);
  static Path path;
  fill.style = PaintingStyle::fill;
  fill.color = Color(0xFFFFDC5A).withAlpha(fxByte(38 * k));
  canvas.drawCircle({8, 3.52}, 5.44, fill);

  path.reset();
  // Seventeen points sweep 0.8 of a turn while the radius grows from 3 to 11.8; the factor 0.55
  // flattens the curve into a tilted ring.
  for (int i = 0; i <= 16; ++i) {
    const double a = i / 16.0 * 1.6 * M_PI + 3.2 * _age, r = 3 + 0.55 * i;
    const double x = 8 + std::cos(a) * r, y = 3.52 + std::sin(a) * r * 0.55;
    if (i == 0) path.moveTo(x, y);
    else path.lineTo(x, y);
  }
  line.strokeCap = engine::gfx::StrokeCap::round;
  line.color = Color(0xFFFFC440).withAlpha(fxByte(120 * k));
  canvas.drawPath(path, line);

  for (const auto& s : _stars) {
    const double cx = 8 + std::cos(s.angle) * s.radius, cy = 3.52 + std::sin(s.angle) * s.radius * 0.45;
    path.reset();
    for (int j = 0; j < 5; ++j) {
      // Starts at the top point; each outer corner is followed by an inner one 36 degrees on, at
      // 0.42 of the size.
      const double a = j * 2 * M_PI / 5 - M_PI / 2;
      const double ox = cx + std::cos(a) * s.size, oy = cy + std::sin(a) * s.size;
      if (j == 0) path.moveTo(ox, oy);
      else path.lineTo(ox, oy);
      path.lineTo(cx + std::cos(a + M_PI / 5) * 0.42 * s.size, cy + std::sin(a + M_PI / 5) * 0.42 * s.size);
    }
    path.close();
    fill.color = Color(glow_palette::lerpArgb(0xFFFFF2A8, 0xFFFFB84D, s.hue)).withOpacity(0.92 * k);
    canvas.drawPath(path, fill);
    fill.color = Color(0xFFFFFFF0).withAlpha(fxByte(200 * k));
    canvas.drawCircle({cx, cy}, 0.22 * s.size, fill);
  }

  if (k > 0.2) {
    if (!_question) {
      engine::gfx::TextStyle style;
      style.fontFamilies = {"Ancient"};
      style.fontSize = 5.5;
      style.fontWeight = 700;
      style.color = Color(0xFFFFF0AA);
      _question.emplace("?", style);
      _question->layout();
    }
    const int a = fxByte((0.5 + 0.5 * std::sin(9 * _age)) * 180 * k);
    // The cached layout has a fixed colour, so the blink comes from the layer's alpha: 0 to 180 at
    // full fade.
    canvas.saveLayer(std::nullopt, Paint::fill(Color::white().withAlpha(a)));
    _question->paint(canvas, {12, -3.48});
    canvas.restore();
  }
}

}  // namespace vorthune
