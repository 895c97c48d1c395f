#pragma once
// The device's own friend code and its local friends list, kept in the
// preferences ("friends_my_code_v1", "friends_list_v2"; a list found only
// under the older "friends_list_v1" is read once and written anew), and the
// community links the shell opens. Codes compare as `normalizeFriendCode`
// (net/client/presence_service.h) gives them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "save/social_snapshot.h"
#include "utils/change_notifier.h"

namespace engine {
class Preferences;
}

namespace vorthune {

class FriendsRepository : public ChangeNotifier {
 public:
  static constexpr const char* kCodeKey = "friends_my_code_v1";
  static constexpr const char* kListKey = "friends_list_v2";
  static constexpr const char* kOldListKey = "friends_list_v1";
  // The letters of a friend code: the capitals without I and O.
  static constexpr std::string_view kCodeLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ";

  // `random` gives the index of the next code letter (none: the secure
  // source); `nowMs` the time an added friend is stamped with.
  FriendsRepository(engine::Preferences& prefs, std::function<size_t()> random, std::function<int64_t()> nowMs);

  void ensureLoaded() {
    if (!_loaded) load();
  }
  // Reads the code (a missing or bad one is made anew) and the list,
  // repairing codes, sources and repeated ids; writes back what changed.
  void load();
  bool isLoaded() const { return _loaded; }
  const std::optional<std::string>& myCode() const { return _myCode; }
  const std::vector<FriendEntry>& friends() const { return _friends; }

  // The server's account friends replace every local account friend.
  void applyAuthoritativeSnapshot(const SocialSnapshot& snapshot);
  // A friend found by code; the refusal's text, or none when added.
  std::optional<std::string> addVerifiedFriend(const std::string& name, const std::string& code);
  void removeLocalEntry(const std::string& id);

 private:
  void persist();
  void sortByName();
  size_t nextLetter() const;
  engine::Preferences& _prefs;
  std::function<size_t()> _random;
  std::function<int64_t()> _nowMs;
  bool _loaded = false;
  std::optional<std::string> _myCode;
  std::vector<FriendEntry> _friends;
};

}  // namespace vorthune
