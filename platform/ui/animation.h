#pragma once
// Animation: curves, controllers driven by tickers, tweens, and implicit
// animations that move to a new target value whenever their view changes.
#include <functional>
#include <memory>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"
#include "platform/ui/scheduler.h"

namespace engine::ui {

using Curve = std::function<double(double)>;

namespace curves {
double linear(double t);
double easeIn(double t);
double easeOut(double t);
double easeInOut(double t);
double easeOutCubic(double t);
double easeOutBack(double t);
double elasticOut(double t);
// A cubic Bezier from (0,0) to (1,1) through (x1,y1) and (x2,y2).
Curve cubic(double x1, double y1, double x2, double y2);
}  // namespace curves

enum class AnimationStatus { dismissed, forward, reverse, completed };

// A value from lowerBound to upperBound (0..1) moved over `duration` by a
// ticker. Listeners hear every value change; status listeners hear changes
// of direction and the ends.
class AnimationController : public ChangeNotifier {
 public:
  explicit AnimationController(Duration duration, double initial = 0);
  ~AnimationController() override;

  Duration duration;
  std::optional<Duration> reverseDuration;
  double value() const { return _value; }
  void setValue(double v);
  AnimationStatus status() const { return _status; }
  bool isAnimating() const { return _ticker.isActive(); }
  // See Ticker::setMuted.
  void setMuted(bool muted) { _ticker.setMuted(muted); }
  bool isCompleted() const { return _status == AnimationStatus::completed; }
  bool isDismissed() const { return _status == AnimationStatus::dismissed; }
  // The value through a curve.
  double curved(const Curve& c) const { return c ? c(_value) : _value; }

  // Each completes when the animation reaches its end (or is stopped).
  Future<void> forward(std::optional<double> from = {});
  Future<void> reverse(std::optional<double> from = {});
  Future<void> animateTo(double target, std::optional<Duration> d = {}, Curve curve = {});
  // Forward then back, forever, until stop.
  void repeat(bool reverse = false, std::optional<Duration> period = {});
  void stop();
  void reset() { setValue(0); }

  ListenerId addStatusListener(std::function<void(AnimationStatus)> fn);
  void removeStatusListener(ListenerId id);
  void dispose() override;

 private:
  void start(double target, Duration d, Curve curve);
  void tick(Duration elapsed);
  void setStatus(AnimationStatus s);
  void finish();
  double _value = 0;
  AnimationStatus _status = AnimationStatus::dismissed;
  Ticker _ticker;
  double _from = 0, _to = 0;
  Duration _span{0};
  Curve _curve;
  bool _repeat = false, _repeatReverse = false;
  double _repeatPhase = 0;  // where in the cycle the repeat started
  std::unique_ptr<Completer<void>> _done;
  struct StatusListener {
    ListenerId id;
    std::function<void(AnimationStatus)> fn;
  };
  std::vector<StatusListener> _statusListeners;
  ListenerId _nextStatus = 1;
};

// Whether the tickers below may run: a hidden page's animations stand
// still. Elements with tickers read it in their build.
class TickerMode : public InheritedView {
 public:
  TickerMode(bool e, V c) : enabled(e) { child = std::move(c); }
  bool enabled;
  bool updateShouldNotify(const InheritedView& old) const override {
    return static_cast<const TickerMode&>(old).enabled != enabled;
  }
  static bool of(BuildContext& c) {
    auto* m = c.dependOnInherited<TickerMode>();
    return !m || m->enabled;
  }
};
inline V tickerMode(bool enabled, V child) { return make<TickerMode>(enabled, std::move(child)); }

template <class T>
struct Tween {
  T begin, end;
  T at(double t) const { return begin + (end - begin) * t; }
};

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Animates a double to `target` whenever it changes; the builder gets the
// current value. The first build shows the target at once.
class TweenAnimationBuilder : public StatefulView {
 public:
  TweenAnimationBuilder(double t, Duration d, std::function<V(BuildContext&, double)> b, Curve c = curves::linear)
      : target(t), duration(d), curve(std::move(c)), builder(std::move(b)) {}
  double target;
  Duration duration;
  Curve curve;
  std::function<V(BuildContext&, double)> builder;
  // When set, the first build animates from here to the target.
  std::optional<double> initial;
  std::unique_ptr<ViewStateBase> createState() const override;
};

V animatedOpacity(double opacity, Duration d, V child, Curve c = curves::linear);
V animatedScale(double scale, Duration d, V child, Curve c = curves::linear);

}  // namespace engine::ui
