#pragma once
// The catalogue loaders' view of the engine's asset bundle: each read from
// the bundle, no text kept, and a missing file reported as the loaders'
// AssetNotFound.
#include <string>

#include "imports/asset_source.h"
#include "platform/runtime/asset_bundle.h"

namespace vorthune {

class BundleAssetSource final : public AssetSource {
 public:
  explicit BundleAssetSource(engine::AssetBundle& bundle) : _bundle(bundle) {}
  Async<std::string> loadString(const std::string& path) override;

 private:
  engine::AssetBundle& _bundle;
};

}  // namespace vorthune
