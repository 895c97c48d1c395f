#pragma once
// The JSON form of intents. The acting actor never travels: the reader takes
// it from the caller (on a server, the connection's own actor).
#include <boost/json/fwd.hpp>
#include <string>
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

// The intent's object as JSON text, the same text as serializing
// simIntentToJson, written without building it.
std::string simIntentToWireText(const SimIntent& intent);

// The intent a text describes, read as simIntentFromJson reads the parsed
// object (the document lives in a reused arena); nullptr as there, and for
// text that is no object. Throws codec::WireError for text that is not JSON.
SimIntentPtr simIntentFromWireText(std::string_view text, std::string_view actorId);

}  // namespace vorthune
