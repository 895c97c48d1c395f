#pragma once
// The JSON form of intents. The acting actor never travels: the reader takes
// it from the caller (on a server, the connection's own actor).
#include <boost/json/fwd.hpp>
#include <string_view>

#include "core/codec/wire_error.h"
#include "sim/protocol/intent.h"

namespace vorthune {

// The intent's JSON object: "type" first, then its fields in wire order.
boost::json::object simIntentToJson(const SimIntent& intent);

// The intent that `o` describes, acting for `actorId`; nullptr when "type" is
// absent, null or names no intent. Throws codec::WireError for a field of the
// wrong JSON kind (a non-string "type" included).
SimIntentPtr simIntentFromJson(const boost::json::object& o, std::string_view actorId);

}  // namespace vorthune
