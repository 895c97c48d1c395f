#pragma once
// An in-memory asset source for the catalogue tests: counts reads per path and
// can hold reads open until the test releases them, to show interleaving.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/world_sim_log.h"
#include "imports/asset_source.h"

namespace vorthune::catalog_test {

class MemoryAssets final : public AssetSource {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
  bool deferred = false;

  Async<std::string> loadString(const std::string& path) override {
    ++reads[path];
    if (!deferred) return resultFor(path);
    AsyncCompleter<std::string> c;
    _pending.push_back({path, c});
    return c.result();
  }

  // Finishes every held read, including reads started while releasing.
  void releaseAll() {
    while (!_pending.empty()) {
      auto batch = std::move(_pending);
      _pending.clear();
      for (auto& p : batch) {
        auto r = resultFor(p.path);
        if (r.failed()) {
          p.completer.fail(r.error());
        } else {
          p.completer.complete(r.get());
        }
      }
    }
  }
  size_t pendingCount() const { return _pending.size(); }
  int readsOf(const std::string& path) const {
    auto it = reads.find(path);
    return it == reads.end() ? 0 : it->second;
  }
  int totalReads() const {
    int n = 0;
    for (const auto& [_, c] : reads) n += c;
    return n;
  }

 private:
  Async<std::string> resultFor(const std::string& path) {
    auto it = files.find(path);
    if (it == files.end()) return Async<std::string>::failure(std::make_exception_ptr(AssetNotFound(path)));
    return Async<std::string>::ready(it->second);
  }
  struct Pending {
    std::string path;
    AsyncCompleter<std::string> completer;
  };
  std::vector<Pending> _pending;
};

// Installs a fresh source for one test and captures the simulation log.
struct AssetScope {
  std::shared_ptr<MemoryAssets> assets = std::make_shared<MemoryAssets>();
  std::vector<std::string> log;
  AssetScope() {
    CatalogAssets::install(assets);
    WorldSimLog::setSink([this](const std::string& line) { log.push_back(line); });
  }
  ~AssetScope() {
    CatalogAssets::install(nullptr);
    WorldSimLog::setSink(nullptr);
  }
  bool logHas(const std::string& part) const {
    for (const auto& l : log) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

// Runs an Async to its end and reports whether it failed (with the message).
inline std::string failureOf(const Async<void>& a) {
  if (!a.failed()) return {};
  try {
    a.get();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "unknown";
}

}  // namespace vorthune::catalog_test
