#include "assets/bundle_asset_source.h"

namespace vorthune {

Async<std::string> BundleAssetSource::loadString(const std::string& path) {
  if (auto it = _reads.find(path); it != _reads.end()) return it->second;
  AsyncCompleter<std::string> done;
  auto read = done.result();
  _reads[path] = read;
  auto f = _bundle.loadString(path);
  f.onComplete([this, f, done, path]() mutable {
    if (!f.hasError()) {
      done.complete(f.get());
      return;
    }
    // A failed read is not kept, so a later load tries the file again.
    _reads.erase(path);
    try {
      std::rethrow_exception(f.exception());
    } catch (const engine::AssetNotFound&) {
      done.fail(std::make_exception_ptr(AssetNotFound(path)));
    } catch (...) {
      done.fail(std::current_exception());
    }
  });
  return read;
}

}  // namespace vorthune
