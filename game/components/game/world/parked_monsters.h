#pragma once
// On the simulation authority the client keeps the monsters of every floor
// it has visited. Those of floors out of view are parked: the creature
// manager holds them, out of the scene, so the engine neither updates nor
// draws them, and the simulation goes on moving, hurting and healing them.
// A parked monster comes back when its floor is shown and the simulation
// still holds it alive; one the simulation has forgotten is dropped.
//
// The viewed floor is looked at every frame. The other floors are swept one
// per frame in turn: what can happen to a parked monster there (the
// simulation forgetting it, a death still running) needs no faster answer.
// Status timers are not ticked while parked; the time away is caught up in
// one step when the monster comes back. A monster parked before the
// simulation ever held it (spawned for a floor left meanwhile) is not
// dropped for being unknown until the simulation has held it once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace vorthune {

class CreatureManager;
class Monster;

class ParkedMonsters {
 public:
  // What the parked monsters ask of the simulation. The solo world answers
  // from its bridge in every way the game runs (`SoloWorld::ParkSite`,
  // solo_world_floors.cpp).
  class Sim {
   public:
    virtual ~Sim() = default;
    // The simulation holds the monster of this entity id alive.
    virtual bool holdsAlive(int64_t entityId) const = 0;
    // The simulation took the client's live monsters over (it then answers
    // for every monster, and one it does not hold is gone).
    virtual bool clientPopulated() const = 0;
  };

  // `sim` outlives the parked monsters.
  ParkedMonsters(CreatureManager& creatures, const Sim& sim) : _creatures(creatures), _sim(sim) {}

  // The floor is left: each of its monsters stops on its tile, drops its
  // target, its floating numbers and its splashes, and leaves the scene.
  void parkFloor(int64_t floorId);
  void park(Monster& monster);
  // The frame's bookkeeping (`dt` is the frame time): the viewed floor's
  // parked monsters come back or go, and one other floor is swept.
  void update(double dt, int64_t viewedFloor);
  // After a floor change: every floor at once.
  void sweepAll(int64_t viewedFloor);

  double clock() const { return _clock; }
  // Monsters parked now or earlier that have not come back (a monster the
  // simulation killed while away is forgotten at the next sweep of all).
  size_t parkedRecords() const { return _parkedAt.size(); }

 private:
  // One monster by the rule of the viewed floor, or of another floor.
  void settle(Monster& monster, int64_t viewedFloor, double dtForDying);
  void settleFloor(int64_t floorId, int64_t viewedFloor, double dtForDying);
  void bringBack(Monster& monster);
  std::optional<int64_t> nextSweptFloor(int64_t viewedFloor);
  void forgetGoneRecords();

  CreatureManager& _creatures;
  const Sim& _sim;
  double _clock = 0;
  std::optional<int64_t> _sweepCursor;
  // When each floor was last swept (for the time a dying monster is given).
  std::unordered_map<int64_t, double> _sweptAt;
  // The floors monsters were parked on; only these are swept in turn.
  std::set<int64_t> _floors;
  struct ParkedAt {
    std::weak_ptr<const Monster> monster;
    double since = 0;
    // The simulation has held it alive while parked: only then does its
    // absence mean it is gone (a monster spawned off view waits until the
    // bridge has registered it).
    bool seenAlive = false;
  };
  std::unordered_map<const Monster*, ParkedAt> _parkedAt;
  std::vector<Monster*> _scratch;
};

}  // namespace vorthune
