#pragma once
// Path planning of monsters: the next chase, melee-slot, flee or roam step
// from the mover's tile, a short step prefix, and whether to approach, back
// off or hold. Pure: the caller supplies the walk test and the step's shared
// path budget; only the budget changes. Neighbour orders are fixed, so the
// same inputs always give the same step.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

#include "imports/monster_services.h"  // MonsterAiType
#include "sim/path_search.h"
#include "core/tile_geometry.h"

namespace vorthune {

class Rng;

// A non-owning view of a tile predicate: no allocation per call. It points at
// the callable, so pass a named lambda or a temporary in the call itself.
class TileQuery {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TileQuery>>>
  TileQuery(F&& f)  // NOLINT: implicit by design
      : _obj(const_cast<void*>(static_cast<const void*>(&f))),
        _call([](void* o, int64_t x, int64_t y) { return (*static_cast<std::remove_reference_t<F>*>(o))(x, y); }) {}
  bool operator()(int64_t x, int64_t y) const { return _call(_obj, x, y); }

 private:
  void* _obj;
  bool (*_call)(void*, int64_t, int64_t);
};

enum class MonsterMoveIntent { chase, flee, hold };

// A short list of planned steps (at most three).
struct ChaseStepPrefix {
  TileXY steps[3];
  int count = 0;
  void push(TileXY t) { steps[count++] = t; }
  bool empty() const { return count == 0; }
};

namespace monster_ai {

inline int64_t cheb(TileXY a, TileXY b) { return chebyshevDistance(a, b); }
inline int64_t manhattan(TileXY a, TileXY b) { return std::llabs(a.x - b.x) + std::llabs(a.y - b.y); }
inline bool inGridMelee(TileXY a, TileXY b) { return cheb(a, b) < 2; }
// Chebyshev distance of two world positions at most one tile (NaN: false).
bool inMeleeReach(double x1, double x2, double y1, double y2);

std::optional<TileXY> pickDirectChaseStep(TileQuery walkable, TileXY m, TileXY t);
std::optional<TileXY> pickChaseStep(TileQuery walkable, TileXY m, TileXY t);
// A mover's slot step toward one target, kept while the tiles it reads are
// unchanged (within one planning of a step, before anything moves): asked
// again the same, it gives what a fresh pick gives and takes from the
// budget what the fresh pick's searches would, worked out from what each
// search took the first time (a search repeated with less budget stops
// where the budget runs out, or takes what it took). When that cannot be
// told (a search that emptied its list with exactly the budget now left),
// the pick runs afresh.
struct SlotStepMemo {
  struct Search {
    PathStatus status;
    int64_t before, spent;  // the budget it found, and what it took
  };
  bool known = false;
  TileXY m, t;
  int64_t maxExpansions = 0;
  const PathFrameBudget* budget = nullptr;
  bool searched = false;       // false: answered before any search
  std::optional<TileXY> step;  // the answer (with searches: the last one's)
  Search searches[8];
  int count = 0;
};

// `memo`, when given, answers repeated picks under the same walk test.
std::optional<TileXY> pickMeleeSlotStep(TileQuery walkable, int64_t maxExpansions, TileXY m, PathFrameBudget* budget,
                                        TileXY t, SlotStepMemo* memo = nullptr);

// `fallback` plans the full search (called only when the local rules give nothing).
template <class Fallback>
PathResult planChasePath(TileQuery walkable, bool lineClear, TileXY m, Fallback&& fallback, TileXY t,
                         int64_t maxExpansions = 96, PathFrameBudget* budget = nullptr, SlotStepMemo* memo = nullptr) {
  if (lineClear) {
    std::optional<TileXY> step = pickDirectChaseStep(walkable, m, t);
    if (!step) step = pickChaseStep(walkable, m, t);
    if (!step) step = pickMeleeSlotStep(walkable, maxExpansions, m, budget, t, memo);
    if (step) {
      PathResult r;
      r.status = PathStatus::found;
      r.path.push_back(*step);
      return r;
    }
  }
  return fallback();
}

std::optional<TileXY> resolveChaseStep(TileQuery walkable, int64_t maxExpansions, TileXY m, PathFrameBudget* budget,
                                       const PathResult& plan, TileXY t, SlotStepMemo* memo = nullptr);
ChaseStepPrefix buildChaseStepPrefix(TileQuery walkable, bool lineClear, TileXY m, const PathResult& plan, TileXY t,
                                     int64_t maxExpansions = 96, PathFrameBudget* budget = nullptr,
                                     SlotStepMemo* memo = nullptr);

// `hasShotLos`: none when the mover need not keep a shot.
std::optional<TileXY> pickFleeStep(TileQuery walkable, TileXY m, TileXY h, const TileQuery* hasShotLos = nullptr,
                                   PathFrameBudget* budget = nullptr);

MonsterMoveIntent intent(int64_t attackRangeTiles, int64_t distance, std::optional<int64_t> kiteDistance,
                         bool lineClear);
int64_t kiteDistanceTiles(int64_t attackRangeTiles, std::optional<int64_t> kiteDistance);
std::optional<TileXY> pickRoamStep(TileQuery walkable, TileXY home, int64_t maxRoamDistance, TileXY m, Rng& rng);

}  // namespace monster_ai
}  // namespace vorthune
