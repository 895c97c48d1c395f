#pragma once
// The world component of the game object: the owner of the floor on view.
// Its own per-frame work runs before its children update (collisions,
// camera follow, map preparation, spawner, off-view floors, night, storm,
// the autosave and, on the simulation authority, the in-process simulation
// step). Floor travel goes through its FloorTravel. The managers it drives
// are reached through MyWorldServices, which the composition root fills.
#include <cstdint>
#include <memory>
#include <optional>

#include "components/game/world/floor_travel.h"
#include "components/game/world/game_camera.h"
#include "platform/engine2d/camera.h"
#include "platform/engine2d/events.h"
#include "platform/runtime/future.h"

namespace vorthune {

// What the world's frame and taps drive. Defaults do nothing, so a host
// fills in only what exists.
class MyWorld;

class MyWorldServices {
 public:
  virtual ~MyWorldServices() = default;
  // The load step: builds the managers and hangs them in the world, in
  // their order. A failure passes to the engine.
  virtual engine::Future<void> loadWorld(MyWorld& /*world*/) { return engine::Future<void>::value(); }
  virtual void unloadWorld(MyWorld& /*world*/) {}
  virtual void followCharacter(GameCamera& /*camera*/) {}
  virtual void prepareMap(const Rect& /*visibleWorld*/, double /*zoom*/) {}
  virtual void updateSpawner(double /*dt*/) {}
  virtual void updateParkedMonsters(double /*dt*/) {}
  virtual void refreshCooldownEntryVisuals(double /*dt*/) {}
  virtual void tickOffViewFloors() {}
  virtual bool isRegisteredFloor(int64_t floorId) const { return DungeonFloors::isRegisteredFloor(floorId); }
  virtual void syncNight(int64_t /*floorId*/) {}
  virtual void pushDaylight() {}
  virtual void updateStorm(double /*dt*/) {}
  // Seconds until the next step of what the world draws on a stepped clock
  // (the lighting's drift); none when nothing steps so.
  virtual std::optional<double> nextDrawStep() const { return std::nullopt; }
  // Queued after earlier saves; failures are the save session's.
  virtual void persistSave() {}
  // No simulation session connected or connecting, and no server play.
  virtual bool isSimAuthority() const = 0;
  virtual void tickBridge(double /*dt*/) {}
  // Tap routing, in world coordinates: a chat bubble first, then a remote
  // player (which handles its own tap), then the character.
  virtual bool tapChatBubble(Vector2 /*world*/) { return false; }
  virtual bool remotePlayerAt(Vector2 /*world*/) { return false; }
  // The press on another player ends, or is held long: its card opens.
  virtual void remotePlayerTapUp() {}
  // The press turned into something else (a pan, a second finger): no card.
  virtual void remotePlayerTapCancel() {}
  virtual bool remotePlayerLongPress(Vector2 /*world*/) { return false; }
  virtual void characterTap(Vector2 /*world*/) {}
};

class MyWorld : public engine::e2d::World, public engine::e2d::TapCallbacks {
 public:
  static constexpr double kAutosavePeriod = 20;

  MyWorld(MyWorldServices& services, FloorTravelWorld& travelWorld, int64_t floorId);

  // Given by the game object at its construction.
  GameCamera* camera = nullptr;

  engine::Future<void> onLoad() override;
  void onRemove() override;
  void update(double dt) override;
  void onTapDown(engine::e2d::TapDownEvent& event) override;
  void onTapUp(engine::e2d::TapUpEvent& event) override;
  void onTapCancel(engine::e2d::TapCancelEvent& event) override;
  void onLongTapDown(engine::e2d::TapDownEvent& event) override;
  // The world is drawn only through the camera; a direct tree render draws
  // nothing.
  void renderTree(engine::gfx::Canvas& canvas) override;
  void renderFromCamera(engine::gfx::Canvas& canvas) override;
  bool bootstrapped() const { return _worldBootstrapped; }

  FloorTravel& travel() { return _travel; }
  int64_t floorId() const { return _travel.floorId(); }
  bool floorChangeInFlight() const { return _travel.floorChangeInFlight(); }
  double autosaveElapsed() const { return _autosaveElapsed; }
  // What the world runs on (the solo world in solo play); read by tests and tools.
  MyWorldServices& services() const { return _services; }

 private:
  MyWorldServices& _services;
  FloorTravel _travel;
  double _autosaveElapsed = 0;
  bool _worldBootstrapped = false;
};

}  // namespace vorthune
