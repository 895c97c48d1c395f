#include "sim/world/monster_table.h"

namespace vorthune {

HeadlessMonsterSnapshot& MonsterTable::set(int64_t id, HeadlessMonsterSnapshot record) {
  ++_layout;
  unindex(id);
  HeadlessMonsterSnapshot& stored = _records.set(id, std::move(record));
  index(id, stored);
  return stored;
}

bool MonsterTable::erase(int64_t id) {
  ++_layout;
  unindex(id);
  return _records.erase(id);
}

std::optional<HeadlessMonsterSnapshot> MonsterTable::take(int64_t id) {
  ++_layout;
  unindex(id);
  return _records.take(id);
}

void MonsterTable::clear() {
  ++_layout;
  _floorRecords.floors.clear();
  _records.clear();
  _indexed.clear();
  _byFloor.clear();
  _byTarget.clear();
  _byNodeKey.clear();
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

void MonsterTable::moveToFloor(int64_t id, int64_t floorId) {
  HeadlessMonsterSnapshot* m = _records.find(id);
  if (!m) return;
  m->floorId = floorId;
  reindex(id);
}

void MonsterTable::reindex(int64_t id) {
  const HeadlessMonsterSnapshot* m = _records.find(id);
  auto it = _indexed.find(id);
  if (m && it != _indexed.end() && it->second.floorId == m->floorId && it->second.target == m->targetActorId &&
      it->second.nodeKey == m->spawnNodeKey) {
    return;
  }
  if (!m || it == _indexed.end() || it->second.floorId != m->floorId) ++_layout;
  unindex(id);
  if (m) index(id, *m);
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
  _indexed[id] = Indexed{m.floorId, m.targetActorId, m.spawnNodeKey};
  if (m.spawnNodeKey) _byNodeKey[*m.spawnNodeKey].add(id);
  _byFloor[m.floorId].add(id);
  if (m.targetActorId && !m.targetActorId->empty()) _byTarget[*m.targetActorId].add(id);
}

void MonsterTable::unindex(int64_t id) {
  auto it = _indexed.find(id);
  if (it == _indexed.end()) return;
  auto f = _byFloor.find(it->second.floorId);
  if (f != _byFloor.end()) {
    f->second.remove(id);
    if (f->second.empty()) _byFloor.erase(f);
  }
  if (it->second.target) {
    auto t = _byTarget.find(*it->second.target);
    if (t != _byTarget.end()) {
      t->second.remove(id);
      if (t->second.empty()) _byTarget.erase(t);
    }
  }
  if (it->second.nodeKey) {
    auto k = _byNodeKey.find(*it->second.nodeKey);
    if (k != _byNodeKey.end()) {
      k->second.remove(id);
      if (k->second.empty()) _byNodeKey.erase(k);
    }
  }
  _indexed.erase(it);
}

}  // namespace vorthune
