#include "sim/social/party_chat_command.h"

#include <cctype>
#include <vector>

#include "core/codec/wire_text.h"
#include "sim/social/chat_text.h"

namespace vorthune {

namespace {

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i) out.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::optional<PartyChatCommand> parsePartyChatCommand(std::string_view text) {
  std::string_view line = codec::trimWhiteSpace(text);
  if (line.empty() || line.front() != '/') return std::nullopt;
  std::vector<std::string> pieces = words(line.substr(1));
  if (pieces.empty()) return std::nullopt;
  std::string command = chat_text::lowerAscii(pieces.front());
  size_t firstArg = 1;
  if (command == "party" || command == "p") {
    if (pieces.size() < 2) return std::nullopt;
    command = chat_text::lowerAscii(pieces[1]);
    firstArg = 2;
  }
  std::string name;
  for (size_t i = firstArg; i < pieces.size(); ++i) name += (name.empty() ? "" : " ") + pieces[i];
  if (command == "invite" || command == "kick") {
    if (name.empty()) return std::nullopt;
    return PartyChatCommand{command == "invite" ? PartyChatCommandKind::invite : PartyChatCommandKind::kick, name};
  }
  if (command == "leave") return PartyChatCommand{PartyChatCommandKind::leave, ""};
  if (command == "accept") return PartyChatCommand{PartyChatCommandKind::accept, ""};
  if (command == "decline" || command == "deny") return PartyChatCommand{PartyChatCommandKind::decline, ""};
  return std::nullopt;
}

}  // namespace vorthune
