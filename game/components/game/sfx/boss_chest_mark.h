#pragma once
// The loot chests a boss leaves on the viewed floor, each labelled with its
// item count (or "Sealed") and the seconds before it fades; stepping onto an
// openable chest asks the simulation to open it. Only reads the chest state.
#include <cstdint>
#include <functional>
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

class BossChestMark final : public engine::e2d::Component {
 public:
  static constexpr int kPriority = -3;  // after blood stains and burning ground
  static constexpr const char* kSpritePath = "world/stash.png";

  BossChestMark(std::function<std::pair<int64_t, int64_t>()> playerTile,
                std::function<void(const std::string& chestKey)> open, BossChestSource& chests,
                std::function<int64_t()> floor);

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
  std::function<int64_t()> _floor;
  std::function<std::pair<int64_t, int64_t>()> _playerTile;
  std::function<void(const std::string&)> _open;
  std::optional<engine::e2d::Sprite> _sprite;
};

}  // namespace vorthune
