/*
 * Gives the spell tests a world in which a cast runs from a hand-built intent to the events it
 * causes. A test makes a caster, completes the intent from cast, hands it to apply and reads the
 * outcome with reasonOf; effects that land later come out of step. All of this works on the world
 * and ports inherited from the combat fixture, so cooldowns and mana carry over from one cast to
 * the next within a test. The spell table is static, so it is loaded after the base is set up and
 * cleared before the base is torn down.
 */
#pragma once
// The combat arena with a small spell catalogue: one row per spell the
// spell tests cast, loaded fresh for every test.
#include <string>

#include "../combat/combat_fixture.h"
#include "imports/spell_balance.h"
#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/spells/spell_ticks.h"

namespace vorthune::spell_test {

using namespace combat_test;

// Fields left out take the loader's defaults; spell 9012, for one, names no cooldown and gets 2
// seconds. Tests expect exact costs, durations and cooldowns from these rows, so a changed number
// here shows up as failures there.
inline constexpr const char* kCatalogue = R"({"spells": [
  {"id": 9001, "manaCost": 10, "cooldownSeconds": 1, "power": {"healBase": 20, "healPerLevel": 1}},
  {"id": 9002, "manaCost": 5, "range": 7, "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9003, "areaRadius": 2, "range": 7, "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9008, "chainJumps": 2, "areaRadius": 4, "range": 7, "cooldownSeconds": 4,
   "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9010, "manaPerSecond": 2, "range": 5, "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9012, "areaRadius": 2, "range": 7, "power": {"flatDamageMin": 5000, "flatDamageMax": 5000}},
  {"id": 9028, "areaRadius": 1, "range": 7, "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9013, "areaRadius": 1, "range": 7, "power": {"flatDamageMin": 5000, "flatDamageMax": 5000}},
  {"id": 9030, "areaRadius": 2, "range": 7, "buffDurationSeconds": 1, "tickMaxTicks": 3,
   "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9007, "manaCost": 1},
  {"id": 9031, "manaCost": 30, "cooldownSeconds": 5, "unlockLevel": 5},
  {"id": 9042, "manaCost": 30, "cooldownSeconds": 5},
  {"id": 9033, "cooldownSeconds": 3},
  {"id": 9034, "manaCost": 10, "range": 5, "power": {"healBase": 10, "healPerLevel": 0}},
  {"id": 9035, "manaCost": 10, "range": 5, "buffDurationSeconds": 10, "tickIntervalSeconds": 1},
  {"id": 9037, "manaCost": 10, "range": 5},
  {"id": 9040, "manaCost": 0, "cooldownSeconds": 1},
  {"id": 9049, "range": 6, "cooldownSeconds": 1},
  {"id": 9050, "areaRadius": 1, "cooldownSeconds": 1, "power": {"flatDamageMin": 10, "flatDamageMax": 10}},
  {"id": 9051, "areaRadius": 5},
  {"id": 9052, "manaCost": 5, "areaRadius": 3},
  {"id": 9053, "manaCost": 20},
  {"id": 9062, "range": 7, "buffDurationSeconds": 15},
  {"id": 9072, "areaRadius": 1, "buffDurationSeconds": 30},
  {"id": 9032, "cooldownSeconds": 1, "buffDurationSeconds": 4}
]})";

class SpellWorld : public CombatWorld {
 protected:
  void SetUp() override {
    CombatWorld::SetUp();
    SpellBalanceData::loadFromJsonString(kCatalogue);
  }
  void TearDown() override {
    SpellBalanceData::reset();
    CombatWorld::TearDown();
  }

  // A full pool of 500 mana gives the tests a round figure to subtract from. Level and skill
  // points stay as the player helper leaves them, so a spell that needs a tree node has to be
  // given it.
  HeadlessActor& caster(const std::string& id, const char* classId, int64_t x = 2, int64_t y = 2) {
    HeadlessActor& a = player(id, x, y);
    a.hunterClassId = classId;
    a.mana = a.maxMana = 500;
    return a;
  }
  // Leaves the target open; a test adds an entity id or a centre tile where the spell needs one.
  CastSpellIntent cast(const std::string& actorId, int64_t spellId) {
    CastSpellIntent i;
    i.actorId = actorId;
    i.spellId = spellId;
    return i;
  }
  SimEvents apply(const CastSpellIntent& i) { return SpellAuthority::applyCastSpell(i, ports, nullptr, w); }
  // The reason of a lone refusal, "" for an accepted cast.
  std::string reasonOf(const SimEvents& events) {
    auto e = first<SpellCastEvent>(events);
    // Kept apart from the empty string, so a cast that produced no cast event at all can't pass
    // for an accepted one.
    if (!e) return "<none>";
    return e->accepted ? "" : e->reason;
  }
  // Steps the world as the world step does: impacts first, then the buffs.
  SimEvents step(double dt = 0.05) {
    SimEvents out = SpellImpactTick::tick(w, ports, dt);
    SimEvents buffs = w.tickSpellBuffs(dt, &ports);
    // Impact events stay in front, so a search for the first event of a kind finds an impact's
    // before a buff's.
    out.insert(out.end(), buffs.begin(), buffs.end());
    return out;
  }
};

}  // namespace vorthune::spell_test
