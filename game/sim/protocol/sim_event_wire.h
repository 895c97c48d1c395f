#pragma once
// The JSON form of events, alone and in batches.
#include <boost/json/fwd.hpp>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/wire_error.h"
#include "sim/protocol/event.h"

namespace vorthune {

// The event's JSON object: "type" first, then its keys.
boost::json::object simEventToJson(const SimEvent& event);

// The event `o` describes, or nullptr for an absent, null or unknown "type"
// or an event its own reading refuses. Throws codec::WireError for a value of
// the wrong JSON kind.
SimEventPtr simEventFromJson(const boost::json::object& o);

// Called for a batch item whose reading failed; the item is skipped.
using SimEventReadFailure = std::function<void(size_t index, const codec::WireError& error)>;

// The events of a batch in order. Non-objects and unknown types are skipped.
// An event with a mistyped value is skipped too and reported to `onFailure`
// (by default as a diagnostic line on standard error): one bad event must not
// cost the others.
std::vector<SimEventPtr> simEventsFromWire(const boost::json::value* batch,
                                           const SimEventReadFailure& onFailure = {});

// The batch as JSON text: the same text as serializing the array of the
// events' objects, written without building them. Null entries are skipped.
std::string simEventsToWireText(const std::vector<SimEventPtr>& events);
// One event's object as text, appended to `out`.
void appendSimEventWireText(const SimEvent& event, std::string& out);

// The events of a batch's text, read as simEventsFromWire reads the parsed
// batch; the document lives in a reused arena. Throws codec::WireError for
// text that is not JSON.
std::vector<SimEventPtr> simEventsFromWireText(std::string_view text, const SimEventReadFailure& onFailure = {});

// The lenient integer list: a non-list gives the empty list; numbers are
// truncated, other items skipped.
std::vector<int64_t> simIntList(const boost::json::value* v);

}  // namespace vorthune
