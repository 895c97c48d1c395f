/*
 * Holds the built-in spell table and answers what a spell is, costs and says, and which spells a
 * character may see or use. The rows become an immutable built-in catalogue on first use;
 * applyBalanceImports lays the balance data over a copy, and lookups read that copy once it
 * exists. Lists follow the fixed display order and pass through the visibility and unlock rules.
 * Pointers and references handed out belong to the current catalogue, so they must not be kept
 * across applyBalanceImports or resetCatalogue.
 */
#include "components/game/spells/spells.h"

#include <cmath>
#include <stdexcept>

#include "components/game/spells/spell_caster.h"
#include "core/spell_ids.h"
#include "sim/progression/skill_loadout.h"
#include "imports/spell_balance.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/summon_capture_flag.h"

namespace vorthune {
namespace {

// One row of the built-in table, filled by position, so a new field has to go into every row at
// the same place. All but `unlock` are copied into a SpellDef.
struct CatalogBuiltInRow {
  int64_t id;
  const char* name;
  int64_t mana;
  const char* sprite;
  SpellKind kind;
  double cooldown;
  // Range and radius count tiles; users of the radius multiply by 16 to get pixels.
  int64_t range, radius, jumps;
  bool target;
  int64_t speed;
  // `buff` is in seconds and becomes buffDurationSeconds, whatever the spell uses it for: the wave
  // spells read it as a status time or as the interval of their follow-ups.
  double buff, light;
  int64_t manaPerSecond;
  int64_t unlock;  // 0: none (reads as level 1)
};

using K = SpellKind;
// clang-format off
constexpr CatalogBuiltInRow kCatalogBuiltIn[] = {
    {9001, "Light Healing", 20, "spells/spell_light_healing.png", K::heal, 2, 7, 0, 0, false, 0, 0, 0, 0, 1},
    {9002, "Heavy Magic Missile", 8, "spells/spell_heavy_magic_missile.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 5},
    {9003, "Great Fireball", 40, "spells/spell_great_fireball.png", K::attackArea, 2, 7, 3, 0, false, 0, 0, 0, 0, 10},
    {9004, "Sudden Death", 80, "spells/spell_sudden_death.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 15},
    {9005, "Haste", 5, "spells/spell_haste.png", K::eot, 5, 7, 0, 0, false, 30, 0, 0, 5, 5},
    {9006, "Strong Haste", 10, "spells/spell_strong_haste.png", K::eot, 1, 7, 0, 0, false, 50, 0, 0, 50, 15},
    {9007, "Weak Light", 25, "spells/spell_great_light.png", K::buff, 2, 7, 0, 0, false, 0, 180, 5.5, 0, 1},
    {9008, "Chain Lightning", 40, "spells/spell_chain_lightning.png", K::attackChain, 4, 7, 4, 4, true, 0, 0, 0, 0, 15},
    {9009, "Lightning", 35, "spells/spell_lightning.png", K::attackSingle, 12, 7, 0, 0, true, 0, 2, 0, 0, 10},
    {9010, "Life Drain", 5, "spells/spell_life_drain.png", K::channel, 2, 7, 0, 0, true, 0, 10, 0, 0, 5},
    {9011, "Force of Nature", 20, "spells/spell_force_of_nature.png", K::attackArea, 15, 7, 3, 0, false, 0, 0, 0, 0, 30},
    {9012, "Hailstorm", 25, "spells/spell_hailstorm.png", K::attackArea, 10, 7, 4, 0, false, 0, 6, 0, 0, 5},
    {9013, "Rock Throw", 12, "spells/spell_rock_throw.png", K::attackSingle, 9, 7, 0, 0, true, 0, 2, 0, 0, 5},
    {9014, "Heavy Fire Missile", 8, "spells/spell_heavy_fire_missile.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 5},
    {9015, "Heavy Ice Missile", 8, "spells/spell_heavy_ice_missile.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 5},
    {9016, "Heavy Earth Missile", 8, "spells/spell_heavy_earth_missile.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 5},
    {9017, "Heavy Blood Missile", 8, "spells/spell_heavy_blood_missile.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 5},
    {9018, "Heavy Death Missile", 8, "spells/spell_heavy_death_missile.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 5},
    {9019, "Heavy Stone Missile", 8, "spells/spell_heavy_stone_missile.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 5},
    {9020, "Great Iceball", 40, "spells/spell_great_iceball.png", K::attackArea, 2, 7, 3, 0, false, 0, 0, 0, 0, 10},
    {9021, "Great Thunderball", 40, "spells/spell_great_thunderball.png", K::attackArea, 4, 7, 3, 0, false, 0, 0, 0, 0, 10},
    {9022, "Great Earthball", 40, "spells/spell_great_earthball.png", K::attackArea, 2, 7, 3, 0, false, 0, 0, 0, 0, 10},
    {9023, "Great Bloodball", 40, "spells/spell_great_bloodball.png", K::attackArea, 2, 7, 3, 0, false, 0, 0, 0, 0, 10},
    {9024, "Great Deathball", 40, "spells/spell_great_deathball.png", K::attackArea, 2, 7, 3, 0, false, 0, 0, 0, 0, 10},
    {9025, "Great Stoneball", 40, "spells/spell_great_stoneball.png", K::attackArea, 2, 7, 3, 0, false, 0, 0.5, 0, 0, 10},
    {9026, "Death Wave", 3, "spells/spell_death_wave.png", K::attackArea, 2, 7, 0, 0, false, 0, 0, 0, 0, 50},
    {9028, "Ice Wave", 3, "spells/spell_ice_wave.png", K::attackArea, 4, 7, 0, 0, false, 0, 3, 0, 0, 8},
    {9029, "Flash Wave", 3, "spells/spell_flash_wave.png", K::attackArea, 26, 7, 0, 0, false, 0, 2, 0, 0, 50},
    {9030, "Inferno", 3, "spells/spell_inferno.png", K::attackArea, 4, 7, 0, 0, false, 0, 1, 0, 0, 8},
    {9031, "Magic Shield", 100, "spells/spell_magic_shield.png", K::eot, 2, 7, 0, 0, false, 0, 0, 0, 2, 10},
    {9032, "Night Dash", 100, "spells/spell_night_dash.png", K::buff, 12, 7, 0, 0, false, 0, 3, 0, 0, 5},
    {9033, "Stalk", 50, "spells/spell_stalk.png", K::eot, 16, 7, 0, 0, false, 0, 0, 0, 5, 5},
    {9034, "Friend Healing", 80, "spells/spell_friend_healing.png", K::heal, 2, 7, 0, 0, false, 0, 0, 0, 0, 10},
    {9035, "Breath of the Forest", 200, "spells/spell_breath_of_forest.png", K::heal, 2, 7, 0, 0, false, 0, 10, 0, 0, 15},
    {9036, "Wild Growth", 50, "spells/spell_wild_growth.png", K::attackArea, 80, 7, 1, 0, false, 0, 15, 0, 0, 10},
    {9037, "Revive", 300, "spells/spell_revive.png", K::heal, 30, 7, 0, 0, false, 0, 10, 0, 0, 25},
    {9038, "Deny Death", 300, "spells/spell_deny_death.png", K::eot, 120, 7, 0, 0, false, 0, 10, 0, 5, 30},
    {9039, "Challenge", 80, "spells/spell_challenge.png", K::buff, 12, 7, 6, 0, false, 0, 5, 0, 0, 5},
    {9040, "Perseverance", 0, "spells/spell_perseverance.png", K::eot, 15, 7, 0, 0, false, 0, 0, 0, 2, 5},
    {9041, "Stone Skin", 100, "spells/spell_stone_skin.png", K::eot, 2, 7, 0, 0, false, 0, 0, 0, 0, 10},
    {9042, "Extraction", 0, "spells/spell_extraction.png", K::eot, 2, 7, 0, 0, false, 0, 0, 0, 4, 5},
    {9043, "Great Blood Bath", 40, "spells/spell_great_blood_bath.png", K::attackArea, 2, 7, 3, 0, false, 0, 10, 0, 0, 10},
    {9044, "Blood Missile", 8, "spells/spell_blood_missile.png", K::attackSingle, 2, 7, 0, 0, true, 0, 10, 0, 0, 5},
    {9045, "Blood Aura", 300, "spells/spell_blood_aura.png", K::buff, 60, 7, 5, 0, false, 0, 20, 0, 0, 30},
    {9046, "Shuriken Throw", 8, "spells/spell_shuriken_throw.png", K::attackSingle, 2, 7, 0, 0, true, 0, 0, 0, 0, 5},
    {9047, "Great Light", 40, "spells/spell_great_light.png", K::buff, 2, 7, 0, 0, false, 0, 300, 9, 0, 10},
    {9048, "Ice Arrow", 30, "spells/spell_ice_arrow.png", K::attackSingle, 12, 7, 0, 0, true, 0, 8, 0, 0, 5},
    {9049, "Leap", 50, "spells/spell_leap.png", K::attackSingle, 7, 5, 0, 0, true, 0, 3, 0, 0, 5},
    {9050, "Ground Slam", 100, "spells/spell_ground_slam.png", K::attackArea, 1, 0, 2, 0, false, 0, 1, 0, 0, 5},
    {9051, "Enemy Pull", 30, "spells/spell_enemy_pull.png", K::attackArea, 2, 0, 4, 0, false, 0, 3, 0, 0, 5},
    {9052, "Enemy Push", 30, "spells/spell_enemy_push.png", K::attackArea, 2, 0, 4, 0, false, 0, 1, 0, 0, 5},
    {9053, "Conjure Arrows", 50, "spells/spell_conjure_arrows.png", K::buff, 2, 7, 0, 0, false, 0, 0, 0, 0, 5},
    {9054, "Double Hit", 0, "spells/spell_double_hit.png", K::eot, 6, 7, 0, 0, false, 0, 0, 0, 0, 5},
    {9055, "Scorching Earth", 150, "spells/spell_scorching_earth.png", K::attackArea, 10, 7, 4, 0, false, 0, 10, 0, 0, 8},
    {9056, "Mana Drain", 150, "spells/spell_mana_drain_icon.png", K::attackArea, 6, 7, 4, 0, false, 0, 10, 0, 0, 10},
    {9057, "Dragon Breath", 0, "spells/spell_inferno.png", K::attackArea, 0, 12, 12, 0, false, 0, 0, 0, 0, 0},
    {9058, "Rain of Arrows", 40, "spells/spell_rain_of_arrows.png", K::attackSingle, 8, 7, 7, 0, true, 0, 0, 0, 0, 10},
    {9059, "Conjure Summon", 5, "spells/spell_mana_drain_effect.png", K::buff, 60, 7, 0, 0, false, 0, 0, 0, 0, 3},
    {9060, "Consume Soul", 5, "spells/spell_consume_soul.png", K::channel, 14, 4, 0, 0, true, 0, 0, 0, 5, 3},
    {9061, "Frozen Ground", 150, "spells/spell_frozen_ground.png", K::attackArea, 10, 7, 8, 0, false, 0, 10, 0, 0, 8},
    {9062, "Magic Wall", 50, "spells/spell_magic_wall.png", K::attackArea, 5, 7, 0, 0, false, 0, 15, 0, 0, 15},
    {9063, "Ice Cone", 0, "spells/spell_inferno.png", K::attackArea, 0, 12, 12, 0, false, 0, 0, 0, 0, 0},
    {9064, "Earth Cone", 0, "spells/spell_inferno.png", K::attackArea, 0, 12, 12, 0, false, 0, 0, 0, 0, 0},
    {9065, "Lightning Cone", 0, "spells/spell_inferno.png", K::attackArea, 0, 12, 12, 0, false, 0, 0, 0, 0, 0},
    {9066, "Blood Cone", 0, "spells/spell_inferno.png", K::attackArea, 0, 12, 12, 0, false, 0, 0, 0, 0, 0},
    {9067, "Death Cone", 0, "spells/spell_inferno.png", K::attackArea, 0, 12, 12, 0, false, 0, 0, 0, 0, 0},
    {9068, "Physical Cone", 0, "spells/spell_inferno.png", K::attackArea, 0, 12, 12, 0, false, 0, 0, 0, 0, 0},
    {9069, "Fire Pillar", 70, "spells/spell_fire_pillar.png", K::attackArea, 10, 7, 2, 0, false, 0, 0, 0, 0, 8},
    {9070, "Sharp Arrow Cast", 700, "weapons/icons/arrow_air.png", K::buff, 20, 7, 0, 0, false, 0, 0, 0, 0, 80},
    {9071, "Conjure Magic Wall", 1000, "runes/rune_magic_wall.png", K::buff, 2, 7, 0, 0, false, 0, 0, 0, 0, 30},
    {9072, "Final Trap", 200, "spells/spell_final_trap.png", K::buff, 30, 7, 0, 0, false, 0, 60, 0, 0, 20},
};

// Names the number placed between `head` and `tail`. Fire Pillar needs a value of its own because
// its row has a duration of 0; its seconds come from FirePillar::stunSeconds().
enum class CatalogInsert { none, duration, firePillarStun };
struct CatalogDescriptionRow {
  // Matched against SpellDef::id. A spell without a row gets the general sentence of its kind.
  int64_t id;
  const char* head;
  CatalogInsert insert;
  // Carries its own leading space, as the parts are joined without one. It is empty when nothing
  // is inserted.
  const char* tail;
};
// Only the inserted seconds follow the balance data. Percentages written into the text, such as
// the 50% of Ground Slam, are fixed and must be edited by hand when the effect changes.
constexpr CatalogDescriptionRow kCatalogDescriptions[] = {
    {9002, "Strike a target with lightning. Skill nodes add a chance to stun.", CatalogInsert::none, ""},
    {9008, "Strike a target with lightning that jumps between nearby foes. Skill nodes add jumps and a slow.", CatalogInsert::none, ""},
    {9009, "Strike a target with lightning. Skill nodes make it stun.", CatalogInsert::none, ""},
    {9011, "Create an area of vines that harms foes standing in it. Skill nodes add slows, reach and speed for allies.", CatalogInsert::none, ""},
    {9012, "Create a hailstorm that freezes enemies for ", CatalogInsert::duration, " seconds."},
    {9013, "Hurl a boulder at a target for heavy earth damage.", CatalogInsert::none, ""},
    {9014, "Strike a target with fire and set them ablaze.", CatalogInsert::none, ""},
    {9015, "Strike a target with ice and slow them briefly.", CatalogInsert::none, ""},
    {9031, "Activate an arcane shield.", CatalogInsert::none, ""},
    {9032, "Become invisible and untargetable while moving faster.", CatalogInsert::none, ""},
    {9033, "Enter stalking mode and become difficult for foes to detect.", CatalogInsert::none, ""},
    {9034, "Heal a player or yourself. Skill nodes make it stronger and can turn healing beyond full health into a shield.", CatalogInsert::none, ""},
    {9036, "Create a vine wall that blocks movement for ", CatalogInsert::duration, " seconds."},
    {9038, "Protect yourself from one killing blow.", CatalogInsert::none, ""},
    {9039, "Force nearby foes to target and attack you for ", CatalogInsert::duration, " seconds."},
    {9040, "Increase your endurance while active.", CatalogInsert::none, ""},
    {9041, "Harden your skin, reducing damage taken while slowing your movement.", CatalogInsert::none, ""},
    {9042, "Gain additional life steal while active.", CatalogInsert::none, ""},
    {9043, "Blast an area with a blood explosion that causes bleeding.", CatalogInsert::none, ""},
    {9044, "Fire a blood missile that causes the target to bleed.", CatalogInsert::none, ""},
    {9045, "Surround yourself with an aura that harms nearby enemies and heals you for ", CatalogInsert::duration, " seconds."},
    {9046, "Throw a shuriken at a target or a chosen location, slowing what it hits.", CatalogInsert::none, ""},
    {9048, "Fire a heavy shot at a target. Skill nodes make it slow the target's movement.", CatalogInsert::none, ""},
    {9049, "Leap next to a target and strike it. Skill nodes add damage, a landing splash and a slow.", CatalogInsert::none, ""},
    {9050, "Slam the ground, pull foes toward you, and slow them by 50% for ", CatalogInsert::duration, " seconds."},
    {9051, "Pull nearby enemies toward you and slow them by 60% for ", CatalogInsert::duration, " seconds."},
    {9052, "Push nearby enemies away from you. Skill nodes add a stun or a slow.", CatalogInsert::none, ""},
    {9053, "Create arrows.", CatalogInsert::none, ""},
    {9054, "Gain an additional melee hit while active.", CatalogInsert::none, ""},
    {9055, "Scorch an area for ", CatalogInsert::duration, " seconds."},
    {9056, "Create an area that drains enemies and restores your mana for ", CatalogInsert::duration, " seconds."},
    {9058, "Rain arrows through a cone toward a target.", CatalogInsert::none, ""},
    {9059, "Summon your captured creature.", CatalogInsert::none, ""},
    {9060, "Channel on a full-health monster to consume its soul.", CatalogInsert::none, ""},
    {9061, "Create icy ground that slows creatures by 80% for ", CatalogInsert::duration, " seconds."},
    {9069, "Mark a ring of fire that erupts after a moment, dealing heavy damage. Burning targets are stunned for ", CatalogInsert::firePillarStun, " seconds."},
    {9070, "Create sharp arrows.", CatalogInsert::none, ""},
    {9071, "Create a Magic Wall Rune charge.", CatalogInsert::none, ""},
    {9072, "Set a hidden trap under your feet for ", CatalogInsert::duration, " seconds. Your spell and bow hits charge the foes they strike; the first foe to step on the trap takes a blast that grows with its charges. Each charge spends mana when the trap goes off. Cast again to remove the trap."},
};
// clang-format on

const std::vector<int64_t> kCatalogDisplayOrder = {
    9001, 9034, 9035, 9036, 9062, 9071, 9037, 9038, 9039, 9040, 9041, 9042, 9043, 9044, 9045, 9046,
    9054, 9048, 9058, 9049, 9050, 9051, 9052, 9053, 9070, 9072, 9059, 9007, 9047, 9005, 9006, 9032,
    9033, 9002, 9014, 9015, 9016, 9017, 9018, 9019, 9003, 9020, 9021, 9022, 9023, 9024, 9025, 9011,
    9012, 9004, 9026, 9028, 9029, 9030, 9055, 9069, 9061, 9056, 9031, 9008, 9009, 9013, 9010, 9060};

// Built once, on the first call, and never changed afterwards, so references into it stay valid
// while the program runs. The field manaDrainPercentPerTick has no column in the table and keeps
// SpellDef's default until a balance entry sets it.
const Spells::Catalogue& catalogBuiltInCatalogue() {
  static const Spells::Catalogue table = [] {
    Spells::Catalogue out;
    for (const auto& r : kCatalogBuiltIn) {
      SpellDef d;
      d.id = r.id;
      d.name = r.name;
      d.manaCost = r.mana;
      d.spriteAsset = r.sprite;
      d.kind = r.kind;
      d.cooldownSeconds = r.cooldown;
      d.range = r.range;
      d.areaRadius = r.radius;
      d.chainJumps = r.jumps;
      d.needsTarget = r.target;
      d.speedBonus = r.speed;
      d.buffDurationSeconds = r.buff;
      d.lightRadius = r.light;
      d.manaPerSecond = r.manaPerSecond;
      // Definitions are stored behind shared pointers to const, which lets the overlay reuse an
      // unchanged spell without copying it.
      out.emplace(d.id, std::make_shared<const SpellDef>(std::move(d)));
    }
    return out;
  }();
  return table;
}

// Replaced as a whole by the overlay; readers never see a half-built map.
std::shared_ptr<const Spells::Catalogue>& catalogEffective() {
  // Null until balance data is applied and again after a reset; effective() takes null to mean the
  // built-in catalogue.
  static std::shared_ptr<const Spells::Catalogue> current;
  return current;
}

// Rounds to the nearest whole number, with halves away from zero: 2.4 reads "2" and 0.5 reads "1".
// Infinity and NaN give "0", since rounding them to an integer has no defined result.
std::string catalogNoDecimals(double v) {
  if (!std::isfinite(v)) return "0";
  return std::to_string(static_cast<int64_t>(std::llround(v)));
}

}  // namespace

// The kind's numeric value is the index, so the labels must stand in the order of SpellKind. A new
// kind needs an entry here and in spellKindFallbackDescription, or the lookup would run past the
// end.
std::string_view spellKindLabel(SpellKind k) {
  static constexpr std::string_view labels[] = {"Healing", "Attack", "Area attack", "Chain attack",
                                                "Channel", "Support", "Effect over time"};
  return labels[static_cast<int>(k)];
}

// Indexed like spellKindLabel and bound to the same order. _playerDescription uses it for spells
// that have no text of their own.
std::string_view spellKindFallbackDescription(SpellKind k) {
  static constexpr std::string_view texts[] = {
      "Restore health.", "Strike a target.", "Attack an area.", "Strike several nearby targets.",
      "Channel an ongoing spell effect.", "Apply a helpful effect.", "Maintain an ongoing effect."};
  return texts[static_cast<int>(k)];
}

// Returns a changed copy and leaves this definition alone, which matters because catalogue entries
// are shared. No line here writes id, kind or needsTarget, so the copy is still the same spell to
// the code that casts it.
SpellDef SpellDef::copyWith(const Changes& c) const {
  SpellDef d = *this;
  // Tests whether a change was given, not its value: a mana cost set to 0 does replace the old
  // cost.
  if (c.name) d.name = *c.name;
  if (c.manaCost) d.manaCost = *c.manaCost;
  if (c.spriteAsset) d.spriteAsset = *c.spriteAsset;
  if (c.cooldownSeconds) d.cooldownSeconds = *c.cooldownSeconds;
  if (c.range) d.range = *c.range;
  if (c.areaRadius) d.areaRadius = *c.areaRadius;
  if (c.chainJumps) d.chainJumps = *c.chainJumps;
  if (c.speedBonus) d.speedBonus = *c.speedBonus;
  if (c.buffDurationSeconds) d.buffDurationSeconds = *c.buffDurationSeconds;
  if (c.lightRadius) d.lightRadius = *c.lightRadius;
  if (c.manaPerSecond) d.manaPerSecond = *c.manaPerSecond;
  if (c.manaDrainPercentPerTick) d.manaDrainPercentPerTick = *c.manaDrainPercentPerTick;
  return d;
}

namespace Spells {

const Catalogue& builtIn() { return catalogBuiltInCatalogue(); }

// The one place that chooses between the overlay and the built-in table. The reference is good
// only until the overlay is next replaced or reset.
const Catalogue& effective() {
  const auto& current = catalogEffective();
  return current ? *current : builtIn();
}

// Always starts from the built-in catalogue, not from the previous overlay, so applying twice
// gives the same result as once and an entry that has gone leaves nothing behind. Only built-in
// ids are visited: a balance entry with an unknown id adds no spell. Name, sprite, kind and
// needsTarget are not taken from the entry.
void applyBalanceImports() {
  auto next = std::make_shared<Catalogue>();
  for (const auto& [id, spell] : builtIn()) {
    const SpellBalanceEntry* e = SpellBalanceData::entryFor(id);
    // Without an entry the new map shares the built-in definition itself.
    if (!e) {
      next->emplace(id, spell);
      continue;
    }
    // The entry's own defaults stand for keys it lacks, not the built-in row.
    SpellDef d = *spell;
    d.manaCost = e->manaCost;
    d.cooldownSeconds = e->cooldownSeconds;
    d.range = e->range;
    d.areaRadius = e->areaRadius;
    d.chainJumps = e->chainJumps;
    d.speedBonus = e->speedBonus;
    d.buffDurationSeconds = e->buffDurationSeconds;
    d.lightRadius = e->lightRadius;
    d.manaPerSecond = e->manaPerSecond;
    d.manaDrainPercentPerTick = e->manaDrainPercentPerTick;
    next->emplace(id, std::make_shared<const SpellDef>(std::move(d)));
  }
  // The swap comes last, so an exception while building leaves the former catalogue in place. It
  // also releases the former overlay, and pointers from def() into it can then dangle.
  catalogEffective() = std::move(next);
}

// Goes back to the built-in values. Definitions that existed only in the overlay are released
// here.
void resetCatalogue() { catalogEffective().reset(); }

// Returns null for an unknown id, which makes it the lookup for ids that come from outside; _spell
// is for ids that must exist.
const SpellDef* def(int64_t id) {
  const auto& cat = effective();
  const auto it = cat.find(id);
  return it == cat.end() ? nullptr : it->second.get();
}

// Tries the current catalogue, then the built-in one, and throws std::out_of_range when neither
// has the id. Callers therefore get a reference without a null check.
const SpellDef& _spell(int64_t id) {
  if (const SpellDef* d = def(id)) return *d;
  const auto it = builtIn().find(id);
  if (it == builtIn().end()) throw std::out_of_range("no spell " + std::to_string(id));
  return *it->second;
}

const std::vector<int64_t>& displayOrder() { return kCatalogDisplayOrder; }

// Walks the display order, not the catalogue. The cone spells 9057 and 9063 to 9068 are not in
// that order, so they never reach the lists built on this one, though def() still finds them. An
// id in the order without a table row would make _spell throw.
std::vector<const SpellDef*> all() {
  std::vector<const SpellDef*> out;
  out.reserve(kCatalogDisplayOrder.size());
  for (int64_t id : kCatalogDisplayOrder) out.push_back(&_spell(id));
  return out;
}

// Channel counts as offensive although its name does not say so. Healing, buffs and effects over
// time do not.
bool isOffensiveKind(SpellKind k) {
  return k == SpellKind::attackSingle || k == SpellKind::attackArea || k == SpellKind::attackChain ||
         k == SpellKind::channel;
}
bool isOffensive(const SpellDef& spell) { return isOffensiveKind(spell.kind); }

// These shortcuts look the spell up on each call, so they return the balanced values, and a caller
// should fetch again instead of storing the reference. Each id must keep its row in the built-in
// table, or the call throws.
const SpellDef& heavyMagicMissile() { return _spell(9002); }
const SpellDef& greatFireball() { return _spell(9003); }
const SpellDef& chainLightning() { return _spell(9008); }
const SpellDef& lifeDrain() { return _spell(9010); }
const SpellDef& flashWave() { return _spell(9029); }
const SpellDef& infernoWave() { return _spell(9030); }
const SpellDef& wildGrowth() { return _spell(9036); }
const SpellDef& revive() { return _spell(9037); }
const SpellDef& challenge() { return _spell(9039); }
const SpellDef& bloodAura() { return _spell(9045); }
const SpellDef& groundSlam() { return _spell(9050); }
const SpellDef& enemyPull() { return _spell(9051); }
const SpellDef& enemyPush() { return _spell(9052); }
const SpellDef& rainOfArrows() { return _spell(9058); }
const SpellDef& consumeSoul() { return _spell(9060); }
const SpellDef& magicWall() { return _spell(9062); }
const SpellDef& firePillar() { return _spell(9069); }

// A balance entry wins, and its level is returned as it stands. Otherwise the table's value
// applies, with 0 read as 1: the cone 9057 has 0 there and so counts as level 1. An id found in
// neither place also gives 1.
int64_t unlockLevelFor(int64_t id) {
  if (const SpellBalanceEntry* e = SpellBalanceData::entryFor(id)) return e->unlockLevel;
  for (const auto& r : kCatalogBuiltIn) {
    if (r.id == id) return r.unlock > 0 ? r.unlock : 1;
  }
  return 1;
}

// In the rules here these four ids are held back from the enable-all switch.
bool isClassless(int64_t id) { return id == 9039 || id == 9041 || id == 9019 || id == 9025; }

namespace {
// True when the switch alone is enough to show the spell. It needs an id the catalogue knows and
// leaves out the classless ones, which must still pass the ordinary tests.
bool catalogEnableAllReveals(bool enableAll, int64_t id) { return enableAll && def(id) && !isClassless(id); }
}  // namespace

// With the switch on, both the level and the learned test are skipped. Otherwise both must hold:
// Great Fireball, at level 10 in the built-in table, stays locked for a level 9 character whatever
// the skills say, and at level 10 it still has to count as learned.
bool isUnlockedAtLevel(const SpellCaster& character, int64_t id) {
  if (catalogEnableAllReveals(character.enableAllSpells(), id)) return true;
  if (character.level() < unlockLevelFor(id)) return false;
  return SkillSpellMods::spellLearned(id, character.skillLoadout());
}

// Says whether the character's class may see the spell, without looking at level;
// isAvailableForCharacter joins the two. A locked spell can therefore still be visible.
bool isVisibleForCharacter(const SpellCaster& character, int64_t id) {
  if (catalogEnableAllReveals(character.enableAllSpells(), id)) return true;
  // Conjure Summon needs both the story flag of the first capture and a creature held now. Since
  // the switch is tested earlier, it shows the spell even without a capture.
  if (id == 9059 && !(character.storyFlag(kFirstCaptureStoryFlag) && character.capturedSummonCreatureId().has_value()))
    return false;
  // Kept in a local so that the text behind the string view lives through the call below. A
  // character without a class passes on an empty optional instead of a name.
  const auto cls = character.hunterClassId();
  return SpellAccess::spellVisibleForClassId(cls ? std::optional<std::string_view>(*cls) : std::nullopt, id);
}

bool isAvailableForCharacter(const SpellCaster& character, int64_t id) {
  return isVisibleForCharacter(character, id) && isUnlockedAtLevel(character, id);
}

// The result keeps the display order. Its pointers refer to the current catalogue, so the list has
// to be built again after the balance data is applied or reset.
std::vector<const SpellDef*> visibleForCharacter(const SpellCaster& character) {
  std::vector<const SpellDef*> out;
  for (const SpellDef* s : all()) {
    if (isAvailableForCharacter(character, s->id)) out.push_back(s);
  }
  return out;
}

// The list without a character: the class rule is asked for "none", and neither level, learned
// skills nor the capture condition of Conjure Summon is tested.
std::vector<const SpellDef*> visibleFor(bool enableAllSpells) {
  std::vector<const SpellDef*> out;
  for (const SpellDef* s : all()) {
    if (catalogEnableAllReveals(enableAllSpells, s->id) || SpellAccess::spellVisibleForClassId("none", s->id))
      out.push_back(s);
  }
  return out;
}

// Joins head, number and tail of the spell's row. Hailstorm with its built-in 6 seconds reads
// "Create a hailstorm that freezes enemies for 6 seconds."; Light Healing has no row and reads
// "Restore health."
std::string _playerDescription(const SpellDef& spell) {
  for (const auto& r : kCatalogDescriptions) {
    if (r.id != spell.id) continue;
    std::string out = r.head;
    // Taken from the definition passed in, not looked up by id, so a balanced or altered copy
    // shows its own duration.
    if (r.insert == CatalogInsert::duration) out += catalogNoDecimals(spell.buffDurationSeconds);
    if (r.insert == CatalogInsert::firePillarStun) out += catalogNoDecimals(FirePillar::stunSeconds());
    out += r.tail;
    return out;
  }
  return std::string(spellKindFallbackDescription(spell.kind));
}

// Without a character this is the definition's own cost; with one, the character may adjust it
// from that base.
int64_t manaCostFor(const SpellCaster* character, const SpellDef& spell) {
  return character ? character->spellManaCost(spell.id, spell.manaCost) : spell.manaCost;
}

// Skill changes are worked out from the definition's radius. A null character passes a null
// loadout, so the call also serves places that show a spell for nobody in particular.
int64_t areaRadiusTilesFor(const SpellCaster* character, const SpellDef& spell) {
  return SkillSpellMods::areaRadiusTiles(spell.id, spell.areaRadius, character ? &character->skillLoadout() : nullptr);
}

}  // namespace Spells
// Gives Magic Shield the name and icon that the character's skills turn it into. Only those two
// fields differ: the id stays, so casting, cost and description still treat it as Magic Shield.
// Every other spell comes back as a plain copy.
SpellDef Spells::presentedFor(const SpellCaster& character, const SpellDef& spell) {
  if (spell.id != spell_ids::kMagicShield) return spell;
  const SkillLoadout& skills = character.skillLoadout();
  // Ice Shield is tested first and wins if the loadout reports both skills.
  if (skills.iceShield()) return spell.copyWith({.name = "Ice Shield", .spriteAsset = "spells/spell_ice_shield.png"});
  if (skills.barkSkin())
    return spell.copyWith({.name = "Tree Bark Skin", .spriteAsset = "spells/spell_tree_bark_skin.png"});
  return spell;
}

}  // namespace vorthune
