#pragma once
// The key-value preferences store: one JSON file in $XDG_CONFIG_HOME/vorthune/
// ($VORTHUNE_CONFIG_DIR overrides the folder). Values keep their kind: string,
// integer, double, bool, list of strings.
//
// Every write is atomic (a temporary file of its own, fsync, rename, fsync of
// the folder), so a crash or a kill never leaves half a file. Two running
// copies of the game share the file: a write takes an advisory lock, re-reads
// the file and applies only this instance's changes, so neither copy undoes
// the other's keys. The single-key setters write before they return; a batch
// (`stage` ... `commit`) is written once, on the writer thread.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/future.h"
#include "platform/store/preferences_document.h"

namespace engine {

class Preferences {
 public:
  using Value = prefs::Value;

  explicit Preferences(std::filesystem::path file);
  // Waits until every change of this store is on disk.
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // The process-wide store; loading happens on first use.
  static Future<Preferences*> getInstance();
  static Preferences& instance();
  // Tests: forget the process-wide store (the next use reloads from disk).
  static void resetInstance();
  static std::filesystem::path defaultFolder();
  // Makes the folder and every missing folder above it, each owner-only
  // (0700): the settings keep the account host and the co-op worlds. A
  // folder that is there already keeps its mode. False when it cannot be made.
  static bool makePrivateFolder(const std::filesystem::path& folder);

  std::optional<std::string> getString(const std::string& key) const;
  std::optional<int64_t> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;  // integers read as doubles too
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const;
  bool containsKey(const std::string& key) const { return _values.count(key) != 0; }
  std::vector<std::string> getKeys() const;

  // Each completes with false when the file could not be written (the value
  // stays set in memory for this run and is written with the next change), or
  // when the value cannot be stored: a number that is not finite, text that is
  // not UTF-8.
  Future<bool> setString(const std::string& key, std::string v) { return set(key, Value(std::move(v))); }
  Future<bool> setInt(const std::string& key, int64_t v) { return set(key, Value(v)); }
  Future<bool> setDouble(const std::string& key, double v);
  Future<bool> setBool(const std::string& key, bool v) { return set(key, Value(v)); }
  Future<bool> setStringList(const std::string& key, std::vector<std::string> v) {
    return set(key, Value(std::move(v)));
  }
  Future<bool> remove(const std::string& key);
  Future<bool> clear();
  // Re-reads the file (after writing what is still pending).
  void reload();

  // A batch: any number of changes in memory, then one write of all of them.
  // `stage` refuses (false) what `setX` refuses. `commit` hands everything
  // staged to the writer thread once the current task is done, so the changes
  // of one task share one write; it completes on this executor with false when
  // that write failed, and at once with true when nothing is pending.
  bool stage(const std::string& key, Value v);
  void stageRemove(const std::string& key);
  Future<bool> commit();
  // Blocks until every change staged so far is written (or failed).
  void flush();

  const std::filesystem::path& file() const { return _file; }
  // Set when the file on disk did not parse and was moved aside at load (to a
  // name of its own: every broken copy is kept).
  const std::optional<std::filesystem::path>& quarantined() const { return _quarantined; }
  // Set when the file could not be read (permissions, I/O): it is left where it
  // is, and writes fail rather than replace it.
  const std::optional<std::string>& loadError() const { return _loadError; }

  struct WriteQueue;

 private:
  Future<bool> set(const std::string& key, Value v);
  Future<bool> writeNow();
  std::filesystem::path _file;
  std::map<std::string, Value> _values;
  std::optional<std::filesystem::path> _quarantined;
  std::optional<std::string> _loadError;
  std::shared_ptr<WriteQueue> _io;
};

}  // namespace engine
