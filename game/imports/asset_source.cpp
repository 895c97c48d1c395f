/*
 * Holds the one process-wide source that catalogue loaders read from, and answers with a source
 * whose reads fail while none is installed.
 */
#include "imports/asset_source.h"

namespace vorthune {
namespace {

std::shared_ptr<AssetSource>& slot() {
  static std::shared_ptr<AssetSource> s;
  return s;
}

class MissingSource final : public AssetSource {
 public:
  Async<std::string> loadString(const std::string& path) override {
    return Async<std::string>::failure(
        std::make_exception_ptr(std::runtime_error("no asset source installed to read " + path)));
  }
};

}  // namespace

AssetSource& CatalogAssets::current() {
  static MissingSource missing;
  auto& s = slot();
  return s ? *s : static_cast<AssetSource&>(missing);
}

// Returns the previous source, null when there was none, so a caller can put it back; installing
// null brings back the failing fallback.
std::shared_ptr<AssetSource> CatalogAssets::install(std::shared_ptr<AssetSource> source) {
  auto old = std::move(slot());
  slot() = std::move(source);
  return old;
}

bool CatalogAssets::installed() { return slot() != nullptr; }

}  // namespace vorthune
