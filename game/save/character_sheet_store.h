#pragma once
// Character sheet stores: sheets keyed by character id, each owned by one
// account, saved compare-and-set on the sheet's "sheetRevision" so that two
// writers can never silently overwrite each other.
//
// Ownership is checked on every call: another account's load answers none
// and its save fails with 403; the first save of a slot records its owner.
// Loads hand out deep copies, so nothing changes the store outside a save.
#include <boost/json/object.hpp>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/future.h"

namespace vorthune {

class SqliteCharacterSheetStore;

class SheetStoreException : public std::runtime_error {
 public:
  SheetStoreException(std::string message, int statusCode)
      : std::runtime_error("SheetStoreException(" + std::to_string(statusCode) + "): " + message),
        _message(std::move(message)),
        _statusCode(statusCode) {}
  const std::string& message() const { return _message; }
  int statusCode() const { return _statusCode; }
  std::string toString() const { return what(); }

  static SheetStoreException revisionConflict() { return SheetStoreException("sheet revision conflict", 409); }
  static SheetStoreException foreignSheet() { return SheetStoreException("sheet belongs to another account", 403); }
  // A stored sheet that does not read: the row is at fault, not the store,
  // and asking again will not mend it.
  static constexpr int kUnreadableStatus = 422;
  static SheetStoreException unreadableSheet(std::string message) {
    return SheetStoreException(std::move(message), kUnreadableStatus);
  }

 private:
  std::string _message;
  int _statusCode;
};

// Whether a save failed because storage could not be reached (true) rather
// than being refused (false).
bool isSheetPersistenceFailure(std::exception_ptr error);

class CharacterSheetStore {
 public:
  using Sheet = boost::json::object;
  virtual ~CharacterSheetStore() = default;
  virtual engine::Future<std::optional<Sheet>> loadAsService(const std::string& accountId,
                                                             const std::string& characterId) = 0;
  // The session token is accepted and not used by the local stores.
  virtual engine::Future<std::optional<Sheet>> load(const std::string& accountId, const std::string& characterId,
                                                    const std::string& /*sessionToken*/) {
    return loadAsService(accountId, characterId);
  }
  // Fails with SheetStoreException 409 on a revision conflict and 403 over
  // another account's sheet; the writer has put expected + 1 into the sheet.
  virtual engine::Future<void> save(const std::string& accountId, const std::string& characterId,
                                    int64_t expectedRevision, const Sheet& sheet) = 0;
  struct Write {
    std::string accountId, characterId;
    int64_t expectedRevision = 0;
    Sheet sheet;
  };
  // Two sheets compare-and-set in one commit (a trade): both or neither. A
  // store that cannot write two at once refuses (500) rather than write one.
  virtual engine::Future<void> saveBoth(Write first, Write second);
  // The writes and the statements of a store kept in the same file (the
  // stash, the market), in one transaction: `first` runs first, on the
  // file's thread, and answers whether the writes are made; a throw from it
  // or a refused write leaves everything as it was. True when the writes
  // were made. A store that keeps no file refuses (500) and writes nothing.
  virtual engine::Future<bool> saveJoined(std::vector<Write> writes, std::function<bool()> first);
  // The file the sheets are kept in, for the stores kept beside them; none
  // for a store in memory.
  virtual SqliteCharacterSheetStore* file() { return nullptr; }
};

class MemoryCharacterSheetStore : public CharacterSheetStore {
 public:
  engine::Future<std::optional<Sheet>> loadAsService(const std::string& accountId,
                                                     const std::string& characterId) override;
  engine::Future<void> save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
                            const Sheet& sheet) override;
  engine::Future<void> saveBoth(Write first, Write second) override;

 protected:
  // Throws what `saveNow` would, writing nothing.
  void checkWrite(const std::string& accountId, const std::string& characterId, int64_t expectedRevision) const;
  // The synchronous forms the futures wrap.
  std::optional<Sheet> loadNow(const std::string& accountId, const std::string& characterId) const;
  void saveNow(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
               const Sheet& sheet);
  std::map<std::string, Sheet> _sheets;
  std::map<std::string, std::string> _owners;
};

class SqliteCharacterSheetStore;

// The co-op host's store: every save is reported to the hosting session.
// Given a file, the sheets live there too (one SQLite file per co-op world):
// the stored ones are read at construction, and a save counts only once the
// file has it, so a host that dies keeps every sheet it reported saved.
class CoopCharacterSheetStore : public MemoryCharacterSheetStore {
 public:
  using SavedCallback = std::function<void(const std::string& characterId, const Sheet& sheet)>;
  explicit CoopCharacterSheetStore(SavedCallback onSaved = nullptr);
  // Throws SheetStoreException (500) for a file that cannot be opened or read,
  // and (423) for a file another host holds. A row that does not read is
  // refused alone: the others load.
  CoopCharacterSheetStore(const std::string& sqlitePath, SavedCallback onSaved);
  ~CoopCharacterSheetStore() override;

  // Stores a sheet and its owner unconditionally (registration).
  void seed(const std::string& accountId, const std::string& characterId, const Sheet& sheet);
  std::optional<Sheet> stored(const std::string& characterId) const;
  const std::map<std::string, Sheet>& storedSheets() const { return _sheets; }
  // Hands a deep copy of the stored sheet to the callback.
  void notifySaved(const std::string& characterId);
  engine::Future<void> save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
                            const Sheet& sheet) override;
  // Two sheets in one commit; with a file, both land in one transaction.
  engine::Future<void> saveBoth(Write first, Write second) override;
  engine::Future<bool> saveJoined(std::vector<Write> writes, std::function<bool()> first) override;
  SqliteCharacterSheetStore* file() override { return _file.get(); }
  // Resolves once every write handed to the file has landed.
  engine::Future<void> flushed();
  // Stored sheets that cannot be played, with the character's name and why.
  // They stay in the file untouched; registering the character anew
  // replaces them.
  struct Refused {
    std::string characterId, name, reason;
  };
  const std::vector<Refused>& refused() const { return _refused; }
  std::optional<Refused> refusedFor(const std::string& characterId) const;
  // Takes a loaded sheet out of play (it stays on file) and records why.
  void refuse(const std::string& characterId, const std::string& name, const std::string& reason);

 private:
  SavedCallback _onSaved;
  std::unique_ptr<SqliteCharacterSheetStore> _file;
  engine::Future<void> _lastWrite;
  std::vector<Refused> _refused;
};

}  // namespace vorthune
