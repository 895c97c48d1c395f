/*
 * Turns a class id and the caller's options into the concrete item object. Coin classes leave
 * first as currency piles, then the catalogue entry's kind sends chests and gold off early and a
 * switch builds the rest. An id without an entry is treated as generic, which is what lets the
 * other switch cases read the entry without a null test. Pictures come only from synchronous
 * lookups, so a new item may start with an empty buffer.
 */
#include "components/game/items/item_factory.h"

#include "components/game/items/weapon.h"
#include "assets/coin_animations.h"
#include "components/game/items/item_sprite_bytes.h"
#include "components/catalogs/item_import.h"
#include "core/game_ids.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/items/bag_rules.h"
#include "sim/items/gear_tiers.h"

namespace vorthune {

namespace {

// The result is never null: an empty buffer stands for no picture yet, and ensureGroundImage skips
// it.
SpriteBytes itemFactorySprite(int64_t classId, int64_t tier) {
  const ItemData* def = ItemImport::byId(classId);
  if (def && (def->usesWeaponSheet() || def->usesArmorSheet())) {
    if (ImageBytes b = ItemSpriteBytes::sheetBytesFor(classId, tier); b && !b->empty()) return b;
    // A weapon whose sheet tile is not available stops here with an empty buffer, while armour
    // goes on to try bytesFor.
    if (def->usesWeaponSheet()) return std::make_shared<const std::vector<uint8_t>>();
  }
  if (ImageBytes b = ItemSpriteBytes::bytesFor(classId); b && !b->empty()) return b;
  return std::make_shared<const std::vector<uint8_t>>();
}

}  // namespace

std::shared_ptr<GoldPile> ItemFactory::createCurrencyPile(int64_t amount, CurrencyMetal metal,
                                                          engine::e2d::Vector2 position, std::optional<int64_t> classId,
                                                          bool onTheGround) {
  // The metal argument counts only when no class id is given. The pile's metal is then read back
  // from the id, so id, metal and icon agree.
  const int64_t id = classId.value_or(canonicalCoinClassId(metal));
  const CurrencyMetal pileMetal = GoldPile::metalForClassId(id);
  ImageBytes icon = CurrencyAnimations::iconBytesForMetal(pileMetal);
  // Keeps the pile's bytes non-null when the metal has no icon.
  if (!icon) icon = std::make_shared<const std::vector<uint8_t>>();
  // ensureAnimation clones the metal's animation, or waits for its load.
  auto pile = std::make_shared<GoldPile>(amount, nullptr, id, pileMetal, onTheGround, position, icon);
  pile->ensureAnimation();
  return pile;
}

ItemPtr ItemFactory::create(int64_t classId, bool onTheGround, const Options& o) {
  // Coins before anything else: their entry may name any kind.
  if (isCoinItemClass(classId)) {
    const CurrencyMetal metal = GoldPile::metalForClassId(classId);
    return createCurrencyPile(o.count.value_or(1), metal, o.position, canonicalCurrencyClassId(classId),
                              onTheGround);
  }
  const ItemData* def = ItemImport::byId(classId);
  const int64_t tier = items::GearTiers::forgedTier(classId);
  const int64_t enhance = weapon_upgrade::clampEnhance(o.enhanceLevel);
  // An unknown id such as 9999 gets the name "Item 9999", a stack of 1 and the generic kind, and
  // ends in the default case.
  const std::string name = def ? def->row.name : "Item " + std::to_string(classId);
  const int64_t stack = def ? def->row.stackSize : 1;
  const ItemKind kind = def ? def->row.kind : ItemKind::generic;
  // Every entry of chest kind becomes the class 854 chest with that class's picture, and it lies
  // on the ground whatever onTheGround says.
  if (kind == ItemKind::chest) return std::make_shared<Chest>(o.position, ItemSpriteBytes::bytesFor(Chest::kClassId));
  // Covers gold entries outside the coin classes; these keep their own class id instead of a
  // canonical one.
  if (kind == ItemKind::gold)
    return createCurrencyPile(o.count.value_or(1), GoldPile::metalForClassId(classId), o.position, classId,
                              onTheGround);
  const SpriteBytes bytes = itemFactorySprite(classId, tier);
  ItemPtr item;
  switch (kind) {
    case ItemKind::weapon: {
      Weapon::Options w;
      w.armorPenetration = def->row.armorPenetration;
      // A physical element in the options counts as no choice, so the catalogue's element applies;
      // any other element overrides it.
      w.attackElement = (o.attackElement && *o.attackElement != DamageElement::physical) ? o.attackElement
                                                                                         : def->attackElement;
      w.enhanceLevel = enhance;
      w.manaPerShot = def->row.manaPerShot;
      w.range = def->row.range;
      w.twoHanded = def->twoHanded;
      w.usesAmmo = def->row.usesAmmo;
      item = std::make_shared<Weapon>(classId, def->row.damage, onTheGround, o.position, bytes, w);
      break;
    }
    case ItemKind::ammo:
      // Without a count, ammunition comes as a whole stack: a stackSize of 100 gives 100, where a
      // potion gives 1.
      item = std::make_shared<Ammunition>(classId, o.count.value_or(stack), def->row.damage, onTheGround, o.position,
                                          bytes);
      break;
    case ItemKind::healing:
      item = std::make_shared<HealingItem>(classId, o.count.value_or(1), def->row.healHp, def->row.healMana, name,
                                           onTheGround, o.position, bytes);
      break;
    case ItemKind::scroll: {
      const int64_t n = o.count.value_or(stack);
      // The first match wins. The soul shard is picked by class id before any flag is read, and it
      // defaults to 1 rather than the stack size. An entry with both godEnhance and blessedEnhance
      // becomes a JewelOfGod, and a scroll with none of the flags becomes a DungeonScroll, leading
      // to cave_depths if it names no instance.
      if (classId == SoulShard::kClassId)
        item = std::make_shared<SoulShard>(name, o.count.value_or(1), onTheGround, o.position, bytes);
      else if (def->row.godEnhance)
        item = std::make_shared<JewelOfGod>(name, n, classId, onTheGround, o.position, bytes);
      else if (def->row.blessedEnhance)
        item = std::make_shared<BlessedGem>(name, n, classId, onTheGround, o.position, bytes);
      else if (def->row.enhancesWeapon)
        item = std::make_shared<WeaponEnhanceScroll>(name, n, classId, onTheGround, o.position, bytes);
      else if (def->row.revealsHunterRank)
        item = std::make_shared<RankRevealScroll>(name, n, classId, onTheGround, o.position, bytes);
      else
        item = std::make_shared<DungeonScroll>(classId, n, def->row.opensInstance.value_or("cave_depths"),
                                               def->row.opensAtBoss, name, onTheGround, o.position, bytes);
      break;
    }
    case ItemKind::rune:
      // A rune must have an element, so an entry without one becomes lightning.
      item = std::make_shared<ElementalRune>(classId, o.count.value_or(1),
                                             def->attackElement.value_or(DamageElement::lightning), name,
                                             onTheGround, o.position, bytes);
      break;
    default:
      // The salvageable shard test runs before the general stackable one, so an id that passes
      // both becomes a crystal shard. Its default count is at least 1: a stackSize of 0 gives 1,
      // and 20 gives 20.
      if (ElementalShardCatalog::isSalvageableShardId(classId))
        item = std::make_shared<ElementalCrystalShard>(name, o.count.value_or(std::max<int64_t>(1, stack)), classId,
                                                       onTheGround, o.position, bytes);
      else if (items::headlessStackableItem(classId))
        item = std::make_shared<MonsterMaterial>(name, o.count.value_or(1), classId, onTheGround, o.position, bytes);
      else
        item = std::make_shared<Item>(classId, onTheGround, o.position, bytes, enhance, tier);
      break;
  }
  // Every switch branch has set item by now. Chests and currency piles returned earlier and do not
  // receive the shard list.
  item->appliedShardClassIds = o.appliedShardClassIds;
  return item;
}

}  // namespace vorthune
