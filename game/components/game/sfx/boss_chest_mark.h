#pragma once
// The loot chests a boss leaves on the viewed floor, each labelled with its
// item count (or "Sealed") and the seconds before it fades; stepping onto an
// openable chest asks the simulation to open it. Only reads the chest state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/engine2d/component.h"
#include "platform/engine2d/sprite.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

class BossChestState;

class BossChestMark final : public engine::e2d::Component {
 public:
  static constexpr int kPriority = -3;  // after blood stains and burning ground
  static constexpr const char* kSpritePath = "world/stash.png";

  BossChestMark(std::function<std::pair<int64_t, int64_t>()> playerTile,
                std::function<void(const std::string& chestKey)> open, BossChestState& chests,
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

  BossChestState& _chests;
  std::function<int64_t()> _floor;
  std::function<std::pair<int64_t, int64_t>()> _playerTile;
  std::function<void(const std::string&)> _open;
  std::optional<engine::e2d::Sprite> _sprite;
};

}  // namespace vorthune
