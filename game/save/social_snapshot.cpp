/*
 * Reads and writes the JSON of friendships and friend requests, and decides whether a friend
 * action may go ahead. SocialSnapshot::fromJson hands its lists to rowsOf, which builds a
 * FriendRequest or SocialFriend from each object; a bad id, text or number in one row throws
 * SocialJsonTypeError out through the whole reading. Unknown words for a status or source do not
 * throw but fall back to a default. FriendEntry has its own, stricter reader. The
 * FriendTransitions checks change nothing and judge just the data they are passed.
 */
#include "save/social_snapshot.h"

#include <algorithm>
#include <cstdint>

namespace vorthune {

std::string_view friendRequestStatusName(FriendRequestStatus s) {
  switch (s) {
    case FriendRequestStatus::pending: return "pending";
    case FriendRequestStatus::accepted: return "accepted";
    case FriendRequestStatus::declined: return "declined";
    case FriendRequestStatus::cancelled: return "cancelled";
  }
  return "pending";
}

FriendRequestStatus friendRequestStatusFromWire(std::string_view s) {
  if (s == "accepted") return FriendRequestStatus::accepted;
  if (s == "declined") return FriendRequestStatus::declined;
  if (s == "cancelled") return FriendRequestStatus::cancelled;
  return FriendRequestStatus::pending;
}

namespace {

// A text member: missing or null reads "", anything but text fails.
std::string optionalText(const boost::json::object& o, const char* key, const char* what) {
  const auto* v = o.if_contains(key);
  if (!v || v->is_null()) return {};
  if (!v->is_string()) throw SocialJsonTypeError(std::string(what) + " \"" + key + "\" is not text");
  return std::string(v->get_string());
}

// Missing, null and non-text all fail alike; an empty string passes, so callers can still receive
// an empty id.
std::string requiredText(const boost::json::object& o, const char* key, const char* what) {
  const auto* v = o.if_contains(key);
  if (!v || !v->is_string()) throw SocialJsonTypeError(std::string(what) + " needs text \"" + key + "\"");
  return std::string(v->get_string());
}

// Any number, its fraction dropped; missing or null reads none.
std::optional<int64_t> optionalNumber(const boost::json::object& o, const char* key, const char* what) {
  const auto* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  // A value above INT64_MAX is clamped, so 9223372036854775808 reads as 9223372036854775807
  // instead of turning negative.
  if (v->is_uint64()) return int64_t(std::min<uint64_t>(v->get_uint64(), uint64_t(INT64_MAX)));
  // The range test is written as a negation because ordering comparisons with NaN are false, so
  // NaN fails it too. The limits sit slightly inside the int64_t range, which ends near 9.22e18.
  // Past the test, 1.9 becomes 1 and -1.9 becomes -1.
  if (v->is_double()) {
    const double d = v->get_double();
    // Out of range (or not a number) would be undefined to convert.
    if (!(d > -9.2e18 && d < 9.2e18)) throw SocialJsonTypeError(std::string(what) + " \"" + key + "\" is out of range");
    return int64_t(d);
  }
  throw SocialJsonTypeError(std::string(what) + " \"" + key + "\" is not a number");
}

// Keeps the list's order. A missing or null list gives no rows, but an error thrown by
// Row::fromJson is not caught, so one request without an "id" fails the whole list.
template <class Row>
std::vector<Row> rowsOf(const boost::json::object& o, const char* key) {
  std::vector<Row> rows;
  const auto* v = o.if_contains(key);
  if (!v || v->is_null()) return rows;
  if (!v->is_array()) throw SocialJsonTypeError(std::string("social snapshot \"") + key + "\" is not a list");
  for (const auto& entry : v->get_array())
    if (entry.is_object()) rows.push_back(Row::fromJson(entry.get_object()));
  return rows;
}

}  // namespace

FriendRequest FriendRequest::fromJson(const boost::json::object& o) {
  FriendRequest r;
  r.id = requiredText(o, "id", "friend request");
  r.fromAccountId = requiredText(o, "fromAccountId", "friend request");
  r.toAccountId = requiredText(o, "toAccountId", "friend request");
  r.fromDisplayName = optionalText(o, "fromDisplayName", "friend request");
  r.toDisplayName = optionalText(o, "toDisplayName", "friend request");
  r.fromFriendCode = optionalText(o, "fromFriendCode", "friend request");
  // A status that is not text counts as pending here, whereas optionalText would throw.
  const auto* st = o.if_contains("status");
  r.status = friendRequestStatusFromWire(st && st->is_string() ? std::string_view(st->get_string()) : "");
  r.createdAtMs = optionalNumber(o, "createdAtMs", "friend request").value_or(0);
  // Stays an optional, unlike createdAtMs where a missing time becomes 0, so toJson can tell no
  // time from a time of 0.
  r.respondedAtMs = optionalNumber(o, "respondedAtMs", "friend request");
  return r;
}

SocialFriend SocialFriend::fromJson(const boost::json::object& o) {
  SocialFriend f;
  // A null "accountId" falls through to "id", but one of another type, such as 7, throws and "id"
  // is not tried. With neither present the account id is left empty.
  const auto* account = o.if_contains("accountId");
  f.accountId = optionalText(o, account && !account->is_null() ? "accountId" : "id", "social friend");
  f.displayName = optionalText(o, "displayName", "social friend");
  f.friendCode = optionalText(o, "friendCode", "social friend");
  f.addedAtMs = optionalNumber(o, "addedAtMs", "social friend").value_or(0);
  const auto* src = o.if_contains("source");
  const std::string_view source = src && src->is_string() ? std::string_view(src->get_string()) : "";
  f.source = source == "relay"            ? SocialFriendSource::relay
             : source == "legacyNameOnly" ? SocialFriendSource::legacyNameOnly
                                          : SocialFriendSource::mmo;
  return f;
}

SocialSnapshot SocialSnapshot::fromJson(const boost::json::object& o) {
  SocialSnapshot s;
  s.incoming = rowsOf<FriendRequest>(o, "incoming");
  s.outgoing = rowsOf<FriendRequest>(o, "outgoing");
  s.friends = rowsOf<SocialFriend>(o, "friends");
  if (const auto* v = o.if_contains("onlineAccountIds"); v && !v->is_null()) {
    if (!v->is_array()) throw SocialJsonTypeError("social snapshot \"onlineAccountIds\" is not a list");
    for (const auto& id : v->get_array())
      if (id.is_string()) s.onlineAccountIds.insert(std::string(id.get_string()));
  }
  return s;
}

boost::json::object FriendRequest::toJson() const {
  boost::json::object o;
  o["id"] = id;
  o["fromAccountId"] = fromAccountId;
  o["toAccountId"] = toAccountId;
  o["fromDisplayName"] = fromDisplayName;
  o["toDisplayName"] = toDisplayName;
  // Left out when empty; fromJson reads the missing member back as "", so the round trip compares
  // equal.
  if (!fromFriendCode.empty()) o["fromFriendCode"] = fromFriendCode;
  o["status"] = friendRequestStatusName(status);
  o["createdAtMs"] = createdAtMs;
  if (respondedAtMs) o["respondedAtMs"] = *respondedAtMs;
  return o;
}

boost::json::object SocialFriend::toJson() const {
  boost::json::object o;
  o["accountId"] = accountId;
  o["displayName"] = displayName;
  if (!friendCode.empty()) o["friendCode"] = friendCode;
  o["addedAtMs"] = addedAtMs;
  o["source"] = socialFriendSourceName(source);
  return o;
}

std::string_view socialFriendSourceName(SocialFriendSource s) {
  switch (s) {
    case SocialFriendSource::mmo: return "mmo";
    case SocialFriendSource::relay: return "relay";
    case SocialFriendSource::legacyNameOnly: return "legacyNameOnly";
  }
  return "mmo";
}

FriendEntry FriendEntry::fromJson(const boost::json::object& o) {
  auto required = [&o](const char* key) {
    const auto* v = o.if_contains(key);
    if (!v || !v->is_string()) throw SocialJsonTypeError(std::string("friend entry needs text \"") + key + "\"");
    return std::string(v->get_string());
  };
  FriendEntry e;
  e.id = required("id");
  e.displayName = required("displayName");
  if (const auto* c = o.if_contains("friendCode"); c && !c->is_null()) {
    if (!c->is_string()) throw SocialJsonTypeError("friend entry \"friendCode\" is not text");
    e.friendCode = std::string(c->get_string());
  }
  // Stricter than optionalNumber: 5.0 is refused because it is held as a double, and an unsigned
  // value above INT64_MAX is refused instead of clamped. Missing or null leaves the default 0.
  if (const auto* t = o.if_contains("addedAtMs"); t && !t->is_null()) {
    if (t->is_int64()) e.addedAtMs = t->get_int64();
    else if (t->is_uint64() && t->get_uint64() <= uint64_t(INT64_MAX)) e.addedAtMs = int64_t(t->get_uint64());
    else throw SocialJsonTypeError("friend entry \"addedAtMs\" is not a whole number");
  }
  const auto* src = o.if_contains("source");
  const std::string_view source = src && src->is_string() ? std::string_view(src->get_string()) : std::string_view();
  // With no source or an unknown one, the friend code decides. "relay" has no test of its own, so
  // an entry marked relay with an empty code reads as legacyNameOnly. SocialFriend differs: there
  // an unknown source is mmo.
  if (source == "mmo") e.source = SocialFriendSource::mmo;
  else if (source == "legacyNameOnly") e.source = SocialFriendSource::legacyNameOnly;
  else e.source = e.friendCode.empty() ? SocialFriendSource::legacyNameOnly : SocialFriendSource::relay;
  return e;
}

boost::json::object FriendEntry::toJson() const {
  boost::json::object o;
  o["id"] = id;
  o["displayName"] = displayName;
  // Written even when empty, unlike in SocialFriend::toJson.
  o["friendCode"] = friendCode;
  o["addedAtMs"] = addedAtMs;
  o["source"] = socialFriendSourceName(source);
  return o;
}

boost::json::object SocialSnapshot::toJson() const {
  boost::json::object o;
  boost::json::array in, out, fr;
  for (const auto& r : incoming) in.push_back(r.toJson());
  for (const auto& r : outgoing) out.push_back(r.toJson());
  for (const auto& f : friends) fr.push_back(f.toJson());
  o["incoming"] = std::move(in);
  o["outgoing"] = std::move(out);
  o["friends"] = std::move(fr);
  if (!onlineAccountIds.empty()) {
    boost::json::array online;  // std::set: ascending code-unit order
    for (const auto& id : onlineAccountIds) online.push_back(boost::json::value(id));
    o["onlineAccountIds"] = std::move(online);
  }
  return o;
}

// Settled requests in the list are not counted: one pending and two declined give 1.
int64_t SocialSnapshot::pendingIncomingCount() const {
  return std::count_if(incoming.begin(), incoming.end(),
                       [](const FriendRequest& r) { return r.status == FriendRequestStatus::pending; });
}

// The first refusal that applies gives the text, so the order of the checks matters: if the other
// player is both a friend and a pending sender, the answer is "Already friends". Just the sender's
// snapshot is consulted, not the receiver's.
std::optional<std::string> FriendTransitions::validateSend(const SocialSnapshot& sender,
                                                           const std::string& fromAccountId,
                                                           const std::string& toAccountId) {
  if (fromAccountId.empty() || toAccountId.empty()) return "Missing account";
  if (fromAccountId == toAccountId) return "Cannot friend yourself";
  for (const auto& f : sender.friends)
    if (f.accountId == toAccountId) return "Already friends";
  // Here the ids are crossed: the intended receiver is the one who sent this request. Settled
  // requests are passed over, so a declined one does not block a new try.
  for (const auto& r : sender.incoming) {
    if (r.status == FriendRequestStatus::pending && r.fromAccountId == toAccountId && r.toAccountId == fromAccountId) {
      return "They already sent you a request";
    }
  }
  for (const auto& r : sender.outgoing) {
    if (r.status == FriendRequestStatus::pending && r.fromAccountId == fromAccountId && r.toAccountId == toAccountId) {
      return "Request already pending";
    }
  }
  return std::nullopt;
}

std::optional<std::string> FriendTransitions::validateRespond(const FriendRequest& request,
                                                              const std::string& responderAccountId) {
  // Status comes first, so a stranger answering a settled request is told that it is no longer
  // pending, not that it belongs to someone else.
  if (request.status != FriendRequestStatus::pending) return "Request is no longer pending";
  if (request.toAccountId != responderAccountId) return "Not your request";
  return std::nullopt;
}

}  // namespace vorthune
