/*
 * Draws the action bar, its grid form, the potion slots and the loot button, and finds the
 * pictures for them. A slot listens to the bar and the port's other notifiers; each notice reads
 * fresh facts and the icon, joins them into a look, and builds views only if that look differs
 * from the last. Icons are then painted from a per-thread cache of device pixels, or straight from
 * their source where that cannot match. Taps and holds go back to the bar or the host, whose
 * changes return through the notifiers.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>

#include "platform/runtime/lru_cache.h"
#include "assets/tile_set.h"
#include "components/catalogs/item_import.h"
#include "components/game/spells/spells.h"
#include "components/ui/action_bar/action_bar_views.h"
#include "components/ui/action_bar/hotbar_slot_icon.h"
#include "components/ui/creature_animation_preview.h"
#include "components/ui/item_icons.h"
#include "components/ui/controls_style.h"
#include "components/ui/loot_filter/loot_filter_hold_handler.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

namespace vorthune {

namespace gfx = engine::gfx;
using cui::Color;
using cui::V;

namespace {

constexpr uint32_t kAbGold = 0xFFD4A84B, kAbRedOrange = 0xFFE85A3A, kAbGreen = 0xFF5FBF6A, kAbFrame = 0xFFA8885C,
                   kAbDim = 0xFF6B5340, kAbSlotDark = 0xFF181310, kAbPanel = 0xF01A1410, kAbGrey = 0xFF8A7A66;

cui::TextStyle abStyle(double size, uint32_t color, int weight = 600) { return controlsTextStyle(size, color, weight); }

// Digits with a dark outline, readable over any icon.
V abOutlined(const std::string& text, double size, Color color) {
  cui::TextStyle s = abStyle(size, color.value, 600);
  s.shadows = std::vector<gfx::TextShadow>{{Color(0xE0000000), {1, 1}, 0}, {Color(0xE0000000), {-1, -1}, 0},
                                            {Color(0xE0000000), {1, -1}, 0}, {Color(0xE0000000), {-1, 1}, 0}};
  return cui::text(text, s);
}

// Rebuilds on the bar's notifier and the port's other notifiers.
V abFollow(const ControlsPort& p, std::function<V(cui::BuildContext&)> build) {
  // Each wrapper hands a fresh view down on every build of its own: the very
  // same view would be kept as it is, and the body would never run again
  // when the bar (or another source) notifies.
  auto body = std::make_shared<const std::function<V(cui::BuildContext&)>>(std::move(build));
  // Calling this makes a new builder view each time, while all of them share the one stored body.
  std::function<V()> fresh = [body] { return cui::builder([body](cui::BuildContext& c) { return (*body)(c); }); };
  // Each notifier wraps what was built so far, so a notice from any of them reaches the body
  // through the wrappers inside it. Null entries are skipped, and without a bar the other
  // notifiers still work.
  for (cui::Listenable* l : p.alsoRebuildOn) {
    if (!l) continue;
    fresh = [l, inner = std::move(fresh)] {
      return cui::listenableBuilder(l, [inner](cui::BuildContext&) { return inner(); });
    };
  }
  if (!p.bar) return fresh();
  return cui::listenableBuilder(&p.bar->notifier, [fresh](cui::BuildContext&) { return fresh(); });
}

// The port is captured by value because the callback outlives the call that made it. The action
// runs before the click sound, and the sound plays even when the action is empty.
std::function<void()> abClick(const ControlsPort& p, std::function<void()> action) {
  return [p, action = std::move(action)] {
    if (action) action();
    p.host->uiSound("ui/click");
  };
}

// Keeps the view made for a look: the same look gives back the very same
// view, and the elements below it are left alone (no layout, no paint). The
// bar notifies every 0.1 s while anything cools; most slots show the same.
template <class Look>
class AbViewMemo {
 public:
  template <class Make>
  V get(Look look, Make&& make) {
    // Only the last look is kept, so switching between two looks builds each time. A null view
    // counts as not built, and make must depend on nothing that can change outside the look, or a
    // stale view stays on screen.
    if (!_view || !(_look == look)) {
      _view = make(look);
      _look = std::move(look);
    }
    return _view;
  }

 private:
  Look _look{};
  V _view;
};

// ---------------------------------------------------------------- prepared icons

// A slot icon's pixels as a draw at one device size and sub-pixel position
// leaves them, dimmed or not: made once by that very draw (the nearest
// sampling, and for a dimmed icon the opacity layer's compositing) into a
// picture of whole device pixels, which each repaint then copies over the
// slot 1:1. The sweeps rebuild their slots every 0.1 s; this way a rebuild
// neither resamples nor opens a layer, and leaves the pixels it always did.
struct PreparedIconKey {
  uint64_t id = 0, generation = 0;
  int width = 0, height = 0;
  double left = 0, top = 0, right = 0, bottom = 0;  // the draw inside the picture
  double opacity = 1;
  bool operator==(const PreparedIconKey&) const = default;
};

// Mixes every field that equality compares, taking doubles by their bit pattern, so that icons at
// different sub-pixel positions spread over the table. A field added to the key belongs here as
// well.
struct PreparedIconKeyHash {
  size_t operator()(const PreparedIconKey& k) const {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
    auto bits = [](double v) {
      uint64_t u;
      std::memcpy(&u, &v, sizeof u);
      return u;
    };
    mix(k.id);
    mix(k.generation);
    // Both sizes share one word; going through uint32_t first keeps the height out of the upper
    // half.
    mix(uint64_t(uint32_t(k.width)) << 32 | uint32_t(k.height));
    mix(bits(k.left));
    mix(bits(k.top));
    mix(bits(k.right));
    mix(bits(k.bottom));
    mix(bits(k.opacity));
    return size_t(h);
  }
};

// Least recently drawn out first, by bytes: a bar and a grid of ten slots,
// bright and dimmed, at two or three sizes stay in.
class PreparedIconCache {
 public:
  // 2 MiB at four bytes a pixel: a 48 by 48 picture costs 9216 bytes, so about 227 of that size
  // fit.
  static constexpr size_t kBudgetBytes = size_t(2) << 20;

  // The reference points into the cache, so use it before the next get or clear, either of which
  // may drop the entry. The key must describe the source handed in, because on a hit the source is
  // not looked at.
  const gfx::Image& get(const PreparedIconKey& key, const gfx::Image& source) {
    if (gfx::Image* kept = _kept.find(key)) return *kept;
    return _kept.insert(key, prepare(key, source), size_t(key.width) * size_t(key.height) * 4);
  }
  size_t size() const { return _kept.size(); }
  void clear() { _kept.clear(); }

 private:
  static gfx::Image prepare(const PreparedIconKey& k, const gfx::Image& source) {
    gfx::Image picture = gfx::Image::create(k.width, k.height);
    gfx::Canvas c(picture);
    // The icon is drawn at full strength into a layer, and the layer's alpha then dims it as a
    // whole; only the alpha of the black counts. Full opacity needs no layer.
    if (k.opacity < 1) {
      gfx::Paint layer;
      layer.color = Color::black().withOpacity(k.opacity);
      c.saveLayer(std::nullopt, layer);
    }
    c.drawImageRect(source, gfx::Rect::fromLTWH(0, 0, source.width(), source.height()),
                    gfx::Rect::fromLTRB(k.left, k.top, k.right, k.bottom), pixelArtPaint());
    if (k.opacity < 1) c.restore();
    return picture;
  }

 public:
  // The paint an unsmoothed image view draws with.
  static gfx::Paint pixelArtPaint() {
    gfx::Paint p;
    p.color = Color::black();
    p.filterQuality = gfx::FilterQuality::none;
    p.antiAlias = false;
    return p;
  }

 private:
  engine::LruCache<PreparedIconKey, gfx::Image, PreparedIconKeyHash> _kept{kBudgetBytes};
};

// One cache for each thread, so no lock is needed, and clearing it reaches only the calling
// thread's pictures.
PreparedIconCache& preparedIcons() {
  static thread_local PreparedIconCache cache;
  return cache;
}

// When false, each icon is painted straight from its source.
bool gPrepareIcons = true;

// An unsmoothed image view that draws through the prepared pixels, with the
// opacity an opacity view above it would give. Draws it cannot prepare (a
// recording, a rotation, a picture too large) go the way they always did.
class RenderPreparedIcon : public cui::RenderImage {
 public:
  double dim = 1;
  void paint(cui::PaintContext& ctx, cui::Offset at) override {
    // Fully transparent: there is nothing to prepare or to paint.
    if (dim <= 0) return;
    if (!gPrepareIcons || !paintPrepared(ctx.canvas, at)) paintFromSource(ctx, at);
  }

 private:
  // Paints as the plain image view does, inside a dimming layer when dim is below 1. This is the
  // reference that the prepared pixels have to equal.
  void paintFromSource(cui::PaintContext& ctx, cui::Offset at) {
    if (dim >= 1) return cui::RenderImage::paint(ctx, at);
    gfx::Paint layer;
    layer.color = Color::black().withOpacity(dim);
    ctx.canvas.saveLayer(std::nullopt, layer);
    cui::RenderImage::paint(ctx, at);
    ctx.canvas.restore();
  }
  // Returns true when the icon is dealt with, and false, before anything is drawn, when the caller
  // must paint from the source. A new early exit has to keep to this, or the icon is drawn twice
  // or not at all.
  bool paintPrepared(gfx::Canvas& canvas, cui::Offset at) {
    if (!image || opacity < 1 || source || quality != gfx::FilterQuality::none || canvas.isRecording()) return false;
    const gfx::Matrix m = canvas.getTransform();
    // A copy of upright pixels can stand in for a scaled and moved draw, but not for a rotated or
    // skewed one.
    if (!m.isScaleTranslate()) return false;
    // Where the image view would draw, in its box and on the device.
    const cui::Size inner{double(image.width()), double(image.height())};
    const cui::Offset k = cui::fitScale(fit, inner, size());
    const cui::Size drawn{inner.width * k.x, inner.height * k.y};
    // The half pixel of slack lets rounding in the scale pass. Anything larger than that would be
    // cut at the box by the image view, and the copy below does no such cutting.
    if (drawn.width > size().width + 0.5 || drawn.height > size().height + 0.5) return false;  // it would clip
    const cui::Offset o = alignment.along(size(), drawn);
    const gfx::Rect d = m.mapRect(gfx::Rect::fromLTWH(at.x + o.x, at.y + o.y, drawn.width, drawn.height));
    // A sum with an infinite or NaN part is not finite, so one test covers all four edges. The
    // limit on left and top keeps their conversion to int in range.
    if (!std::isfinite(d.left + d.top + d.right + d.bottom) || std::abs(d.left) > 1e7 || std::abs(d.top) > 1e7)
      return false;
    // The device pixels whose centres the draw covers, and the draw moved
    // by whole pixels into a picture of them: it samples the same source
    // pixels as long as the move is exact.
    auto first = [](double v) { return int(std::ceil(v - 0.5)); };
    const int x0 = first(d.left), y0 = first(d.top), w = first(d.right) - x0, h = first(d.bottom) - y0;
    if (w <= 0 || h <= 0) return true;  // covers no pixel centre: draws nothing
    if (w > 256 || h > 256) return false;
    // The edges are stored relative to the whole pixel, so an icon moved by whole pixels finds the
    // same picture. From 10.25 to 50.25 gives x0 = 10, w = 40 and edges of 0.25 and 40.25, and the
    // same icon at 90.25 shares them.
    const PreparedIconKey key{image.uniqueId(), image.generation(), w, h,
                              d.left - x0, d.top - y0, d.right - x0, d.bottom - y0, dim};
    // Floating-point subtraction may round. If adding the whole pixels back does not give the very
    // same edges, nearest sampling could pick other source pixels, so the draw goes to the source
    // instead.
    if (key.left + x0 != d.left || key.top + y0 != d.top || key.right - key.left != d.width() ||
        key.bottom - key.top != d.height())
      return false;
    const gfx::Image& picture = preparedIcons().get(key, image);
    canvas.save();
    // The rectangle is already in device pixels, so the canvas transform must not apply a second
    // time. The save and restore around it give the caller's transform back.
    canvas.setTransform(gfx::Matrix::identity());
    canvas.drawImageRect(picture, gfx::Rect::fromLTWH(0, 0, w, h), gfx::Rect::fromLTWH(x0, y0, w, h),
                         PreparedIconCache::pixelArtPaint());
    canvas.restore();
    return true;
  }
};

// Carries the opacity down to the render box, which dims while painting and so needs no opacity
// view above it.
class PreparedIconView : public cui::ImageView {
 public:
  PreparedIconView(gfx::Image i, double opacity) : cui::ImageView(std::move(i)), dim(opacity) {}
  double dim;
  std::unique_ptr<cui::RenderBox> createRenderBox() const override { return std::make_unique<RenderPreparedIcon>(); }
  void updateRenderBox(cui::RenderBox& b) const override {
    cui::ImageView::updateRenderBox(b);
    // The cast holds because createRenderBox makes this type. The old value is compared before it
    // is overwritten, since a change of dim alone must still ask for a repaint.
    auto& r = static_cast<RenderPreparedIcon&>(b);
    if (r.dim != dim) r.markNeedsPaint();
    r.dim = dim;
  }
};

// The slot icon's frame: the picture inset by `padding`, a 16 px source
// drawn at twice its size; `opacity` set dims the whole picture.
V slotIconFrame(V image, int64_t sourcePixels, double padding, std::optional<double> opacity) {
  // Any size other than 16 is treated as 32.
  const double src = sourcePixels == 16 ? 16 : 32;
  return cui::layoutBuilder([image, src, padding, opacity](cui::BuildContext&, const cui::Constraints& c) -> V {
    const double side = hotbarIconSide(c);
    // The picture keeps at least 1 px however large the padding is. The upper bound is raised to 1
    // as well, because std::clamp requires its bounds in order.
    const double inner = std::clamp(side - 2 * padding, 1.0, std::max(1.0, side));
    const double pad = std::max(0.0, (side - inner) / 2);
    V pic = cui::sizedBox(inner * src / 32, inner * src / 32, cui::fittedBox(image));
    V scaled = cui::sizedBox(inner, inner, cui::scale(32 / src, cui::center(pic)));
    return cui::sizedBox(side, side,
                         cui::padding(cui::EdgeInsets::all(pad), opacity ? cui::opacity(*opacity, scaled) : scaled));
  });
}

// The opacity goes to the icon view and the frame gets none; giving it to both would dim the
// picture twice.
V preparedSlotIcon(const gfx::Image& image, int64_t sourcePixels, double padding, double opacity) {
  return slotIconFrame(cui::make<PreparedIconView>(image, opacity), sourcePixels, padding, std::nullopt);
}

}  // namespace

// Switches the prepared path on or off and empties this thread's cache, so that the next draws
// start from nothing kept. It does not itself ask for a repaint.
void setPreparedHotbarIcons(bool on) {
  gPrepareIcons = on;
  preparedIcons().clear();
}

size_t preparedHotbarIconCount() { return preparedIcons().size(); }

namespace {

// The picture of a slot's id, as the port gives it, with what tells two
// pictures apart.
struct AbIcon {
  std::optional<gfx::Image> image;
  int64_t sourcePixels = 32;
  uint64_t id() const { return image ? image->uniqueId() : 0; }
  uint64_t generation() const { return image ? image->generation() : 0; }
};

// Asks the host for the source size only once there is a picture; otherwise the default of 32
// stays.
AbIcon abIcon(const ControlsPort& p, std::optional<int64_t> id) {
  AbIcon icon;
  if (!id) return icon;
  icon.image = p.host->iconImage(*id);
  if (icon.image) icon.sourcePixels = p.host->iconSourcePixels(*id);
  return icon;
}

struct AbIconLook {
  uint64_t id = 0, generation = 0;
  int64_t sourcePixels = 0;
  double padding = 0, opacity = 0;
  bool operator==(const AbIconLook&) const = default;
};

// Returns null without a picture, and the callers then leave the layer out. All that shapes the
// icon is in the look, so a moving sweep or a changed number hands back the view already made.
V abIconView(AbViewMemo<AbIconLook>& memo, const AbIcon& icon, double padding, double opacity) {
  if (!icon.image) return nullptr;
  return memo.get({icon.id(), icon.generation(), icon.sourcePixels, padding, opacity}, [&](const AbIconLook&) {
    return cui::positionedFill(preparedSlotIcon(*icon.image, icon.sourcePixels, padding, opacity));
  });
}

struct AbTextLook {
  std::string text;
  double size = 0;
  uint32_t color = 0;
  bool operator==(const AbTextLook&) const = default;
};

}  // namespace

// ---------------------------------------------------------------- icons

namespace {

constexpr int64_t kAbCapturedSummonSpell = 9059;

// An entry counts only if it holds bytes; a null or empty one is the same as none.
bool abHasStaticSprite(int64_t itemId) {
  const auto& raw = staticSpriteRawImages();
  auto it = raw.find(itemId);
  return it != raw.end() && it->second && !it->second->empty();
}

// Turns a null image into an empty optional, so that callers can go on to their next source with a
// plain test.
std::optional<engine::gfx::Image> abValidImage(engine::gfx::Image img) {
  if (!img) return std::nullopt;
  return img;
}
}  // namespace

// A spell decides alone, and the item arguments are then ignored. Otherwise healing items and ids
// with a static sprite count as 16 px, and the rest as 32. The size only steers the scaling in the
// frame and is not measured from the picture.
int64_t hotbarIconSourcePixels(const ItemData* item, int64_t itemId, const SpellDef* spell) {
  if (spell) return spell->id == 9001 || spell->id == kAbCapturedSummonSpell ? 16 : 32;
  if (item && item->row.kind == ItemKind::healing) return 16;
  return abHasStaticSprite(itemId) ? 16 : 32;
}

// An id in the spell range without a definition gets 32, and is not looked up among the items.
int64_t hotbarIconSourcePixelsForId(int64_t id) {
  if (!ActionBarState::isSpellId(id)) return hotbarIconSourcePixels(ItemImport::byId(id), id, nullptr);
  const SpellDef* spell = Spells::def(id);
  return spell ? hotbarIconSourcePixels(nullptr, id, spell) : 32;
}

// Tries the owner's own bytes, then the item's sprite bytes, then its bundled asset, and takes the
// first that gives an image. Missing bytes or a null image lead on to the next source, while an
// exception ends the search with no picture.
std::optional<engine::gfx::Image> hotbarItemImage(int64_t classId, const ImageBytes& ownedBytes) {
  try {
    if (ownedBytes && !ownedBytes->empty())
      if (auto img = abValidImage(IconImages::decode(ownedBytes))) return img;
    if (ImageBytes still = ItemSprites::bytesFor(classId); still && !still->empty())
      if (auto img = abValidImage(IconImages::decode(still))) return img;
    if (auto path = ItemSprites::assetPathFor(classId)) return abValidImage(IconImages::fromBundlePath(*path));
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Gives a still picture: the first frame of the captured creature if there is one, else the
// spell's sprite. An empty asset path or an exception while loading gives no picture.
std::optional<engine::gfx::Image> hotbarSpellImage(const SpellDef& presented,
                                                   std::optional<int64_t> capturedSummonCreatureId) {
  try {
    // A creature missing from the table falls through to the spell's own sprite.
    if (presented.id == kAbCapturedSummonSpell && capturedSummonCreatureId) {
      auto frames = CreatureHudSpriteCache::framesForCreatureId(*capturedSummonCreatureId);
      if (frames && !frames->empty() && frames->front()) return frames->front();
    }
    if (presented.spriteAsset.empty()) return std::nullopt;
    return abValidImage(IconImages::fromBundlePath(ImageAssets::bundle(presented.spriteAsset)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The width goes first, then the height. An unbounded or zero constraint is passed over, and 32 is
// the answer when neither helps, so the side is always finite and above zero.
double hotbarIconSide(const cui::Constraints& c) {
  if (std::isfinite(c.maxWidth) && c.maxWidth > 0) return c.maxWidth;
  if (std::isfinite(c.maxHeight) && c.maxHeight > 0) return c.maxHeight;
  return 32;
}

void paintCooldownSweep(gfx::Canvas& canvas, cui::Size size, double fraction, double radius) {
  // Written as a negation so that NaN returns here too.
  if (!(fraction > 0)) return;
  fraction = std::min(fraction, 1.0);
  canvas.save();
  canvas.clipRRect(gfx::RRect::fromRectXY(cui::Rect::fromLTWH(0, 0, size.width, size.height), radius, radius), true);
  const cui::Offset c{size.width / 2, size.height / 2};
  // The circle's radius is the longer side, so the wedge passes the corners: a 48 by 56 slot has a
  // half diagonal of about 37, against a radius of 56. The rounded clip then trims it to the
  // slot's shape.
  const double side = 2 * std::max(size.width, size.height);
  gfx::Path path;
  path.moveTo(c.x, c.y);
  path.arcTo(cui::Rect::fromCenter(c, side, side), -std::numbers::pi / 2, fraction * 2 * std::numbers::pi, false);
  path.close();
  gfx::Paint paint;
  paint.color = Color(0xAA0A0806);
  canvas.drawPath(path, paint);
  canvas.restore();
}

// Ignores the pointer, because the sweep lies on top of the slot and would otherwise come between
// a tap and the slot.
V cooldownSweep(double fraction, double radius) {
  return cui::ignorePointer(cui::customPaint(
      [fraction, radius](gfx::Canvas& canvas, cui::Size s) { paintCooldownSweep(canvas, s, fraction, radius); }));
}

V slotPicture(const ControlsPort& p, std::optional<int64_t> id, double padding, double opacity) {
  const AbIcon icon = abIcon(p, id);
  if (!icon.image) return nullptr;
  return preparedSlotIcon(*icon.image, icon.sourcePixels, padding, opacity);
}

// The given bytes come first, and the asset is read only when there are none. If neither gives an
// image, or loading throws, the picture of the id from the host takes over. The source size is
// asked by id in either case.
V bindPreviewPicture(const ControlsPort& p, int64_t id, const ImageBytes& iconBytes,
                     const std::optional<std::string>& iconAsset) {
  gfx::Image own;
  try {
    own = hasBytes(iconBytes) ? IconImages::decode(iconBytes)
                              : (iconAsset ? IconImages::fromBundlePath(*iconAsset) : gfx::Image());
  } catch (const std::exception&) {
  }
  if (!own) return slotPicture(p, id, 5, 1);
  const int64_t source = p.host->iconSourcePixels(id);
  return preparedSlotIcon(own, source, 5, 1);
}

// ---------------------------------------------------------------- one slot

namespace {

// What a slot's build reads: its facts and its picture.
template <class Facts>
struct AbSlotLook {
  Facts facts;
  uint64_t icon = 0, iconGeneration = 0;
  int64_t sourcePixels = 0;
  bool operator==(const AbSlotLook&) const = default;
};
template <class Facts>
AbSlotLook<Facts> abSlotLook(Facts facts, const AbIcon& icon) {
  return {std::move(facts), icon.id(), icon.generation(), icon.sourcePixels};
}
using ActionSlotLook = AbSlotLook<HotbarSlotFacts>;

// The views a slot keeps between builds: the whole slot while its look
// stays, and while a sweep moves, the picture, the hotkey and the number.
struct ActionSlotMemo {
  AbViewMemo<ActionSlotLook> slot;
  AbViewMemo<AbIconLook> icon;
  AbViewMemo<AbTextLook> label, number;
};

// Builds the slot from its facts: layers, frame, then gestures. Size, scale and key prefix are not
// part of the memo's look; they are fixed when actionSlot makes the memo.
V actionSlotView(const ControlsPort& p, ActionSlotMemo& memo, const HotbarSlotFacts& f, const AbIcon& icon,
                 int64_t slot, cui::Size size, double k, const std::string& keyPrefix) {
  const Color gold(kAbGold);
  std::optional<Color> accent;
  if (f.accent == SlotAccent::launch) accent = Color(kAbRedOrange);
  if (f.accent == SlotAccent::lasting) accent = Color(kAbGreen);
  cui::BoxDecoration d;
  d.borderRadius = 8;
  // An accent wins over selected, and selected over equipped, in the fill as in the border. A
  // selected slot with a waiting launch is therefore red-orange, and only its hotkey stays gold.
  d.color = accent ? accent->withOpacity(0.28)
                   : (f.selected ? gold.withOpacity(0.18) : (f.equipped ? gold.withOpacity(0.10) : Color(kAbSlotDark)));
  Color border = accent ? *accent
                        : (f.selected || f.equipped ? gold : (!f.id ? Color(kAbDim).withOpacity(0.7) : Color(kAbFrame)));
  d.border = {border, accent || f.selected || f.equipped ? 2.0 : 1.2};
  std::vector<V> layers;
  if (V pic = abIconView(memo.icon, icon, 6 * k, f.bright ? 1 : 0.35)) layers.push_back(std::move(pic));
  const uint32_t labelColor = f.selected ? kAbGold : kAbGrey;
  layers.push_back(memo.label.get({f.label, 11 * k, labelColor}, [&](const AbTextLook&) {
    // The first four places are left, top, right and bottom, and NAN leaves one open: the hotkey
    // sits at the top left and the number at the bottom right.
    return cui::positioned({3 * k, 2 * k, NAN, NAN, NAN, NAN}, cui::text(f.label, abStyle(11 * k, labelColor)));
  }));
  if (!f.number.empty()) {
    const double numberSize = (f.isSpell || f.cooling ? 10 : 11) * k;
    layers.push_back(memo.number.get({f.number, numberSize, f.numberColor.value}, [&](const AbTextLook&) {
      return cui::positioned({NAN, NAN, 3 * k, 2 * k, NAN, NAN}, abOutlined(f.number, numberSize, f.numberColor));
    }));
  }
  // Pushed last, so the sweep darkens the picture, the hotkey and the number alike.
  if (f.cooling && f.progress > 0) layers.push_back(cui::positionedFill(cooldownSweep(f.progress, 8)));
  V face = cui::sizedBox(size.width, size.height,
                         cui::decoratedBox(d, cui::stack(std::move(layers), {.fit = cui::StackFit::expand})));

  // A plain pointer goes into the callbacks, so the bar has to outlive the views built for it.
  ActionBarState* bar = p.bar;
  cui::GestureCallbacks cb;
  cb.onTap = abClick(p, [bar, slot, selects = f.tapSelects] {
    if (selects)
      bar->selectSlot(slot);
    else
      bar->activateSlot(slot);
  });
  // A hold depends on what the slot had when the view was built: an empty slot is selected, a
  // spell begins to repeat, an item is taken off the bar. The id is in the look, so a new binding
  // brings new callbacks.
  cb.onLongPress = [bar, slot, id = f.id, isSpell = f.isSpell] {
    if (!id)
      bar->selectSlot(slot);
    else if (isSpell)
      bar->autoCast().begin(slot);
    else
      bar->clearSlot(slot);
  };
  cui::PointerCallbacks pc;
  // Ends the repeat that a hold began. It listens to the raw pointer because the release must be
  // heard whichever gesture won, and a cancelled pointer must stop the repeat as well. It also
  // runs after a plain tap, when no hold began.
  pc.onUp = [bar, slot](const engine::PointerEvent&, cui::Offset) { bar->autoCast().end(slot); };
  pc.onCancel = pc.onUp;
  V slotView = cui::make<cui::PointerListener>(cui::gestureDetector(face, std::move(cb), cui::HitBehavior::opaque),
                                               std::move(pc), cui::HitBehavior::translucent);
  return cui::keyed(keyPrefix + std::to_string(slot), cui::tooltip(f.tooltip, slotView));
}

}  // namespace

V actionSlot(ControlsPort p, int64_t slot, cui::Size size, double k, const std::string& keyPrefix) {
  // Made outside the builder so that it lives on from one notice to the next. A new call to
  // actionSlot starts with an empty memo, which is why the size and scale captured here need no
  // place in the look.
  auto memo = std::make_shared<ActionSlotMemo>();
  // Each slot is its own repaint boundary: a sweep that moves redraws its
  // slot alone, not the screen around the bar.
  return cui::repaintBoundary(abFollow(p, [p, slot, size, k, keyPrefix, memo](cui::BuildContext&) -> V {
    // Without a bar the slot keeps its size, so the row does not shift.
    if (!p.bar) return cui::sizedBox(size.width, size.height);
    HotbarSlotFacts facts = hotbarSlotFacts(*p.bar, *p.facts, slot);
    const AbIcon icon = abIcon(p, facts.id);
    return memo->slot.get(abSlotLook(std::move(facts), icon), [&](const ActionSlotLook& l) {
      return actionSlotView(p, *memo, l.facts, icon, slot, size, k, keyPrefix);
    });
  }));
}

// ---------------------------------------------------------------- potion slot

namespace {

using PotionSlotLook = AbSlotLook<PotionSlotFacts>;

struct PotionSlotMemo {
  AbViewMemo<PotionSlotLook> slot;
  AbViewMemo<AbIconLook> icon;
  AbViewMemo<AbTextLook> number;
  // Kept without a look, because kind, size and key label are fixed for as long as the memo lives.
  V keyLabel, fallback;
};

cui::BoxDecoration potionSlotDecoration(bool square, bool highlighted, bool usable) {
  const Color gold(kAbGold);
  cui::BoxDecoration d;
  d.circle = !square;
  d.borderRadius = square ? 8 : 0;
  d.color = highlighted ? gold.withOpacity(0.22) : Color(kAbPanel);
  d.border = {highlighted ? gold : Color(usable ? kAbFrame : kAbDim), highlighted ? 2.0 : (square ? 1.2 : 1.6)};
  d.shadows = {cui::BoxShadow{Color(0x60000000), {0, 3}, 8, 0}};
  return d;
}

V potionSlotView(const ControlsPort& p, PotionSlotMemo& memo, const PotionSlotFacts& f, const AbIcon& icon,
                 bool square, PotionCarryKind kind, double z, const std::string& keyLabel) {
  const Color gold(kAbGold);
  const cui::BoxDecoration d = potionSlotDecoration(square, f.highlighted, f.usable);
  std::vector<V> layers;
  if (V pic = abIconView(memo.icon, icon, 0.15 * z, f.usable ? 1 : 0.35)) {
    layers.push_back(std::move(pic));
  } else if (keyLabel.empty()) {
    if (!memo.fallback)
      memo.fallback =
          cui::center(cui::text(kind == PotionCarryKind::mana ? "MP" : "HP", abStyle(0.24 * z, kAbGrey, 700)));
    layers.push_back(memo.fallback);
  }
  if (!keyLabel.empty()) {
    if (!memo.keyLabel)
      memo.keyLabel = cui::positioned({4, 2, NAN, NAN, NAN, NAN}, cui::text(keyLabel, abStyle(0.26 * z, kAbGold, 700)));
    layers.push_back(memo.keyLabel);
  }
  if (!f.number.empty()) {
    const Color numberColor = f.cooling ? gold : Color(0xFFEDE3D0);
    layers.push_back(memo.number.get({f.number, 0.22 * z, numberColor.value}, [&](const AbTextLook&) {
      return cui::positioned({NAN, NAN, 0.11 * z, 0.07 * z, NAN, NAN}, abOutlined(f.number, 0.22 * z, numberColor));
    }));
  }
  if (f.cooling)
    layers.push_back(cui::positionedFill(
        cui::keyed(std::string("potion-hotkey-cooldown-") + (kind == PotionCarryKind::mana ? "mana" : "health"),
                   cooldownSweep(f.progress, square ? 8 : z / 2))));
  V face = cui::sizedBox(z, z, cui::decoratedBox(d, cui::stack(std::move(layers), {.fit = cui::StackFit::expand})));
  ActionBarState* bar = p.bar;
  cui::GestureCallbacks cb;
  // A tap leaves the choice between its actions to the bar, and a hold removes the binding.
  cb.onTap = abClick(p, [bar, kind] { bar->tapPotionSlot(kind); });
  cb.onLongPress = [bar, kind] { bar->clearPotionBind(kind); };
  V v = cui::gestureDetector(face, std::move(cb), cui::HitBehavior::opaque);
  return f.tooltip.empty() ? v : cui::tooltip(f.tooltip, v);
}

}  // namespace

V potionHotkeySlot(ControlsPort p, bool square, PotionCarryKind kind, double z, const std::string& keyLabel) {
  const std::string kindName = kind == PotionCarryKind::mana ? "mana" : "health";
  auto memo = std::make_shared<PotionSlotMemo>();
  // Its own repaint boundary, out to the reach of its shadow, as the action
  // slots are.
  const double reach = potionSlotDecoration(square, false, false).shadowReach();
  V follow = abFollow(p, [p, square, kind, z, keyLabel, memo](cui::BuildContext&) -> V {
    if (!p.bar) return cui::sizedBox(z, z);
    PotionSlotFacts facts = potionSlotFacts(*p.bar, *p.facts, kind, keyLabel);
    const AbIcon icon = abIcon(p, facts.classId);
    return memo->slot.get(abSlotLook(std::move(facts), icon), [&](const PotionSlotLook& l) {
      return potionSlotView(p, *memo, l.facts, icon, square, kind, z, keyLabel);
    });
  });
  return cui::keyed("potion-hotkey-" + kindName, cui::repaintBoundary(std::move(follow), reach));
}

// ---------------------------------------------------------------- pull button

namespace {

class LootPullHoldButtonView : public cui::StatefulView {
 public:
  std::string tooltip;
  V child;
  std::shared_ptr<ControlsHost> host;  // a tap pulls, a hold opens the filter
  std::unique_ptr<cui::ViewStateBase> createState() const override;
};

// Turns raw pointer events into a press look and passes them to the hold handler, which calls back
// for a tap or a hold. Down, up and cancel all have to reach it, as a press left open would keep
// both the handler and the shrunken face waiting.
class LootPullHoldButtonState : public cui::ViewState<LootPullHoldButtonView> {
 public:
  V build(cui::BuildContext&) override {
    cui::PointerCallbacks pc;
    pc.onDown = [this](const engine::PointerEvent&, cui::Offset) {
      _setPressed(true);
      _handler().onPressDown();
    };
    pc.onUp = [this](const engine::PointerEvent&, cui::Offset) {
      _setPressed(false);
      _handler().onPressUp();
    };
    // A cancel lifts the face but goes to cancel() and not to onPressUp(), so that it does not
    // count as a finished tap.
    pc.onCancel = [this](const engine::PointerEvent&, cui::Offset) {
      _setPressed(false);
      _handler().cancel();
    };
    V face = cui::scale(_pressed ? 0.88 : 1.0, view().child);
    return cui::tooltip(view().tooltip, cui::make<cui::PointerListener>(face, std::move(pc), cui::HitBehavior::opaque));
  }
  void dispose() override {
    // The handler exists only after a first press, so a button that was never touched has nothing
    // to dispose of.
    if (_hold) _hold->dispose();
  }

 private:
  LootFilterHoldHandler& _handler() {
    if (!_hold) {
      // The callbacks hold the mounted flag itself and test it before they touch the view, because
      // the handler may call at a moment when this state is no longer mounted.
      auto flag = mountedFlag();
      _hold = std::make_unique<LootFilterHoldHandler>(
          [this, flag] {
            if (*flag) view().host->lootPull();
          },
          [this, flag] {
            if (*flag) view().host->presentLootFilter();
          });
    }
    return *_hold;
  }
  void _setPressed(bool v) {
    // Skips setState when nothing changes, which saves a rebuild.
    if (_pressed != v) setState([&] { _pressed = v; });
  }
  std::unique_ptr<LootFilterHoldHandler> _hold;
  bool _pressed = false;
};

std::unique_ptr<cui::ViewStateBase> LootPullHoldButtonView::createState() const {
  return std::make_unique<LootPullHoldButtonState>();
}

V pullLootFace(double size, bool square) {
  cui::BoxDecoration d;
  d.circle = !square;
  d.borderRadius = square ? 8 : 0;
  d.border = {Color(kAbFrame), square ? 1.2 : 2.0};
  d.gradient = cui::Gradient{};
  d.gradient->kind = cui::Gradient::Kind::radial;
  d.gradient->colors = {Color(0xFF2A211A), Color(0xFF120D0A)};
  d.shadows = {cui::BoxShadow{Color(0x60000000), {0, 2}, 6, 0}};
  return cui::sizedBox(size, size,
                       cui::decoratedBox(d, cui::stack({cui::center(cui::icon("hand", 0.48 * size, Color(0xFFEDE3D0))),
                                                        cui::positioned({4, 2, NAN, NAN, NAN, NAN},
                                                                        cui::text("Q", abStyle(0.26 * size, kAbGold, 700)))},
                                                       {.fit = cui::StackFit::expand})));
}

}  // namespace

V lootPullHoldButton(std::string tooltip, V child, std::shared_ptr<ControlsHost> host) {
  auto v = cui::make<LootPullHoldButtonView>();
  v->tooltip = std::move(tooltip);
  v->child = std::move(child);
  v->host = std::move(host);
  return v;
}

// ---------------------------------------------------------------- bar and grid

V actionBar(ControlsPort p, ActionBarOptions o) {
  // The width is known only at layout, and the slot sizes depend on it, so the whole bar is built
  // in here.
  return cui::layoutBuilder([p, o](cui::BuildContext&, const cui::Constraints& c) -> V {
    const double s = p.scale(), gap = 6 * s;
    std::vector<V> quick;
    if (o.showPullLoot) {
      quick.push_back(lootPullHoldButton(
          std::string("Pick up loot next to you (Q). Hold ") + LootFilterHoldHandler::holdLabel + " for filter.",
          pullLootFace(44 * s, false), p.host));
      quick.push_back(cui::sizedBox(gap, 0));
    }
    quick.push_back(potionHotkeySlot(p, false, PotionCarryKind::health, 44 * s, "R"));
    quick.push_back(cui::sizedBox(gap, 0));
    quick.push_back(potionHotkeySlot(p, false, PotionCarryKind::mana, 44 * s, "E"));

    // An unbounded width falls back to 1280. With 480 to fill, scale 1 and no insets, the frame is
    // 480 and the inside 460, which gives slots of 40; the wide limit is 640, with 620 inside. The
    // 20 taken off is the frame's padding of 10 on each side and has to change with it.
    const double outer = std::isfinite(c.maxWidth) ? c.maxWidth : 1280;
    const double frameW = std::min(640 * s, std::max(0.0, outer - o.leftInset - o.rightInset));
    const double inner = std::max(0.0, frameW - 20 * s);
    const ActionBarRowLayout l = actionBarRowLayout(inner, s);
    std::vector<V> slots;
    for (int64_t i = 0; i < ActionBarState::kSlotCount; ++i) {
      // The contents are drawn for a slot of 56, so narrow slots shrink them by slotSize / 56: a
      // slot of 40 gives 0.71 and a hotkey of about 7.9. Wide slots use the plain scale, as their
      // height stays at 56.
      if (i > 0) slots.push_back(cui::sizedBox(gap, 0));
      // The wide row shares its width among the slots; they stay 56 high.
      slots.push_back(actionSlot(p, i, {l.slotSize, l.slotHeight}, l.narrow ? l.slotSize / 56 : s, "action-bar-slot-"));
    }
    V row = cui::row(std::move(slots), {.size = cui::MainAxisSize::min});
    if (l.scrolls) row = cui::scrollView(row, nullptr, {.axis = cui::Axis::horizontal});
    cui::BoxDecoration fd;
    fd.borderRadius = 12;
    if (o.framed) {
      fd.color = Color(0xF0141010);
      fd.border = {Color(kAbFrame), 1.4};
      fd.shadows = {cui::BoxShadow{Color(0x80000000), {0, 6}, 16, 0}};
    } else {
      fd.border = {Color::transparent(), 1.4};
    }
    V frame = cui::sizedBox(frameW, NAN,
                            cui::decoratedBox(fd, cui::padding(cui::EdgeInsets::symmetric(10 * s, 8 * s), row)));
    V column = cui::column({cui::padding(cui::EdgeInsets::only(0, 0, 10 * s, 6 * s),
                                         cui::row(std::move(quick), {.size = cui::MainAxisSize::min})),
                            frame},
                           {.cross = cui::CrossAxisAlignment::end, .size = cui::MainAxisSize::min});
    return cui::padding(cui::EdgeInsets::only(o.leftInset, 0, o.rightInset, 16),
                        cui::align(cui::Alignment::bottomCenter(), column));
  });
}

// Lays the slots and then both potion slots into one wrapping run, all of the same size. columns
// should be at least 1.
V actionBarGrid(ControlsPort p, int64_t columns, double slotSize, double gap) {
  std::vector<V> cells;
  for (int64_t i = 0; i < ActionBarState::kSlotCount; ++i)
    cells.push_back(actionSlot(p, i, {slotSize, slotSize}, slotSize / 56, "action-grid-slot-"));
  cells.push_back(cui::sizedBox(slotSize, slotSize, potionHotkeySlot(p, true, PotionCarryKind::health, slotSize, "R")));
  cells.push_back(cui::sizedBox(slotSize, slotSize, potionHotkeySlot(p, true, PotionCarryKind::mana, slotSize, "E")));
  // The exact width of one run makes the wrap break after the wanted number: 4 columns of 56 with
  // gaps of 6 give 224 + 18 = 242.
  const double width = double(columns) * slotSize + double(columns - 1) * gap;
  return cui::sizedBox(width, NAN, cui::wrap(std::move(cells), {.spacing = gap, .runSpacing = gap}));
}

}  // namespace vorthune
