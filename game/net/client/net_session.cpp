#include "net/client/net_session.h"

#include <stdexcept>

#include "core/ascii_text.h"
#include "core/json.h"
#include "net/client/relay_client.h"

namespace vorthune {

namespace {

// Strict about shape: a key of another type fails the read.
template <class T, class Read>
void readKey(const boost::json::object& o, const char* key, T& out, Read read) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return;
  std::optional<T> got = read(*v);
  if (!got) throw std::invalid_argument(std::string("chat line \"") + key + "\" has the wrong type");
  out = std::move(*got);
}

std::optional<std::string> textOf(const boost::json::value& v) {
  if (!v.is_string()) return std::nullopt;
  return std::string(v.as_string());
}

bool isBlank(const std::optional<std::string>& s) { return !s || ascii_text::trimBlanks(*s).empty(); }

}  // namespace

NetChat NetChat::fromJson(const boost::json::object& o) {
  NetChat c;
  readKey(o, "channel", c.channel, textOf);
  readKey(o, "text", c.text, textOf);
  readKey(o, "fromName", c.fromName, textOf);
  readKey(o, "floorId", c.floorId, [](const boost::json::value& v) {
    return v.is_number() ? json::asInt(&v) : std::nullopt;
  });
  auto real = [](const boost::json::value& v) { return v.is_number() ? json::asDouble(&v) : std::nullopt; };
  readKey(o, "x", c.x, real);
  readKey(o, "y", c.y, real);
  auto optionalText = [](const boost::json::value& v) -> std::optional<std::optional<std::string>> {
    if (!v.is_string()) return std::nullopt;
    return std::optional<std::string>(std::string(v.as_string()));
  };
  readKey(o, "toPeerId", c.toPeerId, optionalText);
  readKey(o, "toName", c.toName, optionalText);
  readKey(o, "entityBubbleKey", c.entityBubbleKey, optionalText);
  return c;
}

boost::json::object NetChat::toJson() const {
  boost::json::object o{{"channel", channel}, {"text", text}, {"fromName", fromName},
                        {"floorId", floorId}, {"x", json::number(x)}, {"y", json::number(y)}};
  if (toPeerId) o["toPeerId"] = *toPeerId;
  if (toName) o["toName"] = *toName;
  if (entityBubbleKey) o["entityBubbleKey"] = *entityBubbleKey;
  return o;
}

NetSession::NetSession(engine::Future<engine::Preferences*> prefs) { relayUrlReady = _loadRelayHost(prefs); }

engine::Future<void> NetSession::_loadRelayHost(engine::Future<engine::Preferences*> prefsReady) {
  engine::Preferences* prefs = co_await prefsReady;
  if (prefs) {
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

bool NetSession::isSimAuthority() const {
  if (simSessionConnectedOrActive && simSessionConnectedOrActive()) return false;
  return !(serverPlayCharacter && serverPlayCharacter());
}

engine::Future<void> NetSession::leave() {
  mode = SessionMode::offline;
  notifyListeners();
  return engine::Future<void>::value();
}

NetSession& netSession() {
  static NetSession session(engine::Preferences::getInstance());
  return session;
}

}  // namespace vorthune
