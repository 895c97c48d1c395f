// The mage trees: the caster trunk, the fire, ice, death, energy and nature
// mages, the necromancer and the vampire.
#include <memory>

#include "sim/progression/skill_tree_catalog_parts.h"

namespace vorthune::skill_catalog {
namespace {

// Keystone abilities are built once, so every tree built hands out the same objects.
const AbilityRef& wildfire() {
  // The initialiser runs on the first call only, even when threads race, so no tree can pick up
  // the ability before it exists. The text repeats the two numbers by hand and must change with
  // them. The 4 seconds has no field in this literal. A hit for 200 on the 2nd count burns for 100
  // in total.
  static const AbilityRef a = shared({.kindleEveryHits = 2,
                                      .kindleBurnPercent = 50,
                                      .lines = {"Kindle: every 2nd hit ignites the target for 50% of the hit over 4 "
                                                "seconds"},
                                      .summary = "Kindle every 2nd hit"});
  return a;
}
// Second keystone of the fire mage, closing the warden path just as Wildfire closes the flame
// path.
const AbilityRef& phoenixWard() {
  // The cooldown is held in seconds while the text gives minutes, so 360 and "6 minute" have to
  // move together. The 25 and the 3 also appear twice. With 4000 maximum HP the rebirth leaves
  // 1000.
  static const AbilityRef a = shared({.rebirthCooldownSeconds = 360,
                                      .rebirthHealPercent = 25,
                                      .rebirthImmunitySeconds = 3,
                                      .lines = {"Rebirth: a killing blow leaves you at 25% HP with 3 seconds of "
                                                "immunity instead",
                                                "6 minute cooldown (kept across relogs)"},
                                      .summary = "Rebirth"});
  return a;
}
// Private to this unit because of the unnamed namespace. Trees built elsewhere reach the same
// object through momentumKeystone below.
const AbilityRef& momentum() {
  // Only the 4% per stack is set here; the cap of 10 stacks appears in the text alone, so editing
  // the text does not change the cap. Going by the two numbers, a full run of hits adds 4 * 10 =
  // 40% damage.
  static const AbilityRef a =
      shared({.momentumDamagePercentPerStack = 4,
              .lines = {"Momentum: +4% damage per consecutive hit on the same target (max 10 stacks)"},
              .summary = "Momentum"});
  return a;
}
// Closes the Tempest path of the energy mage, the path aimed at packs, which is why it hits extra
// targets instead of adding to the main hit.
const AbilityRef& staticField() {
  // Designated initialisers must follow the order in which the fields are declared, so a new field
  // goes in at its declared place and not simply at the end. By the text, a paid hit for 200 deals
  // 120 to each of 2 more enemies, 240 extra, at most once every 5 seconds.
  static const AbilityRef a = shared({.staticChainTargets = 2,
                                      .staticDamagePercent = 60,
                                      .staticRechargeSeconds = 5,
                                      .lines = {"Static: every 5 seconds your next paid spell hit chains to 2 more "
                                                "enemies for 60% damage"},
                                      .summary = "Static"});
  return a;
}
// Last node of the necromancer's Lord of Bones path; it pays out on the summon's kills, so it
// builds on the summon nodes before it.
const AbilityRef& feastOfSouls() {
  // The heal is a share of maximum HP, not of the damage dealt: at 5000 maximum HP, 8% gives 400
  // for each kill, however small the victim.
  static const AbilityRef a = shared(
      {.summonKillHealPercent = 8, .lines = {"Your summon's kills heal you for 8% max HP"}, .summary = "Feast"});
  return a;
}
// Last node of the vampire's Nightcaller path, whose other nodes strengthen, speed up and fuel the
// spells that can echo.
const AbilityRef& crimsonEcho() {
  // Chance and damage multiply when balancing: 15% of hits repeating at 50% is on average 7.5%
  // more damage from paid spell hits. Both numbers are repeated in the text and must be kept equal
  // to it.
  static const AbilityRef a =
      shared({.echoChancePercent = 15,
              .echoDamagePercent = 50,
              .lines = {"Echo: paid spell hits have a 15% chance to strike again for 50% damage"},
              .summary = "Echo"});
  return a;
}

}  // namespace

// The execute keystone shared with the axeman's Headsman.
const AbilityRef& executeKeystone() {
  // The threshold of 30% HP is written only in the text and has no field in this literal. Below
  // it, a basic hit of 100 deals 200. The object is shared by more than one tree, so a change made
  // for the vampire's Bloodfeast also changes the axeman's keystone.
  static const AbilityRef a = shared({.executeDamagePercent = 100,
                                      .killHealPercent = 5,
                                      .lines = {"Execute: basic hits deal +100% damage to targets below 30% HP",
                                                "Killing blows heal you for 5% max HP"},
                                      .summary = "Execute"});
  return a;
}
// Gives the private ability above a name with external linkage. It returns the same reference, so
// callers elsewhere and the death mage's Creeping Doom hold one object, not equal copies.
const AbilityRef& momentumKeystone() { return momentum(); }

// Shared opening of the fire, ice, death, energy and nature trees; the necromancer and the vampire
// bring trunks of their own. It returns a fresh vector on each call, so the nature mage can append
// to its own without lengthening the others.
std::vector<N> casterTrunk() {
  // A ranked node lists one value for each rank, so the 3 and the three entries in {1, 2, 4} must
  // agree. Changing the number of nodes here also touches the fire mage's fixed shape, which has
  // exactly three trunk points.
  return {ranked("arcane_wellspring", "Arcane Wellspring", I::mana, K::core, 3, S::regenManaPercentPerTick, {1, 2, 4}),
          lit("quickened_flow", "Quickened Flow", I::speed, K::core, 1, {{S::manaRegenFrequencyPercent, 100}}),
          lit("attunement", "Attunement", I::spell, K::core, 1, {{S::spellDamagePercent, 5}})};
}

// Laid out by hand-placed points instead of the route rule, so adding or removing a node means
// editing the shape as well as the path.
SkillTree fireMageTree() {
  // Four nodes, ending in the keystone. The note on Glancing Missile is display text passed as the
  // last argument; it enforces nothing here.
  const Path flame{
      "flame",
      "Path of Flame",
      "Burn it, then burn what stands next to it.",
      0xE8703A,
      {lit("flame_mastery", "Pyromancy", I::fire, K::minor, 10, {{S::spellDamagePercent, 2}}),
       lit("glancing_missile", "Glancing Missile", I::spell, K::notable, 5, {{S::heavyMissileRicochetPercent, 10}},
           "After the legacy rites Missile I to III."),
       lit("swift_casting", "Swift Casting", I::speed, K::minor, 5, {{S::spellCooldownReductionPercent, 3}}),
       keystone("wildfire", "Wildfire", I::fire, wildfire())}};
  // The defensive counterpart, also four nodes long to fit its own row of points. Mana Skin turns
  // damage into mana loss, so Deep Reserves after it feeds the pool that Mana Skin spends.
  const Path warden{"warden", "Path of the Warden", "Mana as armour, and one death refused.", 0x7FB3D5,
                    {lit("mana_skin", "Mana Skin", I::shield, K::minor, 5, {{S::damageToManaPercent, 5}}),
                     lit("deep_reserves", "Deep Reserves", I::mana, K::minor, 5, {{S::regenManaPercentPerTick, 0.4}}),
                     lit("mending", "Mending", I::regen, K::notable, 5, {{S::healingReceivedPercent, 4}}),
                     keystone("phoenix_ward", "Phoenix Ward", I::phoenix, phoenixWard())}};
  // The first three rows hold 3, 4 and 4 points, matching the trunk, the flame path and the warden
  // path; keep those counts equal when editing. The layout is symmetric about 50: each pair of
  // facing points has first coordinates that add up to 100, such as 37 and 63, or 21 and 79.
  const Shape shape{{{50, 7}, {50, 21}, {50, 35}},
                    {{37, 45}, {25, 56}, {24, 72}, {32, 88}},
                    {{63, 45}, {75, 56}, {76, 72}, {68, 88}},
                    {{35, 13}, {21, 22}},
                    {{65, 13}, {79, 22}},
                    {{50, 49}, {50, 63}}};
  // The tree id is a stable key in code style and the second string is the name shown. Of the two
  // paths, flame goes first and so takes the left-hand points of the shape.
  return shapeTree("fireMage", "Fire Mage", flame, warden, shape, casterTrunk());
}

// Both paths are long runs of mostly one-point nodes, so the route rule places them and no
// coordinates are kept here.
SkillTree iceMageTree() {
  // Each family is dealt out in numbered order between the others, so a player advances several
  // spells at once. The amounts are uneven: Biting Cold gives 10, 5, 5 and 10, a sum of 30, and
  // Permafrost 10, 20 and 20, a sum of 50. Renumbering or moving a node therefore also changes how
  // fast the bonus grows. Hoarfrost VI is the keystone, though it carries the same 1 second as its
  // earlier steps.
  const Path rime{
      "rime", "Rime", "Control: every ice spell slows or freezes, and the shield turns to ice.", 0x9FD8F0,
      {step("biting_cold_1", "Biting Cold I", I::ice, S::iceMissileSlowPercent, 10),
       step("hoarfrost_1", "Hoarfrost I", I::moon, S::hailstormFreezeSeconds, 1),
       step("sleet_1", "Sleet I", I::mana, S::iceballSlowPercent, 10),
       step("permafrost_1", "Permafrost I", I::wall, S::frozenGroundSlowPercent, 10),
       step("glacial_wave_1", "Glacial Wave I", I::speed, S::iceWaveFreezeSeconds, 1),
       step("biting_cold_2", "Biting Cold II", I::ice, S::iceMissileSlowPercent, 5),
       step("hoarfrost_2", "Hoarfrost II", I::moon, S::hailstormFreezeSeconds, 1),
       step("ice_shield", "Ice Shield", I::shield, S::iceShield, 1, K::notable,
            "Renames Magic Shield and gives it a new icon."),
       step("permafrost_2", "Permafrost II", I::wall, S::frozenGroundSlowPercent, 20),
       step("biting_cold_3", "Biting Cold III", I::ice, S::iceMissileSlowPercent, 5),
       step("hoarfrost_3", "Hoarfrost III", I::moon, S::hailstormFreezeSeconds, 1),
       step("glacial_wave_2", "Glacial Wave II", I::speed, S::iceWaveFreezeSeconds, 1),
       step("sleet_2", "Sleet II", I::mana, S::iceballSlowPercent, 10),
       step("hoarfrost_4", "Hoarfrost IV", I::moon, S::hailstormFreezeSeconds, 1),
       step("biting_cold_4", "Biting Cold IV", I::ice, S::iceMissileSlowPercent, 10, K::notable),
       step("permafrost_3", "Permafrost III", I::wall, S::frozenGroundSlowPercent, 20, K::notable),
       step("hoarfrost_5", "Hoarfrost V", I::moon, S::hailstormFreezeSeconds, 1),
       step("glacial_wave_3", "Glacial Wave III", I::speed, S::iceWaveFreezeSeconds, 1, K::notable),
       step("hoarfrost_6", "Hoarfrost VI", I::moon, S::hailstormFreezeSeconds, 1, K::keystone)}};
  const Path shatter{
      "shatter", "Shatter", "Damage: missiles that splinter, bigger storms, and a freeze earned one hit at a time.",
      0x6EC6E8,
      {lit("frost_mastery", "Cryomancy", I::ice, K::minor, 10, {{S::spellDamagePercent, 2}}),
       step("splinter_1", "Splinter I", I::star, S::iceMissileRicochetTargets, 1),
       step("shard_edge_1", "Shard Edge I", I::ice, S::iceMissileRicochetPercent, 50, K::minor,
            "A ricochet needs a Splinter node and a Shard Edge node."),
       step("packed_snow_1", "Packed Snow I", I::rage, S::iceballDamagePercent, 10),
       step("rimefield_1", "Rimefield I", I::wall, S::frozenGroundSlowPercent, 10),
       step("hailstone_1", "Hailstone I", I::moon, S::hailstormDamagePercent, 10),
       lit("avalanche", "Avalanche", I::ice, K::notable, 5, {{S::frostAreaDamagePercent, 40}}),
       step("wide_drift_1", "Wide Drift I", I::thorns, S::iceballRadiusTiles, 1),
       step("shard_edge_2", "Shard Edge II", I::ice, S::iceMissileRicochetPercent, 30),
       step("splinter_2", "Splinter II", I::star, S::iceMissileRicochetTargets, 1),
       step("flash_freeze", "Flash Freeze", I::moon, S::hailstormFreezeSeconds, 1.5, K::notable),
       step("rimefield_2", "Rimefield II", I::wall, S::frozenGroundSlowPercent, 20),
       step("hailstone_2", "Hailstone II", I::moon, S::hailstormDamagePercent, 10),
       step("wide_drift_2", "Wide Drift II", I::thorns, S::iceballRadiusTiles, 1),
       step("packed_snow_2", "Packed Snow II", I::rage, S::iceballDamagePercent, 10),
       step("shard_edge_3", "Shard Edge III", I::ice, S::iceMissileRicochetPercent, 20),
       step("storm_front", "Storm Front", I::thorns, S::hailstormRadiusTiles, 1, K::notable),
       step("splinter_3", "Splinter III", I::star, S::iceMissileRicochetTargets, 1, K::notable),
       step("shard_edge_4", "Shard Edge IV", I::ice, S::iceMissileRicochetPercent, 20, K::notable),
       step("shatterpoint", "Shatterpoint", I::star, S::iceMissileStreak, 1, K::keystone)}};
  // The paths have 19 and 20 nodes, so the route rule has to cope with unequal lengths.
  return routeTree("iceMage", "Ice Mage", rime, shatter, casterTrunk(), casterVitality(), 3);
}

// The two paths split by opponent: the reaper stats apply to damage in general, while most of the
// dread stats are the pvp ones.
SkillTree deathMageTree() {
  // Dark Tide is spread over the whole path, four steps of 15 for a sum of 60, so the wave damage
  // keeps growing while the other families end after two steps. Creeping Doom reuses the momentum
  // ability: the node has its own title, but the ability text still says Momentum.
  const Path reaper{
      "reaper", "Reaper", "PvE: waves that clear the room, rebounds that never stop.", 0x9B7FBF,
      {lit("necrology", "Necrology", I::skull, K::minor, 10, {{S::spellDamagePercent, 2}}),
       step("dark_tide_1", "Dark Tide I", I::skull, S::deathWaveDamagePercent, 15),
       step("gravefall_1", "Gravefall I", I::moon, S::deathballRadiusTiles, 1),
       step("reapers_rebound_1", "Reaper's Rebound I", I::skull, S::suddenDeathRicochetPercent, 15),
       step("soul_harvest_1", "Soul Harvest I", I::eye, S::executeDamagePercent, 20),
       step("dark_tide_2", "Dark Tide II", I::skull, S::deathWaveDamagePercent, 15),
       step("glancing_missile_1", "Glancing Missile I", I::spell, S::heavyMissileRicochetPercent, 20),
       step("bone_dust_1", "Bone Dust I", I::rage, S::deathballDamagePercent, 15),
       step("gravefall_2", "Gravefall II", I::moon, S::deathballRadiusTiles, 1, K::notable),
       step("dark_tide_3", "Dark Tide III", I::skull, S::deathWaveDamagePercent, 15),
       step("reapers_rebound_2", "Reaper's Rebound II", I::skull, S::suddenDeathRicochetPercent, 15, K::notable),
       step("glancing_missile_2", "Glancing Missile II", I::spell, S::heavyMissileRicochetPercent, 20, K::notable),
       step("bone_dust_2", "Bone Dust II", I::rage, S::deathballDamagePercent, 15, K::notable),
       step("soul_harvest_2", "Soul Harvest II", I::eye, S::executeDamagePercent, 20, K::notable),
       step("dark_tide_4", "Dark Tide IV", I::skull, S::deathWaveDamagePercent, 15, K::notable),
       keystone("creeping_doom", "Creeping Doom", I::skull, momentum())}};
  // Sums to watch when tuning against players: Malice 4 * 5 = 20, Withering Curse 3 * 15 = 45,
  // Grim Resolve 3 * 5 = 15. Grave Chill and Bulwark of Bone use stats without the pvp prefix. The
  // ids soul_burn_1 and soul_burn_2 occur again in the necromancer tree, so a node id identifies a
  // node only together with its tree.
  const Path dread{
      "dread", "Dread", "PvP: wither their healing, burn their mana, end them.", 0x6C3483,
      {step("malice_1", "Malice I", I::skull, S::pvpDamagePercent, 5),
       step("withering_curse_1", "Withering Curse I", I::blood, S::pvpHealingCutPercent, 15),
       step("grim_resolve_1", "Grim Resolve I", I::shield, S::pvpDamageReductionPercent, 5),
       step("grave_chill_1", "Grave Chill I", I::boot, S::deathMissileSlowPercent, 20),
       step("soul_burn_1", "Soul Burn I", I::mana, S::pvpManaBurnPercent, 10),
       step("malice_2", "Malice II", I::skull, S::pvpDamagePercent, 5),
       step("bulwark_of_bone_1", "Bulwark of Bone I", I::wall, S::magicWallSeconds, 5),
       step("withering_curse_2", "Withering Curse II", I::blood, S::pvpHealingCutPercent, 15),
       step("grim_resolve_2", "Grim Resolve II", I::shield, S::pvpDamageReductionPercent, 5),
       step("grave_chill_2", "Grave Chill II", I::boot, S::deathMissileSlowPercent, 15, K::notable),
       step("malice_3", "Malice III", I::skull, S::pvpDamagePercent, 5),
       step("soul_burn_2", "Soul Burn II", I::mana, S::pvpManaBurnPercent, 10, K::notable),
       step("withering_curse_3", "Withering Curse III", I::blood, S::pvpHealingCutPercent, 15, K::notable),
       step("bulwark_of_bone_2", "Bulwark of Bone II", I::wall, S::magicWallSeconds, 5, K::notable),
       step("grim_resolve_3", "Grim Resolve III", I::shield, S::pvpDamageReductionPercent, 5, K::notable),
       step("malice_4", "Malice IV", I::skull, S::pvpDamagePercent, 5, K::notable),
       step("death_sentence", "Death Sentence", I::skull, S::pvpExecuteDamagePercent, 30, K::keystone)}};
  return routeTree("deathMage", "Death Mage", reaper, dread, casterTrunk(), casterVitality(), 3);
}

// One path serves single targets and the other groups, so they share no stat and can be tuned
// apart.
SkillTree energyMageTree() {
  // Units differ between neighbouring nodes: Thunderclap adds seconds of stun, 3 * 0.5 = 1.5 in
  // all, while Static Jolt adds a chance in percent, 3 * 10 = 30. The Overload keystone is a plain
  // stat with the value 1, a switch and not an amount, so it needs no ability object.
  const Path stormcaller{
      "stormcaller", "Stormcaller", "One on one: stun it, keep it stunned, overload it.", 0xF2D34B,
      {step("thunderclap_1", "Thunderclap I", I::bolt, S::lightningStunSeconds, 0.5),
       step("static_jolt_1", "Static Jolt I", I::spell, S::magicMissileStunChancePercent, 10),
       step("arc_focus_1", "Arc Focus I", I::rage, S::lightningDamagePercent, 25),
       step("supercharge_1", "Supercharge I", I::spell, S::magicMissileDamagePercent, 15),
       step("quick_strike_1", "Quick Strike I", I::speed, S::lightningCooldownSeconds, 2),
       step("thunderclap_2", "Thunderclap II", I::bolt, S::lightningStunSeconds, 0.5),
       step("static_jolt_2", "Static Jolt II", I::spell, S::magicMissileStunChancePercent, 10),
       step("conductive_1", "Conductive I", I::eye, S::preyingDamagePercent, 10),
       step("supercharge_2", "Supercharge II", I::spell, S::magicMissileDamagePercent, 15),
       step("arc_focus_2", "Arc Focus II", I::rage, S::lightningDamagePercent, 25, K::notable),
       step("quick_strike_2", "Quick Strike II", I::speed, S::lightningCooldownSeconds, 2, K::notable),
       step("thunderclap_3", "Thunderclap III", I::bolt, S::lightningStunSeconds, 0.5, K::notable),
       step("static_jolt_3", "Static Jolt III", I::spell, S::magicMissileStunChancePercent, 10, K::notable),
       step("conductive_2", "Conductive II", I::eye, S::preyingDamagePercent, 10, K::notable),
       step("supercharge_3", "Supercharge III", I::spell, S::magicMissileDamagePercent, 15, K::notable),
       step("overload", "Overload", I::bolt, S::magicMissileStreak, 1, K::keystone)}};
  // Arc adds whole jumps, 3 in all, and Thunderhead whole tiles, 2 in all, so unlike the percent
  // families they cannot be tuned in small steps. Unlike Overload, the keystone here carries an
  // ability object instead of a stat.
  const Path tempest{
      "tempest", "Tempest", "Packs: lightning that leaps, blinds and rolls over them.", 0x7FB3FF,
      {step("arc_1", "Arc I", I::bolt, S::chainLightningBonusJumps, 1),
       step("blinding_flash_1", "Blinding Flash I", I::star, S::flashWaveConfuseSeconds, 0.5),
       step("static_drag_1", "Static Drag I", I::boot, S::chainLightningSlowPercent, 15),
       step("thunderhead_1", "Thunderhead I", I::moon, S::thunderballRadiusTiles, 1),
       step("rolling_thunder_1", "Rolling Thunder I", I::rage, S::thunderballDamagePercent, 20),
       step("afterglow_1", "Afterglow I", I::speed, S::flashWaveCooldownSeconds, 4),
       step("arc_2", "Arc II", I::bolt, S::chainLightningBonusJumps, 1),
       step("blinding_flash_2", "Blinding Flash II", I::star, S::flashWaveConfuseSeconds, 0.5),
       step("rolling_thunder_2", "Rolling Thunder II", I::rage, S::thunderballDamagePercent, 20, K::notable),
       step("static_drag_2", "Static Drag II", I::boot, S::chainLightningSlowPercent, 15, K::notable),
       step("thunderhead_2", "Thunderhead II", I::moon, S::thunderballRadiusTiles, 1, K::notable),
       step("afterglow_2", "Afterglow II", I::speed, S::flashWaveCooldownSeconds, 4, K::notable),
       step("arc_3", "Arc III", I::bolt, S::chainLightningBonusJumps, 1, K::notable),
       step("blinding_flash_3", "Blinding Flash III", I::star, S::flashWaveConfuseSeconds, 0.5, K::notable),
       keystone("static_field", "Static Field", I::bolt, staticField())}};
  return routeTree("energyMage", "Energy Mage", stormcaller, tempest, casterTrunk(), casterVitality(), 3);
}

namespace {
// The numbered one-point families of the nature trees.
N numbered(const char* idPrefix, const char* titlePrefix, I icon, int n, Stats stats, bool notable) {
  // No separator is added between prefix and number, so the id prefix must end in an underscore
  // and the title prefix in a space: "grove_stride_" with 3 gives grove_stride_3. The title prefix
  // is made a string first so that the join also works if roman returns a plain character pointer.
  // The stats arrive by value and are moved on, which saves a copy.
  return lit(idPrefix + std::to_string(n), std::string(titlePrefix) + roman(n), icon, notable ? K::notable : K::minor,
             1, std::move(stats));
}
// The fifth step is the last one and is the notable. A longer family needs this comparison changed
// too, or the notable stays in the middle. Five steps of 20 sum to 100.
N grove(int n) {
  return numbered("grove_stride_", "Grove Stride ", I::boot, n, {{S::forceOfNatureMoveSpeedPercent, 20}}, n == 5);
}
// Three steps of 20 sum to 60, with the third as the notable.
N kindred(int n) {
  return numbered("kindred_touch_", "Kindred Touch ", I::heart, n, {{S::friendHealingPercent, 20}}, n == 3);
}
// Four steps of 10 sum to 40, with the fourth as the notable.
N graspingRoots(int n) {
  return numbered("grasping_roots_", "Grasping Roots ", I::thorns, n, {{S::forceOfNatureSlowPercent, 10}}, n == 4);
}
// One node raises two stats at once, so a change to its worth has to be made to both. Over five
// steps each sums to 100.
N deepRoots(int n) {
  return numbered("deep_roots_", "Deep Roots ", I::heart, n, {{S::maxHpPercent, 20}, {S::maxManaPercent, 20}},
                  n == 5);
}
// The trunk uses steps 1 and 2, one second of stun together. None is notable, as these sit in the
// trunk and not at the end of a path.
N landslide(int n) {
  return numbered("landslide_", "Landslide ", I::rage, n, {{S::earthballStunSeconds, 0.5}}, false);
}
// The caller passes the amount because the steps are uneven: 0.5, 0.5 and 1, two seconds in total.
N concussive(int n, double seconds) {
  return numbered("concussive_earth_", "Concussive Earth ", I::star, n, {{S::earthMissileStunSeconds, seconds}},
                  false);
}
// The seven trunk steps pass 10, 20, 20, 20, 30, 50 and 50, a sum of 200, with half of it in the
// last two.
N verdant(int n, double percent) {
  return numbered("verdant_touch_", "Verdant Touch ", I::regen, n, {{S::healingEffectivenessPercent, percent}}, false);
}
}  // namespace

// Differs from the other mages in its long trunk: the class spells are learned there, so they do
// not depend on which path is chosen.
SkillTree natureMageTree() {
  // A private copy, which the insert below extends; the other trees still get three nodes.
  std::vector<N> trunk = casterTrunk();
  // The order of this list is the order along the trunk. Spell nodes carry the value 1 as a
  // switch, and the numbered nodes are spaced between them. The numbers are passed by hand, so a
  // repeated or skipped one would give a duplicate id or a gap.
  const std::vector<N> more = {
      step("force_of_nature", "Force of Nature", I::thorns, S::spellForceOfNature, 1),
      verdant(1, 10),
      concussive(1, 0.5),
      step("wild_growth", "Wild Growth", I::wall, S::spellWildGrowth, 1),
      verdant(2, 20),
      landslide(1),
      concussive(2, 0.5),
      verdant(3, 20),
      step("breath_of_the_forest", "Breath of the Forest", I::leaf, S::spellBreathOfForest, 1),
      landslide(2),
      verdant(4, 20),
      concussive(3, 1),
      verdant(5, 30),
      verdant(6, 50),
      verdant(7, 50),
  };
  // Appending at the end keeps the common mage nodes first and makes a trunk of 3 + 15 = 18 nodes.
  trunk.insert(trunk.end(), more.begin(), more.end());
  // Bramble Fury and Grasping Roots strengthen Force of Nature, which is granted by the trunk and
  // not by this path. The path and its last node share the id heartwood, so path ids and node ids
  // must not be looked up in one common table.
  const Path heartwood{
      "heartwood",
      "Heartwood",
      "Outlast: bark for skin, deep pools, thorns that hold foes back.",
      0xA0784A,
      {step("tree_bark_skin", "Tree Bark Skin", I::shield, S::barkSkin, 1, K::notable,
            "Renames Magic Shield and gives it a new icon."),
       deepRoots(1),
       ranked("bramble_fury", "Bramble Fury", I::rage, K::notable, 3, S::forceOfNatureDamagePercent, {10, 20, 30}),
       graspingRoots(1), deepRoots(2), graspingRoots(2), deepRoots(3), graspingRoots(3), deepRoots(4), graspingRoots(4),
       deepRoots(5), step("heartwood", "Heartwood", I::phoenix, S::missingHpResistance, 1, K::keystone)}};
  // The keystone Lifebloom is not the last node here; Quickened Kindred follows it. Code that
  // walks a path must find the keystone by its kind, not by taking the last entry.
  const Path lifebinder{
      "lifebinder", "Lifebinder", "Uphold: heal and raise your allies, and make the grove theirs.", 0x7FD68A,
      {kindred(1), grove(1), step("overgrowth_1", "Overgrowth I", I::leaf, S::forceOfNatureRadiusTiles, 1),
       step("revive", "Revive", I::phoenix, S::spellRevive, 1, K::notable), grove(2), kindred(2),
       step("strangling_vines", "Strangling Vines", I::thorns, S::forceOfNatureStackingSlow, 1, K::notable), grove(3),
       step("sheltering_breath", "Sheltering Breath", I::shield, S::breathOfForestWard, 1, K::notable), kindred(3),
       grove(4), step("overgrowth_2", "Overgrowth II", I::leaf, S::forceOfNatureRadiusTiles, 1, K::notable), grove(5),
       step("lifebloom", "Lifebloom", I::heart, S::overhealShield, 1, K::keystone),
       step("quickened_kindred", "Quickened Kindred", I::speed, S::friendHealingCooldownPercent, 50, K::notable)}};
  // The last argument is 12 here and 3 for the other route trees. It is not the trunk length: this
  // trunk has 18 nodes, and the necromancer passes 3 with a trunk of four.
  return routeTree("natureMage", "Nature Mage", heartwood, lifebinder, trunk, casterVitality(), 12);
}

// Has its own trunk built on draining and on the summon, but still takes the casters' vitality
// nodes.
SkillTree necromancerTree() {
  // Grave Bond gives 15 of the same stat that Grave Tether raises by 5 three times in Lord of
  // Bones, so the listed amounts come to 30. Tune the two together.
  const std::vector<N> trunk = {
      lit("soul_siphon", "Soul Siphon", I::skull, K::core, 1, {{S::manaDrainFromDamagePercent, 2.5}}),
      lit("hungering_dark", "Hungering Dark", I::mana, K::core, 1, {{S::manaLeechBonusPercent, 100}}),
      lit("bone_bargain", "Bone Bargain", I::shield, K::core, 1, {{S::damageToManaPercent, 50}}),
      lit("grave_bond", "Grave Bond", I::summon, K::core, 1, {{S::summonHealFromDamagePercent, 15}})};
  // The longest path, with 23 nodes. Some families grow by larger steps: Thick Marrow gives 10, 20
  // and 30, a sum of 60, and Bone Ward 10, 20 and 20, a sum of 50. Bone Legion stays at 15 each,
  // 60 over four steps.
  const Path lordOfBones{
      "lord_of_bones", "Lord of Bones", "PvE: a stronger summon, raised sooner, fed by your every hit.", 0xBDC3C7,
      {step("bone_legion_1", "Bone Legion I", I::summon, S::summonPowerPercent, 15),
       step("grave_tether_1", "Grave Tether I", I::regen, S::summonHealFromDamagePercent, 5),
       step("bone_ward_1", "Bone Ward I", I::wall, S::summonGuardPercent, 10),
       step("swift_conjuring_1", "Swift Conjuring I", I::speed, S::conjureSummonCooldownSeconds, 10),
       step("thick_marrow_1", "Thick Marrow I", I::heart, S::summonMaxHpPercent, 10),
       step("soul_hunger_1", "Soul Hunger I", I::skull, S::consumeSoulSpeedPercent, 25),
       step("bone_legion_2", "Bone Legion II", I::summon, S::summonPowerPercent, 15),
       step("marrow_feast_1", "Marrow Feast I", I::blood, S::manaDrainSummonHealPercent, 10),
       step("ossuary_plate_1", "Ossuary Plate I", I::shield, S::damageReductionPercent, 2),
       step("bone_ward_2", "Bone Ward II", I::wall, S::summonGuardPercent, 20),
       step("grave_tether_2", "Grave Tether II", I::regen, S::summonHealFromDamagePercent, 5),
       step("thick_marrow_2", "Thick Marrow II", I::heart, S::summonMaxHpPercent, 20),
       step("bone_legion_3", "Bone Legion III", I::summon, S::summonPowerPercent, 15),
       step("swift_conjuring_2", "Swift Conjuring II", I::speed, S::conjureSummonCooldownSeconds, 10),
       step("marrow_feast_2", "Marrow Feast II", I::blood, S::manaDrainSummonHealPercent, 10, K::notable),
       step("soul_hunger_2", "Soul Hunger II", I::skull, S::consumeSoulSpeedPercent, 25, K::notable),
       step("bone_ward_3", "Bone Ward III", I::wall, S::summonGuardPercent, 20, K::notable),
       step("ossuary_plate_2", "Ossuary Plate II", I::shield, S::damageReductionPercent, 2, K::notable),
       step("bone_legion_4", "Bone Legion IV", I::summon, S::summonPowerPercent, 15, K::notable),
       step("thick_marrow_3", "Thick Marrow III", I::heart, S::summonMaxHpPercent, 30, K::notable),
       step("grave_tether_3", "Grave Tether III", I::regen, S::summonHealFromDamagePercent, 5, K::notable),
       step("swift_conjuring_3", "Swift Conjuring III", I::speed, S::conjureSummonCooldownSeconds, 10, K::notable),
       keystone("feast_of_souls", "Feast of Souls", I::skull, feastOfSouls())}};
  // Two spells carry the path: Sudden Death through Reaping, 4 * 15 = 60, and Reaper's Rebound,
  // and the drain through damage, slow and radius. Final Harvest raises executeDamagePercent,
  // which is not limited to players, unlike the death mage's Death Sentence.
  const Path soulReaper{
      "soul_reaper", "Soul Reaper", "PvP: reap them with Sudden Death, hold them in the drain, end them.", 0x8E44AD,
      {step("reaping_1", "Reaping I", I::skull, S::suddenDeathDamagePercent, 15),
       step("deep_drain_1", "Deep Drain I", I::mana, S::manaDrainDamagePercent, 20),
       step("soul_burn_1", "Soul Burn I", I::mana, S::pvpManaBurnPercent, 10),
       step("reapers_rebound_1", "Reaper's Rebound I", I::skull, S::suddenDeathRicochetPercent, 15),
       step("grasping_dark_1", "Grasping Dark I", I::boot, S::manaDrainSlowPercent, 15),
       step("reaping_2", "Reaping II", I::skull, S::suddenDeathDamagePercent, 15),
       step("withering_touch_1", "Withering Touch I", I::blood, S::pvpHealingCutPercent, 15),
       step("wide_hunger_1", "Wide Hunger I", I::moon, S::manaDrainRadiusTiles, 1),
       step("grave_defiance_1", "Grave Defiance I", I::phoenix, S::denyDeathCooldownSeconds, 20),
       step("deep_drain_2", "Deep Drain II", I::mana, S::manaDrainDamagePercent, 20),
       step("reaping_3", "Reaping III", I::skull, S::suddenDeathDamagePercent, 15, K::notable),
       step("grasping_dark_2", "Grasping Dark II", I::boot, S::manaDrainSlowPercent, 15, K::notable),
       step("reapers_rebound_2", "Reaper's Rebound II", I::skull, S::suddenDeathRicochetPercent, 15, K::notable),
       step("soul_burn_2", "Soul Burn II", I::mana, S::pvpManaBurnPercent, 10, K::notable),
       step("wide_hunger_2", "Wide Hunger II", I::moon, S::manaDrainRadiusTiles, 1, K::notable),
       step("withering_touch_2", "Withering Touch II", I::blood, S::pvpHealingCutPercent, 15, K::notable),
       step("grave_defiance_2", "Grave Defiance II", I::phoenix, S::denyDeathCooldownSeconds, 20, K::notable),
       step("reaping_4", "Reaping IV", I::skull, S::suddenDeathDamagePercent, 15, K::notable),
       step("final_harvest", "Final Harvest", I::eye, S::executeDamagePercent, 30, K::keystone)}};
  return routeTree("necromancer", "Necromancer", lordOfBones, soulReaper, trunk, casterVitality(), 3);
}

// Hand-placed like the fire mage, but with its own trunk and an extra spire, and without the
// casters' vitality nodes.
SkillTree vampireTree() {
  // Night Blood is the ranked node, with three values for its three ranks; the other two take a
  // single point each.
  const std::vector<N> trunk = {
      lit("sanguine_thirst", "Sanguine Thirst", I::blood, K::core, 1, {{S::lifeStealPercent, 4}}),
      ranked("night_blood", "Night Blood", I::mana, K::core, 3, S::regenManaPercentPerTick, {0.5, 1, 2}),
      lit("nocturne", "Nocturne", I::moon, K::core, 1, {{S::manaRegenFrequencyPercent, 50}})};
  // A single node kept apart from the trunk because shapeTree takes it as a separate argument.
  // Placed in the trunk list instead, it would make four nodes for three trunk points.
  const std::vector<N> spire = {lit("predator", "Predator", I::eye, K::core, 1, {{S::damageDealtPercent, 5}})};
  // Deep Bite raises the life steal begun by Sanguine Thirst, and Savage the damage begun by
  // Predator, so these stats have two sources in the tree. Bloodfeast holds the shared execute
  // object, and its ability summary therefore reads Execute.
  const Path bloodlord{"bloodlord", "Bloodlord", "Tooth and claw: every wound you deal closes one of yours.", 0xC0392B,
                       {lit("deep_bite", "Deep Bite", I::blood, K::minor, 5, {{S::lifeStealPercent, 0.3}}),
                        lit("bloodfrenzy", "Bloodfrenzy", I::speed, K::minor, 5, {{S::attackSpeedPercent, 3}}),
                        lit("savage", "Savage", I::rage, K::notable, 10, {{S::damageDealtPercent, 2}}),
                        keystone("bloodfeast", "Bloodfeast", I::skull, executeKeystone())}};
  // Dark Reserves raises the same mana stat as Night Blood in the trunk. Four nodes, as many as
  // the points in its row of the shape.
  const Path nightcaller{
      "nightcaller", "Nightcaller", "Blood magic, cast faster and twice over.", 0x7D5BA6,
      {lit("blood_magic", "Blood Magic", I::spell, K::minor, 10, {{S::spellDamagePercent, 2}}),
       lit("quick_hex", "Quick Hex", I::speed, K::minor, 5, {{S::spellCooldownReductionPercent, 3}}),
       lit("dark_reserves", "Dark Reserves", I::mana, K::notable, 5, {{S::regenManaPercentPerTick, 0.4}}),
       keystone("crimson_echo", "Crimson Echo", I::moon, crimsonEcho())}};
  // Unlike the fire mage's shape this one is lopsided, so facing points do not add up to 100. The
  // first three rows again hold 3, 4 and 4 points for the trunk and the two paths.
  const Shape shape{{{38, 6}, {44, 19}, {40, 33}},
                    {{28, 46}, {20, 61}, {21, 76}, {27, 91}},
                    {{54, 41}, {68, 45}, {79, 56}, {84, 71}},
                    {{24, 11}, {11, 21}},
                    {{56, 9}, {71, 14}},
                    {{46, 46}, {55, 56}}};
  // The points are mirrored before use, so the tree does not appear as typed above; think of the
  // reflected position when moving a node. The shape is const, so mirrored() yields a new value
  // and leaves the literal as it is.
  return shapeTree("vampire", "Vampire", bloodlord, nightcaller, shape.mirrored(), trunk, spire);
}

}  // namespace vorthune::skill_catalog
