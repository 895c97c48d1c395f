#pragma once
// Decoded images by asset key, loaded once from the asset bundle.
#include <map>
#include <optional>
#include <string>

#include "platform/gfx/image.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/future.h"

namespace engine::gfx {

class ImageCache {
 public:
  // Keys are relative to `prefix` ("ui/title_sky.webp" under "assets/images/").
  explicit ImageCache(AssetBundle& bundle, std::string prefix = "assets/images/");
  static ImageCache& instance();

  // Loads and caches; a failed load is not cached, so a later call retries.
  Future<Image> load(const std::string& key);
  Image loadSync(const std::string& key);
  std::optional<Image> fromCache(const std::string& key) const;
  bool contains(const std::string& key) const { return _images.count(key) != 0; }
  void add(const std::string& key, Image image) { _images[key] = std::move(image); }
  void clear(const std::string& key) { _images.erase(key); }
  void clearCache() { _images.clear(); }
  const std::string& prefix() const { return _prefix; }

 private:
  AssetBundle& _bundle;
  std::string _prefix;
  std::map<std::string, Image> _images;
};

}  // namespace engine::gfx
