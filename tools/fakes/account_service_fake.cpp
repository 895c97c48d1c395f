/*
 * Answers the HTTP requests of a small account service from state held in memory: accounts,
 * characters, token hashes, world and cluster lists, a wallet and gamble rolls. The server passes
 * a request to handle, which takes the lock, looks for a queued reply, parses the body and calls
 * route; route tries the open routes, then the bearer's account, then the wallet. The private
 * helpers rely on the lock their caller holds, and the Account pointers they return point into the
 * shared map, so they are good only under it. Changes made by a request other than a GET are
 * stored by one keep() at the end of handle.
 */
#include "account_service_fake.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <boost/json.hpp>
#include <cctype>
#include <cmath>

#include "sim/items/item_row.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/social/leaderboard.h"

namespace fakes {

namespace json = boost::json;
using vorthune::LeaderboardCategory;
using vorthune::LeaderboardQuery;
using vorthune::leaderboardCategoryFromName;
using vorthune::leaderboardCategoryName;

namespace {

// The query a leaderboard request asks for: an unknown category reads as
// level, and a limit that is not a short run of digits as 50.
LeaderboardQuery askedQuery(const ServedRequest& request) {
  LeaderboardQuery q;
  q.category = leaderboardCategoryFromName(request.query("category")).value_or(LeaderboardCategory::level);
  if (std::string s = request.query("skill"); !s.empty()) q.skill = std::move(s);
  if (std::string c = request.query("class"); !c.empty()) q.classId = std::move(c);
  const std::string limit = request.query("limit");
  // Six digits at most keep stoll from overflowing or throwing: "25" gives 25, while "-5",
  // "1000000" and an empty limit give 50. The number is not bounded further here; the leaderboard
  // goes by clampedLimit.
  const bool digits = !limit.empty() && limit.size() <= 6 && limit.find_first_not_of("0123456789") == std::string::npos;
  q.limit = digits ? std::stoll(limit) : 50;
  return q;
}

// Two lowercase digits a byte, the high half first, so the byte 0x3f becomes "3f" and n bytes give
// 2n characters.
std::string hexOf(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// The argument counts bytes, not characters: randomHex(24) is 48 digits long. It throws when the
// generator fails, so no salt, code or token is made from an unfilled buffer.
std::string randomHex(size_t bytes) {
  std::vector<unsigned char> b(bytes);
  if (RAND_bytes(b.data(), int(bytes)) != 1) throw std::runtime_error("no random bytes");
  return hexOf(b.data(), b.size());
}

std::string sha256Hex(const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), out, &n, EVP_sha256(), nullptr);
  return hexOf(out, n);
}

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
// sides. Its time does not depend on where the two differ; a difference in length does show, but
// the values compared here are hex digests of a fixed length.
bool sameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The cast matters: tolower is undefined for a negative char, which a byte above 127 can be. It
// works byte by byte, so letters of several bytes are not folded as letters.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A missing key and a value that is not a string both read as empty, so callers that require a
// field test for empty and need no check of the type.
std::string text(const json::object& o, const char* key) {
  const json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Reads any JSON number as a whole one: 2.9 becomes 2, and 9223372036854775808, which parses as
// unsigned, is cut to INT64_MAX. A missing key or another type, such as the string "5", gives the
// fallback.
int64_t whole(const json::object& o, const char* key, int64_t fallback = 0) {
  const json::value* v = o.if_contains(key);
  if (!v) return fallback;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return int64_t(std::min<uint64_t>(v->as_uint64(), INT64_MAX));
  if (v->is_double() && std::isfinite(v->as_double())) return int64_t(v->as_double());
  return fallback;
}

// The ranking numbers a world server left in a character's sheet as it
// handed the sheet back; a character no world has saved yet is level 1
// with nothing to rank by.
vorthune::LeaderboardStats storedStats(const json::object& character) {
  vorthune::LeaderboardStats s;
  const json::value* sheet = character.if_contains("sheet");
  const json::value* board = sheet && sheet->is_object() ? sheet->as_object().if_contains("leaderboard") : nullptr;
  if (!board || !board->is_object()) return s;
  const json::object& o = board->as_object();
  // The outer max also lifts a stored level of 0 or less to 1, so a ranked character is never
  // below level 1.
  s.level = std::max<int64_t>(whole(o, "level", 1), 1);
  s.experience = whole(o, "experience");
  s.classId = vorthune::LeaderboardStats::normalizeClassId(text(o, "classId"));
  const json::value* p = o.if_contains("proficiency");
  // Each ranked skill gets an entry, 0 where the sheet names none, so the list has the same skills
  // in the same order for every character that has a board.
  for (const auto& [skill, unused] : vorthune::LeaderboardStats::rankedSkills())
    s.proficiency.emplace_back(skill, p && p->is_object() ? whole(p->as_object(), skill) : 0);
  if (std::string week = text(o, "pvpWeek"); !week.empty()) s.pvpWeeklyKills.week = std::move(week);
  s.pvpWeeklyKills.kills = whole(o, "pvpKills");
  s.wealth = whole(o, "wealth");
  s.rebirths = whole(o, "rebirths");
  return s;
}

// "mine" is written only for the caller's own rows; on the others the key is absent rather than
// false.
json::object rankedRow(const vorthune::LeaderboardEntry& e) {
  json::object row{{"rank", e.rank},         {"name", e.name},       {"level", e.level},
                   {"rebirths", e.rebirths}, {"classId", e.classId}, {"value", e.value}};
  if (e.mine) row["mine"] = true;
  return row;
}

ServedResponse reply(int status, const json::object& body) { return {status, {}, json::serialize(body)}; }
// Refusals made here carry their reason under "error". The spend route builds its own with reply,
// under "code", so a caller has to read the two differently.
ServedResponse error(int status, const char* code) { return reply(status, {{"error", code}}); }

}  // namespace

std::function<void(const std::string&, const std::string&)> mailToFolder(std::filesystem::path folder) {
  return [folder = std::move(folder)](const std::string& to, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // create_directories returns true only when it made the folder, so the permissions are
    // narrowed just then; a folder that was already there keeps its own.
    if (fs::create_directories(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
    const fs::path file = folder / ("mail-" + randomHex(8) + ".txt");
    // O_EXCL makes the open fail if the name exists, even as a symbolic link, and the mode is
    // given at creation, so there is no moment at which others could read the mail.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A mail that cannot be written is dropped without a word: the mailer has no result, and the
    // reset request that caused it still answers ok.
    if (fd < 0) return;
    const std::string mail = "To: " + to + "\n\n" + text;
    const bool whole = ::write(fd, mail.data(), mail.size()) == ssize_t(mail.size());
    ::close(fd);
    // A short write counts as a failure too, and the partial file goes, so a reader of the folder
    // does not take half a link for a whole one.
    if (!whole) fs::remove(file, ec);
  };
}

AccountServiceFake::AccountServiceFake(LoopbackServerOptions options)
    : _gambleLedger(std::make_unique<GambleLedgerFile>(":memory:")), _utcDay([] {
        using namespace std::chrono;
        // Whole days since 1970 in UTC: 172,799,999 ms is still day 1 and 172,800,000 ms is day 2.
        // Gamble rolls are counted under this number, so the count starts anew at midnight UTC.
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 86'400'000;
      }) {
  // Started last, since a request may arrive as soon as the server listens and handle needs the
  // ledger and the day set above.
  _server = std::make_unique<LoopbackServer>([this](const ServedRequest& r) { return handle(r); }, std::move(options));
}

// The server goes first, while the accounts, the lock and the ledger that its handler uses still
// exist.
AccountServiceFake::~AccountServiceFake() { _server.reset(); }

// Registration, login, resets and deletion must all build the hash this way. Another order or
// separator would make the hashes of accounts already stored match no password.
std::string AccountServiceFake::hashPassword(const std::string& salt, const std::string& password) const {
  return sha256Hex(salt + ":" + password);
}

// Adds an account directly, without the length and duplicate checks of /auth/register, and can set
// its role and coins. It calls keep() itself, as no request loop does it afterwards.
std::string AccountServiceFake::addAccount(const std::string& username, const std::string& password,
                                           const std::string& email, const std::string& role, int64_t vyreCoins) {
  std::lock_guard lock(_m);
  Account a;
  a.id = newId("acc-");
  a.username = username;
  a.email = email;
  a.role = role;
  a.salt = randomHex(16);
  a.passwordHash = hashPassword(a.salt, password);
  a.vyreCoins = vyreCoins;
  const std::string id = a.id;
  _accounts[id] = std::move(a);
  keep();
  return id;
}

std::string AccountServiceFake::newToken(const std::string& accountId) const {
  // Signed, a world server that shares the secret admits its bearer.
  if (_signer) return _signer->issueToken(accountId, "fake-" + randomHex(8));
  // Without a signer the token is plain random digits with no account in it; it means something
  // only through the hash its issuer stores.
  return randomHex(24);
}

// Affects only tokens made from now on. Earlier ones go on working here, because ownerOf looks for
// the stored hash and does not ask the signer. The signer also decides whether sheets can be
// handed back at all.
void AccountServiceFake::signTokensWith(std::string secret) {
  std::lock_guard lock(_m);
  _signer = std::make_unique<vorthune::AccountAuth>(std::move(secret));
}

std::string AccountServiceFake::issueToken(const std::string& accountId) {
  std::lock_guard lock(_m);
  const std::string token = newToken(accountId);
  // Only the hash is stored, so the token cannot be read back later. Entries are appended, so an
  // account can have several sessions at once.
  _tokenHashes.emplace_back(sha256Hex(token), accountId);
  keep();
  return token;
}

// The accounts stay; their bearers get 401 until they log in again.
void AccountServiceFake::revokeAllTokens() {
  std::lock_guard lock(_m);
  _tokenHashes.clear();
  keep();
}

// Replaces the whole list. An empty one makes GET /clusters answer 404 instead of an empty array.
void AccountServiceFake::setClusters(json::array clusters) {
  std::lock_guard lock(_m);
  _clusters = std::move(clusters);
}
void AccountServiceFake::setWorlds(json::array worlds) {
  std::lock_guard lock(_m);
  _worlds = std::move(worlds);
}
// An empty array brings back the board ranked from the characters kept here.
void AccountServiceFake::setLeaderboard(json::array entries) {
  std::lock_guard lock(_m);
  _leaderboard = std::move(entries);
}
// Queues a reply for one request. Several for the same path are used up in the order they were
// queued.
void AccountServiceFake::queue(CannedReply reply) {
  std::lock_guard lock(_m);
  _canned.push_back(std::move(reply));
}

// Returns a copy, since the server may append to the list as soon as the lock is released.
// Requests answered by a queued reply or refused for a bad body are in it too.
std::vector<ServedRequest> AccountServiceFake::seen() {
  std::lock_guard lock(_m);
  return _seen;
}

void AccountServiceFake::keepGambleLedgerIn(const std::string& path) {
  // Opened before the lock is taken and before the old ledger is let go: if opening throws, the
  // service keeps the one it had. Rolls counted in the old ledger are not carried over.
  auto file = std::make_unique<GambleLedgerFile>(path);
  std::lock_guard lock(_m);
  _gambleLedger = std::move(file);
}

void AccountServiceFake::setUtcDay(std::function<int64_t()> day) {
  std::lock_guard lock(_m);
  _utcDay = std::move(day);
}

int64_t AccountServiceFake::gambleRolls(const std::string& accountId, int64_t day) {
  std::lock_guard lock(_m);
  return _gambleLedger->rollsOn(accountId, day);
}

int64_t AccountServiceFake::vyreCoins(const std::string& accountId) {
  std::lock_guard lock(_m);
  auto it = _accounts.find(accountId);
  // An unknown account reads as 0, the same as an empty wallet.
  return it == _accounts.end() ? 0 : it->second.vyreCoins;
}

// What a player sends at creation is his choice of look and weapon; the
// rest of a new character is the rules', whatever the sheet claims.
json::object AccountServiceFake::newCharacter(Account& a, const std::string& name, const json::object& sheet) {
  // The caller holds the lock and sees to the storing: addCharacter calls keep() itself, while the
  // POST route leaves it to handle. The result is a copy, so changing it does not change the
  // account's character.
  json::object c{{"id", newId("chr-")},
                 {"name", name},
                 {"createdAt", "2026-01-02T03:04:05Z"},
                 {"sheet", vorthune::ServerSheetCodec::newCharacterSheet(sheet)}};
  a.characters.push_back(c);
  return c;
}

std::string AccountServiceFake::addCharacter(const std::string& accountId, const std::string& name,
                                             const json::object& sheet) {
  std::lock_guard lock(_m);
  auto it = _accounts.find(accountId);
  // Unlike POST /characters this checks only that the account exists, not whether the name is
  // empty or taken.
  if (it == _accounts.end()) throw std::invalid_argument("no account " + accountId);
  std::string id(newCharacter(it->second, name, sheet).at("id").as_string());
  keep();
  return id;
}

json::array AccountServiceFake::characters(const std::string& accountId) {
  std::lock_guard lock(_m);
  auto it = _accounts.find(accountId);
  return it == _accounts.end() ? json::array() : it->second.characters;
}

AccountServiceFake::Account* AccountServiceFake::ownerOf(const std::string& token) {
  const std::string presented = sha256Hex(token);
  // Every stored hash is compared, in constant time, whatever matched first.
  const std::string* owner = nullptr;
  // The comparison stands before the test of owner on purpose: the other way round, && would skip
  // it once a match was found.
  for (const auto& [hash, accountId] : _tokenHashes)
    if (sameSecret(hash, presented) && !owner) owner = &accountId;
  if (!owner) return nullptr;
  auto it = _accounts.find(*owner);
  // A token can outlive its account or be issued for an id that was never added; it then counts as
  // no token.
  return it == _accounts.end() ? nullptr : &it->second;
}

// Null stands for a missing header, another scheme and an unknown token alike; a caller that must
// tell these apart looks at the header itself, as leaderboard does. The prefix is matched with its
// exact case and single space.
AccountServiceFake::Account* AccountServiceFake::bearer(const ServedRequest& request) {
  const std::string auth = request.header("Authorization");
  if (auth.rfind("Bearer ", 0) != 0) return nullptr;
  return ownerOf(auth.substr(7));
}

// For callers outside the request path, such as the relay's admission check. It takes the lock
// itself and returns the id by value, because a pointer to the account would not be good after the
// lock is released.
std::optional<std::string> AccountServiceFake::accountForToken(const std::string& token) {
  std::lock_guard lock(_m);
  if (token.empty()) return std::nullopt;
  const Account* a = ownerOf(token);
  return a ? std::optional<std::string>(a->id) : std::nullopt;
}

// Case is ignored, so "Player1" and "player1" are one user name for login and for the duplicate
// check at registration.
AccountServiceFake::Account* AccountServiceFake::byName(const std::string& username) {
  for (auto& [id, a] : _accounts)
    if (lower(a.username) == lower(username)) return &a;
  return nullptr;
}

// Searches the characters of every account and returns the owner, not the character. This is what
// makes names unique across the service when players create them, and what finds the receiver of a
// grant.
AccountServiceFake::Account* AccountServiceFake::byCharacterName(const std::string& name) {
  for (auto& [id, a] : _accounts)
    for (const auto& c : a.characters)
      if (c.is_object() && lower(text(c.as_object(), "name")) == lower(name)) return &a;
  return nullptr;
}

ServedResponse AccountServiceFake::handle(const ServedRequest& request) {
  std::lock_guard lock(_m);
  _seen.push_back(request);
  // Queued replies come before parsing and routing, so they can stand in for any path and change
  // no account. An empty method matches any. The response is copied out before erase, which ends
  // the entry it points to.
  for (auto it = _canned.begin(); it != _canned.end(); ++it) {
    if (it->path == request.path() && (it->method.empty() || it->method == request.method)) {
      ServedResponse r = it->response;
      _canned.erase(it);
      return r;
    }
  }
  // No body reads as an empty object, so routes see absent fields. A body that is not a JSON
  // object is refused with 400 on any path, before the token is looked at.
  json::object body;
  if (!request.body.empty()) {
    boost::system::error_code ec;
    json::value v = json::parse(request.body, ec);
    if (ec || !v.is_object()) return error(400, "invalid request");
    body = v.as_object();
  }
  ServedResponse r = route(request, body);
  // Reading changes nothing that must be stored, so a GET ends here. A GET route that does change
  // an account has to call keep() itself, as confirmReset does.
  if (request.method == "GET") return r;
  try {
    keep();
  } catch (const AccountStoreError&) {
    // The route's own answer is replaced, so a caller is not told of success when the change could
    // not be stored.
    return error(503, "account store unavailable");
  }
  return r;
}

// The leaderboard's rows for a query, the caller's own marked.
ServedResponse AccountServiceFake::leaderboard(const ServedRequest& request) {
  // Open to all, but a token that is presented must be valid.
  Account* a = bearer(request);
  if (!a && !request.header("Authorization").empty()) return error(401, "unauthorized");
  // The board of the asked category and class, cut at the limit. A row
  // names its board by "category" and, for proficiency, "skill"; a row
  // without them is on the level board.
  const LeaderboardQuery asked = askedQuery(request);
  json::array entries;
  // Without a board set by hand, the characters kept here are the board,
  // as a local world's players expect to find themselves on it.
  if (_leaderboard.empty()) {
    // The third field marks the caller's own characters; for a caller without a token a is null
    // and no row is marked.
    std::vector<vorthune::LeaderboardCandidate> candidates;
    for (const auto& [id, account] : _accounts)
      for (const auto& c : account.characters)
        if (c.is_object())
          candidates.push_back({text(c.as_object(), "name"), storedStats(c.as_object()), a && a->id == id});
    const int64_t nowMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (const auto& e : vorthune::LeaderboardRanker::rank(candidates, asked, nowMicros))
      entries.push_back(rankedRow(e));
    return reply(200, {{"entries", entries}, {"category", std::string(leaderboardCategoryName(asked.category))}});
  }
  for (const auto& e : _leaderboard) {
    if (!e.is_object()) continue;
    const json::object& row = e.as_object();
    LeaderboardQuery board;
    board.category = leaderboardCategoryFromName(text(row, "category")).value_or(LeaderboardCategory::level);
    if (std::string skill = text(row, "skill"); !skill.empty()) board.skill = skill;
    // Both sides go through skillOrSword, so a row and a request that each leave the skill out
    // still match. The skill counts only on the proficiency board.
    if (board.category != asked.category ||
        (board.category == LeaderboardCategory::proficiency && board.skillOrSword() != asked.skillOrSword()))
      continue;
    if (asked.classId && text(row, "classId") != *asked.classId) continue;
    // Tested after the filters, so only rows of the asked board use up the limit. Rows are not
    // sorted: their order is the one given to setLeaderboard.
    if (static_cast<int64_t>(entries.size()) >= asked.clampedLimit()) break;
    json::object copy = row;
    // A rank in the row itself is overwritten. With rows for pvp, level and level, the level board
    // shows the last two as 1 and 2.
    copy["rank"] = static_cast<int64_t>(entries.size()) + 1;  // the place on the board asked for
    if (a)
      for (const auto& c : a->characters)
        if (c.is_object() && text(c.as_object(), "name") == text(copy, "name")) copy["mine"] = true;
    entries.push_back(std::move(copy));
  }
  return reply(200, {{"entries", entries}, {"category", std::string(leaderboardCategoryName(asked.category))}});
}

// A reset asked with the user name and e-mail changes nothing yet: the new
// password waits for the one-time link mailed to the account's address.
// The answer is the same whether or not the details match, so it tells a
// stranger nothing of the accounts.
ServedResponse AccountServiceFake::requestReset(const json::object& body) {
  const std::string password = text(body, "password");
  // Checked before the account is looked up, so this refusal depends only on what was sent and not
  // on whether the user exists.
  if (password.size() < 7 || password.size() > 128) return error(400, "invalid password");
  Account* a = byName(text(body, "username"));
  // An account without an e-mail cannot be reset this way, even when the request leaves the e-mail
  // empty too.
  if (!a || a->email.empty() || lower(a->email) != lower(text(body, "email"))) return reply(200, {{"ok", true}});
  const std::string code = randomHex(24);
  // Replaces a reset still pending, so only the newest link works. The code is held as a hash, and
  // the new password as a salted one, until the link is opened. A steady clock keeps the lifetime
  // right when the system time is changed.
  a->reset = PendingReset{sha256Hex(code), randomHex(16), {}, std::chrono::steady_clock::now() + kResetLifetime};
  a->reset->passwordHash = hashPassword(a->reset->salt, password);
  if (_mailer) {
    _mailer(a->email, "Open this link to set the new password of " + a->username + " (it works once, for an hour):\n" +
                          origin() + "/auth/reset-password/confirm?code=" + code + "\n");
  }
  return reply(200, {{"ok", true}});
}

// The mailed link: the new password takes effect, and the account's
// sessions end.
ServedResponse AccountServiceFake::confirmReset(const std::string& code) {
  const std::string presented = sha256Hex(code);
  Account* found = nullptr;
  for (auto& [id, a] : _accounts)
    if (a.reset && sameSecret(a.reset->codeHash, presented) && !found) found = &a;
  // The test of found comes first, as the expiry is read through it. A wrong, used, missing or
  // expired code gets the same answer.
  if (!found || code.empty() || found->reset->expiresAt < std::chrono::steady_clock::now())
    return error(404, "invalid or expired link");
  found->salt = found->reset->salt;
  found->passwordHash = found->reset->passwordHash;
  // This makes the link work once: opened again, it finds no pending reset and gets 404.
  found->reset.reset();
  std::erase_if(_tokenHashes, [&](const auto& t) { return t.second == found->id; });
  // The link is opened with a GET, which the request loop does not keep:
  // the new password and the ended sessions must outlast a restart.
  try {
    keep();
  } catch (const AccountStoreError&) {
    return error(503, "account store unavailable");
  }
  return reply(200, {{"ok", true}});
}

// The mailer runs inside the reset request with the service's lock held, so a slow one holds up
// other requests.
void AccountServiceFake::mailWith(std::function<void(const std::string& to, const std::string& text)> mailer) {
  std::lock_guard lock(_m);
  _mailer = std::move(mailer);
}

// The routes open to all: logins, new accounts, the clusters, the board.
std::optional<ServedResponse> AccountServiceFake::routeOpen(const ServedRequest& request, const json::object& body) {
  const std::string& m = request.method;
  const std::string path = request.path();

  if (m == "POST" && path == "/auth/login") {
    // An unknown user and a wrong password get the same 401, so the answer does not tell which
    // user names exist.
    Account* a = byName(text(body, "username"));
    if (!a || !sameSecret(a->passwordHash, hashPassword(a->salt, text(body, "password"))))
      return error(401, "invalid credentials");
    const std::string token = newToken(a->id);
    _tokenHashes.emplace_back(sha256Hex(token), a->id);
    return reply(200, {{"token", token}, {"accountId", a->id}, {"username", a->username},
                       {"chatTermsAccepted", a->chatTermsAccepted}});
  }
  if (m == "POST" && path == "/auth/register") {
    const std::string user = text(body, "username");
    const std::string password = text(body, "password");
    // The limits count bytes: a name of three two-byte letters has size 6 and passes.
    if (user.size() < 6 || user.size() > 32) return error(400, "invalid username");
    if (password.size() < 7 || password.size() > 128) return error(400, "invalid password");
    if (byName(user)) return error(409, "username taken");
    Account a;
    a.id = newId("acc-");
    a.username = user;
    a.email = text(body, "email");
    a.salt = randomHex(16);
    a.passwordHash = hashPassword(a.salt, password);
    const std::string token = newToken(a.id);
    _tokenHashes.emplace_back(sha256Hex(token), a.id);
    // Built before the account is moved into the map, as a's strings cannot be relied on after the
    // move.
    json::object out{{"token", token}, {"accountId", a.id}, {"username", a.username}};
    _accounts[a.id] = std::move(a);
    return reply(201, out);
  }
  if (m == "POST" && path == "/auth/reset-password") return requestReset(body);
  if (m == "GET" && path == "/auth/reset-password/confirm") return confirmReset(request.query("code"));
  if (m == "GET" && path == "/clusters") {
    if (_clusters.empty()) return ServedResponse{404, {}, ""};
    return reply(200, {{"clusters", _clusters}});
  }
  if (m == "GET" && path == "/leaderboard") return leaderboard(request);
  return std::nullopt;
}

ServedResponse AccountServiceFake::route(const ServedRequest& request, const json::object& body) {
  // Open routes come first, so logging in works even when the request still carries a token that
  // is no longer valid.
  if (std::optional<ServedResponse> open = routeOpen(request, body)) return *open;
  const std::string& m = request.method;
  const std::string path = request.path();
  Account* a = bearer(request);
  if (path == "/auth/validate") {
    if (!a) return error(401, "unauthorized");
    return reply(200, {{"valid", true}});
  }
  if (m == "POST" && path == "/auth/logout") {
    const std::string auth = request.header("Authorization");
    // Seven is the length of "Bearer ". A shorter header gives an empty string, which equals no
    // stored digest, so nothing is erased. Logout stands before the check for an account, so an
    // ended session can log out again and get ok.
    const std::string presented = auth.size() > 7 ? sha256Hex(auth.substr(7)) : "";
    std::erase_if(_tokenHashes, [&](const auto& t) { return sameSecret(t.first, presented); });
    return reply(200, {{"ok", true}});
  }
  // From here on an account is required, so an unknown path without a valid token answers 401, not
  // 404.
  if (!a) return error(401, "unauthorized");

  if (std::optional<ServedResponse> mine = routeAccount(*a, request, body)) return *mine;
  return routeBilling(*a, request, body);
}

// The signed-in account's own routes: compliance, blocks and reports, its
// deletion, its characters and the worlds.
std::optional<ServedResponse> AccountServiceFake::routeAccount(Account& a, const ServedRequest& request,
                                                               const json::object& body) {
  const std::string& m = request.method;
  const std::string path = request.path();
  if (m == "GET" && path == "/account/compliance") {
    json::array blocked;
    for (const auto& n : a.blockedNames) blocked.push_back(json::value(n));
    return reply(200, {{"chatTermsAccepted", a.chatTermsAccepted}, {"role", a.role}, {"blockedNames", blocked}});
  }
  if (m == "POST" && path == "/account/chat-terms") {
    a.chatTermsAccepted = true;
    return reply(200, {{"ok", true}});
  }
  if (m == "POST" && path == "/account/blocks") {
    const std::string name = text(body, "characterName");
    if (name.empty()) return error(400, "invalid request");
    // Blocking a name twice keeps one entry. Names are compared exactly here and need not belong
    // to an existing character.
    if (std::find(a.blockedNames.begin(), a.blockedNames.end(), name) == a.blockedNames.end())
      a.blockedNames.push_back(name);
    return reply(200, {{"ok", true}});
  }
  if (m == "POST" && path == "/account/chat-reports") {
    if (text(body, "characterName").empty()) return error(400, "invalid request");
    // Nothing is stored of the report itself; it can be found through seen().
    return reply(201, {{"ok", true}});
  }
  if (m == "POST" && path == "/account/delete") {
    // The password is asked for again although the caller is signed in, so a token alone cannot
    // schedule the deletion.
    if (!sameSecret(a.passwordHash, hashPassword(a.salt, text(body, "password"))))
      return error(403, "invalid credentials");
    // Only the date is recorded, a fixed one; the account, its characters and its sessions go on
    // as before.
    a.deletionScheduledAt = "2030-01-31T00:00:00Z";
    return reply(200, {{"scheduledAt", *a.deletionScheduledAt}});
  }
  if (m == "GET" && path == "/characters") return reply(200, {{"characters", a.characters}});
  if (m == "POST" && path == "/characters") {
    const std::string name = text(body, "name");
    if (name.empty()) return error(400, "invalid request");
    if (byCharacterName(name)) return error(409, "name taken");
    const json::value* sheet = body.if_contains("sheet");
    // A sheet that is missing or not an object counts as an empty one, and the character is still
    // created.
    return reply(201, newCharacter(a, name, sheet && sheet->is_object() ? sheet->as_object() : json::object()));
  }
  // A world server hands back the sheet it wrote, with the player's token:
  // the list shows what the character reached. Only a sheet under a seal of
  // the shared secret is a world server's; the player's token alone never
  // writes one. A sheet older than the one kept is refused, so a late
  // arrival never takes progress away.
  if (m == "PUT" && path.rfind("/characters/", 0) == 0 && path.size() > 18 &&
      path.compare(path.size() - 6, 6, "/sheet") == 0) {
    // 18 is "/characters/" (12) plus "/sheet" (6), and the test for more than 18 makes the id at
    // least one character. For "/characters/chr-1/sheet", 23 long, substr(12, 5) gives "chr-1".
    return handedBackSheet(a, path.substr(12, path.size() - 18), body);
  }
  if (m == "DELETE" && path.rfind("/characters/", 0) == 0) {
    const std::string id = path.substr(12);
    auto& list = a.characters;
    // Only the caller's own list is searched, so the id of another account's character gets 404
    // like one that does not exist.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const json::value& c) { return c.is_object() && text(c.as_object(), "id") == id; });
    if (it == list.end()) return ServedResponse{404, {}, ""};
    list.erase(it);
    return ServedResponse{204, {}, ""};
  }
  if (m == "GET" && path == "/worlds") return reply(200, {{"worlds", _worlds}});
  return std::nullopt;
}

ServedResponse AccountServiceFake::handedBackSheet(Account& a, const std::string& id, const json::object& body) {
  // The sheet travels as text, not as nested JSON, because the seal is checked over that exact
  // text, and writing the JSON out again could change it. The account and character ids go into
  // the check as well. Without a signer every sheet is refused.
  const std::string sheetText = text(body, "sealedSheet");
  const std::string seal = text(body, "seal");
  if (!_signer || sheetText.empty() || !_signer->sheetSealed(a.id, id, sheetText, seal))
    return error(403, "world server only");
  boost::system::error_code ec;
  json::value sheet = json::parse(sheetText, ec);
  if (ec || !sheet.is_object()) return error(400, "invalid request");
  for (auto& c : a.characters) {
    if (!c.is_object() || text(c.as_object(), "id") != id) continue;
    json::object& kept = c.as_object();
    const json::value* old = kept.if_contains("sheet");
    // Only a lower revision is refused: with 7 kept, 6 gets 409 while 7 and 8 are stored, so
    // sending the same sheet again succeeds.
    try {
      if (old && old->is_object() &&
          vorthune::items::sheetRevisionFrom(old->as_object()) > vorthune::items::sheetRevisionFrom(sheet.as_object()))
        return error(409, "sheet revision conflict");
    } catch (const std::exception&) {
      return error(400, "invalid request");  // a revision that is no number
    }
    // The sheet, its text and its seal are replaced together, so the stored seal always belongs to
    // the stored text. The move comes last, since the revision check above still reads the sheet.
    kept["sheet"] = std::move(sheet);
    kept["sealedSheet"] = sheetText;
    kept["sheetSeal"] = seal;
    return reply(200, kept);
  }
  return error(404, "character not found");
}

// The wallet's routes: the admin's grant, the balance, spends and refunds,
// the daily gamble rolls.
ServedResponse AccountServiceFake::routeBilling(Account& a, const ServedRequest& request, const json::object& body) {
  const std::string& m = request.method;
  const std::string path = request.path();
  if (m == "POST" && path == "/admin/vyre-grant") {
    if (a.role != "admin") return error(403, "admin only");
    const std::string name = text(body, "characterName");
    const int64_t amount = whole(body, "amount");
    // A missing amount reads as 0 and is refused with the negative ones, so a grant cannot take
    // coins away.
    if (name.empty() || amount <= 0 || text(body, "requestId").empty()) return error(400, "invalid request");
    Account* target = byCharacterName(name);
    if (!target) return error(404, "unknown player");
    target->vyreCoins += amount;
    return reply(200, {{"targetAccountId", target->id}, {"characterName", name}, {"amount", amount},
                       {"vyreCoins", target->vyreCoins}});
  }
  if (m == "GET" && path == "/billing/wallet") return reply(200, {{"vyreCoins", a.vyreCoins}});
  if (m == "POST" && path == "/billing/spend") {
    const std::string kind = text(body, "kind");
    const std::string requestId = text(body, "requestId");
    if (requestId.empty()) return reply(400, {{"code", "invalid_request"}});
    // A purchase whose coins went back is paid no more: spent again, it is
    // charged anew rather than replayed (a replay would buy for nothing).
    const bool refunded = kind == "shop_purchase" && a.spends.contains("shop_refund:" + requestId);
    // Receipts are stored under kind and request id, such as "shop_purchase:r1". A repeated
    // request gets the first receipt back with replayed set, so its balance is the one from that
    // time, not today's.
    if (auto done = a.spends.find(kind + ":" + requestId); done != a.spends.end() && !refunded) {
      json::object again = done->second;
      again["replayed"] = true;
      return reply(200, again);
    }
    if (kind == "shop_purchase") {
      // The fallback makes a missing amount fail the same test as 0 or a negative one, which would
      // otherwise add coins.
      const int64_t amount = whole(body, "amount", -1);
      if (amount <= 0) return reply(400, {{"code", "invalid_request"}});
      if (amount > a.vyreCoins) return reply(402, {{"code", "insufficient_vyre_coins"}, {"vyreCoins", a.vyreCoins}});
      a.vyreCoins -= amount;
      json::object receipt{{"vyreCoins", a.vyreCoins}, {"spent", amount}, {"replayed", false}};
      a.spends[kind + ":" + requestId] = receipt;
      // Forgetting the refund lets the new purchase be refunded in its turn. With 100 coins,
      // buying r1 for 30 leaves 70, its refund gives 100, and buying r1 again leaves 70 with a
      // fresh receipt.
      a.spends.erase("shop_refund:" + requestId);
      return reply(200, receipt);
    }
    if (kind == "shop_refund") {
      // A refund reverses one purchase of this account, once: it is kept
      // under the purchase it reverses, so another refund of that purchase
      // under a new request id is answered from the first and pays nothing.
      const std::string reference = text(body, "referenceId");
      if (auto refunded = a.spends.find(kind + ":" + reference); refunded != a.spends.end()) {
        json::object again = refunded->second;
        again["replayed"] = true;
        return reply(200, again);
      }
      auto spent = a.spends.find("shop_purchase:" + reference);
      if (reference.empty() || spent == a.spends.end())
        return reply(404, {{"code", "unknown_purchase"}, {"vyreCoins", a.vyreCoins}});
      // The sum comes from the stored receipt of the purchase, not from the request, so a caller
      // cannot ask for more than was paid.
      a.vyreCoins += whole(spent->second, "spent");
      json::object receipt{{"vyreCoins", a.vyreCoins}, {"spent", 0}, {"replayed", false}};
      a.spends[kind + ":" + reference] = receipt;
      return reply(200, receipt);
    }
    return reply(400, {{"code", "invalid_request"}});
  }
  if (m == "POST" && path == "/billing/gamble-roll") {
    // The cap and the day are the service's own: a caller only names the roll.
    const std::string action = text(body, "action");
    const std::string requestId = text(body, "requestId");
    if (requestId.empty() || requestId.size() > 128) return error(400, "invalid request");
    // Read once, so that the claim or release and the count in its answer use the same day even if
    // midnight passes meanwhile.
    const int64_t today = _utcDay();
    try {
      if (action == "claim") {
        const GambleLedgerClaim c = _gambleLedger->claim(a.id, requestId, today);
        return reply(200, {{"granted", c.granted}, {"rolls", c.rolls}});
      }
      if (action == "release") {
        _gambleLedger->release(a.id, requestId);
        return reply(200, {{"granted", false}, {"rolls", _gambleLedger->rollsOn(a.id, today)}});
      }
    } catch (const GambleLedgerError&) {
      // A ledger failure is answered with 503 and no "granted" field, so it cannot be read as a
      // roll that was refused for the cap.
      return error(503, "ledger unavailable");
    }
    return error(400, "invalid request");
  }
  // The wallet is the last stop for a signed-in request, so any path or method that no route took
  // ends here.
  return error(404, "not found");
}

}  // namespace fakes
