/*
 * Holds a player's friend code and friends list in memory and mirrors them to the preferences.
 * `load` fills both, and `applyAuthoritativeSnapshot` and `addVerifiedFriend` make sure it has run
 * before they touch the list. A change ends by writing the whole list as one JSON array and then
 * notifying listeners, so a listener sees memory and store in step. The source of an entry decides
 * its fate: a server snapshot replaces the `mmo` ones, while those added by code stay.
 */
#include "components/ui/social/friends_repository.h"

#include <algorithm>
#include <cctype>

#include <boost/json.hpp>

#include "core/codec/wire_text.h"
#include "net/client/presence_service.h"
#include "net/public_origin.h"
#include "platform/crypto/crypto.h"
#include "platform/store/preferences.h"
#include "sim/social/chat_text.h"

namespace vorthune {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Ids that name an account (not a code, player or friend entry of old).
bool isAccountId(const std::string& id) {
  return !id.empty() && !startsWith(id, "player_") && !startsWith(id, "code_") && !startsWith(id, "friend_");
}

// An entry with a code keeps its source. Without one, it is an account friend if it says so, or if
// it is name-only but its id has none of the old prefixes; anything else, a relay entry without a
// code included, becomes name-only.
SocialFriendSource migratedSource(const FriendEntry& e) {
  if (!e.friendCode.empty()) return e.source;
  if (e.source == SocialFriendSource::mmo) return SocialFriendSource::mmo;
  if (e.source == SocialFriendSource::legacyNameOnly && isAccountId(e.id)) return SocialFriendSource::mmo;
  return SocialFriendSource::legacyNameOnly;
}

}  // namespace

FriendsRepository::FriendsRepository(engine::Preferences& prefs, std::function<size_t()> random,
                                     std::function<int64_t()> nowMs)
    : _prefs(prefs), _random(std::move(random)), _nowMs(std::move(nowMs)) {}

size_t FriendsRepository::nextLetter() const {
  if (_random) return _random();
  // Codes others type to find this player: not to be guessed from a seed.
  // Below 240 only, so that each of the 24 letters is equally likely.
  for (;;) {
    const engine::crypto::Bytes b = engine::crypto::secureRandomBytes(1);
    // 240 is ten times 24, so each letter gets ten byte values. Taking all 256 would give the
    // first 16 letters an eleventh.
    if (b[0] < 240) return size_t(b[0]) % 24;
  }
}

void FriendsRepository::sortByName() {
  std::stable_sort(_friends.begin(), _friends.end(),
                   [](const FriendEntry& a, const FriendEntry& b) { return a.displayName < b.displayName; });
}

void FriendsRepository::persist() {
  boost::json::array list;
  for (const FriendEntry& e : _friends) list.push_back(e.toJson());
  (void)_prefs.setString(kListKey, boost::json::serialize(list));
}

void FriendsRepository::load() {
  const std::optional<std::string> stored = _prefs.getString(kCodeKey);
  std::string code = stored && !stored->empty() ? normalizeFriendCode(*stored) : std::string();
  if (code.size() != 4) {
    code.clear();
    // The remainder keeps an index from an injected `random` inside the alphabet, whatever number
    // it returns.
    for (int i = 0; i < 4; ++i) code += kCodeLetters[nextLetter() % kCodeLetters.size()];
    (void)_prefs.setString(kCodeKey, code);
  } else if (*stored != code) {
    (void)_prefs.setString(kCodeKey, code);
  }
  _myCode = code;

  _friends.clear();
  std::optional<std::string> text = _prefs.getString(kListKey);
  if (!text) text = _prefs.getString(kOldListKey);
  bool changed = false;
  bool readWhole = true;
  if (text && !text->empty()) {
    try {
      const boost::json::value parsed = boost::json::parse(*text);
      for (const auto& v : parsed.as_array()) {
        FriendEntry e = FriendEntry::fromJson(v.as_object());
        const std::string normal = normalizeFriendCode(e.friendCode);
        // A code is replaced only when its normal form has four letters; otherwise the stored text
        // stays as it was, so a failed repair loses nothing.
        const std::string kept = normal != e.friendCode && normal.size() == 4 ? normal : e.friendCode;
        const SocialFriendSource source = migratedSource(FriendEntry{e.id, e.displayName, kept, e.addedAtMs, e.source});
        if (kept != e.friendCode || source != e.source) changed = true;
        e.friendCode = kept;
        e.source = source;
        auto same = std::find_if(_friends.begin(), _friends.end(), [&](const FriendEntry& f) { return f.id == e.id; });
        if (same == _friends.end()) {
          _friends.push_back(std::move(e));
        } else {
          changed = true;
          // A name-only entry gives way to a real friendship of the same id.
          if (same->source == SocialFriendSource::legacyNameOnly && e.source != SocialFriendSource::legacyNameOnly)
            *same = std::move(e);
        }
      }
    } catch (const std::exception&) {
      readWhole = false;  // keep what was read before the bad entry; leave the stored text alone
    }
  }
  sortByName();
  // Compares the texts, not the keys. With neither key stored both sides are none, so a first
  // start writes an empty list under the new key.
  const bool fromOldKey = text == _prefs.getString(kOldListKey);
  if (readWhole && (changed || fromOldKey)) persist();
  // Set before the listeners run, so one that calls `ensureLoaded` does not start a second load.
  _loaded = true;
  notifyListeners();
}

void FriendsRepository::applyAuthoritativeSnapshot(const SocialSnapshot& snapshot) {
  ensureLoaded();
  std::erase_if(_friends, [&](const FriendEntry& e) {
    if (e.source == SocialFriendSource::mmo) return true;
    return std::any_of(snapshot.friends.begin(), snapshot.friends.end(),
                       [&](const SocialFriend& f) { return f.accountId == e.id; });
  });
  std::vector<std::string> added;
  for (const SocialFriend& f : snapshot.friends) {
    if (f.source == SocialFriendSource::legacyNameOnly) continue;
    // The first of several snapshot rows with the same account id wins, which keeps ids unique in
    // the list.
    if (std::find(added.begin(), added.end(), f.accountId) != added.end()) continue;
    added.push_back(f.accountId);
    _friends.push_back({f.accountId, f.displayName, f.friendCode, f.addedAtMs, f.source});
  }
  sortByName();
  persist();
  notifyListeners();
}

std::optional<std::string> FriendsRepository::addVerifiedFriend(const std::string& rawName, const std::string& rawCode) {
  ensureLoaded();
  const std::string name(codec::trimWhiteSpace(rawName));
  const std::string code = normalizeFriendCode(rawCode);
  if (name.empty()) return "Missing friend name";
  // Counts UTF-16 units, not bytes: 24 accented letters fit, while a character outside the basic
  // plane, such as most emoji, uses two.
  if (chat_text::utf16Length(name) > 24) return "Name is too long";
  if (code.size() != 4) return "Friend code must be 4 letters";
  if (_myCode == code) return "That is your own friend code";
  for (const FriendEntry& e : _friends)
    if (e.id == "code_" + code || e.friendCode == code) return "Already on your friends list";
  // The id is built from the code, for example "code_ABCD", and `isAccountId` refuses that prefix,
  // so a later load cannot take the entry for an account friend. Without a clock the time is 0.
  _friends.push_back({"code_" + code, name, code, _nowMs ? _nowMs() : 0, SocialFriendSource::relay});
  sortByName();
  persist();
  notifyListeners();
  return std::nullopt;
}

void FriendsRepository::removeLocalEntry(const std::string& id) {
  std::erase_if(_friends, [&](const FriendEntry& e) { return e.id == id; });
  persist();
  notifyListeners();
}

}  // namespace vorthune
