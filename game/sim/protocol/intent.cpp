/*
 * Looks up wire names in a table expanded from the same macro list as the enum, so index and kind
 * stay in step.
 */
#include "sim/protocol/intent.h"

#include <array>

namespace vorthune {
namespace {
constexpr std::array<std::string_view, kSimIntentKindCount> kIntentWireTypes = {
#define VORTHUNE_INTENT_WIRE(Class, kind, wire) wire,
    VORTHUNE_SIM_INTENTS(VORTHUNE_INTENT_WIRE)
#undef VORTHUNE_INTENT_WIRE
};
}  // namespace

std::string_view simIntentWireType(SimIntentKind kind) {
  const auto i = static_cast<size_t>(kind);
  // A value outside the enum gives an empty view.
  return i < kIntentWireTypes.size() ? kIntentWireTypes[i] : std::string_view();
}

}  // namespace vorthune
