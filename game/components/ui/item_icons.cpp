/*
 * Turns a class id and its options into an icon, either as a view tree or as a picture painted
 * straight onto a canvas. Both choose between raw bytes and a bundled asset, get the image through
 * a shared decode cache, then add the enhancement glow and the unique halo; the view tree can also
 * put an element glow behind. Enhanced icons pulse only while they hold one of a limited number of
 * animation slots, and otherwise show a resting frame. Fills are painted by objects that keep
 * their paint until the box size changes.
 */
#include "components/ui/item_icons.h"

#include <cmath>
#include <unordered_map>

#include "assets/coin_animations.h"
#include "assets/sprites.h"
#include "assets/tile_set.h"
#include "components/game/items/item_icon_services.h"
#include "core/game_ids.h"
#include "sim/items/gear_tiers.h"
#include "components/catalogs/item_import.h"
#include "platform/gfx/codec.h"
#include "platform/ui/layout.h"

namespace vorthune {

using engine::Future;
using engine::gfx::Image;
using engine::ui::V;
namespace ui = engine::ui;

namespace {

struct DecodedIcon {
  ImageBytes bytes;  // held so the identity cannot be reused
  Image image;
};
// Keyed by the buffer's address, not its content, so two buffers with equal bytes are decoded
// separately.
std::unordered_map<const void*, DecodedIcon>& decoded() {
  static std::unordered_map<const void*, DecodedIcon> m;
  return m;
}
constexpr size_t kDecodedSweepAt = 4096;

V plainImage(const Image& img) {
  auto v = ui::make<ui::ImageView>(img);
  v->fit = ui::BoxFit::contain;
  v->quality = engine::gfx::FilterQuality::none;
  return v;
}
V plainIcon(const ImageBytes& bytes, const std::optional<std::string>& assetPath) {
  const Image img = IconImages::load(bytes, assetPath);
  return img ? plainImage(img) : ui::emptyBox();
}
}  // namespace

// ---------------------------------------------------------------- decoded icons

Image IconImages::decode(const ImageBytes& bytes) {
  if (!hasBytes(bytes)) return Image();
  auto& m = decoded();
  if (auto it = m.find(bytes.get()); it != m.end()) return it->second.image;
  // The sweep runs only on a miss with the map at its limit. A use count of 1 means the cache is
  // the last owner. Buffers still held elsewhere stay, so the limit is soft and the map can grow
  // beyond it.
  if (m.size() >= kDecodedSweepAt) {
    // Drop pictures of buffers nobody else holds any more.
    for (auto it = m.begin(); it != m.end();) it = it->second.bytes.use_count() == 1 ? m.erase(it) : std::next(it);
  }
  Image img;
  try {
    img = engine::gfx::decodeImage(*bytes);
  } catch (const engine::gfx::ImageDecodeError&) {
  }
  // A failed decode is stored too, as an empty image, so a broken buffer is tried once and not on
  // every build.
  m.emplace(bytes.get(), DecodedIcon{bytes, img});
  return img;
}

Image IconImages::load(const ImageBytes& bytes, const std::optional<std::string>& bundlePath) {
  // Bytes win over the path even when they fail to decode; the path counts only when there are no
  // bytes.
  if (hasBytes(bytes)) return decode(bytes);
  return bundlePath ? fromBundlePath(*bundlePath) : Image{};
}

Image IconImages::fromBundlePath(const std::string& bundlePath) {
  std::string prefix = std::string(ImageAssets::kRoot) + "/";
  // Strips the asset root if the path starts with it, so a path with or without the root reaches
  // the same key.
  std::string key = bundlePath.rfind(prefix, 0) == 0 ? bundlePath.substr(prefix.size()) : bundlePath;
  try {
    return ImageAssets::loadImage(key);
  } catch (...) {
    return Image();
  }
}

size_t IconImages::size() { return decoded().size(); }
void IconImages::clear() { decoded().clear(); }

// ---------------------------------------------------------------- the icon

namespace {
// Paints a gradient fill whose paint is made once per box size, so that a
// screen of icons repaints without making shaders every frame.
class CachedFillPainter : public ui::CustomPainter {
 public:
  using Make = void (*)(engine::gfx::Paint&, ui::Size, int64_t arg);
  using Draw = void (*)(engine::gfx::Canvas&, const engine::gfx::Paint&, ui::Size);
  CachedFillPainter(Make make, Draw draw, int64_t arg) : _make(make), _draw(draw), _arg(arg) {}
  void paint(engine::gfx::Canvas& c, ui::Size s) override {
    if (!(s.width > 0 && s.height > 0)) return;
    // The paint depends on the size and the fixed argument alone, so only a new size makes it
    // again. It starts from a fresh Paint so that nothing of the old one carries over.
    if (!_made || s != _size) {
      _paint = engine::gfx::Paint();
      _make(_paint, s, _arg);
      _size = s;
      _made = true;
    }
    _draw(c, _paint, s);
  }
  bool shouldRepaint(const ui::CustomPainter&) const override { return false; }

 private:
  Make _make;
  Draw _draw;
  int64_t _arg;
  engine::gfx::Paint _paint;
  ui::Size _size;
  bool _made = false;
};

// Fills the largest size its constraints allow with a painter's output, and repaints without a
// rebuild whenever the painter's repaint source fires.
class RenderFillPaint : public ui::RenderBox {
 public:
  std::shared_ptr<ui::CustomPainter> painter;
  void setPainter(std::shared_ptr<ui::CustomPainter> p) {
    // Read before the old painter is replaced, since the assignment may destroy it. When a rebuild
    // brings a new painter driven by the same controller, the subscription is kept.
    ui::Listenable* was = painter ? painter->repaint : nullptr;
    painter = std::move(p);
    ui::Listenable* now = painter ? painter->repaint : nullptr;
    if (now != was) _repaint = ui::Subscription(now, [this] { markNeedsPaint(); });
  }
  void paint(ui::PaintContext& ctx, ui::Offset at) override {
    if (!painter) return;
    ctx.canvas.save();
    // Painters draw from the origin, so the canvas is moved to the box's place first.
    ctx.canvas.translate(at.x, at.y);
    painter->paint(ctx.canvas, size());
    ctx.canvas.restore();
  }

 protected:
  ui::Size performLayout(const ui::Constraints& c) override { return c.biggest(); }

 private:
  ui::Subscription _repaint;
};
}  // namespace

std::unique_ptr<ui::RenderBox> FillPaint::createRenderBox() const { return std::make_unique<RenderFillPaint>(); }
void FillPaint::updateRenderBox(ui::RenderBox& b) const { static_cast<RenderFillPaint&>(b).setPainter(painter); }

V ItemSprites::icon(int64_t classId, const ItemIconOptions& o) {
  ImageBytes p;
  // The sheet of the material tier comes first, then the caller's bytes, then the class's own
  // bytes. The asset path is looked up only when all of these are missing.
  if (o.materialTier) p = sheetBytesFor(classId, *o.materialTier);
  if (!p) p = hasBytes(o.bytes) ? o.bytes : bytesFor(classId);
  std::optional<std::string> q;
  if (!p) q = assetPathFor(classId);

  V base;
  if (WeaponUpgradeGlow::showsGlow(o.enhanceLevel)) {
    base = ui::make<PulsingWeaponEnhanceIcon>(o.animateGlow, o.enhanceLevel, p, q);
  } else {
    base = plainIcon(p, q);
  }
  // An explicit choice overrides the class: false hides the halo of a unique class, true gives one
  // to any other.
  if (o.unique.value_or(isUniqueClassId(classId))) base = ui::make<UniqueItemHalo>(std::move(base));
  if (o.elementGlow) {
    // The painter takes plain function pointers, so its lambdas cannot capture; the element
    // travels as the integer argument and is cast back inside.
    auto element = int64_t(*o.elementGlow);
    auto glow = ui::make<FillPaint>(std::make_shared<CachedFillPainter>(
        [](engine::gfx::Paint& p, ui::Size s, int64_t e) {
          p = WandInfusion::glowPaint(engine::gfx::Rect::fromLTWH(0, 0, s.width, s.height), DamageElement(e));
        },
        [](engine::gfx::Canvas& c, const engine::gfx::Paint& p, ui::Size s) {
          WandInfusion::drawGlow(c, engine::gfx::Rect::fromLTWH(0, 0, s.width, s.height), p);
        },
        element));
    ui::StackOptions so;
    so.alignment = ui::Alignment::center();
    so.fit = ui::StackFit::expand;
    // The glow is the first child and so lies beneath the icon and its halo. The expanding fit
    // gives both the whole box.
    base = ui::stack({glow, std::move(base)}, so);
  }
  return base;
}

ItemIconPicture::ItemIconPicture(int64_t classId, int64_t enhanceLevel) : _classId(classId), _level(enhanceLevel) {
  // The choices of `icon` without a material tier, element or animation.
  _bytes = ItemSprites::bytesFor(classId);
  if (!_bytes) _path = ItemSprites::assetPathFor(classId);
  _image = IconImages::load(_bytes, _path);
  if (_image && WeaponUpgradeGlow::showsGlow(enhanceLevel)) {
    const EnhanceCacheKey key = EnhanceCacheKey::of(_path, _bytes, _image);
    // The step is fixed here, so this picture never pulses and takes no animation slot.
    _enhanced = std::make_shared<WeaponEnhanceIconPainter>(_image, key, enhanceLevel,
                                                           EnhanceIconFrames::restingStep(key));
  }
  _halo = ItemSprites::isUniqueClassId(classId);
}

void ItemIconPicture::paint(engine::gfx::Canvas& canvas, ui::Offset at, ui::Size size) const {
  // Painted first so that it lies behind the sprite. paintHalo draws from the origin, hence the
  // translation, while the calls below take the offset themselves.
  if (_halo) {
    canvas.save();
    canvas.translate(at.x, at.y);
    UniqueItemHalo::paintHalo(canvas, size);
    canvas.restore();
  }
  if (_enhanced) return _enhanced->paintAt(canvas, at, size);
  ui::paintImage(canvas, at, size, _image, ui::BoxFit::contain, ui::Alignment{}, engine::gfx::FilterQuality::none);
}

// ---------------------------------------------------------------- halo

engine::gfx::Paint UniqueItemHalo::haloPaint(ui::Size size) {
  engine::gfx::Color c(0xFFD8405A);
  engine::gfx::Paint p;
  // A 50 by 50 box gets a radius of 30: the fade reaches a little past the middle of each edge, 25
  // away, but ends before the corners, about 35 away.
  double r = 0.6 * std::min(size.width, size.height);
  if (r > 0)
    p.shader = engine::gfx::Shader::radialGradient(ui::centerOf(size), r,
                                                   {c.withOpacity(0.38), c.withOpacity(0.14), c.withOpacity(0.0)},
                                                   {0.0, 0.55, 1.0});
  return p;
}

void UniqueItemHalo::paintHalo(engine::gfx::Canvas& canvas, ui::Size size) {
  if (!(size.width > 0 && size.height > 0)) return;
  canvas.drawRect(engine::gfx::Rect::fromLTWH(0, 0, size.width, size.height), haloPaint(size));
}

V UniqueItemHalo::build(ui::BuildContext&) const {
  auto painter = std::make_shared<CachedFillPainter>(
      [](engine::gfx::Paint& p, ui::Size s, int64_t) { p = haloPaint(s); },
      [](engine::gfx::Canvas& c, const engine::gfx::Paint& p, ui::Size s) {
        c.drawRect(engine::gfx::Rect::fromLTWH(0, 0, s.width, s.height), p);
      },
      0);
  return ui::make<ui::CustomPaint>(std::move(painter), ui::Size{}, child);
}

// ---------------------------------------------------------------- animation slots

EnhanceGlowAnimations& EnhanceGlowAnimations::instance() {
  static EnhanceGlowAnimations a;
  return a;
}
// Each true result must be paired with one release, or the slot stays taken and fewer icons can
// pulse.
bool EnhanceGlowAnimations::tryAcquire() {
  if (_active >= maxActive) return false;
  ++_active;
  return true;
}
void EnhanceGlowAnimations::release() {
  if (_active > 0) --_active;
}

// ---------------------------------------------------------------- pulsing icon

std::unique_ptr<ui::ViewStateBase> PulsingWeaponEnhanceIcon::createState() const {
  return std::make_unique<PulsingWeaponEnhanceIconState>();
}

void PulsingWeaponEnhanceIconState::initState() {
  _controller = std::make_unique<ui::AnimationController>(WeaponUpgradeGlow::iconPulseDuration());
  // The slot is asked for once, when the state starts; a state that gets none shows the resting
  // frame.
  if (view().animateGlow && EnhanceGlowAnimations::instance().tryAcquire()) {
    _animating = true;
    _controller->repeat();
  }
  loadPicture();
}

void PulsingWeaponEnhanceIconState::loadPicture() {
  const auto& v = view();
  const Image next = IconImages::load(v.bytes, v.assetPath);
  // Decoding is synchronous, so the build that follows shows the result; a
  // picture that cannot be read leaves the previous one.
  if (next) _image = next;
}

void PulsingWeaponEnhanceIconState::didUpdateView(const PulsingWeaponEnhanceIcon& old) {
  // Only a new picture needs loading. A changed level reaches the painter through build, which
  // reads the view again.
  if (old.bytes != view().bytes || old.assetPath != view().assetPath) loadPicture();
}

void PulsingWeaponEnhanceIconState::dispose() {
  // Only a state that took a slot gives one back, and clearing the flag keeps a second call from
  // releasing another icon's slot.
  if (_animating) EnhanceGlowAnimations::instance().release();
  _animating = false;
  if (_controller) _controller->dispose();
}

EnhanceCacheKey PulsingWeaponEnhanceIconState::cacheKey() const {
  return EnhanceCacheKey::of(view().assetPath, view().bytes, _image);
}

int PulsingWeaponEnhanceIconState::currentStep() const {
  // The controller's value picks the frame while pulsing; otherwise the step follows from the
  // cache key alone, so it is the same on each build of an unchanged picture.
  if (_animating) return EnhanceIconFrames::pulseStep(_controller->value());
  return EnhanceIconFrames::restingStep(cacheKey());
}

V PulsingWeaponEnhanceIconState::build(ui::BuildContext&) {
  const auto& v = view();
  if (!_image) return plainIcon(v.bytes, v.assetPath);
  EnhanceCacheKey key = cacheKey();
  auto painter = std::make_shared<WeaponEnhanceIconPainter>(_image, key, v.enhanceLevel,
                                                            EnhanceIconFrames::restingStep(key));
  // The controller drives both the frame choice and the repaint, so a pulse step repaints without
  // building the view again. The painter only borrows it; the state owns it.
  if (_animating) {
    painter->pulse = _controller.get();
    painter->repaint = _controller.get();
  }
  return ui::make<FillPaint>(std::move(painter));
}

}  // namespace vorthune
