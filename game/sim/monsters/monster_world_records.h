#pragma once
// Small per-monster records the world model keeps beside the monsters: who
// dealt how much damage to each, shots in flight, and heal runtimes.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "imports/monster_services.h"

#include "core/ordered_map.h"
#include "sim/protocol/event_records.h"  // MonsterDisposition

namespace vorthune {

class MonsterHitCredit {
 public:
  using DamageByActor = InsertionOrderedMap<std::string, int64_t>;
  void record(int64_t entityId, const std::string& actorId, int64_t damage);
  DamageByActor takeDamageByActor(int64_t entityId);
  // Drops the monster's totals when it leaves the world by any road, so a
  // reused entity id never inherits old damage.
  void forget(int64_t entityId) { _byMonster.erase(entityId); }
  const DamageByActor* damageFor(int64_t entityId) const { return _byMonster.find(entityId); }
  bool empty() const { return _byMonster.empty(); }
  // Asked by a swing before its rolls: the totals' index is far in memory
  // in a crowd, and its miss then lands while the hit is worked out.
  void prefetch(int64_t entityId) const { _byMonster.prefetch(entityId); }

 private:
  InsertionOrderedMap<int64_t, DamageByActor> _byMonster;
};

struct PendingMonsterRangedImpact {
  int64_t entityId = 0;
  std::string targetActorId;
  double secondsToImpact = 0;
  int64_t spellId = 0;
  int64_t damage = 0;
  std::string element = "physical";
  int64_t fromTileX = 0, fromTileY = 0;
};

// A monster special spell in flight.
struct PendingMonsterSpecialImpact {
  int64_t monsterId = 0;
  std::string targetActorId;
  int64_t fromTileX = 0, fromTileY = 0;
  int64_t toTileX = 0, toTileY = 0;
  const MonsterSpellDefinition* spell = nullptr;
  double secondsLeft = 0;
};

// The cooldowns of one monster's special spells, position by position.
struct MonsterSpecialSpellRuntime {
  std::vector<int64_t> spellIds;
  std::vector<double> cooldowns;
  bool matches(const std::vector<const MonsterSpellDefinition*>& spells) const;
};

// Which monster summoned which minions; one summoner's minions count together.
class MonsterSpellSummonRegistry {
 public:
  void add(int64_t summonerId, int64_t minionId);
  void forgetMinion(int64_t minionId);
  bool isMinion(int64_t entityId) const { return _summonerByMinion.contains(entityId); }
  std::optional<int64_t> summonerOf(int64_t minion) const {
    if (_summonerByMinion.empty()) return std::nullopt;  // asked on every credited hit
    const int64_t* s = _summonerByMinion.find(minion);
    return s ? std::optional<int64_t>(*s) : std::nullopt;
  }
  bool empty() const { return _summonerByMinion.empty(); }
  // Forgets the minions the test finds not living; the number left.
  template <class Living>
  int64_t activeCount(int64_t summonerId, Living&& living) {
    InsertionOrderedSet<int64_t>* set = _minionsBySummoner.find(summonerId);
    if (!set) return 0;
    std::vector<int64_t> gone;
    set->forEach([&](int64_t id) {
      if (!living(id)) gone.push_back(id);
    });
    for (int64_t id : gone) forgetMinion(id);
    set = _minionsBySummoner.find(summonerId);
    return set ? int64_t(set->size()) : 0;
  }
  std::vector<int64_t> summonerIds() const { return _minionsBySummoner.keys(); }
  // Removes and returns a summoner's minions, in order.
  std::vector<int64_t> takeMinions(int64_t summonerId);

 private:
  InsertionOrderedMap<int64_t, InsertionOrderedSet<int64_t>> _minionsBySummoner;
  InsertionOrderedMap<int64_t, int64_t> _summonerByMinion;
};

// One damage-over-time effect of a monster spell on one player.
struct MonsterDotState {
  int64_t monsterId = 0;
  int64_t spellId = 0;
  DamageElement element = DamageElement::physical;
  int64_t damageMin = 0, damageMax = 0;
  double tickInterval = 1;
  int64_t totalTicks = 1;
  double tickTimer = 0;
  int64_t ticksDelivered = 0;

  static std::string dotKey(DamageElement element, int64_t monsterId, int64_t spellId);
  std::string key() const { return dotKey(element, monsterId, spellId); }
  double remainingSeconds() const;
  bool finished() const { return tickInterval <= 0 || ticksDelivered >= totalTicks; }
  void refresh(const MonsterDotState& from);
  int64_t advance(double seconds);
  // max(1, floor(duration / interval + 1e-6)).
  static int64_t ticksFor(double duration, double interval);
};

class MonsterDotBook {
 public:
  static constexpr size_t kMaxEffects = 8;
  MonsterDotState& apply(const std::string& actorId, const MonsterDotState& effect);
  std::vector<MonsterDotState> dotsOn(const std::string& actorId) const;
  MonsterDotState* find(const std::string& actorId, const std::string& key);
  std::vector<std::string> actorIds() const { return _byActor.keys(); }
  void prune();
  void forgetActor(const std::string& actorId) { _byActor.erase(actorId); }
  bool empty() const { return _byActor.empty(); }

 private:
  InsertionOrderedMap<std::string, InsertionOrderedMap<std::string, MonsterDotState>> _byActor;
};

// One client monster handed to the world model by the in-process bridge.
struct LiveMonsterSeed {
  int64_t entityId = 0;
  int64_t floorId = 0;
  double worldX = 0, worldY = 0;
  bool alive = true;
  int64_t spriteId = 0;
  std::optional<std::string> spawnNodeKey;
  std::optional<MonsterDisposition> disposition;
  double stunSeconds = 0;
  double freezeSeconds = 0;
};

// The bridge's memory of the client monsters it registered last.
class LiveMonsterRegistrationTracker {
 public:
  struct Entry {
    int64_t floorId = 0;
    std::optional<std::string> spawnNodeKey;
    int64_t spriteId = 0;
    bool operator==(const Entry&) const = default;
  };
  using Map = std::unordered_map<int64_t, Entry>;
  void remember(const Map& map) { _last = map; }
  bool matches(const Map& map) const { return map == _last; }
  void clear() { _last.clear(); }

 private:
  Map _last;
};

struct MonsterHealRuntime {
  double cooldownSeconds = 0;
  int64_t healSpellIndex = 0;
  // A heal was put off because the monster was hit; the next goes ahead.
  bool flag = false;
};

}  // namespace vorthune
