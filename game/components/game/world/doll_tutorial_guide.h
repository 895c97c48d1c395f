#pragma once
// The training-doll guide of a new character: while the tutorial asks the
// player to find the doll, a bobbing golden arrow points down at the
// nearest doll, or sits at the world window's edge pointing towards it.
// Drawn above the world in screen space.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/world/doll_tutorial_step.h"
#include "components/game/world/offscreen_threats.h"
#include "platform/engine2d/camera.h"
#include "platform/engine2d/component.h"
#include "platform/engine2d/geometry.h"
#include "platform/gfx/path.h"
#include "sim/map_spawn_nodes.h"
#include "sim/quests/doll_tutorial.h"
#include "core/tile_geometry.h"

namespace vorthune {

class StoryFlags;

// The creature the tutorial sends the hero to hit (the simulation names it).
inline constexpr int64_t kTrainingDollCreatureId = DollTutorial::kDollSpriteId;

DollTutorialPhase dollTutorialPhaseOf(const StoryFlags& flags);

// The training-doll node nearest `tile` (squared distance); the first in
// list order on a tie; none without a doll.
std::optional<TileXY> nearestTrainingDoll(const std::vector<MapSpawnNode>& nodes, TileXY tile);

// A downward arrow with its tip at (x, y).
engine::gfx::Path dollHeadArrow(double x, double y, double width, double height);

// Where the guide goes for a doll, seen from the camera at `zoom` in a
// window of the given half sizes: on screen, the head arrow's tip (window
// centre relative); off screen, the edge arrow with its outward bob.
struct DollGuidePlacement {
  std::optional<EdgeArrow> edge;
  double bobOut = 0;         // pixels outwards along the edge arrow
  double tipX = 0, tipY = 0;  // head arrow tip, from the window centre
  double width = 0, height = 0;
};
DollGuidePlacement placeDollGuide(engine::e2d::Vector2 camera, TileXY doll, double halfWidth, double halfHeight,
                                  double time, double zoom);

class DollTutorialGuide : public engine::e2d::Component {
 public:
  static constexpr double kEdgeInset = 34;
  static constexpr double kCycleSeconds = 0.9;

  // What the guide reads of the world: the hero's tile and story flags
  // (none before the world has a hero), whether its doll step is done, the
  // floor's spawn nodes; and what runs on every frame (the spotlight step
  // follows the hero's phase). The game answers it over its solo world.
  class World {
   public:
    virtual ~World() = default;
    virtual std::optional<TileXY> characterTile() const = 0;
    virtual const StoryFlags* storyFlags() const = 0;
    virtual bool characterFinished() const = 0;
    virtual std::vector<MapSpawnNode> spawnNodes() const = 0;
    virtual void everyFrame() = 0;
  };
  // `window` and `view` are the game's world window and camera view, read at
  // each paint; both outlive the guide.
  DollTutorialGuide(std::shared_ptr<World> world, const engine::e2d::Rect& window, const engine::e2d::Viewfinder& view);

  void update(double dt) override {
    _time += dt;
    _world->everyFrame();
  }
  void render(engine::gfx::Canvas& canvas) override;
  static void paintGuide(engine::gfx::Canvas& canvas, engine::e2d::Vector2 camera, TileXY doll,
                         const engine::e2d::Rect& window, double time, double zoom);
  double time() const { return _time; }
  // The time the bob is drawn at seen from `camera`: the animation time,
  // but in a still view held from one of the game's draw steps to the next
  // (Game::atDrawStep), so that the frames between them draw the same and
  // the view may rest; a moving view (the whole of it redrawn) takes the
  // time of every frame.
  double bobTime(engine::e2d::Vector2 camera);

 private:
  std::shared_ptr<World> _world;
  const engine::e2d::Rect& _window;
  const engine::e2d::Viewfinder& _view;
  double _time = 0;
  double _shownTime = 0;
  std::optional<engine::e2d::Vector2> _shownFrom;
};

}  // namespace vorthune
