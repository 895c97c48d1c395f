#include "save/character_sheet_store.h"

#include <boost/json.hpp>
#include <boost/system/system_error.hpp>
#include <system_error>

#include "sim/items/item_row.h"

namespace vorthune {

bool isSheetPersistenceFailure(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const SheetStoreException&) {
    return false;
  } catch (const boost::system::system_error&) {
    return true;  // sockets and the HTTP client
  } catch (const std::system_error&) {
    return true;
  } catch (const std::logic_error&) {
    return false;
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    return what.find("sheet save failed") != std::string::npos || what.find("timed out") != std::string::npos;
  } catch (...) {
    return false;
  }
}

std::optional<CharacterSheetStore::Sheet> MemoryCharacterSheetStore::loadNow(const std::string& accountId,
                                                                             const std::string& characterId) const {
  auto it = _sheets.find(characterId);
  if (it == _sheets.end()) return std::nullopt;
  auto owner = _owners.find(characterId);
  if (owner != _owners.end() && owner->second != accountId) return std::nullopt;
  return it->second;  // boost::json copies deeply
}

void MemoryCharacterSheetStore::saveNow(const std::string& accountId, const std::string& characterId,
                                        int64_t expectedRevision, const Sheet& sheet) {
  auto owner = _owners.find(characterId);
  if (owner != _owners.end() && owner->second != accountId) throw SheetStoreException::foreignSheet();
  auto it = _sheets.find(characterId);
  const int64_t current = it == _sheets.end() ? 0 : items::sheetRevisionFrom(it->second);
  if (expectedRevision != current) throw SheetStoreException::revisionConflict();
  _sheets[characterId] = sheet;
  _owners[characterId] = accountId;
}

engine::Future<std::optional<CharacterSheetStore::Sheet>> MemoryCharacterSheetStore::loadAsService(
    const std::string& accountId, const std::string& characterId) {
  return engine::Future<std::optional<Sheet>>::value(loadNow(accountId, characterId));
}

engine::Future<void> MemoryCharacterSheetStore::save(const std::string& accountId, const std::string& characterId,
                                                     int64_t expectedRevision, const Sheet& sheet) {
  try {
    saveNow(accountId, characterId, expectedRevision, sheet);
  } catch (...) {
    return engine::Future<void>::error(std::current_exception());
  }
  return engine::Future<void>::value();
}

void CoopCharacterSheetStore::seed(const std::string& accountId, const std::string& characterId, const Sheet& sheet) {
  _sheets[characterId] = sheet;
  _owners[characterId] = accountId;
}

void CoopCharacterSheetStore::notifySaved(const std::string& characterId) {
  auto it = _sheets.find(characterId);
  if (it == _sheets.end() || !_onSaved) return;
  // Through text and back: nothing shared leaves the store.
  _onSaved(characterId, boost::json::parse(boost::json::serialize(it->second)).as_object());
}

engine::Future<void> CoopCharacterSheetStore::save(const std::string& accountId, const std::string& characterId,
                                                   int64_t expectedRevision, const Sheet& sheet) {
  try {
    saveNow(accountId, characterId, expectedRevision, sheet);
  } catch (...) {
    return engine::Future<void>::error(std::current_exception());
  }
  notifySaved(characterId);
  return engine::Future<void>::value();
}

}  // namespace vorthune
