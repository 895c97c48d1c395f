#pragma once
// The chat lines that spawn and remove bots ("/spawn tank 70 100 4",
// "/despawn"), read the same by the client's chat input and by tests, and the
// resolution of the summon names a necromancer bot is given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

enum class VirtualPlayerChatKind { usage, spawn, despawn };

struct VirtualPlayerChatCommand {
  VirtualPlayerChatKind kind = VirtualPlayerChatKind::usage;
  std::optional<std::string> classId;
  std::optional<int64_t> level;
  std::optional<int64_t> weaponProficiency;
  std::optional<int64_t> equipmentGroup;
  std::optional<int64_t> summonCreatureId;
  std::optional<std::string> message;
  friend bool operator==(const VirtualPlayerChatCommand&, const VirtualPlayerChatCommand&) = default;
};

inline constexpr std::string_view kVirtualPlayerUsage =
    "Usage: /spawn <class> <level> <proficiency> <gearGroup>  e.g. /spawn tank 70 100 4   |   /spawn necro 70 100 4 "
    "goblin";

// None: the line is no bot command (the caller tries its other commands).
std::optional<VirtualPlayerChatCommand> parseVirtualPlayerChatCommand(std::string_view line);
// A creature id, or a creature's name as players type it ("goblin",
// "infected mouse"); none when the creature catalogue knows no such creature.
std::optional<int64_t> resolveSummonCreatureId(std::string_view text);
// A chat word as a whole integer: optional sign, "0x" for hexadecimal; none
// when it is not one or does not fit.
std::optional<int64_t> parseChatInteger(std::string_view word);

}  // namespace vorthune
