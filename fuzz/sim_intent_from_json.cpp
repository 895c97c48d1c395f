// Any text a connection sends as an intent: decoding either gives an intent,
// gives nothing or fails with a wire error; a decoded intent writes valid JSON
// that reads back to the same object.
#include <boost/json.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/protocol/intent_policy.h"
#include "sim/protocol/sim_intent_actor.h"
#include "sim/protocol/sim_intent_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec);
  if (ec || !v.is_object()) return 0;
  vorthune::SimIntentPtr intent;
  try {
    intent = vorthune::simIntentFromJson(v.as_object(), "conn-1");
  } catch (const vorthune::codec::WireError&) {
    return 0;
  }
  if (!intent) return 0;
  const boost::json::object written = vorthune::simIntentToJson(*intent);
  const std::string text = boost::json::serialize(written);
  // What the writer produced must be valid JSON (no NaN or infinity) ...
  boost::json::parse(text, ec);
  if (ec) std::abort();
  // ... that reads back as the same kind, and after one more trip settles
  // (a guild request id cut inside white space is trimmed once more). Objects
  // are compared rather than text, whose number parsing may move a huge real
  // by one unit in the last place.
  vorthune::SimIntentPtr back = vorthune::simIntentFromJson(written, "conn-1");
  if (!back || back->kind() != intent->kind()) std::abort();
  const boost::json::object settled = vorthune::simIntentToJson(*back);
  vorthune::SimIntentPtr again = vorthune::simIntentFromJson(settled, "conn-1");
  if (!again || vorthune::simIntentToJson(*again) != settled) std::abort();
  vorthune::sanitizeClientCombatIntent(intent);
  vorthune::simIntentWithActorId(intent, "other");
  return 0;
}
