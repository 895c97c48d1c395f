#pragma once
// The per-class table behind the intent codec and the actor stamping: one
// entry per intent kind, built from the family codec sources.
#include <boost/json/fwd.hpp>
#include <span>
#include <string_view>

#include "core/codec/json_text.h"
#include "sim/protocol/intent.h"

namespace vorthune::intent_wire {

struct IntentCodec {
  SimIntentKind kind;
  SimIntentPtr (*read)(const boost::json::object& o, std::string_view actorId);
  void (*write)(const SimIntent& intent, boost::json::object& o);
  SimIntentPtr (*withActor)(const SimIntentPtr& intent, std::string_view actorId);
  // The same keys as text, after "type"; null where the class needs a
  // document to write.
  void (*writeText)(const SimIntent& intent, codec::ObjectText& w);
};

// Entry of a kind; every kind has one.
const IntentCodec& codecFor(SimIntentKind kind);
// Entry of a wire type, or nullptr for a name that is no intent.
const IntentCodec* codecFor(std::string_view wireType);

// The entries of each family, defined next to their wire rules.
std::span<const IntentCodec> movementIntentCodecs();
std::span<const IntentCodec> combatIntentCodecs();
std::span<const IntentCodec> itemIntentCodecs();
std::span<const IntentCodec> shopIntentCodecs();
std::span<const IntentCodec> tradeIntentCodecs();
std::span<const IntentCodec> questIntentCodecs();
std::span<const IntentCodec> socialIntentCodecs();

}  // namespace vorthune::intent_wire
