#pragma once
// What a caster's skill tree changes about single spells: which spells need
// their tree node, cooldown cuts, durations, radii and damage bonuses. Pure
// reads of the loadout.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
class Rng;
class SkillLoadout;
struct SpellCrowdControl;

struct SkillSpellMods {
  static bool spellLearned(int64_t spellId, const SkillLoadout& loadout);
  // The tree's cut of x: a percent for Friend Healing, seconds for the spells
  // that have one; never below the smaller of 1 s and x.
  static double cooldownSeconds(int64_t spellId, const SkillLoadout& loadout, double seconds);
  static double nightDashSeconds(const SkillLoadout& loadout, double baseSeconds);
  // Base plus the tree's area bonus for the spell (none: the base).
  static int64_t areaRadiusTiles(int64_t spellId, int64_t baseRadius, const SkillLoadout* loadout);
  static double areaSecondaryDamagePercent(int64_t spellId, const SkillLoadout* loadout);
  static int64_t chainBonusJumps(int64_t spellId, const SkillLoadout* loadout);
  static double damagePercent(int64_t spellId, const SkillLoadout& loadout);
  static double stalkFocusGainPerSecond(const SkillLoadout& loadout);
  static int64_t finalTrapRadiusTiles(const SkillLoadout& loadout, int64_t base);
  static double magicWallSeconds(const SkillLoadout& loadout, double baseSeconds);
  // The soul consume interval shortened by the tree's speed percent.
  static double consumeSoulTickSeconds(const SkillLoadout& loadout, double baseSeconds);
  // Force of Nature: a 2 s slow at 1 - clamp(tree percent, 0, 95) / 100,
  // none without the tree's percent.
  static std::optional<std::pair<double, double>> forceOfNatureSlow(const SkillLoadout& loadout);
  // 1 - 0.2 x stacks, clamped to 0..1.
  static double forceOfNatureStackFactor(int64_t stacks);

  // --- Single hits -------------------------------------------------------------
  // Execute below 30 % hp, preying on an impaired target, and for basic hits
  // one draw for a critical strike (150 % plus the tree's crit damage).
  static int64_t hitBonuses(const HeadlessActor& attacker, bool basicHit, int64_t damage, Rng& rng, bool targetImpaired,
                            int64_t targetHp, int64_t targetMaxHp, const std::function<void()>& onCrit = {});
  // A hit between players: the attacker's PvP bonus (and execute for paid
  // spells below 40 % hp), cut by the victim's PvP resistance up to 90 %.
  static int64_t pvpDamage(const HeadlessActor* attacker, int64_t damage, bool fromPaidSpell,
                           const HeadlessActor* victim);
  // After a spell of the caster dealt damage to another player: the tree's
  // 4 s healing cut on the victim (told as its drought), and the mana burnt
  // off it (a magic shield drained empty breaks).
  static void pvpSpellAftermath(const HeadlessActor& caster, int64_t dealt, HeadlessActor& victim,
                                HeadlessDungeonState& world);
  static int64_t ricochetTargets(std::optional<int64_t> spellId, const HeadlessActor& actor);
  static double ricochetPercent(std::optional<int64_t> spellId, const HeadlessActor& actor);
  // (percent, extra arrows); no arrows unless both are positive.
  static std::pair<double, int64_t> bowSplit(const HeadlessActor& actor);
  // Five hits in a row on one target fire the streak (the count restarts).
  static bool recordMagicMissileHit(HeadlessActor& actor, const std::string& targetKey);
  static bool recordIceMissileHit(HeadlessActor& actor, const std::string& targetKey);

  // --- Crowd control -----------------------------------------------------------
  // Spells whose crowd control comes only from the tree, never the catalogue.
  static bool crowdControlIsFromSkills(int64_t spellId);
  static std::optional<SpellCrowdControl> crowdControlFor(int64_t spellId, const HeadlessActor* actor);
  static std::optional<SpellCrowdControl> enemyPushCrowdControl(const HeadlessActor& actor);
  static double snareSecondsFor(int64_t spellId, const HeadlessActor* actor);

  // --- Defence, stealth and summons (skill_spell_mods_hits.cpp) -------------
  // Resistance keystones: Heartwood 1 % per 2 % of missing hp, bark skin 20 %
  // while the magic shield is up and 5 s after it breaks, Perseverance's
  // upgrade while it is on, the ice shield 20 % physical under the shield.
  static double missingHpResistancePercent(const HeadlessActor& actor);
  static double barkSkinResistancePercentFor(const HeadlessActor& actor);
  static double perseveranceResistancePercent(const HeadlessActor& actor);
  static double iceShieldPhysicalPercent(const HeadlessActor& actor);
  // What the incoming-damage rules add to the actor's resistances.
  static double elementalResistanceBonusPercent(const HeadlessActor& actor);
  static double physicalResistanceBonusPercent(const HeadlessActor& actor);
  // 85 % (at least 1) while the actor holds the warded Breath of the Forest.
  static int64_t breathOfForestWarded(int64_t damage, const HeadlessActor& actor);
  // The bark-skin window: every buff tick, and with 0 right after a hit broke
  // the magic shield.
  static void trackBarkSkin(HeadlessActor& actor, double elapsedSeconds);
  // The share of an incoming hit the actor's own summon takes instead: up to
  // 90 %, at most its hp, only on the floor and within 10 tiles.
  static int64_t summonGuardShare(const HeadlessDungeonState& world, const HeadlessActor& actor, int64_t damage);
  // Percent of damage dealt that heals the dealer's summon (Mana Drain adds its own).
  static double summonHealPercent(std::optional<int64_t> spellId, const HeadlessActor& actor);
  static double shadowStepMultiplier(const HeadlessActor& actor, double base);
  // The double hit's second swing: 0.5 plus the tree's bonus (0.5 without actor).
  static double doubleHitFactor(const HeadlessActor* actor);
  // Shadowmeld: attacking does not end the stalk.
  static bool attacksKeepStealth(const HeadlessActor& actor);
};

}  // namespace vorthune
