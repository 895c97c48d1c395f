/*
 * Puts a local sheet file in front of an optional account service. Without a service origin, calls
 * go straight to the file. With one, a save reaches the file first, and tellService then leaves
 * the sheet in the character's outbox entry, which a single handOver coroutine empties over HTTP.
 * That entry exists only after load was given a session token, so load has to come before any save
 * that should reach the service. load also fetches a character the file does not know yet and
 * stores it there.
 */
#include "world_sheet_store.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "net/account/account_api_base.h"
#include "save/sqlite_sheet_store.h"
#include "sim/server/account_auth.h"
#include "sim/sheet/server_sheet_codec.h"

namespace vorthune::world_server {

namespace bj = boost::json;

namespace {

engine::HttpRequest serviceRequest(const std::string& origin, std::string method, std::string target,
                                   const std::string& token) {
  // The result is used without a check, so the origin must be one that parseOrigin accepts. A port
  // of -1 means the origin named none.
  const auto base = parseOrigin(origin);
  engine::HttpRequest request;
  request.method = std::move(method);
  request.scheme = base->scheme;
  request.host = base->host;
  request.port = base->port ? int(*base->port) : -1;
  request.target = std::move(target);
  request.headers = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
  return request;
}

// Sends the character's newest sheet until none is left; one request at a
// time, so the service never sees an older sheet after a newer one.
engine::Future<void> handOver(std::shared_ptr<engine::HttpClient> http, std::string origin, const AccountAuth& auth,
                              std::shared_ptr<WorldSheetStore::Outbox> outbox, std::string characterId) {
  while (true) {
    // The entry is looked up again on each turn because the outbox may change while a request is
    // in flight; the reference taken below is not used after the co_await.
    auto it = outbox->find(characterId);
    if (it == outbox->end()) co_return;
    WorldSheetStore::Outgoing& o = it->second;
    // This is where sending is cleared when the entry has run dry. No co_await lies between the
    // test and the clearing, so the coroutine cannot be suspended with the entry half finished.
    if (!o.next) {
      o.sending = false;
      co_return;
    }
    engine::HttpRequest request =
        serviceRequest(origin, "PUT", "/characters/" + engine::percentEncode(characterId) + "/sheet", o.token);
    request.headers.emplace_back("Content-Type", "application/json");
    // The sheet travels as a string, not as a nested object, because the seal covers this exact
    // text. Serializing it again could change the text and the seal would no longer match in
    // sealedSheet.
    const std::string sheetText = json::serialize(*o.next);
    request.body = json::serialize(
        bj::object{{"sealedSheet", sheetText}, {"seal", auth.sheetSeal(o.accountId, characterId, sheetText)}});
    // Emptied before the send, so that a sheet saved during the request lands in next and is
    // picked up on the following turn. Clearing it after the send would throw that newer sheet
    // away.
    o.next.reset();
    std::string failure;
    try {
      const engine::HttpResponse response = co_await http->send(std::move(request));
      if (response.status < 200 || response.status > 299) failure = "status " + std::to_string(response.status);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // A failure does not end the loop, so a newer sheet already waiting is still sent and sending
    // still gets cleared. Serializing the values as JSON escapes line breaks, which keeps the
    // warning on one line.
    if (!failure.empty()) {
      // The file keeps the sheet; the next save sends it whole again.
      WorldSimLog::warn("account service kept no sheet characterId=" + json::serialize(bj::value(characterId)) +
                        " reason=" + json::serialize(bj::value(failure)));
    }
  }
}

}  // namespace

WorldSheetStore::WorldSheetStore(CharacterSheetStore& file, std::string accountOrigin, const AccountAuth& auth)
    : _file(file),
      _auth(auth),
      _sqlite(dynamic_cast<SqliteCharacterSheetStore*>(&file)),
      _accountOrigin(std::move(accountOrigin)) {
  // Without an origin _http stays null, and that is what the other methods test to decide whether
  // a service takes part. In the same way _sqlite is null when the file is some other kind of
  // store.
  if (!_accountOrigin.empty()) {
    engine::HttpClientOptions o;
    o.plainHttpToPrivateLiterals = true;  // still only to loopback and private literals
    _http = engine::createHttpClient(o);
  }
}

void WorldSheetStore::tellService(const std::string& characterId, const Sheet& sheet) {
  auto it = _outbox->find(characterId);
  if (!_http || it == _outbox->end()) return;  // never loaded with a player's token
  // A newer sheet replaces one still waiting. If B and then C are saved while A is being sent, C
  // overwrites B and the service gets A, then C.
  it->second.next = sheet;
  if (it->second.sending) return;
  // Set before the call, because handOver clears the flag itself; setting it afterwards could undo
  // that and leave the character's entry blocked.
  it->second.sending = true;
  (void)handOver(_http, _accountOrigin, _auth, _outbox, characterId);
}

engine::Future<std::optional<CharacterSheetStore::Sheet>> WorldSheetStore::loadAsService(
    const std::string& accountId, const std::string& characterId) {
  // Answers from the file alone, even with a service configured: there is no session token here to
  // ask it with.
  return _file.loadAsService(accountId, characterId);
}

engine::Future<void> WorldSheetStore::save(const std::string& accountId, const std::string& characterId,
                                           int64_t expectedRevision, const Sheet& sheet) {
  if (!_http) return _file.save(accountId, characterId, expectedRevision, sheet);
  return saveThenTell(accountId, characterId, expectedRevision, sheet);
}

// The arguments are taken by value because the coroutine still needs them after the caller's
// references may be gone. If the file's save throws, tellService is not reached, so the service is
// not sent a sheet the file refused.
engine::Future<void> WorldSheetStore::saveThenTell(std::string accountId, std::string characterId,
                                                   int64_t expectedRevision, Sheet sheet) {
  co_await _file.save(accountId, characterId, expectedRevision, sheet);
  tellService(characterId, sheet);
}

engine::Future<void> WorldSheetStore::saveBoth(Write first, Write second) {
  if (_http) return saveBothThenTell(std::move(first), std::move(second));
  // The SQLite file writes several sheets through its own calls.
  if (!_sqlite) return _file.saveBoth(std::move(first), std::move(second));
  return _sqlite->saveAll({{first.accountId, first.characterId, first.expectedRevision, first.sheet},
                           {second.accountId, second.characterId, second.expectedRevision, second.sheet}});
}

engine::Future<void> WorldSheetStore::saveBothThenTell(Write first, Write second) {
  if (_sqlite) {
    std::vector<SqliteSheetFile::Write> rows;
    rows.push_back({first.accountId, first.characterId, first.expectedRevision, first.sheet});
    rows.push_back({second.accountId, second.characterId, second.expectedRevision, second.sheet});
    co_await _sqlite->saveAll(std::move(rows));
  } else {
    // Passed on without a move, since both sheets are read again below.
    co_await _file.saveBoth(first, second);
  }
  tellService(first.characterId, first.sheet);
  tellService(second.characterId, second.sheet);
}

engine::Future<bool> WorldSheetStore::saveJoined(std::vector<Write> writes, std::function<bool()> first) {
  if (_http) return saveJoinedThenTell(std::move(writes), std::move(first));
  if (!_sqlite) return _file.saveJoined(std::move(writes), std::move(first));
  std::vector<SqliteSheetFile::Write> rows;
  // The sheets can be moved out here because nothing reads them afterwards; saveJoinedThenTell has
  // to copy them for tellService.
  for (Write& w : writes) rows.push_back({w.accountId, w.characterId, w.expectedRevision, std::move(w.sheet)});
  return _sqlite->saveJoined(std::move(rows), std::move(first));
}

engine::Future<bool> WorldSheetStore::saveJoinedThenTell(std::vector<Write> writes, std::function<bool()> first) {
  bool saved = false;
  if (_sqlite) {
    std::vector<SqliteSheetFile::Write> rows;
    for (const Write& w : writes) rows.push_back({w.accountId, w.characterId, w.expectedRevision, w.sheet});
    saved = co_await _sqlite->saveJoined(std::move(rows), std::move(first));
  } else {
    saved = co_await _file.saveJoined(writes, std::move(first));
  }
  // A result of false means nothing was saved, so the service is told nothing.
  if (saved) {
    for (const Write& w : writes) tellService(w.characterId, w.sheet);
  }
  co_return saved;
}

engine::Future<std::optional<CharacterSheetStore::Sheet>> WorldSheetStore::load(const std::string& accountId,
                                                                                const std::string& characterId,
                                                                                const std::string& sessionToken) {
  if (!_http) return _file.loadAsService(accountId, characterId);
  // The player's own token, for the sheets handed back while it plays.
  if (!sessionToken.empty()) {
    Outgoing& o = (*_outbox)[characterId];
    o.token = sessionToken;
    o.accountId = accountId;
  }
  return firstSheet(accountId, characterId, sessionToken);
}

// The sheet a world server sealed for the character, with its revision, so
// that the service takes the next one; empty when no seal passes.
CharacterSheetStore::Sheet WorldSheetStore::sealedSheet(const bj::object& entry, const std::string& accountId,
                                                        const std::string& characterId) const {
  const auto* text = entry.if_contains("sealedSheet");
  const auto* seal = entry.if_contains("sheetSeal");
  if (!text || !text->is_string() || !seal || !seal->is_string()) return {};
  // The seal is checked over the account, the character and the text, the same three values
  // handOver sealed, and the text is parsed only once it has passed.
  if (!_auth.sheetSealed(accountId, characterId, text->get_string(), seal->get_string())) return {};
  boost::system::error_code ec;
  bj::value sheet = bj::parse(text->get_string(), ec);
  return !ec && sheet.is_object() ? std::move(sheet.as_object()) : Sheet();
}

engine::Future<std::optional<CharacterSheetStore::Sheet>> WorldSheetStore::firstSheet(std::string accountId,
                                                                                      std::string characterId,
                                                                                      std::string sessionToken) {
  auto stored = co_await _file.loadAsService(accountId, characterId);
  // A sheet on file wins, and the service is not asked at all.
  if (stored) co_return stored;
  engine::HttpRequest request = serviceRequest(_accountOrigin, "GET", "/characters", sessionToken);
  const engine::HttpResponse response = co_await _http->send(std::move(request));
  // A refused token finds nothing; any other failure is the service's.
  if (response.status == 401 || response.status == 403) co_return std::nullopt;
  if (response.status != 200) {
    throw SheetStoreException("account service answered " + std::to_string(response.status), 503);
  }
  boost::system::error_code ec;
  const bj::value body = bj::parse(response.body, ec);
  const bj::array* list = nullptr;
  if (!ec && body.is_object()) {
    if (const auto* c = body.as_object().if_contains("characters"); c && c->is_array()) list = &c->as_array();
  }
  // A malformed answer is an error, whereas a valid list without this character falls through to
  // nullopt, so a broken service is not mistaken for an unknown character.
  if (!list) throw SheetStoreException("account service sent no character list", 503);
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    const auto& c = entry.as_object();
    const auto* id = c.if_contains("id");
    if (!id || !id->is_string() || id->get_string() != characterId) continue;
    Sheet sheet = sealedSheet(c, accountId, characterId);
    // Empty covers a missing seal, a failed one and text that is not a JSON object. The entry's
    // plain "sheet" then serves as the start of a new character sheet.
    if (sheet.empty()) {
      if (const auto* s = c.if_contains("sheet"); s && s->is_object())
        sheet = ServerSheetCodec::newCharacterSheet(s->as_object());
    }
    // The service's name replaces whatever name the sheet carried, a sealed one included.
    if (const auto* name = c.if_contains("name"); name && name->is_string()) sheet["name"] = name->get_string();
    // Revision 0 compare-and-set: never over a sheet already on file.
    co_await _file.save(accountId, characterId, 0, sheet);
    // Reading the sheet back makes the answer the file's own copy rather than the local one built
    // above.
    co_return co_await _file.loadAsService(accountId, characterId);
  }
  co_return std::nullopt;
}

}  // namespace vorthune::world_server
