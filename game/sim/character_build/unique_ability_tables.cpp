/*
 * Turns two compact tables of text rows into read-only maps from class id to a shared ability
 * record, one for weapons and one for accessories. On the first lookup in a table, each row's ids
 * are expanded, its labelled values are parsed into numeric fields, and its card lines and summary
 * are either copied from a hand-written entry or formed from those fields. Parsing comes before
 * wording because the patterns read the parsed numbers. Later lookups only search the finished
 * map, and ids from the same row return the same object.
 */
#include "sim/character_build/unique_ability_tables.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/progression/number_text.h"

namespace vorthune::unique_ability_tables {

namespace {

// One row: the class ids ("a b c" or a range "a-b") and the values by short
// label, as the balance sheet writes them.
struct UatRow {
  // Single ids and ranges may be mixed, split by one space. The first id has a second role: it
  // alone is compared with the hand-written texts, so moving another id to the front can change
  // the wording for the whole row.
  const char* ids;
  // Items are split by commas, each a label, a space and a number, with an optional further word
  // that only GS uses. A minus sign is accepted but a plus sign is not, since std::from_chars
  // rejects it and the value would become 0.
  const char* values;
};

// Ids on one row end up with one common ability object, so weapons that differ in a single value
// need separate rows. For 8752, 9017 and 9086 the hand-written text of 8752 serves all three.
constexpr UatRow kUatWeaponRows[] = {
    {"8711 8980 9044", "AS 25, LS 3.3, VM 75"},
    {"8752 9017 9086", "AS 50, LS 3.3, CLV 60"},
    {"8768", "LS 1.7, HR 15, DD 30, DRc 20, CDR 20"},
    {"8780 9012 9041", "AS 25, LS 3.3, GS 15 blood"},
    {"8839", "CDR 10, OC 60, OCt 2, SD 25"},
    {"8918 9052", "AS 25, HR 20"},
    {"9115", "BL 65"},
    {"9207", "AS 40, LS 1.7"},
    {"9219", "AS 60, LS 1.7, MOM 5"},
    {"9675-9677", "AS 35, LS 4, EX 100, KH 5"},
    {"9678-9680", "AS 60, LS 4, CLV 80, SWn 4, SWs 1"},
    {"9681", "CDR 15, OC 90, OCt 3, SD 35, KIn 1, KI 30"},
    {"9682", "AS 70, LS 2.7, RCt 2, RCd 70"},
    {"9683-9685", "AS 45, LS 5, VM 90, EX 150, KH 8, VMn 4"},
    {"9686-9688", "AS 75, LS 5, CLV 100, SWn 3, SWs 1.5"},
    {"9689", "CDR 20, OC 120, OCt 4, SD 45, KIn 1, KI 40, ECc 20, ECd 60"},
    {"9690", "AS 80, LS 3.3, MOM 20, RCt 3, RCd 80"},
    {"9739-9741", "AS 50, LS 5.3, VM 100, EX 175, KH 9, VMn 4"},
    {"9742-9744", "AS 80, LS 5.3, CLV 110, SWn 3, SWs 1.5"},
    {"9745", "CDR 22, OC 135, OCt 5, SD 50, KIn 1, KI 45, ECc 22, ECd 65"},
    {"9746", "AS 85, LS 3.7, MOM 22, RCt 3, RCd 85"},
    {"9747-9749", "AS 55, LS 5.7, VM 110, EX 200, KH 10, VMn 3"},
    {"9750-9752", "AS 85, LS 5.7, DRc -5, CLV 120, SWn 3, SWs 1.75"},
    {"9753", "CDR 25, OC 150, OCt 6, SD 55, KIn 1, KI 50, ECc 25, ECd 70"},
    {"9754", "AS 90, LS 4, MOM 24, RCt 4, RCd 85"},
    {"9755-9757", "AS 60, LS 6, VM 120, EX 250, KH 12, VMn 3"},
    {"9758-9760", "AS 90, LS 6, DRc -8, CLV 130, SWn 3, SWs 2"},
    {"9761", "CDR 28, OC 170, OCt 7, SD 60, KIn 1, KI 55, ECc 28, ECd 75"},
    {"9762", "AS 100, LS 4.3, MOM 25, RCt 4, RCd 95"},
    {"11200-11202", "AS 70, LS 6.7, DRc -5, VM 140, EX 350, KH 16, VMn 3"},
    {"11203-11205", "AS 100, LS 6.7, DRc -12, CLV 150, SWn 3, SWs 2.25"},
    {"11206", "CDR 34, OC 210, OCt 9, SD 70, KIn 1, KI 65, ECc 34, ECd 85"},
    {"11207", "AS 120, LS 5, MOM 27, RCt 5, RCd 95"},
    {"11221-11223", "AS 75, LS 7, DRc -8, VM 150, EX 400, KH 18, VMn 3"},
    {"11224-11226", "AS 105, LS 7, DRc -14, CLV 160, SWn 3, SWs 2.5"},
    {"11227", "CDR 37, OC 230, OCt 10, SD 75, KIn 1, KI 70, ECc 37, ECd 90"},
    {"11228", "AS 130, LS 5.3, MOM 28, RCt 6, RCd 100"},
};

// A row may give only part of an effect. 9669 sets the Last Stand heal and damage reduction but no
// threshold, duration or cooldown; the card wording then uses its own fallback wherever the field
// is not above zero.
constexpr UatRow kUatAccessoryRows[] = {
    {"9659", "BL 35, DD 5"},
    {"9660", "HR 10"},
    {"9661", "AS 20"},
    {"9662", "CDR 20, SD 5"},
    {"9663", "DRc -5, TH 10"},
    {"9664", "LS 1, MD 1"},
    {"9665", "CC 25"},
    {"9666", "DD 5, KIn 4, KI 40"},
    {"9667", "DE 50"},
    {"9668", "CDR 20, ECc 15, ECd 50"},
    {"9669", "LSh 15, LSr 40"},
    {"9670", "RBcd 600"},
    {"9671", "PL 25, SKH 5"},
    {"9672", "SF 20, HD 15"},
    {"9673", "STt 2, STd 50"},
    {"9691", "AS 30, DD 12"},
    {"9692", "LS 2, DD 8, MD 1.3"},
    {"9693", "DD 8, FBn 5, FBs 1"},
    {"9694", "CDR 40, SD 8"},
    {"9695", "DRc -10, TH 15, CC 15"},
    {"9696", "RBcd 360, RBh 25, RBi 3"},
    {"9697", "DD 5, LSh 20, LSr 50, LSt 35, LSb 5, LScd 45"},
    {"9698", "PL 40, SKH 8"},
    {"9699", "CC 35"},
    {"9700", "AS 40, LS 1.7, DD 18"},
    {"9701", "DD 10, TCn 4, TCt 3, TCd 130"},
    {"9702", "CDR 40, SD 10, ECc 25, ECd 70"},
    {"9703", "DD 10, CC 15, FBn 4, FBs 1.5"},
    {"9704", "HR 10, RBcd 240, RBh 40, RBi 3"},
    {"9705", "DRc -10, SF 30, HD 20, SFt 40"},
    {"9706", "DD 10, PL 60, SKH 12"},
    {"9707", "CC 35, LSh 30, LSr 60, LSt 40, LSb 5, LScd 40"},
    {"9708", "SD 15, STt 3, STd 70, STr 3"},
    {"9709", "AS 50, LS 2.3, DD 22"},
    {"9710", "DD 12, CC 10, TCn 4, TCt 4, TCd 165"},
    {"9711", "DRc -5, CDR 50, SD 12, ECc 28, ECd 75"},
    {"9712", "DD 12, DRc -8, CC 20, FBn 4, FBs 1.75"},
    {"9713", "AS 60, LS 3, DD 26, EX 40"},
    {"9714", "DD 14, CC 15, TCn 3, TCt 4, TCd 175"},
    {"9715", "DRc -6, CDR 50, SD 15, ECc 32, ECd 80, HD 10"},
    {"9716", "DD 14, DRc -10, TH 10, CC 25, FBn 3, FBs 2"},
    {"9717", "AS 70, LS 3.3, DD 30, EX 60, KH 5"},
    {"9718", "DD 16, DRc -5, CC 20, TCn 3, TCt 5, TCd 200"},
    {"9719", "DRc -8, CDR 50, SD 18, MD 1.7, ECc 35, ECd 85"},
    {"9720", "DD 16, DRc -12, TH 15, CC 30, FBn 3, FBs 2.5"},
    {"9721", "HR 12, DD 5, RBcd 210, RBh 45, RBi 3.5"},
    {"9722", "DRc -12, TH 10, SF 35, HD 22, SFt 35"},
    {"9723", "DD 12, PL 80, SKH 14"},
    {"9724", "DD 5, CC 40, LSh 35, LSr 65, LSt 42, LSb 5.5, LScd 35"},
    {"9725", "DRc -4, SD 18, STt 4, STd 75, STr 2.5"},
    {"9726", "DRc -8, TH 12, CC 40"},
    {"9727", "HR 15, DD 8, RBcd 180, RBh 50, RBi 4"},
    {"9728", "DRc -14, TH 12, SF 40, HD 25, SFt 30"},
    {"9729", "LS 1.7, DD 14, PL 100, SKH 16"},
    {"9730", "DD 8, CC 45, LSh 40, LSr 70, LSt 45, LSb 6, LScd 30"},
    {"9731", "DRc -6, SD 21, STt 4, STd 85, STr 2"},
    {"9732", "DD 4, DRc -10, TH 15, CC 45"},
    {"9733", "LS 1.7, HR 20, DD 10, RBcd 150, RBh 60, RBi 4.5"},
    {"9734", "DRc -16, TH 15, SF 45, HD 30, SFt 25"},
    {"9735", "LS 2.3, DD 16, DRc -5, PL 130, SKH 20"},
    {"9736", "DD 10, CC 50, LSh 45, LSr 75, LSt 50, LSb 6, LScd 25"},
    {"9737", "DRc -8, SD 25, STt 5, STd 95, STr 1.5"},
    {"9738", "DD 6, DRc -12, TH 18, CC 50"},
    {"11211", "AS 90, LS 4, DD 38, EX 100, KH 7"},
    {"11212", "DD 20, DRc -9, CC 30, TCn 3, TCt 7, TCd 240"},
    {"11213", "DRc -12, CDR 50, SD 24, MD 2.3, ECc 41, ECd 95"},
    {"11214", "DD 20, DRc -16, TH 25, CC 40, FBn 3, FBs 3"},
    {"11215", "LS 2.3, HR 30, DD 14, RBcd 120, RBh 70, RBi 5"},
    {"11216", "DRc -18, TH 21, SF 50, HD 40, SFt 22"},
    {"11217", "LS 3.7, DD 20, DRc -9, PL 190, SKH 24"},
    {"11218", "DD 14, CC 55, LSh 50, LSr 78, LSt 55, LSb 6.5, LScd 22"},
    {"11219", "DRc -12, SD 33, STt 6, STd 105, STr 1.25"},
    {"11220", "DD 10, DRc -16, TH 24, CC 60"},
    {"11232", "AS 100, LS 4.3, DD 42, EX 120, KH 8"},
    {"11233", "DD 22, DRc -11, CC 35, TCn 3, TCt 8, TCd 260"},
    {"11234", "DRc -14, CDR 50, SD 27, MD 2.7, ECc 44, ECd 100"},
    {"11235", "DD 22, DRc -18, TH 30, CC 45, FBn 3, FBs 3.5"},
    {"11236", "LS 2.7, HR 35, DD 16, RBcd 105, RBh 75, RBi 5.5"},
    {"11237", "DRc -20, TH 24, SF 55, HD 45, SFt 20"},
    {"11238", "LS 4.3, DD 22, DRc -11, PL 220, SKH 26"},
    {"11239", "DD 16, CC 60, LSh 55, LSr 80, LSt 58, LSb 7, LScd 20"},
    {"11240", "DRc -14, SD 37, STt 7, STd 110, STr 1"},
    {"11241", "DD 12, DRc -18, TH 27, CC 65"},
};

// The rows whose card text is written out rather than formed by pattern.
struct UatText {
  // Must equal the first id of a row. An entry that names a later id of a group, or an id in no
  // row, is never picked.
  int64_t id;
  std::vector<std::string> lines;
  // Written separately from the lines, often shorter, whereas a patterned row gets its summary by
  // joining its lines.
  std::string summary;
};

// These entries replace the wording only; the numeric fields still come from the row. A changed
// value in a row listed here therefore needs the same change in both the lines and the summary.
// Some wording has no label behind it, such as the regeneration on 9660, whose row holds only HR
// 10.
const std::vector<UatText>& uatWrittenTexts() {
  static const std::vector<UatText> texts = {
      {8711,
       {"+25% attack speed", "+3.3% life steal", "Void Mark: each hit marks the target and stores the damage dealt",
        "The 5th mark detonates for 75% of the stored damage as death damage to the target and enemies within 2 "
        "tiles"},
       "+25% attack speed, +3.3% life steal, and Void Mark: every 5th hit on a target detonates 75% of the stored "
       "damage as death damage within 2 tiles"},
      {8752,
       {"+50% attack speed", "+3.3% life steal",
        "Cleave: basic attacks also hit all enemies adjacent to you for 60% damage"},
       "+50% attack speed, +3.3% life steal, and Cleave: basic attacks also hit all adjacent enemies for 60% damage"},
      {8768,
       {"+30% damage dealt", "+20% damage received", "+20% cooldown reduction", "+1.7% life steal",
        "+15% healing received"},
       "+30% damage dealt, +20% damage received, +20% cooldown reduction, +1.7% life steal, and +15% healing "
       "received"},
      {8839,
       {"Overcharge: wand shots cost 40 mana", "+60% wand shot damage", "Wand shots chain to 2 additional enemies",
        "+25% damage to all spells", "+10% cooldown reduction to all spells"},
       "Overcharge: wand shots cost 40 mana, deal +60% damage, and chain to 2 additional enemies, plus +25% damage "
       "and +10% cooldown reduction to all spells"},
      {9681,
       {"Overcharge: wand shots cost 70 mana", "+90% wand shot damage, chains to 3 additional enemies",
        "Wand shots ignite the target for 30% of the hit over 4 seconds", "+35% damage to all spells",
        "+15% cooldown reduction to all spells"},
       "Overcharge (70 mana): +90% wand damage, chains to 3 and ignites; +35% spell damage, +15% CDR"},
      {9219,
       {"+60% attack speed", "+1.7% life steal",
        "Momentum: each consecutive attack or spell hit on the same target adds +5% damage to both (max 10 stacks, "
        "+50%)",
        "Attacking another target or 3s without a hit resets Momentum", "At max Momentum, hits slow the target by 50%"},
       "+60% attack speed, +1.7% life steal, and Momentum: consecutive attack and spell hits on the same target add "
       "+5% damage up to +50%; at max stacks hits slow the target by 50%"},
      {9666,
       {"+5% damage dealt",
        "Kindle: every 4th basic hit ignites the target for 40% of that hit as fire over 4 seconds"},
       "+5% damage dealt and Kindle: every 4th basic hit ignites the target for 40% of the hit over 4s"},
      {9667,
       {"Deadeye: distance weapon and spell hits deal +50% damage to a new target or a target at 90%+ HP"},
       "Deadeye: +50% distance weapon and spell damage vs a new or near-full-HP target"},
      {9670,
       {"Rebirth: a killing blow leaves you at 1 HP with 2 seconds of immunity instead",
        "10 minute cooldown (kept across relogs)"},
       "Rebirth: survive a killing blow at 1 HP with 2s immunity (10 min cooldown)"},
      {9672,
       {"Shared Fate: 20% of damage taken by party members and your summon within 3 tiles is moved to you, and you "
        "take only half of it",
        "+15% healing done"},
       "Shared Fate: take over 20% of nearby allies' damage at half strength; +15% healing done"},
      {9660,
       {"+5 HP and mana regeneration per tick (never wears out)", "+10% healing received"},
       "Permanent +5 HP/mana per tick and +10% healing received"},
  };
  // The list is a function-local static, built once and alive until the program ends, so the
  // reference stays valid while both tables are built from it.
  return texts;
}

// Reads the leading number and ignores the rest, without regard to the locale, so the decimal
// point is always a dot.
double uatNumber(std::string_view s) {
  // std::from_chars for double is in libstdc++ 11 and later.
  double v = 0;
  // On empty or unreadable text from_chars leaves v untouched, which is why it starts at 0: a
  // label without a number sets its field to 0.
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Sets one labelled value; false for a label the table does not use.
bool uatSet(UniqueWeaponAbility& u, std::string_view label, double v, std::string_view extra) {
  // Only the whole-number fields use the rounded value. Rounding rather than truncating means a
  // count that is stored slightly below a whole number still comes out right.
  const auto n = static_cast<int64_t>(std::llround(v));
  // Maps each label to a pointer to member, so one assignment serves all plain fields. Labels are
  // case-sensitive and must match in full: SF is the redirected share and SFt the share taken. The
  // map is static, so it is built once and not for every value parsed.
  static const std::map<std::string_view, double UniqueWeaponAbility::*> doubles = {
      {"AS", &UniqueWeaponAbility::attackSpeedPercent},
      {"LS", &UniqueWeaponAbility::lifeStealPercent},
      {"BL", &UniqueWeaponAbility::damageBleedPercent},
      {"HR", &UniqueWeaponAbility::healingReceivedPercent},
      {"DD", &UniqueWeaponAbility::damageDealtPercent},
      {"DRc", &UniqueWeaponAbility::damageReceivedPercent},
      {"CDR", &UniqueWeaponAbility::cooldownReductionPercent},
      {"MOM", &UniqueWeaponAbility::momentumDamagePercentPerStack},
      {"VM", &UniqueWeaponAbility::voidMarkDetonationPercent},
      {"CLV", &UniqueWeaponAbility::cleaveDamagePercent},
      {"OC", &UniqueWeaponAbility::wandShotDamagePercent},
      {"SD", &UniqueWeaponAbility::spellDamagePercent},
      {"TH", &UniqueWeaponAbility::thornsPercent},
      {"MD", &UniqueWeaponAbility::manaDrainPercent},
      {"CC", &UniqueWeaponAbility::crowdControlReductionPercent},
      {"KI", &UniqueWeaponAbility::kindleBurnPercent},
      {"DE", &UniqueWeaponAbility::deadeyeDamagePercent},
      {"ECc", &UniqueWeaponAbility::echoChancePercent},
      {"ECd", &UniqueWeaponAbility::echoDamagePercent},
      {"LSh", &UniqueWeaponAbility::lastStandHealPercent},
      {"LSr", &UniqueWeaponAbility::lastStandDamageReductionPercent},
      {"LSt", &UniqueWeaponAbility::lastStandHpPercent},
      {"LSb", &UniqueWeaponAbility::lastStandBuffSeconds},
      {"LScd", &UniqueWeaponAbility::lastStandCooldownSeconds},
      {"RBcd", &UniqueWeaponAbility::rebirthCooldownSeconds},
      {"RBh", &UniqueWeaponAbility::rebirthHealPercent},
      {"RBi", &UniqueWeaponAbility::rebirthImmunitySeconds},
      {"PL", &UniqueWeaponAbility::packLeaderPercent},
      {"SKH", &UniqueWeaponAbility::summonKillHealPercent},
      {"SF", &UniqueWeaponAbility::sharedFateRedirectPercent},
      {"SFt", &UniqueWeaponAbility::sharedFateTakenPercent},
      {"HD", &UniqueWeaponAbility::healingDonePercent},
      {"STd", &UniqueWeaponAbility::staticDamagePercent},
      {"STr", &UniqueWeaponAbility::staticRechargeSeconds},
      {"EX", &UniqueWeaponAbility::executeDamagePercent},
      {"KH", &UniqueWeaponAbility::killHealPercent},
      {"SWs", &UniqueWeaponAbility::shockwaveStunSeconds},
      {"RCd", &UniqueWeaponAbility::ricochetDamagePercent},
      {"FBs", &UniqueWeaponAbility::frostbiteFreezeSeconds},
      {"TCd", &UniqueWeaponAbility::thunderclapDamagePercent},
  };
  // Counts of hits, marks and targets are kept apart because their fields are int64_t, a different
  // pointer-to-member type. A label belongs in one map only; if it were in both, the double map
  // would win because it is searched first.
  static const std::map<std::string_view, int64_t UniqueWeaponAbility::*> ints = {
      {"OCt", &UniqueWeaponAbility::wandChainTargets},     {"KIn", &UniqueWeaponAbility::kindleEveryHits},
      {"VMn", &UniqueWeaponAbility::voidMarkMarks},        {"STt", &UniqueWeaponAbility::staticChainTargets},
      {"SWn", &UniqueWeaponAbility::shockwaveEveryHits},   {"RCt", &UniqueWeaponAbility::ricochetTargets},
      {"FBn", &UniqueWeaponAbility::frostbiteEveryHits},   {"TCn", &UniqueWeaponAbility::thunderclapEveryHits},
      {"TCt", &UniqueWeaponAbility::thunderclapTargets},
  };
  // GS is handled by hand because it fills two fields, a percentage and an element name. "GS 15
  // blood" stores 15 and "blood"; a bare "GS 15" would store "physical".
  if (label == "GS") {
    u.groundSlamBonusDamagePercent = v;
    u.groundSlamBonusElement = extra.empty() ? "physical" : std::string(extra);
    return true;
  }
  if (auto it = doubles.find(label); it != doubles.end()) {
    u.*(it->second) = v;
    return true;
  }
  if (auto it = ints.find(label); it != ints.end()) {
    u.*(it->second) = n;
    return true;
  }
  // uatParse does not look at this result, so an unknown label leaves the record unchanged and
  // parsing goes on. A new label needs an entry in one of the maps before it has an effect.
  return false;
}

// Sends the numbers of the card text that are held as doubles through one formatter, so they look
// alike on all patterned cards.
std::string uatNum(double v) { return SkillStatText::number(v); }

// The last digit picks the suffix, except that numbers ending in 11, 12 or 13 take "th". So 3
// gives "3rd" and 21 gives "21st", while 112 has tens 12 and gives "112th".
std::string uatNth(int64_t n) {
  const int64_t tens = n % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    else if (n % 10 == 2) suffix = "nd";
    else if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// The exact comparison with 1 is sound because a parsed "1" is represented exactly. SWs 1 reads "1
// second", while SWs 1.5 takes the plural.
std::string uatSeconds(double s) { return s == 1 ? "1 second" : uatNum(s) + " seconds"; }

// The card lines of a patterned row, in card order.
std::vector<std::string> uatPatternLines(const UniqueWeaponAbility& u) {
  // The order of the pushes below is the order on the card and also in the summary, so moving a
  // block changes both. An effect whose leading field is zero adds no line, and a row with no
  // effects gives an empty list.
  std::vector<std::string> l;
  // Covers the plain bonuses that share the form "+N% text". Zero and negative values are skipped,
  // so a penalty needs its own branch, as damage received has.
  auto pct = [&](double v, const std::string& text) {
    if (v > 0) l.push_back("+" + uatNum(v) + "% " + text);
  };
  pct(u.attackSpeedPercent, "attack speed");
  pct(u.lifeStealPercent, "life steal");
  pct(u.damageDealtPercent, "damage dealt");
  // Here a negative value is the benefit and gets its own line. The value is negated before
  // formatting because the minus sign is already in the text: DRc -5 gives "-5% damage received".
  if (u.damageReceivedPercent < 0) l.push_back("-" + uatNum(-u.damageReceivedPercent) + "% damage received");
  if (u.damageReceivedPercent > 0) l.push_back("+" + uatNum(u.damageReceivedPercent) + "% damage received");
  // Builds one line from up to three effects. Row 9689 with OC 120, OCt 4, KIn 1 and KI 40 reads
  // "+120% wand shot damage, chains to 4 additional enemies and ignites for 40%".
  if (u.wandShotDamagePercent > 0) {
    std::string s = "+" + uatNum(u.wandShotDamagePercent) + "% wand shot damage";
    if (u.wandChainTargets > 0) s += ", chains to " + std::to_string(u.wandChainTargets) + " additional enemies";
    // A Kindle that fires on every hit is worded here, and the separate Kindle line further down
    // asks for a count above 1, so the effect is not listed twice. A patterned row with KIn 1 but
    // no OC would show no Kindle text.
    if (u.kindleBurnPercent > 0 && u.kindleEveryHits == 1) s += " and ignites for " + uatNum(u.kindleBurnPercent) + "%";
    l.push_back(s);
  }
  pct(u.spellDamagePercent, "damage to all spells");
  pct(u.cooldownReductionPercent, "cooldown reduction to all spells");
  pct(u.healingReceivedPercent, "healing received");
  pct(u.healingDonePercent, "healing done");
  pct(u.manaDrainPercent, "mana drain from damage dealt");
  if (u.thornsPercent > 0)
    l.push_back("Reflects " + uatNum(u.thornsPercent) + "% of damage taken back at the attacker");
  if (u.crowdControlReductionPercent > 0)
    l.push_back("Stuns, freezes and slows on you last " + uatNum(u.crowdControlReductionPercent) + "% shorter");
  // The 5 seconds are fixed words with no field behind them. The same holds for the 30% HP limit
  // of Execute, the 2 tiles of the mark, the 4 seconds of Kindle and the 3 tiles of Shared Fate,
  // so a change to such a figure has to be made in the wording too.
  if (u.damageBleedPercent > 0) l.push_back(uatNum(u.damageBleedPercent) + "% of damage dealt bleeds over 5 seconds");
  if (u.groundSlamBonusDamagePercent > 0)
    l.push_back("Ground Slam deals " + uatNum(u.groundSlamBonusDamagePercent) + "% of each hit as additional " +
                u.groundSlamBonusElement + " damage");
  if (u.cleaveDamagePercent > 0)
    l.push_back("Cleave: basic attacks also hit all adjacent enemies for " + uatNum(u.cleaveDamagePercent) +
                "% damage");
  // The hit count decides whether the line appears; the stun time is only inserted. A row with SWs
  // but no SWn would show nothing. Frostbite and Thunderclap below follow the same rule with FBn
  // and TCn.
  if (u.shockwaveEveryHits > 0)
    l.push_back("Shockwave: every " + uatNth(u.shockwaveEveryHits) +
                " swing stuns your target and adjacent enemies for " + uatSeconds(u.shockwaveStunSeconds));
  if (u.executeDamagePercent > 0)
    l.push_back("Execute: +" + uatNum(u.executeDamagePercent) + "% damage to targets below 30% HP");
  if (u.killHealPercent > 0) l.push_back("Killing blows heal you for " + uatNum(u.killHealPercent) + "% max HP");
  // Shown whenever a detonation percentage is set, even if the number of marks is not above zero;
  // the text then says 5th. Row 9683 gives VMn 4 and reads "every 4th hit".
  if (u.voidMarkDetonationPercent > 0)
    l.push_back("Soul Mark: every " + uatNth(u.voidMarkMarks > 0 ? u.voidMarkMarks : 5) + " hit detonates " +
                uatNum(u.voidMarkDetonationPercent) + "% of the stored damage as death damage within 2 tiles");
  if (u.ricochetTargets > 0)
    l.push_back("Ricochet: arrows bounce to " + std::to_string(u.ricochetTargets) + " more enemies for " +
                uatNum(u.ricochetDamagePercent) + "% damage");
  // The stack limit of 10 is written into both the text and the multiplication, so the two must
  // change together. MOM 20 gives +20% for each hit and a stated maximum of +200%.
  if (u.momentumDamagePercentPerStack > 0)
    l.push_back("Momentum: +" + uatNum(u.momentumDamagePercentPerStack) +
                "% damage per consecutive hit on the same target (max 10 stacks, +" +
                uatNum(u.momentumDamagePercentPerStack * 10) + "%)");
  // Only the chance is tested, so a row that gives ECc needs ECd as well for the sentence to carry
  // a useful strength.
  if (u.echoChancePercent > 0)
    l.push_back("Echo: paid spell hits have a " + uatNum(u.echoChancePercent) + "% chance to strike again for " +
                uatNum(u.echoDamagePercent) + "%");
  if (u.staticChainTargets > 0) {
    // The fallback of 5 seconds affects the text only; the field in the record keeps its value.
    // Row 9673 relies on it if the field is not above zero, as it gives no STr. Row 11240 with STr
    // 1 takes the singular form.
    const double r = u.staticRechargeSeconds > 0 ? u.staticRechargeSeconds : 5;
    l.push_back("Static: every " + (r == 1 ? std::string("1 second") : uatNum(r) + " seconds") +
                " your next paid spell hit chains to " + std::to_string(u.staticChainTargets) + " more enemies for " +
                uatNum(u.staticDamagePercent) + "% damage");
  }
  if (u.frostbiteEveryHits > 0)
    l.push_back("Frostbite: every " + uatNth(u.frostbiteEveryHits) + " basic hit freezes the target for " +
                uatSeconds(u.frostbiteFreezeSeconds));
  if (u.thunderclapEveryHits > 0)
    l.push_back("Thunderclap: every " + uatNth(u.thunderclapEveryHits) +
                " basic hit calls lightning on the target for " + uatNum(u.thunderclapDamagePercent) +
                "% damage that chains to " + std::to_string(u.thunderclapTargets) + " more enemies");
  // Testing for more than 1 covers both other cases: 0 means there is no Kindle, and 1 belongs to
  // the wand line above. Row 9666 has KIn 4 but also a hand-written text, so it does not use this
  // wording.
  if (u.kindleEveryHits > 1)
    l.push_back("Kindle: every " + uatNth(u.kindleEveryHits) + " basic hit ignites the target for " +
                uatNum(u.kindleBurnPercent) + "% of that hit as fire over 4 seconds");
  if (u.deadeyeDamagePercent > 0)
    l.push_back("Deadeye: distance weapon and spell hits deal +" + uatNum(u.deadeyeDamagePercent) +
                "% damage to a new target or a target at 90%+ HP");
  // The heal percentage switches on both lines. Threshold, duration and cooldown fall back to 30%
  // HP, 4 seconds and 60 seconds when not above zero. Row 9697 sets them all, so its text says 35%
  // HP, 5 seconds and a 45 second cooldown.
  if (u.lastStandHealPercent > 0) {
    l.push_back("Last Stand: dropping below " + uatNum(u.lastStandHpPercent > 0 ? u.lastStandHpPercent : 30) +
                "% HP heals you for " + uatNum(u.lastStandHealPercent) + "% max HP and you take " +
                uatNum(u.lastStandDamageReductionPercent) + "% less damage for " +
                uatNum(u.lastStandBuffSeconds > 0 ? u.lastStandBuffSeconds : 4) + " seconds");
    l.push_back(uatNum(u.lastStandCooldownSeconds > 0 ? u.lastStandCooldownSeconds : 60) + " second cooldown");
  }
  // The cooldown is the switch here, not the heal, because the plainest form of Rebirth has no
  // heal percentage and leaves the wearer at 1 HP. Row 9696 with RBh 25 and RBi 3 reads 25% HP and
  // 3 seconds.
  if (u.rebirthCooldownSeconds > 0) {
    l.push_back("Rebirth: a killing blow leaves you at " +
                (u.rebirthHealPercent > 0 ? uatNum(u.rebirthHealPercent) + "% HP" : std::string("1 HP")) + " with " +
                uatNum(u.rebirthImmunitySeconds > 0 ? u.rebirthImmunitySeconds : 2) + " seconds of immunity instead");
    // The field is in seconds and the card in minutes. The division is done in doubles, so
    // fractions survive: 360 gives 6 and 150 gives 2.5.
    l.push_back(uatNum(u.rebirthCooldownSeconds / 60) + " minute cooldown (kept across relogs)");
  }
  if (u.packLeaderPercent > 0) {
    l.push_back("Pack Leader: your summons get +" + uatNum(u.packLeaderPercent) + "% HP and damage");
    // Nested because the heal is worded as part of Pack Leader; SKH on a row without PL would add
    // no line.
    if (u.summonKillHealPercent > 0)
      l.push_back("Your summon's kills heal you for " + uatNum(u.summonKillHealPercent) + "% max HP");
  }
  // The redirected share is the switch, and the share actually taken falls back to 50%. Row 9705
  // with SF 30 and SFt 40 says that 30% is moved and 40% of that is taken.
  if (u.sharedFateRedirectPercent > 0)
    l.push_back(
        "Shared Fate: " + uatNum(u.sharedFateRedirectPercent) +
        "% of damage taken by party members and your summon within 3 tiles is moved to you, and you take only " +
        uatNum(u.sharedFateTakenPercent > 0 ? u.sharedFateTakenPercent : 50) + "% of it");
  return l;
}

// Puts the separator before each line except the first, so there is none at either end. An empty
// list gives an empty string.
std::string uatJoinSummary(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& line : lines) {
    if (!s.empty()) s += "; ";
    s += line;
  }
  return s;
}

// Cuts one item off the front per pass. For "AS 25, LS 3.3, GS 15 blood" the last pass has label
// "GS", number "15" and extra "blood". If a label occurs twice in a row, the later value replaces
// the earlier one.
UniqueWeaponAbility uatParse(std::string_view values) {
  UniqueWeaponAbility u;
  while (!values.empty()) {
    const size_t comma = values.find(',');
    std::string_view item = values.substr(0, comma);
    // The last item has no comma, and npos + 1 wraps round to 0, so a plain substr would return
    // the whole text again and the loop would never end. The test for npos empties the view
    // instead.
    values = comma == std::string_view::npos ? std::string_view{} : values.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // Only one space may stand between label and number. With two, the number part would be empty
    // and the value would be read as 0.
    const size_t sp = item.find(' ');
    const std::string_view label = item.substr(0, sp);
    std::string_view rest = sp == std::string_view::npos ? std::string_view{} : item.substr(sp + 1);
    const size_t sp2 = rest.find(' ');
    const std::string_view number = rest.substr(0, sp2);
    const std::string_view extra = sp2 == std::string_view::npos ? std::string_view{} : rest.substr(sp2 + 1);
    uatSet(u, label, uatNumber(number), extra);
  }
  return u;
}

// Expands "8711 8980 9044" to three ids and "9675-9677" to 9675, 9676 and 9677, in the order
// written, so front() is the first id of the row.
std::vector<int64_t> uatIds(std::string_view ids) {
  std::vector<int64_t> out;
  while (!ids.empty()) {
    const size_t sp = ids.find(' ');
    const std::string_view one = ids.substr(0, sp);
    ids = sp == std::string_view::npos ? std::string_view{} : ids.substr(sp + 1);
    const size_t dash = one.find('-');
    int64_t a = 0, b = 0;
    // The end is set at the dash so that only the first number of a range is read. Text that is
    // not a number leaves 0, which would then be added as id 0.
    std::from_chars(one.data(), one.data() + (dash == std::string_view::npos ? one.size() : dash), a);
    b = a;
    if (dash != std::string_view::npos) std::from_chars(one.data() + dash + 1, one.data() + one.size(), b);
    // A single id has b equal to a and passes once. Both ends of a range are included, and a range
    // written backwards adds nothing.
    for (int64_t id = a; id <= b; ++id) out.push_back(id);
  }
  return out;
}

// Taking the array by reference keeps its length N, so tables of any size work without a separate
// count.
template <size_t N>
std::map<int64_t, AbilityRef> uatBuild(const UatRow (&rows)[N]) {
  std::map<int64_t, AbilityRef> table;
  for (const UatRow& row : rows) {
    // Each row has to yield at least one id, since front() is called on this list below and is
    // undefined for an empty vector.
    const std::vector<int64_t> ids = uatIds(row.ids);
    UniqueWeaponAbility u = uatParse(row.values);
    const UatText* written = nullptr;
    for (const UatText& t : uatWrittenTexts())
      if (t.id == ids.front()) written = &t;
    if (written) {
      u.lines = written->lines;
      u.summary = written->summary;
    } else {
      // The summary is made from the finished lines, so these two statements must stay in this
      // order.
      u.lines = uatPatternLines(u);
      u.summary = uatJoinSummary(u.lines);
    }
    // The record is complete before it is moved into a const object. From here on it is shared by
    // all ids of the row and cannot be changed through these references.
    const AbilityRef shared = std::make_shared<const UniqueWeaponAbility>(std::move(u));
    // emplace keeps an existing entry, so if an id appeared in two rows, the earlier row would
    // win.
    for (int64_t id : ids) table.emplace(id, shared);
  }
  return table;
}

// An id that is not in the table gives a null reference, which callers must test before use. It
// simply means that the class has no special ability in this table.
AbilityRef uatFind(const std::map<int64_t, AbilityRef>& table, int64_t id) {
  auto it = table.find(id);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace

// The table is built on the first call, and the language guarantees that this happens once even if
// several threads arrive together. After that it is only read.
AbilityRef weapon(int64_t classId) {
  static const std::map<int64_t, AbilityRef> table = uatBuild(kUatWeaponRows);
  return uatFind(table, classId);
}

// Searches the accessory rows only, so a weapon's id gives null here, just as an accessory's id
// does in weapon().
AbilityRef accessory(int64_t classId) {
  static const std::map<int64_t, AbilityRef> table = uatBuild(kUatAccessoryRows);
  return uatFind(table, classId);
}

}  // namespace vorthune::unique_ability_tables
