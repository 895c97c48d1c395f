/*
 * Works out the world's zoom and the screen rectangle it is drawn in. Server play holds the zoom
 * at a minimum, and the vision scale divides by that same held value. When both come from one view
 * zoom they cancel out, so the window side is 576 pixels times the layout scale.
 */
#include "components/game/world/game_world_view.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

using engine::e2d::Rect;
using engine::e2d::Vector2;

GameWorldViewLayout GameWorldViewLayout::fromSize(Vector2 size) {
  GameWorldViewLayout out;
  out.rect = Rect::fromLTWH(0, 0, std::max(size.x, 0.0), std::max(size.y, 0.0));
  if (!(size.x > 0) || !(size.y > 0)) return out;
  // From 1920x1080 up the layout fits inside the screen and is centred. Below that the rect stays
  // the whole screen and the larger ratio counts: 1280x1440 gives scale 1.33.
  double c = std::min(size.x / 1920, size.y / 1080);
  if (c >= 1) {
    double w = 1920 * c, h = 1080 * c;
    out.rect = Rect::fromLTWH((size.x - w) / 2, (size.y - h) / 2, w, h);
    out.scale = c;
  } else {
    out.scale = std::max({size.x / 1920, size.y / 1080, 1.0});
  }
  return out;
}

double viewZoomBase(double viewZoomPercent) { return viewZoomPercent * 3 / 100; }

double visionScaleFor(bool serverPlay, double viewZoomPercent) {
  if (!serverPlay) return 1;
  return 3 / std::max(viewZoomBase(viewZoomPercent), kServerPlayMinZoom);
}

double resolveGameWorldZoom(Vector2 size, bool serverPlay, const double* worldZoomScale, double p) {
  if (serverPlay) p = std::max(p, kServerPlayMinZoom);
  if (worldZoomScale) return p * *worldZoomScale;
  return p * GameWorldViewLayout::fromSize(size).scale;
}

Rect resolveGameWorldWindow(Vector2 size, bool serverPlay, double visionScale, double zoom) {
  Rect whole = Rect::fromLTWH(0, 0, size.x, size.y);
  if (!serverPlay || !(size.x > 0) || !(size.y > 0) || !(zoom > 0)) return whole;
  double side = visionScale * kWindowTiles * kTilePixels * zoom;
  double w = size.x <= side ? size.x : std::floor(side);
  double h = size.y <= side ? size.y : std::floor(side);
  double left = std::round((size.x - w) / 2);
  // A 576 side on 1920x1080 starts at 672, 252.
  double top = std::round((size.y - h) / 2);
  return Rect::fromLTWH(left, top, w, h);
}

}  // namespace vorthune
