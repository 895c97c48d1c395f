/*
 * Keeps character sheets in maps by character id and, when a co-op host gives a path, in a SQLite
 * file as well. A save first passes checkWrite, which compares the account and the expected
 * revision with the maps. With a file, the maps change only in the continuation of the file write,
 * and notifySaved then reports the sheet to the session. Refusals reach callers of the
 * future-returning methods as failed futures, not as throws. `_lastWrite` holds the write handed
 * to the file last, and flushed() waits on it.
 */
#include "save/character_sheet_store.h"

#include <boost/json.hpp>
#include <boost/system/system_error.hpp>
#include <system_error>

#include "core/json.h"
#include "save/sqlite_sheet_store.h"
#include "sim/items/item_row.h"

namespace vorthune {

// Rethrows the error to sort it by type. The handler order matters: SheetStoreException and the
// system errors are runtime errors too, so the broad runtime_error handler has to come after them.
// A status of 409 or 423 gives false, 500 gives true, and a null pointer counts as no failure.
bool isSheetPersistenceFailure(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const SheetStoreException& e) {
    // 500 is the disk or the service failing, not a refusal.
    return e.statusCode() >= 500;
  } catch (const boost::system::system_error&) {
    return true;  // sockets and the HTTP client
  } catch (const std::system_error&) {
    return true;
  } catch (const std::logic_error&) {
    return false;
  } catch (const std::runtime_error& e) {
    // A plain runtime error carries no status, so its wording decides. Whoever rewords either
    // message where it is thrown has to change it here too, or the failure is taken for a refusal.
    const std::string what = e.what();
    return what.find("sheet save failed") != std::string::npos || what.find("timed out") != std::string::npos;
  } catch (...) {
    return false;
  }
}

// A sheet of another account answers none, just like a missing one, so the caller cannot tell the
// two apart.
std::optional<CharacterSheetStore::Sheet> MemoryCharacterSheetStore::loadNow(const std::string& accountId,
                                                                             const std::string& characterId) const {
  auto it = _sheets.find(characterId);
  if (it == _sheets.end()) return std::nullopt;
  auto owner = _owners.find(characterId);
  if (owner != _owners.end() && owner->second != accountId) return std::nullopt;
  return it->second;  // boost::json copies deeply
}

// The check throws before either map is touched, so a refused save leaves the sheet and its owner
// as they were.
void MemoryCharacterSheetStore::saveNow(const std::string& accountId, const std::string& characterId,
                                        int64_t expectedRevision, const Sheet& sheet) {
  checkWrite(accountId, characterId, expectedRevision);
  _sheets[characterId] = sheet;
  _owners[characterId] = accountId;
}

engine::Future<std::optional<CharacterSheetStore::Sheet>> MemoryCharacterSheetStore::loadAsService(
    const std::string& accountId, const std::string& characterId) {
  return engine::Future<std::optional<Sheet>>::value(loadNow(accountId, characterId));
}

engine::Future<void> CharacterSheetStore::saveBoth(Write, Write) {
  return engine::Future<void>::error(
      std::make_exception_ptr(SheetStoreException("this store cannot commit two sheets at once", 500)));
}

engine::Future<void> MemoryCharacterSheetStore::saveBoth(Write first, Write second) {
  try {
    // Both checks run before either sheet is stored, so two writes to one id could both match the
    // same stored revision and the second would replace the first. That is why the pair is refused
    // outright.
    if (first.characterId == second.characterId) throw SheetStoreException("one sheet written twice", 500);
    checkWrite(first.accountId, first.characterId, first.expectedRevision);
    checkWrite(second.accountId, second.characterId, second.expectedRevision);
  } catch (...) {
    return engine::Future<void>::error(std::current_exception());
  }
  for (const Write* w : {&first, &second}) {
    _sheets[w->characterId] = w->sheet;
    _owners[w->characterId] = w->accountId;
  }
  return engine::Future<void>::value();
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

CoopCharacterSheetStore::CoopCharacterSheetStore(SavedCallback onSaved) : _onSaved(std::move(onSaved)) {}

// Fills the maps from the file, so that checkWrite compares later saves with the stored revisions.
// Rows that do not read get no map entry and are listed in `_refused`.
CoopCharacterSheetStore::CoopCharacterSheetStore(const std::string& sqlitePath, SavedCallback onSaved)
    : _onSaved(std::move(onSaved)), _file(std::make_unique<SqliteCharacterSheetStore>(sqlitePath)) {
  std::vector<SqliteSheetFile::Refused> unreadable;
  for (auto& row : _file->loadAllNow(&unreadable)) {
    _sheets[row.characterId] = std::move(row.sheet);
    _owners[row.characterId] = row.accountId;
  }
  for (auto& r : unreadable) _refused.push_back({r.characterId, r.name, r.reason});
}

std::optional<CoopCharacterSheetStore::Refused> CoopCharacterSheetStore::refusedFor(
    const std::string& characterId) const {
  for (const Refused& r : _refused) {
    if (r.characterId == characterId) return r;
  }
  return std::nullopt;
}

// Only the sheet leaves the map. The owner entry stays, so a save from another account still fails
// with 403. An earlier refusal of the same id is replaced, not added to.
void CoopCharacterSheetStore::refuse(const std::string& characterId, const std::string& name,
                                     const std::string& reason) {
  _sheets.erase(characterId);
  std::erase_if(_refused, [&](const Refused& r) { return r.characterId == characterId; });
  _refused.push_back({characterId, name, reason});
}

// Defined here because the header only declares SqliteCharacterSheetStore, and unique_ptr needs
// the complete type to delete it.
CoopCharacterSheetStore::~CoopCharacterSheetStore() = default;

// Skips checkWrite, so it replaces any revision and any owner, and it lifts an earlier refusal.
// Unlike save, it changes the maps at once, before the file write has finished.
void CoopCharacterSheetStore::seed(const std::string& accountId, const std::string& characterId, const Sheet& sheet) {
  std::erase_if(_refused, [&](const Refused& r) { return r.characterId == characterId; });
  _sheets[characterId] = sheet;
  _owners[characterId] = accountId;
  if (_file) _lastWrite = _file->put(accountId, characterId, sheet);
}

// Unlike loadNow, this asks for no account and checks no owner.
std::optional<CharacterSheetStore::Sheet> CoopCharacterSheetStore::stored(const std::string& characterId) const {
  auto it = _sheets.find(characterId);
  if (it == _sheets.end()) return std::nullopt;
  return it->second;
}

void CoopCharacterSheetStore::notifySaved(const std::string& characterId) {
  auto it = _sheets.find(characterId);
  if (it == _sheets.end() || !_onSaved) return;
  // Through text and back: nothing shared leaves the store.
  _onSaved(characterId, vorthune::json::parse(vorthune::json::serialize(it->second))->as_object());
}

// A character without a sheet counts as revision 0, so its first save must expect 0. With revision
// 4 stored, expecting 4 passes and expecting 3 throws 409. Ownership is tested first, so a foreign
// account gets 403 even if its revision is stale as well.
void MemoryCharacterSheetStore::checkWrite(const std::string& accountId, const std::string& characterId,
                                           int64_t expectedRevision) const {
  auto owner = _owners.find(characterId);
  if (owner != _owners.end() && owner->second != accountId) throw SheetStoreException::foreignSheet();
  auto it = _sheets.find(characterId);
  const int64_t current = it == _sheets.end() ? 0 : items::sheetRevisionFrom(it->second);
  if (expectedRevision != current) throw SheetStoreException::revisionConflict();
}

engine::Future<void> CoopCharacterSheetStore::save(const std::string& accountId, const std::string& characterId,
                                                   int64_t expectedRevision, const Sheet& sheet) {
  if (!_file) {
    try {
      saveNow(accountId, characterId, expectedRevision, sheet);
    } catch (...) {
      return engine::Future<void>::error(std::current_exception());
    }
    notifySaved(characterId);
    return engine::Future<void>::value();
  }
  try {
    checkWrite(accountId, characterId, expectedRevision);
  } catch (...) {
    return engine::Future<void>::error(std::current_exception());
  }
  auto written = _file->save(accountId, characterId, expectedRevision, sheet);
  _lastWrite = written;
  // The lambda copies its arguments because the references may be gone when the write finishes. It
  // also holds `this`, so the store must outlive a pending write.
  return written.then([this, accountId, characterId, sheet] {
    _sheets[characterId] = sheet;
    _owners[characterId] = accountId;
    notifySaved(characterId);
  });
}

engine::Future<void> CoopCharacterSheetStore::saveBoth(Write first, Write second) {
  try {
    checkWrite(first.accountId, first.characterId, first.expectedRevision);
    checkWrite(second.accountId, second.characterId, second.expectedRevision);
  } catch (...) {
    return engine::Future<void>::error(std::current_exception());
  }
  // Both sheets are in the maps before the first callback runs, so a callback that reads the store
  // never sees half of a trade.
  auto commit = [this, first, second] {
    for (const Write* w : {&first, &second}) {
      _sheets[w->characterId] = w->sheet;
      _owners[w->characterId] = w->accountId;
    }
    notifySaved(first.characterId);
    notifySaved(second.characterId);
  };
  if (!_file) {
    commit();
    return engine::Future<void>::value();
  }
  auto written = _file->saveAll({{first.accountId, first.characterId, first.expectedRevision, first.sheet},
                                 {second.accountId, second.characterId, second.expectedRevision, second.sheet}});
  _lastWrite = written;
  return written.then(commit);
}

engine::Future<bool> CharacterSheetStore::saveJoined(std::vector<Write>, std::function<bool()>) {
  return engine::Future<bool>::error(
      std::make_exception_ptr(SheetStoreException("this sheet store keeps no file to join", 500)));
}

engine::Future<bool> CoopCharacterSheetStore::saveJoined(std::vector<Write> writes, std::function<bool()> first) {
  if (!_file) return CharacterSheetStore::saveJoined(std::move(writes), std::move(first));
  std::vector<SqliteSheetFile::Write> rows;
  try {
    // A refused row ends the call here, before the file is reached, so `first` does not run.
    for (const Write& w : writes) {
      checkWrite(w.accountId, w.characterId, w.expectedRevision);
      rows.push_back({w.accountId, w.characterId, w.expectedRevision, w.sheet});
    }
  } catch (...) {
    return engine::Future<bool>::error(std::current_exception());
  }
  auto written = _file->saveJoined(std::move(rows), std::move(first));
  // The bool is dropped because `_lastWrite` is a future without a value.
  _lastWrite = written.then([](bool) {});
  return written.then([this, writes = std::move(writes)](bool wrote) {
    // `first` declined the writes, so the maps stay as they are and nothing is reported.
    if (!wrote) return false;
    for (const Write& w : writes) {
      _sheets[w.characterId] = w.sheet;
      _owners[w.characterId] = w.accountId;
    }
    for (const Write& w : writes) notifySaved(w.characterId);
    return true;
  });
}

// Waits on the latest write alone, which covers earlier ones as long as the file finishes them in
// order. The outcome is not passed on; that belongs to the future each save returned.
engine::Future<void> CoopCharacterSheetStore::flushed() {
  if (!_file || !_lastWrite.valid()) return engine::Future<void>::value();
  engine::Completer<void> done;
  _lastWrite.onComplete([done] { done.complete(); });
  return done.future();
}

}  // namespace vorthune
