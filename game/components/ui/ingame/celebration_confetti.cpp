/*
 * Animates a looping confetti show made of falling rain pieces and a burst thrown up from the
 * upper middle. Layout gives the show its size and fills it, a ticker advances the pieces, and a
 * tick that moved them triggers a repaint. The painter then asks for the damaged boxes and paints.
 * The damage step compares the pieces with the boxes recorded by the last paint, so it must run
 * before the next paint overwrites them. Spent pieces are relaunched in place, which keeps their
 * number and indices steady between fills.
 */
#include "components/ui/ingame/celebration_confetti.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>

#include "core/rng.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scheduler.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// Plain RGB values; launch() adds the opaque alpha bits before it applies a random opacity.
constexpr uint32_t kConfettiPalette[] = {0xF2D48A, 0xD4A84B, 0xE8B15A, 0xE07A3D, 0xC45C5C,
                                         0xEDE3D0, 0x7DCEA0, 0x6CB4D4, 0xE8E4FF};
constexpr double kConfettiPi = 3.14159265358979323846;

}  // namespace

// Draws a new piece from `u`, which is expected to return values from 0 to 1. Each call takes the
// next random number, so adding or moving a call changes the pieces that a given seed produces.
CelebrationConfettiPiece CelebrationConfettiPiece::launch(Size area, CelebrationConfettiKind kind,
                                                          const ConfettiRandom& u, double delay,
                                                          bool startWithinCanvas) {
  CelebrationConfettiPiece p;
  p.kind = kind;
  // With nine colours a draw of 0.5 gives 4.5 and picks index 4. The min covers a draw of exactly
  // 1, which would give 9, one past the end.
  const size_t pick = std::min<size_t>(size_t(u() * std::size(kConfettiPalette)), std::size(kConfettiPalette) - 1);
  p.color = Color(0xFF000000 | kConfettiPalette[pick]).withOpacity(0.8 + 0.2 * u());
  // About three in four pieces are strips, 7 to 16 px wide. The rest are 5 to 10 px wide, and half
  // of those become circles, which use the width as diameter and ignore the height.
  const bool strip = u() > 0.25;
  p.width = strip ? 7 + 9 * u() : 5 + 5 * u();
  p.height = 3 + 2.5 * u();
  p.spin = (u() - 0.5) * 9;
  p.phase = u() * 2 * kConfettiPi;
  p.isCircle = strip ? false : u() < 0.5;
  p.rotation = u() * kConfettiPi;
  const double w = area.width, h = area.height;
  if (kind == CelebrationConfettiKind::rain) {
    p.x = u() * w;
    // Pieces that start outside begin 16 to 72 px above the top edge. The largest reaches about
    // 10.5 px from its centre, so none pops into view.
    p.y = startWithinCanvas ? u() * h : -16 - 56 * u();
    p.vx = (u() - 0.5) * 36;
    p.vy = 80 + 170 * u();
    // An age of 1 is past the fade-in, so pieces that start on the canvas are visible from the
    // first frame.
    p.age = startWithinCanvas ? 1.0 : 0;
  } else {
    // The angle spans 85.5 degrees to either side of straight up; y grows downward, so a draw of
    // 0.5 gives minus a quarter turn, which is up.
    const double theta = (u() - 0.5) * 0.95 * kConfettiPi - kConfettiPi / 2;
    const double speed = 420 + 560 * u();
    p.x = 0.5 * w + (u() - 0.5) * 28;
    p.y = 0.36 * h + (u() - 0.5) * 12;
    p.vx = speed * std::cos(theta);
    p.vy = speed * std::sin(theta);
    p.age = 0;
  }
  p.delay = delay;
  return p;
}

void CelebrationConfettiPiece::advance(Size area, const ConfettiRandom& u, double dt) {
  if (delay > 0) {
    // The frame that uses up the delay does not move the piece; what is left of dt is dropped.
    delay = std::max(0.0, delay - dt);
    return;
  }
  const bool rain = kind == CelebrationConfettiKind::rain;
  age += dt;
  vy += (rain ? 220 : 1280) * dt;
  // The sway is added to the position and not to vx, so it never builds up speed. It carries a
  // piece about 8 px to either side, and the random phase keeps pieces from swaying in step.
  x += vx * dt + std::sin(3.1 * age + phase) * 26 * dt;
  y += vy * dt;
  rotation += spin * dt;
  // The margins are wider than a piece's reach, so it is out of sight before it is relaunched.
  // There is no limit at the top, because a burst piece thrown above the edge falls back.
  const bool spent = y > area.height + 28 || x < -48 || x > area.width + 48 || (!rain && age > 4.2);
  if (spent) {
    const double again = rain ? u() * 0.12 : u() * 0.28;
    *this = launch(area, kind, u, again, false);
    age = 0;
  }
}

// Fades a piece in over its first 0.08 seconds: at age 0.04 a colour of opacity 0.9 is painted at
// 0.45.
double CelebrationConfettiPiece::paintAlpha() const {
  return color.opacity() * std::clamp(age / 0.08, 0.0, 1.0);
}

void CelebrationConfettiShow::fill(Size area) {
  _pieces.clear();
  _pieces.reserve(CelebrationConfettiPiece::kRainPieces + CelebrationConfettiPiece::kBurstPieces);
  for (int i = 0; i < CelebrationConfettiPiece::kRainPieces; ++i)
    _pieces.push_back(CelebrationConfettiPiece::launch(area, CelebrationConfettiKind::rain, _random, 0, true));
  for (int i = 0; i < CelebrationConfettiPiece::kBurstPieces; ++i)
    _pieces.push_back(CelebrationConfettiPiece::launch(area, CelebrationConfettiKind::burst, _random, 0.7 * _random()));
  ++_fills;
}

// Refills when the width changes by more than a pixel, so 800 to 802 starts over while a change of
// height alone keeps the pieces. Unbounded or empty areas are refused, and the view then shows
// nothing.
bool CelebrationConfettiShow::layout(Size area) {
  const bool usable = std::isfinite(area.width) && std::isfinite(area.height) && area.width > 0 && area.height > 0;
  if (!usable) return false;
  if (_pieces.empty() || std::abs(area.width - _size.width) > 1) fill(area);
  _size = area;
  return true;
}

bool CelebrationConfettiShow::onTick(double elapsed) {
  const std::optional<double> previous = _previous;
  // Stored before the early returns, so a skipped tick is not added to the next step.
  _previous = elapsed;
  if (!previous) return false;
  if (_size.width <= 0 || _size.height <= 0 || _pieces.empty()) return false;
  const double dt = elapsed - *previous;
  // After a stall the pieces freeze for a frame instead of jumping.
  if (dt <= 0 || dt > 0.1) return false;
  for (auto& p : _pieces) p.advance(_size, _random, dt);
  return true;
}

Rect CelebrationConfettiShow::paintBounds(const CelebrationConfettiPiece& p) {
  // Any rotation stays within half the diagonal; two more pixels hold the
  // smoothed edge.
  const double r = (p.isCircle ? p.width / 2 : 0.5 * std::hypot(p.width, p.height)) + 2;
  return Rect{p.x - r, p.y - r, p.x + r, p.y + r};
}

namespace {

// Shared by damage() and paint(), so both agree on which pieces are visible.
bool confettiShown(const CelebrationConfettiPiece& p) { return p.delay <= 0 && p.paintAlpha() > 0; }

}  // namespace

namespace {

double confettiArea(const Rect& r) { return r.isEmpty() ? 0 : r.width() * r.height(); }

// A place on a Z-order curve of 32 px cells, so that boxes near each other
// on screen sit near each other in the list.
uint32_t confettiOrder(const Rect& r) {
  const Offset c = r.center();
  auto spread = [](uint32_t v) {
    v &= 0x3FF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    return (v | (v << 1)) & 0x55555555;
  };
  // Clamping comes before the cast because converting a negative double to unsigned is undefined.
  // A centre at (100, 40) is cell (3, 1); interleaving the bits of 3 and 1 gives order 7.
  const auto cell = [](double v) { return uint32_t(std::clamp(v / 32, 0.0, 1023.0)); };
  return spread(cell(c.x)) | (spread(cell(c.y)) << 1);
}

}  // namespace

// Appends the areas to repaint: where each piece was last painted and where it will be now.
// `_boxes` is a member so that its storage is reused from frame to frame.
void CelebrationConfettiShow::damage(std::vector<Rect>& out) const {
  _boxes.clear();
  _boxes.reserve(2 * _pieces.size());
  auto add = [&](const Rect& r) {
    if (!r.isEmpty()) _boxes.push_back({confettiOrder(r), r});
  };
  for (size_t i = 0; i < _pieces.size(); ++i) {
    const Rect was = i < _painted.size() ? _painted[i] : Rect{};
    const Rect now = confettiShown(_pieces[i]) ? paintBounds(_pieces[i]) : Rect{};
    if (was.isEmpty() || now.isEmpty()) {
      add(was);
      add(now);
      continue;
    }
    // A piece that moved a little is one box; one relaunched far away is two.
    const Rect both = was.expandToInclude(now);
    // Two 10 by 10 boxes shifted by 5 px join into 150, under the limit of 400, and stay one box.
    // At 100 px apart the join would be 1100, so they stay two.
    if (confettiArea(both) <= 2 * (confettiArea(was) + confettiArea(now))) {
      add(both);
    } else {
      add(was);
      add(now);
    }
  }
  // Pieces painted before a refill are no longer in the list.
  for (size_t i = _pieces.size(); i < _painted.size(); ++i) add(_painted[i]);
  // The merging below looks at list neighbours only, so the sort is what makes those neighbours
  // close on screen.
  std::sort(_boxes.begin(), _boxes.end(), [](const DamageBox& a, const DamageBox& b) { return a.order < b.order; });
  // Merge the neighbouring pair that adds the least area until few are left.
  while (_boxes.size() > kDamageBoxes) {
    size_t best = 0;
    double bestCost = 0;
    for (size_t i = 0; i + 1 < _boxes.size(); ++i) {
      const Rect& a = _boxes[i].rect;
      const Rect& b = _boxes[i + 1].rect;
      // The cost is negative when the boxes overlap enough, so such pairs are merged first.
      const double cost = confettiArea(a.expandToInclude(b)) - confettiArea(a) - confettiArea(b);
      if (i == 0 || cost < bestCost) {
        best = i;
        bestCost = cost;
      }
    }
    // The merged box keeps the order of its first half, so the list needs no new sort.
    // kDamageBoxes must be at least 1, since a single box has no neighbour to merge with.
    _boxes[best].rect = _boxes[best].rect.expandToInclude(_boxes[best + 1].rect);
    _boxes.erase(_boxes.begin() + std::ptrdiff_t(best) + 1);
  }
  for (const DamageBox& b : _boxes) out.push_back(b.rect);
}

void CelebrationConfettiShow::paint(engine::gfx::Canvas& canvas) const {
  _paint.style = engine::gfx::PaintingStyle::fill;
  _paint.antiAlias = true;
  // Clearing every entry first leaves an empty box for hidden pieces, which damage() reads as not
  // painted.
  _painted.assign(_pieces.size(), Rect{});
  for (size_t i = 0; i < _pieces.size(); ++i) {
    const auto& p = _pieces[i];
    if (!confettiShown(p)) continue;
    const double a = p.paintAlpha();
    _painted[i] = paintBounds(p);
    _paint.color = p.color.withOpacity(a);
    canvas.save();
    // Moving the origin to the piece before rotating makes it spin around its own centre.
    canvas.translate(p.x, p.y);
    canvas.rotate(p.rotation);
    if (p.isCircle)
      canvas.drawCircle({0, 0}, p.width / 2, _paint);
    else
      canvas.drawRRect(engine::gfx::RRect::fromRectXY(Rect{-p.width / 2, -p.height / 2, p.width / 2, p.height / 2}, 1.2, 1.2),
                       _paint);
    canvas.restore();
  }
}

namespace {

class ConfettiPainter : public CustomPainter {
 public:
  explicit ConfettiPainter(const CelebrationConfettiShow* s) : show(s) {}
  const CelebrationConfettiShow* show;
  void paint(engine::gfx::Canvas& canvas, Size) override { show->paint(canvas); }
  // Repaints come from the `repaint` notifier that the ticker fires, not from comparing painters.
  bool shouldRepaint(const CustomPainter&) const override { return false; }
  void damage(Size, std::vector<Rect>& out) const override { show->damage(out); }
};

class ConfettiView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ConfettiViewState : public ViewState<ConfettiView> {
 public:
  void initState() override {
    const auto seed = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
    _rng = std::make_shared<Rng>(seed);
    // A local copy lets the lambda share ownership of the generator instead of capturing this
    // object.
    auto rng = _rng;
    _show = std::make_unique<CelebrationConfettiShow>([rng] { return rng->nextDouble(); });
    _painter = std::make_shared<ConfettiPainter>(_show.get());
    _painter->repaint = &_repaint;
    _ticker = std::make_unique<Ticker>([this](engine::Duration elapsed) {
      if (_show->onTick(std::chrono::duration<double>(elapsed).count())) _repaint.notifyListeners();
    });
    _ticker->start();
  }
  // Destroying the ticker ends the callbacks, which use the show and the notifier through this
  // object.
  void dispose() override { _ticker.reset(); }
  V build(BuildContext&) override {
    auto* scheduler = FrameScheduler::current();
    // With reduced motion layout() is not reached, so a show that was never filled has no pieces
    // and its ticks cause no repaint.
    if (scheduler && scheduler->reducedMotion) return emptyBox();
    return ignorePointer(layoutBuilder([this](BuildContext&, const Constraints& k) -> V {
      Size area = k.biggest();
      if (!_show->layout(area)) return emptyBox();
      // The pieces move over a still card and screen: a frame that moves
      // only them puts back what lies below and paints them and what is
      // above them, not the screen under them again.
      return keyed("celebration-confetti", backdropBoundary(make<CustomPaint>(_painter, area)));
    }));
  }

 private:
  std::shared_ptr<Rng> _rng;
  std::unique_ptr<CelebrationConfettiShow> _show;
  std::shared_ptr<ConfettiPainter> _painter;
  ChangeNotifier _repaint;
  std::unique_ptr<Ticker> _ticker;
};

std::unique_ptr<ViewStateBase> ConfettiView::createState() const { return std::make_unique<ConfettiViewState>(); }

}  // namespace

V celebrationConfetti() { return make<ConfettiView>(); }

// The confetti comes first in the stack, so it falls behind the child.
V celebrationConfettiLayer(V child) {
  return stack({positionedFill(celebrationConfetti()), positionedFill(std::move(child))},
               {Alignment::topLeft(), StackFit::expand});
}

}  // namespace vorthune
