#include "sim/step/world_step_rules.h"

#include "sim/monsters/monster_authority.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents StepSpellRulesFromSpells::castSpell(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                              HeadlessActor* actor, HeadlessDungeonState& state) {
  return SpellAuthority::applyCastSpell(intent, ports, actor, state);
}

SimEvents StepSpellRulesFromSpells::useRune(const UseRuneIntent& intent, HeadlessDungeonState& state,
                                            CombatAuthorityPortsBase& ports) {
  return RuneAuthority::applyUseRune(intent, state, ports);
}

SimEvents StepSpellRulesFromSpells::tickGroundSlamImpacts(double dt, CombatAuthorityPortsBase& ports,
                                                          HeadlessDungeonState& state) {
  return SpellImpactTick::tick(state, ports, dt);
}

void MonsterSpellSeamFromSpells::tickTaunts(HeadlessDungeonState& state, double dt) { ChallengeTaunt::tick(state, dt); }

std::optional<std::string> MonsterSpellSeamFromSpells::forcedTarget(const HeadlessDungeonState& state,
                                                                    const HeadlessMonsterSnapshot& monster) const {
  // The taunt rule drops a taunt whose taunter is gone; the monster step
  // always hands over the world it is stepping, which is not const.
  return ChallengeTaunt::forcedTarget(const_cast<HeadlessDungeonState&>(state), monster);
}

MonsterSpellSeam::SummonLifecycle MonsterSpellSeamFromSpells::tickSummonLifecycle(HeadlessDungeonState& state,
                                                                                  HeadlessMonsterSnapshot& summon,
                                                                                  double dt) {
  SummonAuthority::Lifecycle life = SummonAuthority::tickLifecycle(state, summon, dt);
  SummonLifecycle out;
  out.events = std::move(life.events);
  out.handled = life.finished;
  out.followOwner = life.follow;
  return out;
}

SimEvents MonsterSpellSeamFromSpells::followOwner(HeadlessDungeonState& state, HeadlessMonsterSnapshot& summon,
                                                  PathFrameBudget& budget, int64_t share) {
  return SummonAuthority::followOwner(state, summon, &budget, share);
}

bool MonsterSpellSeamFromSpells::onWildGrowth(const HeadlessDungeonState& state, int64_t floorId, int64_t x,
                                              int64_t y) const {
  return state.monsterRootedAt(floorId, x, y);
}

SimEvents StepMonsterRulesFromMonsters::tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                             const std::vector<int64_t>* watched, PathFrameBudget& budget, double dt) {
  return MonsterAuthority::tick(state, ports, watched, budget, dt, _spells);
}

}  // namespace vorthune
