/*
 * Maps keys to files under one root folder and reads them as bytes, text or cached strings. Every
 * key passes through resolve, which refuses those that would step outside by path, and failures
 * surface as AssetNotFound. The process-wide bundle is created on first use; setRoot changes its
 * folder in place, empties the string cache and raises the generation number. The load functions
 * do their work before returning and only wrap the result in a future.
 */
#include "platform/runtime/asset_bundle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;

namespace {
std::unique_ptr<AssetBundle> gRoot;
uint64_t gRootGeneration = 1;

fs::path executableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc/self/exe the working directory serves as the folder.
  if (ec) return fs::current_path();
  return exe.parent_path();
}
}  // namespace

AssetBundle::AssetBundle(fs::path root) : _root(std::move(root)) {}

AssetBundle& AssetBundle::root() {
  if (!gRoot) {
    const char* env = std::getenv("VORTHUNE_BUNDLE");
    // A variable that is set but empty counts as unset.
    gRoot = std::make_unique<AssetBundle>(env && *env ? fs::path(env) : executableFolder());
  }
  return *gRoot;
}

void AssetBundle::setRoot(fs::path root) {
  // Moved in place: loaders keep `root()` by reference, and a new object
  // would leave them reading a freed one.
  if (gRoot) {
    gRoot->_root = std::move(root);
    gRoot->_strings.clear();  // what was read came from the old folder
  } else {
    gRoot = std::make_unique<AssetBundle>(std::move(root));
  }
  // Raised on every call, even for the same folder, so a holder of the old number can tell that
  // its data may be stale.
  ++gRootGeneration;
}

uint64_t AssetBundle::rootGeneration() { return gRootGeneration; }

// Compares whole path parts: "maps/../x" is refused, while "a..b" is an ordinary name. An absolute
// key is refused because joining it would replace the root.
fs::path AssetBundle::resolve(const std::string& key) const {
  fs::path rel(key);
  if (key.empty() || rel.is_absolute() || key.find('\0') != std::string::npos) throw AssetNotFound(key);
  for (const auto& part : rel) {
    if (part == "..") throw AssetNotFound(key);
  }
  return _root / rel;
}

bool AssetBundle::exists(const std::string& key) const {
  try {
    std::error_code ec;
    return fs::is_regular_file(resolve(key), ec);
  } catch (const AssetNotFound&) {
    return false;
  }
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path) {
  // Opened at the end, so tellg gives the size at once.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::vector<uint8_t> out(static_cast<size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return std::nullopt;
  // A file that grew while it was read keeps its tail.
  for (char c; in.get(c);) out.push_back(static_cast<uint8_t>(c));
  return out;
}

std::vector<uint8_t> AssetBundle::readBytes(const std::string& key) const {
  fs::path p = resolve(key);
  std::error_code ec;
  // Keeps out directories, which can be opened as a stream on Linux but not read.
  if (!fs::is_regular_file(p, ec)) throw AssetNotFound(key);
  auto bytes = readWholeFile(p.string());
  if (!bytes) throw AssetNotFound(key);
  return std::move(*bytes);
}

// The reference points into the cache, so it is valid only until setRoot clears it. A failed read
// throws before anything is stored, so the next call tries the file again.
const std::string& AssetBundle::readString(const std::string& key) {
  auto it = _strings.find(key);
  if (it != _strings.end()) return it->second;
  return _strings.emplace(key, readText(key)).first->second;
}

// Uses a cached string if there is one but does not add to the cache, unlike readString.
std::string AssetBundle::readText(const std::string& key) const {
  if (auto it = _strings.find(key); it != _strings.end()) return it->second;
  const std::vector<uint8_t> bytes = readBytes(key);
  return std::string(bytes.begin(), bytes.end());
}

Future<std::string> AssetBundle::loadText(const std::string& key) const {
  try {
    return Future<std::string>::value(readText(key));
  } catch (...) {
    return Future<std::string>::error(std::current_exception());
  }
}

std::vector<std::string> AssetBundle::list(const std::string& folderKey) const {
  std::vector<std::string> out;
  fs::path p = resolve(folderKey);
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return out;
  std::string prefix = folderKey;
  // Makes the results usable as keys: both "maps" and "maps/" give "maps/a.txt". Subfolders are
  // not entered.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  for (const auto& e : fs::directory_iterator(p, ec)) {
    if (e.is_regular_file()) out.push_back(prefix + e.path().filename().string());
  }
  // Directory order is unspecified, so sorting keeps the result stable between runs.
  std::sort(out.begin(), out.end());
  return out;
}

// Goes through readString, so the text stays cached, which loadText does not do.
Future<std::string> AssetBundle::loadString(const std::string& key) {
  try {
    return Future<std::string>::value(readString(key));
  } catch (...) {
    return Future<std::string>::error(std::current_exception());
  }
}

Future<std::vector<uint8_t>> AssetBundle::loadBytes(const std::string& key) {
  try {
    return Future<std::vector<uint8_t>>::value(readBytes(key));
  } catch (...) {
    return Future<std::vector<uint8_t>>::error(std::current_exception());
  }
}

}  // namespace engine
