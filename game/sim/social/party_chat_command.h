#pragma once
// The party commands a player types into chat: "/invite Name", "/kick
// Name", "/leave", "/accept", "/decline" ("/deny"), each also after "/party"
// or "/p". Command words match in any case; a name keeps its case.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

enum class PartyChatCommandKind : uint8_t { invite, leave, kick, accept, decline };

struct PartyChatCommand {
  PartyChatCommandKind kind = PartyChatCommandKind::invite;
  std::string name;  // invite and kick only
  bool operator==(const PartyChatCommand&) const = default;
};

// None for a line that is no party command (the chat then sends it on).
std::optional<PartyChatCommand> parsePartyChatCommand(std::string_view text);

}  // namespace vorthune
