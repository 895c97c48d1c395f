#pragma once
// What picture shows an item class: the encoded icon bytes (from the tile
// set's byte map, the coin icons, the weapon sheets, the armour atlases or the
// item's own image) and the icon element every panel shows, with the
// enhancement glow, the unique-item halo and the element glow of wands.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "assets/image_assets.h"
#include "components/game/items/item_sprite_bytes.h"
#include "components/ui/enhance_frames.h"
#include "imports/item_services.h"
#include "platform/gfx/image.h"
#include "platform/runtime/future.h"
#include "platform/ui/animation.h"
#include "platform/ui/element.h"
#include "platform/ui/painting.h"

namespace vorthune {

struct ItemIconOptions {
  int64_t enhanceLevel = 0;
  std::optional<int64_t> materialTier;
  ImageBytes bytes;
  std::optional<bool> unique;
  std::optional<DamageElement> elementGlow;
  bool animateGlow = false;
};

// The bytes of ItemSpriteBytes, and the icon element every panel shows.
class ItemSprites : public ItemSpriteBytes {
 public:
  static engine::ui::V icon(int64_t classId, const ItemIconOptions& options = {});
};

// An item's still icon (no element glow, no animated glow) for painters that
// draw it straight onto a canvas: the pixels `ItemSprites::icon` of the
// class and enhance level shows in a box of the same size at the same place.
class ItemIconPicture {
 public:
  ItemIconPicture(int64_t classId, int64_t enhanceLevel);
  void paint(engine::gfx::Canvas& canvas, engine::ui::Offset at, engine::ui::Size size) const;
  // The same class, level and picture source.
  bool operator==(const ItemIconPicture& o) const {
    return _classId == o._classId && _level == o._level && _bytes == o._bytes && _path == o._path;
  }

 private:
  int64_t _classId, _level;
  ImageBytes _bytes;
  std::optional<std::string> _path;
  engine::gfx::Image _image;
  std::shared_ptr<engine::ui::CustomPainter> _enhanced;
  bool _halo = false;
};

// Decoded pictures of icon byte buffers, by buffer identity, so a rebuilt
// icon never decodes again.
struct IconImages {
  static engine::gfx::Image decode(const ImageBytes& bytes);
  // "assets/images/..." paths, through the engine image cache; none on failure.
  static engine::gfx::Image fromBundlePath(const std::string& bundlePath);
  // An icon's picture: its bytes when it has any, else its bundle path.
  static engine::gfx::Image load(const ImageBytes& bytes, const std::optional<std::string>& bundlePath);
  static size_t size();
  static void clear();
};

// A painter over the whole box it gets (its size is the largest allowed).
class FillPaint : public engine::ui::BoxView {
 public:
  explicit FillPaint(std::shared_ptr<engine::ui::CustomPainter> p) : painter(std::move(p)) {}
  std::shared_ptr<engine::ui::CustomPainter> painter;
  std::unique_ptr<engine::ui::RenderBox> createRenderBox() const override;
  void updateRenderBox(engine::ui::RenderBox& b) const override;
};

class UniqueItemHalo : public engine::ui::StatelessView {
 public:
  explicit UniqueItemHalo(engine::ui::V c) : child(std::move(c)) {}
  engine::ui::V child;
  engine::ui::V build(engine::ui::BuildContext&) const override;
  static void paintHalo(engine::gfx::Canvas& canvas, engine::ui::Size size);
  static engine::gfx::Paint haloPaint(engine::ui::Size size);
};

// How many icon glows animate at once: at most four.
class EnhanceGlowAnimations {
 public:
  static constexpr int maxActive = 4;
  static EnhanceGlowAnimations& instance();
  bool tryAcquire();
  void release();
  int active() const { return _active; }
  void reset() { _active = 0; }

 private:
  int _active = 0;
};

class PulsingWeaponEnhanceIcon : public engine::ui::StatefulView {
 public:
  PulsingWeaponEnhanceIcon(bool animate, int64_t level, ImageBytes b, std::optional<std::string> path)
      : animateGlow(animate), enhanceLevel(level), bytes(std::move(b)), assetPath(std::move(path)) {}
  bool animateGlow;
  int64_t enhanceLevel;
  ImageBytes bytes;
  std::optional<std::string> assetPath;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class PulsingWeaponEnhanceIconState : public engine::ui::ViewState<PulsingWeaponEnhanceIcon> {
 public:
  void initState() override;
  void didUpdateView(const PulsingWeaponEnhanceIcon& old) override;
  void dispose() override;
  engine::ui::V build(engine::ui::BuildContext&) override;
  bool animating() const { return _animating; }
  bool hasImage() const { return bool(_image); }
  int currentStep() const;

 private:
  void loadPicture();
  EnhanceCacheKey cacheKey() const;
  std::unique_ptr<engine::ui::AnimationController> _controller;
  engine::gfx::Image _image;
  bool _animating = false;
};

class ExchangeItemSprite : public engine::ui::StatelessView {
 public:
  explicit ExchangeItemSprite(int64_t id) : classId(id) {}
  int64_t classId;
  engine::ui::V build(engine::ui::BuildContext&) const override { return ItemSprites::icon(classId); }
};

}  // namespace vorthune
