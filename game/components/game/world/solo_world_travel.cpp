// The solo world as the travel fixtures' world (`TravelWorld`): its floors,
// its hero, the session and the pads, labels and warp stones it draws. Every
// way the game runs answers the same; online, the session's state decides.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/tile_set.h"
#include "components/game/animation/teleport_pads.h"
#include "components/game/map/world_manager.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/solo_world.h"
#include "components/catalogs/dungeon_floors.h"
#include "imports/dungeon_class_import.h"
#include "net/client/sim_session.h"

namespace vorthune {

// Holds nothing but a reference, so each answer is read from the solo world at the moment of the
// call. After a wait, ask again instead of relying on an earlier answer: the floor, the hero or
// the mounted world may have changed meanwhile.
class SoloWorld::TravelSite final : public TravelWorld {
 public:
  explicit TravelSite(SoloWorld& w) : _w(w) {}

  const DungeonFloor* floorById(int64_t id) const override { return _w.floorById(id); }
  int64_t migrateFloorId(int64_t id) const override { return _w.migrateFloorId(id); }
  bool isRegisteredFloor(int64_t id) const override { return DungeonFloors::isRegisteredFloor(id); }
  bool instanceOwnsFloor(int64_t id) const override { return DungeonInstanceService::ownsFloor(id); }
  int64_t currentFloorId() const override { return _w.floorId(); }
  bool floorChangeInFlight() const override { return _w._world && _w._world->floorChangeInFlight(); }
  // A respawn while a change runs waits for it before it travels itself.
  engine::Future<void> pendingFloorChange() override {
    // Without a mounted world the future is a default one with nothing behind it, so a caller has
    // to test valid() before waiting, as ensureOnFloor does.
    return _w._world ? _w._world->travel().pendingFloorChange() : engine::Future<void>();
  }
  engine::Future<void> changeFloor(int64_t id, int64_t x, int64_t y, FloorTravel::Options o) override {
    // A dungeon exit takes its own road through the solo world; other changes go straight to the
    // travel object of the mounted world.
    if (o.fromDungeonExit) return _w.leaveThroughDungeonExit(id, x, y, o);
    return _w._world->travel().changeFloor(id, x, y, o);
  }

  bool characterDead() const override { return _w._hero && _w._hero->dead(); }
  double fightStatusRemainingSeconds() const override { return _w._hero ? _w._hero->fightStatusRemainingSeconds : 0.0; }
  bool mountedInWorld() const override { return _w._world != nullptr; }
  // Home is the land the character lives in.
  StoryFlags storyFlags() const override { return _w._hero ? _w._hero->storyFlags : StoryFlags{}; }
  // The stones the world says the hero found: the pads light by them.
  std::vector<std::string> discoveredStones() const override {
    return _w._hero ? _w._hero->discoveredTeleportStoneIds : std::vector<std::string>{};
  }
  void stopHeldWalk() override {
    if (_w._hero) _w._hero->stopHeldWalk();
  }
  void respawnAt(int64_t x, int64_t y) override { _w.placeCharacterAt(x, y); }

  bool isNonPvpTile(int64_t floor, int64_t x, int64_t y) const override {
    return _w._worldManager && _w._worldManager->isNonPvpTileOnFloor(floor, x, y);
  }
  // The class id comes in by reference and is read inside a coroutine, so the caller's string has
  // to live until the future completes. tryStairsAt meets this by passing the id held in its own
  // copy of the stair.
  engine::Future<void> enterProceduralInstance(const std::string& classId) override {
    co_await _w.enterDungeonInstance(classId);
  }
  bool isDungeonExitStair(const DungeonStair& s) const override { return _w.isDungeonExitStair(s); }
  engine::Future<void> finishDungeonExit() override { return _w.finishDungeonExit(); }
  double cooldownRemainingFor(const std::string& id) const override {
    return DungeonInstanceService::cooldownRemainingFor(id);
  }
  std::string capacityLabelFor(const std::string& id) const override {
    return DungeonInstanceService::capacityLabelFor(id);
  }
  std::optional<std::string> entryPortalCapacityLabel(const DungeonStair& stair) const override {
    std::optional<std::string> cls = stair.opensInstance;
    // A stair that opens no instance borrows the class of the instance now running, the same
    // fallback planTeleportPads uses for labelClass. Outside an instance such a stair has no
    // class, gets no label, and padSyncBody moves on to the next one.
    if (!cls)
      if (auto i = DungeonInstanceService::current()) cls = i->classDef.id;
    if (!cls || cls->empty()) return std::nullopt;
    return DungeonInstanceService::capacityLabelFor(*cls);
  }
  std::optional<std::string> currentInstanceClass() const override {
    if (auto i = DungeonInstanceService::current()) return i->classDef.id;
    return std::nullopt;
  }
  std::optional<std::string> dungeonClassName(const std::string& id) const override {
    if (const DungeonClassDef* d = DungeonClasses::byId(id)) return d->name;
    return std::nullopt;
  }

  // Online the world server owns stairs to floors this client cannot name
  // and moves and revives a fallen hero itself.
  bool simConnected() const override { return simSession().isConnected(); }
  bool simInputBlocked() const override { return _w._world && _w._world->floorChangeInFlight(); }
  const ClientRuntime* runtime() const override { return _w._runtime.get(); }
  std::optional<std::string> sessionActorId() const override { return simSession().actorId; }
  void publishSimTravel(int64_t id, int64_t x, int64_t y) override { _w.publishSimTravel(id, x, y); }

  void playTeleportBurst() override { _w.presentTeleportBurst(); }
  void banner(const std::string& text) override { _w.showBanner(text); }
  void logLine(const std::string& line) override { _w.logLine(line); }
  // The pointer is borrowed and null without a world manager. The fixtures fetch it anew for each
  // sync and test it before they write.
  MapLayer* itemsLayer() const override {
    return _w._worldManager ? _w._worldManager->getItemsMapLayer().get() : nullptr;
  }
  MapLayer* obstaclesLayer() const override {
    return _w._worldManager ? _w._worldManager->getObstaclesLayer().get() : nullptr;
  }
  // Looks the sprite up with count, which neither throws nor inserts. stoneSyncBody asks this for
  // the four stone sprites before it adds a pad, because addStonePad reads them with at().
  bool hasTileSprite(int64_t gid) const override { return _w._tileSet && _w._tileSet->tileSprites.count(gid) != 0; }

  void clearPads() override { removeAll(_w._travelPads); }
  void addPad(TileXY tile) override { add(_w._travelPads, std::make_shared<TeleportPad>(tile.x, tile.y)); }
  void addPadLabel(const TravelPadLabel& l) override {
    // The label gets its first text now and a callback that asks for the current one later. The
    // class id is copied into the callback because l is only a reference for the length of this
    // call. An empty text becomes no value.
    add(_w._travelPads, std::make_shared<TeleportPadLabel>(l.tile.x, l.tile.y, l.label, l.title,
                                                           [classId = l.classId]() -> std::optional<std::string> {
                                                             std::string s =
                                                                 DungeonInstanceService::capacityLabelFor(classId);
                                                             if (s.empty()) return std::nullopt;
                                                             return s;
                                                           }));
  }
  void clearStonePads() override { removeAll(_w._stonePads); }
  void addStonePad(const TravelStonePad& pad) override {
    // Returning here adds nothing to the list, while setStonePadActive finds pads by their place
    // in it. stoneSyncBody keeps the two in step: without a tile set hasTileSprite is false and
    // the sync throws before it reaches this call.
    if (!_w._tileSet) return;
    const auto& sprites = _w._tileSet->tileSprites;
    TeleportStoneSprites s{sprites.at(kStoneInactiveTopGid), sprites.at(kStoneInactiveBottomGid),
                           sprites.at(kStoneActiveTopGid), sprites.at(kStoneActiveBottomGid)};
    add(_w._stonePads, std::make_shared<TeleportStonePad>(pad.active, s, pad.tile.x, pad.tile.y));
  }
  // The index is the pad's place in the order of addStonePad calls since the last clearStonePads,
  // which is also its place in the fixtures' own record. An index past the end is ignored.
  void setStonePadActive(size_t index, bool active) override {
    if (index >= _w._stonePads.size()) return;
    if (auto* pad = dynamic_cast<TeleportStonePad*>(_w._stonePads[index].get())) pad->setActive(active);
  }

 private:
  // A component with no parent, or one already on its way out, is not asked to leave again.
  // Clearing the list then gives up this world's share of each component and restarts the stone
  // indices at 0.
  static void removeAll(std::vector<std::shared_ptr<FxComponent>>& list) {
    for (auto& c : list)
      if (c->parent() && !c->isRemoving()) c->removeFromParent();
    list.clear();
  }
  // Children of the world: under the creatures' stage the pads would be
  // sorted among the actors.
  void add(std::vector<std::shared_ptr<FxComponent>>& list, std::shared_ptr<FxComponent> prop) {
    // Tested before the list grows, so the list holds only props that were handed to a world.
    if (!_w._world) return;
    list.push_back(prop);
    // Nobody waits for the prop to finish mounting; the empty handler simply lets the future run
    // out.
    _w._world->add(prop).onComplete([] {});
  }

  SoloWorld& _w;
};

void SoloWorld::wireFixtures() {
  // The site has to exist first, since the fixtures work through a reference to it. A second call
  // keeps the site but builds new fixtures, whose sync guards and pad records start afresh, so the
  // pads need a sync afterwards.
  if (!_travelSite) _travelSite = std::make_unique<TravelSite>(*this);
  _fixtures = std::make_unique<TravelFixtures>(*_travelSite);
}

}  // namespace vorthune
