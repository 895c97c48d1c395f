/*
 * Reads pictures from the current bundle and keeps decoded ones in a cache, both held by one
 * static store. The cache is built on first use over whatever assets() returns then, so each
 * switch of bundle drops it.
 */
#include "assets/image_assets.h"

#include "platform/gfx/codec.h"

namespace vorthune {
namespace {
// Members are destroyed in reverse order, so the cache goes before the bundle it was built over.
struct Store {
  std::unique_ptr<engine::AssetBundle> owned;
  std::unique_ptr<engine::gfx::ImageCache> cache;
};
Store& store() {
  static Store s;
  return s;
}
}  // namespace

std::string ImageAssets::bundle(std::string_view relative) {
  std::string out(kRoot);
  out += '/';
  out += relative;
  return out;
}

engine::AssetBundle& ImageAssets::assets() {
  auto& s = store();
  return s.owned ? *s.owned : engine::AssetBundle::root();
}

engine::gfx::ImageCache& ImageAssets::cache() {
  auto& s = store();
  if (!s.cache) s.cache = std::make_unique<engine::gfx::ImageCache>(assets(), std::string(kRoot) + "/");
  return *s.cache;
}

void ImageAssets::useBundle(std::filesystem::path root) {
  auto& s = store();
  s.cache.reset();
  s.owned = std::make_unique<engine::AssetBundle>(std::move(root));
}

void ImageAssets::useProgramBundle() {
  auto& s = store();
  s.cache.reset();
  s.owned.reset();
}

engine::gfx::Image ImageAssets::loadImage(const std::string& relative, ImageBytes* fileBytes) {
  auto& c = cache();
  if (!fileBytes) return c.loadSync(relative);
  // Asking for the bytes reads the file even when the image is cached, and gives a new handle each
  // time. They are handed over before decoding, so the caller has them even if that throws.
  auto bytes = makeImageBytes(assets().readBytes(bundle(relative)));
  *fileBytes = bytes;
  if (auto hit = c.fromCache(relative)) return *hit;
  engine::gfx::Image img = engine::gfx::decodeImage(*bytes);
  c.add(relative, img);
  return img;
}

engine::Future<std::optional<engine::e2d::Sprite>> ImageAssets::tryLoadSprite(const std::string& relative) {
  using R = std::optional<engine::e2d::Sprite>;
  try {
    return engine::Future<R>::value(R(engine::e2d::Sprite(loadImage(relative))));
  } catch (...) {
    return engine::Future<R>::value(R());
  }
}

engine::Future<void> yieldToFrameLoop() {
  engine::Completer<void> c;
  // The timer's callback holds its own copy of the completer, as the local one is gone when it
  // runs.
  engine::Executor::current().addTimer(engine::Duration(0), [c] { c.complete(); });
  return c.future();
}

}  // namespace vorthune
