#pragma once
// Where the world is drawn on the game screen and where the HUD may sit
// around it: the touch arrangement, the square window of server play, solo
// play between two docked panes and solo play lifted above the bottom HUD.
// Pure values, so that the HUD below the scope rebuilds only on a change.
#include <optional>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/ui/notifier.h"

namespace vorthune {

using engine::gfx::Rect;
using engine::gfx::Size;

struct GameScreenLayoutInputs {
  bool mobile = false;
  Size size;
  bool online = false;
  bool sidePanes = true;
  double bottomHudInset = 0;
  double bottomSafeInset = 6;
  double topBarHeight = 0;
  double zoom = 3;         // camera zoom before the layout scale
  double visionScale = 1;  // 3 / zoom in server play
};

struct GameScreenLayout {
  Size screenSize;
  Rect stageRect;
  double worldScale = 1;
  Rect worldWindow;
  bool worldLifted = false;
  bool onlineWindow = false;
  std::optional<Rect> leftPaneRect;
  std::optional<Rect> rightPaneRect;

  bool operator==(const GameScreenLayout&) const = default;

  // The window in the engine view's own coordinates.
  Rect localWorldWindow() const { return worldWindow.shift({-stageRect.left, -stageRect.top}); }
  double hudRightInset() const {
    return rightPaneRect ? screenSize.width - worldWindow.right : 0;
  }

  static GameScreenLayout resolve(const GameScreenLayoutInputs& in);
  // The margin beside a square world of the free height, 200..360 wide.
  static std::optional<double> soloDockWidth(const Rect& window, Size size, double bottomSafeInset,
                                             double topBarHeight);
};

// The settings the layout reads, gathered (see resolveGameScreenLayout).
struct GameScreenSettings {
  bool online = false;
  bool mobile = false;
  bool sidePanes = true;
  double viewZoomPercent = 100;
  double hudScalePercent = 100;
  double topBarHeight = 0;
};
// The camera zoom of a view zoom percent: x 3 / 100, raised to the
// server-play minimum when online.
double gameScreenZoom(double viewZoomPercent, bool online);
// 128 s + 18.8 + safe: the bottom HUD block the lifted world clears.
double bottomHudInsetFor(double hudScale, double safeInset);
GameScreenLayout resolveGameScreenLayout(Size size, double bottomSafeInset, const GameScreenSettings& s);

// Opaque bars around the visible window inside the stage, left, right, top,
// bottom; a margin of half a pixel or less gets none.
std::vector<Rect> worldWindowPaddingRects(Size size, const Rect& window);
// Letterbox panels over the margins of the stage rectangle, same rule.
std::vector<Rect> letterboxPanelRects(Size screen, const Rect& stage);
// The window while the threat zoom pulls the camera out (factor below 1).
Rect resolveThreatZoomedWorldWindow(const GameScreenLayout& layout, bool online, double threatFactor, double zoom);

// The laid-out top bar height as shown, and the height of the expanded bar.
engine::ui::ValueNotifier<double>& gameTopBarHeight();
engine::ui::ValueNotifier<double>& gameTopBarFullHeight();
// Writes a measured height only when it moved by more than half a pixel;
// true when it wrote.
bool reportTopBarHeight(engine::ui::ValueNotifier<double>& holder, double measured);

}  // namespace vorthune
