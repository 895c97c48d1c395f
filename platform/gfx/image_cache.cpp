// The image cache: decode once per key, keep for the run.
#include "platform/gfx/image_cache.h"

#include "platform/gfx/codec.h"

namespace engine::gfx {

ImageCache::ImageCache(AssetBundle& bundle, std::string prefix) : _bundle(bundle), _prefix(std::move(prefix)) {}

ImageCache& ImageCache::instance() {
  static ImageCache cache(AssetBundle::root());
  return cache;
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
