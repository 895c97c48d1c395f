/*
 * Turns one chat line into a party command, or into nothing when the line is no such command or
 * lacks a needed part.
 */
#include "sim/social/party_chat_command.h"

#include <cctype>
#include <vector>

#include "core/codec/wire_text.h"
#include "sim/social/chat_text.h"

namespace vorthune {

namespace {

}  // namespace

std::optional<PartyChatCommand> parsePartyChatCommand(std::string_view text) {
  std::string_view line = codec::trimWhiteSpace(text);
  if (line.empty() || line.front() != '/') return std::nullopt;
  const std::vector<std::string_view> pieces = chat_text::words(line.substr(1));
  if (pieces.empty()) return std::nullopt;
  std::string command = chat_text::lowerAscii(pieces.front());
  size_t firstArg = 1;
  // After the prefix the command word is the second piece: "/p Kick Bob" gives kick with the name
  // Bob, while "/party" alone gives nothing.
  if (command == "party" || command == "p") {
    if (pieces.size() < 2) return std::nullopt;
    command = chat_text::lowerAscii(pieces[1]);
    firstArg = 2;
  }
  std::string name;
  for (size_t i = firstArg; i < pieces.size(); ++i) {
    // Pieces are joined by one space, so a name may hold several words.
    if (!name.empty()) name += ' ';
    name += pieces[i];
  }
  if (command == "invite" || command == "kick") {
    if (name.empty()) return std::nullopt;
    return PartyChatCommand{command == "invite" ? PartyChatCommandKind::invite : PartyChatCommandKind::kick, name};
  }
  // Further words are ignored from here on: "/leave now" still leaves.
  if (command == "leave") return PartyChatCommand{PartyChatCommandKind::leave, ""};
  if (command == "accept") return PartyChatCommand{PartyChatCommandKind::accept, ""};
  if (command == "decline" || command == "deny") return PartyChatCommand{PartyChatCommandKind::decline, ""};
  return std::nullopt;
}

}  // namespace vorthune
