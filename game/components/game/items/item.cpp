/*
 * Keeps an item's look and ground picture in step and merges stacks. When the art class id
 * changes, new sprite bytes are taken at once from ItemSpriteBytes or arrive from an async load,
 * and render later decodes them on demand and draws the result. Both async steps hold a weak
 * pointer and test on completion whether their answer is still wanted, the load by art class id
 * and the decode by a generation counter.
 */
#include "components/game/items/item.h"

#include <typeinfo>

#include "assets/tile_set.h"
#include "components/catalogs/item_import.h"
#include "components/game/scheduler/world_states.h"
#include "components/game/items/item_sprite_bytes.h"
#include "components/game/sfx/light_effect.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/codec.h"
#include "platform/gfx/paint.h"
#include "platform/runtime/executor.h"

namespace vorthune {

// The last two arguments are both int64_t and run enhance first, tier second, so a swapped pair
// still compiles. The fields set in the body belong to ClientItem and cannot go in the initializer
// list.
Item::Item(int64_t classId, bool onTheGround, engine::e2d::Vector2 pos, SpriteBytes bytes, int64_t enhance,
           int64_t tier)
    : ClientItem(classId), materialTier(tier), enhanceLevel(enhance) {
  onGround = onTheGround;
  position = pos;
  spriteBytes = std::move(bytes);
}

std::string Item::toString() const { return "Item(id=" + std::to_string(classId) + ")"; }

int64_t Item::artClassId() const { return items::CraftedItemData::artOf(classId, _craft ? &*_craft : nullptr); }

void Item::setCraft(std::optional<items::CraftedItemData> craft) {
  // Read before the move, because artClassId() looks at _craft and would otherwise already give
  // the new look.
  const int64_t before = artClassId();
  _craft = std::move(craft);
  if (artClassId() != before) applyArtPresentation();
}

void Item::applyArtPresentation() {
  // Counts every request for new art, even one that finds no bytes.
  ++_artChanges;
  const int64_t art = artClassId();
  if (ImageBytes b = ItemSpriteBytes::bytesFor(art); b && !b->empty()) {
    replaceSpriteRawImage(std::move(b));
    return;
  }
  // A late answer for an older look is dropped.
  if (!engine::Executor::currentOrNull()) return;
  auto load = ItemSpriteBytes::loadBytesAsync(art);
  // The item must be owned by a shared_ptr: otherwise this pointer is empty and the loaded bytes
  // are dropped.
  std::weak_ptr<Item> self = weak_from_this();
  load.onComplete([self, load, art] {
    auto item = self.lock();
    // The test is on the art id, not on the request. If the look goes from A to B and back to A,
    // the first load of A is still accepted, since its bytes suit the current look.
    if (!item || load.hasError() || item->artClassId() != art) return;
    if (ImageBytes b = load.get(); b && !b->empty()) item->replaceSpriteRawImage(std::move(b));
  });
}

void Item::replaceSpriteRawImage(SpriteBytes bytes) {
  spriteBytes = std::move(bytes);
  ++_groundImageGeneration;
  _groundImage = engine::gfx::Image();
  // A stale decode returns before it reaches this flag, so the flag has to be cleared here.
  _groundImageLoading = false;
  _groundImageSource.reset();
}

engine::gfx::Paint Item::lockedGroundPaint() {
  engine::gfx::Paint p;
  p.filterQuality = engine::gfx::FilterQuality::none;
  p.color = engine::gfx::Color(0xFFFFFFFF).withOpacity(0.4);
  return p;
}

void Item::ensureGroundImage(const SpriteBytes& bytes) {
  if (!onGround || !bytes || bytes->empty()) return;
  // Compares the shared buffer's address, not its contents. This keeps render from starting a new
  // decode each frame while one is running; after a failed decode neither condition holds, so the
  // next call tries again.
  if (bytes == _groundImageSource && (_groundImage.valid() || _groundImageLoading)) return;
  // With the generation at 4 this decode gets token 5. If replaceSpriteRawImage then raises it to
  // 6, the completion sees 6 against 5 and leaves the newer state alone.
  const uint64_t token = ++_groundImageGeneration;
  _groundImageSource = bytes;
  _groundImage = engine::gfx::Image();
  if (!engine::Executor::currentOrNull()) return;  // decodes run on the main loop
  _groundImageLoading = true;
  auto decode = engine::gfx::decodeImageAsync(*bytes);
  std::weak_ptr<Item> self = weak_from_this();
  decode.onComplete([self, decode, token] {
    auto item = self.lock();
    if (!item || item->_groundImageGeneration != token) return;
    item->_groundImageLoading = false;
    if (!decode.hasError()) item->_groundImage = decode.get();
  });
}

int64_t Item::groundSpriteId() const {
  const ItemData* d = ItemImport::byId(artClassId());
  return d ? d->spriteId : artClassId();
}

bool Item::usesClassTilesetGroundSprite() const {
  const ItemData* d = ItemImport::byId(artClassId());
  if (!d) return true;
  return !d->usesWeaponSheet() && !d->usesArmorSheet() && (!d->row.spriteAsset || d->row.spriteAsset->empty());
}

void Item::render(engine::gfx::Canvas& canvas, const TileSet* tiles) {
  if (!onGround) return;
  // When the tile set has no sprite for the id, control falls through to the decoded bytes below.
  if (tiles && usesClassTilesetGroundSprite())
    if (const std::optional<engine::e2d::Sprite> sprite = tiles->spriteForItem(groundSpriteId())) {
      // One paint can serve all items because lockedGroundPaint() reads no item state.
      static const engine::gfx::Paint lockedPaint = lockedGroundPaint();
      sprite->render(canvas, {}, engine::e2d::Vector2{kSize, kSize}, locked ? &lockedPaint : nullptr);
      return;
    }
  // The first call starts the decode. Unless a picture is ready by the second test, this frame
  // draws nothing and a later one picks it up.
  if (!_groundImage.valid()) {
    ensureGroundImage(spriteBytes);
    if (!_groundImage.valid()) return;
  }
  engine::gfx::Paint plain;
  plain.filterQuality = engine::gfx::FilterQuality::none;
  // The whole picture is scaled into 16 x 16, so a 32 x 32 image is drawn at half size.
  const engine::gfx::Rect src{0, 0, double(_groundImage.width()), double(_groundImage.height())};
  canvas.drawImageRect(_groundImage, src, engine::gfx::Rect{0, 0, kSize, kSize},
                       locked ? lockedGroundPaint() : plain);
}

// ---- the stack kinds --------------------------------------------------------------

void CountedItem::mergeFrom(Item& other) {
  // typeid compares the exact class, so a SoulShard does not merge into a plain StackableItem
  // although it derives from it. Without the self test a stack of 5 would become 10 and then 0. A
  // merge of 5 and 3 leaves 8 here and 0 in the other, which the caller still holds.
  if (&other == this || typeid(other) != typeid(*this) || other.classId != classId) return;
  setCount(count() + other.count());
  other.setCount(0);
}

std::string CountedItem::toString() const {
  return std::string(kindName()) + "(" + name + " x" + std::to_string(count()) + " id=" + std::to_string(classId) +
         ")";
}

// Reads position, so it must be set first; a second call replaces the earlier light.
void Item::setGroundLight(double radius, uint32_t baseColor) {
  light = std::make_shared<LightEffect>(std::make_shared<engine::e2d::PositionComponent>(position), radius, baseColor,
                                        true);
}

HealingItem::HealingItem(int64_t classId, int64_t count, int64_t hp, int64_t mana, std::string name, bool onTheGround,
                         engine::e2d::Vector2 position, SpriteBytes bytes)
    : CountedItem(std::move(name), count, classId, onTheGround, position, std::move(bytes)), hp(hp), mana(mana) {
  // A potion on the ground glows faintly red.
  setGroundLight(2.0, 0x32B42828);
}

std::string HealingItem::toString() const {
  return "HealingItem(" + name + " hp+" + std::to_string(hp) + " mana+" + std::to_string(mana) + " x" +
         std::to_string(count()) + " id=" + std::to_string(classId) + ")";
}

// The constructor passes an empty name to the base, so this form leaves the name out.
std::string Ammunition::toString() const {
  return "Ammunition{id: " + std::to_string(classId) + ", dmg: " + std::to_string(dmg) +
         ", count: " + std::to_string(count()) + "}";
}

std::string ElementalRune::toString() const {
  return "ElementalRune(" + name + " DamageElement." + std::string(damage_element::name(element)) + " x" +
         std::to_string(count()) + " id=" + std::to_string(classId) + ")";
}

std::string DungeonScroll::toString() const {
  return "DungeonScroll(" + name + " \u2192 " + dungeonClassId + " x" + std::to_string(count()) +
         " id=" + std::to_string(classId) + ")";
}

Chest::Chest(engine::e2d::Vector2 position, SpriteBytes bytes) : Item(kClassId, true, position, std::move(bytes)) {
  isChest = true;
}

// The slot is built on the first call and kept; runeCooldown has a separate one.
ItemCooldown& potionCooldown() {
  static const WorldStateSlot<ItemCooldown> slot;
  return slot.get();
}
ItemCooldown& runeCooldown() {
  static const WorldStateSlot<ItemCooldown> slot;
  return slot.get();
}

}  // namespace vorthune
