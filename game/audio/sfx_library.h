#pragma once
// Sound keys to recorded takes: the catalogue's effects grouped by key
// (takes carry "_<digits>" suffixes), the fixed alias table and the generic
// monster fallback, and picks that never repeat the take played last.
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_catalog.h"

namespace vorthune {

using SfxRandom = std::mt19937_64;

class SfxLibrary {
 public:
  explicit SfxLibrary(const std::vector<AudioEntryPtr>& entries, std::shared_ptr<SfxRandom> random = nullptr);
  static std::shared_ptr<SfxLibrary> fromCatalog(std::shared_ptr<SfxRandom> random);
  static std::shared_ptr<SfxLibrary> empty();

  // "combat/swing_sword_2" is a take of "combat/swing_sword".
  static std::string groupOf(std::string_view id);
  // The fallbacks of a key, in the order tried (empty when it has none).
  static const std::vector<std::string>& aliasesOf(std::string_view key);

  const std::vector<std::string>& groups() const { return _order; }
  const std::vector<AudioEntryPtr>& takesOf(std::string_view key) const;
  bool contains(std::string_view key) const { return _groups.count(std::string(key)) != 0; }
  std::optional<std::string> resolve(std::string_view key) const { return resolveAt(key, 0); }
  AudioEntryPtr pick(std::string_view key);
  // Picks within a group already resolved (no alias applied).
  AudioEntryPtr pickResolved(const std::string& group);
  bool removeFile(const std::string& file);

 private:
  std::optional<std::string> resolveAt(std::string_view key, int depth) const;
  std::shared_ptr<SfxRandom> _random;
  std::map<std::string, std::vector<AudioEntryPtr>, std::less<>> _groups;
  std::vector<std::string> _order;
  std::map<std::string, size_t, std::less<>> _lastPick;
};

}  // namespace vorthune
