#pragma once
// The world server's sheets: the SQLite file (or the PostgreSQL database),
// and for a character it has never seen, the sheet the account service holds
// for it (asked with the player's own token, so only that player's
// characters are found), stored as the character's first revision.
//
// The file is the authority. Every sheet written to it is also handed back
// to the account service ("PUT /characters/<id>/sheet" with the player's own
// token), so that the character list there shows the level and the rest of
// what the player reached. A sheet still on its way is replaced by a newer
// one, never sent twice at once; a failed hand-over is logged and the next
// save sends the whole sheet again.
//
// A player can send the account service a sheet of his own making, so each
// hand-over is the sheet's text with a seal of the shared secret over it
// ("sealedSheet", "seal"; the service keeps them as "sealedSheet" and
// "sheetSeal"). A first sheet is taken whole, with its revision, only under
// a seal that passes; any other is a new character with the look the player
// chose.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/http_client.h"
#include "platform/runtime/future.h"
#include "save/character_sheet_store.h"

namespace vorthune {
class AccountAuth;
class SqliteCharacterSheetStore;
}

namespace vorthune::world_server {

class WorldSheetStore final : public CharacterSheetStore {
 public:
  WorldSheetStore(CharacterSheetStore& file, std::string accountOrigin, const AccountAuth& auth);
  engine::Future<std::optional<Sheet>> loadAsService(const std::string& accountId,
                                                     const std::string& characterId) override;
  engine::Future<std::optional<Sheet>> load(const std::string& accountId, const std::string& characterId,
                                            const std::string& sessionToken) override;
  engine::Future<void> save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
                            const Sheet& sheet) override;
  engine::Future<void> saveBoth(Write first, Write second) override;
  engine::Future<bool> saveJoined(std::vector<Write> writes, std::function<bool()> first) override;
  SqliteCharacterSheetStore* file() override { return _sqlite; }

  // What is handed back to the account service, per character; shared with
  // the hand-overs in flight, which may outlive the store.
  struct Outgoing {
    std::string token;  // the player's session token, from its load
    std::string accountId;
    std::optional<Sheet> next;
    bool sending = false;
  };
  using Outbox = std::map<std::string, Outgoing>;  // by character id

 private:
  engine::Future<std::optional<Sheet>> firstSheet(std::string accountId, std::string characterId,
                                                  std::string sessionToken);
  Sheet sealedSheet(const boost::json::object& entry, const std::string& accountId,
                    const std::string& characterId) const;
  engine::Future<void> saveThenTell(std::string accountId, std::string characterId, int64_t expectedRevision,
                                    Sheet sheet);
  engine::Future<void> saveBothThenTell(Write first, Write second);
  engine::Future<bool> saveJoinedThenTell(std::vector<Write> writes, std::function<bool()> first);
  // Queues the sheet just written for the account service.
  void tellService(const std::string& characterId, const Sheet& sheet);

  CharacterSheetStore& _file;
  const AccountAuth& _auth;
  SqliteCharacterSheetStore* _sqlite;  // `_file` when it is the SQLite file
  std::string _accountOrigin;
  std::shared_ptr<engine::HttpClient> _http;
  std::shared_ptr<Outbox> _outbox = std::make_shared<Outbox>();
};

}  // namespace vorthune::world_server
