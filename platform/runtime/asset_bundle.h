#pragma once
// The read-only asset bundle: files under the bundle folder, addressed by keys
// such as "assets/import/items.json".
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/future.h"

namespace engine {

// A whole file's bytes in one read (none when it cannot be opened or read).
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path);

struct AssetNotFound : std::runtime_error {
  explicit AssetNotFound(const std::string& key)
      : std::runtime_error("asset not found: " + key), key(key) {}
  std::string key;
};

class AssetBundle {
 public:
  // The bundle holding the folder `root`; keys are paths relative to it.
  explicit AssetBundle(std::filesystem::path root);

  // The bundle beside the program ($VORTHUNE_BUNDLE, else the folder of the executable).
  static AssetBundle& root();
  // Tests point the process-wide bundle at a fixture folder.
  static void setRoot(std::filesystem::path root);
  // Changes whenever the process-wide bundle is replaced.
  static uint64_t rootGeneration();

  const std::filesystem::path& folder() const { return _root; }

  // Cached: the same key is read from disk once.
  Future<std::string> loadString(const std::string& key);
  Future<std::vector<uint8_t>> loadBytes(const std::string& key);
  // The text read afresh and not kept (the cached one when a reader already
  // cached it): for readers that keep what they make of it, such as a map
  // parsed or a catalogue decoded, whose text would otherwise be held for
  // the whole run (the maps alone are some 12 MB).
  Future<std::string> loadText(const std::string& key) const;
  std::string readText(const std::string& key) const;

  // Synchronous forms for the worker and for tools.
  const std::string& readString(const std::string& key);
  std::vector<uint8_t> readBytes(const std::string& key) const;
  bool exists(const std::string& key) const;
  // Keys of the files directly under a folder key, sorted.
  std::vector<std::string> list(const std::string& folderKey) const;

  void clearCache() { _strings.clear(); }

 private:
  // Throws AssetNotFound for keys that escape the bundle (absolute, "..").
  std::filesystem::path resolve(const std::string& key) const;
  std::filesystem::path _root;
  std::map<std::string, std::string> _strings;
};

}  // namespace engine
