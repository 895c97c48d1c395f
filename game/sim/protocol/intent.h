#pragma once
// The intent family: one request of a player, a bot or the client to the
// simulation. Intents are small immutable values shared as
// std::shared_ptr<const T>; the kind tag gives fast dispatch without RTTI.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim/protocol/intent_kinds.h"

namespace vorthune {

enum class SimIntentKind : uint8_t {
#define VORTHUNE_INTENT_KIND(Class, kind, wire) kind,
  VORTHUNE_SIM_INTENTS(VORTHUNE_INTENT_KIND)
#undef VORTHUNE_INTENT_KIND
};

inline constexpr size_t kSimIntentKindCount = 0
#define VORTHUNE_INTENT_COUNT(Class, kind, wire) +1
    VORTHUNE_SIM_INTENTS(VORTHUNE_INTENT_COUNT)
#undef VORTHUNE_INTENT_COUNT
    ;

// The wire "type" of a kind.
std::string_view simIntentWireType(SimIntentKind kind);

class SimIntent {
 public:
  SimIntentKind kind() const { return _kind; }
  std::string_view type() const { return simIntentWireType(_kind); }
  bool operator==(const SimIntent&) const = default;

 protected:
  constexpr explicit SimIntent(SimIntentKind kind) : _kind(kind) {}

 private:
  SimIntentKind _kind;
};

using SimIntentPtr = std::shared_ptr<const SimIntent>;

// Field-wise equality of a concrete intent.
#define VORTHUNE_EQ(T) bool operator==(const T&) const = default

// Base of a concrete intent without an intermediate base: it fixes the kind,
// so the concrete class stays an aggregate (designated initialisers work).
template <SimIntentKind K>
struct SimIntentOf : SimIntent {
  static constexpr SimIntentKind kKind = K;
  constexpr SimIntentOf() : SimIntent(K) {}
  bool operator==(const SimIntentOf&) const = default;
};

// The four intermediate bases and their shared fields.
struct GuildIntent : SimIntent {
  std::string actorId;
  std::string requestId;
  bool operator==(const GuildIntent&) const = default;

 protected:
  GuildIntent(SimIntentKind k, std::string actor, std::string request)
      : SimIntent(k), actorId(std::move(actor)), requestId(std::move(request)) {}
};

struct MarketplaceIntent : SimIntent {
  std::string actorId;
  std::string requestId;
  bool operator==(const MarketplaceIntent&) const = default;

 protected:
  MarketplaceIntent(SimIntentKind k, std::string actor, std::string request)
      : SimIntent(k), actorId(std::move(actor)), requestId(std::move(request)) {}
};

struct TradeIntent : SimIntent {
  std::string actorId;
  std::string requestId;
  bool operator==(const TradeIntent&) const = default;

 protected:
  TradeIntent(SimIntentKind k, std::string actor, std::string request)
      : SimIntent(k), actorId(std::move(actor)), requestId(std::move(request)) {}
};

struct StashIntent : SimIntent {
  std::string actorId;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  std::string requestId;
  bool operator==(const StashIntent&) const = default;

 protected:
  StashIntent(SimIntentKind k, std::string actor, int64_t floor, int64_t x, int64_t y, std::string request)
      : SimIntent(k), actorId(std::move(actor)), floorId(floor), tileX(x), tileY(y), requestId(std::move(request)) {}
};

// Kind-fixing adapters of the bases: `Derived{{actor, requestId}, own fields...}`.
template <SimIntentKind K>
struct GuildIntentOf : GuildIntent {
  static constexpr SimIntentKind kKind = K;
  GuildIntentOf(std::string actor = {}, std::string request = {})
      : GuildIntent(K, std::move(actor), std::move(request)) {}
  bool operator==(const GuildIntentOf&) const = default;
};
template <SimIntentKind K>
struct MarketplaceIntentOf : MarketplaceIntent {
  static constexpr SimIntentKind kKind = K;
  MarketplaceIntentOf(std::string actor = {}, std::string request = {})
      : MarketplaceIntent(K, std::move(actor), std::move(request)) {}
  bool operator==(const MarketplaceIntentOf&) const = default;
};
template <SimIntentKind K>
struct TradeIntentOf : TradeIntent {
  static constexpr SimIntentKind kKind = K;
  TradeIntentOf(std::string actor = {}, std::string request = {})
      : TradeIntent(K, std::move(actor), std::move(request)) {}
  bool operator==(const TradeIntentOf&) const = default;
};
template <SimIntentKind K>
struct StashIntentOf : StashIntent {
  static constexpr SimIntentKind kKind = K;
  StashIntentOf(std::string actor = {}, int64_t floor = 0, int64_t x = 0, int64_t y = 0, std::string request = {})
      : StashIntent(K, std::move(actor), floor, x, y, std::move(request)) {}
  bool operator==(const StashIntentOf&) const = default;
};

// The concrete intent behind a base reference, or nullptr for another kind.
template <class T>
const T* intentAs(const SimIntent& i) {
  return i.kind() == T::kKind ? static_cast<const T*>(&i) : nullptr;
}
template <class T>
std::shared_ptr<const T> intentAs(const SimIntentPtr& i) {
  return i && i->kind() == T::kKind ? std::static_pointer_cast<const T>(i) : nullptr;
}

template <class T>
std::shared_ptr<const T> makeIntent(T value) {
  return std::make_shared<const T>(std::move(value));
}

}  // namespace vorthune
