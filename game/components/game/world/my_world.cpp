/*
 * Runs the world's own part of a frame, draws it in the passes that ScreenFx asks for and routes
 * taps. The work itself is done behind MyWorldServices; kept here are the floor travel, the
 * autosave timer and the loaded flag. update calls the services in a fixed order, from collisions
 * and camera to the autosave and the simulation step.
 */
#include "components/game/world/my_world.h"

#include <cmath>

#include "components/game/sfx/screen/screen_fx.h"
#include "platform/engine2d/hitbox.h"
#include "platform/runtime/timeline.h"

namespace vorthune {

MyWorld::MyWorld(MyWorldServices& services, FloorTravelWorld& travelWorld, int64_t floorId)
    : _services(services), _travel(travelWorld, floorId) {}

engine::Future<void> MyWorld::onLoad() {
  co_await _services.loadWorld(*this);
  // Reached only when loadWorld succeeds; after a failure the flag stays false.
  _worldBootstrapped = true;
}

void MyWorld::onRemove() {
  // Cleared first, so that bootstrapped() is already false while the services unload.
  _worldBootstrapped = false;
  _services.unloadWorld(*this);
}

void MyWorld::renderTree(engine::gfx::Canvas&) {}

void MyWorld::renderFromCamera(engine::gfx::Canvas& canvas) {
  engine::TimelineSpan span("MyWorld.renderTree");
  const ScreenPass pass = ScreenFx::pass;
  if (pass == ScreenPass::all) {
    render(canvas);
    renderChildren(canvas);
    return;
  }
  // The post-process draws the graded scene and the HUD-like children in
  // two walks over the direct children; the scene's base, top and weather
  // (what falls and what lies over it) apart when it asks for a part.
  const ScenePart part = ScreenFx::partDrawn();
  // The world's own picture lies under its children, so it is drawn with the whole scene or its
  // base and left out of the other walks.
  if (pass == ScreenPass::scene && (part == ScenePart::whole || part == ScenePart::base)) render(canvas);
  for (const auto& child : children()) {
    if (!child->isMounted() || !child->rendersWithParent()) continue;
    const int priority = child->priority();
    const bool hud = priority >= kScreenHudPriority;
    if (hud != (pass == ScreenPass::hud)) continue;
    // The strict comparisons let a child exactly at the split priority into base, top and weather
    // alike. With the weather apart, top keeps only that priority, and children above it are left
    // to the weather walk.
    if (part == ScenePart::base && priority > kScreenSplitPriority) continue;
    if (part == ScenePart::top && priority < kScreenSplitPriority) continue;
    if (part == ScenePart::top && ScreenFx::weatherApart && priority > kScreenSplitPriority) continue;
    if (part == ScenePart::weather && priority < kScreenSplitPriority) continue;
    child->renderTree(canvas);
  }
}

void MyWorld::update(double dt) {
  // A non-number frame would stop the autosave for good.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  if (hasCollisionDetection()) collisionDetection().run();
  if (camera) {
    // The camera follows first, because prepareMap takes the rectangle visible after that move.
    _services.followCharacter(*camera);
    _services.prepareMap(camera->visibleWorldRect(), camera->zoom());
  }
  // Spawning waits while the floor is changing; the rest of the frame goes on.
  if (!_travel.floorChangeInFlight()) _services.updateSpawner(dt);
  _services.updateParkedMonsters(dt);
  _services.refreshCooldownEntryVisuals(dt);
  _services.tickOffViewFloors();
  int64_t floor = _travel.floorId();
  if (_services.isRegisteredFloor(floor)) _services.syncNight(floor);
  _services.pushDaylight();
  _services.updateStorm(dt);
  _autosaveElapsed += dt;
  // At 19.9 a frame of 0.25 gives 20.15: one save, and the next period counts from 0.
  if (_autosaveElapsed >= kAutosavePeriod) {
    _autosaveElapsed = 0;  // the excess is dropped
    _services.persistSave();
  }
  if (_services.isSimAuthority()) _services.tickBridge(dt);
}

void MyWorld::onTapDown(engine::e2d::TapDownEvent& event) {
  Vector2 at = event.localPosition;
  // The first taker ends the chain, so a press on a bubble or another player does not also reach
  // the character.
  if (_services.tapChatBubble(at)) return;
  if (_services.remotePlayerAt(at)) return;
  _services.characterTap(at);
}

void MyWorld::onTapUp(engine::e2d::TapUpEvent&) { _services.remotePlayerTapUp(); }

void MyWorld::onTapCancel(engine::e2d::TapCancelEvent&) { _services.remotePlayerTapCancel(); }

void MyWorld::onLongTapDown(engine::e2d::TapDownEvent& event) { _services.remotePlayerLongPress(event.localPosition); }

}  // namespace vorthune
