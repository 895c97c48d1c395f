#pragma once
// The catalogue loaders' view of the engine's asset bundle: one shared read
// per path, and a missing file reported as the loaders' AssetNotFound.
#include <map>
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
  std::map<std::string, Async<std::string>> _reads;
};

}  // namespace vorthune
