/*
 * Finds the encoded picture of a class id, either at once from what is already loaded or through a
 * coroutine that waits for sheets and bundled assets. What the coroutine had to wait for is
 * remembered per class id in one shared map. Only loadBytesAsync reads that map, so the
 * synchronous lookups do not see its results.
 */
#include "components/game/items/item_sprite_bytes.h"

#include <unordered_map>

#include "assets/coin_animations.h"
#include "assets/sprites.h"
#include "assets/tile_set.h"
#include "components/catalogs/item_import.h"
#include "core/game_ids.h"
#include "platform/gfx/codec.h"
#include "sim/items/gear_tiers.h"

namespace vorthune {

using engine::Future;
using engine::gfx::Image;

namespace {
std::unordered_map<int64_t, ImageBytes>& bundleBytesCache() {
  static std::unordered_map<int64_t, ImageBytes> m;
  return m;
}
void remember(int64_t classId, const ImageBytes& b) {
  // A null result is not stored, so a failed load is tried again on the next request.
  if (b) bundleBytesCache()[classId] = b;
}
}  // namespace

ImageBytes ItemSpriteBytes::bytesFor(int64_t classId) {
  if (auto coin = CurrencyAnimations::iconBytesForClassId(classId); hasBytes(coin)) return coin;
  const ItemData* d = ItemImport::byId(classId);
  int64_t candidates[3];
  int n = 0;
  // Sets the search order, and the first non-empty picture wins. An entry with a different sprite
  // id puts that first: class 900 with sprite id 120 tries 120 before 900. Without an entry the
  // class id is the only candidate.
  if (!d || d->spriteId == classId) {
    candidates[n++] = classId;
    if (d) {
      candidates[n++] = d->spriteId;
      candidates[n++] = d->row.id;
    }
  } else {
    candidates[n++] = d->spriteId;
    candidates[n++] = classId;
    candidates[n++] = d->row.id;
  }
  const auto& raw = staticSpriteRawImages();
  for (int i = 0; i < n; ++i) {
    auto it = raw.find(candidates[i]);
    if (it != raw.end() && hasBytes(it->second)) return it->second;
  }
  return nullptr;
}

Future<ImageBytes> ItemSpriteBytes::loadBytesAsync(int64_t classId) {
  int64_t tier = items::GearTiers::forgedTier(classId);
  // Copy what is read so a catalogue reload while waiting cannot pull it away.
  std::optional<ItemData> item;
  if (const ItemData* d = ItemImport::byId(classId)) item = *d;
  // Forged weapons go before bytesFor, which knows no tiers and could answer with the plain
  // picture. If the sheet has no tile for the tier, the search goes on below.
  if (item && tier > 0 && item->usesWeaponSheet()) {
    co_await WeaponSheetSprites::initAsync();
    // Must follow initAsync, since this call does not wait. Both dereferences rely on
    // usesWeaponSheet() implying a column and a row.
    auto b = WeaponSheetSprites::tileBytesSync(*item->resolvedWeaponSheetCol(), tier, *item->resolvedWeaponSheetRow());
    if (b) {
      remember(classId, b);
      co_return b;
    }
  }
  if (auto b = bytesFor(classId)) co_return b;
  if (auto it = bundleBytesCache().find(classId); it != bundleBytesCache().end()) co_return it->second;
  if (!item) co_return nullptr;
  if (isCoinItemClass(classId)) {
    if (auto b = CurrencyAnimations::iconBytesForClassId(classId)) co_return b;
  }
  if (item->usesWeaponSheet()) {
    co_await WeaponSheetSprites::initAsync();
    // Tier 0 serves unforged weapons and forged ones whose own tile was missing above.
    auto b = WeaponSheetSprites::tileBytesSync(*item->resolvedWeaponSheetCol(), 0, *item->resolvedWeaponSheetRow());
    remember(classId, b);
    co_return b;
  }
  // Tier 0 tells whether the item is on the armour sheet at all; the tile itself is then taken at
  // the forged tier.
  if (item->armorSpriteAt(0)) {
    co_await ArmorSheetSprites::initAsync();
    auto b = ArmorSheetSprites::itemTileBytes(item->armorSpriteAt(tier));
    remember(classId, b);
    co_return b;
  }
  if (item->row.spriteAsset && !item->row.spriteAsset->empty()) {
    ImageBytes b;
    // A failed asset load ends as null bytes, so the caller sees no picture instead of an error.
    try {
      b = makeImageBytes(co_await ImageAssets::assets().loadBytes(ImageAssets::bundle(*item->row.spriteAsset)));
    } catch (...) {
      b = nullptr;
    }
    remember(classId, b);
    co_return b;
  }
  co_return nullptr;
}

Future<std::optional<Image>> ItemSpriteBytes::loadImageAsync(int64_t classId) {
  ImageBytes b = co_await loadBytesAsync(classId);
  if (!hasBytes(b)) co_return std::nullopt;
  // The local b keeps the buffer alive while the decode runs. A decode failure is not caught here;
  // nullopt means only that there were no bytes.
  Image img = co_await engine::gfx::decodeImageAsync(*b);
  co_return img;
}

// Does not wait for the sheets, so null can also mean that a tile is not available yet.
ImageBytes ItemSpriteBytes::sheetBytesFor(int64_t classId, int64_t materialTier) {
  const ItemData* d = ItemImport::byId(classId);
  if (!d) return nullptr;
  if (d->armorSpriteAt(0)) return ArmorSheetSprites::itemTileBytes(d->armorSpriteAt(materialTier));
  if (d->usesWeaponSheet())
    return WeaponSheetSprites::tileBytesSync(*d->resolvedWeaponSheetCol(), weapon_upgrade::clampTier(materialTier),
                                             *d->resolvedWeaponSheetRow());
  return nullptr;
}

ImageBytes ItemSpriteBytes::catalogBytesFor(int64_t classId) {
  const ItemData* d = ItemImport::byId(classId);
  // Always asks for tier 0, even for a forged class, and falls back to bytesFor when the sheet
  // gives nothing.
  if (d && (d->usesWeaponSheet() || d->armorSpriteAt(0)))
    if (auto b = sheetBytesFor(classId, 0)) return b;
  return bytesFor(classId);
}

std::optional<std::string> ItemSpriteBytes::assetPathFor(int64_t classId) {
  const ItemData* d = ItemImport::byId(classId);
  if (!d || !d->row.spriteAsset || d->row.spriteAsset->empty()) return std::nullopt;
  return ImageAssets::bundle(*d->row.spriteAsset);
}

bool ItemSpriteBytes::isUniqueClassId(int64_t classId) {
  const ItemData* d = ItemImport::byId(classId);
  return d && d->row.unique;
}

size_t ItemSpriteBytes::bundleCacheSize() { return bundleBytesCache().size(); }
// Drops only the map's references; items that share a buffer keep it.
void ItemSpriteBytes::resetCache() { bundleBytesCache().clear(); }

}  // namespace vorthune
