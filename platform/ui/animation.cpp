/*
 * Moves a number between 0 and 1 over time and bends it through easing curves, for views that
 * animate to a new target. A run is set up by start(), which settles the previous run's future,
 * fixes the end points and time span, and starts the ticker; tick() then turns elapsed time into a
 * value and finish() settles the status and the future. Repeating runs share the ticker but take
 * their own branch in tick() and have no future. TweenState puts a controller behind a view: value
 * changes rebuild it, and a new target restarts the run from the number now shown.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/painting.h"

namespace engine::ui {

namespace curves {

double linear(double t) { return t; }

Curve cubic(double x1, double y1, double x2, double y2) {
  return [=](double t) {
    if (t <= 0) return 0.0;
    if (t >= 1) return 1.0;
    auto bez = [](double a, double b, double m) {
      return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
    };
    // Find the parameter whose x is t, then give its y.
    double lo = 0, hi = 1;
    // Bisection needs x to rise with the parameter, which holds while x1 and x2 lie in 0..1. Forty
    // halvings narrow the bracket to about 1e-12. The y values have no such limit: easeOutBack has
    // y2 = 1.275, so it passes 1 before it settles.
    for (int i = 0; i < 40; ++i) {
      double mid = (lo + hi) / 2;
      if (bez(x1, x2, mid) < t) lo = mid; else hi = mid;
    }
    return bez(y1, y2, (lo + hi) / 2);
  };
}

namespace {
// Built once at namespace scope, so the plain functions below can be passed as a Curve without
// making a new closure on each call.
const Curve kEaseIn = cubic(0.42, 0, 1, 1);
const Curve kEaseOut = cubic(0, 0, 0.58, 1);
const Curve kEaseInOut = cubic(0.42, 0, 0.58, 1);
const Curve kEaseOutCubic = cubic(0.215, 0.61, 0.355, 1);
const Curve kEaseOutBack = cubic(0.175, 0.885, 0.32, 1.275);
}  // namespace

double easeIn(double t) { return kEaseIn(t); }
double easeOut(double t) { return kEaseOut(t); }
double easeInOut(double t) { return kEaseInOut(t); }
double easeOutCubic(double t) { return kEaseOutCubic(t); }
double easeOutBack(double t) { return kEaseOutBack(t); }

double elasticOut(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // With s = 0.1 the sine starts at -1, which gives 0 at t = 0. The curve first meets 1 at t = 0.1
  // and swings to 1.25 at t = 0.2. At t = 1 the formula would still be about 0.001 too high, hence
  // the early return above.
  const double period = 0.4;
  double s = period / 4;
  return std::pow(2.0, -10 * t) * std::sin((t - s) * (2 * std::numbers::pi) / period) + 1;
}

}  // namespace curves

// The ticker callback captures this, so a controller must stay at one address. An initial value
// between the ends counts as dismissed.
AnimationController::AnimationController(Duration d, double initial)
    : duration(d), _value(std::clamp(initial, 0.0, 1.0)), _ticker([this](Duration e) { tick(e); }) {
  _status = _value >= 1 ? AnimationStatus::completed : AnimationStatus::dismissed;
}

AnimationController::~AnimationController() {
  _ticker.stop();
  _done.reset();  // an awaited animation that never ended is a broken promise
}

// Completes a pending future, unlike the destructor, so that whoever awaits the run can go on.
void AnimationController::dispose() {
  _ticker.stop();
  if (_done) {
    auto c = std::move(_done);
    c->complete();
  }
  ChangeNotifier::dispose();
}

// Ends any run, and completes its future, before the value jumps. Value listeners are told before
// status listeners, and a value strictly between the ends leaves the status as it was.
void AnimationController::setValue(double v) {
  stop();
  v = std::clamp(v, 0.0, 1.0);
  if (v != _value) {
    _value = v;
    notifyListeners();
  }
  setStatus(_value >= 1 ? AnimationStatus::completed : _value <= 0 ? AnimationStatus::dismissed : _status);
}

Future<void> AnimationController::forward(std::optional<double> from) {
  // The jump has its own notifications: forward(0) on a completed controller reports dismissed and
  // then forward.
  if (from) setValue(*from);
  _repeat = false;
  setStatus(AnimationStatus::forward);
  start(1, duration, {});
  // start() leaves no completer when there was nothing to animate, so the caller then gets a
  // future that is already complete.
  return _done ? _done->future() : Future<void>::value();
}

Future<void> AnimationController::reverse(std::optional<double> from) {
  if (from) setValue(*from);
  _repeat = false;
  setStatus(AnimationStatus::reverse);
  start(0, reverseDuration.value_or(duration), {});
  return _done ? _done->future() : Future<void>::value();
}

Future<void> AnimationController::animateTo(double target, std::optional<Duration> d, Curve curve) {
  _repeat = false;
  target = std::clamp(target, 0.0, 1.0);
  setStatus(target >= _value ? AnimationStatus::forward : AnimationStatus::reverse);
  start(target, d.value_or(duration), std::move(curve));
  return _done ? _done->future() : Future<void>::value();
}

void AnimationController::repeat(bool reverse, std::optional<Duration> period) {
  // The period replaces the duration for good, so later forward() calls use it too.
  if (period) duration = *period;
  // Target equals value, so start() ends at once without ticking. It also clears _repeat, which is
  // why the flag is set after it.
  start(_value, duration, {});  // settles any earlier run
  _repeat = true;
  _repeatReverse = reverse;
  // Phase 0..1 rises, 1..2 falls (when reversing).
  _repeatPhase = reverse && _value >= 1 ? 1 : (_value >= 1 ? 0 : _value);
  setStatus(_repeatPhase < 1 ? AnimationStatus::forward : AnimationStatus::reverse);
  _ticker.start();
}

void AnimationController::start(double target, Duration d, Curve curve) {
  _ticker.stop();
  _repeat = false;
  if (_done) {
    // Moved out first, so that code which runs on completion and comes back here finds _done
    // empty.
    auto c = std::move(_done);
    c->complete();
  }
  _from = _value;
  _to = target;
  _curve = std::move(curve);
  // A full run takes the duration; a part of it takes its share.
  double share = std::abs(_to - _from);
  // Without a curve, 0.25 to 1 over 400 ms takes 300 ms. With a curve the whole duration is used
  // whatever the distance. The span is fixed here, so a later change of duration does not touch
  // this run.
  _span = Duration(int64_t(double(d.count()) * (_curve ? 1.0 : share)));
  if (_span.count() <= 0 || _from == _to) {
    if (_value != _to) {
      _value = _to;
      notifyListeners();
    }
    finish();
    return;
  }
  _done = std::make_unique<Completer<void>>();
  _ticker.start();
}

void AnimationController::tick(Duration elapsed) {
  if (_repeat) {
    // Repeats read the duration on every tick, and the floor of 1 avoids dividing by zero.
    double d = double(std::max<int64_t>(1, duration.count()));
    double p = _repeatPhase + double(elapsed.count()) / d;
    double v;
    if (_repeatReverse) {
      // The cycle is two durations long: from phase 0.5, after 1.75 durations, p is 2.25 and q is
      // 0.25, rising again. A q of 1.4 gives 0.6, falling.
      double q = std::fmod(p, 2.0);
      v = q <= 1 ? q : 2 - q;
      setStatus(q < 1 ? AnimationStatus::forward : AnimationStatus::reverse);
    } else {
      v = std::fmod(p, 1.0);
    }
    if (v != _value) {
      _value = v;
      notifyListeners();
    }
    return;
  }
  double t = _span.count() > 0 ? std::min(1.0, double(elapsed.count()) / double(_span.count())) : 1.0;
  double k = _curve ? _curve(t) : t;
  double v = _from + (_to - _from) * k;
  if (v != _value) {
    _value = v;
    notifyListeners();
  }
  if (t < 1) return;
  // Stopped before finish(), so isAnimating() is already false when status listeners hear of the
  // end.
  _ticker.stop();
  finish();
}

void AnimationController::finish() {
  // A run that stops between the ends is judged by its direction: animateTo(0.5) ends completed
  // from 0 but dismissed from 1.
  setStatus(_value >= 1 ? AnimationStatus::completed
                        : _value <= 0 ? AnimationStatus::dismissed
                                      : (_status == AnimationStatus::reverse ? AnimationStatus::dismissed
                                                                             : AnimationStatus::completed));
  if (_done) {
    auto c = std::move(_done);
    c->complete();
  }
}

void AnimationController::stop() {
  _ticker.stop();
  _repeat = false;
  if (_done) {
    auto c = std::move(_done);
    c->complete();
  }
}

void AnimationController::setStatus(AnimationStatus s) {
  if (s == _status) return;
  _status = s;
  // Listeners may add or remove listeners while being called. One removed during the loop still
  // hears this change.
  auto copy = _statusListeners;
  for (auto& l : copy)
    if (l.fn) l.fn(s);
}

ListenerId AnimationController::addStatusListener(std::function<void(AnimationStatus)> fn) {
  _statusListeners.push_back({_nextStatus, std::move(fn)});
  return _nextStatus++;
}

void AnimationController::removeStatusListener(ListenerId id) {
  std::erase_if(_statusListeners, [&](const StatusListener& l) { return l.id == id; });
}

// ---------------------------------------------------------------- implicit

namespace {
class TweenState : public ViewState<TweenAnimationBuilder> {
 public:
  void initState() override {
    _controller = std::make_unique<AnimationController>(view().duration);
    _sub = Subscription(_controller.get(), [this] { setState(); });
    _begin = view().initial.value_or(view().target);
    _end = view().target;
    // With nothing to animate the controller is put at its end, so current() gives the target on
    // the first build.
    if (_begin != _end) _controller->forward(0); else _controller->setValue(1);
  }
  void didUpdateView(const TweenAnimationBuilder& old) override {
    _controller->duration = view().duration;
    if (old.target == view().target) return;
    // Read before _end and the controller change, since current() depends on both. If a move from
    // 0 to 10 is at 4 when the target becomes 20, the new run goes from 4 to 20 without a jump.
    _begin = current();
    _end = view().target;
    _controller->forward(0);
  }
  void dispose() override {
    // Cancelled first, so nothing the controller does while closing down can call setState().
    _sub.cancel();
    _controller->dispose();
  }
  V build(BuildContext& c) override { return view().builder ? view().builder(c, current()) : nullptr; }

 private:
  double current() const { return lerp(_begin, _end, _controller->curved(view().curve)); }
  std::unique_ptr<AnimationController> _controller;
  Subscription _sub;
  double _begin = 0, _end = 0;
};
}  // namespace

std::unique_ptr<ViewStateBase> TweenAnimationBuilder::createState() const { return std::make_unique<TweenState>(); }

V animatedOpacity(double o, Duration d, V child, Curve c) {
  return make<TweenAnimationBuilder>(
      o, d, [child](BuildContext&, double v) { return opacity(v, child); }, std::move(c));
}

V animatedScale(double s, Duration d, V child, Curve c) {
  return make<TweenAnimationBuilder>(s, d, [child](BuildContext&, double v) { return scale(v, child); }, std::move(c));
}

}  // namespace engine::ui
