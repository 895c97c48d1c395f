// The martial trees: archer and stalker, and the three warriors with their
// Ground Slam and Leap routes.
#include <cmath>
#include <memory>

#include "sim/progression/skill_tree_catalog_parts.h"

namespace vorthune::skill_catalog {
namespace {

// Built on the first call and kept until the program ends, so the brawler's Last Bastion and the
// swordsman's Second Wind point to one ability object. A change here therefore changes both trees.
const AbilityRef& lastStand() {
  // The player text repeats the numbers by hand, so edit both together. With 1000 max HP the text
  // promises a heal of 200 on dropping below 350. The designated initializers must stay in the
  // order the struct declares its fields. The first two string literals have no comma between them
  // and join into one line; the cooldown is a second entry.
  static const AbilityRef a = shared({.lastStandHealPercent = 20,
                                      .lastStandDamageReductionPercent = 50,
                                      .lastStandHpPercent = 35,
                                      .lastStandBuffSeconds = 5,
                                      .lastStandCooldownSeconds = 45,
                                      .lines = {"Last Stand: dropping below 35% HP heals you for 20% max HP and you "
                                                "take 50% less damage for 5 seconds",
                                                "45 second cooldown"},
                                      .summary = "Last Stand"});
  return a;
}
const AbilityRef& shockwave() {
  // The 4 and the 1 second also stand in the text below as plain words, and nothing derives one
  // from the other.
  static const AbilityRef a =
      shared({.shockwaveEveryHits = 4,
              .shockwaveStunSeconds = 1,
              .lines = {"Shockwave: every 4th swing stuns your target and adjacent enemies for 1 second"},
              .summary = "Shockwave"});
  return a;
}
// Returns a reference to the one shared pointer; keystone() takes its ability by value, so the
// node gets its own reference to the same object and the static stays filled for later calls.
const AbilityRef& cleave() {
  // The 60 is a whole percentage, not a fraction: going by the text, a swing worth 50 damage deals
  // 30 to each adjacent enemy.
  static const AbilityRef a = shared({.cleaveDamagePercent = 60,
                                      .lines = {"Cleave: basic attacks also hit all adjacent enemies for 60% damage"},
                                      .summary = "Cleave"});
  return a;
}
const AbilityRef& thunderclap() {
  // The target count leaves out the enemy that was struck: the text says the lightning chains to 3
  // more, so one proc can reach four enemies. The 130 is a percentage above 100, so the bolt is
  // stronger than the hit it is measured against.
  static const AbilityRef a = shared({.thunderclapEveryHits = 4,
                                      .thunderclapTargets = 3,
                                      .thunderclapDamagePercent = 130,
                                      .lines = {"Thunderclap: every 4th basic hit calls lightning for 130% damage that "
                                                "chains to 3 more enemies"},
                                      .summary = "Thunderclap"});
  return a;
}

// The trunk's first three nodes after the constitution node, as every
// martial class has them.
std::vector<N> martialTrunk(N constitution) {
  // The caller's constitution node comes first, and the class trees append their own nodes after
  // these three, so push order is trunk order. Mending Flesh lists totals per rank, not
  // increments: one point gives 1, two give 2 and three give 4, not 7. Steady Pulse instead uses a
  // per-point value with a cap of one point.
  return {std::move(constitution),
          ranked("mending_flesh", "Mending Flesh", I::regen, K::core, 3, S::regenHpPercentPerTick, {1, 2, 4}),
          lit("steady_pulse", "Steady Pulse", I::speed, K::core, 1, {{S::hpRegenFrequencyPercent, 100}})};
}
// Classes differ only in id and title here, so the HP value is changed in one place for all five
// trees of this file.
N constitution(const char* id, const char* title) {
  // No limit means the node has no point cap, unlike the other nodes built here. At 20 max HP a
  // point, 10 points are worth 200.
  return lit(id, title, I::heart, K::core, kNoLimit, {{S::maxHp, 20}});
}

// The Leap upgrades.
const Path& skyfall() {
  // This is a pool to pick from, not a finished route: title, blurb and color stay blank because
  // leapRoute supplies its own and reads only the nodes. Taken in full, the steps add up to 140
  // splash, 70 slow, 3 seconds of cooldown and 100 damage. Later steps are not always equal to
  // earlier ones, so recount the totals after changing a value.
  static const Path p{"skyfall", "", "", 0,
                      {step("crater_1", "Crater I", I::rage, S::leapSplashPercent, 50),
                       step("hobble_1", "Hobble I", I::boot, S::leapSlowPercent, 10, K::minor,
                            "Leap no longer slows without these."),
                       step("spring_1", "Spring I", I::speed, S::leapCooldownSeconds, 1),
                       step("meteor_1", "Meteor I", I::sword, S::leapDamagePercent, 50),
                       step("crater_2", "Crater II", I::rage, S::leapSplashPercent, 30),
                       step("hobble_2", "Hobble II", I::boot, S::leapSlowPercent, 10),
                       step("spring_2", "Spring II", I::speed, S::leapCooldownSeconds, 1),
                       step("crater_3", "Crater III", I::rage, S::leapSplashPercent, 20),
                       step("hobble_3", "Hobble III", I::boot, S::leapSlowPercent, 10),
                       step("meteor_2", "Meteor II", I::sword, S::leapDamagePercent, 50, K::notable),
                       step("crater_4", "Crater IV", I::rage, S::leapSplashPercent, 20),
                       step("spring_3", "Spring III", I::speed, S::leapCooldownSeconds, 1, K::notable),
                       step("hobble_4", "Hobble IV", I::boot, S::leapSlowPercent, 20),
                       step("crater_5", "Crater V", I::rage, S::leapSplashPercent, 20, K::notable),
                       step("hobble_5", "Hobble V", I::boot, S::leapSlowPercent, 20, K::notable)}};
  return p;
}

// The Ground Slam upgrades.
const Path& earthshaker() {
  // Another pool without a heading, used by slamRoute. All steps together give 150 Ground Slam
  // damage, 50 slow, 2 tiles of slam radius and 3 tiles of pull radius. The ids that start with
  // quake_ matter beyond lookup: scaledQuake selects nodes by that prefix, so a renamed damage
  // step would silently keep its full value. Warcry and Undertow hold the value 1 as a switch
  // rather than an amount.
  static const Path p{"earthshaker", "", "", 0,
                      {step("quake_1", "Quake I", I::rage, S::groundSlamDamagePercent, 25),
                       step("long_chain_1", "Long Chain I", I::star, S::enemyPullRadiusTiles, 1),
                       step("tremor_1", "Tremor I", I::boot, S::groundSlamSlowPercent, 10),
                       step("warcry", "Warcry", I::skull, S::enemyPullChallenge, 1, K::notable,
                            "Replaces the Challenge spell."),
                       step("faultline_1", "Faultline I", I::thorns, S::groundSlamRadiusTiles, 1),
                       step("quake_2", "Quake II", I::rage, S::groundSlamDamagePercent, 25),
                       step("undertow", "Undertow", I::speed, S::groundSlamPull, 1, K::notable,
                            "Ground Slam no longer pulls without this."),
                       step("long_chain_2", "Long Chain II", I::star, S::enemyPullRadiusTiles, 1),
                       step("tremor_2", "Tremor II", I::boot, S::groundSlamSlowPercent, 20),
                       step("quake_3", "Quake III", I::rage, S::groundSlamDamagePercent, 50),
                       step("faultline_2", "Faultline II", I::thorns, S::groundSlamRadiusTiles, 1),
                       step("long_chain_3", "Long Chain III", I::star, S::enemyPullRadiusTiles, 1),
                       step("quake_4", "Quake IV", I::rage, S::groundSlamDamagePercent, 50, K::notable),
                       step("tremor_3", "Tremor III", I::boot, S::groundSlamSlowPercent, 20, K::notable)}};
  return p;
}

// The Perseverance upgrades.
const Path& indomitable() {
  // The third pool, also read by slamRoute. Its steps add up to 100 Perseverance power and 10
  // resistance, the latter as 3 + 2 + 3 + 2. Quake scaling never touches these nodes, because
  // slamRoute fetches them through a separate lambda.
  static const Path p{"indomitable", "", "", 0,
                      {step("endurance_1", "Endurance I", I::regen, S::perseverancePowerPercent, 25),
                       step("tempered_1", "Tempered I", I::shield, S::perseveranceResistancePercent, 3),
                       step("endurance_2", "Endurance II", I::regen, S::perseverancePowerPercent, 25),
                       step("tempered_2", "Tempered II", I::shield, S::perseveranceResistancePercent, 2),
                       step("tempered_3", "Tempered III", I::shield, S::perseveranceResistancePercent, 3),
                       step("endurance_3", "Endurance III", I::regen, S::perseverancePowerPercent, 50, K::notable),
                       step("tempered_4", "Tempered IV", I::shield, S::perseveranceResistancePercent, 2, K::notable),
                       step("stoneform", "Stoneform", I::wall, S::perseveranceStoneSkin, 1, K::keystone,
                            "Replaces the Stone Skin spell.")}};
  return p;
}

// Per-point values times the scale, to the nearest half (a tie away from zero).
N scaledQuake(const N& n, double quakeScale) {
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. The exact comparison with 1 is sound because the default is a literal 1, not a
  // computed value. Steps such as tremor_1 or warcry come back as unchanged copies.
  if (quakeScale == 1 || n.id.rfind("quake_", 0) != 0) return n;
  // Work on a copy: the argument is a node in the static pool that all three warriors read, so
  // scaling must not reach it.
  N out = n;
  // The binding is a reference, so the write lands in the copy's stat list. Doubling before
  // rounding and halving after gives steps of 0.5. With a scale of one third, 25 becomes 8.33,
  // then 16.67, then 17, and ends as 8.5; 50 ends as 16.5. The brawler's four quakes thus total
  // 8.5 + 8.5 + 16.5 + 16.5 = 50, exactly a third of 150.
  for (auto& [stat, v] : out.perPoint) v = std::round(v * quakeScale * 2) / 2;
  // Only per-point values are scaled, so per-rank values and an ability are dropped rather than
  // carried over unscaled. The quake steps come from step(), which sets neither, so for them this
  // changes nothing.
  out.perRank.clear();
  out.ability = nullptr;
  return out;
}

// The heading a route puts on its Path. It stays a plain aggregate so that callers can write it as
// a braced list in the order id, title, blurb, color. The pointers are not owned; callers pass
// string literals, and Path copies them into its own strings.
struct RouteHead {
  const char* id;
  const char* title;
  const char* blurb;
  int64_t color;
};

// Weaves five class nodes into the Leap pool. The vector must hold at least five in the expected
// order, the keystone last: at() throws on a shorter one, while extra entries are ignored without
// notice.
Path leapRoute(const RouteHead& h, const std::vector<N>& o) {
  const Path& pool = skyfall();
  // The lambda's plain auto return type drops the reference, so each call yields a copy and the
  // pool stays as it is. Ids are checked only at run time, so renaming a pool step means renaming
  // it below as well.
  auto p = [&](const char* id) { return of(pool, id); };
  // List order is route order. All 15 pool steps appear once, in pool order, with class nodes at
  // places 2, 5, 8, 12 and 16 of 21. The class keystone is therefore not the end of the route;
  // five Leap steps follow it. With the caps the three warriors use, 10, 5, 5, 5 and 1, filling
  // the route takes 42 points.
  return Path{h.id, h.title, h.blurb, h.color,
              {step("leap", "Leap", I::boot, S::spellLeap, 1, K::keystone,
                    "Your first point: this or Ground Slam. You never have both."),
               o.at(0), p("crater_1"), p("hobble_1"), o.at(1), p("spring_1"), p("meteor_1"), o.at(2), p("crater_2"),
               p("hobble_2"), p("spring_2"), o.at(3), p("crater_3"), p("hobble_3"), p("meteor_2"), o.at(4),
               p("crater_4"), p("spring_3"), p("hobble_4"), p("crater_5"), p("hobble_5")}};
}

// Weaves four class nodes, one fewer than leapRoute, into the slam and Perseverance pools. The
// keystone must be the fourth entry, and a shorter vector makes at() throw. The scale affects
// quake steps alone and leaves them at full value when omitted.
Path slamRoute(const RouteHead& h, const std::vector<N>& o, double quakeScale = 1) {
  // Each slam step goes through the scaling, even those that are not quakes, so a step moved
  // within the list needs no special care.
  auto q = [&](const char* id) { return scaledQuake(of(earthshaker(), id), quakeScale); };
  auto e = [&](const char* id) { return of(indomitable(), id); };
  return Path{h.id, h.title, h.blurb, h.color,
              {step("ground_slam", "Ground Slam", I::fist, S::spellGroundSlam, 1, K::keystone,
                    "Your first point: this or Leap. You never have both."),
               o.at(0), q("quake_1"),
               step("enemy_pull", "Enemy Pull", I::star, S::spellEnemyPull, 1, K::notable), q("tremor_1"),
               step("perseverance", "Perseverance", I::regen, S::spellPerseverance, 1, K::notable), o.at(1),
               q("long_chain_1"), e("endurance_1"), q("warcry"), q("faultline_1"), e("tempered_1"), q("quake_2"),
               o.at(2), q("undertow"), e("endurance_2"), q("long_chain_2"), e("tempered_2"), q("tremor_2"), o.at(3),
               q("quake_3"), e("tempered_3"), q("faultline_2"), e("endurance_3"), q("long_chain_3"), e("tempered_4"),
               q("quake_4"), q("tremor_3"), e("stoneform")}};
}

// The slam route on the left, the leap route on the right, no fork.
SkillTree warriorTree(const char* classId, const char* title, const Path& leap, const Path& slam,
                      const std::vector<N>& trunk) {
  // The parameters arrive as leap then slam but are passed on as slam then leap. Both have the
  // same type, so the compiler would accept a swap and the sides would trade places. Leaving out
  // the last argument keeps the fork unset.
  return routeTree(classId, title, slam, leap, trunk, meleeVitality());
}

}  // namespace

SkillTree archerTree() {
  // The three shared nodes come first; the pushes below bring the trunk to six.
  std::vector<N> trunk = martialTrunk(constitution("hunters_constitution", "Hunter's Constitution"));
  trunk.push_back(lit("light_feet", "Light Feet", I::boot, K::core, 1, {{S::movementSpeedPercent, 30}}));
  trunk.push_back(lit("steady_nerves", "Steady Nerves", I::wall, K::core, 1, {{S::stunDurationReductionPercent, 50}}));
  trunk.push_back(lit("sidestep", "Sidestep", I::eye, K::core, 1, {{S::negateDamageChancePercent, 28}}));
  // Ids do not always follow titles: Frostbite I, II and III are pinning_shot_1, crippling_shot_3
  // and pinning_shot_2, so search by id with care. Crippling Shot therefore has two slow steps, 50
  // in total, while the three Frostbite steps add 3 seconds. The u escape in the Coup de Grâce
  // titles takes exactly four hex digits, so the letters c and e after it are not swallowed.
  const Path marksman{
      "marksman", "Marksman", "One target: cripple it, pierce it, finish it.", 0xF1C40F,
      {step("keen_eye_1", "Keen Eye I", I::eye, S::critChancePercent, 5),
       step("crippling_shot_1", "Crippling Shot I", I::boot, S::cutAchillesHeelSlowPercent, 25),
       step("piercing_shot_1", "Piercing Shot I", I::bow, S::armorPenetrationPercent, 10),
       step("heavy_draw_1", "Heavy Draw I", I::rage, S::cutAchillesHeelDamagePercent, 25),
       step("killing_ground_1", "Killing Ground I", I::thorns, S::finalTrapDamagePercent, 25),
       step("keen_eye_2", "Keen Eye II", I::eye, S::critChancePercent, 5),
       step("pinning_shot_1", "Frostbite I", I::ice, S::cutAchillesHeelSlowBonusSeconds, 1),
       step("crippling_shot_2", "Crippling Shot II", I::boot, S::cutAchillesHeelSlowPercent, 25),
       step("coup_de_grace_1", "Coup de Gr\u00e2ce I", I::skull, S::executeDamagePercent, 20),
       step("hair_trigger_1", "Hair Trigger I", I::speed, S::finalTrapCooldownSeconds, 5),
       step("piercing_shot_2", "Piercing Shot II", I::bow, S::armorPenetrationPercent, 10),
       step("concussive_push", "Concussive Push", I::fist, S::enemyPushStunSeconds, 1, K::notable),
       step("heavy_draw_2", "Heavy Draw II", I::rage, S::cutAchillesHeelDamagePercent, 25),
       step("killing_ground_2", "Killing Ground II", I::thorns, S::finalTrapDamagePercent, 25),
       step("keen_eye_3", "Keen Eye III", I::eye, S::critChancePercent, 5),
       step("crippling_shot_3", "Frostbite II", I::ice, S::cutAchillesHeelSlowBonusSeconds, 1, K::notable),
       step("lethal_aim", "Lethal Aim", I::star, S::critDamagePercent, 50, K::notable),
       step("tripwire", "Tripwire", I::wall, S::finalTrapSnareSeconds, 2, K::notable),
       step("pinning_shot_2", "Frostbite III", I::ice, S::cutAchillesHeelSlowBonusSeconds, 1, K::notable),
       step("piercing_shot_3", "Piercing Shot III", I::bow, S::armorPenetrationPercent, 10),
       step("hair_trigger_2", "Hair Trigger II", I::speed, S::finalTrapCooldownSeconds, 5, K::notable),
       step("heavy_draw_3", "Heavy Draw III", I::rage, S::cutAchillesHeelDamagePercent, 50, K::notable),
       step("keen_eye_4", "Keen Eye IV", I::eye, S::critChancePercent, 5),
       step("killing_ground_3", "Killing Ground III", I::thorns, S::finalTrapDamagePercent, 50, K::notable),
       step("coup_de_grace_2", "Coup de Gr\u00e2ce II", I::skull, S::executeDamagePercent, 20, K::notable),
       step("crippled_prey", "Crippled Prey", I::eye, S::preyingDamagePercent, 30, K::keystone)}};
  // Split Shot and Fletching raise different stats of the same split: three steps add 3 targets,
  // and three add 40 + 20 + 20 = 80 percent. Quiver Craft works in quarter seconds, half a second
  // over both steps. The keystone is an ordinary stat step marked as keystone and carries no
  // ability object.
  const Path volley{
      "volley", "Volley", "Swarms: arrows that rain, split and drive the pack back.", 0x2ECC71,
      {step("arrowstorm_1", "Arrowstorm I", I::bow, S::rainOfArrowsDamagePercent, 20),
       step("split_shot_1", "Split Shot I", I::star, S::bowSplitTargets, 1),
       step("fletching_1", "Fletching I", I::bow, S::bowSplitPercent, 40),
       step("scattering_push_1", "Scattering Push I", I::boot, S::enemyPushSlowPercent, 30),
       step("arrowstorm_2", "Arrowstorm II", I::bow, S::rainOfArrowsDamagePercent, 20),
       step("quiver_craft_1", "Quiver Craft I", I::speed, S::rainOfArrowsCooldownSeconds, 0.25),
       step("wide_push_1", "Wide Push I", I::fist, S::enemyPushRadiusTiles, 1),
       step("split_shot_2", "Split Shot II", I::star, S::bowSplitTargets, 1),
       step("fletching_2", "Fletching II", I::bow, S::bowSplitPercent, 20),
       step("arrowstorm_3", "Arrowstorm III", I::bow, S::rainOfArrowsDamagePercent, 20),
       step("scattering_push_2", "Scattering Push II", I::boot, S::enemyPushSlowPercent, 20, K::notable),
       step("quiver_craft_2", "Quiver Craft II", I::speed, S::rainOfArrowsCooldownSeconds, 0.25),
       step("wide_push_2", "Wide Push II", I::fist, S::enemyPushRadiusTiles, 1),
       step("split_shot_3", "Split Shot III", I::star, S::bowSplitTargets, 1, K::notable),
       step("fletching_3", "Fletching III", I::bow, S::bowSplitPercent, 20, K::notable),
       step("arrowstorm_4", "Arrowstorm IV", I::bow, S::rainOfArrowsDamagePercent, 20, K::notable),
       step("hail_of_arrows", "Hail of Arrows", I::moon, S::rainOfArrowsSlowPercent, 30, K::keystone)}};
  // Marksman is path a and Volley path b. Unlike the warriors, this tree passes a fork position,
  // 3, out of a trunk of six nodes.
  return routeTree("archer", "Archer", marksman, volley, trunk, meleeVitality(), 3);
}

SkillTree stalkerTree() {
  std::vector<N> trunk = martialTrunk(constitution("lean_and_hungry", "Lean and Hungry"));
  // Fleet Shadow's 60 and the five Fleetfoot steps of 10 on the Shadow path feed the same stat,
  // 110 in all, so balance them together.
  trunk.push_back(lit("fleet_shadow", "Fleet Shadow", I::boot, K::core, 1, {{S::movementSpeedPercent, 60}}));
  trunk.push_back(lit("slippery_mind", "Slippery Mind", I::eye, K::core, 1, {{S::stunDurationReductionPercent, 50}}));
  trunk.push_back(lit("quick_hands", "Quick Hands", I::dagger, K::core, 1, {{S::attackSpeedPercent, 40}}));
  trunk.push_back(lit("shadow_arts", "Shadow Arts", I::moon, K::core, 1, {{S::spellCooldownReductionPercent, 50}}));
  // Several stats here also appear on the other path: Shade Strike gives 25 + 25 to the same stat
  // that Ambush raises by 10 three times. Someone who changes one path should check the other for
  // the combined total, 80 in this case.
  const Path shadow{
      "shadow", "Shadow", "Utility: never seen, never caught, always one step ahead.", 0x48C9B0,
      {step("fleetfoot_1", "Fleetfoot I", I::boot, S::movementSpeedPercent, 10),
       step("long_night_1", "Long Night I", I::moon, S::nightDashSeconds, 1),
       step("hamstring_star_1", "Hamstring Star I", I::star, S::shurikenSlowPercent, 20),
       step("evasion_1", "Evasion I", I::eye, S::negateDamageChancePercent, 2),
       step("fleetfoot_2", "Fleetfoot II", I::boot, S::movementSpeedPercent, 10),
       step("smoke_bomb_1", "Smoke Bomb I", I::spell, S::nightDashConfuseSeconds, 1),
       step("night_runner_1", "Night Runner I", I::speed, S::nightDashCooldownSeconds, 2),
       step("quick_rig_1", "Quick Rig I", I::speed, S::finalTrapCooldownSeconds, 5),
       step("evasion_2", "Evasion II", I::eye, S::negateDamageChancePercent, 2),
       step("fleetfoot_3", "Fleetfoot III", I::boot, S::movementSpeedPercent, 10),
       step("shade_strike_1", "Shade Strike I", I::dagger, S::shadowStepPercent, 25),
       step("caltrops", "Caltrops", I::thorns, S::finalTrapSnareSeconds, 3, K::notable),
       step("long_night_2", "Long Night II", I::moon, S::nightDashSeconds, 1, K::notable),
       step("hamstring_star_2", "Hamstring Star II", I::star, S::shurikenSlowPercent, 20, K::notable),
       step("wide_snare", "Wide Snare", I::wall, S::finalTrapRadiusTiles, 1, K::notable),
       step("fleetfoot_4", "Fleetfoot IV", I::boot, S::movementSpeedPercent, 10),
       step("smoke_bomb_2", "Smoke Bomb II", I::spell, S::nightDashConfuseSeconds, 1, K::notable),
       step("night_runner_2", "Night Runner II", I::speed, S::nightDashCooldownSeconds, 2, K::notable),
       step("quick_rig_2", "Quick Rig II", I::speed, S::finalTrapCooldownSeconds, 5, K::notable),
       step("shade_strike_2", "Shade Strike II", I::dagger, S::shadowStepPercent, 25, K::notable),
       step("evasion_3", "Evasion III", I::eye, S::negateDamageChancePercent, 2),
       step("fleetfoot_5", "Fleetfoot V", I::boot, S::movementSpeedPercent, 10, K::notable),
       step("shadowmeld", "Shadowmeld", I::moon, S::shadowmeld, 1, K::keystone)}};
  // Its last node is built by keystone() from a shared ability and has no stat values of its own,
  // whereas Shadow ends in a plain stat step. Deadfall is uneven, 25 + 25 + 50 = 100, so its last
  // step counts double.
  const Path assassin{
      "assassin", "Assassin", "Damage: wait in the dark, then strike twice, deep and hard.", 0x9B59B6,
      {step("vital_strike_1", "Vital Strike I", I::dagger, S::critChancePercent, 5),
       step("patience_1", "Patience I", I::eye, S::stalkFocusGainPercent, 25),
       step("ambush_1", "Ambush I", I::moon, S::shadowStepPercent, 10),
       step("twin_fangs_1", "Twin Fangs I", I::dagger, S::doubleHitPercent, 10),
       step("rend_armour_1", "Rend Armour I", I::shield, S::armorPenetrationPercent, 10),
       step("deadfall_1", "Deadfall I", I::thorns, S::finalTrapDamagePercent, 25),
       step("vital_strike_2", "Vital Strike II", I::dagger, S::critChancePercent, 5),
       step("throwing_mastery_1", "Throwing Mastery I", I::star, S::shurikenDamagePercent, 25),
       step("patience_2", "Patience II", I::eye, S::stalkFocusGainPercent, 25),
       step("primed_charges_1", "Primed Charges I", I::mana, S::finalTrapChargeCostPercent, 20),
       step("cruel_edge_1", "Cruel Edge I", I::rage, S::critDamagePercent, 25, K::notable),
       step("twin_fangs_2", "Twin Fangs II", I::dagger, S::doubleHitPercent, 10),
       step("ambush_2", "Ambush II", I::moon, S::shadowStepPercent, 10),
       step("finisher", "Finisher", I::skull, S::executeDamagePercent, 25, K::notable),
       step("vital_strike_3", "Vital Strike III", I::dagger, S::critChancePercent, 5, K::notable),
       step("rend_armour_2", "Rend Armour II", I::shield, S::armorPenetrationPercent, 10),
       step("deadfall_2", "Deadfall II", I::thorns, S::finalTrapDamagePercent, 25),
       step("patience_3", "Patience III", I::eye, S::stalkFocusGainPercent, 25, K::notable),
       step("throwing_mastery_2", "Throwing Mastery II", I::star, S::shurikenDamagePercent, 25),
       step("primed_charges_2", "Primed Charges II", I::mana, S::finalTrapChargeCostPercent, 20, K::notable),
       step("twin_fangs_3", "Twin Fangs III", I::dagger, S::doubleHitPercent, 10, K::notable),
       step("ambush_3", "Ambush III", I::moon, S::shadowStepPercent, 10, K::notable),
       step("deadfall_3", "Deadfall III", I::thorns, S::finalTrapDamagePercent, 50, K::notable),
       step("cruel_edge_2", "Cruel Edge II", I::rage, S::critDamagePercent, 25, K::notable),
       keystone("relentless", "Relentless", I::dagger, momentumKeystone())}};
  return routeTree("stalker", "Stalker", shadow, assassin, trunk, meleeVitality(), 3);
}

SkillTree brawlerTree() {
  std::vector<N> trunk = martialTrunk(constitution("iron_hide", "Iron Hide"));
  // Thornmail on the slam route adds up to 5 x 4 = 20 to the same stat, for 54 with this node.
  trunk.push_back(lit("briar_skin", "Briar Skin", I::thorns, K::core, 1, {{S::thornsPercent, 34}}));
  trunk.push_back(lit("valor", "Valor", I::shield, K::core, 1, {{S::valorMaxPercent, 40}}));
  trunk.push_back(lit("grit", "Grit", I::phoenix, K::core, 1, {{S::lastStandHealMaxPercent, 150}}));
  // The class nodes must stay in the order slamRoute reads them: first the 10-point one, then two
  // of 5 points, then the keystone. Second Skin's five points add 2 to the regeneration stat that
  // Mending Flesh raises to 4.
  const Path slam = slamRoute(
      {"juggernaut", "Juggernaut", "Ground Slam. The wall: pulls the pack in, holds it, outlasts it.", 0x5FA8D3},
      {lit("stoneblood", "Stoneblood", I::shield, K::minor, 10, {{S::damageReductionPercent, 1}}),
       lit("thornmail", "Thornmail", I::thorns, K::minor, 5, {{S::thornsPercent, 4}}),
       lit("second_skin", "Second Skin", I::regen, K::minor, 5, {{S::regenHpPercentPerTick, 0.4}}),
       keystone("last_bastion", "Last Bastion", I::wall, lastStand())},
      1.0 / 3);
  // The ids blood_knuckles and bloodied_knuckles are two different nodes; the second is shown as
  // Red Mist. Take care not to mix them up when searching or renaming. leapRoute expects the
  // keystone in fifth place, after Red Mist.
  const Path leap = leapRoute(
      {"pit_fighter", "Pit Fighter", "Leap. One target at a time, fast and hungry, with little to fall back on.",
       0xE0683C},
      {lit("heavy_hands", "Heavy Hands", I::fist, K::minor, 10, {{S::damageDealtPercent, 2}}),
       lit("fury", "Fury", I::speed, K::minor, 5, {{S::attackSpeedPercent, 3}}),
       lit("blood_knuckles", "Blood Knuckles", I::blood, K::minor, 5, {{S::lifeStealPercent, 0.3}}),
       lit("bloodied_knuckles", "Red Mist", I::rage, K::notable, 5, {{S::rageMaxPercent, 8}}),
       keystone("aftershock", "Aftershock", I::fist, shockwave())});
  return warriorTree("brawler", "Brawler", leap, slam, trunk);
}

SkillTree swordsmanTree() {
  // The longest trunk of the three warriors: six pushes on top of the shared three make nine
  // nodes.
  std::vector<N> trunk = martialTrunk(constitution("soldiers_constitution", "Soldier's Constitution"));
  trunk.push_back(lit("shield_discipline", "Shield Discipline", I::shield, K::core, 1,
                      {{S::distanceDamageReductionMaxPercent, 50}}));
  trunk.push_back(lit("barbed_mail", "Barbed Mail", I::thorns, K::core, 1, {{S::thornsPercent, 17}}));
  // Half the brawler's 40 for the same stat. Hold the Line on the slam route supplies the other
  // 20, five points of 4.
  trunk.push_back(lit("resolve", "Resolve", I::wall, K::core, 1, {{S::valorMaxPercent, 20}}));
  trunk.push_back(lit("battle_fury", "Battle Fury", I::rage, K::core, 1, {{S::rageMaxPercent, 82}}));
  trunk.push_back(lit("grit", "Grit", I::phoenix, K::core, 1, {{S::lastStandHealMaxPercent, 150}}));
  trunk.push_back(lit("blood_and_steel", "Blood and Steel", I::sword, K::core, 1,
                      {{S::missingHpLifeStealMaxPercent, 2.65}}));
  // No scale is passed, so the quake steps keep 25, 25, 50 and 50. Spiked Guard's 15 joins the
  // trunk's 17 for 32 thorns.
  const Path slam =
      slamRoute({"vanguard", "Vanguard", "Ground Slam. Hold the line: a wall that punishes whoever hits it.", 0x6FA8DC},
                {lit("bulwark", "Bulwark", I::shield, K::minor, 10, {{S::damageReductionPercent, 1}}),
                 lit("spiked_guard", "Spiked Guard", I::thorns, K::minor, 5, {{S::thornsPercent, 3}}),
                 lit("hold_the_line", "Hold the Line", I::wall, K::notable, 5, {{S::valorMaxPercent, 4}}),
                 keystone("second_wind", "Second Wind", I::phoenix, lastStand())});
  // Riposte and Flurry raise the same attack speed stat, 15 and 10 at full points, 25 together.
  const Path leap = leapRoute(
      {"bladedancer", "Bladedancer", "Leap. A faster, sharper blade that drinks from what it cuts.", 0xE8C15A},
      {lit("keen_edge", "Keen Edge", I::sword, K::minor, 10, {{S::damageDealtPercent, 2}}),
       lit("riposte", "Riposte", I::speed, K::minor, 5, {{S::attackSpeedPercent, 3}}),
       lit("bloodletter", "Bloodletter", I::blood, K::minor, 5, {{S::lifeStealPercent, 0.3}}),
       lit("flurry", "Flurry", I::speed, K::notable, 5, {{S::attackSpeedPercent, 2}}),
       keystone("whirlwind", "Whirlwind", I::sword, cleave())});
  return warriorTree("swordsman", "Swordsman", leap, slam, trunk);
}

SkillTree axemanTree() {
  std::vector<N> trunk = martialTrunk(constitution("reavers_constitution", "Reaver's Constitution"));
  trunk.push_back(lit("charge_through", "Charge Through", I::shield, K::core, 1,
                      {{S::distanceDamageReductionMaxPercent, 50}}));
  trunk.push_back(lit("bloodrage", "Bloodrage", I::rage, K::core, 1, {{S::rageMaxPercent, 112}}));
  // Open Wounds on the leap route feeds this stat too: five points of 2 add 10, for 15.3 in all.
  trunk.push_back(lit("open_veins", "Open Veins", I::blood, K::core, 1, {{S::missingHpLifeStealMaxPercent, 5.3}}));
  // Quakes stay at full value here as well. Thick Skull reaches 30 stun reduction at five points
  // of 6.
  const Path slam = slamRoute(
      {"warlord", "Warlord", "Ground Slam. Wade in, take the hits, and call the storm on everything near.", 0x8E7CC3},
      {lit("iron_hide_plates", "Iron Plates", I::shield, K::minor, 10, {{S::damageReductionPercent, 1}}),
       lit("thick_skull", "Thick Skull", I::wall, K::minor, 5, {{S::stunDurationReductionPercent, 6}}),
       lit("spiked_pauldrons", "Spiked Pauldrons", I::thorns, K::notable, 5, {{S::thornsPercent, 3}}),
       keystone("stormcaller", "Stormcaller", I::bolt, thunderclap())});
  // The ability comes from executeKeystone(), which is declared in the shared header rather than
  // built in this file, so a change to it can reach trees outside the warriors.
  const Path leap =
      leapRoute({"executioner", "Executioner", "Leap. Finish the wounded and drink from the kill.", 0xC0392B},
                {lit("butcher", "Butcher", I::axe, K::minor, 10, {{S::damageDealtPercent, 2}}),
                 lit("frenzy", "Frenzy", I::speed, K::minor, 5, {{S::attackSpeedPercent, 3}}),
                 lit("bloodthirst", "Bloodthirst", I::blood, K::minor, 5, {{S::lifeStealPercent, 0.3}}),
                 lit("open_wounds", "Open Wounds", I::blood, K::notable, 5, {{S::missingHpLifeStealMaxPercent, 2}}),
                 keystone("headsman", "Headsman", I::skull, executeKeystone())});
  return warriorTree("axeman", "Axeman", leap, slam, trunk);
}

}  // namespace vorthune::skill_catalog
