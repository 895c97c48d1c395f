// The crowd control the tree gives spells: for these spells the catalogue's
// crowd control never applies.
#include <algorithm>

#include "sim/combat/combat_authority.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

namespace {

// slowFactor is the share left after the cut: 50 percent gives 0.5, and a percent of 0 or less
// gives 1. The clamp at 95 keeps the factor at 0.05 or above, so it never reaches 0.
SpellCrowdControl ssmcSlow(double percent, double seconds) {
  SpellCrowdControl cc;
  cc.kind = "slow";
  cc.seconds = seconds;
  cc.slowFactor = 1 - std::clamp(percent, 0.0, 95.0) / 100;
  return cc;
}

SpellCrowdControl ssmcTimed(const char* kind, double seconds) {
  SpellCrowdControl cc;
  cc.kind = kind;
  cc.seconds = seconds;
  return cc;
}

}  // namespace

// Each spell with a case in crowdControlFor has to be listed here as well. 9013 is listed without
// having a case there, so the tree's answer for it is no crowd control.
bool SkillSpellMods::crowdControlIsFromSkills(int64_t spellId) {
  switch (spellId) {
    case 9050: case 9049: case 9015: case 9020: case 9012: case 9028: case 9016: case 9022: case 9011:
    case 9013: case 9048: case 9058: case 9046: case 9002: case 9009: case 9008: case 9029: case 9018:
    case 9056:
      return true;
    default:
      return false;
  }
}

std::optional<SpellCrowdControl> SkillSpellMods::crowdControlFor(int64_t spellId, const HeadlessActor* actor) {
  using S = SkillStat;
  // The empty loadout stands in for a missing caster, so that 9046 can still be answered below
  // with its plain 50 percent.
  const SkillLoadout& tree = actor ? *actor->skills() : *SkillLoadout::empty();
  auto v = [&tree](S s) { return tree.value(s); };
  // Shuriken Throw slows by half even without the node (or a caster).
  if (spellId == 9046) return ssmcSlow(50 + v(S::shurikenSlowPercent), 2);
  // This has to stay after the 9046 line, which also answers without a caster.
  if (!actor) return std::nullopt;
  // A stat that is not above 0 counts as a node not taken and yields no effect at all, rather than
  // a slow of 0 percent.
  auto slow = [&](S s, double seconds) -> std::optional<SpellCrowdControl> {
    const double p = v(s);
    if (!(p > 0)) return std::nullopt;
    return ssmcSlow(p, seconds);
  };
  // Here the stat is the duration itself, so a node worth 0 seconds gives no effect.
  auto timed = [&](S s, const char* kind) -> std::optional<SpellCrowdControl> {
    const double seconds = v(s);
    if (!(seconds > 0)) return std::nullopt;
    return ssmcTimed(kind, seconds);
  };
  switch (spellId) {
    // The tree sets the chance and the stun length is fixed at one second. It is the one case that
    // fills chancePercent, clamped to 0 to 100.
    case 9002: {
      const double chance = v(S::magicMissileStunChancePercent);
      if (!(chance > 0)) return std::nullopt;
      SpellCrowdControl cc = ssmcTimed("stun", 1);
      cc.chancePercent = std::clamp(chance, 0.0, 100.0);
      return cc;
    }
    case 9008: return slow(S::chainLightningSlowPercent, 1);
    case 9009: return timed(S::lightningStunSeconds, "stun");
    case 9011: return slow(S::forceOfNatureSlowPercent, 2);
    case 9012: return timed(S::hailstormFreezeSeconds, "freeze");
    case 9015: return slow(S::iceMissileSlowPercent, 2);
    case 9016: return timed(S::earthMissileStunSeconds, "stun");
    case 9018: return slow(S::deathMissileSlowPercent, 2);
    case 9020: return slow(S::iceballSlowPercent, 2);
    case 9022: return timed(S::earthballStunSeconds, "stun");
    case 9028: return timed(S::iceWaveFreezeSeconds, "freeze");
    case 9029: return timed(S::flashWaveConfuseSeconds, "confusion");
    // The bonus seconds lengthen the base of 3, but without a slow percent above 0 they do
    // nothing.
    case 9048: return slow(S::cutAchillesHeelSlowPercent, 3 + v(S::cutAchillesHeelSlowBonusSeconds));
    case 9049: return slow(S::leapSlowPercent, 2);
    case 9050: return slow(S::groundSlamSlowPercent, 1);
    case 9056: return slow(S::manaDrainSlowPercent, 2);
    case 9058: return slow(S::rainOfArrowsSlowPercent, 2);
    default: return std::nullopt;  // Rock Throw (9013) and the rest
  }
}

// A push carries one effect at most: stun seconds win, and the slow percent is read only when
// there is no stun.
std::optional<SpellCrowdControl> SkillSpellMods::enemyPushCrowdControl(const HeadlessActor& actor) {
  const auto tree = actor.skills();
  if (const double s = tree->value(SkillStat::enemyPushStunSeconds); s > 0) return ssmcTimed("stun", s);
  if (const double p = tree->value(SkillStat::enemyPushSlowPercent); p > 0) return ssmcSlow(p, 2);
  return std::nullopt;
}

double SkillSpellMods::snareSecondsFor(int64_t spellId, const HeadlessActor* actor) {
  return actor && spellId == 9072 ? actor->skills()->value(SkillStat::finalTrapSnareSeconds) : 0;
}

}  // namespace vorthune
