/*
 * Loads the stored relay host once the preferences arrive and then tells the listeners, whether or
 * not anything was found. Without a stored value `relayHost` keeps its default.
 */
#include "net/client/net_session.h"

#include "core/ascii_text.h"
#include "net/client/relay_client.h"

namespace vorthune {

namespace {

bool isBlank(const std::optional<std::string>& s) { return !s || ascii_text::trimBlanks(*s).empty(); }

}  // namespace

NetSession::NetSession(engine::Future<engine::Preferences*> prefs) { relayUrlReady = _loadRelayHost(prefs); }

engine::Future<void> NetSession::_loadRelayHost(engine::Future<engine::Preferences*> prefsReady) {
  engine::Preferences* prefs = co_await prefsReady;
  if (prefs) {
    // The new key wins; the old one is read only while the new one is missing or blank, and what
    // it holds is parsed before it is stored.
    std::optional<std::string> value = prefs->getString(kRelayHostKey);
    if (isBlank(value)) {
      value = prefs->getString(kLegacyRelayUrlKey);
      if (!isBlank(value)) {
        value = parseRelayHost(*value);
        // Moved once: the next start reads the new key only.
        co_await prefs->setString(kRelayHostKey, *value);
      }
    }
    if (!isBlank(value)) relayHost = parseRelayHost(*value);
  }
  notifyListeners();
}

engine::Future<void> NetSession::leave() {
  notifyListeners();
  return engine::Future<void>::value();
}

NetSession& netSession() {
  static NetSession session(engine::Preferences::getInstance());
  return session;
}

}  // namespace vorthune
