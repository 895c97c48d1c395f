/*
 * Turns an item, a catalogue entry or a stash entry into the strings and label/value pairs of the
 * details card. An item in hand is judged by its runtime class first and its catalogue entry
 * second (_kindLabel, _statLines); a stash entry has only its ids and numbers to go by, so it
 * takes _kindFromDef and stashEntryStatLines. Footnote and ability lines need just the class id,
 * craft data and enhance level, so both routes share them. Nothing is stored here, but the regen
 * chips read the running world's multiplier. The functions that take a catalogue entry accept null
 * for it.
 */
#include "components/ui/inventory/item_detail_lines.h"

#include <cmath>
#include <cstdio>

#include "components/game/items/client_bag.h"
#include "components/game/items/item.h"
#include "components/game/items/weapon.h"
#include "components/game/progress_display.h"
#include "components/ui/forge_item_texts.h"
#include "components/ui/inventory/inventory_rules.h"
#include "imports/dungeon_class_import.h"
#include "l10n/l10n.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/character_build/gear_defense.h"
#include "sim/character_build/holy_forge_crucible.h"
#include "sim/character_build/wing_upgrade_rules.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/heal_math.h"
#include "sim/combat/regen_math.h"
#include "sim/forge/forge_crafting.h"
#include "sim/forge/forge_texts.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/pets.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/spell_power_mana.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune::inventory_ui {

namespace {

// Compares the dynamic type, so an object of a class derived from T does not match, while the
// dynamic_cast tests further down accept derived classes too. Swapping one for the other changes
// which branch an item takes.
template <class T>
bool isExactly(const Item& item) {
  return typeid(item) == typeid(T);
}

// Both ends of the range belong to it. The id decides, so neither the item's class nor a catalogue
// entry is needed.
bool isCrystalShard(int64_t classId) { return classId >= ElementalShardCatalog::kFirstRegularId && classId <= 9635; }

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// an element is added. The return after it serves a value outside the list.
std::string elementLabel(DamageElement e) {
  switch (e) {
    case DamageElement::physical: return "Physical";
    case DamageElement::blood: return "Blood";
    case DamageElement::fire: return "Fire";
    case DamageElement::ice: return "Ice";
    case DamageElement::lightning: return "Lightning";
    case DamageElement::earth: return "Earth";
    case DamageElement::death: return "Death";
  }
  return "Physical";
}

// A pattern or rite rides in the scroll class (its catalogue kind) but opens
// no dungeon: the forge names it and says what it teaches, as in the stash.
bool isDungeonScroll(const Item& item) {
  return isExactly<DungeonScroll>(item) && !ForgeCrafting::isRecipeItem(item.classId);
}

// _statLines looks for the label "Count" to learn whether a stack already has its chip, so this
// text and that test must change together.
ItemStatLine countLine(int64_t count) { return {"Count", "x" + std::to_string(count), false}; }

// Armour pieces, wings, rings and unique necklaces grow with their enhance level.
bool takesWearableEnhance(const ItemData* def) {
  // A kind let through here gets its Enhance chip and its levelled armour in part B of _statLines.
  // Weapons add their own Enhance chip in part A, so letting them through would show it twice.
  if (!def) return false;
  const ItemKind k = def->row.kind;
  if (itemKindIsArmourPiece(k) || k == ItemKind::wings || k == ItemKind::ring) return true;
  return k == ItemKind::necklace && def->row.unique;
}

// Already translated. An unknown id gives an empty string, which leaves a gap in the sentence
// around it instead of failing.
std::string catalogueName(int64_t classId) {
  const ItemData* d = ItemImport::byId(classId);
  return d ? L10n::tr(d->row.name) : std::string();
}

// llround takes halves away from zero: 2.5 becomes "3" and 2.4 becomes "2".
std::string wholeNumber(double v) { return std::to_string(int64_t(std::llround(v))); }

}  // namespace

// ---- kind labels

std::string _kindLabel(const Item& item, const ItemData* def) {
  // The id is tested before any class, so a shard gets this label whichever item class carries it.
  if (isCrystalShard(item.classId)) return "Elemental Shard";
  if (auto* w = dynamic_cast<const Weapon*>(&item)) {
    // A wand needs both an element and a mana cost. The test stands before isDistance, so a weapon
    // that meets both reads "Wand".
    if (w->attackElement && w->manaPerShot > 0) return "Wand";
    if (w->isDistance()) return "Distance weapon";
    return w->twoHanded ? "Two-handed weapon" : "One-handed weapon";
  }
  if (isExactly<WeaponEnhanceScroll>(item)) return "Soul Gem";
  // A recipe item fails isDungeonScroll although its class is DungeonScroll. It falls through to
  // _kindFromDef, which asks the forge for a label before it looks at the kind.
  if (isExactly<RankRevealScroll>(item) || isDungeonScroll(item)) return "Scroll";
  if (isExactly<JewelOfGod>(item)) return "Jewel of God";
  if (isExactly<HealingItem>(item)) return "Potion";
  if (isExactly<ElementalRune>(item)) return "Rune";
  if (isExactly<SoulShard>(item)) return "Jewel";
  if (isExactly<BlessedGem>(item)) return "Blessed Gem";
  if (isExactly<Ammunition>(item)) return "Ammunition";
  // Classes without a test above, such as worn gear that is no weapon, are named by their
  // catalogue entry alone.
  return _kindFromDef(def);
}

std::string _kindFromDef(const ItemData* def) {
  if (!def) return "Item";
  const ItemBalanceEntry& r = def->row;
  // Patterns, rites, essences, materials and minerals are named by the forge.
  if (std::optional<std::string> forge = ForgeTexts::forgeKindLabel(r.id)) return *forge;
  switch (r.kind) {
    case ItemKind::weapon:
      if (r.manaPerShot > 0) return "Wand";
      if (r.usesAmmo) return "Distance weapon";
      return def->twoHanded ? "Two-handed weapon" : "One-handed weapon";
    case ItemKind::ammo: return "Ammunition";
    case ItemKind::healing: return "Potion";
    case ItemKind::helmet: return "Helmet";
    case ItemKind::armor: return "Armor";
    case ItemKind::trousers: return "Trousers";
    case ItemKind::boots: return "Boots";
    case ItemKind::necklace: return "Necklace";
    case ItemKind::ring: return "Ring";
    case ItemKind::scroll: return "Gem";
    case ItemKind::rune: return "Rune";
    // Kinds without a case end here. Wings, for one, read "Item" unless the forge label above has
    // already named them.
    default: return "Item";
  }
}

// ---- footnotes

std::string _petBonusLine(const items::PetSpec& pet) {
  // Bonuses keep the order of the pet's list and are translated one by one before the joined text
  // goes into the sentence. Max health 5 and damage 3 give "+5% max health, +3% damage" in
  // English.
  std::string bonuses;
  for (const auto& [stat, value] : pet.bonuses) {
    const char* t = "";
    switch (stat) {
      case items::PetStat::maxHp: t = "+{n}% max health"; break;
      case items::PetStat::maxMana: t = "+{n}% max mana"; break;
      case items::PetStat::damage: t = "+{n}% damage"; break;
      case items::PetStat::attackSpeed: t = "+{n}% attack speed"; break;
      case items::PetStat::hpRegen: t = "+{n}% health regen"; break;
      case items::PetStat::manaRegen: t = "+{n}% mana regen"; break;
    }
    if (!bonuses.empty()) bonuses += ", ";
    bonuses += L10n::trf(t, {{"n", wholeNumber(value)}});
  }
  // Any temper other than the two tested reads "Hybrid", so a new one needs its own case here.
  const char* temper = pet.temper == items::PetTemper::aggressive   ? "Aggressive"
                       : pet.temper == items::PetTemper::defensive ? "Defensive"
                                                                    : "Hybrid";
  return L10n::trf("{temper} pet. While fed: {bonuses}.", {{"temper", L10n::tr(temper)}, {"bonuses", bonuses}});
}

namespace {
// One decimal, or none when the number is whole.
std::string wingNumber(double v) {
  // Rounding comes before the whole number test, so the test sees what will be printed: 2.96
  // rounds to 3.0 and prints "3", while 2.25 rounds to 2.3 and prints "2.3". Testing the raw value
  // would print "3.0" for the first.
  const double tenths = std::round(v * 10) / 10;
  if (tenths == std::floor(tenths)) return std::to_string(int64_t(tenths));
  char out[32];
  std::snprintf(out, sizeof out, "%.1f", tenths);
  return out;
}
}  // namespace

std::string _wingLines(const WingSpec& wings, int64_t enhanceLevel) {
  // The bonuses are asked for at the given level, so the same wings print other numbers as they
  // are enhanced.
  const WingBonuses b = WingCatalog::bonusesFor(wings.itemId, enhanceLevel);
  // The last label takes every archetype that is not one of the three tested.
  const char* kind = wings.archetype == WingArchetype::offensive   ? "Offensive"
                     : wings.archetype == WingArchetype::defensive ? "Defensive"
                     : wings.archetype == WingArchetype::utility   ? "Utility"
                                                                   : "Attack Speed";
  // These three lines are present for all wings, even with a bonus of zero. The bonuses in the
  // table below appear only when above zero.
  std::vector<std::string> lines{
      L10n::trf("{kind} wings, tier {tier}.", {{"kind", L10n::tr(kind)}, {"tier", std::to_string(wings.tier)}}),
      L10n::trf("+{n}% damage dealt", {{"n", wingNumber(b.damageDealtPercent)}}),
      L10n::trf("{n}% damage absorbed", {{"n", wingNumber(b.damageAbsorbPercent)}})};
  // The sign belongs to the template, not to the value: a cooldown reduction of 5 is stored as a
  // positive number, passes the test above zero and prints "-5% cooldowns".
  const std::pair<double, const char*> optional[] = {{b.damageIncreasePercent, "+{n}% damage"},
                                                     {b.maxHpPercent, "+{n}% max HP"},
                                                     {b.maxManaPercent, "+{n}% max mana"},
                                                     {b.attackSpeedPercent, "+{n}% attack speed"},
                                                     {b.movementSpeedPercent, "+{n}% movement speed"},
                                                     {b.cooldownReductionPercent, "-{n}% cooldowns"}};
  for (const auto& [value, text] : optional)
    if (value > 0) lines.push_back(L10n::trf(text, {{"n", wingNumber(value)}}));
  lines.push_back(L10n::tr("Temper them at the Holy Forge up to +20: every bonus grows."));
  // The rule is looked up for the tier the wings would become. Where there is none, the text ends
  // with the tempering line.
  if (const auto rule = WingUpgradeRule::forTier(wings.tier + 1)) {
    // The jewel follows the tier of the wings at hand: tier 1 wings name 12377 on the way to tier
    // 2, and higher ones name 12378. The ids are fixed here, so a further tier with its own jewel
    // needs another case.
    const int64_t jewel = wings.tier <= 0 ? 12376 : wings.tier == 1 ? 12377 : 12378;
    lines.push_back(L10n::trf("At +{level} they can be forged into tier {next} wings with a {jewel}.",
                              {{"level", std::to_string(rule->minWingLevel)},
                               {"next", std::to_string(wings.tier + 1)},
                               {"jewel", L10n::tr(catalogueName(jewel))}}));
  }
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

std::string _wingJewelLine(int64_t tier) {
  const auto rule = WingUpgradeRule::forTier(tier);
  // A tier without an upgrade rule gets the text for forging the first wings. Its levels and
  // percentages are part of the sentence, while the text below fills its own from the rule, so a
  // change to those odds has to be made here by hand, and in the translations keyed by this text.
  if (!rule)
    return L10n::tr(
        "Offer it at the Holy Forge with a crafted weapon or armor piece of group 1-3 at +9 to forge random tier 1 "
        "wings (40%). Up to three more crafted pieces at +7 or more raise the chance to at most 70%. Rarer pieces and "
        "pieces with shards or rites count as higher.");
  // The tier is the one the jewel makes, hence tier - 1 for the wings to offer. The highest chance
  // is a fraction, and llround keeps binary error out of the percent: 0.29 * 100 lies just under
  // 29, and a plain cast would print 28.
  return L10n::trf(
      "Offer it at the Holy Forge with tier {prev} wings at +{level} or more to forge random tier {tier} wings. Higher "
      "wings and up to three gear pieces of group {group}+ at +11 or more raise the chance to at most {max}%. Rarer "
      "pieces and pieces with shards or rites count as higher.",
      {{"prev", std::to_string(tier - 1)},
       {"level", std::to_string(rule->minWingLevel)},
       {"tier", std::to_string(tier)},
       {"group", std::to_string(rule->minGearGroup)},
       {"max", std::to_string(std::llround(rule->maxChance * 100))}});
}

// The first match wins, from wings down to the forge's own footnotes. Only wings use the enhance
// level; for the other classes it has no effect on the text.
std::optional<std::string> _itemFootnote(int64_t classId, int64_t enhanceLevel) {
  if (const std::optional<WingSpec> wings = WingCatalog::forItem(classId)) return _wingLines(*wings, enhanceLevel);
  if (const std::optional<int64_t> jewel = WingCrafting::jewelTier(classId)) return _wingJewelLine(*jewel);
  if (classId == kUnlearningTomeClassId)
    return L10n::tr(
        "Read it to unlearn every skill you have learned, anywhere. Every skill point comes back to spend again. The "
        "tome is used up.");
  // Here the class id is the pet itself. The lookup for pet food comes further down and goes the
  // other way, from a food to the pet that eats it.
  if (const items::PetSpec* pet = items::PetCatalog::forItem(classId)) {
    const std::string food = catalogueName(pet->foodItemId);
    // The sweep decides the wording: 1 or less reads "next to it", while 2 reads "within 2 tiles
    // of it". Each wording is a translation template of its own, so an edit to one usually belongs
    // in the other.
    const std::string fetch =
        pet->sweepTiles <= 1
            ? L10n::trf("Wear it in the pet slot. It flies to loot up to {reach} tiles away and brings back all next to "
                        "it, as your loot filter allows. A hungry pet stops fetching: drop {food} on it to fill half "
                        "its hunger bar.",
                        {{"reach", std::to_string(pet->reachTiles)}, {"food", food}})
            : L10n::trf("Wear it in the pet slot. It flies to loot up to {reach} tiles away and brings back all "
                        "within {sweep} tiles of it, as your loot filter allows. A hungry pet stops fetching: drop "
                        "{food} on it to fill half its hunger bar.",
                        {{"reach", std::to_string(pet->reachTiles)},
                         {"sweep", std::to_string(pet->sweepTiles)},
                         {"food", food}});
    // Three paragraphs in one string, parted by line breaks: the bonuses, how the pet fetches, and
    // how hunger works.
    return _petBonusLine(*pet) + "\n" + fetch + "\n" +
           L10n::tr("It gets hungry over time, faster while you take heavy damage, and gives no bonus while hungry.");
  }
  if (const items::PetSpec* pet = items::PetCatalog::eatenBy(classId))
    return L10n::trf("Pet food for the {pet}. Drop it on your {pet} to fill half its hunger bar.",
                     {{"pet", catalogueName(pet->petItemId)}});
  // The forge may have nothing to say about the class either. The empty result then passes
  // through, and the card leaves the footnote out.
  return forgeItemFootnote(classId);
}

// ---- stat lines

std::optional<ItemStatLine> itemGroupLine(const ItemData* def) {
  // A group below 1 means the entry belongs to none, so it gets no chip.
  if (!def || def->row.group < 1) return std::nullopt;
  return ItemStatLine{"Group", std::to_string(def->row.group), true};
}

std::optional<ItemStatLine> _necklaceRegenLine(const ItemData* def, int64_t enhanceLevel,
                                               const items::CraftedItemData* craft) {
  if (!def) return std::nullopt;
  // The base percent comes from level, group, kind and uniqueness, and the craft data, null for a
  // plain item, is applied on top. Callers ask for every kind of item and rely on a rate that is
  // not above zero to drop the chip.
  const double rate = NecklaceRegen::rolled(
      craft, NecklaceRegen::percentForItem(enhanceLevel, def->row.group, def->row.kind, def->row.unique));
  if (!(rate > 0)) return std::nullopt;
  return ItemStatLine{"Regen", NecklaceRegen::label(rate), true};
}

std::string _scrollTargetLabel(const DungeonScroll& scroll) {
  const DungeonClassDef* d = DungeonClasses::byId(scroll.dungeonClassId);
  // A known class with an empty name also falls back to its id.
  return d && !d->name.empty() ? d->name : scroll.dungeonClassId;
}

// Chips appear in the order they are added. Part A takes at most one branch, chosen by the item's
// class; part B then runs for every item and adds what the catalogue entry knows. The checks at
// the end look at what both parts have added, so they must stay last.
std::vector<ItemStatLine> _statLines(const Item& item, const ItemData* def) {
  std::vector<ItemStatLine> out;
  auto add = [&](std::string label, std::string value, bool accent) {
    out.push_back({std::move(label), std::move(value), accent});
  };
  // A single item needs no count, so only stacks of 2 or more get the chip.
  auto countAbove1 = [&] {
    if (item.count() > 1) out.push_back(countLine(item.count()));
  };
  // Borrowed from the item and null for one that is not crafted. The helpers below are handed it
  // as it is, null included.
  const items::CraftedItemData* craft = item.craft() ? &*item.craft() : nullptr;

  // Part A: what the item's own class carries.
  if (auto* w = dynamic_cast<const Weapon*>(&item)) {
    add("Atk", std::to_string(w->effectiveDamage()), true);
    if (item.materialTier > 0) add("Material", std::string(weapon_upgrade::materialLabel(item.materialTier)), true);
    if (item.enhanceLevel > 0) add("Enhance", "+" + std::to_string(item.enhanceLevel), true);
    add("Range", std::to_string(w->range), false);
    if (const int64_t pen = w->effectiveArmorPenetration(); pen > 0) add("Armor ignored", std::to_string(pen) + "%", true);
    if (w->twoHanded) add("Hands", "2H", false);
    if (w->usesAmmo) add("Ammo", "Arrows", false);
    // The wand test of _kindLabel, and also a cost still above zero once the effective value is
    // taken. A wand whose shots have become free therefore shows neither the Mana nor the Element
    // chip.
    if (w->attackElement && w->manaPerShot > 0 && w->effectiveManaPerShot() > 0) {
      add("Mana", std::to_string(w->effectiveManaPerShot()) + "/shot", true);
      add("Element", elementLabel(*w->attackElement), true);
    }
  } else if (isExactly<WeaponEnhanceScroll>(item)) {
    add("Effect", "75% chance to upgrade items +0\u2026+6. Failure keeps the item level", true);
    countAbove1();
  } else if (isExactly<RankRevealScroll>(item)) {
    add("Effect", "Reveals your hunter rank", true);
    countAbove1();
  } else if (isExactly<JewelOfGod>(item)) {
    add("Effect", "Guaranteed +1 up to +20", true);
    countAbove1();
  } else if (auto* h = dynamic_cast<const HealingItem*>(&item); h && isExactly<HealingItem>(item)) {
    // The flat amount comes from the item, the share of the maximum from its catalogue entry.
    // Without an entry that share is 0 and the flat amount still shows.
    if (h->hp > 0) add("Heal", heal_math::potionRestoreLabel(h->hp, def ? def->row.healHpPercentOfMax : 0, "HP"), true);
    if (h->mana > 0)
      add("Restore", heal_math::potionRestoreLabel(h->mana, def ? def->row.healManaPercentOfMax : 0, "mana"), true);
    countAbove1();
  } else if (isExactly<ElementalRune>(item)) {
    const bool wall = RuneSpells::isMagicWallRune(item.classId);
    add("Effect", wall ? "Magic Wall" : "Heavy missile", true);
    add("Mana", "None", false);
    if (wall) add("Charges", std::to_string(item.count()), false);
    else countAbove1();
  } else if (isExactly<SoulShard>(item)) {
    // No count is added here; a stack of these gets its chip from the check near the end.
    add("Description", "Crafting material obtained from unique items", true);
  } else if (auto* s = dynamic_cast<const DungeonScroll*>(&item); s && isDungeonScroll(item)) {
    if (s->opensAtBoss) add("Teleports to", _scrollTargetLabel(*s) + " boss", true);
    else add("Opens", _scrollTargetLabel(*s), true);
    // The fee depends on the dungeon the scroll leads to, and a free portal shows no chip.
    if (const int64_t fee = QuestCatalog::portalGoldCostFor(s->dungeonClassId); fee > 0)
      add("Portal", std::to_string(fee) + " gold", false);
    countAbove1();
  } else if (isExactly<BlessedGem>(item)) {
    add("Effect", "Upgrades items +0\u2026+9: 70% below +6, 65% from +6. Failure loses 1 level", true);
    countAbove1();
  } else if (auto* a = dynamic_cast<const Ammunition*>(&item); a && isExactly<Ammunition>(item)) {
    add("Atk", std::to_string(a->dmg), true);
    // Ammunition shows its count even for a single piece, and without the "x". The label has to be
    // "Count", or the check near the end would add a second chip.
    add("Count", std::to_string(a->count()), false);
  }

  // Part B: what the catalogue entry adds.
  if (auto g = itemGroupLine(def)) out.push_back(*g);
  // True only when there is an entry, which is why the lines that test armourKind may read def
  // without a check of their own.
  const bool armourKind = def && itemKindIsArmourPiece(def->row.kind);
  const int64_t tier = items::GearTiers::forgedTier(item.classId);
  if (armourKind && def->armorSubclass) {
    const ArmorSubclass s = *def->armorSubclass;
    add("Class", s == ArmorSubclass::light ? "Light Armor" : s == ArmorSubclass::armor ? "Armor" : "Heavy Armor", true);
  }
  if (armourKind && tier > 0) add("Material", weapon_upgrade::materialLabelFor(def->row.kind, tier), true);
  const bool wearable = takesWearableEnhance(def);
  if (wearable && item.enhanceLevel > 0) add("Enhance", "+" + std::to_string(item.enhanceLevel), true);
  // Wearables that grow with their level have their armour worked out from the item; anything else
  // shows the bare catalogue number, and an item without an entry counts as 0.
  const int64_t armour = wearable ? Equipment::armorValueOf(item) : (def ? def->row.armor : 0);
  if (armour > 0 && def) {
    const std::optional<ArmorSubclass> s = def->armorSubclass;
    // An entry without a subclass compares unequal to both, so it is treated like heavy armour
    // below.
    const bool light = s == ArmorSubclass::light, medium = s == ArmorSubclass::armor;
    auto [hp, mana] =
        EquippedDefense::vitalBonusFor(armour, def->row.kind, s, EquippedDefense::isUniqueGear(def->row.unique, craft));
    // The same armour value is shown under different labels. With 12, light armour shows only
    // Elemental resist 12, the middle subclass shows Armor 12 and Elemental resist 12, and heavy
    // armour or a piece without a subclass shows only Armor 12.
    if (!light) add("Armor", std::to_string(armour), true);
    if (hp > 0) add("Max HP", "+" + std::to_string(hp), true);
    if (mana > 0) add("Max mana", "+" + std::to_string(mana), true);
    if (light || medium) add("Elemental resist", std::to_string(armour), true);
  }
  if (def) {
    const ItemBalanceEntry& r = def->row;
    const double speed = GearSpeed::bonusFor(r.speedBonus, item.enhanceLevel, r.kind, tier, r.wearDurationSeconds);
    if (speed > 0) add("Speed", "+" + GearSpeed::label(speed), true);
    if (r.damageBonus > 0) add("Atk", "+" + std::to_string(r.damageBonus), true);
    // A crafted item does not show the resistance of its catalogue entry, even where the entry has
    // one.
    if (!craft && r.elementResistancePercent > 0)
      add("Resist", "+" + regen_math::formatRegenAmount(r.elementResistancePercent) + "% all elements", true);
    // A multiplier of 1 changes nothing, so only larger ones are worth a chip.
    if (r.expMultiplier > 1) add("Exp", std::to_string(r.expMultiplier) + "x", true);
    if (r.maxDeathLevelsLost > 0)
      add("Death loss", r.maxDeathLevelsLost == 1 ? "Max 1 level" : "Max " + std::to_string(r.maxDeathLevelsLost) + " levels",
          true);
    if (auto n = _necklaceRegenLine(def, item.enhanceLevel, craft)) out.push_back(*n);
    // Regeneration is shown as it works in the running world, so the same item can read
    // differently when the world's multiplier changes.
    const double world = WorldDifficultyDisplay::instance().regenMultiplier();
    struct Candidate {
      double perTick;
      const char* unit;
      bool percent;
    };
    // Percent and flat regeneration are separate values, for health and for mana, and each one
    // above zero gets its own chip. One item can thus show up to four here, besides the
    // necklace's.
    const Candidate regen[] = {
        {items::CraftedItemData::rolledRate(craft, r.regenHpPercentPerTick), "HP", true},
        {double(items::CraftedItemData::rolledStat(r.regenHpPerTick, craft)), "HP", false},
        {items::CraftedItemData::rolledRate(craft, r.regenManaPercentPerTick), "MP", true},
        {double(items::CraftedItemData::rolledStat(r.regenManaPerTick, craft)), "MP", false},
    };
    for (const Candidate& c : regen) {
      // Written as a negation so that a value that is not a number is skipped along with zero and
      // negatives.
      if (!(c.perTick > 0)) continue;
      const std::string amount = regen_math::formatRegenAmount(regen_math::effectiveRegenPerSecond(c.perTick, world));
      // The percent flag only decides what follows the number: an amount of "3" reads "+3% HP/s"
      // or "+3 HP/s".
      add("Regen", "+" + amount + (c.percent ? "% " : " ") + c.unit + "/s", true);
    }
  }
  // The branches of part A differ in whether they write a count, so the list itself is searched.
  // This catches stacks of classes that have no branch at all and keeps the others from getting a
  // second Count chip.
  bool hasCount = false;
  for (const ItemStatLine& l : out) hasCount = hasCount || l.label == "Count";
  if (item.count() > 1 && !hasCount) out.push_back(countLine(item.count()));
  if (def && def->row.wearDurationSeconds > 0) {
    // An item without a remaining time of its own shows the full duration of its entry.
    const double left = item.wearRemainingSeconds ? *item.wearRemainingSeconds : double(def->row.wearDurationSeconds);
    add("Left", formatTimeLeft(left), true);
  }
  return out;
}

std::vector<ItemStatLine> stashEntryStatLines(const HeadlessInventoryEntry& e, const ItemData* def) {
  std::vector<ItemStatLine> out;
  const items::CraftedItemData* craft = e.craft ? &*e.craft : nullptr;
  // There is no Weapon or Ammunition object to ask here, so the number and its label are both
  // looked up by class id. A value of 0 leaves the chip out.
  if (const int64_t v = ItemDisplay::combatStatValueForId(e.itemClassId, craft, e.enhanceLevel); v > 0)
    out.push_back({ItemDisplay::combatStatLabelForId(e.itemClassId), std::to_string(v), true});
  if (auto n = _necklaceRegenLine(def, e.enhanceLevel, craft)) out.push_back(*n);
  if (auto g = itemGroupLine(def)) out.push_back(*g);
  if (const int64_t tier = items::GearTiers::forgedTier(e.itemClassId); tier > 0)
    out.push_back({"Material", ItemDisplay::materialLabelForId(e.itemClassId, tier), true});
  if (e.enhanceLevel > 0) out.push_back({"Enhance", "+" + std::to_string(e.enhanceLevel), true});
  if (e.count > 1) out.push_back(countLine(e.count));
  return out;
}

// ---- ability lines

std::vector<std::string> _abilityLines(int64_t classId, const items::CraftedItemData* craft, int64_t enhanceLevel) {
  std::vector<std::string> out;
  // Craft data settles the matter: the function returns even if the rites gave no line, so a
  // crafted item never falls back to the class's own ability or to the ammunition lines. Empty
  // ability references are skipped.
  if (craft) {
    for (const AbilityRef& a : UniqueItemRules::craftedAbilities(*craft, classId, enhanceLevel))
      if (a)
        for (std::string& l : SpellPowerMana::abilityLines(*a)) out.push_back(std::move(l));
    return out;
  }
  // The ability of the class comes first; the on-hit lines are asked for only when it has none.
  if (AbilityRef a = UniqueItemRules::abilityFor(classId)) return SpellPowerMana::abilityLines(*a);
  return AmmoOnHit::linesFor(classId);
}

}  // namespace vorthune::inventory_ui
