/*
 * Reads the account service's JSON objects into plain records through a few typed readers. Most
 * readers treat an absent or null member as missing, so that each record supplies its own default,
 * and throw AccountReplyTypeError for a wrong type. A few members are read leniently instead: a
 * malformed rates, default, region, role or blockedNames value is passed over.
 * DirectSimEndpoint::fromJson gives nothing rather than a half-usable endpoint.
 */
#include "net/account/account_records.h"

#include "net/web_address.h"

#include <boost/json.hpp>
#include <cctype>

#include "core/codec/wire_values.h"
#include "core/numbers.h"
#include "imports/item_services.h"
#include "net/account/account_api_base.h"

namespace vorthune {

namespace {

namespace bj = boost::json;

// JSON null is folded into absent here, so the readers built on this fall back to defaults instead
// of raising a type error.
const bj::value* recordMember(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  return v && !v->is_null() ? v : nullptr;
}

[[noreturn]] void recordTypeError(const char* key, const char* kind) {
  throw AccountReplyTypeError(std::string("account reply \"") + key + "\" is not " + kind);
}

std::optional<std::string> recordText(const bj::object& o, const char* key) {
  const bj::value* v = recordMember(o, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) recordTypeError(key, "text");
  return std::string(v->as_string());
}

// A parsed whole number above INT64_MAX arrives as uint64, and one with a fraction or exponent as
// double, so all three forms are converted.
std::optional<int64_t> recordInt(const bj::object& o, const char* key) {
  const bj::value* v = recordMember(o, key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return clampToInt(v->as_uint64());
  if (v->is_double()) return truncateToInt(v->as_double());
  recordTypeError(key, "a number");
}

std::optional<double> recordNumber(const bj::object& o, const char* key) {
  const bj::value* v = recordMember(o, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) recordTypeError(key, "a number");
  return v->to_number<double>();
}

bool recordTrue(const bj::object& o, const char* key) { return codec::readTrueFlag(o.if_contains(key)); }

// The casts keep bytes above 127 in the range isspace accepts. All-blank text ends with b equal to
// e and gives an empty string.
std::string recordTrimmed(std::string s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

int64_t clampedTo(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The first n code points of UTF-8 text.
std::string firstCodePoints(const std::string& s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a code point, so only the others are counted and a
    // character is never split. For "aéb" and n = 2 the count is full when 'b' is reached at byte
    // 3, and the three bytes of "aé" are returned.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

}  // namespace

// The pointers lead into body, which must stay alive and unchanged while the list is in use.
std::vector<const bj::object*> accountReplyObjects(const bj::object& body, const char* key) {
  std::vector<const bj::object*> out;
  const bj::value* v = recordMember(body, key);
  if (!v) return out;
  if (!v->is_array()) recordTypeError(key, "a list");
  for (const auto& entry : v->as_array())
    if (entry.is_object()) out.push_back(&entry.as_object());
  return out;
}

// Only the id is required. A missing name becomes "Adventurer", and a missing or unreadable
// creation time becomes the caller's now.
ServerCharacterSummary ServerCharacterSummary::fromJson(const bj::object& o, codec::WireTime now) {
  ServerCharacterSummary c;
  const bj::value* id = o.if_contains("id");
  if (!id || !id->is_string()) recordTypeError("id", "text");
  c.id = std::string(id->as_string());
  c.name = recordText(o, "name").value_or("Adventurer");
  const auto created = recordText(o, "createdAt");
  c.createdAt = created ? codec::readWireTime(*created).value_or(now) : now;
  if (const bj::value* sheet = recordMember(o, "sheet")) {
    if (!sheet->is_object()) recordTypeError("sheet", "an object");
    c.sheet = sheet->as_object();
  }
  return c;
}

// An address parseOrigin refuses also gives none, so none alone does not prove that this is the
// default cluster.
std::optional<std::string> ClusterSummary::origin() const {
  if (isDefault) return std::nullopt;
  auto parsed = parseOrigin(publicUrl);
  if (!parsed) return std::nullopt;
  return parsed->toString();
}

ClusterSummary ClusterSummary::fromJson(const bj::object& o) {
  ClusterSummary c;
  c.id = recordText(o, "id").value_or("default");
  c.name = recordText(o, "name").value_or(c.id);
  c.publicUrl = recordText(o, "publicUrl").value_or("");
  // Each rate left out counts as 1.0, and the whole set passes through WorldRates::sanitized
  // before it is kept, even when the reply has no rates.
  WorldRates::Parts parts;
  if (const bj::value* r = recordMember(o, "rates"); r && r->is_object()) {
    const bj::object& rates = r->as_object();
    parts.xpRate = recordNumber(rates, "xp").value_or(1.0);
    parts.dropRate = recordNumber(rates, "drop").value_or(1.0);
    parts.proficiencyRate = recordNumber(rates, "proficiency").value_or(1.0);
    parts.regenRate = recordNumber(rates, "regen").value_or(1.0);
  }
  c.rates = WorldRates::sanitized(parts);
  // An explicit boolean wins; without one the id decides. A reply with neither member gets the id
  // "default" above and so counts as the default cluster.
  if (const bj::value* d = recordMember(o, "default"); d && d->is_bool()) {
    c.isDefault = d->as_bool();
  } else {
    c.isDefault = c.id == "default";
  }
  const auto status = recordText(o, "status");
  // A missing status counts as online; text other than exactly "online" counts as offline.
  c.isOnline = !status || *status == "online";
  c.worlds = recordInt(o, "worlds").value_or(0);
  c.players = recordInt(o, "players").value_or(0);
  c.maxPlayers = recordInt(o, "maxPlayers").value_or(0);
  return c;
}

// A missing host, port or digest takes a value that the last check refuses, so absence needs no
// branch of its own.
std::optional<DirectSimEndpoint> DirectSimEndpoint::fromJson(const bj::value& v) {
  if (!v.is_object()) return std::nullopt;
  const bj::object& o = v.as_object();
  DirectSimEndpoint d;
  d.host = recordTrimmed(recordText(o, "host").value_or(""));
  d.port = recordInt(o, "port").value_or(0);
  std::string digest = recordTrimmed(recordText(o, "certSha256").value_or(""));
  // Lower-casing comes before the digit check, so an upper-case digest passes, and one digest in
  // two spellings compares equal and gives the same key().
  for (char& ch : digest) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  d.certSha256 = digest;
  const bool hex = digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char ch) {
                     return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
                   });
  if (d.host.empty() || d.port < 1 || d.port > 65535 || !hex) return std::nullopt;
  return d;
}

std::string DirectSimEndpoint::uri(const std::string& worldId) const {
  WebAddress a;
  a.scheme = "wss";
  a.host = host;
  a.port = int(port);
  a.path = "/sim";
  a.query = {{"world", worldId}};
  return a.toString();
}

// "world-12" gives 12, while "world-", "world-1a" and "zone-3" give 0.
int64_t WorldSummary::index() const {
  constexpr std::string_view prefix = "world-";
  if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) return 0;
  int64_t n = 0;
  for (size_t i = prefix.size(); i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9') return 0;
    // Keeps n * 10 + 9 within int64, so an overlong number gives 0 instead of overflowing.
    if (n > (INT64_MAX - 9) / 10) return 0;
    n = n * 10 + (id[i] - '0');
  }
  return n;
}

WorldSummary WorldSummary::fromJson(const bj::object& o) {
  WorldSummary w;
  w.id = recordTrimmed(recordText(o, "shardId").value_or(""));
  w.host = recordTrimmed(recordText(o, "host").value_or(""));
  w.tcpPort = recordInt(o, "tcpPort").value_or(0);
  w.wsPort = recordInt(o, "wsPort").value_or(0);
  std::optional<int64_t> count = recordInt(o, "playerCount");
  // Without a playerCount the objects in the players list are counted: [{}, {}, "x"] gives 2.
  if (!count) {
    int64_t listed = 0;
    if (const bj::value* p = recordMember(o, "players"); p && p->is_array())
      for (const auto& entry : p->as_array()) listed += entry.is_object() ? 1 : 0;
    count = listed;
  }
  // A count of -3 becomes 0. The limit below is at least 1, and 70 when the reply has none.
  w.playerCount = clampedTo(*count, 0, 100000);
  w.maxPlayers = clampedTo(recordInt(o, "maxPlayers").value_or(70), 1, 100000);
  w.minClientSimVersion = recordInt(o, "minClientSimVersion").value_or(0);
  w.appVersion = recordTrimmed(recordText(o, "appVersion").value_or(""));
  w.appBuild = recordInt(o, "appBuild").value_or(0);
  // Another type leaves the region empty instead of failing the reply. Trimming comes before the
  // cut, so leading blanks use up none of the 32 code points.
  if (const bj::value* r = o.if_contains("region"); r && r->is_string())
    w.region = firstCodePoints(recordTrimmed(std::string(r->as_string())), 32);
  if (const bj::value* d = recordMember(o, "direct")) w.direct = DirectSimEndpoint::fromJson(*d);
  return w;
}

LeaderboardEntry leaderboardEntryFromJson(const bj::object& o) {
  LeaderboardEntry e;
  e.rank = recordInt(o, "rank").value_or(0);
  e.name = recordText(o, "name").value_or("");
  e.level = recordInt(o, "level").value_or(1);
  const auto cls = recordText(o, "classId");
  // The class id is passed on as an optional, so normalizeClassId also settles what a missing one
  // becomes.
  e.classId = LeaderboardStats::normalizeClassId(cls);
  e.value = recordInt(o, "value").value_or(0);
  e.rebirths = recordInt(o, "rebirths").value_or(0);
  e.mine = recordTrue(o, "mine");
  return e;
}

AccountCompliance AccountCompliance::fromJson(const bj::object& o) {
  AccountCompliance c;
  c.chatTermsAccepted = recordTrue(o, "chatTermsAccepted");
  const bj::value* role = o.if_contains("role");
  // Only the exact text "admin" grants the role; a missing role or another type leaves it off
  // without an error.
  c.isAdmin = role && role->is_string() && role->as_string() == "admin";
  if (const bj::value* b = o.if_contains("blockedNames"); b && b->is_array()) {
    for (const auto& entry : b->as_array()) {
      if (!entry.is_string()) continue;
      std::string name = recordTrimmed(std::string(entry.as_string()));
      for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      if (!name.empty()) c.blockedNames.push_back(std::move(name));
    }
  }
  return c;
}

}  // namespace vorthune
