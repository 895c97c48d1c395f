#pragma once
// What a hunter class means: its role, the combat skills it trains 25 times
// faster, its melee abilities, how a classless character is given a class
// from its trained skills, and the texts of its passive abilities. Also the
// hunter rank with its damage boost. The class type and its ids live with
// the catalogue's item services (imports/item_services.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon/dungeon_random.h"
#include "imports/item_services.h"
#include "sim/progression/combat_skills.h"

namespace vorthune {

enum class HunterClassRole : uint8_t { generic, mage, archer, warrior };

namespace hunter_class {
inline constexpr int64_t kProficiencyBoost = 25;

HunterClassRole role(HunterClass c);
bool isPureMage(HunterClass c);
bool canUseGroundSlam(HunterClass c);
bool canUseEnemyPull(HunterClass c);
std::span<const CombatSkill> favoredSkills(HunterClass c);
// Favoured, or club for a brawler.
bool trainsProficiency(HunterClass c, CombatSkill skill);
// 25 for a class other than none that trains the skill, else 0.
int64_t proficiencyBoostFor(HunterClass c, CombatSkill skill);
// The combat experience a hit gives after the class boost (saturating).
int64_t boostedCombatXp(int64_t experience, HunterClass c, CombatSkill skill);
// Combat experience per hit that trains a skill, before the class boost.
inline constexpr int64_t kCombatXpPerHit = 250;
// What `hits` hits give the skill after the class boost: 0 for no hits.
int64_t combatXpForHits(int64_t hits, HunterClass c, CombatSkill skill);

// The class to give a classless character: the class of its strongest
// combat skill (a tie drawn at random), then the specialisation lottery.
// Without a source the process-wide unseeded generator draws. `untrained`:
// the skill of the weapon in hand, which names the class of a character
// that has trained nothing yet (a bow hunter levelled by quests alone is an
// archer, not a brawler); without one such a character is a brawler.
HunterClass resolveFromProgression(const ElementProgression& progression, DungeonRandom* random = nullptr,
                                   std::optional<CombatSkill> untrained = std::nullopt);
// One draw below 0.02 makes a vampire; otherwise a death mage becomes a
// necromancer on a second draw below 0.5.
HunterClass applySpecializationLottery(HunterClass c, DungeonRandom& random);
// The class of the strongest combat skill, without the lottery; when nothing
// is trained, the class of `untrained`, else brawler.
HunterClass resolveDestinedClass(const ElementProgression& progression, DungeonRandom& random,
                                 std::optional<CombatSkill> untrained = std::nullopt);
}  // namespace hunter_class

enum class HunterRank : uint8_t { none, e, d, c, b, a, s };
namespace hunter_rank {
std::string_view id(HunterRank r);
std::optional<HunterRank> fromId(std::optional<std::string_view> id);
// The rank damage boost of the combat sheet.
double tierBonusPercent(HunterRank r);
}  // namespace hunter_rank

// The character panel's lines about a class's combined passives.
struct HunterPassiveDisplay {
  struct Inputs {
    double attackSpeedPercent = 0;
    double axeRageMaxBonusPercent = 0;
    double bonusHpPerLevel = 0;
    double damagePaidFromManaPercent = 0;
    double hpRegenFrequencyMultiplier = 1;  // hpFreq
    double hpRegenSpeedPercent = 0;         // hpSpeed, from uniques
    double healingReceivedMaxBonusPercent = 0;
    double valorMaxDamageReductionPercent = 0;
    double valorDamageReductionPerMissingHpPercent = 0;
    double thornsPercent = 0;
    double stunDurationReductionPercent = 0;
    double spellCooldownReductionPercent = 0;
    double manaRegenPercentPerTick = 0;
    double hpRegenPercentPerTick = 0;
    double negateChancePercent = 0;
    double movementSpeedPercent = 0;
    double lifeStealPerMissingHpPercent = 0;
    double distanceDamageNegationMaxPercent = 0;
    double manaRegenSpeedPercent = 0;         // manaSpeed, from uniques
    double manaRegenFrequencyMultiplier = 1;  // manaFreq
    double manaLeechMultiplier = 1;
    double manaDrainFromDamagePercent = 0;
    double lifeStealFromDamagePercent = 0;
  };
  static std::vector<std::string> lines(const Inputs& in);

  // Whole numbers as their digits, anything else with one decimal.
  static std::string pct(double x);
  // Four decimals with trailing zeros and point removed.
  static std::string rate(double x);
  // The rounded integer when within 0.05 of it, else one decimal.
  static std::string regenIntervalLabel(double x);
};

}  // namespace vorthune
