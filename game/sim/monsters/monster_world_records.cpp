/*
 * Adds up damage per monster and attacker until it is taken, links minions with their summoners in
 * both directions, and runs damage-over-time effects grouped by player. An effect enters or is
 * renewed through apply, pays out whole ticks through advance and leaves through prune once
 * finished. add and forgetMinion keep both summon maps in step, while takeMinions empties one
 * side.
 */
#include "sim/monsters/monster_world_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorthune {

void MonsterHitCredit::record(int64_t entityId, const std::string& actorId, int64_t damage) {
  if (entityId <= 0 || actorId.empty() || damage <= 0) return;
  int64_t& sum = _byMonster[entityId][actorId];
  // Long boss fights never wrap the sum.
  sum = sum > std::numeric_limits<int64_t>::max() - damage ? std::numeric_limits<int64_t>::max() : sum + damage;
}

MonsterHitCredit::DamageByActor MonsterHitCredit::takeDamageByActor(int64_t entityId) {
  auto taken = _byMonster.take(entityId);
  return taken ? std::move(*taken) : DamageByActor{};
}

bool MonsterSpecialSpellRuntime::matches(const std::vector<const MonsterSpellDefinition*>& spells) const {
  // Order counts as well as content, because cooldowns are stored by position: ids 3, 5 do not
  // match 5, 3.
  if (spells.size() != spellIds.size()) return false;
  for (size_t i = 0; i < spells.size(); ++i) {
    if (spells[i]->id != spellIds[i]) return false;
  }
  return true;
}

void MonsterSpellSummonRegistry::add(int64_t summonerId, int64_t minionId) {
  if (InsertionOrderedSet<int64_t>* set = _minionsBySummoner.find(summonerId)) {
    set->add(minionId);
  } else {
    InsertionOrderedSet<int64_t> fresh;
    fresh.add(minionId);
    _minionsBySummoner.set(summonerId, std::move(fresh));
  }
  _summonerByMinion.set(minionId, summonerId);
}

void MonsterSpellSummonRegistry::forgetMinion(int64_t minionId) {
  const int64_t* summoner = _summonerByMinion.find(minionId);
  if (!summoner) return;
  // Copied before the erase below, which ends the life of the entry the pointer looks into.
  const int64_t s = *summoner;
  _summonerByMinion.erase(minionId);
  if (InsertionOrderedSet<int64_t>* set = _minionsBySummoner.find(s)) {
    set->remove(minionId);
    if (set->size() == 0) _minionsBySummoner.erase(s);
  }
}

// The minion-to-summoner entries stay, so isMinion still says yes until forgetMinion is called for
// the id.
std::vector<int64_t> MonsterSpellSummonRegistry::takeMinions(int64_t summonerId) {
  std::vector<int64_t> out;
  if (auto set = _minionsBySummoner.take(summonerId)) {
    set->forEach([&](int64_t id) { out.push_back(id); });
  }
  return out;
}

std::string MonsterDotState::dotKey(DamageElement element, int64_t monsterId, int64_t spellId) {
  return std::to_string(monsterId) + ":" + std::to_string(spellId) + ":" + std::string(damage_element::name(element));
}

double MonsterDotState::remainingSeconds() const {
  if (finished()) return 0;
  // With 5 ticks of 2 s, 1 delivered and 0.5 s on the timer, 4 * 2 - 0.5 = 7.5 s remain.
  return std::max(0.0, double(totalTicks - ticksDelivered) * tickInterval - tickTimer);
}

void MonsterDotState::refresh(const MonsterDotState& from) {
  damageMin = from.damageMin;
  damageMax = from.damageMax;
  totalTicks = from.totalTicks;
  tickInterval = from.tickInterval;
  tickTimer = 0;
  ticksDelivered = 0;
}

int64_t MonsterDotState::advance(double seconds) {
  if (finished() || !(seconds > 0)) return 0;
  tickTimer += seconds;
  int64_t n = 0;
  // Interval 1, timer 0.4 and 2.7 s more make 3.1: three ticks, 0.1 carried over. The tolerance
  // can fire a tick a hair early and leave the timer just below zero, hence the clamp after the
  // loop.
  while (tickTimer + 1e-9 >= tickInterval && ticksDelivered < totalTicks) {
    tickTimer -= tickInterval;
    ++ticksDelivered;
    ++n;
  }
  if (tickTimer < 0) tickTimer = 0;
  return n;
}

int64_t MonsterDotState::ticksFor(double duration, double interval) {
  if (!(interval > 0)) return 1;
  // 0.3 / 0.1 comes out just under 3 in floating point; the small addition keeps the third tick.
  const double n = std::floor(duration / interval + 0.000001);
  // Catalogue values are clamped positive; a huge ratio stays a sane count.
  return std::max<int64_t>(1, n > 1e9 ? int64_t(1e9) : int64_t(n));
}

MonsterDotState& MonsterDotBook::apply(const std::string& actorId, const MonsterDotState& effect) {
  InsertionOrderedMap<std::string, MonsterDotState>* dots = _byActor.find(actorId);
  if (!dots) dots = &_byActor.set(actorId, {});
  const std::string key = effect.key();
  if (MonsterDotState* old = dots->find(key)) {
    old->refresh(effect);
    return *old;
  }
  // A new effect on a full player pushes out the one entered first; a renewal returned above and
  // pushes out none.
  if (dots->size() >= kMaxEffects) {
    const std::vector<std::string> keys = dots->keys();
    dots->erase(keys.front());
  }
  return dots->set(key, effect);
}

std::vector<MonsterDotState> MonsterDotBook::dotsOn(const std::string& actorId) const {
  std::vector<MonsterDotState> out;
  if (const auto* dots = _byActor.find(actorId)) {
    for (const auto& [k, d] : *dots) out.push_back(d);
  }
  return out;
}

MonsterDotState* MonsterDotBook::find(const std::string& actorId, const std::string& key) {
  auto* dots = _byActor.find(actorId);
  return dots ? dots->find(key) : nullptr;
}

void MonsterDotBook::prune() {
  // Both loops walk key lists instead of the maps, since entries are erased on the way.
  for (const std::string& id : _byActor.keys()) {
    auto* dots = _byActor.find(id);
    for (const std::string& k : dots->keys()) {
      if (dots->find(k)->finished()) dots->erase(k);
    }
    if (dots->size() == 0) _byActor.erase(id);
  }
}

}  // namespace vorthune
