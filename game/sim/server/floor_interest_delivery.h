#pragma once
// What of a batch a receiver needs: monster and NPC snapshots on a floor of
// its interest scope within 768 units (48 tiles) of it, and other players'
// step starts on a floor of its scope, at any distance (a step held back
// for distance would leave the stepper standing where the receiver last saw
// it once it comes into view; a floor change's snapshot places everyone on
// the new floor). A fight's presentation (hits, heals, shields, casts, a
// monster's shot) reaches those whose scope holds the floor it happened on,
// the actor it is about, and that actor's party (whose panel shows its hit
// points wherever it is); so does an event addressed to one actor (its
// status, its rewards) that a tick delivers shard-wide. A kill reaches the
// floor it happened on and its killer (and party); a despawn, ground loot
// put down, taken or moved, the floors they are on. Every other event
// passes (a despawn of an entity whose floor is no longer known too).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;

struct InterestArea {
  static constexpr double kRadiusSquared = 589824;  // 768 units
  static bool contains(int64_t eventFloorId, const std::vector<int64_t>& scope, int64_t actorFloorId, double eventX,
                       double eventY, double actorX, double actorY);
};

struct FloorInterestAuthority {
  using StaticMapPath = std::function<std::optional<std::string>(int64_t floorId)>;
  // A reason code ("invalid_map_path", "floor_mismatch",
  // "unauthorized_instance") or nothing when the request is valid.
  static std::optional<std::string> validateRequest(int64_t actorFloorId, const std::vector<int64_t>& instanceFloorIds,
                                                    int64_t requestedFloorId, const std::string& mapPath,
                                                    const StaticMapPath& staticMapPath);
};

// Receivers' interest scopes kept across the batches of one tick: a tick
// delivers a batch for each player's step, and deriving every receiver's
// scope for each of them would cost more than the sends. An entry holds
// for the tick it was derived in, while its actor stays on that floor.
class FloorInterestScopes {
 public:
  const std::vector<int64_t>& of(HeadlessDungeonState& world, const std::string& actorId, int64_t floorId,
                                 int64_t tick);

 private:
  struct Entry {
    int64_t tick = -1;
    int64_t floorId = 0;
    std::vector<int64_t> floors;
  };
  std::unordered_map<std::string, Entry> _entries;
  int64_t _tick = -1;
};

class FloorInterestDeliveryPlan {
 public:
  // None when the batch holds no entity or NPC snapshot, no step start, no
  // fight event, kill, despawn or ground loot and no event addressed to an
  // actor. `scopes` outlives the
  // plan; `tick` is the delivering shard's; `partyOf` (actor id to party id,
  // may be null) outlives it too, and so does `subjects` (may be null): per
  // event, the actor it is addressed to, or null.
  // `fallenOn` (may be null): the floor each killed entity fell on, for its
  // despawn once the world has let it go.
  using PartyOf = std::unordered_map<std::string, std::string>;
  using FallenOn = std::unordered_map<int64_t, int64_t>;
  static std::optional<FloorInterestDeliveryPlan> forBatch(const std::vector<SimEventPtr>& events,
                                                           HeadlessDungeonState& world, FloorInterestScopes& scopes,
                                                           int64_t tick, const PartyOf* partyOf = nullptr,
                                                           const std::vector<const std::string*>* subjects = nullptr,
                                                           const FallenOn* fallenOn = nullptr);
  // The positions, ascending, of the batch's events this receiver may get
  // (the receiver's scope is looked up once, not once per event); false,
  // with `out` left empty, when it may get every one (it is not in the
  // world). Only the rows on the floors of its scope, about it or about its
  // party are weighed, and the answer lists what it gets: a tick's batch of
  // every player's events costs each receiver what concerns it, not the
  // whole shard.
  bool allowedFor(const std::string& actorId, std::vector<uint32_t>& out);

 private:
  FloorInterestDeliveryPlan(HeadlessDungeonState& world, FloorInterestScopes& scopes, int64_t tick)
      : _world(&world), _scopes(&scopes), _tick(tick) {}
  struct Scope {
    const std::vector<int64_t>* floors = nullptr;
    int64_t floorId = 0;
    double x = 0, y = 0;
  };
  // What a receiver's check needs of one filtered event, read once a batch.
  struct Row {
    enum class Kind : uint8_t { nearby, step, fight };
    size_t index = 0;
    int64_t floorId = 0;
    Kind kind = Kind::step;
    double x = 0, y = 0;                   // nearby: where it is
    const std::string* owner = nullptr;    // nearby: a summon's owner hears it anywhere
    const std::string* subject = nullptr;  // fight: the actor it is about
    // Shown on its subject's own floor, which the subject's scope holds:
    // the floor's rows reach it, no row about it is needed.
    bool onSubjectsFloor = false;
  };
  bool allowedIn(const Row& r, const Scope& s, const std::string& actorId) const;
  bool sameParty(const std::string& a, const std::string& b) const;
  void index();
  void addRows(std::span<const uint32_t> rows, const Scope& s, const std::string& actorId,
               std::vector<uint32_t>& out) const;
  std::vector<Row> _rows;  // the batch's snapshots, step starts and fight events
  std::vector<uint32_t> _unfiltered;  // the positions of the events without a row
  // Positions in `_rows`: by floor (one list, each floor's stretch of it
  // found by its id: a tick's batch holds rows on every player's floor),
  // by the actor a fight off its own floor is about, and by the party of
  // the actor a fight is about.
  std::vector<uint32_t> _rowsByFloor;
  std::unordered_map<int64_t, std::pair<uint32_t, uint32_t>> _floorStretch;  // first, count
  std::unordered_map<std::string_view, std::vector<uint32_t>> _rowsAbout;
  std::unordered_map<std::string_view, std::vector<uint32_t>> _rowsOfParty;
  HeadlessDungeonState* _world;
  FloorInterestScopes* _scopes;
  int64_t _tick;
  const PartyOf* _partyOf = nullptr;
  std::vector<SimEventPtr> _events;  // kept alive for the rows' pointers
};

}  // namespace vorthune
