#pragma once
// The loot chests a boss leaves on the viewed floor, each labelled with its
// item count (or "Sealed") and the seconds before it fades; stepping onto an
// openable chest asks the simulation to open it. Only reads the chest state.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine2d/component.h"
#include "platform/engine2d/sprite.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

// A boss chest as the mark draws it.
struct BossChestView {
  std::string chestKey;
  int64_t floorId = 0;
  int64_t tileX = 0, tileY = 0;
  bool openable = false;
  int64_t itemCount = 0;
  // Microseconds of the executor's clock.
  int64_t expiresAtMicros = 0;
};

// The chests the mark draws and asks to open: the boss chest state answers
// (components/ui/boss_chest/boss_chest_state.h).
class BossChestSource {
 public:
  virtual ~BossChestSource() = default;
  virtual std::vector<BossChestView> onFloor(int64_t floorId) const = 0;
  // The chest the player stands on, when it is time to ask the world again.
  virtual std::optional<std::string> chestToOpen(int64_t floorId, int64_t tileX, int64_t tileY) = 0;
  virtual void clear() = 0;
  // The game clock the chests' expiry is read against.
  static int64_t nowMicros();
};

// What the mark reads of the world and asks of it. The solo world answers
// in every way the game runs (`SoloWorld::BossChestSite`,
// solo_world_screen.cpp); a test answers with its fake.
class BossChestWorld {
 public:
  virtual ~BossChestWorld() = default;
  // The floor on view, and the hero's tile ((-1, -1) without a hero).
  virtual int64_t viewedFloorId() const = 0;
  virtual std::pair<int64_t, int64_t> heroTile() const = 0;
  // Asks the simulation to open the chest.
  virtual void openChest(const std::string& chestKey) = 0;
};

class BossChestMark final : public engine::e2d::Component {
 public:
  static constexpr int kPriority = -3;  // after blood stains and burning ground
  static constexpr const char* kSpritePath = "world/stash.png";

  BossChestMark(BossChestSource& chests, BossChestWorld& world)
      : Component(kPriority), _chests(chests), _world(world) {}

  engine::Future<void> onLoad() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  // "1 item", "5 items", "Empty" or "Sealed" (translated), two spaces and
  // the seconds left, rounded up and never below 0.
  static std::string labelFor(bool openable, int64_t itemCount, int64_t millisLeft);
  // The grey, slightly clear look of a chest the player may not open.
  static const engine::gfx::Paint& sealedPaint();
  // The small box drawn when the chest sprite is missing.
  static void paintChest(engine::gfx::Canvas& canvas, engine::gfx::Offset centre, bool sealed, double size);
  void setSprite(std::optional<engine::e2d::Sprite> sprite) { _sprite = std::move(sprite); }

 private:
  static void _paintLabel(engine::gfx::Canvas& canvas, const std::string& text, engine::gfx::Offset centre,
                          bool sealed, double fontSize);

  BossChestSource& _chests;
  BossChestWorld& _world;
  std::optional<engine::e2d::Sprite> _sprite;
};

}  // namespace vorthune
