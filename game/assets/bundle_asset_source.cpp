#include "assets/bundle_asset_source.h"

namespace vorthune {

Async<std::string> BundleAssetSource::loadString(const std::string& path) {
  // Read afresh each time and kept by no one here: each catalogue keeps
  // what it decodes, and the texts (the maps' among them) would otherwise
  // stay for the whole run, once here and once in the bundle's cache.
  try {
    return Async<std::string>::ready(_bundle.readText(path));
  } catch (const engine::AssetNotFound&) {
    return Async<std::string>::failure(std::make_exception_ptr(AssetNotFound(path)));
  } catch (...) {
    return Async<std::string>::failure(std::current_exception());
  }
}

}  // namespace vorthune
