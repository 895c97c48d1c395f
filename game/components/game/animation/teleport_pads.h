#pragma once
// The world's glowing travel props: the swirling vortex over a portal tile
// with the dungeon's name and capacity written above it, the two-tile warp
// stone that pulses once discovered, and the burst of blue and violet sparks
// on a character who teleports. Pads and stones are plain world components
// that the world adds and removes at each synchronisation of the viewed
// floor; the burst is a classic effect that follows the character.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/game/animation/baked_part.h"
#include "components/game/animation/classic_effect.h"
#include "platform/engine2d/sprite.h"
#include "platform/gfx/text.h"

namespace vorthune {

class TeleportPad : public FxComponent {
 public:
  struct PortalSpark {
    double baseAngle, radius, speed, dot, phase;
  };
  TeleportPad(int64_t tileX, int64_t tileY, GlowSpawners* glows = nullptr);

  // Within the camera's visible world rect grown by 48 px (outside the
  // client game: always).
  static bool onScreen(const engine::e2d::PositionComponent& c);
  static bool onScreen(const engine::e2d::PositionComponent& c, const std::optional<engine::gfx::Rect>& view);
  // The seeded layout every pad shares.
  static const std::array<PortalSpark, 10>& sparkLayout();
  // How many times the pictures pads of one age share were drawn.
  static int64_t sharedPictureBakes();

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void onRemove() override;
  bool hasGlow() const { return static_cast<bool>(_glow); }
  double age() const { return _age; }
  const std::array<PortalSpark, 10>& sparks() const { return _sparks; }

 private:
  double _age = 0;
  std::array<PortalSpark, 10> _sparks;
  void paintVortex(engine::gfx::Canvas& canvas) const;

  GlowSpawners* _glows;
  GlowPtr _glow;
};

class TeleportPadLabel : public FxComponent {
 public:
  static constexpr double kMaxWidth = 51.2;
  TeleportPadLabel(int64_t tileX, int64_t tileY, std::string text, std::optional<std::string> title,
                   std::function<std::optional<std::string>()> textSource);
  void render(engine::gfx::Canvas& canvas) override;
  // The shown string (before localising) and its layout of the last frame.
  std::string shownText() const;
  int lineCount() const { return _layout ? _layout->lineCount() : 0; }
  // The text of the last frame drawn in place, as every frame drew it
  // before it was kept as an image.
  void paintText(engine::gfx::Canvas& canvas) const;
  const FxBakedPart& baked() const { return _baked; }

 private:
  std::string _text;
  std::optional<std::string> _title;
  std::function<std::optional<std::string>()> _source;
  // Laid out again only when the shown text (its body) changes.
  std::string _laidOut;
  std::optional<engine::gfx::TextLayout> _layout;
  int64_t _layouts = 0;
  engine::gfx::Offset _at;
  engine::gfx::Rect _box;
  FxBakedPart _baked;
};

struct TeleportStoneSprites {
  engine::e2d::Sprite inactiveTop, inactiveBottom, activeTop, activeBottom;
};

class TeleportStonePad : public FxComponent {
 public:
  TeleportStonePad(bool active, const TeleportStoneSprites& sprites, int64_t tileX, int64_t tileY,
                   GlowSpawners* glows = nullptr);
  void setActive(bool active);
  bool active() const { return _active; }
  void onMount() override;
  void update(double dt) override;
  void onRemove() override;
  double age() const { return _age; }
  bool hasGlow() const { return static_cast<bool>(_glow); }
  engine::e2d::SpriteComponent& topCell() const { return *_topCell; }
  engine::e2d::SpriteComponent& bottomCell() const { return *_bottomCell; }
  int64_t tileX() const { return _x; }
  int64_t tileY() const { return _y; }

 private:
  void syncGlow(bool mounting);
  int64_t _x, _y;
  TeleportStoneSprites _sprites;
  std::shared_ptr<engine::e2d::SpriteComponent> _topCell, _bottomCell;
  bool _active;
  double _age = 0;
  GlowSpawners* _glows;
  GlowPtr _glow;
};

class TeleportBurstEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.7;
  struct Spark {
    double x, y, vx, vy, delay, size;
    uint32_t color;
  };
  explicit TeleportBurstEffect(std::shared_ptr<engine::e2d::PositionComponent> character);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const std::array<Spark, 16>& sparks() const { return _sparks; }

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _character;
  std::array<Spark, 16> _sparks;
};

}  // namespace vorthune
