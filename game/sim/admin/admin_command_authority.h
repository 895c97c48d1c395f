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

// The command families whose rules are built elsewhere (quests, Zorer
// Iziru, the arena, forge skins and patterns, wand infusion). Each call runs
// after the command name, the actor and the admin right were checked; the
// neutral answer is none, which the authority turns into the refusal
// "admin_command_unavailable" (the command is known, its rules are not here).
class AdminCommandRules {
 public:
  virtual ~AdminCommandRules() = default;
  // "/nightreign", "/skins", "/rites", "/questline", "/questadvance",
  // "/questcomplete", "/arenaclear", "/activityclear".
  virtual std::optional<SimEvents> apply(const std::string& /*command*/, const ChatIntent&, HeadlessActor& /*admin*/,
                                         HeadlessDungeonState&) {
    return std::nullopt;
  }
  // Whether the class rolls its element on creation (elemental wands), and
  // the element a grant gets. Neutral: a wand with no catalogue element
  // rolls; the requested element, else the catalogue's.
  virtual bool rollsElementOnCreate(int64_t classId) const;
  virtual std::optional<std::string> resolveElement(int64_t classId, const std::optional<std::string>& requested) const;
  virtual bool isUniqueClass(int64_t classId) const;
  // The rune item classes of the forge kit's "runes" group.
  virtual std::vector<int64_t> runeClassIds() const { return {}; }
  static AdminCommandRules& neutral();
};

struct AdminCommandAuthority {
  // The events of the command, or none when the text is no command here.
  static std::optional<SimEvents> tryApply(const ChatIntent& intent, HeadlessDungeonState& world,
                                           StepQuestRules* quests = nullptr, AdminCommandRules* rules = nullptr);
  static bool isAdminCommand(std::string_view text);
  // "This server does not know <command>. It was sent as chat." for a command.
  static std::optional<std::string> unknownToServerNotice(std::string_view text);
  // None for an admin, else one "admin_only" refusal.
  static std::optional<SimEvents> rejectUnlessAdmin(const HeadlessActor& actor);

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
  // "vyre"/"vyrewatch"/"mainland", "hallowmere", "all"; none otherwise.
  static std::optional<std::vector<std::string>> parseRainLands(std::string_view word);
  // Item class ids named so (quotes normalised, case ignored), sorted; in-use
  // entries win over unused ones.
  static std::vector<int64_t> itemIdsNamed(std::string_view name);
  // The forge kit groups, filtered to catalogue ids.
  static std::vector<std::pair<std::string, std::vector<int64_t>>> forgeKitGroups(
      const AdminCommandRules& rules = AdminCommandRules::neutral());
  static std::string forgeKitUsage();

  struct ItemRequest {
    int64_t classId = 0;
    std::optional<std::string> name;
    int64_t amount = 1;
    std::optional<std::string> element;
    bool operator==(const ItemRequest&) const = default;
  };
  static std::optional<ItemRequest> parseItemRequest(std::string_view text);
  // The "/commands" answer lines, "Admin commands:" first.
  static const std::vector<std::string>& commandListLines();
};

// The English system line a client shows for a refused chat line or chat
// command, by reason code (chat, bot, arena and admin refusals); "empty"
// shows nothing, an unknown code "Chat was not delivered.". Shown lines are
// translated like every system line.
std::optional<std::string> chatRejectionLine(std::string_view reason);

}  // namespace vorthune
