#pragma once
// What the admin command families share: the parsed command, the common
// answers and look-ups, and each family's handlers for the dispatch table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/admin/admin_command_authority.h"
#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;

namespace admin_command_detail {

struct Context {
  const ChatIntent& intent;
  HeadlessDungeonState& world;
  AdminCommandRules& rules;
  std::string command;
  std::vector<std::string> args;
};

bool isSpace(char c);

std::string lower(std::string_view s);

std::vector<std::string> words(std::string_view text);

// A decimal integer: an optional sign and digits, nothing else.
std::optional<int64_t> parseInt(std::string_view s);

std::string joined(const std::vector<std::string>& parts, size_t from, size_t to, std::string_view sep = " ");

SimEventPtr applied(const HeadlessActor& admin, std::string command, std::string message);

SimEvents reject(const std::string& actorId, std::string reason);

SimEvents answerThen(SimEventPtr answer, SimEvents after);

SimEvents thenAnswer(SimEvents before, SimEventPtr answer);

HeadlessActor* resolveActorByName(HeadlessDungeonState& world, std::string_view name);

// Common steps: the actor, then the right. None: go ahead with `admin`.
std::optional<SimEvents> gate(const Context& c, HeadlessActor*& admin);

std::string positionLabel(int64_t floorId, int64_t x, int64_t y);

int64_t tileOf(double world);

std::optional<std::pair<int64_t, int64_t>> adjacentWalkableTile(const HeadlessDungeonState& world,
                                                                const HeadlessActor& around,
                                                                const std::optional<std::string>& ignore);

std::string plural(int64_t n, const char* one, const char* many);

// One admin command: the parsed line and the admin who sent it, who holds
// the right; the answers and what the command changed come back as events.
using Command = SimEvents(Context& c, HeadlessActor& admin);

// Character commands (admin_character_commands.cpp).
Command resetSkills, setRebirths, setLevel, levelUp, invisible, where, teleport, teleportTo;
// World commands (admin_world_commands.cpp).
Command rain, time, monsterSpawn, unlockWarps;
// Item grants (admin_item_commands.cpp).
Command itemGrant, forgeKit;
// Story commands (admin_quest_commands.cpp).
Command questLine, questAdvance, questComplete;

}  // namespace admin_command_detail
}  // namespace vorthune
