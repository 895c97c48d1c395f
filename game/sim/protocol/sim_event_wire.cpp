/*
 * Turns events into JSON objects or text and back, alone or in batches. Each direction looks up a
 * codec in one registry, by kind when writing and by the "type" string when reading, and the codec
 * handles the remaining keys. The registry is built on first use from the tables of the event
 * families and refuses to exist with a kind missing or doubled. Batch reading goes through the
 * single-event reader and drops items that fail, while batch writing appends straight to one
 * string.
 */
#include "sim/protocol/sim_event_wire.h"

#include <array>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/codec/parsed_text.h"
#include "core/json.h"
#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_registry.h"

namespace vorthune {

// Stops the build if a row of the event table pairs a class with a kind other than the class's own
// kKind.
#define VORTHUNE_EVENT_CHECK(Class, kind, wire, audience) static_assert(Class::kKind == SimEventKind::kind);
VORTHUNE_SIM_EVENTS(VORTHUNE_EVENT_CHECK)
#undef VORTHUNE_EVENT_CHECK

namespace {
// Indexed by the kind's numeric value, so the table's rows must stand in enumerator order. The
// same holds for kAudiences.
constexpr std::array<std::string_view, kSimEventKindCount> kEventWireTypes = {
#define VORTHUNE_EVENT_WIRE(Class, kind, wire, audience) wire,
    VORTHUNE_SIM_EVENTS(VORTHUNE_EVENT_WIRE)
#undef VORTHUNE_EVENT_WIRE
};
constexpr std::array<SimEventAudience, kSimEventKindCount> kAudiences = {
#define VORTHUNE_EVENT_AUDIENCE(Class, kind, wire, audience) SimEventAudience::audience,
    VORTHUNE_SIM_EVENTS(VORTHUNE_EVENT_AUDIENCE)
#undef VORTHUNE_EVENT_AUDIENCE
};
}  // namespace

std::string_view simEventWireType(SimEventKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < kEventWireTypes.size() ? kEventWireTypes[i] : std::string_view();
}

SimEventAudience simEventAudience(SimEventKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < kAudiences.size() ? kAudiences[i] : SimEventAudience::all;
}

namespace event_wire {
namespace {

// Holds pointers into the families' codec arrays and views of the wire names above; neither is
// copied, so both must have static storage.
struct Registry {
  std::array<const EventCodec*, kSimEventKindCount> byKind{};
  std::unordered_map<std::string_view, const EventCodec*> byType;

  Registry() {
    for (auto family : {presenceEventCodecs(), instanceEventCodecs(), combatEventCodecs(), itemEventCodecs(),
                        economyEventCodecs(), buildEventCodecs(), questEventCodecs(), socialEventCodecs(),
                        worldEventCodecs()}) {
      for (const EventCodec& c : family) {
        auto& slot = byKind[static_cast<size_t>(c.kind)];
        if (slot) throw std::logic_error("event kind registered twice: " + std::string(simEventWireType(c.kind)));
        slot = &c;
        byType.emplace(simEventWireType(c.kind), &c);
      }
    }
    // With every slot proven filled here, codecFor(kind) can dereference its entry without a null
    // check.
    for (size_t i = 0; i < byKind.size(); ++i) {
      if (!byKind[i]) {
        throw std::logic_error("event kind without codec: " +
                               std::string(simEventWireType(static_cast<SimEventKind>(i))));
      }
    }
  }
};

const Registry& registry() {
  static const Registry r;
  return r;
}

}  // namespace

// The kind must be a declared one, as the index is not checked.
const EventCodec& codecFor(SimEventKind kind) { return *registry().byKind[static_cast<size_t>(kind)]; }

const EventCodec* codecFor(std::string_view wireType) {
  const auto& m = registry().byType;
  auto it = m.find(wireType);
  return it == m.end() ? nullptr : it->second;
}

}  // namespace event_wire

boost::json::object simEventToJson(const SimEvent& event) {
  boost::json::object o;
  o.reserve(8);
  o["type"] = event.type();
  event_wire::codecFor(event.kind()).write(event, o);
  return o;
}

SimEventPtr simEventFromJson(const boost::json::object& o) {
  // Our own writers put "type" first.
  const boost::json::value* type =
      !o.empty() && o.begin()->key() == "type" ? &o.begin()->value() : o.if_contains("type");
  if (!type || type->is_null()) return nullptr;
  if (!type->is_string()) throw codec::WireError("type", "a string");
  const event_wire::EventCodec* c = event_wire::codecFor(std::string_view(type->get_string()));
  // An unknown type gives nullptr, not an error, so a batch containing one can still be read.
  return c ? c->read(o) : nullptr;
}

std::vector<SimEventPtr> simEventsFromWire(const boost::json::value* batch, const SimEventReadFailure& onFailure) {
  std::vector<SimEventPtr> out;
  if (!batch || !batch->is_array()) return out;
  const boost::json::array& items = batch->get_array();
  out.reserve(items.size());
  // The index given to onFailure is the position in the incoming array, not in the result: if item
  // 1 of 3 fails, 1 is reported and two events are returned.
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_object()) continue;
    try {
      if (SimEventPtr e = simEventFromJson(items[i].get_object())) out.push_back(std::move(e));
    } catch (const codec::WireError& error) {
      if (onFailure) onFailure(i, error);
      else std::cerr << "sim events: skipped event " << i << ": " << error.what() << '\n';
    }
  }
  return out;
}

void appendSimEventWireText(const SimEvent& event, std::string& out) {
  const event_wire::EventCodec& c = event_wire::codecFor(event.kind());
  codec::JsonText text(out);
  // Classes without a text writer take the slower way through a JSON object, which yields the
  // whole event including "type", hence the early return.
  if (!c.writeText) {
    text.value(simEventToJson(event));
    return;
  }
  text.raw('{');
  codec::ObjectText members(text);
  members.plainKey(",\"type\":").string(event.type());
  c.writeText(event, members);
  text.raw('}');
}

std::string simEventsToWireText(const std::vector<SimEventPtr>& events) {
  std::string out;
  out.reserve(events.size() * 128 + 2);
  out.push_back('[');
  bool first = true;
  for (const SimEventPtr& e : events) {
    if (!e) continue;
    // The comma depends on what has been written, not on the position, so {null, A, null, B} gives
    // [A,B].
    if (!first) out.push_back(',');
    first = false;
    appendSimEventWireText(*e, out);
  }
  out.push_back(']');
  return out;
}

std::vector<SimEventPtr> simEventsFromWireText(std::string_view text, const SimEventReadFailure& onFailure) {
  // The parsed document is only available inside the callback, so the events are built there.
  return codec::withParsedText(text, [&](const boost::json::value& v) { return simEventsFromWire(&v, onFailure); });
}

std::vector<int64_t> simIntList(const boost::json::value* v) {
  std::vector<int64_t> out;
  if (!v || !v->is_array()) return out;
  for (const boost::json::value& e : v->get_array()) {
    // Checked before the conversion so that a string such as "5" is skipped and not considered as
    // a number.
    if (!e.is_number()) continue;
    if (auto n = json::asInt(&e)) out.push_back(*n);
  }
  return out;
}

}  // namespace vorthune
