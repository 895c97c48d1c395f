/*
 * Holds the fixed table of forge rites, the facets a unique item's power can be split into, and
 * the lookup from a recipe id to the ability it forges. ForgeRecipeAbilities::forRecipe ties them
 * together: a recipe names a rite, found by key in the table, or a facet plus a source item, whose
 * ability ForgePassiveFacets::project narrows to that one facet. Projected facets get their text
 * from their numbers through RiteNumberText, while the table carries its text ready-made.
 * RiteCategories sorts abilities separately and plays no part in that path.
 */
#include "sim/forge/forge_rites.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "sim/character_build/unique_item_rules.h"
#include "sim/forge/forge_crafting.h"
#include "sim/progression/number_text.h"

namespace vorthune {

using U = UniqueWeaponAbility;
using F = ForgePassiveFacet;

// ---------------------------------------------------------------- categories

RiteCategory RiteCategories::ofFamily(PassiveFamily f) {
  using P = PassiveFamily;
  // There is no default label, so compilers that check enum switches can point out a family
  // missing from it. A new family needs a case here, since falling past the switch ends the
  // program.
  switch (f) {
    case P::attackSpeed: case P::lifeSteal: case P::damageDealt: case P::spellDamage: case P::groundSlamDamage:
    case P::bleed: case P::regenCut: case P::momentum: case P::voidMark: case P::cleave: case P::overcharge:
    case P::kindle: case P::deadeye: case P::echo: case P::staticCharge: case P::execute: case P::shockwave:
    case P::ricochet: case P::frostbite: case P::thunderclap: case P::wither: case P::duelist: case P::manaBurn:
    case P::vengeance: case P::might: case P::conduit:
      return RiteCategory::offensive;
    case P::damageReduction: case P::thorns: case P::crowdControlReduction: case P::elementalResistance:
    case P::maxHp: case P::lastStand: case P::rebirth: case P::sharedFate: case P::leechSigilDrain:
    case P::leechSigilShield: case P::spellMirror: case P::unbreakable: case P::ward: case P::bulwark:
    case P::block: case P::manaGuard: case P::manaRebound: case P::colossus: case P::tempering:
      return RiteCategory::defensive;
    // Names are no guide to the category: deathWard and soulAnchor are utility, while rebirth and
    // ward are defensive. killHeal is utility as well, although lifeSteal is offensive.
    case P::cooldownReduction: case P::healingReceived: case P::healingDone: case P::manaDrain:
    case P::movementSpeed: case P::maxMana: case P::hpRegenSpeed: case P::manaRegenSpeed: case P::packLeader:
    case P::summonKillHeal: case P::killHeal: case P::soulbind: case P::well: case P::deathWard:
    case P::soulAnchor:
      return RiteCategory::utility;
  }
  // Reached when no case matched, for example after a bad cast. Stopping here avoids running off
  // the end of a function that must return a value, which is undefined behaviour.
  std::abort();  // every family is listed above
}

// The first family that familiesOf reports decides the category, so its order matters for
// abilities with several powers. If both damageDealt (offensive) and healingReceived (utility) are
// reported, whichever comes first wins. An ability without a family gives nullopt, and that test
// has to precede front(), which is undefined on an empty vector.
std::optional<RiteCategory> RiteCategories::ofAbility(const UniqueWeaponAbility& a) {
  const std::vector<PassiveFamily> families = PassiveFamilies::familiesOf(a);
  if (families.empty()) return std::nullopt;
  return ofFamily(families.front());
}

// ---------------------------------------------------------------- rites

namespace {

// One table line before it becomes a ForgePvpRite. The key is a view of a string literal, which
// lives as long as the program; the ability is held by value so that it can be moved out.
struct RiteRow {
  std::string_view key;
  UniqueWeaponAbility ability;
};

// Each row sets only the fields it names; the rest keep the struct's defaults. Designated
// initialisers must follow the declaration order of UniqueWeaponAbility or the row does not
// compile. The texts are written by hand, so a changed number needs its lines and summary changed
// with it. The two need not be equal: vyreDrought's regenCutPercent of 15 reads as 15% for players
// and 22.5% for monsters (15 * 1.5), and soulwell's wellPercent of 20 goes with a text of 5% per
// tick.
std::vector<ForgePvpRite> buildRites() {
  // clang-format off
  std::vector<RiteRow> rows = {
      {"vyreSpark", {.kindleEveryHits = 2, .kindleBurnPercent = 50, .lines = {"Kindle: every 2nd hit ignites the target for 50% of the hit over 4 seconds"}, .summary = "Every 2nd hit sets the target ablaze"}},
      {"huntersOpening", {.deadeyeDamagePercent = 40, .lines = {"Deadeye: +40% distance damage against a new or near-full-HP target"}, .summary = "Your opening shot hits harder"}},
      {"bloodPact", {.healingReceivedPercent = -20, .damageDealtPercent = 20, .lines = {"Pact: +20% damage dealt", "Pact: -20% healing received"}, .summary = "More damage, less healing"}},
      {"relentless", {.momentumDamagePercentPerStack = 4, .lines = {"Momentum: +4% damage per consecutive hit on the same target (max 10 stacks)"}, .summary = "Stay on one target to hit harder"}},
      {"leechSigil", {.leechSigilDrainPercent = 2.5, .leechSigilShieldPercent = 15, .lines = {"Necromancer only: +2.5% mana from damage dealt", "Necromancer only: +15% of damage taken is paid from mana instead of health", "Does not stack with other Leech Sigils"}, .summary = "Deepens the Necromancer's mana drain"}},
      {"hexOfWithering", {.witherPercent = 30, .witherSeconds = 4, .lines = {"Hex of Withering: your basic hits cut the struck player's healing received by 30% for 4 seconds"}, .summary = "Basic hits cut a player's healing"}},
      {"rimeGrip", {.frostbiteEveryHits = 5, .frostbiteFreezeSeconds = 1, .lines = {"Frostbite: every 5th basic hit freezes the target for 1 second"}, .summary = "Every 5th hit freezes the target"}},
      {"lastBreath", {.lastStandHealPercent = 15, .lastStandDamageReductionPercent = 40, .lines = {"Last Stand: dropping below 30% HP heals 15% max HP and cuts damage taken by 40%"}, .summary = "A second wind below 30% HP"}},
      {"duelistsOath", {.duelistDamagePercent = 15, .lines = {"Duelist's Oath: +15% damage to players while no other player is within 6 tiles of you", "Duelist's Oath: -15% damage to players while another player is near"}, .summary = "Strong one on one, weak in a crowd"}},
      {"splitshot", {.ricochetTargets = 2, .ricochetDamagePercent = 60, .lines = {"Ricochet: shots bounce to 2 more enemies for 60% damage"}, .summary = "Shots bounce to nearby enemies"}},
      {"overchargeCoil", {.wandShotDamagePercent = 60, .wandChainTargets = 2, .lines = {"Overcharge: +60% wand shot damage, chains to 2 more enemies"}, .summary = "Stronger, chaining wand shots"}},
      {"manaBurn", {.manaBurnPercent = 20, .lines = {"Mana Burn: your basic hits burn the struck player's mana by 20% of the damage and deal the burned mana as extra damage"}, .summary = "Basic hits burn a player's mana"}},
      {"stormcall", {.thunderclapEveryHits = 4, .thunderclapTargets = 3, .thunderclapDamagePercent = 130, .lines = {"Thunderclap: every 4th basic hit calls lightning for 130% damage that chains to 3 more enemies"}, .summary = "Every 4th hit calls chain lightning"}},
      {"staticVeil", {.staticChainTargets = 2, .staticDamagePercent = 60, .lines = {"Static: a charged paid spell hit chains to 2 more enemies for 60%"}, .summary = "Charged spells chain to nearby enemies"}},
      {"graveLeechSigil", {.leechSigilDrainPercent = 5, .leechSigilShieldPercent = 20, .lines = {"Necromancer only: +5% mana from damage dealt", "Necromancer only: +20% of damage taken is paid from mana instead of health", "Does not stack with other Leech Sigils"}, .summary = "Deepens the Necromancer's mana drain further"}},
      {"windstepPact", {.movementSpeedPercent = 20, .lines = {"+20% movement speed"}, .summary = "Faster on your feet"}},
      {"oathOfShielding", {.sharedFateRedirectPercent = 25, .lines = {"Shared Fate: 25% of the damage nearby allies take is moved to you"}, .summary = "Take hits for your allies"}},
      {"oathOfMending", {.healingDonePercent = 10, .lines = {"+10% healing done by your spells"}, .summary = "Stronger heals"}},
      {"spellMirror", {.spellMirrorPercent = 50, .spellMirrorCooldownSeconds = 12, .lines = {"Spell Mirror: every 12 seconds, the next spell a player hits you with is half reflected: you take 50% less and the caster takes it instead"}, .summary = "Reflects half of a player spell every 12 seconds"}},
      {"soulbind", {.soulbind = true, .lines = {"Soulbind: killing a player resets all your spell cooldowns"}, .summary = "Player kills reset your cooldowns"}},
      {"ragnarokPact", {.damageDealtPercent = 40, .damageReceivedPercent = 25, .lines = {"Pact: +40% damage dealt", "Pact: +25% damage received"}, .summary = "All in: hit harder, take more"}},
      {"unbreakable", {.crowdControlProtectionBonusSeconds = 3, .lines = {"Unbreakable: after a player stuns or freezes you, you can't be stunned or frozen again for 3 extra seconds (7 seconds of protection instead of 4)"}, .summary = "Longer protection from player stuns and freezes"}},
      {"vengeance", {.vengeancePercent = 30, .lines = {"Vengeance: 30% of the damage you took in the last 5 seconds is added to your next basic hit (at most 25% of your max HP)"}, .summary = "Hit back with the damage you took"}},
      {"gravebornMight", {.mightPercent = 6, .lines = {"Basic hits deal extra damage equal to 6% of your max HP", "Half as strong against players", "Only the strongest Might rite counts"}, .summary = "Basic hits grow with your max HP"}},
      {"wraithfireConduit", {.conduitPercent = 4, .lines = {"Paid spell hits deal extra damage equal to 4% of your max mana", "Half as strong against players", "Only the strongest Conduit rite counts"}, .summary = "Spell hits grow with your max mana"}},
      {"boneWard", {.wardPercent = 12, .wardRefillSeconds = 8, .lines = {"Ward: absorbs damage up to 12% of your max HP", "The ward refills 8 seconds after it last absorbed a hit", "Only the strongest Ward rite counts"}, .summary = "A ward that grows with your max HP"}},
      {"soulwell", {.wellPercent = 20, .lines = {"Regenerate an extra 5% of your max mana on every regen tick (every 4s, faster with class or regen speed)", "Only the strongest Well rite counts"}, .summary = "Mana regeneration that grows with your max mana"}},
      {"hallowedFrenzy", {.attackSpeedPercent = 38, .lines = {"+38% attack speed"}, .summary = "Much faster attacks"}},
      {"hallowedThirst", {.lifeStealPercent = 4.2, .lines = {"+4.2% life steal"}, .summary = "Heals 4.2% of the damage you deal"}},
      {"hallowedWrath", {.damageDealtPercent = 18, .lines = {"+18% damage dealt"}, .summary = "More damage"}},
      {"hallowedAegis", {.damageReceivedPercent = -9, .lines = {"-9% damage received"}, .summary = "Take less damage"}},
      {"hallowedPower", {.spellDamagePercent = 22, .lines = {"+22% spell damage"}, .summary = "Stronger spells"}},
      {"hallowedPatience", {.cooldownReductionPercent = 11, .lines = {"+11% spell cooldown reduction"}, .summary = "Faster spell cooldowns"}},
      {"hollowheartMight", {.mightPercent = 12, .lines = {"Basic hits deal extra damage equal to 12% of your max HP", "Half as strong against players", "Only the strongest Might rite counts"}, .summary = "Basic hits grow strongly with your max HP"}},
      {"hollowConduit", {.conduitPercent = 8, .lines = {"Paid spell hits deal extra damage equal to 8% of your max mana", "Half as strong against players", "Only the strongest Conduit rite counts"}, .summary = "Spell hits grow strongly with your max mana"}},
      {"hollowWard", {.wardPercent = 20, .wardRefillSeconds = 6, .lines = {"Ward: absorbs damage up to 20% of your max HP", "The ward refills 6 seconds after it last absorbed a hit", "Only the strongest Ward rite counts"}, .summary = "A strong ward that grows with your max HP"}},
      {"hollowWell", {.wellPercent = 40, .lines = {"Regenerate an extra 10% of your max mana on every regen tick (every 4s, faster with class or regen speed)", "Only the strongest Well rite counts"}, .summary = "Strong mana regeneration that grows with your max mana"}},
      {"hollowFrenzy", {.attackSpeedPercent = 40, .lines = {"+40% attack speed"}, .summary = "Much faster attacks"}},
      {"hollowThirst", {.lifeStealPercent = 5, .lines = {"+5% life steal"}, .summary = "Heals 5% of the damage you deal"}},
      {"hollowWrath", {.damageDealtPercent = 20, .lines = {"+20% damage dealt"}, .summary = "More damage"}},
      {"hollowAegis", {.damageReceivedPercent = -13, .lines = {"-13% damage received"}, .summary = "Take less damage"}},
      {"hollowPower", {.spellDamagePercent = 25, .lines = {"+25% spell damage"}, .summary = "Stronger spells"}},
      {"hollowPatience", {.cooldownReductionPercent = 12, .lines = {"+12% spell cooldown reduction"}, .summary = "Faster spell cooldowns"}},
      {"mournersWard", {.deathWardMaxLevelsLost = 3, .lines = {"Death Ward: dying costs you at most 3 levels", "Only the strongest Death Ward counts"}, .summary = "Dying costs at most 3 levels"}},
      {"gravekeepersWard", {.deathWardMaxLevelsLost = 2, .lines = {"Death Ward: dying costs you at most 2 levels", "Only the strongest Death Ward counts"}, .summary = "Dying costs at most 2 levels"}},
      {"deathlessWard", {.deathWardMaxLevelsLost = 1, .lines = {"Death Ward: dying costs you at most 1 level", "Only the strongest Death Ward counts"}, .summary = "Dying costs at most 1 level"}},
      {"flameSoulAnchor", {.soulAnchorXpLossReduction = 1, .lines = {"Soul Anchor: dying costs you 3% of your experience instead of 4%", "Only the strongest Soul Anchor counts"}, .summary = "Dying costs 1% less experience"}},
      {"infernoSoulAnchor", {.soulAnchorXpLossReduction = 2, .lines = {"Soul Anchor: dying costs you 2% of your experience instead of 4%", "Only the strongest Soul Anchor counts"}, .summary = "Dying costs 2% less experience"}},
      {"cinderBulwark", {.bulwarkPercent = 15, .bulwarkCooldownSeconds = 60, .lines = {"Bulwark: dropping below 35% HP shields you for 15% of your max HP", "The shield lasts 10 seconds (60 second cooldown)", "Only the strongest Bulwark counts"}, .summary = "A shield when your HP runs low"}},
      {"briarOath", {.thornsPercent = 8, .lines = {"Reflects 8% of damage taken back at the attacker"}, .summary = "Attackers take part of their own damage"}},
      {"vyrehideSeal", {.elementalResistancePercent = 6, .lines = {"+6% elemental resistance (all resistances cap at 75%)"}, .summary = "Resist every element"}},
      {"manaGuard", {.manaGuardPercent = 10, .lines = {"Mana Guard: 10% of damage taken is paid from mana instead of health", "Only the strongest Mana Guard counts"}, .summary = "Part of the damage you take drains mana instead"}},
      {"shieldwall", {.blockEveryHits = 7, .lines = {"Block: every 7th hit you take deals no damage", "Only the strongest Block counts"}, .summary = "Every 7th hit against you is blocked"}},
      {"steadfast", {.crowdControlReductionPercent = 15, .lines = {"Stuns, confusion, freezes and slows on you are 15% shorter"}, .summary = "Shorter crowd control on you"}},
      {"gravenBulwark", {.bulwarkPercent = 25, .bulwarkCooldownSeconds = 60, .lines = {"Bulwark: dropping below 35% HP shields you for 25% of your max HP", "The shield lasts 10 seconds (60 second cooldown)", "Only the strongest Bulwark counts"}, .summary = "A shield when your HP runs low"}},
      {"thornmail", {.thornsPercent = 12, .lines = {"Reflects 12% of damage taken back at the attacker"}, .summary = "Attackers take part of their own damage"}},
      {"wardensSeal", {.elementalResistancePercent = 10, .lines = {"+10% elemental resistance (all resistances cap at 75%)"}, .summary = "Resist every element"}},
      {"hallowedManaGuard", {.manaGuardPercent = 15, .lines = {"Mana Guard: 15% of damage taken is paid from mana instead of health", "Only the strongest Mana Guard counts"}, .summary = "Part of the damage you take drains mana instead"}},
      {"hallowedShieldwall", {.blockEveryHits = 6, .lines = {"Block: every 6th hit you take deals no damage", "Only the strongest Block counts"}, .summary = "Every 6th hit against you is blocked"}},
      {"hallowedResolve", {.crowdControlReductionPercent = 25, .lines = {"Stuns, confusion, freezes and slows on you are 25% shorter"}, .summary = "Shorter crowd control on you"}},
      {"hollowBulwark", {.bulwarkPercent = 35, .bulwarkCooldownSeconds = 60, .lines = {"Bulwark: dropping below 35% HP shields you for 35% of your max HP", "The shield lasts 10 seconds (60 second cooldown)", "Only the strongest Bulwark counts"}, .summary = "A shield when your HP runs low"}},
      {"hollowShieldwall", {.blockEveryHits = 5, .lines = {"Block: every 5th hit you take deals no damage", "Only the strongest Block counts"}, .summary = "Every 5th hit against you is blocked"}},
      {"hollowSeal", {.elementalResistancePercent = 25, .lines = {"+25% elemental resistance (all resistances cap at 75%)"}, .summary = "Resist every element"}},
      {"cinderRebound", {.manaReboundPercent = 15, .manaReboundCooldownSeconds = 60, .lines = {"Mana Rebound: when a hit breaks your Magic Shield, Enemy Push is cast for free", "It then restores 15% of your max mana (60 second cooldown)", "Only the strongest Mana Rebound counts"}, .summary = "A broken Magic Shield pushes enemies away and restores mana"}},
      {"gravenRebound", {.manaReboundPercent = 30, .manaReboundCooldownSeconds = 60, .lines = {"Mana Rebound: when a hit breaks your Magic Shield, Enemy Push is cast for free", "It then restores 30% of your max mana (60 second cooldown)", "Only the strongest Mana Rebound counts"}, .summary = "A broken Magic Shield pushes enemies away and restores mana"}},
      {"hallowedRebound", {.manaReboundPercent = 50, .manaReboundCooldownSeconds = 60, .lines = {"Mana Rebound: when a hit breaks your Magic Shield, Enemy Push is cast for free", "It then restores 50% of your max mana (60 second cooldown)", "Only the strongest Mana Rebound counts"}, .summary = "A broken Magic Shield pushes enemies away and restores mana"}},
      {"hallowedColossus", {.colossusPercentPerThousandHp = 1, .colossusMaxPercent = 15, .lines = {"+1% to every elemental resistance per 1,000 max HP (up to +15%)", "Adds to Seal rites (all resistances cap at 75%)"}, .summary = "Elemental resistance from your max HP"}},
      {"cinderTempering", {.temperingPercentPerStack = 0.5, .temperingMaxStacks = 40, .lines = {"Every hit you take: +0.5% to all resistances (elemental and physical), up to 40 stacks (+20%)", "All stacks vanish after 15s without being hit", "Resistances still cap at 75%"}, .summary = "Resistance that builds as you are hit"}},
      {"pyreTempering", {.temperingPercentPerStack = 1, .temperingMaxStacks = 35, .lines = {"Every hit you take: +1% to all resistances (elemental and physical), up to 35 stacks (+35%)", "All stacks vanish after 15s without being hit", "Resistances still cap at 75%"}, .summary = "Resistance that builds fast as you are hit"}},
      {"vyreMending", {.healingReceivedPercent = 3, .lines = {"+3% healing received", "Also raises mana leech"}, .summary = "+3% healing received, mana leech included"}},
      {"vyreVigor", {.maxHpPercent = 5, .lines = {"+5% max HP"}, .summary = "+5% max HP"}},
      {"vyreInsight", {.maxManaPercent = 5, .lines = {"+5% max mana"}, .summary = "+5% max mana"}},
      {"vyreSiphon", {.manaDrainPercent = 0.8, .lines = {"Mana leech: restores mana equal to 0.8% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 0.8% of damage dealt"}},
      {"cinderMending", {.healingReceivedPercent = 4, .lines = {"+4% healing received", "Also raises mana leech"}, .summary = "+4% healing received, mana leech included"}},
      {"cinderVigor", {.maxHpPercent = 6.5, .lines = {"+6.5% max HP"}, .summary = "+6.5% max HP"}},
      {"cinderInsight", {.maxManaPercent = 6.5, .lines = {"+6.5% max mana"}, .summary = "+6.5% max mana"}},
      {"cinderSiphon", {.manaDrainPercent = 0.8, .lines = {"Mana leech: restores mana equal to 0.8% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 0.8% of damage dealt"}},
      {"ashenMending", {.healingReceivedPercent = 5, .lines = {"+5% healing received", "Also raises mana leech"}, .summary = "+5% healing received, mana leech included"}},
      {"ashenVigor", {.maxHpPercent = 8, .lines = {"+8% max HP"}, .summary = "+8% max HP"}},
      {"ashenInsight", {.maxManaPercent = 8, .lines = {"+8% max mana"}, .summary = "+8% max mana"}},
      {"ashenSiphon", {.manaDrainPercent = 1, .lines = {"Mana leech: restores mana equal to 1% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 1% of damage dealt"}},
      {"flameMending", {.healingReceivedPercent = 6, .lines = {"+6% healing received", "Also raises mana leech"}, .summary = "+6% healing received, mana leech included"}},
      {"flameVigor", {.maxHpPercent = 10, .lines = {"+10% max HP"}, .summary = "+10% max HP"}},
      {"flameInsight", {.maxManaPercent = 10, .lines = {"+10% max mana"}, .summary = "+10% max mana"}},
      {"flameSiphon", {.manaDrainPercent = 1.2, .lines = {"Mana leech: restores mana equal to 1.2% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 1.2% of damage dealt"}},
      {"blazeMending", {.healingReceivedPercent = 7, .lines = {"+7% healing received", "Also raises mana leech"}, .summary = "+7% healing received, mana leech included"}},
      {"blazeVigor", {.maxHpPercent = 12, .lines = {"+12% max HP"}, .summary = "+12% max HP"}},
      {"blazeInsight", {.maxManaPercent = 12, .lines = {"+12% max mana"}, .summary = "+12% max mana"}},
      {"blazeSiphon", {.manaDrainPercent = 1.3, .lines = {"Mana leech: restores mana equal to 1.3% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 1.3% of damage dealt"}},
      {"pyreMending", {.healingReceivedPercent = 8, .lines = {"+8% healing received", "Also raises mana leech"}, .summary = "+8% healing received, mana leech included"}},
      {"pyreVigor", {.maxHpPercent = 14, .lines = {"+14% max HP"}, .summary = "+14% max HP"}},
      {"pyreInsight", {.maxManaPercent = 14, .lines = {"+14% max mana"}, .summary = "+14% max mana"}},
      {"pyreSiphon", {.manaDrainPercent = 1.4, .lines = {"Mana leech: restores mana equal to 1.4% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 1.4% of damage dealt"}},
      {"infernoMending", {.healingReceivedPercent = 9, .lines = {"+9% healing received", "Also raises mana leech"}, .summary = "+9% healing received, mana leech included"}},
      {"infernoVigor", {.maxHpPercent = 16.5, .lines = {"+16.5% max HP"}, .summary = "+16.5% max HP"}},
      {"infernoInsight", {.maxManaPercent = 16.5, .lines = {"+16.5% max mana"}, .summary = "+16.5% max mana"}},
      {"infernoSiphon", {.manaDrainPercent = 1.5, .lines = {"Mana leech: restores mana equal to 1.5% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 1.5% of damage dealt"}},
      {"gravenMending", {.healingReceivedPercent = 10.5, .lines = {"+10.5% healing received", "Also raises mana leech"}, .summary = "+10.5% healing received, mana leech included"}},
      {"gravenVigor", {.maxHpPercent = 19, .lines = {"+19% max HP"}, .summary = "+19% max HP"}},
      {"gravenInsight", {.maxManaPercent = 19, .lines = {"+19% max mana"}, .summary = "+19% max mana"}},
      {"gravenSiphon", {.manaDrainPercent = 1.6, .lines = {"Mana leech: restores mana equal to 1.6% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 1.6% of damage dealt"}},
      {"gravenThirst", {.lifeStealPercent = 3.2, .lines = {"+3.2% life steal"}, .summary = "Heals 3.2% of the damage you deal"}},
      {"hallowedMending", {.healingReceivedPercent = 12.5, .lines = {"+12.5% healing received", "Also raises mana leech"}, .summary = "+12.5% healing received, mana leech included"}},
      {"hallowedVigor", {.maxHpPercent = 22, .lines = {"+22% max HP"}, .summary = "+22% max HP"}},
      {"hallowedInsight", {.maxManaPercent = 22, .lines = {"+22% max mana"}, .summary = "+22% max mana"}},
      {"hallowedSiphon", {.manaDrainPercent = 2.1, .lines = {"Mana leech: restores mana equal to 2.1% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 2.1% of damage dealt"}},
      {"hollowMending", {.healingReceivedPercent = 15, .lines = {"+15% healing received", "Also raises mana leech"}, .summary = "+15% healing received, mana leech included"}},
      {"hollowVigor", {.maxHpPercent = 25, .lines = {"+25% max HP"}, .summary = "+25% max HP"}},
      {"hollowInsight", {.maxManaPercent = 25, .lines = {"+25% max mana"}, .summary = "+25% max mana"}},
      {"hollowSiphon", {.manaDrainPercent = 2.5, .lines = {"Mana leech: restores mana equal to 2.5% of damage dealt", "Healing received bonuses raise it"}, .summary = "Restores mana equal to 2.5% of damage dealt"}},
      {"vyreQuickening", {.hpRegenSpeedPercent = 4, .lines = {"+4% HP regen speed: health regen ticks come 4% more often"}, .summary = "+4% HP regen speed"}},
      {"vyreFlow", {.manaRegenSpeedPercent = 4, .lines = {"+4% mana regen speed: mana regen ticks come 4% more often"}, .summary = "+4% mana regen speed"}},
      {"ashenQuickening", {.hpRegenSpeedPercent = 8, .lines = {"+8% HP regen speed: health regen ticks come 8% more often"}, .summary = "+8% HP regen speed"}},
      {"ashenFlow", {.manaRegenSpeedPercent = 8, .lines = {"+8% mana regen speed: mana regen ticks come 8% more often"}, .summary = "+8% mana regen speed"}},
      {"infernoQuickening", {.hpRegenSpeedPercent = 12, .lines = {"+12% HP regen speed: health regen ticks come 12% more often"}, .summary = "+12% HP regen speed"}},
      {"infernoFlow", {.manaRegenSpeedPercent = 12, .lines = {"+12% mana regen speed: mana regen ticks come 12% more often"}, .summary = "+12% mana regen speed"}},
      {"hollowQuickening", {.hpRegenSpeedPercent = 16, .lines = {"+16% HP regen speed: health regen ticks come 16% more often"}, .summary = "+16% HP regen speed"}},
      {"hollowFlow", {.manaRegenSpeedPercent = 16, .lines = {"+16% mana regen speed: mana regen ticks come 16% more often"}, .summary = "+16% mana regen speed"}},
      {"vyreDrought", {.regenCutPercent = 15, .regenCutSeconds = 2, .lines = {"Basic attack hits cut all healing the struck player receives by 15% for 2s: heals, potions, regeneration and life steal, and mana regeneration, mana potions and mana leech", "On monsters 50% stronger: every heal a struck monster gets is cut by 22.5% for 2s", "Adds up over your items (up to 75%); a new hit replaces the Drought already on the target"}, .summary = "Basic hits slightly cut the target's healing and regeneration"}},
      {"ashenDrought", {.regenCutPercent = 30, .regenCutSeconds = 2, .lines = {"Basic attack hits cut all healing the struck player receives by 30% for 2s: heals, potions, regeneration and life steal, and mana regeneration, mana potions and mana leech", "On monsters 50% stronger: every heal a struck monster gets is cut by 45% for 2s", "Adds up over your items (up to 75%); a new hit replaces the Drought already on the target"}, .summary = "Basic hits cut the target's healing and regeneration"}},
      {"drought", {.regenCutPercent = 45, .regenCutSeconds = 2, .lines = {"Basic attack hits cut all healing the struck player receives by 45% for 2s: heals, potions, regeneration and life steal, and mana regeneration, mana potions and mana leech", "On monsters 50% stronger: every heal a struck monster gets is cut by 67.5% for 2s", "Adds up over your items (up to 75%); a new hit replaces the Drought already on the target"}, .summary = "Basic hits cut the target's healing and regeneration"}},
  };
  // clang-format on
  std::vector<ForgePvpRite> out;
  out.reserve(rows.size());
  for (RiteRow& r : rows) {
    ForgePvpRite rite;
    rite.key = r.key;
    // The flag comes from the key, not from the ability or the word Pact: windstepPact is not
    // flagged. Renaming one of these keys in the table alone would still compile and silently turn
    // the flag off. The same goes for necromancerOnly below.
    rite.pact = r.key == "bloodPact" || r.key == "ragnarokPact";
    rite.necromancerOnly = r.key == "leechSigil" || r.key == "graveLeechSigil";
    // This list alone decides which rites are marked as scaling. The ability's fields are not
    // consulted: cinderBulwark also measures its shield against max HP and is not listed. The loop
    // can only set the flag to true, so other rites keep the default that ForgePvpRite gives it.
    for (std::string_view s : {"gravebornMight", "wraithfireConduit", "boneWard", "soulwell", "hollowheartMight",
                               "hollowConduit", "hollowWard", "hollowWell", "hallowedColossus"})
      if (r.key == s) rite.scaling = true;
    // The ability moves into one const shared object, so the row's copy must not be read after
    // this. forRecipe hands out this same pointer, at full table strength, for each recipe that
    // names the rite.
    rite.ability = std::make_shared<const UniqueWeaponAbility>(std::move(r.ability));
    out.push_back(std::move(rite));
  }
  return out;
}

}  // namespace

// The local static is built on the first call, and only once even if several threads arrive
// together. Later calls return the same unchanging vector, so pointers into it hold until static
// objects are destroyed at exit.
const std::vector<ForgePvpRite>& ForgePvpRite::all() {
  static const std::vector<ForgePvpRite> rites = buildRites();
  return rites;
}

// Linear search with an exact, case-sensitive match; the first row wins if a key appears twice,
// and an unknown key gives null. The pointer refers to an element of all(), which is why the loop
// must iterate by reference: the address of a by-value copy would dangle as soon as the loop moved
// on.
const ForgePvpRite* ForgePvpRite::byKey(std::string_view key) {
  for (const ForgePvpRite& r : all())
    if (r.key == key) return &r;
  return nullptr;
}

// ---------------------------------------------------------------- number texts

std::string RiteNumberText::label(double v) {
  // Whole numbers print without decimals and the rest with one, as in 15 and 4.2. Infinity equals
  // its own trunc, so without the finite check it would take the whole-number path. NaN fails the
  // comparison and goes to the one-decimal path too.
  if (std::isfinite(v) && v == std::trunc(v)) return fixedDecimals(v, 0);
  return fixedDecimals(v, 1);
}

// The sign is written here and label() gets the magnitude, so a minus cannot appear twice: -9
// gives -9 and 20 gives +20. Zero counts as non-negative and gets a plus.
std::string RiteNumberText::signedLabel(double v) { return v < 0 ? "-" + label(-v) : "+" + label(v); }

std::string RiteNumberText::seconds(double v) { return v == 1 ? "1 second" : label(v) + " seconds"; }

std::string RiteNumberText::duration(double v) {
  // Minutes are used only when they come out whole: 60 gives 1 minute, 120 gives 2 minutes, and 90
  // stays 90 seconds. Anything below 60 stays in seconds as well, and so does infinity.
  if (v >= 60 && std::isfinite(v) && std::fmod(v, 60) == 0) {
    const double m = v / 60;
    return m == 1 ? "1 minute" : label(m) + " minutes";
  }
  return seconds(v);
}

std::string RiteNumberText::ordinal(int64_t n) {
  // The remainder keeps the sign of n, so llabs makes -21 end like 21. Taking the remainder first
  // also keeps llabs away from the smallest int64, whose absolute value does not fit.
  const int64_t last = std::llabs(n % 10), lastTwo = std::llabs(n % 100);
  const char* suffix = "th";
  // 11, 12 and 13 take th despite their last digit, and so do 111 to 113 because the last two
  // digits are tested: 112 % 100 = 12 gives 112th, while 22 gives 22nd.
  if (lastTwo < 11 || lastTwo > 13) {
    if (last == 1) suffix = "st";
    if (last == 2) suffix = "nd";
    if (last == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// ---------------------------------------------------------------- facets

namespace {

// Indexed by the numeric value of ForgePassiveFacet, so the order must match the enum exactly; a
// swapped pair would compile and give each facet the other's key. Too many strings fail to
// compile, while too few leave empty entries at the end. Recipes name facets by these strings, so
// changing one breaks the recipes that use it. A key can differ from its enumerator: staticCharge
// is static here.
constexpr std::string_view kFacetKeys[kForgePassiveFacetCount] = {
    "attackSpeed", "lifeSteal", "damageDealt", "damageReceived", "spellDamage", "cooldownReduction",
    "healingReceived", "healingDone", "thorns", "manaDrain", "crowdControlReduction", "groundSlam", "bleed",
    "momentum", "voidMark", "cleave", "overcharge", "kindle", "deadeye", "echo", "lastStand", "rebirth",
    "summonPower", "summonKillHeal", "sharedFate", "static", "execute", "killHeal", "shockwave", "ricochet",
    "frostbite", "thunderclap"};

std::string n(double v) { return RiteNumberText::label(v); }
std::string count(int64_t v) { return std::to_string(v); }

// The facet's first carried field, as a number.
double firstValue(F f, const U& a) {
  // The value has two uses: presentIn takes non-zero to mean the facet is there, and linesFor
  // prints it as the main number. A facet with several fields therefore needs the one that can
  // stand for the whole. Integer counts are widened to double to share the return type.
  switch (f) {
    case F::attackSpeed: return a.attackSpeedPercent;
    case F::lifeSteal: return a.lifeStealPercent;
    case F::damageDealt: return a.damageDealtPercent;
    case F::damageReceived: return a.damageReceivedPercent;
    case F::spellDamage: return a.spellDamagePercent;
    case F::cooldownReduction: return a.cooldownReductionPercent;
    case F::healingReceived: return a.healingReceivedPercent;
    case F::healingDone: return a.healingDonePercent;
    case F::thorns: return a.thornsPercent;
    case F::manaDrain: return a.manaDrainPercent;
    case F::crowdControlReduction: return a.crowdControlReductionPercent;
    case F::groundSlam: return a.groundSlamBonusDamagePercent;
    case F::bleed: return a.damageBleedPercent;
    case F::momentum: return a.momentumDamagePercentPerStack;
    case F::voidMark: return a.voidMarkDetonationPercent;
    case F::cleave: return a.cleaveDamagePercent;
    case F::overcharge: return a.wandShotDamagePercent;
    // For facets that trigger on a hit count, the first field is the interval and not the
    // strength. linesFor reads the interval through ordinal() and the strength from its own field:
    // 2 and 50 become every 2nd hit and 50% of the hit.
    case F::kindle: return double(a.kindleEveryHits);
    case F::deadeye: return a.deadeyeDamagePercent;
    case F::echo: return a.echoChancePercent;
    // Only the heal is returned, so an ability with just the damage cut gives 0 here; presentIn
    // has its own case for that.
    case F::lastStand: return a.lastStandHealPercent;
    // The cooldown stands for the facet because a heal of 0 is still a rebirth, worded by linesFor
    // as 1 HP. Testing the heal would hide it.
    case F::rebirth: return a.rebirthCooldownSeconds;
    case F::summonPower: return a.packLeaderPercent;
    case F::summonKillHeal: return a.summonKillHealPercent;
    case F::sharedFate: return a.sharedFateRedirectPercent;
    case F::staticCharge: return double(a.staticChainTargets);
    case F::execute: return a.executeDamagePercent;
    case F::killHeal: return a.killHealPercent;
    case F::shockwave: return double(a.shockwaveEveryHits);
    case F::ricochet: return double(a.ricochetTargets);
    case F::frostbite: return double(a.frostbiteEveryHits);
    case F::thunderclap: return double(a.thunderclapEveryHits);
  }
  // A value outside the enum ends up here and reads as absent in presentIn, so project returns
  // null for it.
  return 0;
}

// Only the facet's own fields of `src` (and the ground slam's element).
U carried(F f, const U& src) {
  // Starts from a default ability and copies one facet's fields, so a unique with both life steal
  // and thorns yields just the one asked for. The result is a separate object that project can
  // weaken without touching the unique. A field left out here falls back to its default in the
  // forged rite with no error, so a new companion field must be added to its case. The lines and
  // summary are left for project to write.
  U o;
  switch (f) {
    case F::attackSpeed: o.attackSpeedPercent = src.attackSpeedPercent; break;
    case F::lifeSteal: o.lifeStealPercent = src.lifeStealPercent; break;
    case F::damageDealt: o.damageDealtPercent = src.damageDealtPercent; break;
    case F::damageReceived: o.damageReceivedPercent = src.damageReceivedPercent; break;
    case F::spellDamage: o.spellDamagePercent = src.spellDamagePercent; break;
    case F::cooldownReduction: o.cooldownReductionPercent = src.cooldownReductionPercent; break;
    case F::healingReceived: o.healingReceivedPercent = src.healingReceivedPercent; break;
    case F::healingDone: o.healingDonePercent = src.healingDonePercent; break;
    case F::thorns: o.thornsPercent = src.thornsPercent; break;
    case F::manaDrain: o.manaDrainPercent = src.manaDrainPercent; break;
    case F::crowdControlReduction: o.crowdControlReductionPercent = src.crowdControlReductionPercent; break;
    case F::groundSlam:
      o.groundSlamBonusDamagePercent = src.groundSlamBonusDamagePercent;
      o.groundSlamBonusElement = src.groundSlamBonusElement;
      break;
    case F::bleed: o.damageBleedPercent = src.damageBleedPercent; break;
    case F::momentum: o.momentumDamagePercentPerStack = src.momentumDamagePercentPerStack; break;
    // The mark count is copied as it stands, even below 1. linesFor then prints 5, but that number
    // is not written to the field.
    case F::voidMark:
      o.voidMarkDetonationPercent = src.voidMarkDetonationPercent;
      o.voidMarkMarks = src.voidMarkMarks;
      break;
    case F::cleave: o.cleaveDamagePercent = src.cleaveDamagePercent; break;
    case F::overcharge:
      o.wandShotDamagePercent = src.wandShotDamagePercent;
      o.wandChainTargets = src.wandChainTargets;
      break;
    case F::kindle:
      o.kindleEveryHits = src.kindleEveryHits;
      o.kindleBurnPercent = src.kindleBurnPercent;
      break;
    case F::deadeye: o.deadeyeDamagePercent = src.deadeyeDamagePercent; break;
    case F::echo:
      o.echoChancePercent = src.echoChancePercent;
      o.echoDamagePercent = src.echoDamagePercent;
      break;
    // The threshold, buff time and cooldown travel with the heal and the damage cut. A threshold
    // of 0 is copied as 0; the 30% that linesFor shows in its place exists in the text only.
    case F::lastStand:
      o.lastStandHealPercent = src.lastStandHealPercent;
      o.lastStandDamageReductionPercent = src.lastStandDamageReductionPercent;
      o.lastStandHpPercent = src.lastStandHpPercent;
      o.lastStandBuffSeconds = src.lastStandBuffSeconds;
      o.lastStandCooldownSeconds = src.lastStandCooldownSeconds;
      break;
    case F::rebirth:
      o.rebirthCooldownSeconds = src.rebirthCooldownSeconds;
      o.rebirthHealPercent = src.rebirthHealPercent;
      o.rebirthImmunitySeconds = src.rebirthImmunitySeconds;
      break;
    case F::summonPower: o.packLeaderPercent = src.packLeaderPercent; break;
    case F::summonKillHeal: o.summonKillHealPercent = src.summonKillHealPercent; break;
    // sharedFateTakenPercent does not appear in the facet's line, so dropping it here would change
    // the forged ability with no change in its text. The same holds for staticRechargeSeconds in
    // the next case.
    case F::sharedFate:
      o.sharedFateRedirectPercent = src.sharedFateRedirectPercent;
      o.sharedFateTakenPercent = src.sharedFateTakenPercent;
      break;
    case F::staticCharge:
      o.staticChainTargets = src.staticChainTargets;
      o.staticDamagePercent = src.staticDamagePercent;
      o.staticRechargeSeconds = src.staticRechargeSeconds;
      break;
    case F::execute: o.executeDamagePercent = src.executeDamagePercent; break;
    case F::killHeal: o.killHealPercent = src.killHealPercent; break;
    case F::shockwave:
      o.shockwaveEveryHits = src.shockwaveEveryHits;
      o.shockwaveStunSeconds = src.shockwaveStunSeconds;
      break;
    case F::ricochet:
      o.ricochetTargets = src.ricochetTargets;
      o.ricochetDamagePercent = src.ricochetDamagePercent;
      break;
    case F::frostbite:
      o.frostbiteEveryHits = src.frostbiteEveryHits;
      o.frostbiteFreezeSeconds = src.frostbiteFreezeSeconds;
      break;
    case F::thunderclap:
      o.thunderclapEveryHits = src.thunderclapEveryHits;
      o.thunderclapTargets = src.thunderclapTargets;
      o.thunderclapDamagePercent = src.thunderclapDamagePercent;
      break;
  }
  return o;
}

// The separator is added only once some text is in place, so a single line comes back unchanged
// and an empty list gives an empty string. Because linesFor returns one line, a projected facet's
// summary equals that line.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : ", ") + l;
  return out;
}

}  // namespace

std::string_view ForgePassiveFacets::key(ForgePassiveFacet f) { return kFacetKeys[size_t(f)]; }

// Inverse of key(): the index of the matching string is cast back to the enum, which relies on the
// enumerators running from 0 without gaps. The match is exact. An unknown name gives nullopt, and
// forRecipe then returns null for a recipe that relies on it.
std::optional<ForgePassiveFacet> ForgePassiveFacets::byKey(std::string_view key) {
  for (int i = 0; i < kForgePassiveFacetCount; ++i)
    if (kFacetKeys[i] == key) return ForgePassiveFacet(i);
  return std::nullopt;
}

// Decides whether a facet can be forged from an ability. Negative values count as present, so
// damage received of -9 is found just like damage dealt of 18. The special cases are facets with
// two fields where testing the first alone would give a different answer.
bool ForgePassiveFacets::presentIn(ForgePassiveFacet f, const UniqueWeaponAbility& a) {
  switch (f) {
    case F::overcharge: return a.wandShotDamagePercent != 0 || a.wandChainTargets != 0;
    // Both fields must be set, so an interval of 2 with a burn of 0 is not a kindle facet.
    // staticCharge follows the same rule for targets and damage, while overcharge and lastStand
    // need only one of their two.
    case F::kindle: return a.kindleEveryHits != 0 && a.kindleBurnPercent != 0;
    case F::staticCharge: return a.staticChainTargets != 0 && a.staticDamagePercent != 0;
    case F::lastStand: return a.lastStandHealPercent != 0 || a.lastStandDamageReductionPercent != 0;
    default: return firstValue(f, a) != 0;  // NaN is not 0
  }
}

// Facets come out in enum order, not by strength or by the order of the ability's own lines. An
// ability with no facet gives an empty list. Each facet found can be passed to project with the
// same ability without getting null, since both rely on presentIn.
std::vector<ForgePassiveFacet> ForgePassiveFacets::facetsOf(const UniqueWeaponAbility& a) {
  std::vector<ForgePassiveFacet> out;
  for (int i = 0; i < kForgePassiveFacetCount; ++i)
    if (presentIn(ForgePassiveFacet(i), a)) out.push_back(ForgePassiveFacet(i));
  return out;
}

std::vector<std::string> ForgePassiveFacets::linesFor(ForgePassiveFacet f, const UniqueWeaponAbility& a) {
  using T = RiteNumberText;
  const double v = firstValue(f, a);
  // V is the plain number and S carries an explicit sign. S serves the bonuses that can also be
  // penalties: -9 gives -9% damage received. Lines that write their own plus before V, such as
  // Momentum and Execute, are worded for positive values.
  const std::string V = n(v), S = T::signedLabel(v);
  std::string line;
  switch (f) {
    case F::attackSpeed: line = S + "% attack speed"; break;
    case F::lifeSteal: line = S + "% life steal"; break;
    case F::damageDealt: line = S + "% damage dealt"; break;
    case F::damageReceived: line = S + "% damage received"; break;
    case F::spellDamage: line = S + "% damage to all spells"; break;
    case F::cooldownReduction: line = S + "% cooldown reduction to all spells"; break;
    case F::healingReceived: line = S + "% healing received"; break;
    case F::healingDone: line = S + "% healing done by your spells"; break;
    case F::thorns: line = "Reflects " + V + "% of damage taken back at the attacker"; break;
    case F::manaDrain: line = "Restores mana equal to " + V + "% of damage dealt"; break;
    case F::crowdControlReduction: line = "Stuns, freezes and slows on you last " + V + "% shorter"; break;
    case F::groundSlam:
      line = "Ground Slam deals " + V + "% of each hit as additional " + a.groundSlamBonusElement + " damage";
      break;
    case F::bleed: line = V + "% of damage dealt bleeds over 5 seconds"; break;
    case F::momentum:
      line = "Momentum: +" + V + "% damage per consecutive hit on the same target (max 10 stacks)";
      break;
    case F::voidMark:
      // A mark count below 1 is read as 5, so an ability with a detonation percentage and a count
      // of 0 still says every 5th hit.
      line = "Void Mark: every " + T::ordinal(a.voidMarkMarks < 1 ? 5 : a.voidMarkMarks) + " hit detonates " + V +
             "% of the stored damage as death damage within 2 tiles";
      break;
    case F::cleave: line = "Cleave: basic attacks also hit all adjacent enemies for " + V + "% damage"; break;
    case F::overcharge:
      line = "Overcharge: +" + V + "% wand shot damage";
      // The chain clause needs at least one target. With 60 and 2 the line is Overcharge: +60%
      // wand shot damage, chains to 2 more enemies; with 60 and 0 it stops after damage.
      if (a.wandChainTargets >= 1) line += ", chains to " + count(a.wandChainTargets) + " more enemies";
      break;
    case F::kindle:
      line = "Kindle: every " + T::ordinal(a.kindleEveryHits) + " hit ignites the target for " +
             n(a.kindleBurnPercent) + "% of the hit over 4 seconds";
      break;
    case F::deadeye: line = "Deadeye: +" + V + "% distance damage against a new or near-full-HP target"; break;
    case F::echo:
      line = "Echo: paid spell hits have a " + V + "% chance to strike again for " + n(a.echoDamagePercent) +
             "% damage";
      break;
    case F::lastStand:
      // A threshold of 0 or less is shown as 30. With a threshold of 0, a heal of 15 and a cut of
      // 40, this yields the same sentence as the lastBreath row in the rite table.
      line = "Last Stand: dropping below " + n(a.lastStandHpPercent > 0 ? a.lastStandHpPercent : 30) +
             "% HP heals " + V + "% max HP and cuts damage taken by " + n(a.lastStandDamageReductionPercent) + "%";
      break;
    case F::rebirth:
      // Two values have a fallback: a heal of 0 or less becomes 1 HP, and immunity of 0 or less
      // becomes 2 seconds. With both at 0 and a cooldown of 120 the line reads: Rebirth: a killing
      // blow leaves you at 1 HP with 2 seconds of immunity instead (2 minutes cooldown).
      line = "Rebirth: a killing blow leaves you at " +
             (a.rebirthHealPercent > 0 ? n(a.rebirthHealPercent) + "% HP" : std::string("1 HP")) + " with " +
             n(a.rebirthImmunitySeconds > 0 ? a.rebirthImmunitySeconds : 2) + " seconds of immunity instead (" +
             T::duration(a.rebirthCooldownSeconds) + " cooldown)";
      break;
    case F::summonPower: line = "Pack Leader: your summons get +" + V + "% HP and damage"; break;
    case F::summonKillHeal: line = "Your summon's kills heal you for " + V + "% max HP"; break;
    case F::sharedFate: line = "Shared Fate: " + V + "% of the damage nearby allies take is moved to you"; break;
    case F::staticCharge:
      line = "Static: a charged paid spell hit chains to " + count(a.staticChainTargets) + " more enemies for " +
             n(a.staticDamagePercent) + "%";
      break;
    case F::execute: line = "Execute: +" + V + "% damage to targets below 30% HP"; break;
    case F::killHeal: line = "Killing blows heal you for " + V + "% max HP"; break;
    case F::shockwave:
      line = "Shockwave: every " + T::ordinal(a.shockwaveEveryHits) +
             " swing stuns your target and adjacent enemies for " + T::seconds(a.shockwaveStunSeconds);
      break;
    case F::ricochet:
      line = "Ricochet: shots bounce to " + count(a.ricochetTargets) + " more enemies for " +
             n(a.ricochetDamagePercent) + "% damage";
      break;
    case F::frostbite:
      line = "Frostbite: every " + T::ordinal(a.frostbiteEveryHits) + " basic hit freezes the target for " +
             T::seconds(a.frostbiteFreezeSeconds);
      break;
    case F::thunderclap:
      // The sentence names damage before targets, the reverse of the order in carried: an interval
      // of 4, 3 targets and 130 damage give every 4th basic hit, 130% damage and 3 more enemies.
      line = "Thunderclap: every " + T::ordinal(a.thunderclapEveryHits) + " basic hit calls lightning for " +
             n(a.thunderclapDamagePercent) + "% damage that chains to " + count(a.thunderclapTargets) +
             " more enemies";
      break;
  }
  // One line per facet, wrapped in a vector because the ability's lines field is a list.
  return {line};
}

double ForgePassiveFacets::attackSpeedRitePercent(double value) {
  // Written as a negated test so that NaN takes this exit too. Zero and penalties are returned as
  // they are.
  if (!(value > 0)) return value;
  // Gives 40% of the value, rounded to the nearest half: 25 * 0.8 = 20 gives 10, and 21 * 0.8 =
  // 16.8 rounds to 17 and gives 8.5. Steps of a half fit label()'s single decimal, so the text
  // shows the exact number. A very small bonus can vanish: 0.5 * 0.8 = 0.4 rounds to 0.
  return std::round(value * 0.8) / 2;
}

// Works in a fixed order: check that the facet is there, copy its fields, weaken them, then write
// the text. Text written before the weakening would show the unique's number. Life steal of 5 is
// forged as 2.5 and reads +2.5% life steal. The source stays untouched, and each successful call
// allocates a new const object, which is why forRecipe keeps the result.
AbilityRef ForgePassiveFacets::project(ForgePassiveFacet f, const UniqueWeaponAbility& source) {
  if (!presentIn(f, source)) return nullptr;
  U o = carried(f, source);
  // Stays true only for the facets with a case below; the default clears it. A newly weakened
  // facet needs its own case ending in break, or its text would show the source's number. For the
  // rest, o and source give the same text, since carried copies every field that linesFor reads.
  bool derived = true;
  switch (f) {
    case F::attackSpeed: o.attackSpeedPercent = attackSpeedRitePercent(o.attackSpeedPercent); break;
    // Halving can leave more digits than the text shows: 3.5 becomes 1.75 in the field, while
    // label() prints one decimal.
    case F::lifeSteal: o.lifeStealPercent /= 2; break;
    case F::cooldownReduction:
      // Only a positive reduction is halved; a negative one passes at full strength.
      // healingReceived and healingDone below have no such test, so -20 becomes -10.
      if (o.cooldownReductionPercent > 0) o.cooldownReductionPercent /= 2;
      break;
    case F::healingReceived: o.healingReceivedPercent /= 2; break;
    case F::healingDone: o.healingDonePercent /= 2; break;
    case F::manaDrain: o.manaDrainPercent /= 2; break;
    default: derived = false;
  }
  // A weakened facet shows its own number; the others keep the unique's line.
  o.lines = linesFor(f, derived ? o : source);
  // Joined from the finished lines, so it must follow their assignment.
  o.summary = joined(o.lines);
  return std::make_shared<const U>(std::move(o));
}

// ---------------------------------------------------------------- recipes

AbilityRef ForgeRecipeAbilities::forRecipe(int64_t recipeId) {
  // The definition is looked up on each call, even when the ability is cached, because the cache
  // check compares against it. An unknown id or a recipe that is not passive gives null and leaves
  // the cache alone; an entry made earlier for that id stays but is not returned.
  const ForgeRecipeDef* d = ForgeCrafting::recipeFor(recipeId);
  if (!d || d->type != ForgeRecipeType::passive) return nullptr;
  // An entry counts only while the recipe still names the same rite, facet and source item. If one
  // of them differs, the ability is rebuilt and the entry replaced. A hit returns the same pointer
  // as before, which saves building the ability and its text again.
  auto it = _cache.find(recipeId);
  if (it != _cache.end() && it->second.rite == d->rite && it->second.facet == d->facet &&
      it->second.source == d->source)
    return it->second.ability;
  AbilityRef ability;
  // The branches are tried in order and the first that applies is final. A recipe with a rite
  // never looks at its facet, so an unknown rite key gives null rather than falling back. Next
  // comes the facet, and last a legacy recipe with a source above 0, which gets the source's
  // ability without project's weakening. If none applies, the ability stays null.
  if (d->rite) {
    if (const ForgePvpRite* r = ForgePvpRite::byKey(*d->rite)) ability = r->ability;
  } else if (d->facet) {
    const std::optional<ForgePassiveFacet> f = ForgePassiveFacets::byKey(*d->facet);
    // A source id of 0 or less is not looked up and leaves unique null. project dereferences the
    // unique, so it runs only when both the facet and the unique were found, and it can still
    // return null if the unique lacks that facet.
    const AbilityRef unique = d->source > 0 ? UniqueItemRules::abilityFor(d->source) : nullptr;
    if (f && unique) ability = ForgePassiveFacets::project(*f, *unique);
  } else if (d->legacy && d->source > 0) {
    // A retired rite forged the source's whole power.
    ability = UniqueItemRules::abilityFor(d->source);
  }
  // Null results are stored too, so a recipe that resolved to nothing is not resolved again while
  // its rite, facet and source stay the same. Indexing with [] adds an entry or overwrites an
  // outdated one, which keeps one entry per recipe id.
  _cache[recipeId] = Entry{d->rite, d->facet, d->source, ability};
  return ability;
}

}  // namespace vorthune
