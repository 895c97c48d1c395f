#pragma once
// Admin slash commands typed into chat. The world step offers every chat line
// here first: an answer (events) means the line was a command; none means it
// is ordinary chat. The right to run a command is the typing actor's admin
// flag in this world's own record, never anything the client sends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/intent_social.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
class StepQuestRules;
using SimEvents = std::vector<SimEventPtr>;

struct AdminCommandAuthority {
  // The events of the command, or none when the text is no command here.
  static std::optional<SimEvents> tryApply(const ChatIntent& intent, HeadlessDungeonState& world,
                                           StepQuestRules* quests = nullptr);
  static bool isAdminCommand(std::string_view text);
  // "This server does not know <command>. It was sent as chat." for a command.
  static std::optional<std::string> unknownToServerNotice(std::string_view text);
  // None for an admin, else one "admin_only" refusal.
  static std::optional<SimEvents> rejectUnlessAdmin(const HeadlessActor& actor);
  static bool isClaimIsleCommand(std::string_view text);

  // The lower-cased first word of the trimmed text.
  static std::string commandName(std::string_view text);
  // The words after the command, case kept.
  static std::vector<std::string> arguments(std::string_view text);
  // The id of "<command> <positive integer>", else none.
  static std::optional<int64_t> idArgument(std::string_view text);
  // Typographic quotes as their ASCII forms.
  static std::string normalizeQuotes(std::string_view text);
  // "/setrebirths" COUNT or GRAND REBIRTHS as one count 0..1000, else none.
  static std::optional<int64_t> setRebirthsTarget(const std::vector<std::string>& args);
  // "night" 22, "day" 12, else a number in [0, 24); none otherwise.
  static std::optional<double> parseTimeHour(std::string_view word);
  // "HH:MM (phase)" of an in-world hour.
  static std::string clockLabel(double hour);
};

}  // namespace vorthune
