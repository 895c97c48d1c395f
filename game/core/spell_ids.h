/*
 * Names spell ids as compile-time constants and maps a spell id to its element through one fixed
 * table. elementOf scans the rows in order and can run in constant expressions. The table spells
 * its ids as plain numbers, so changing a constant does not change its row; both need the same
 * edit.
 */
#pragma once
// The spell ids that rules test for by number, and the fixed element of each
// elemental spell. The spell catalogue holds the tunable numbers; these are
// the ids the code itself names, each once.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorthune::spell_ids {

inline constexpr int64_t kLightHealing = 9001;
inline constexpr int64_t kGreatFireball = 9003;
inline constexpr int64_t kSuddenDeath = 9004;
inline constexpr int64_t kHaste = 9005;
inline constexpr int64_t kStrongHaste = 9006;
inline constexpr int64_t kWeakLight = 9007;
inline constexpr int64_t kChainLightning = 9008;
inline constexpr int64_t kLifeDrain = 9010;
inline constexpr int64_t kForceOfNature = 9011;
inline constexpr int64_t kHailstorm = 9012;
inline constexpr int64_t kGreatDeathball = 9024;
inline constexpr int64_t kIceWave = 9028;
inline constexpr int64_t kInferno = 9030;
inline constexpr int64_t kMagicShield = 9031;
inline constexpr int64_t kNightDash = 9032;
inline constexpr int64_t kStalk = 9033;
inline constexpr int64_t kFriendHealing = 9034;
inline constexpr int64_t kBreathOfForest = 9035;
inline constexpr int64_t kWildGrowth = 9036;
inline constexpr int64_t kRevive = 9037;
inline constexpr int64_t kDenyDeath = 9038;
inline constexpr int64_t kChallenge = 9039;
inline constexpr int64_t kPerseverance = 9040;
inline constexpr int64_t kStoneSkin = 9041;
inline constexpr int64_t kExtraction = 9042;
// Not listed in the blood row below, so elementOf gives no element for it.
inline constexpr int64_t kBloodAura = 9045;
inline constexpr int64_t kGreatLight = 9047;
inline constexpr int64_t kArrowShot = 9048;
inline constexpr int64_t kLeap = 9049;
inline constexpr int64_t kGroundSlam = 9050;
inline constexpr int64_t kEnemyPull = 9051;
inline constexpr int64_t kEnemyPush = 9052;
inline constexpr int64_t kConjureArrows = 9053;
inline constexpr int64_t kDoubleHit = 9054;
inline constexpr int64_t kScorchingEarth = 9055;
inline constexpr int64_t kManaDrainField = 9056;
inline constexpr int64_t kRainOfArrows = 9058;
inline constexpr int64_t kConjureSummon = 9059;
inline constexpr int64_t kConsumeSoul = 9060;
inline constexpr int64_t kFrozenGround = 9061;
// This is the spell; the rune of that name is an item class with its own number, 8607.
inline constexpr int64_t kMagicWall = 9062;
inline constexpr int64_t kFirePillar = 9069;
inline constexpr int64_t kConjureBolts = 9070;
inline constexpr int64_t kConjureWallRune = 9071;
inline constexpr int64_t kFinalTrap = 9072;

// The magic wall rune's item class.
inline constexpr int64_t kMagicWallRuneItem = 8607;

namespace spell_ids_detail {
// One element with up to six spell ids. A shorter row is padded with 0, so 0 cannot serve as a
// real spell id here; a seventh id needs a wider array.
struct ElementRow {
  std::string_view element;
  std::array<int64_t, 6> ids;
};
// No spell id stands in two rows, so row order does not affect a result now. If one were repeated,
// the earlier row would win.
inline constexpr std::array<ElementRow, 7> kElements = {{
    {"fire", {9003, 9014, 9030, 9055, 9057, 9069}},
    {"ice", {9012, 9015, 9020, 9028, 9061, 9063}},
    {"earth", {9011, 9013, 9016, 9019, 9022, 9064}},
    {"lightning", {9002, 9008, 9009, 9021, 9029, 9065}},
    {"blood", {9010, 9017, 9023, 9043, 9044, 9066}},
    {"death", {9004, 9018, 9024, 9026, 9056, 9067}},
    {"physical", {9025, 9050, 9068, 0, 0, 0}},
}};
}  // namespace spell_ids_detail

// The spell's element from the fixed table; none for a spell it lacks.
constexpr std::optional<std::string_view> elementOf(int64_t spellId) {
  // Without this test 0 would match the padding of the last row and come back as "physical".
  if (spellId == 0) return std::nullopt;
  for (const auto& row : spell_ids_detail::kElements) {
    for (int64_t id : row.ids) {
      // The view points at a string literal, so it stays valid for the whole run. For 9050 the
      // first six rows fail and the second id of the last row gives "physical".
      if (id == spellId) return row.element;
    }
  }
  return std::nullopt;
}

}  // namespace vorthune::spell_ids
