// The image cache: decode once per key, keep for the run.
#include "platform/gfx/image_cache.h"

#include "platform/gfx/codec.h"

#include <memory>

namespace engine::gfx {

ImageCache::ImageCache(AssetBundle& bundle, std::string prefix) : _bundle(bundle), _prefix(std::move(prefix)) {}

ImageCache& ImageCache::instance() {
  // Follows the process-wide bundle: when a test points it elsewhere, the old
  // cache (and its reference to the old bundle) goes.
  static std::unique_ptr<ImageCache> cache;
  static uint64_t boundTo = 0;
  AssetBundle& root = AssetBundle::root();
  if (!cache || boundTo != AssetBundle::rootGeneration()) {
    cache = std::make_unique<ImageCache>(root);
    boundTo = AssetBundle::rootGeneration();
  }
  return *cache;
}

Image ImageCache::loadSync(const std::string& key) {
  auto it = _images.find(key);
  if (it != _images.end()) return it->second;
  Image img = decodeImage(_bundle.readBytes(_prefix + key));
  _images[key] = img;
  return img;
}

Future<Image> ImageCache::load(const std::string& key) {
  try {
    return Future<Image>::value(loadSync(key));
  } catch (...) {
    return Future<Image>::error(std::current_exception());
  }
}

std::optional<Image> ImageCache::fromCache(const std::string& key) const {
  auto it = _images.find(key);
  if (it == _images.end()) return std::nullopt;
  return it->second;
}

}  // namespace engine::gfx
