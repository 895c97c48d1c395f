#pragma once
// The painted landscape behind the welcome page: sky, drifting clouds, the
// ridge, a breathing dragon with a glowing eye and smoke, shimmering cinders,
// rising sparks and three flickering torches, drawn in a 1280 x 720 design
// space scaled to cover the element.
#include <array>
#include <memory>
#include <optional>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/future.h"
#include "platform/ui/geometry.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"

namespace vorthune {

using engine::ui::Rect;
using engine::ui::Size;

struct TitleSceneGeometry {
  static constexpr double kWidth = 1280, kHeight = 720;
  static constexpr double kFocusCenterX = 864, kFocusCenterY = 398;
  // The rectangle covered by the scaled design space; empty for an empty size.
  static Rect artRectFor(Size size);
  // The cover alignment (each -1..1) that lands a cover-fitted image there.
  static engine::ui::Alignment coverAlignmentFor(Size size);
};

struct TitleSceneMotion {
  static double cloudShift(double t);
  // Breathing scale (x, y) of the dragon.
  static engine::ui::Offset dragonScale(double t);
  static double vyreShimmer(int index, double t);
};

struct TitleTorch {
  engine::ui::Offset position;
  double height;
  double width;
  double phase;
};
const std::array<TitleTorch, 3>& titleTorches();

struct TitleSceneAssets {
  engine::gfx::Image sky, clouds, ridge, dragon, cinders;
  static constexpr const char* kSky = "ui/title_sky.webp";
  static constexpr const char* kClouds = "ui/title_clouds.webp";
  static constexpr const char* kRidge = "ui/title_ridge.webp";
  static constexpr const char* kDragon = "ui/title_dragon.webp";
  static constexpr const char* kCinders = "ui/title_vyres.png";
  // Loads the five layers once per run; a failed load is retried by the next call.
  static engine::Future<std::shared_ptr<const TitleSceneAssets>> load();
  static void resetForTests();
  // The three cinder masks, each already in the cinders' colour with its
  // channel as alpha, made once from `cinders`.
  const std::array<engine::gfx::Image, 3>& cinderGlows() const;

 private:
  mutable std::array<engine::gfx::Image, 3> _cinderGlows;
  mutable uint64_t _cinderSource = 0;
};

// The time (seconds) the scene shows. The ticker calls `tick` with the time
// since it started; ticks closer than 33,333 us to the last accepted one are
// dropped, so the scene advances about 30 times a second at most.
class TitleSceneClock {
 public:
  static constexpr engine::Duration kMinTickGap{33333};
  void start();
  // Whether the tick moved the time.
  bool tick(engine::Duration elapsed);
  double time() const { return _time; }
  void setTime(double t) { _time = t; }

 private:
  double _base = 0;
  double _time = 0;
  engine::Duration _lastTick{0};
};

// What the scene last painted, shared by the painters one background makes,
// so that a frame redraws only the parts that move.
struct TitleSceneFrame {
  double deviceScale = 0;  // device pixels per design unit
  int64_t cloudPixel = 0;  // the clouds' shift in whole device pixels
  bool painted = false;
  // Set by each paint: a scene asked to repaint and not painted since lies
  // under another page, and its clock stops asking until it is drawn again.
  bool shownSinceTick = true;
};

class TitleScenePainter : public engine::ui::CustomPainter {
 public:
  TitleScenePainter(std::shared_ptr<const TitleSceneAssets> assets, engine::ui::ValueNotifier<double>* time,
                    std::shared_ptr<TitleSceneFrame> frame = nullptr)
      : _assets(std::move(assets)), _time(time), _frame(std::move(frame)) {
    repaint = time;
  }
  void paint(engine::gfx::Canvas& canvas, Size size) override;
  bool shouldRepaint(const engine::ui::CustomPainter& old) const override;
  // The moving parts (dragon, cinders, sparks, torches) and, when they moved
  // by a pixel, the clouds.
  void damage(Size size, std::vector<Rect>& out) const override;
  // Paints the scene at time t. The clouds stand at whole device pixels.
  static void paintAt(engine::gfx::Canvas& canvas, Size size, const TitleSceneAssets& assets, double t,
                      TitleSceneFrame* frame = nullptr);
  // The parts that move from frame to frame, in design units.
  static std::vector<Rect> movingAreas(const TitleSceneAssets& assets);
  static constexpr Rect kCloudBand{0, 0, 1280, 336};

 private:
  std::shared_ptr<const TitleSceneAssets> _assets;
  engine::ui::ValueNotifier<double>* _time;
  std::shared_ptr<TitleSceneFrame> _frame;
};

}  // namespace vorthune
