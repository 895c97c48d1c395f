/*
 * Converts intents to and from JSON by way of one registry of codecs, looked up by kind when
 * writing and by wire type when reading. The registry gathers the family tables on first use and
 * refuses to exist unless each kind has exactly one codec. Writing starts with "type" and hands
 * the remaining fields to the class's codec. Reading goes the other way: text is parsed, "type"
 * picks the codec, and that codec builds the intent for the caller's actor.
 */
#include "sim/protocol/sim_intent_wire.h"

#include <array>
#include <cstring>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <stdexcept>
#include <string>

#include "core/codec/parsed_text.h"
#include "sim/protocol/intents.h"
#include "sim/protocol/sim_intent_registry.h"

namespace vorthune {

// Each class carries the kind of its own line in the intent list.
#define VORTHUNE_INTENT_CHECK(Class, kind, wire) static_assert(Class::kKind == SimIntentKind::kind);
VORTHUNE_SIM_INTENTS(VORTHUNE_INTENT_CHECK)
#undef VORTHUNE_INTENT_CHECK
static_assert(kSimIntentKindCount == 125);

namespace intent_wire {
namespace {

// Codecs by wire type in an open-addressed table a quarter full: a decode
// finds its codec with one short hash and, as a rule, one comparison.
class TypeTable {
 public:
  // Takes the first free slot from the hash position on, wrapping at the end. The table keeps only
  // a view of the name, so its characters must outlive the table.
  void add(std::string_view type, const IntentCodec* c) {
    size_t i = hashOf(type) & kMask;
    while (_slots[i].codec) i = (i + 1) & kMask;
    _slots[i] = {type, c};
  }
  const IntentCodec* find(std::string_view type) const {
    for (size_t i = hashOf(type) & kMask;; i = (i + 1) & kMask) {
      const Slot& s = _slots[i];
      // Nothing is ever removed, so an empty slot proves the name absent. The loop relies on there
      // being empty slots to end.
      if (!s.codec) return nullptr;
      if (s.type == type) return s.codec;
    }
  }

 private:
  static constexpr size_t kSize = 512, kMask = kSize - 1;
  static_assert(kSimIntentKindCount * 4 <= kSize);
  // The first and last eight bytes and the length: two loads and a multiply
  // instead of a step per byte.
  static size_t hashOf(std::string_view t) {
    uint64_t a = 0, b = 0;
    const size_t n = t.size();
    // For names of 8 to 15 bytes the two loads overlap: "attack_entity" has 13, giving "attack_e"
    // and "k_entity". Shorter names are padded with zeros. Names that agree in both loads and in
    // length collide, and find tells them apart by comparing.
    if (n >= 8) {
      std::memcpy(&a, t.data(), 8);
      std::memcpy(&b, t.data() + n - 8, 8);
    } else if (n > 0) {
      std::memcpy(&a, t.data(), n);
    }
    const uint64_t h = (a ^ (b + n) * 0xC2B2AE3D27D4EB4FULL) * 0x9E3779B97F4A7C15ULL;
    // The mask keeps the low nine bits, so the high half is folded into them first.
    return static_cast<size_t>(h ^ (h >> 32));
  }
  struct Slot {
    std::string_view type;
    const IntentCodec* codec = nullptr;
  };
  std::array<Slot, kSize> _slots{};
};

struct Registry {
  std::array<const IntentCodec*, kSimIntentKindCount> byKind{};
  TypeTable byType;

  Registry() {
    for (auto family : {movementIntentCodecs(), combatIntentCodecs(), itemIntentCodecs(), shopIntentCodecs(),
                        tradeIntentCodecs(), questIntentCodecs(), socialIntentCodecs()}) {
      for (const IntentCodec& c : family) {
        auto& slot = byKind[static_cast<size_t>(c.kind)];
        if (slot) throw std::logic_error("intent kind registered twice: " + std::string(simIntentWireType(c.kind)));
        slot = &c;
        byType.add(simIntentWireType(c.kind), &c);
      }
    }
    // This check lets codecFor(kind) dereference its entry without a null test.
    for (size_t i = 0; i < byKind.size(); ++i) {
      if (!byKind[i]) {
        throw std::logic_error("intent kind without codec: " +
                               std::string(simIntentWireType(static_cast<SimIntentKind>(i))));
      }
    }
  }
};

const Registry& registry() {
  // Built once, on the first lookup. If the constructor throws, the next call tries again.
  static const Registry r;
  return r;
}

}  // namespace

const IntentCodec& codecFor(SimIntentKind kind) { return *registry().byKind[static_cast<size_t>(kind)]; }

const IntentCodec* codecFor(std::string_view wireType) {
  return registry().byType.find(wireType);
}

}  // namespace intent_wire

boost::json::object simIntentToJson(const SimIntent& intent) {
  boost::json::object o;
  o.reserve(8);
  o["type"] = intent.type();
  intent_wire::codecFor(intent.kind()).write(intent, o);
  return o;
}

SimIntentPtr simIntentFromJson(const boost::json::object& o, std::string_view actorId) {
  // Our own writers put "type" first.
  const boost::json::value* type =
      !o.empty() && o.begin()->key() == "type" ? &o.begin()->value() : o.if_contains("type");
  if (!type || type->is_null()) return nullptr;
  if (!type->is_string()) throw codec::WireError("type", "a string");
  const intent_wire::IntentCodec* c = intent_wire::codecFor(std::string_view(type->get_string()));
  // An unknown type ends here, before another field is looked at.
  return c ? c->read(o, actorId) : nullptr;
}

std::string simIntentToWireText(const SimIntent& intent) {
  const intent_wire::IntentCodec& c = intent_wire::codecFor(intent.kind());
  std::string out;
  codec::JsonText text(out);
  // Classes without a text writer go through the JSON object instead, with the same resulting
  // text.
  if (!c.writeText) {
    text.value(simIntentToJson(intent));
    return out;
  }
  out.reserve(128);
  text.raw('{');
  codec::ObjectText members(text);
  members.plainKey(",\"type\":").string(intent.type());
  c.writeText(intent, members);
  text.raw('}');
  return out;
}

SimIntentPtr simIntentFromWireText(std::string_view text, std::string_view actorId) {
  return codec::withParsedText(text, [&](const boost::json::value& v) -> SimIntentPtr {
    return v.is_object() ? simIntentFromJson(v.get_object(), actorId) : nullptr;
  });
}

}  // namespace vorthune
