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

// Character commands (admin_character_commands.cpp).
SimEvents resetSkills(Context& c, HeadlessActor& admin);
SimEvents setRebirths(Context& c, HeadlessActor& admin);
SimEvents setLevel(Context& c, HeadlessActor& admin);
SimEvents levelUp(Context& c, HeadlessActor& admin);
SimEvents invisible(Context& c, HeadlessActor& admin);
SimEvents where(Context& c, HeadlessActor& admin);
SimEvents teleport(Context& c, HeadlessActor& admin);
SimEvents teleportTo(Context& c, HeadlessActor& admin);
// World commands (admin_world_commands.cpp).
// The lands /rain names, in its order.
inline constexpr const char* kRainLands[] = {"mainland", "hallowmere", "niflheim"};
SimEvents rain(Context& c, HeadlessActor& admin);
SimEvents time(Context& c, HeadlessActor& admin);
SimEvents monsterSpawn(Context& c, HeadlessActor& admin);
SimEvents unlockWarps(Context& c, HeadlessActor& admin);
// Item grants (admin_item_commands.cpp).
SimEvents itemGrant(Context& c, HeadlessActor& admin);
SimEvents forgeKit(Context& c, HeadlessActor& admin);

}  // namespace admin_command_detail
}  // namespace vorthune
