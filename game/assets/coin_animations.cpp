/*
 * Loads the coin strips of the three metals and cuts their icons, keeping both in static maps
 * behind one loaded flag. loadAll() runs the loads together, each metal's ending in store(), and
 * raises the flag after the joint wait. cloneFor() needs that flag and throws without it, while
 * the icon lookups ignore it and answer null for what is not stored. The Vyre coin frames live
 * apart in a static future, decoded on the first frames() call, so neither class's reset() touches
 * the other's data.
 */
#include "assets/coin_animations.h"

#include <stdexcept>

#include "platform/gfx/canvas.h"
#include "platform/gfx/codec.h"
#include "platform/gfx/picture.h"

namespace vorthune {

using engine::Future;
using engine::gfx::Image;

std::string_view currencyMetalName(CurrencyMetal m) {
  switch (m) {
    case CurrencyMetal::gold: return "gold";
    case CurrencyMetal::platinum: return "platinum";
    case CurrencyMetal::crystal: return "crystal";
  }
  // A value not listed above counts as gold, so stripPath() would give the gold strip for it.
  return "gold";
}

std::string CurrencyAnimations::stripPath(CurrencyMetal m) {
  return "animations/currency/" + std::string(currencyMetalName(m)) + ".png";
}

bool& CurrencyAnimations::_loaded() {
  static bool b = false;
  return b;
}
std::map<CurrencyMetal, std::shared_ptr<TileAnimation>>& CurrencyAnimations::_byMetal() {
  static std::map<CurrencyMetal, std::shared_ptr<TileAnimation>> m;
  return m;
}
std::map<CurrencyMetal, ImageBytes>& CurrencyAnimations::_iconBytes() {
  static std::map<CurrencyMetal, ImageBytes> m;
  return m;
}

ImageBytes currencyFirstFramePng(const std::string& path) {
  auto bytes = ImageAssets::assets().readBytes(ImageAssets::bundle(path));
  Image img;
  try {
    img = engine::gfx::decodeImage(bytes);
  } catch (const engine::gfx::ImageDecodeError&) {
  }
  // A failed decode leaves img empty and ends in the same throw as a failed crop. An error from
  // readBytes() is not caught here and reaches the caller as it is.
  Image frame = img ? img.crop({0, 0, 16, 16}) : Image();
  if (!frame) throw std::logic_error("Failed to decode currency animation " + path);
  return makeImageBytes(frame.encodePng());
}

namespace {
Future<void> loadMetal(CurrencyMetal m) {
  std::string path = CurrencyAnimations::stripPath(m);
  auto anim = co_await TileAnimation::fromPng(path, 16, 16);
  auto icon = currencyFirstFramePng(path);
  CurrencyAnimations::store(m, std::move(anim), std::move(icon));
}
// The icon is thrown away: the call is made for its exception, so that a broken Vyre strip fails
// loadAll() too.
Future<void> loadVyreCoinIcon() {
  currencyFirstFramePng(CurrencyAnimations::kVyreCoinPath);
  co_return;
}
}  // namespace

void CurrencyAnimations::store(CurrencyMetal m, std::shared_ptr<TileAnimation> anim, ImageBytes icon) {
  _byMetal()[m] = std::move(anim);
  _iconBytes()[m] = std::move(icon);
}

Future<void> CurrencyAnimations::loadAll() {
  if (_loaded()) co_return;
  std::vector<Future<void>> loads;
  for (auto m : {CurrencyMetal::gold, CurrencyMetal::platinum, CurrencyMetal::crystal}) loads.push_back(loadMetal(m));
  loads.push_back(loadVyreCoinIcon());
  co_await engine::waitAll(std::move(loads));
  // A failed load leaves by the wait above, so the flag stays false and the next call loads
  // everything again. Entries stored before the failure stay in the maps.
  _loaded() = true;
}

std::shared_ptr<TileAnimation> CurrencyAnimations::cloneFor(CurrencyMetal m) {
  auto it = _byMetal().find(m);
  // An entry alone is not enough, since store() may have filled it while other loads were still
  // running.
  if (!_loaded() || it == _byMetal().end()) throw std::logic_error("Currency animations not loaded");
  return it->second->clone();
}

ImageBytes CurrencyAnimations::iconBytesForMetal(CurrencyMetal m) {
  auto it = _iconBytes().find(m);
  return it == _iconBytes().end() ? nullptr : it->second;
}

ImageBytes CurrencyAnimations::iconBytesForClassId(int64_t classId) {
  auto m = coinMetalOf(classId);
  return m ? iconBytesForMetal(*m) : nullptr;
}

void CurrencyAnimations::reset() {
  _loaded() = false;
  _byMetal().clear();
  _iconBytes().clear();
}

// ---------------------------------------------------------------- Vyre coin

namespace {
std::optional<Future<std::vector<Image>>>& vyreFrames() {
  static std::optional<Future<std::vector<Image>>> f;
  return f;
}

// The part of the image redrawn at the origin without smoothing.
Image cropFrame(const Image& img, const engine::gfx::Rect& r) {
  // Written as negations so that a NaN size is refused along with zero and negative ones.
  if (!(r.width() > 0) || !(r.height() > 0)) return Image();
  engine::gfx::PictureRecorder rec;
  auto& canvas = rec.beginRecording();
  engine::gfx::Paint p;
  p.filterQuality = engine::gfx::FilterQuality::none;
  canvas.drawImageRect(img, r, engine::gfx::Rect::fromLTWH(0, 0, r.width(), r.height()), p);
  auto pic = rec.endRecording();
  return pic.toImageSync(int(std::lround(r.width())), int(std::lround(r.height())));
}

std::vector<Image> decodeVyreFrames() {
  auto bytes = ImageAssets::assets().readBytes(ImageAssets::bundle(CurrencyAnimations::kVyreCoinPath));
  Image img = engine::gfx::decodeImage(bytes);
  std::vector<Image> out;
  // Each frame needs its full 16 pixels: a strip 40 wide gives frames 0 and 1 (16 and 32 fit) but
  // not frame 2, which needs 48. A strip lower than 16 gives an empty list, not an error.
  for (int i = 0; i < 4; ++i) {
    // A strip shorter than four frames leaves the missing ones out.
    if (img.width() < (i + 1) * 16 || img.height() < 16) continue;
    Image f = cropFrame(img, engine::gfx::Rect::fromLTWH(i * 16.0, 0, 16, 16));
    if (f) out.push_back(std::move(f));
  }
  return out;
}
}  // namespace

Future<std::vector<Image>> VyreCoinAnimationCache::frames() {
  auto& f = vyreFrames();
  if (!f) {
    try {
      f = Future<std::vector<Image>>::value(decodeVyreFrames());
    } catch (...) {
      // The failure is kept like a result, so later calls return it without decoding again until
      // reset() empties the optional.
      f = Future<std::vector<Image>>::error(std::current_exception());
    }
  }
  return *f;
}

void VyreCoinAnimationCache::reset() { vyreFrames().reset(); }

}  // namespace vorthune
