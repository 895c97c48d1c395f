#pragma once
// How the catalogue loaders reach the asset bundle. The simulation library
// cannot see the engine, so the bundle is behind this interface: the client
// adapts its asset bundle to it, the co-op host and tests hand in their own.
#include <memory>
#include <stdexcept>
#include <string>

#include "imports/async.h"

namespace vorthune {

// The bundle has no asset under this path.
struct AssetNotFound : std::runtime_error {
  explicit AssetNotFound(const std::string& path)
      : std::runtime_error("asset not found: " + path), path(path) {}
  std::string path;
};

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The asset's text; fails with AssetNotFound when the bundle lacks it. A
  // source need keep no text: a reader keeps what it makes of it.
  virtual Async<std::string> loadString(const std::string& path) = 0;
};

// The source every catalogue loader reads from. Reading before one is
// installed fails with a clear error instead of crashing.
class CatalogAssets {
 public:
  static AssetSource& current();
  static std::shared_ptr<AssetSource> install(std::shared_ptr<AssetSource> source);
  static bool installed();
};

}  // namespace vorthune
