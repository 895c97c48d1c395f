/*
 * Shows the fire of a running forging, with its progress tied to the moment it was kindled. One
 * clock going from 0 to 1 over the forging's length drives it all: the painter reads it on each
 * repaint, and the state's listener reads it to decide whether the caption or the icon must be
 * rebuilt. The clock starts from the share of time already gone, so a view created midway joins at
 * the right point. It belongs to the state, and the painter only borrows it.
 */
#include "components/ui/forge/forge_forging_effect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "l10n/l10n.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Shader;

// 10 sparks at the start, 27 halfway and 44 at the end.
size_t ForgeForgingEffect::sparkCount(double t) { return size_t(std::lround(10 + 34 * std::clamp(t, 0.0, 1.0))); }

// Stays 0 up to 0.9, then climbs to 0.4 at the end; 0.95 gives 0.2. Progress beyond 1 is held at
// 0.4.
double ForgeForgingEffect::flashOpacity(double t) { return t > 0.9 ? (std::min(t, 1.0) - 0.9) * 4 : 0; }

namespace {

constexpr double kFireTau = 2 * std::numbers::pi;
const Color kFireDark(0xFF120D0A), kFireRed(0xFFB8431B), kFireEmber(0xFF3A1E10), kFireFlame(0xFFFF8A3D), kFireAnswer(0xFFFFD98A),
    kFireWhite(0xFFFFFFFF);

// The part above the floor, so the result is in 0..1 for negative input too: -0.25 gives 0.75.
double frac(double x) { return x - std::floor(x); }

// One closed flame with its foot centred on x, b wide and d high; y grows downwards, so the tip is
// at y - d. The tip sways by up to a quarter of b, and x in the phase keeps neighbours from
// swaying in step.
void tongue(engine::gfx::Path& p, double x, double y, double b, double d, double s) {
  const double v = std::sin(5 * s + 0.05 * x);
  p.moveTo(x - b / 2, y);
  p.quadraticBezierTo(x - 0.55 * b, y - 0.45 * d, x + 0.25 * v * b, y - d);
  p.quadraticBezierTo(x + 0.55 * b, y - 0.45 * d, x + b / 2, y);
  p.close();
}

void flames(engine::gfx::Canvas& canvas, Size size, Color color, double k, double t, double s) {
  const double w = size.width, h = size.height;
  engine::gfx::Path p;
  // Nine tongues stand w / 8 apart, the outer two centred on the side edges so that no gap shows
  // there, with their feet 4 below the box. Halfway through, at k = 1, a tongue's height is 0.56
  // of the box times a flicker between 0.44 and 1. They share one path, so a translucent colour is
  // laid down in a single fill.
  for (int i = 0; i <= 8; ++i)
    tongue(p, i * w / 8, h + 4, 1.7 * (w / 8) * k, (0.22 + 0.68 * t) * h * (0.72 + 0.28 * std::sin(1.9 * i + 7 * s)) * k,
           s);
  Paint paint = Paint::fill(color);
  paint.maskFilter = engine::gfx::MaskFilter::blur(6);
  canvas.drawPath(p, paint);
}

// The scene at progress t, s seconds into the forging. Sparks come from
// their number and the time alone: nothing is kept between frames.
void paintFire(engine::gfx::Canvas& canvas, Size size, double t, double s) {
  const double w = size.width, h = size.height;
  const Offset c{w / 2, h / 2};
  const Rect all{0, 0, w, h};
  // The clip keeps the flames' feet, the sparks and the flash inside the rounded box. The restore
  // at the end must match this save, or the clip would stay on for whatever is drawn next.
  canvas.save();
  canvas.clipRRect(engine::gfx::RRect::fromRectXY(all, 4, 4));
  Paint bg;
  bg.shader = Shader::radialGradient(Offset{c.x, c.y + 1.1 * h / 2}, 1.2 * std::min(w, h),
                                     {Color::lerp(kFireDark, kFireRed, 0.35 + 0.6 * t), Color::lerp(kFireDark, kFireEmber, 0.4 + 0.5 * t),
                                      kFireDark},
                                     {0, 0.5, 1});
  canvas.drawRect(all, bg);
  // Painted from back to front: each layer is smaller and paler than the one before, so a changed
  // order would bury the bright core under the red.
  flames(canvas, size, kFireRed.withOpacity(0.75), 1, t, s);
  flames(canvas, size, kFireFlame.withOpacity(0.7), 0.74, t, s);
  flames(canvas, size, Color::lerp(kFireAnswer, kFireWhite, t).withOpacity(0.75), 0.46, t, s);
  const size_t sparks = ForgeForgingEffect::sparkCount(t);
  for (size_t n = 0; n < sparks; ++n) {
    const double i = double(n);
    // A spark's age runs from 0 to 1 and starts over, at 0.3 to 0.9 rounds a second depending on
    // its number. Spark 1 at 2 seconds: 0.522 x 2 + 0.13 = 1.174, so its age is 0.174. Opacity
    // falls to 0 as the age nears 1, which hides the jump back to the bottom.
    const double e = frac((frac(0.37 * i) * 0.6 + 0.3) * s + frac(0.13 * i));
    const Offset at{frac(0.618 * i) * w + 9 * std::sin(7 * e + i), h - e * h * (0.55 + 0.45 * t)};
    canvas.drawCircle(at, 1 + 1.4 * frac(0.71 * i),
                      Paint::fill(Color::lerp(kFireAnswer, kFireFlame, e).withOpacity((1 - e) * (0.45 + 0.55 * t))));
  }
  Paint core;
  core.shader = Shader::radialGradient(c, 48,
                                       {kFireAnswer.withOpacity(0.2 + 0.5 * t), kFireFlame.withOpacity(0.12 + 0.2 * t),
                                        Color(0x00000000)},
                                       {0, 0.6, 1});
  canvas.drawCircle(c, 48, core);
  canvas.drawCircle(c, 38, Paint::stroke(kFireDark.withOpacity(0.6), 1.0));
  // The progress ring starts at the top, a quarter turn before angle 0, and runs clockwise, so
  // 0.25 ends at the right. A wide blurred stroke lies under the crisp one.
  if (t > 0) {
    const Color q = Color::lerp(kFireFlame, kFireWhite, t);
    const Rect ring{c.x - 38, c.y - 38, c.x + 38, c.y + 38};
    Paint glow = Paint::stroke(q.withOpacity(0.45), 7.0);
    glow.strokeCap = engine::gfx::StrokeCap::round;
    glow.maskFilter = engine::gfx::MaskFilter::blur(5);
    canvas.drawArc(ring, -kFireTau / 4, kFireTau * t, false, glow);
    Paint crisp = Paint::stroke(q, 2.5);
    crisp.strokeCap = engine::gfx::StrokeCap::round;
    canvas.drawArc(ring, -kFireTau / 4, kFireTau * t, false, crisp);
  }
  Paint head = Paint::fill(kFireWhite);
  head.maskFilter = engine::gfx::MaskFilter::blur(3);
  // Uses the same angle and radius as the end of the arc, so the bright head stays on its tip; at
  // progress 0 it waits at the top.
  canvas.drawCircle(Offset{c.x + 38 * std::cos(kFireTau * t - kFireTau / 4), c.y + 38 * std::sin(kFireTau * t - kFireTau / 4)},
                    4 + 1.5 * std::sin(12 * s), head);
  if (const double flash = ForgeForgingEffect::flashOpacity(t); flash > 0) canvas.drawRect(all, Paint::fill(kFireAnswer.withOpacity(flash)));
  canvas.restore();
}

class FirePainter : public CustomPainter {
 public:
  FirePainter(const AnimationController* clock, double length) : _clock(clock), _length(length) {}
  void paint(engine::gfx::Canvas& canvas, Size size) override {
    const double t = std::clamp(_clock->value(), 0.0, 1.0);
    // Seconds are derived from progress instead of a second clock: halfway through a 6 second
    // forging the scene is at 3 seconds, also for a view that joined late.
    paintFire(canvas, size, t, t * _length);
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const FirePainter*>(&old);
    // Progress needs no check here because the clock is set as the painter's repaint source.
    return !o || o->_clock != _clock;
  }

 private:
  const AnimationController* _clock;
  double _length;
};

class ForgingScene : public StatefulView {
 public:
  ForgingScene(engine::Duration at, engine::Duration length, V c) : kindledAt(at), length(length), child(std::move(c)) {}
  engine::Duration kindledAt, length;
  V child;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ForgingSceneState : public ViewState<ForgingScene> {
 public:
  void initState() override {
    // The clock must exist before the painter, which keeps its pointer. It is started before the
    // listener is added, so nothing it announces while starting can call setState.
    _clock = std::make_unique<AnimationController>(view().length);
    _painter = std::make_shared<FirePainter>(_clock.get(), seconds(view().length));
    _painter->repaint = _clock.get();
    start();
    // Only the caption's stage and the icon's opacity need a new build.
    _listener = _clock->addListener([this] {
      const double t = _clock->value();
      const char* stage = forgingStageCaption(t);
      const int shade = int(std::lround(ForgeForgingEffect::childOpacity(t) * 20));
      // Opacity is compared in steps of a twentieth, so 0.52 and 0.51 are both step 10 and cause
      // no rebuild. The captions are compared as pointers.
      if (stage != _stage || shade != _shade) setState();
    });
  }
  void didUpdateView(const ForgingScene& old) override {
    // An ordinary rebuild leaves the clock running; only a different kindling time sets it anew.
    if (old.kindledAt != view().kindledAt) start();
  }
  void dispose() override {
    _clock->removeListener(_listener);
    _clock->dispose();
  }
  V build(BuildContext&) override {
    const double t = _clock->value();
    // Remembers what this build shows, which the listener compares with on each tick. The rounded
    // shade, not the exact opacity, is what gets drawn.
    _stage = forgingStageCaption(t);
    _shade = int(std::lround(ForgeForgingEffect::childOpacity(t) * 20));
    V scene = stack({positionedFill(make<CustomPaint>(_painter, Size{})),
                     center(opacity(_shade / 20.0, sizedBox(52, 52, view().child)))},
                    {Alignment::topLeft(), StackFit::expand});
    // The repaint boundary keeps the fire's frame-by-frame repainting away from the caption.
    return keyed("holy-forge-forging-effect",
                 column({sizedBox(NAN, ForgeForgingEffect::kHeight, repaintBoundary(std::move(scene))), sizedBox(0, 8),
                         center(keyed("holy-forge-forging-stage",
                                      gameUiText(L10n::render(_stage), false,
                                                 gameTextStyle(13, 600, Color(0xFFEDE3D0)))))},
                        {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
  }

 private:
  static double seconds(engine::Duration d) { return double(d.count()) / double(engine::milliseconds(1000).count()); }
  void start() {
    const double length = double(view().length.count());
    // Kindled 2 seconds ago with a length of 8 starts at 0.25. A kindling time in the future
    // starts at 0, and a length of 0 or less counts as finished, which also avoids dividing by
    // zero.
    const double from =
        length > 0 ? std::clamp(double((engine::Executor::current().now() - view().kindledAt).count()) / length, 0.0, 1.0)
                   : 1.0;
    _clock->forward(from);
  }
  std::unique_ptr<AnimationController> _clock;
  std::shared_ptr<FirePainter> _painter;
  ListenerId _listener = 0;
  const char* _stage = nullptr;
  int _shade = -1;
};

std::unique_ptr<ViewStateBase> ForgingScene::createState() const { return std::make_unique<ForgingSceneState>(); }

}  // namespace

V ForgeForgingEffect::view(engine::Duration kindledAt, engine::Duration length, V child) {
  return make<ForgingScene>(kindledAt, length, std::move(child));
}

}  // namespace vorthune
