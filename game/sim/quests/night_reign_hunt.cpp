// The Zorer Iziru's hunt: wave monsters that have found nobody walk toward
// the nearest living player of their run. The way is read from a distance
// field over the run's interior, built at most every 2 s per run with
// integer costs in buckets (no priority queue, no shared path budget); the
// monster AI's own walk home then carries each monster along it, because
// its home point is moved onto the player.
#include <algorithm>
#include <cstdlib>

#include "sim/quests/night_reign_authority.h"
#include "sim/world/floor_authority_map.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// The fixed neighbour order: straight first, then diagonal; earlier wins ties.
constexpr int64_t kHuntNeighbours[8][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr int32_t kHuntStraightCost = 2;
constexpr int32_t kHuntDiagonalCost = 3;
constexpr size_t kHuntMaxSteps = 4;
constexpr double kHuntNoTargetSeconds = 30;

bool huntDiagonal(int i) { return i >= 4; }

size_t huntCell(const NightReignRect& rect, int64_t x, int64_t y) {
  return static_cast<size_t>((y - rect.minY) * rect.width() + (x - rect.minX));
}

int64_t huntTileOf(double worldUnits) { return static_cast<int64_t>(worldUnits / 16.0); }

}  // namespace

std::vector<int32_t> NightReignAuthority::huntField(const HeadlessDungeonState& w, const NightReignRect& rect,
                                                    const std::vector<NightReignTile>& targets, NightReignRun* run) {
  if (rect.width() <= 0 || rect.height() <= 0) return {};
  // Walked on a grid with a closed border of one cell, so no neighbour needs
  // a bounds test; costs are 2 or 3, so four buckets taken in turn hold
  // every cost still to come (a dial of buckets in place of a queue).
  const int64_t pw = rect.width() + 2, ph = rect.height() + 2;
  const size_t padded = static_cast<size_t>(pw * ph);
  std::vector<int32_t> grid(padded, -1);
  const int64_t revision = w.authority().floorRevision(NightReignRules::kFloorId);
  std::vector<uint8_t> own;
  std::vector<uint8_t>& passable = run ? run->huntPassable : own;
  if (!run || run->huntPassableRevision != revision || passable.size() != padded) {
    passable.assign(padded, 0);
    for (int64_t y = rect.minY; y <= rect.maxY; ++y) {
      uint8_t* row = passable.data() + (y - rect.minY + 1) * pw + 1;
      for (int64_t x = rect.minX; x <= rect.maxX; ++x)
        row[x - rect.minX] = w.canMonsterCornerCutTile(NightReignRules::kFloorId, x, y) ? 1 : 0;
    }
    if (run) run->huntPassableRevision = revision;
  }
  int64_t offsets[8];
  int32_t costs[8];
  for (int i = 0; i < 8; ++i) {
    offsets[i] = kHuntNeighbours[i][1] * pw + kHuntNeighbours[i][0];
    costs[i] = huntDiagonal(i) ? kHuntDiagonalCost : kHuntStraightCost;
  }
  std::vector<uint32_t> dial[4];
  size_t pending = 0;
  for (const auto& [x, y] : targets) {
    if (!rect.contains(x, y)) continue;
    const size_t c = static_cast<size_t>((y - rect.minY + 1) * pw + (x - rect.minX + 1));
    if (grid[c] == 0) continue;
    grid[c] = 0;
    dial[0].push_back(static_cast<uint32_t>(c));
    ++pending;
  }
  for (int32_t cost = 0; pending > 0; ++cost) {
    // Pushes go to cost + 2 or cost + 3, never to the bucket being walked.
    std::vector<uint32_t>& bucket = dial[cost & 3];
    for (const uint32_t c : bucket) {
      if (grid[c] != cost) continue;  // a stale entry
      for (int i = 0; i < 8; ++i) {
        const size_t n = static_cast<size_t>(static_cast<int64_t>(c) + offsets[i]);
        if (!passable[n]) continue;
        const int32_t next = cost + costs[i];
        if (grid[n] >= 0 && grid[n] <= next) continue;
        grid[n] = next;
        dial[next & 3].push_back(static_cast<uint32_t>(n));
        ++pending;
      }
    }
    pending -= bucket.size();
    bucket.clear();
  }
  std::vector<int32_t> field(static_cast<size_t>(rect.width() * rect.height()));
  for (int64_t y = 0; y < rect.height(); ++y)
    std::copy_n(grid.data() + (y + 1) * pw + 1, rect.width(), field.data() + y * rect.width());
  return field;
}

std::vector<NightReignTile> NightReignAuthority::huntSteps(const HeadlessDungeonState& w,
                                                          const HeadlessMonsterSnapshot& monster,
                                                          const std::vector<int32_t>& field,
                                                          const NightReignRect& rect, int64_t x, int64_t y) {
  std::vector<NightReignTile> steps;
  if (!rect.contains(x, y) || field.size() != static_cast<size_t>(rect.width() * rect.height())) return steps;
  if (field[huntCell(rect, x, y)] <= 0) return steps;  // on a target, or nowhere the players can be reached from
  while (steps.size() < kHuntMaxSteps) {
    const int32_t here = field[huntCell(rect, x, y)];
    if (here < 1) break;
    int32_t best = here;
    std::optional<NightReignTile> next;
    for (int i = 0; i < 8; ++i) {
      const int64_t nx = x + kHuntNeighbours[i][0], ny = y + kHuntNeighbours[i][1];
      if (!rect.contains(nx, ny)) continue;
      const int32_t v = field[huntCell(rect, nx, ny)];
      if (v < 0 || v >= best) continue;
      // Only the first step is tried against the live floor: a tile taken
      // now may be free by the time a later one is walked.
      if (steps.empty() && !w.canMonsterWalkTile(monster.floorId, nx, ny, monster.entityId)) continue;
      best = v;
      next = NightReignTile{nx, ny};
    }
    if (!next) break;
    steps.push_back(*next);
    x = next->first;
    y = next->second;
  }
  return steps;
}

void NightReignAuthority::hunt(HeadlessDungeonState& w, NightReignRun& run, bool refresh) {
  std::vector<NightReignTile> targets;
  for (const std::string& id : run.participants.values()) {
    const HeadlessActor* a = w.actorState(id);
    if (a && a->hp >= 1) targets.emplace_back(a->tileX(), a->tileY());
  }
  if (targets.empty()) return;
  const NightReignRect rect = NightReignRules::interiorRect(run.tierIndex);
  if (refresh || !run.huntField || run.huntField->empty()) run.huntField = huntField(w, rect, targets, &run);
  const std::vector<int32_t>& field = *run.huntField;
  auto steer = [&](int64_t id) {
    HeadlessMonsterSnapshot* m = w.monster(id);
    // One who found someone is the monster AI's to lead, however far away.
    if (!m || !m->alive || m->targetActorId || m->targetEntityId) return;
    const int64_t mx = huntTileOf(m->worldX), my = huntTileOf(m->worldY);
    int64_t bestDistance = int64_t{1} << 30;
    NightReignTile goal = targets.front();
    for (const NightReignTile& t : targets) {
      const int64_t d = std::max(std::llabs(t.first - mx), std::llabs(t.second - my));
      if (d < bestDistance) {
        bestDistance = d;
        goal = t;
      }
    }
    m->spawnWorldX = static_cast<double>(goal.first * 16);
    m->spawnWorldY = static_cast<double>(goal.second * 16);
    m->noTargetSeconds = std::max(m->noTargetSeconds, kHuntNoTargetSeconds);
    std::vector<NightReignTile> steps = huntSteps(w, *m, field, rect, mx, my);
    if (steps.empty()) return;
    m->chaseStepQueue.assign(steps.begin(), steps.end());
    m->chaseGoalTileX = goal.first;
    m->chaseGoalTileY = goal.second;
  };
  for (int64_t id : run.regularEntityIds) steer(id);
  for (int64_t id : run.bossEntityIds) steer(id);
}

}  // namespace vorthune
