// Monster healing: light healing of the caster and friend heals of wounded
// monsters nearby, on their intervals, put off one step after a hit.
#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "imports/creature_balance.h"
#include "imports/spell_balance.h"
#include "sim/monsters/monster_authority_detail.h"

namespace vorthune::monster_step {

namespace monster_heal_detail {
constexpr int64_t kLightHealing = 9001;
constexpr int64_t kFriendHeal = 9034;

double hpShare(const HeadlessMonsterSnapshot& m) { return m.maxHp < 1 ? 1.0 : double(m.hp) / double(m.maxHp); }

int64_t profileValue(int64_t spellId, int field, int64_t fallback) {
  if (std::optional<SpellPowerProfile> p = SpellBalanceData::resolvedPowerFor(spellId)) {
    if (const std::optional<double>& v = p->fields[size_t(field)]) return int64_t(*v);
  }
  return fallback;
}

std::optional<int64_t> resolveHealTarget(Context& c, const HeadlessMonsterSnapshot& healer,
                                         const MonsterHealingSpell& spell) {
  if (spell.spellId == kLightHealing) {
    if (hpShare(healer) <= spell.hpThreshold && healer.hp < healer.maxHp) return healer.entityId;
    return std::nullopt;
  }
  if (spell.spellId != kFriendHeal) return std::nullopt;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(kFriendHeal);
  const int64_t reach = e ? e->range : 7;
  const TileXY ht = tileOf(healer);
  std::optional<int64_t> best;
  double bestShare = 0;
  auto consider = [&](int64_t id) {
    if (id == healer.entityId) return;
    const HeadlessMonsterSnapshot* t = c.state.monsters.find(id);
    if (!t || !t->alive || t->hp <= 0 || t->floorId != healer.floorId || t->maxHp < 1) return;
    const double share = hpShare(*t);
    if (share > spell.hpThreshold || t->hp >= t->maxHp || monster_ai::cheb(ht, tileOf(*t)) > reach) return;
    if (!best || share < bestShare) {
      best = id;
      bestShare = share;
    }
  };
  // Candidates share the healer's floor, so its roster (the live monsters of
  // the floor in table order) is asked instead of the whole list, and only
  // its wounded, gathered once per step for every healer of the floor.
  FloorIndex* f = c.floor(healer.floorId);
  if (!f) return best;
  if (!f->woundedGathered) {
    f->woundedGathered = true;
    for (int64_t id : f->roster) {
      const HeadlessMonsterSnapshot* t = c.state.monsters.find(id);
      if (t && t->alive && t->hp > 0 && t->hp < t->maxHp) f->wounded.push_back(id);
    }
  }
  for (int64_t id : f->wounded) consider(id);
  return best;
}

double rollHealInterval(const MonsterHealingSpell& spell, HeadlessDungeonState& s) {
  if (spell.intervalMax == spell.intervalMin) return spell.intervalMin;
  return spell.intervalMin + s.random.nextDouble() * (spell.intervalMax - spell.intervalMin);
}

void tryHealing(Context& c, int64_t healerId, const std::vector<MonsterHealingSpell>& spells, MonsterHealRuntime& rt) {
  HeadlessDungeonState& s = c.state;
  const HeadlessMonsterSnapshot* healer = s.monsters.find(healerId);
  if (!healer) return;
  struct Candidate {
    size_t spell;
    int64_t target;
  };
  Candidate cands[8];
  int n = 0;
  for (size_t i = 0; i < spells.size() && n < 8; ++i) {
    if (std::optional<int64_t> t = resolveHealTarget(c, *healer, spells[i])) cands[n++] = {i, *t};
  }
  while (n > 0) {
    const int pick = n == 1 ? 0 : int(s.random.nextInt(n));
    const Candidate cand = cands[pick];
    std::copy(cands + pick + 1, cands + n, cands + pick);
    --n;
    rt.healSpellIndex = int64_t((cand.spell + 1) % spells.size());
    const MonsterHealingSpell& spell = spells[cand.spell];
    int64_t amount = 0;
    if (!spell.healMin && !spell.healMax) {
      amount = monsterHealAmountForSpell(spell.spellId, spell.healMultiplier);
    } else {
      const int64_t a = spell.healMin.value_or(*spell.healMax), b = spell.healMax.value_or(*spell.healMin);
      const int64_t lo = std::min(a, b), hi = std::max(a, b);
      if (lo <= 0 && hi <= 0) {
        amount = 0;
      } else if (lo < hi) {
        amount = lo + s.random.nextInt(hi - lo + 1);
      } else {
        amount = lo;
      }
    }
    if (amount < 1) continue;
    HeadlessMonsterSnapshot* target = s.monsters.find(cand.target);
    if (!target) continue;
    const int64_t before = target->hp;
    s.healMonster(cand.target, amount);
    target = s.monsters.find(cand.target);
    if (!target || target->hp <= before) continue;
    rt.cooldownSeconds = rollHealInterval(spell, s);
    rt.flag = false;
    if (HeadlessMonsterSnapshot* h = s.monsters.find(healerId)) {
      h->healCooldown = rt.cooldownSeconds;
      h->healSpellIndex = rt.healSpellIndex;
    }
    MonsterHealedEvent e;
    e.entityId = cand.target;
    e.hp = target->hp;
    e.maxHp = target->maxHp;
    e.sourceEntityId = healerId;
    e.spellId = spell.spellId;
    if (cand.target != healerId) e.targetEntityId = cand.target;
    c.events.push_back(makeEvent(std::move(e)));
    c.events.push_back(snapshotFor(*target, s.worldTick, target->effectiveSpeed()));
    return;
  }
}

// A healer that has never healed waits a first pause drawn from its first
// heal spell's interval, so a pack of fresh healers does not heal in step;
// one that has healed keeps the pause it stored.
double firstHealCooldown(const HeadlessMonsterSnapshot& m, const std::vector<MonsterHealingSpell>& spells,
                         HeadlessDungeonState& s) {
  if (m.healCooldown != 0) return m.healCooldown;
  const bool paced = std::any_of(spells.begin(), spells.end(), [](const auto& h) { return h.intervalMin > 0; });
  return paced ? rollHealInterval(spells.front(), s) : 0;
}

void healOne(Context& c, int64_t id, const HeadlessMonsterSnapshot* m) {
  HeadlessDungeonState& s = c.state;
  if (!m || !m->alive || m->hp <= 0 || !c.watched(m->floorId)) return;
  const std::vector<MonsterHealingSpell>* spells = &m->healingSpells;
  if (spells->empty()) {
    const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(m->spriteId);
    if (!row || row->healingSpells.empty()) return;
    spells = &row->healingSpells;
  }
  MonsterHealRuntime* rt = s.monsterHealRuntimes.find(id);
  if (!rt) {
    rt =
        &s.monsterHealRuntimes.set(id, MonsterHealRuntime{firstHealCooldown(*m, *spells, s), m->healSpellIndex, false});
  }
  rt->cooldownSeconds = std::max(0.0, rt->cooldownSeconds - c.dt);
  if (rt->cooldownSeconds > 0) return;
  if (m->talkRemainingSeconds > 0 || m->stunRemainingSeconds > 0 || m->freezeRemainingSeconds > 0) return;
  if (m->ai != MonsterAiType::idle && !rt->flag && c.ports.monstersDamagedThisTick.count(id)) {
    rt->flag = true;
    return;
  }
  // Healing changes hit points only: the records and the runtime stay put.
  tryHealing(c, id, *spells, *rt);
}
}  // namespace monster_heal_detail

int64_t monsterHealAmountForSpell(int64_t spellId, double multiplier) {
  using namespace monster_heal_detail;
  if (!(multiplier > 0)) return 0;
  const SpellGlobalBalance& g = SpellBalanceData::global();
  auto baseOf = [&](int64_t id) {
    return profileValue(id, SpellPowerProfile::healBase, g.healBase) +
           profileValue(id, SpellPowerProfile::healPerLevel, g.healPerLevel);
  };
  double amount = 0;
  if (spellId == kFriendHeal) {
    amount = double(profileValue(kFriendHeal, SpellPowerProfile::healMultiplier, 3)) * double(baseOf(kLightHealing));
  } else {
    amount = double(baseOf(spellId));
  }
  return std::max<int64_t>(1, int64_t(std::round(amount * multiplier)));
}

// The heal list is made from the watched floors' record lists, floor by
// floor in their order: a cursor over the list of the floor at hand finds
// most records without the id index (a lookup by id per monster missed
// there, most of the pass). A record is taken only when it carries the id
// asked for, and the cursor is dropped when the table's layout changes, so
// the record is always the one a lookup would give.
class HealRecordCursor {
 public:
  explicit HealRecordCursor(MonsterTable& table) : _table(table) {}

  HeadlessMonsterSnapshot* find(int64_t id) {
    if (_records && _table.layoutStamp() != _layout) _records = nullptr;
    if (_records) {
      const size_t end = std::min(_records->size(), _at + kWindow);
      for (size_t k = _at; k < end; ++k) {
        if ((*_records)[k]->entityId == id) {
          _at = k + 1;
          return (*_records)[k];
        }
      }
    }
    HeadlessMonsterSnapshot* m = _table.find(id);
    if (m) seek(m);
    return m;
  }

  // The record the cursor would give next (a hint for the cache), or null.
  const HeadlessMonsterSnapshot* ahead(size_t n) const {
    if (!_records || _table.layoutStamp() != _layout || _at + n >= _records->size()) return nullptr;
    return (*_records)[_at + n];
  }

 private:
  // Dead monsters stay in the lists until cleared away; the list skips them.
  static constexpr size_t kWindow = 16;

  // Puts the cursor after `m`: from the start on a new floor, else forward.
  void seek(const HeadlessMonsterSnapshot* m) {
    const bool sameFloor = _records && m->floorId == _floorId;
    if (!sameFloor) {
      _floorId = m->floorId;
      _records = &_table.floorRecords(_floorId);
      _layout = _table.layoutStamp();
      _at = 0;
    }
    const auto from = _records->begin() + static_cast<std::ptrdiff_t>(_at);
    const auto it = std::find(from, _records->end(), m);
    // Not ahead (never in a list made in floor order): lookups by id from
    // here on this floor.
    _at = it == _records->end() ? _records->size() : static_cast<size_t>(it - _records->begin()) + 1;
  }

  MonsterTable& _table;
  const std::vector<HeadlessMonsterSnapshot*>* _records = nullptr;
  uint64_t _layout = 0;
  int64_t _floorId = 0;
  size_t _at = 0;
};

void runHealPass(Context& c, const std::vector<int64_t>* healMonsterIds) {
  using namespace monster_heal_detail;
  if (healMonsterIds) {
    // Each record is far from the last: one a few ahead is asked for while
    // this one heals (a hint; it changes nothing).
    HealRecordCursor records(c.state.monsters);
    constexpr size_t kAhead = 4;
    for (int64_t id : *healMonsterIds) {
      HeadlessMonsterSnapshot* m = records.find(id);
      if (const HeadlessMonsterSnapshot* next = records.ahead(kAhead)) {
        __builtin_prefetch(next);
        __builtin_prefetch(&next->healingSpells);
      }
      healOne(c, id, m);
    }
    return;
  }
  // The walk hands each record on: a heal changes hit points only, so no
  // record moves while it runs, and a lookup by id per monster was a miss.
  for (auto [id, m] : c.state.monsters) healOne(c, id, &m);
}

}  // namespace vorthune::monster_step
