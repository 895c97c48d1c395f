#pragma once
// The per-class table behind the event codec.
#include <boost/json/fwd.hpp>
#include <span>
#include <string_view>

#include "core/codec/json_text.h"
#include "sim/protocol/event.h"

namespace vorthune::event_wire {

struct EventCodec {
  SimEventKind kind;
  SimEventPtr (*read)(const boost::json::object& o);
  void (*write)(const SimEvent& event, boost::json::object& o);
  // The same keys as text, after "type"; null where the class needs a
  // document to write (its text is then the document's).
  void (*writeText)(const SimEvent& event, codec::ObjectText& w);
};

const EventCodec& codecFor(SimEventKind kind);
const EventCodec* codecFor(std::string_view wireType);

std::span<const EventCodec> presenceEventCodecs();
std::span<const EventCodec> instanceEventCodecs();
std::span<const EventCodec> combatEventCodecs();
std::span<const EventCodec> itemEventCodecs();
std::span<const EventCodec> economyEventCodecs();
std::span<const EventCodec> buildEventCodecs();
std::span<const EventCodec> questEventCodecs();
std::span<const EventCodec> socialEventCodecs();
std::span<const EventCodec> worldEventCodecs();

}  // namespace vorthune::event_wire
