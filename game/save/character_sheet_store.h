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
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/runtime/future.h"

namespace vorthune {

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
};

class MemoryCharacterSheetStore : public CharacterSheetStore {
 public:
  engine::Future<std::optional<Sheet>> loadAsService(const std::string& accountId,
                                                     const std::string& characterId) override;
  engine::Future<void> save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
                            const Sheet& sheet) override;

 protected:
  // The synchronous forms the futures wrap.
  std::optional<Sheet> loadNow(const std::string& accountId, const std::string& characterId) const;
  void saveNow(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
               const Sheet& sheet);
  std::map<std::string, Sheet> _sheets;
  std::map<std::string, std::string> _owners;
};

// The co-op host's store: every save is reported to the hosting session.
class CoopCharacterSheetStore : public MemoryCharacterSheetStore {
 public:
  using SavedCallback = std::function<void(const std::string& characterId, const Sheet& sheet)>;
  explicit CoopCharacterSheetStore(SavedCallback onSaved = nullptr) : _onSaved(std::move(onSaved)) {}

  // Stores a sheet and its owner unconditionally (registration).
  void seed(const std::string& accountId, const std::string& characterId, const Sheet& sheet);
  // Hands a deep copy of the stored sheet to the callback.
  void notifySaved(const std::string& characterId);
  engine::Future<void> save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
                            const Sheet& sheet) override;

 private:
  SavedCallback _onSaved;
};

}  // namespace vorthune
