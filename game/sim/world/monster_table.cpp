#include "sim/world/monster_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/tile_geometry.h"

namespace vorthune {

HeadlessMonsterSnapshot& MonsterTable::set(int64_t id, HeadlessMonsterSnapshot record) {
  _last.record = nullptr;
  ++_layout;
  record.entityId = id;
  unindex(id);
  HeadlessMonsterSnapshot& stored = _records.set(id, std::move(record));
  index(id, stored);
  return stored;
}

bool MonsterTable::erase(int64_t id) {
  _last.record = nullptr;
  ++_layout;
  unindex(id);
  return _records.erase(id);
}

bool MonsterTable::liveWithNodeKey(const std::string& key) const {
  auto it = _byNodeKey.find(key);
  if (it == _byNodeKey.end()) return false;
  bool found = false;
  it->second.forEach([&](int64_t id) {
    const HeadlessMonsterSnapshot* m = _records.find(id);
    if (m && m->alive && m->spawnNodeKey == key) found = true;
  });
  return found;
}

void MonsterTable::setTarget(int64_t id, std::optional<std::string> actorId) {
  HeadlessMonsterSnapshot* m = _records.find(id);
  if (!m) return;
  m->targetActorId = std::move(actorId);
  reindex(id);
}

namespace {
// Moves `id` from the list under `from` to the one under `to` (none or
// empty: no list).
void refile(std::unordered_map<std::string, InsertionOrderedSet<int64_t>>& lists, int64_t id,
            const std::optional<std::string>& from, const std::optional<std::string>& to) {
  if (from) {
    auto l = lists.find(*from);
    if (l != lists.end()) {
      l->second.remove(id);
      if (l->second.empty()) lists.erase(l);
    }
  }
  if (to && !to->empty()) lists[*to].add(id);
}
}  // namespace

void MonsterTable::reindex(int64_t id) {
  const HeadlessMonsterSnapshot* m = _records.find(id);
  Indexed* it = _indexed.find(id);
  if (m && it && it->floorId == m->floorId) {
    // The same floor: the record keeps its place in the floor's order (and
    // so in every walk of it); only its target and node lists follow.
    if (it->target != m->targetActorId) {
      refile(_byTarget, id, it->target, m->targetActorId);
      it->target = m->targetActorId;
    }
    if (it->nodeKey != m->spawnNodeKey) {
      refile(_byNodeKey, id, it->nodeKey, m->spawnNodeKey);
      it->nodeKey = m->spawnNodeKey;
    }
    notePosition(id);
    return;
  }
  ++_layout;
  unindex(id);
  if (m) index(id, *m);
}

void MonsterTable::notePosition(int64_t id) {
  const HeadlessMonsterSnapshot* m = _records.find(id);
  Indexed* it = _indexed.find(id);
  if (!m || !it) return;
  if (it->floorId != m->floorId) {
    // A new floor: the record leaves the old floor's lists for the new one's.
    ++_layout;
    unindex(id);
    index(id, *m);
    return;
  }
  const AreaKey now = areaOf(*m);
  if (now == it->area) return;
  dropFromArea(id, it->area);
  fileInArea({id, it->floorSeq}, now);
  it->area = now;
}

void MonsterTable::noteMove(const HeadlessMonsterSnapshot& m, double fromX, double fromY) {
  if ((tileOfPixel(m.worldX) >> kAreaShift) == (tileOfPixel(fromX) >> kAreaShift) &&
      (tileOfPixel(m.worldY) >> kAreaShift) == (tileOfPixel(fromY) >> kAreaShift))
    return;
  notePosition(m.entityId);
}

MonsterTable::AreaKey MonsterTable::areaOf(const HeadlessMonsterSnapshot& m) {
  // Arithmetic shifts round toward negative infinity, so areas tile the
  // plane evenly on both sides of zero.
  return {m.floorId, tileOfPixel(m.worldX) >> kAreaShift, tileOfPixel(m.worldY) >> kAreaShift};
}

void MonsterTable::fileInArea(const AreaEntry& e, const AreaKey& k) { _byArea[k].push_back(e); }

void MonsterTable::dropFromArea(int64_t id, const AreaKey& k) {
  auto a = _byArea.find(k);
  if (a == _byArea.end()) return;
  std::vector<AreaEntry>& ids = a->second;
  auto at = std::find_if(ids.begin(), ids.end(), [id](const AreaEntry& e) { return e.id == id; });
  if (at != ids.end()) {
    *at = ids.back();
    ids.pop_back();
  }
  if (ids.empty()) _byArea.erase(a);
}

void MonsterTable::recordsInTiles(int64_t floorId, int64_t minX, int64_t minY, int64_t maxX, int64_t maxY,
                                  std::vector<HeadlessMonsterSnapshot*>& out) {
  out.clear();
  if (minX > maxX || minY > maxY) return;
  auto inBox = [&](const HeadlessMonsterSnapshot& m) {
    const int64_t x = tileOfPixel(m.worldX), y = tileOfPixel(m.worldY);
    return m.floorId == floorId && x >= minX && x <= maxX && y >= minY && y <= maxY;
  };
  auto walkFloor = [&](std::vector<HeadlessMonsterSnapshot*>& into) {
    const std::vector<HeadlessMonsterSnapshot*>& records = floorRecords(floorId);
    // Each record is far from the next: ask for a few ahead so the cache
    // misses of a crowded floor overlap instead of queueing.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < records.size() && i < kAhead; ++i) __builtin_prefetch(records[i]);
    for (size_t i = 0; i < records.size(); ++i) {
      if (i + kAhead < records.size()) __builtin_prefetch(records[i + kAhead]);
      if (inBox(*records[i])) into.push_back(records[i]);
    }
  };
  // Unsigned spans: the box of everything must not overflow.
  const int64_t ax0 = minX >> kAreaShift, ay0 = minY >> kAreaShift;
  const int64_t ax1 = maxX >> kAreaShift, ay1 = maxY >> kAreaShift;
  const uint64_t areasX = (uint64_t(ax1) - uint64_t(ax0)) + 1;
  const uint64_t areasY = (uint64_t(ay1) - uint64_t(ay0)) + 1;
  constexpr uint64_t kMostAreas = 64;
  if (areasX > kMostAreas || areasY > kMostAreas || areasX * areasY > kMostAreas) {
    walkFloor(out);
    return;
  }
#ifdef NDEBUG
  // A floor with few monsters for the box is walked too: the walk tests
  // each record, the areas cost a look-up each and a sort of what they hold.
  // (Checked builds take the areas still, so the check below keeps catching
  // a move the table did not hear of; the walk is the answer it checks.)
  constexpr uint64_t kRecordsPerArea = 8;
  if (floorRecords(floorId).size() <= kRecordsPerArea * areasX * areasY) {
    walkFloor(out);
    return;
  }
#endif
  std::vector<std::pair<uint64_t, HeadlessMonsterSnapshot*>>& found = _areaScratch;
  found.clear();
  for (int64_t ay = ay0; ay <= ay1; ++ay) {
    for (int64_t ax = ax0; ax <= ax1; ++ax) {
      auto a = _byArea.find(AreaKey{floorId, ax, ay});
      if (a == _byArea.end()) continue;
      for (const AreaEntry& e : a->second) {
        HeadlessMonsterSnapshot* m = _records.find(e.id);
        if (m && inBox(*m)) found.emplace_back(e.floorSeq, m);
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& f : found) out.push_back(f.second);
#ifndef NDEBUG
  // A position written without notePosition() would hide a monster from
  // the hits around it: say which, loudly, wherever tests run.
  std::vector<HeadlessMonsterSnapshot*> walked;
  walkFloor(walked);
  if (walked != out) {
    std::fprintf(stderr, "MonsterTable: a monster on floor %lld moved without notePosition()\n",
                 static_cast<long long>(floorId));
    std::abort();
  }
#endif
}

std::vector<const HeadlessMonsterSnapshot*> MonsterTable::onFloor(int64_t floorId) const {
  std::vector<const HeadlessMonsterSnapshot*> out;
  forEachOnFloor(floorId, [&](const HeadlessMonsterSnapshot& m) { out.push_back(&m); });
  return out;
}

const std::vector<HeadlessMonsterSnapshot*>& MonsterTable::floorRecords(int64_t floorId) {
  FloorRecords& f = _floorRecords.floors[floorId];
  if (f.layout == _layout) return f.records;
  f.layout = _layout;
  f.records.clear();
  auto it = _byFloor.find(floorId);
  if (it != _byFloor.end()) {
    it->second.forEach([&](int64_t id) {
      if (HeadlessMonsterSnapshot* m = _records.find(id)) f.records.push_back(m);
    });
  }
  return f.records;
}

void MonsterTable::index(int64_t id, const HeadlessMonsterSnapshot& m) {
  const AreaKey area = areaOf(m);
  const uint64_t seq = ++_floorSeq;
  _indexed.set(id, Indexed{m.floorId, m.targetActorId, m.spawnNodeKey, area, seq});
  fileInArea({id, seq}, area);
  if (m.spawnNodeKey) _byNodeKey[*m.spawnNodeKey].add(id);
  _byFloor[m.floorId].add(id);
  if (m.targetActorId && !m.targetActorId->empty()) _byTarget[*m.targetActorId].add(id);
}

void MonsterTable::unindex(int64_t id) {
  const Indexed* it = _indexed.find(id);
  if (!it) return;
  dropFromArea(id, it->area);
  auto f = _byFloor.find(it->floorId);
  if (f != _byFloor.end()) {
    f->second.remove(id);
    if (f->second.empty()) _byFloor.erase(f);
  }
  if (it->target) {
    auto t = _byTarget.find(*it->target);
    if (t != _byTarget.end()) {
      t->second.remove(id);
      if (t->second.empty()) _byTarget.erase(t);
    }
  }
  if (it->nodeKey) {
    auto k = _byNodeKey.find(*it->nodeKey);
    if (k != _byNodeKey.end()) {
      k->second.remove(id);
      if (k->second.empty()) _byNodeKey.erase(k);
    }
  }
  _indexed.erase(id);
}

}  // namespace vorthune
