/*
 * Holds the key and the player's sentence for every skill stat, fills a value into a sentence, and
 * tells the stats that unlock a spell from the rest. One constant table carries the text, and
 * describe reaches its row by casting the enum value to an index, so the table and the enum in the
 * header must keep the same order. A sentence is copied character by character, with the inserts
 * in braces swapped for a formatted number or for a word that agrees with the value. Nothing here
 * keeps state, so the order of calls does not matter.
 */
#include "sim/progression/skill_stat.h"

#include <array>

#include "sim/progression/number_text.h"

namespace vorthune {
namespace {

// One row per stat. Both views point at string literals, which live as long as the program, so a
// row owns no text. Keep to literals: a view of a temporary string would dangle.
struct StatRow {
  // Spelled like the enumerator in each row, which makes a misplaced row easy to spot against the
  // enum.
  std::string_view name;
  // Literal text with inserts: {v} the value, {v/100+2} and {v+50} the value
  // turned into that number, {S} {T} {E} square(s), second(s), enemy/enemies.
  std::string_view text;
};

// Row n belongs to the SkillStat whose value is n: row 0 is negateDamageChancePercent and row 147
// is summonGuardPercent. A new stat needs its row at the same place as its enumerator; a row in
// the wrong place still compiles and shifts the sentences of the stats between the two places. Too
// many rows fail to compile, while too few leave empty rows at the end, whose sentence is an empty
// string. Some sentences hold no insert, such as that of shadowmeld, and read the same at every
// value.
constexpr std::array<StatRow, kSkillStatCount> kStats = {{
    {"negateDamageChancePercent", "{v}% chance to fully negate incoming hits"},
    {"thornsPercent", "Reflects {v}% of damage taken back at the attacker"},
    {"bonusHpPerLevel", "+{v} max HP per level"},
    {"regenHpPercentPerTick", "+{v}% of max HP every regen tick"},
    {"regenManaPercentPerTick", "+{v}% of max mana every regen tick"},
    {"hpRegenFrequencyPercent", "Health regenerates {v}% more often"},
    {"manaRegenFrequencyPercent", "Mana regenerates {v}% more often"},
    {"manaDrainFromDamagePercent", "{v}% of damage dealt restores mana"},
    {"manaLeechBonusPercent", "Mana leech from items, rites and shards counts {v}% more"},
    {"summonHealFromDamagePercent", "{v}% of damage dealt heals your summon"},
    {"damageToManaPercent", "{v}% of incoming damage is paid from mana first"},
    {"lifeStealPercent", "+{v}% life steal"},
    {"missingHpLifeStealMaxPercent", "Up to +{v}% life steal as your HP drops"},
    {"movementSpeedPercent", "+{v}% movement speed"},
    {"attackSpeedPercent", "+{v}% attack speed"},
    {"spellCooldownReductionPercent", "{v}% shorter spell cooldowns"},
    {"offensiveSpellCooldownReductionPercent", "{v}% shorter offensive spell cooldowns"},
    {"stunDurationReductionPercent", "Stuns and freezes last {v}% shorter"},
    {"distanceDamageReductionMaxPercent", "Up to {v}% less damage from distant attackers"},
    {"valorMaxPercent", "Valor: up to {v}% damage reduction as your HP drops"},
    {"rageMaxPercent", "Rage: up to +{v}% damage and attack speed as your HP drops"},
    {"lastStandHealMaxPercent", "Up to +{v}% healing received as your HP drops"},
    {"maxHp", "+{v} max HP"},
    {"maxMana", "+{v} max mana"},
    {"damageDealtPercent", "+{v}% damage dealt"},
    {"spellDamagePercent", "+{v}% damage to all spells"},
    {"damageReductionPercent", "-{v}% damage received"},
    {"healingReceivedPercent", "+{v}% healing received"},
    {"healingDonePercent", "+{v}% healing done"},
    {"elementalResistancePercent", "+{v}% elemental resistance"},
    {"maxHpPercent", "+{v}% max HP"},
    {"maxManaPercent", "+{v}% max mana"},
    {"crowdControlReductionPercent", "Stuns, freezes and slows on you last {v}% shorter"},
    {"summonPowerPercent", "Your summons get +{v}% HP and damage"},
    {"rainOfArrowsDamagePercent", "Rain of Arrows deals +{v}% damage"},
    {"chainLightningBonusJumps", "Chain Lightning strikes {v} more targets"},
    {"heavyMissileRicochetPercent", "Heavy missiles ricochet to a nearby enemy for {v}% of the hit"},
    {"shurikenRicochetPercent", "Shuriken Throw ricochets to a nearby enemy for {v}% of the hit"},
    {"suddenDeathRicochetPercent", "Sudden Death ricochets to a nearby enemy for {v}% of the hit"},
    {"frostAreaDamagePercent", "Hailstorm and Ice Wave deal +{v}% damage to the enemies around their target"},
    {"groundSlamDamagePercent", "Ground Slam deals +{v}% damage"},
    {"groundSlamRadiusTiles", "Ground Slam reaches {v} {S} further"},
    {"groundSlamPull", "Ground Slam drags every enemy it hits to you"},
    {"groundSlamSlowPercent", "Ground Slam slows every enemy it hits by {v}% for 1 second"},
    {"enemyPullRadiusTiles", "Enemy Pull reaches {v} {S} further"},
    {"enemyPullChallenge", "Enemy Pull also challenges: every monster it reaches must attack you"},
    {"leapDamagePercent", "Leap deals +{v}% damage"},
    {"leapCooldownSeconds", "Leap is ready {v} {T} sooner"},
    {"leapSplashPercent", "Leap lands with a splash: {v}% of its base damage to every other enemy within 1 square"},
    {"leapSlowPercent", "Leap slows its target by {v}% for 2 seconds"},
    {"perseverancePowerPercent", "Perseverance heals {v}% more"},
    {"perseveranceResistancePercent", "+{v}% resistance to every element while Perseverance is active"},
    {"perseveranceStoneSkin",
     "Perseverance turns you to stone: 70% less damage taken after resistances, 90% slower movement"},
    {"spellLeap", "Unlocks the Leap spell"},
    {"spellGroundSlam", "Unlocks the Ground Slam spell"},
    {"spellEnemyPull", "Unlocks the Enemy Pull spell"},
    {"spellPerseverance", "Unlocks the Perseverance spell"},
    {"iceMissileSlowPercent", "Heavy Ice Missile slows its target by {v}% for 2 seconds"},
    {"iceballSlowPercent", "Great Ice Ball slows every enemy it hits by {v}% for 2 seconds"},
    {"frozenGroundSlowPercent", "Frozen Ground slows every enemy it ticks on by {v}% for 2 seconds"},
    {"hailstormFreezeSeconds", "Hailstorm freezes every enemy it hits for {v} {T}"},
    {"iceWaveFreezeSeconds", "Ice Wave freezes every enemy it hits for {v} {T}"},
    {"iceShield", "Magic Shield becomes Ice Shield: +20% physical resistance while it is up"},
    {"iceMissileRicochetTargets", "Heavy Ice Missile ricochets to {v} more {E}"},
    {"iceMissileRicochetPercent", "Each Heavy Ice Missile ricochet deals {v}% of the hit"},
    {"iceballRadiusTiles", "Great Ice Ball reaches {v} {S} further"},
    {"iceballDamagePercent", "Great Ice Ball deals +{v}% damage"},
    {"hailstormDamagePercent", "Hailstorm deals +{v}% damage"},
    {"hailstormRadiusTiles", "Hailstorm reaches {v} {S} further"},
    {"iceMissileStreak", "Five Heavy Ice Missile hits in a row on one target freeze it for 3 seconds"},
    {"healingEffectivenessPercent",
     "+{v}% healing effectiveness: your healing spells on you and on others, mana regeneration, health and mana "
     "potions"},
    {"earthMissileStunSeconds", "Heavy Earth Missile stuns its target for {v} {T}"},
    {"earthballStunSeconds", "Great Earth Ball stuns every enemy it hits for {v} {T}"},
    {"spellWildGrowth", "Unlocks the Wild Growth spell"},
    {"spellForceOfNature", "Unlocks the Force of Nature spell"},
    {"spellBreathOfForest", "Unlocks the Breath of the Forest spell"},
    {"spellRevive", "Unlocks the Revive spell"},
    {"barkSkin",
     "Magic Shield becomes Tree Bark Skin: +20% physical and elemental resistance while it is up and for 5 seconds "
     "after it breaks"},
    {"forceOfNatureSlowPercent", "Force of Nature slows every enemy it ticks on by {v}%"},
    {"forceOfNatureDamagePercent", "Force of Nature deals {v}% more damage per tick"},
    {"missingHpResistance", "+1% physical and elemental resistance for every 2% of HP you are missing"},
    {"friendHealingPercent", "Friend Healing heals {v}% more"},
    {"friendHealingCooldownPercent", "Friend Healing is ready {v}% sooner"},
    {"forceOfNatureStackingSlow", "Every Force of Nature tick slows an enemy by another 20%; at 100% it is snared"},
    {"forceOfNatureRadiusTiles", "Force of Nature reaches {v} {S} further"},
    {"forceOfNatureMoveSpeedPercent", "+{v}% movement speed for you and your allies standing in Force of Nature"},
    {"breathOfForestWard", "The target of Breath of the Forest takes 15% less damage while it lasts"},
    {"overhealShield",
     "Your healing beyond max HP becomes a shield of up to 100% of the target's max HP for 5 seconds"},
    {"critChancePercent", "{v}% chance for a basic attack to be a critical hit (150% damage)"},
    {"critDamagePercent", "Critical hits deal +{v}% damage"},
    {"executeDamagePercent", "+{v}% damage to targets below 30% HP"},
    {"armorPenetrationPercent", "Your hits ignore {v}% of the target's armour"},
    {"preyingDamagePercent", "+{v}% damage to targets that are slowed, snared, stunned or frozen"},
    {"pvpDamagePercent", "+{v}% damage to players"},
    {"pvpDamageReductionPercent", "{v}% less damage taken from players"},
    {"pvpHealingCutPercent", "Your spell hits cut a player's healing by {v}% for 4 seconds"},
    {"pvpManaBurnPercent", "Your spell hits burn a player's mana: {v}% of the hit (it can break Magic Shield)"},
    {"pvpExecuteDamagePercent", "+{v}% spell damage to players below 40% HP"},
    {"bowSplitTargets", "Bow attacks hop to {v} more {E} near the target"},
    {"bowSplitPercent", "Each hop of a bow attack deals {v}% of the hit"},
    {"cutAchillesHeelDamagePercent", "Ice Arrow deals +{v}% damage"},
    {"cutAchillesHeelSlowPercent", "Ice Arrow slows its target by {v}% for 3 seconds"},
    {"cutAchillesHeelSlowBonusSeconds", "Ice Arrow's slow lasts {v} {T} longer"},
    {"enemyPushStunSeconds", "Enemy Push stuns every enemy it hits for {v} {T}"},
    {"enemyPushSlowPercent", "Enemy Push slows every enemy it hits by {v}% for 2 seconds"},
    {"enemyPushRadiusTiles", "Enemy Push reaches {v} {S} further"},
    {"rainOfArrowsCooldownSeconds", "Rain of Arrows is ready {v} seconds sooner"},
    {"rainOfArrowsSlowPercent", "Rain of Arrows slows everything it hits by {v}% for 2 seconds"},
    {"nightDashSeconds", "Night Dash lasts {v} {T} longer"},
    {"nightDashCooldownSeconds", "Night Dash is ready {v} seconds sooner"},
    {"nightDashConfuseSeconds", "Night Dash confuses every enemy within 2 squares for {v} {T}"},
    {"shurikenDamagePercent", "Shuriken Throw deals +{v}% damage"},
    {"shurikenSlowPercent", "Shuriken Throw slows its target by {v}% more"},
    {"finalTrapSnareSeconds", "Final Trap snares what sets it off for {v} {T}"},
    {"finalTrapDamagePercent", "Final Trap deals +{v}% damage"},
    {"finalTrapCooldownSeconds", "Final Trap is ready {v} seconds sooner"},
    {"finalTrapChargeCostPercent", "Final Trap charges cost {v}% less mana"},
    {"finalTrapRadiusTiles", "Final Trap springs from {v} {S} further away"},
    {"shadowmeld", "Shadowmeld: your attacks no longer break Stalk; only a hit taken does"},
    {"stalkFocusGainPercent", "Stalk's focus builds {v}% faster"},
    {"shadowStepPercent", "Night Dash's shadow step multiplies damage by {v/100+2} instead of 2"},
    {"doubleHitPercent", "Double Hit's second hit deals {v+50}% instead of 50%"},
    {"lightningDamagePercent", "Lightning deals +{v}% damage"},
    {"lightningStunSeconds", "Lightning stuns its target for {v} {T}"},
    {"lightningCooldownSeconds", "Lightning is ready {v} seconds sooner"},
    {"magicMissileDamagePercent", "Heavy Magic Missile deals +{v}% damage"},
    {"magicMissileStunChancePercent", "Heavy Magic Missile has a {v}% chance to stun for 1 second"},
    {"magicMissileStreak", "Five Heavy Magic Missile hits in a row on one target stun it for 2 seconds"},
    {"chainLightningSlowPercent", "Chain Lightning slows every enemy it hits by {v}% for 1 second"},
    {"flashWaveConfuseSeconds", "Flash Wave confuses every enemy it hits for {v} {T}"},
    {"flashWaveCooldownSeconds", "Flash Wave is ready {v} seconds sooner"},
    {"thunderballDamagePercent", "Great Thunderball deals +{v}% damage"},
    {"thunderballRadiusTiles", "Great Thunderball reaches {v} {S} further"},
    {"deathWaveDamagePercent", "Death Wave deals +{v}% damage"},
    {"deathballDamagePercent", "Great Deathball deals +{v}% damage"},
    {"deathballRadiusTiles", "Great Deathball reaches {v} {S} further"},
    {"deathMissileSlowPercent", "Heavy Death Missile slows its target by {v}% for 2 seconds"},
    {"magicWallSeconds", "Magic Wall stands {v} seconds longer"},
    {"suddenDeathDamagePercent", "Sudden Death deals +{v}% damage"},
    {"manaDrainDamagePercent", "Mana Drain deals +{v}% damage"},
    {"manaDrainSlowPercent", "Every Mana Drain tick slows what it hits by {v}% for 2 seconds"},
    {"manaDrainRadiusTiles", "Mana Drain reaches {v} {S} further"},
    {"manaDrainSummonHealPercent", "Mana Drain heals your summon for {v}% of the damage it deals"},
    {"conjureSummonCooldownSeconds", "Conjure Summon is ready {v} seconds sooner"},
    {"consumeSoulSpeedPercent", "Consume Soul channels {v}% faster"},
    {"denyDeathCooldownSeconds", "Deny Death is ready {v} seconds sooner"},
    {"summonMaxHpPercent", "Your summons get +{v}% max HP"},
    {"summonGuardPercent", "{v}% of the damage you take is dealt to your summon instead"},
}};

// Picks the singular only for exactly 1, so 0, 0.5 and 1.5 take the plural. The comparison uses
// the raw value, before any formatting. The result is one of the two arguments and lives no longer
// than its text does; the callers here pass literals.
std::string_view plural(double v, std::string_view one, std::string_view many) { return v == 1 ? one : many; }

}  // namespace

namespace skill_stat {

// An explicit list, because these stats are not one run in the enum: four sit after
// perseveranceStoneSkin and four after earthballStunSeconds. Stats such as spellDamagePercent and
// spellCooldownReductionPercent share the prefix but are ordinary percentages and stay out.
bool unlocksSpell(SkillStat s) {
  switch (s) {
    case SkillStat::spellLeap:
    case SkillStat::spellGroundSlam:
    case SkillStat::spellEnemyPull:
    case SkillStat::spellPerseverance:
    case SkillStat::spellWildGrowth:
    case SkillStat::spellForceOfNature:
    case SkillStat::spellBreathOfForest:
    case SkillStat::spellRevive: return true;
    // A newly added unlocking stat lands here until it gets a case above, and the default keeps
    // the compiler from warning about it.
    default: return false;
  }
}

// Scans the sentence once, left to right. Plain characters go straight to the output, and an
// opening brace starts an insert that is read up to its closing brace. For maxHp at 20, "+{v} max
// HP" yields "+", then the formatted 20, then " max HP". The value is not clamped here, and a
// sentence may use it more than once, as groundSlamRadiusTiles does for the number and for the
// word after it.
std::string describe(SkillStat s, double v) {
  // The lookup is unchecked, so s must be a real enumerator; 147 is the last valid index. Figures
  // spelled out in the text, such as "for 2 seconds", are fixed characters and do not follow the
  // value or the game rule they mention.
  const std::string_view text = kStats[static_cast<size_t>(s)].text;
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      out += text[i];
      continue;
    }
    // Relies on each opening brace in the table having its partner later in the same sentence.
    // Inserts do not nest, since the first closing brace ends the token.
    const size_t close = text.find('}', i);
    // The token leaves out both braces: in "+{v} max HP" i is 1 and close is 3, so one character
    // is taken from position 2, "v".
    const std::string_view token = text.substr(i + 1, close - i - 1);
    // Tokens are compared as whole strings, not evaluated. A new formula in the table needs its
    // own branch here; a token that no branch knows adds nothing to the sentence.
    if (token == "v") {
      out += SkillStatText::number(v);
    } else if (token == "v/100+2") {
      // Turns a percentage into a multiplier on top of the base of 2: 25 becomes 25 / 100 + 2 =
      // 2.25. The division is done in double, so fractions are kept.
      out += SkillStatText::number(v / 100 + 2);
    } else if (token == "v+50") {
      // Adds to the base share of 50%: 10 gives 60, so the line shows the total and not the
      // increase.
      out += SkillStatText::number(v + 50);
    } else if (token == "S") {
      // The word agrees with v itself, though the number is written by a separate insert: "{v}
      // {S}" ends in "square" at 1 and in "squares" at 2.
      out += plural(v, "square", "squares");
    } else if (token == "T") {
      out += plural(v, "second", "seconds");
    } else if (token == "E") {
      out += plural(v, "enemy", "enemies");
    }
    // Leaves i on the closing brace; the loop's increment then moves past it, so the brace is
    // never copied.
    i = close;
  }
  return out;
}

}  // namespace skill_stat
}  // namespace vorthune
