#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

// The actor under which the program's own player acts in the simulation that
// runs inside the program.
inline constexpr std::string_view kLocalActorId = "local";

// The actor id under which the client submits an intent: the given one when
// set and not empty, else "local".
std::string submitIntentActorId(const std::optional<std::string>& actorId);

}  // namespace vorthune
