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

boost::json::object FriendRequest::toJson() const {
  boost::json::object o;
  o["id"] = id;
  o["fromAccountId"] = fromAccountId;
  o["toAccountId"] = toAccountId;
  o["fromDisplayName"] = fromDisplayName;
  o["toDisplayName"] = toDisplayName;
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
  if (const auto* t = o.if_contains("addedAtMs"); t && !t->is_null()) {
    if (t->is_int64()) e.addedAtMs = t->get_int64();
    else if (t->is_uint64() && t->get_uint64() <= uint64_t(INT64_MAX)) e.addedAtMs = int64_t(t->get_uint64());
    else throw SocialJsonTypeError("friend entry \"addedAtMs\" is not a whole number");
  }
  const auto* src = o.if_contains("source");
  const std::string_view source = src && src->is_string() ? std::string_view(src->get_string()) : std::string_view();
  if (source == "mmo") e.source = SocialFriendSource::mmo;
  else if (source == "legacyNameOnly") e.source = SocialFriendSource::legacyNameOnly;
  else e.source = e.friendCode.empty() ? SocialFriendSource::legacyNameOnly : SocialFriendSource::relay;
  return e;
}

boost::json::object FriendEntry::toJson() const {
  boost::json::object o;
  o["id"] = id;
  o["displayName"] = displayName;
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

int64_t SocialSnapshot::pendingIncomingCount() const {
  return std::count_if(incoming.begin(), incoming.end(),
                       [](const FriendRequest& r) { return r.status == FriendRequestStatus::pending; });
}

std::optional<std::string> FriendTransitions::validateSend(const SocialSnapshot& sender,
                                                           const std::string& fromAccountId,
                                                           const std::string& toAccountId) {
  if (fromAccountId.empty() || toAccountId.empty()) return "Missing account";
  if (fromAccountId == toAccountId) return "Cannot friend yourself";
  for (const auto& f : sender.friends)
    if (f.accountId == toAccountId) return "Already friends";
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
  if (request.status != FriendRequestStatus::pending) return "Request is no longer pending";
  if (request.toAccountId != responderAccountId) return "Not your request";
  return std::nullopt;
}

}  // namespace vorthune
