/*
 * Works out, from plain numbers, where the world window, the stage and the side panes lie on the
 * game screen. Screen size and settings are first gathered into inputs, then one resolve step
 * picks the touch, server-play, docked or lifted arrangement, and the two rectangle helpers turn
 * such a result into the bars around it. The top bar heights at the end are the only state kept
 * here; a measured height goes through the reporting function, which drops tiny changes.
 */
#include "components/ui/ingame/game_screen_layout.h"

#include <algorithm>
#include <cmath>

#include "components/game/world/game_world_view.h"

namespace vorthune {

namespace {

Rect worldWindowIn(Size size, bool online, double vision, double zoom) {
  return resolveGameWorldWindow({size.width, size.height}, online, vision, zoom);
}

}  // namespace

std::optional<double> GameScreenLayout::soloDockWidth(const Rect& window, Size size, double bottomSafeInset,
                                                      double topBarHeight) {
  // A margin of 200 already holds a pane, so the world need not be docked.
  if (window.left >= 200) return std::nullopt;
  double avail = size.height - bottomSafeInset;
  if (avail - topBarHeight < 480) return std::nullopt;
  // On a 1280 x 720 screen with a safe inset of 6 the free height is 714, so the dock is
  // floor((1280 - 714) / 2) = 283. At 1920 x 1080 the same sum gives 423, capped to 360. A
  // portrait screen gives a negative width, which the next test turns away.
  double d = std::min(std::floor((size.width - avail) / 2), 360.0);
  if (d < 200) return std::nullopt;
  return d;
}

GameScreenLayout GameScreenLayout::resolve(const GameScreenLayoutInputs& in) {
  const double W = in.size.width, H = in.size.height;
  auto frame = GameWorldViewLayout::fromSize({W, H});
  Rect design = frame.rect;
  double scale = frame.scale;
  Rect window = worldWindowIn(design.size(), in.online, in.visionScale, in.zoom * scale).shift(design.topLeft());

  GameScreenLayout out;
  out.screenSize = in.size;
  out.stageRect = design;
  out.worldScale = scale;
  out.worldWindow = window;
  // The touch arrangement keeps the plain design frame, without panes or lifting. The negated
  // tests also catch NaN, so nothing below divides by a zero or invalid zoom.
  if (in.mobile || !(W > 0) || !(H > 0) || !(in.zoom > 0)) return out;

  Rect stage = design;
  bool lifted = false;
  if (in.online) {
    Size area{W, H - in.bottomSafeInset};
    double side = std::floor(std::min(area.width, area.height));
    // The scale grows only when the free square is larger than the window both ways. With a vision
    // scale of 3 / zoom the zoom cancels out of the divisor, so zooming leaves this scale alone.
    if (side > window.width() && side > window.height())
      scale = side / (kWindowTiles * in.visionScale * kTilePixels * in.zoom);
    window = worldWindowIn(area, true, in.visionScale, in.zoom * scale);
    stage = Rect::fromLTWH(0, 0, area.width, area.height);
  } else {
    auto dock = soloDockWidth(window, in.size, in.bottomSafeInset, in.topBarHeight);
    if (dock && in.sidePanes) {
      stage = Rect::fromLTRB(*dock, 0, W - *dock, H - in.bottomSafeInset);
      // The largest ratio wins so that 1920 x 1080 design pixels still cover the stage both ways:
      // a stage of 1200 x 1074 needs 0.994 for its height, though 0.625 would do for its width.
      scale = std::max({frame.scale, (W - 2 * *dock) / 1920, (H - in.bottomSafeInset) / 1080});
      window = stage;
    } else {
      double free = H - window.height();
      lifted = in.bottomHudInset > 0 && free >= in.bottomHudInset;
      if (lifted) {
        // The top bar's strip is kept free only if the room left after the bottom HUD holds it.
        // With 280 free and an inset of 146.8, 133.2 remain: a bar of 100 is cleared, one of 140
        // is not and the band starts at 0.
        double top = free - in.bottomHudInset >= in.topBarHeight ? in.topBarHeight : 0;
        Rect band = Rect::fromLTRB(0, top, W, H - in.bottomHudInset);
        stage = Rect::fromCenter(band.center(), design.width(), design.height());
        window = stage;
      }
    }
  }
  double paneHeight = H - in.bottomSafeInset - in.topBarHeight;
  // The panes are cut from the final window, each side judged alone. A docked window passes on
  // both sides, as soloDockWidth asked for the same 200 and 480.
  if (in.sidePanes && window.left >= 200 && paneHeight >= 480)
    out.leftPaneRect = Rect::fromLTRB(0, in.topBarHeight, window.left, in.topBarHeight + paneHeight);
  if (in.sidePanes && W - window.right >= 200 && paneHeight >= 480)
    out.rightPaneRect = Rect::fromLTRB(window.right, in.topBarHeight, W, in.topBarHeight + paneHeight);
  out.stageRect = stage;
  out.worldScale = scale;
  out.worldWindow = window;
  out.worldLifted = lifted;
  out.onlineWindow = in.online;
  return out;
}

double gameScreenZoom(double viewZoomPercent, bool online) {
  double zoom = viewZoomBase(viewZoomPercent);
  return online ? std::max(zoom, kServerPlayMinZoom) : zoom;
}

double bottomHudInsetFor(double s, double safe) { return 50 * s + 6 * s + 10 + 72 * s + 2.8 + (safe + 6); }

GameScreenLayout resolveGameScreenLayout(Size size, double bottomSafeInset, const GameScreenSettings& s) {
  GameScreenLayoutInputs in;
  in.mobile = s.mobile;
  in.size = size;
  in.online = s.online;
  in.sidePanes = s.sidePanes;
  in.zoom = gameScreenZoom(s.viewZoomPercent, s.online);
  // Needs the zoom set just above. A zoom of 4 gives 0.75, so zoom times vision stays 3.
  in.visionScale = s.online && in.zoom > 0 ? 3 / in.zoom : 1;
  // Takes the raw safe inset, because bottomHudInsetFor adds its own 6; the padded one below would
  // count it twice.
  in.bottomHudInset = bottomHudInsetFor(s.hudScalePercent / 100, bottomSafeInset);
  in.bottomSafeInset = bottomSafeInset + 6;
  in.topBarHeight = s.topBarHeight;
  return GameScreenLayout::resolve(in);
}

std::vector<Rect> worldWindowPaddingRects(Size size, const Rect& w) {
  std::vector<Rect> bars;
  if (w.left >= w.right || w.top >= w.bottom || !(size.width > 0) || !(size.height > 0)) return bars;
  if (w.left > 0.5) bars.push_back(Rect::fromLTRB(0, 0, w.left, size.height));
  if (size.width - w.right > 0.5) bars.push_back(Rect::fromLTRB(w.right, 0, size.width, size.height));
  // The top and bottom bars span only the window's width, since the side bars already fill the
  // corners.
  if (w.top > 0.5) bars.push_back(Rect::fromLTRB(w.left, 0, w.right, w.top));
  if (size.height - w.bottom > 0.5) bars.push_back(Rect::fromLTRB(w.left, w.bottom, w.right, size.height));
  return bars;
}

std::vector<Rect> letterboxPanelRects(Size screen, const Rect& r) {
  std::vector<Rect> panels;
  if (r.left > 0.5) panels.push_back(Rect::fromLTRB(0, 0, r.left, screen.height));
  if (screen.width - r.right > 0.5) panels.push_back(Rect::fromLTRB(r.right, 0, screen.width, screen.height));
  if (r.top > 0.5) panels.push_back(Rect::fromLTRB(0, 0, screen.width, r.top));
  if (screen.height - r.bottom > 0.5) panels.push_back(Rect::fromLTRB(0, r.bottom, screen.width, screen.height));
  return panels;
}

Rect resolveThreatZoomedWorldWindow(const GameScreenLayout& layout, bool online, double threatFactor, double zoom) {
  if (threatFactor >= 1) return layout.localWorldWindow();
  double vision = online && zoom > 0 ? 3 / zoom : 1;
  // The window is not shifted: it is laid out within the stage's size, so it is already in the
  // same local coordinates as the early return.
  return worldWindowIn(layout.stageRect.size(), online, vision, layout.worldScale * zoom * threatFactor);
}

engine::ui::ValueNotifier<double>& gameTopBarHeight() {
  static auto* h = new engine::ui::ValueNotifier<double>(0);
  return *h;
}

engine::ui::ValueNotifier<double>& gameTopBarFullHeight() {
  static auto* h = new engine::ui::ValueNotifier<double>(0);
  return *h;
}

bool reportTopBarHeight(engine::ui::ValueNotifier<double>& holder, double measured) {
  // The comparison is with the stored height, so slow drift adds up until it counts: from 60, a
  // 60.4 is dropped and a 60.6 is written. NaN and infinity never reach the holder.
  if (!std::isfinite(measured) || !(std::abs(measured - holder.value()) > 0.5)) return false;
  holder.setValue(measured);
  return true;
}

}  // namespace vorthune
