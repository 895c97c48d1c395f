/*
 * Builds a hub whose calls to its world end in a test's lambdas. recordedSync splits a
 * TestSyncPorts: the object pointers go to the hub directly, and the struct then moves into a
 * NetSyncRecorder that the hub owns. Each override there checks its own port and forwards through
 * ask, tell or an inline default. Nothing is logged here: a test records by letting its lambdas
 * write to variables they capture.
 */
#pragma once
// The hub's world as a test gives it: one lambda a call, filled only where
// the test listens or answers; an unset one answers as a world with nothing
// there would (no tiles, floor 0, no instance, silent).
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/game/creatures/net_world_sync.h"
#include "utils/app_visibility.h"

namespace vorthune::repltest {

struct TestSyncPorts {
  // These four are borrowed raw pointers that the recorder never reads; recordedSync hands them to
  // the hub.
  SimSession* session = nullptr;
  CreatureManager* creatures = nullptr;
  WorldManager* world = nullptr;
  SpellFxPort* spellFx = nullptr;
  std::function<bool()> serverCharacterHeld;
  std::function<void(const SimIntentPtr&)> submitLocal;
  std::function<void(const std::vector<SimEventPtr>&)> applyEvents;
  // Takes one event at a time, where applyEvents takes a batch. A connected batch of only
  // dispatch-owned kinds comes through here and leaves applyEvents uncalled.
  std::function<void(const SimEvent&)> applyBridgeRow;
  std::function<void(const std::vector<SimEventPtr>&)> playSounds;
  std::function<int64_t()> currentFloorId;
  std::function<bool()> arenaPvpForced;
  std::function<bool()> arenaCountdownRunning;
  std::function<void()> leaveArenaPvp;
  std::function<void()> cancelLocalMovement;
  std::function<void(const std::string&)> removeActorOccupancy;
  std::function<void()> clearAllActorOccupancy;
  std::function<void(const std::vector<SimEventPtr>&)> reconcileLifecycleOccupancy;
  std::function<void(const std::vector<boost::json::object>&, const std::vector<int64_t>&)>
      indexSnapshotPlayerOccupancy;
  std::function<void()> syncDynamicCollision;
  std::function<void()> onDisconnectCleanup;
  std::function<std::vector<int64_t>()> instanceFloorIds;
  std::function<void(int64_t, int64_t, int64_t)> requestFloorChange;
  std::function<void(const boost::json::object&, bool)> hydrateLocalActor;
  // Order is floor, hp, maxHp, x, y. All five are int64_t, so a lambda that swaps two still
  // compiles.
  std::function<void(int64_t, int64_t, int64_t, int64_t, int64_t)> reviveLocal;
  std::function<bool()> appHidden;
  std::function<void(std::string_view, int64_t, double, double)> shotSound;
  std::function<void(const std::string&, bool)> noteRemoteExtraction;
  // An empty optional means the player set no filter, the same answer as an unset port, and the
  // hub then sends none.
  std::function<std::optional<LootFilterConfig>()> lootFilter;
  // The flag is false in solo play: a refresh for floor 1 with {2} arrives as {1, 2} and false.
  std::function<void(const std::set<int64_t>&, bool)> pruneFloorLoot;
  std::function<std::optional<std::string>(int64_t)> floorMapPath;
  // The pointer stays the test's; null means the floor is not held, and door states for it are
  // passed over.
  std::function<ClientFloorRuntime*(int64_t)> floorRuntime;
  // The last argument is the cell's new gid: a door state {1, 1, 6101} arrives with x 1, y 1 and
  // 6101 in fourth place.
  std::function<void(int64_t, int64_t, int64_t, int64_t)> obstacleTileChanged;
  // Nothing here follows the events, so after an InstanceOpenedEvent the test must change this
  // answer itself.
  std::function<bool()> hasCurrentInstance;
  // Read the flag and the floors together: true with {1, 2} replaces loot on those floors, true
  // with nullopt replaces it everywhere, and false only adds.
  std::function<void(const std::vector<boost::json::object>&, bool, const std::optional<std::set<int64_t>>&)>
      syncGroundLoot;
};

class NetSyncRecorder final : public NetSyncWorld {
 public:
  // The ports are fixed from here on; a test changes an answer later through a captured variable.
  explicit NetSyncRecorder(TestSyncPorts p) : _p(std::move(p)) {}

  bool serverCharacterHeld() const override { return ask(_p.serverCharacterHeld); }
  void submitLocal(const SimIntentPtr& i) override { tell(_p.submitLocal, i); }
  void applyEvents(const std::vector<SimEventPtr>& e) override { tell(_p.applyEvents, e); }
  void applyBridgeRow(const SimEvent& e) override { tell(_p.applyBridgeRow, e); }
  void playSounds(const std::vector<SimEventPtr>& e) override { tell(_p.playSounds, e); }
  int64_t currentFloorId() const override { return _p.currentFloorId ? _p.currentFloorId() : 0; }
  bool arenaPvpForced() const override { return ask(_p.arenaPvpForced); }
  bool arenaCountdownRunning() const override { return ask(_p.arenaCountdownRunning); }
  void leaveArenaPvp() override { tell(_p.leaveArenaPvp); }
  void cancelLocalMovement() override { tell(_p.cancelLocalMovement); }
  void removeActorOccupancy(const std::string& id) override { tell(_p.removeActorOccupancy, id); }
  void clearAllActorOccupancy() override { tell(_p.clearAllActorOccupancy); }
  void reconcileLifecycleOccupancy(const std::vector<SimEventPtr>& e) override {
    tell(_p.reconcileLifecycleOccupancy, e);
  }
  void indexSnapshotPlayerOccupancy(const std::vector<boost::json::object>& players,
                                    const std::vector<int64_t>& floorIds) override {
    tell(_p.indexSnapshotPlayerOccupancy, players, floorIds);
  }
  void syncDynamicCollision() override { tell(_p.syncDynamicCollision); }
  void onDisconnectCleanup() override { tell(_p.onDisconnectCleanup); }
  std::vector<int64_t> instanceFloorIds() const override {
    return _p.instanceFloorIds ? _p.instanceFloorIds() : std::vector<int64_t>{};
  }
  void requestFloorChange(int64_t f, int64_t x, int64_t y) override { tell(_p.requestFloorChange, f, x, y); }
  void hydrateLocalActor(const boost::json::object& a, bool first) override { tell(_p.hydrateLocalActor, a, first); }
  void reviveLocal(int64_t f, int64_t hp, int64_t maxHp, int64_t x, int64_t y) override {
    tell(_p.reviveLocal, f, hp, maxHp, x, y);
  }
  // Unlike the other defaults, an unset port here reads the app's real visibility state.
  bool appHidden() const override { return _p.appHidden ? _p.appHidden() : appVisibility().hidden(); }
  void shotSound(std::string_view kind, int64_t f, double x, double y) override { tell(_p.shotSound, kind, f, x, y); }
  void noteRemoteExtraction(const std::string& id, bool on) override { tell(_p.noteRemoteExtraction, id, on); }
  std::optional<LootFilterConfig> lootFilter() const override { return _p.lootFilter ? _p.lootFilter() : std::nullopt; }
  void pruneFloorLoot(const std::set<int64_t>& window, bool active) override {
    tell(_p.pruneFloorLoot, window, active);
  }
  std::optional<std::string> floorMapPath(int64_t f) const override {
    return _p.floorMapPath ? _p.floorMapPath(f) : std::nullopt;
  }
  ClientFloorRuntime* floorRuntime(int64_t f) override { return _p.floorRuntime ? _p.floorRuntime(f) : nullptr; }
  void obstacleTileChanged(int64_t x, int64_t y, int64_t o, int64_t n) override {
    tell(_p.obstacleTileChanged, x, y, o, n);
  }
  bool hasCurrentInstance() const override { return ask(_p.hasCurrentInstance); }
  void syncGroundLoot(const std::vector<boost::json::object>& rows, bool removeMissing,
                      const std::optional<std::set<int64_t>>& floors) override {
    tell(_p.syncGroundLoot, rows, removeMissing, floors);
  }

 private:
  // The check comes first because calling an empty std::function throws std::bad_function_call.
  static bool ask(const std::function<bool()>& f) { return f && f(); }
  // References are passed through uncopied, so a lambda that keeps an argument must copy it. An
  // exception from the lambda reaches the hub, which the failing clean-up test relies on.
  template <class F, class... A>
  static void tell(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
  }

  TestSyncPorts _p;
};

// A hub over the test's ports.
inline std::unique_ptr<NetWorldSync> recordedSync(TestSyncPorts p) {
  // The pointers are read out before p is moved from. Whatever the lambdas capture by reference
  // must outlive the hub's last call to them.
  NetWorldSyncPorts objects{p.session, p.creatures, p.world, p.spellFx};
  return std::make_unique<NetWorldSync>(objects, std::make_unique<NetSyncRecorder>(std::move(p)));
}

}  // namespace vorthune::repltest
