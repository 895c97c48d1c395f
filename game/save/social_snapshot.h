#pragma once
// Account friendships of online play as the server hands them to a player:
// friends, and the friend requests sent and received, with their JSON form
// and the checks every friend action passes first.
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json.hpp>

namespace vorthune {

enum class FriendRequestStatus : uint8_t { pending, accepted, declined, cancelled };
enum class SocialFriendSource : uint8_t { mmo, relay, legacyNameOnly };

// A reading that found a member of the wrong kind.
struct SocialJsonTypeError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

struct FriendRequest {
  std::string id;
  std::string fromAccountId;
  std::string toAccountId;
  std::string fromDisplayName;
  std::string toDisplayName;
  std::string fromFriendCode;
  FriendRequestStatus status = FriendRequestStatus::pending;
  int64_t createdAtMs = 0;
  std::optional<int64_t> respondedAtMs;
  bool operator==(const FriendRequest&) const = default;
  // "id", "fromAccountId" and "toAccountId" required; a status other than
  // the three settled words is pending. Throws SocialJsonTypeError.
  static FriendRequest fromJson(const boost::json::object& o);
  boost::json::object toJson() const;
};

struct SocialFriend {
  std::string accountId;
  std::string displayName;
  std::string friendCode;
  int64_t addedAtMs = 0;
  SocialFriendSource source = SocialFriendSource::mmo;
  bool operator==(const SocialFriend&) const = default;
  // The account id under "accountId", else "id"; a source other than
  // "relay" or "legacyNameOnly" is mmo. Throws SocialJsonTypeError.
  static SocialFriend fromJson(const boost::json::object& o);
  boost::json::object toJson() const;
};

// One entry of the device's own friends list: an account friend (id = the
// account id), a friend added by code ("code_" + code) or an old name-only one.
struct FriendEntry {
  std::string id;
  std::string displayName;
  std::string friendCode;
  int64_t addedAtMs = 0;
  SocialFriendSource source = SocialFriendSource::legacyNameOnly;
  bool operator==(const FriendEntry&) const = default;
  // "id" and "displayName" required; "addedAtMs" a whole number; a source
  // other than "mmo" or "legacyNameOnly" is "relay" with a code, else
  // "legacyNameOnly". Throws SocialJsonTypeError.
  static FriendEntry fromJson(const boost::json::object& o);
  boost::json::object toJson() const;
};

std::string_view socialFriendSourceName(SocialFriendSource s);

struct SocialSnapshot {
  std::vector<FriendRequest> incoming;
  std::vector<FriendRequest> outgoing;
  std::vector<SocialFriend> friends;  // by display name, code-unit order
  std::set<std::string> onlineAccountIds;
  // A list key that is not an array fails the whole reading; entries that
  // are not objects are skipped. Throws SocialJsonTypeError.
  static SocialSnapshot fromJson(const boost::json::object& o);
  bool operator==(const SocialSnapshot&) const = default;
  boost::json::object toJson() const;
  bool isOnline(const std::string& accountId) const { return onlineAccountIds.count(accountId) > 0; }
  int64_t pendingIncomingCount() const;
};

// The outcome of a check: none, or the refusal's text.
struct FriendTransitions {
  // "Missing account", "Cannot friend yourself", "Already friends", "They
  // already sent you a request", "Request already pending".
  static std::optional<std::string> validateSend(const SocialSnapshot& sender, const std::string& fromAccountId,
                                                 const std::string& toAccountId);
  // "Request is no longer pending", "Not your request".
  static std::optional<std::string> validateRespond(const FriendRequest& request,
                                                    const std::string& responderAccountId);
};

std::string_view friendRequestStatusName(FriendRequestStatus s);
// Exactly "accepted", "declined" or "cancelled"; anything else is pending.
FriendRequestStatus friendRequestStatusFromWire(std::string_view s);

}  // namespace vorthune
