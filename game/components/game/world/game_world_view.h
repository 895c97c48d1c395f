#pragma once
// How big the world is drawn on the screen: the world zoom and, in server
// play, the square letterbox window of 12 tiles (times the vision scale).
#include "platform/engine2d/geometry.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

struct GameWorldViewLayout {
  engine::e2d::Rect rect;  // the 1920x1080-shaped layout on the screen
  double scale = 1;
  static GameWorldViewLayout fromSize(engine::e2d::Vector2 size);
};

// 0.6 x 3 in double precision (1.7999999999999998), as the settings store keeps it.
inline constexpr double kServerPlayMinZoom = 0.6 * 3;
inline constexpr double kWindowTiles = 12;
inline constexpr double kTilePixels = 16;

// p = view zoom percent x 3 / 100.
double viewZoomBase(double viewZoomPercent);
// 3 / max(p, 1.8) in server play, 1 otherwise.
double visionScaleFor(bool serverPlay, double viewZoomPercent);
// A null worldZoomScale means: take the screen layout's scale for this size.
double resolveGameWorldZoom(engine::e2d::Vector2 size, bool serverPlay, const double* worldZoomScale, double p);
engine::e2d::Rect resolveGameWorldWindow(engine::e2d::Vector2 size, bool serverPlay, double visionScale, double zoom);

}  // namespace vorthune
