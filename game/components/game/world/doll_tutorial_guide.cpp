/*
 * Decides on every render whether the guide is due, finds the nearest doll, turns its tile into a
 * window position and paints one of two arrows there. The placement is plain arithmetic on camera,
 * zoom and time. The component itself only adds the animation clock and the time it last showed.
 */
#include "components/game/world/doll_tutorial_guide.h"

#include <cmath>
#include <numbers>

#include "platform/engine2d/game.h"
#include "platform/gfx/canvas.h"
#include "sim/protocol/story_flags.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Path;

namespace {
constexpr uint32_t kDollGuideFill = 0xFFFFC93C;
constexpr uint32_t kDollGuideOutline = 0xFF2E1A05;
constexpr uint32_t kDollGuideHighlight = 0xFFFFF2B8;

Paint dollGuideOutline() {
  Paint p = Paint::stroke(Color(kDollGuideOutline), 2);
  p.strokeJoin = engine::gfx::StrokeJoin::round;
  return p;
}
}  // namespace

DollTutorialPhase dollTutorialPhaseOf(const StoryFlags& flags) {
  // Asked every frame: keys made once, not a string a frame each.
  static const std::string kDone = "tutorial.training_doll.done", kStarted = "tutorial.training_doll.started",
                           kHit = "tutorial.training_doll.hit";
  // Done wins over the other flags, and a hit counts only once the tutorial has started.
  if (flags.isTrue(kDone) || !flags.isTrue(kStarted)) return DollTutorialPhase::none;
  return flags.isTrue(kHit) ? DollTutorialPhase::showProficiency : DollTutorialPhase::findDoll;
}

std::optional<TileXY> nearestTrainingDoll(const std::vector<MapSpawnNode>& nodes, TileXY tile) {
  std::optional<TileXY> best;
  int64_t bestD = 0;
  for (const MapSpawnNode& n : nodes) {
    if (n.creatureId != kTrainingDollCreatureId) continue;
    const int64_t dx = n.x - tile.x, dy = n.y - tile.y;
    // Squares order the dolls as true distances would, without a root: offsets (3, 4) and (0, 6)
    // give 25 and 36, so the first is nearer.
    const int64_t d = dx * dx + dy * dy;
    if (!best || d < bestD) {
      best = TileXY{n.x, n.y};
      bestD = d;
    }
  }
  return best;
}

// Screen y grows downwards, so the body lies at smaller y than the tip. The head takes the lower
// 0.55 of the height and the shaft is 0.36 of the width.
Path dollHeadArrow(double x, double y, double w, double h) {
  Path p;
  p.moveTo(x, y);
  p.lineTo(x - w / 2, y - 0.55 * h);
  p.lineTo(x - 0.18 * w, y - 0.55 * h);
  p.lineTo(x - 0.18 * w, y - h);
  p.lineTo(x + 0.18 * w, y - h);
  p.lineTo(x + 0.18 * w, y - 0.55 * h);
  p.lineTo(x + w / 2, y - 0.55 * h);
  p.close();
  return p;
}

DollGuidePlacement placeDollGuide(engine::e2d::Vector2 camera, TileXY doll, double halfWidth, double halfHeight,
                                  double time, double zoom) {
  DollGuidePlacement out;
  // Towards the top middle of the doll's tile.
  const double e = ((double(doll.x) + 0.5) * 16 - camera.x) * zoom;
  // With the camera at (160, 80), zoom 2 and the doll on tile (10, 5), e is (168 - 160) * 2 = 16
  // and f is 0.
  const double f = (double(doll.y) * 16 - camera.y) * zoom;
  const double bob = std::sin(time * 2 * std::numbers::pi / DollTutorialGuide::kCycleSeconds);
  const double lift = bob * 0.5 + 0.5;  // 0..1
  out.edge = edgeArrowFor(e, f, halfHeight, halfWidth, DollTutorialGuide::kEdgeInset);
  if (out.edge) {
    out.bobOut = lift * 3 * 1.5;
    return out;
  }
  out.tipX = e;
  // The gap above the tile swings between 2 and 5 world pixels. At time 0 lift is 0.5, so at zoom
  // 2 the tip sits 7 screen pixels above f.
  out.tipY = f - (lift * 3 + 2) * zoom;
  out.height = 12 * zoom;
  out.width = 13 * zoom;
  return out;
}

DollTutorialGuide::DollTutorialGuide(std::shared_ptr<World> world, const engine::e2d::Rect& window,
                                     const engine::e2d::Viewfinder& view)
    : Component(0), _world(std::move(world)), _window(window), _view(view) {}

void DollTutorialGuide::render(engine::gfx::Canvas& canvas) {
  std::optional<TileXY> tile = _world->characterTile();
  const StoryFlags* flags = _world->storyFlags();
  if (!tile || !flags) return;
  if (_world->characterFinished()) return;
  if (dollTutorialPhaseOf(*flags) != DollTutorialPhase::findDoll) return;
  // The node list comes back by value, so it is fetched only after the cheaper checks have passed.
  std::optional<TileXY> doll = nearestTrainingDoll(_world->spawnNodes(), *tile);
  if (!doll) return;
  const engine::e2d::Rect window = _window;
  if (window.left >= window.right || window.top >= window.bottom) return;
  const engine::e2d::Vector2 camera = _view.position;
  paintGuide(canvas, camera, *doll, window, bobTime(camera), _view.zoom);
}

double DollTutorialGuide::bobTime(engine::e2d::Vector2 camera) {
  const engine::e2d::Game* game = findGame();
  // _shownFrom starts empty and so differs from any camera, which makes the first call take the
  // current time. A guide outside a game takes it on every call.
  if (!game || game->atDrawStep() || _shownFrom != camera) {
    _shownTime = _time;
    _shownFrom = camera;
  }
  return _shownTime;
}

void DollTutorialGuide::paintGuide(engine::gfx::Canvas& canvas, engine::e2d::Vector2 camera, TileXY doll,
                                   const engine::e2d::Rect& window, double time, double zoom) {
  const double cx = (window.left + window.right) / 2, cy = (window.top + window.bottom) / 2;
  const DollGuidePlacement g = placeDollGuide(camera, doll, window.width() / 2, window.height() / 2, time, zoom);
  const Paint fill = Paint::fill(Color(kDollGuideFill));
  if (!g.edge) {
    const double x = cx + g.tipX, y = cy + g.tipY;
    Path arrow = dollHeadArrow(x, y, g.width, g.height);
    canvas.drawPath(arrow, fill);
    // The highlight lies inside the shaft's left side and is drawn before the outline, which then
    // covers its rim.
    canvas.drawRect(engine::gfx::Rect::fromLTWH(x - 0.18 * g.width, y - g.height, 0.12 * g.width, 0.4 * g.height),
                    Paint::fill(Color(kDollGuideHighlight)));
    canvas.drawPath(arrow, dollGuideOutline());
    return;
  }
  canvas.save();
  canvas.translate(cx + g.edge->x, cy + g.edge->y);
  canvas.rotate(g.edge->angle);
  // Applied after the rotation, this shift runs along the arrow's own direction, whatever its
  // angle.
  canvas.translate(g.bobOut, 0);
  Path shape;
  // The tip is the origin and the body lies at negative x, so the arrow turns about its tip and
  // points right at angle 0.
  shape.moveTo(0, 0);
  shape.lineTo(-36, -18);
  shape.lineTo(-24.48, 0);
  shape.lineTo(-36, 18);
  shape.close();
  canvas.drawPath(shape, fill);
  canvas.drawPath(shape, dollGuideOutline());
  canvas.restore();
}

}  // namespace vorthune
