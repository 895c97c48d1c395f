#pragma once
// The client item: what lies on a floor, fills the bag and the equipment
// slots, a chest or a shop preview. It carries the class id (the catalogue
// key), the instance data the simulation reports, its ground state and its
// picture. Built only by ItemFactory; weapons are in weapon.h, currency piles
// in gold_pile.h.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/map/world_manager.h"
#include "components/game/scheduler/hud_notify_throttle.h"
#include "imports/item_services.h"
#include "platform/gfx/image.h"
#include "sim/protocol/crafted_item_data.h"

namespace engine::gfx {
class Canvas;
class Paint;
}  // namespace engine::gfx

namespace vorthune {

using SpriteBytes = std::shared_ptr<const std::vector<uint8_t>>;

class Item : public ClientItem, public std::enable_shared_from_this<Item> {
 public:
  static constexpr double kSize = 16;

  Item(int64_t classId, bool onTheGround, engine::e2d::Vector2 position, SpriteBytes spriteBytes,
       int64_t enhanceLevel = 0, int64_t materialTier = 0);
  ~Item() override = default;

  int64_t classID() const { return classId; }
  bool onTheGround() const { return onGround; }
  // The stack count in the stack kinds; 1 (and not assignable) elsewhere.
  virtual int64_t count() const { return 1; }
  virtual void setCount(int64_t) {}
  int64_t groundPickupCount() const { return count(); }
  // Whether this kind stacks in the bag (merges into a stack of its class).
  virtual bool stacks() const { return false; }
  // Takes the other stack's count when it is the same kind and class.
  virtual void mergeFrom(Item&) {}
  virtual std::string toString() const;

  std::optional<std::string> instanceId;
  std::optional<std::string> lootKey;
  bool locked = false;
  bool lockedByOwnership = false;
  std::optional<double> wearRemainingSeconds;
  int64_t materialTier = 0;
  int64_t enhanceLevel = 0;
  std::vector<int64_t> appliedShardClassIds;

  const std::optional<items::CraftedItemData>& craft() const { return _craft; }
  // A new look re-applies the art; the same look reloads nothing.
  void setCraft(std::optional<items::CraftedItemData> craft);
  int64_t artClassId() const;
  virtual void applyArtPresentation();
  // New bytes: any decode in flight becomes stale, the next drawing decodes.
  void replaceSpriteRawImage(SpriteBytes bytes);
  uint64_t artChanges() const { return _artChanges; }

  // The light the world manager shows while the item lies on the ground,
  // following the tile it is put on.
  void setGroundLight(double radius, uint32_t baseColor);

  // Draws from the origin in the item's 16 x 16 size; nothing off the ground.
  // Art the catalogue gives no picture of its own is the tile set's sprite
  // of its sprite id, else the decoded sprite bytes.
  void render(engine::gfx::Canvas& canvas, const TileSet* tiles) override;
  // The catalogue's sprite id of the art, else the art class id itself.
  int64_t groundSpriteId() const;
  // The art has no catalogue entry, or one with no sheet cell and no image
  // of its own: its ground picture is a tile set sprite.
  bool usesClassTilesetGroundSprite() const;
  static engine::gfx::Paint lockedGroundPaint();

  // Ground picture: set once decoded (tests and the tile set path may hand
  // one in directly).
  const engine::gfx::Image& groundImage() const { return _groundImage; }
  void setGroundImage(engine::gfx::Image image) { _groundImage = std::move(image); }
  bool groundImageLoading() const { return _groundImageLoading; }

 protected:
  void ensureGroundImage(const SpriteBytes& bytes);

 private:
  std::optional<items::CraftedItemData> _craft;
  engine::gfx::Image _groundImage;
  bool _groundImageLoading = false;
  uint64_t _groundImageGeneration = 0;
  SpriteBytes _groundImageSource;
  uint64_t _artChanges = 0;
};

using ItemPtr = std::shared_ptr<Item>;

// The kinds that own a count and a name. Two stacks merge only when both are
// of the very same kind and class id.
class CountedItem : public Item {
 public:
  CountedItem(std::string name, int64_t count, int64_t classId, bool onTheGround, engine::e2d::Vector2 position,
              SpriteBytes spriteBytes)
      : Item(classId, onTheGround, position, std::move(spriteBytes)), name(std::move(name)), _count(count) {}
  int64_t count() const override { return _count; }
  void setCount(int64_t c) override { _count = c; }
  bool stacks() const override { return true; }
  void mergeFrom(Item& other) override;
  // The text forms name the kind: "<Kind>(<name> x<count> id=<classID>)".
  std::string toString() const override;
  virtual const char* kindName() const = 0;

  std::string name;

 private:
  int64_t _count;
};

#define VORTHUNE_COUNTED_ITEM(Kind)                      \
  class Kind : public CountedItem {                      \
   public:                                               \
    using CountedItem::CountedItem;                      \
    const char* kindName() const override { return #Kind; } \
  }

VORTHUNE_COUNTED_ITEM(StackableItem);
VORTHUNE_COUNTED_ITEM(RankRevealScroll);
VORTHUNE_COUNTED_ITEM(WeaponEnhanceScroll);
VORTHUNE_COUNTED_ITEM(BlessedGem);
VORTHUNE_COUNTED_ITEM(JewelOfGod);
#undef VORTHUNE_COUNTED_ITEM

class SoulShard : public StackableItem {
 public:
  static constexpr int64_t kClassId = 8536;
  SoulShard(std::string name, int64_t count, bool onTheGround, engine::e2d::Vector2 position, SpriteBytes bytes)
      : StackableItem(std::move(name), count, kClassId, onTheGround, position, std::move(bytes)) {}
  const char* kindName() const override { return "SoulShard"; }
};
class MonsterMaterial : public StackableItem {
 public:
  using StackableItem::StackableItem;
  const char* kindName() const override { return "MonsterMaterial"; }
};
class ElementalCrystalShard : public StackableItem {
 public:
  using StackableItem::StackableItem;
  const char* kindName() const override { return "ElementalCrystalShard"; }
};

class HealingItem : public CountedItem {
 public:
  HealingItem(int64_t classId, int64_t count, int64_t hp, int64_t mana, std::string name, bool onTheGround,
              engine::e2d::Vector2 position, SpriteBytes bytes);
  const char* kindName() const override { return "HealingItem"; }
  std::string toString() const override;
  int64_t hp, mana;
};

class Ammunition : public CountedItem {
 public:
  Ammunition(int64_t classId, int64_t count, int64_t dmg, bool onTheGround, engine::e2d::Vector2 position,
             SpriteBytes bytes)
      : CountedItem("", count, classId, onTheGround, position, std::move(bytes)), dmg(dmg) {}
  const char* kindName() const override { return "Ammunition"; }
  std::string toString() const override;
  int64_t dmg;
};

class ElementalRune : public CountedItem {
 public:
  ElementalRune(int64_t classId, int64_t count, DamageElement element, std::string name, bool onTheGround,
                engine::e2d::Vector2 position, SpriteBytes bytes)
      : CountedItem(std::move(name), count, classId, onTheGround, position, std::move(bytes)), element(element) {}
  const char* kindName() const override { return "ElementalRune"; }
  std::string toString() const override;
  DamageElement element;
};

class DungeonScroll : public CountedItem {
 public:
  DungeonScroll(int64_t classId, int64_t count, std::string dungeonClassId, bool opensAtBoss, std::string name,
                bool onTheGround, engine::e2d::Vector2 position, SpriteBytes bytes)
      : CountedItem(std::move(name), count, classId, onTheGround, position, std::move(bytes)),
        dungeonClassId(std::move(dungeonClassId)),
        opensAtBoss(opensAtBoss) {}
  const char* kindName() const override { return "DungeonScroll"; }
  std::string toString() const override;
  std::string dungeonClassId;
  bool opensAtBoss;
};

// A map chest (class 854); its contents are the chest's own bag.
class Chest : public Item {
 public:
  static constexpr int64_t kClassId = 854;
  Chest(engine::e2d::Vector2 position, SpriteBytes bytes);
};

// The one potion cooldown and the one rune cooldown, 2 s each. The hero's
// frame ticks both; each keeps its own pace of action bar redraws.
struct ItemCooldown {
  static constexpr double kSeconds = 2.0;
  double remaining = 0;
  HudNotifyThrottle hud;
  void start() { remaining = kSeconds; }
  // True when the action bar should redraw now: at most every 0.1 s while
  // the cooldown runs, and at once on the frame it ends.
  bool tick(double dt) {
    if (remaining <= 0 || !(dt > 0)) return false;
    remaining = std::max(0.0, remaining - dt);
    return hud.allow(dt, remaining == 0);
  }
  double progress() const { return remaining <= 0 ? 0 : std::clamp(remaining / kSeconds, 0.0, 1.0); }
};
ItemCooldown& potionCooldown();
ItemCooldown& runeCooldown();

}  // namespace vorthune
