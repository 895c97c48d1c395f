#pragma once
// The key-value preferences store: one JSON file in $XDG_CONFIG_HOME/vorthune/
// ($VORTHUNE_CONFIG_DIR overrides the folder). Values keep their kind: string,
// integer, double, bool, list of strings. Every change is written at once,
// atomically (temporary file, fsync, rename), so a crash never leaves half a file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/future.h"

namespace engine {

class Preferences {
 public:
  using Value = std::variant<std::string, int64_t, double, bool, std::vector<std::string>>;

  explicit Preferences(std::filesystem::path file);

  // The process-wide store; loading happens on first use.
  static Future<Preferences*> getInstance();
  static Preferences& instance();
  // Tests: forget the process-wide store (the next use reloads from disk).
  static void resetInstance();
  static std::filesystem::path defaultFolder();

  std::optional<std::string> getString(const std::string& key) const;
  std::optional<int64_t> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;  // integers read as doubles too
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const;
  bool containsKey(const std::string& key) const { return _values.count(key) != 0; }
  std::vector<std::string> getKeys() const;

  // Each completes with false when the file could not be written (the value
  // stays set in memory for this run).
  Future<bool> setString(const std::string& key, std::string v) { return set(key, Value(std::move(v))); }
  Future<bool> setInt(const std::string& key, int64_t v) { return set(key, Value(v)); }
  Future<bool> setDouble(const std::string& key, double v);
  Future<bool> setBool(const std::string& key, bool v) { return set(key, Value(v)); }
  Future<bool> setStringList(const std::string& key, std::vector<std::string> v) { return set(key, Value(std::move(v))); }
  Future<bool> remove(const std::string& key);
  Future<bool> clear();
  // Re-reads the file.
  void reload();

  const std::filesystem::path& file() const { return _file; }
  // Set when the file on disk was unreadable and was moved aside at load.
  const std::optional<std::filesystem::path>& quarantined() const { return _quarantined; }

 private:
  Future<bool> set(const std::string& key, Value v);
  bool persist();
  std::filesystem::path _file;
  std::map<std::string, Value> _values;
  std::optional<std::filesystem::path> _quarantined;
};

}  // namespace engine
