#pragma once
// The party list in the corner of the game screen and the three prompts that
// ask the player to answer another player: a party invite, an invite into a
// party member's activity and a friend's teleport.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/gfx/color.h"
#include "platform/ui/element.h"

namespace vorthune {

// Where a remote member's figure stands (its floor and tile).
struct PartyMemberPose {
  int64_t floorId = 0, x = 0, y = 0;
};

struct PartyMemberStats {
  int64_t level = 1, hitPoints = 0, maxHitPoints = 1, shield = 0;
  bool operator==(const PartyMemberStats&) const = default;
};

// What the HUD reads of the world: a member's live numbers (the defaults
// for one out of view) and whether the hero casts friend healing.
struct PartyHudPorts {
  std::function<PartyMemberStats(const std::string& actorId)> stats;
  // Where a remote member's figure stands; none without one that has a
  // pose (the maps draw no dot for it).
  std::function<std::optional<PartyMemberPose>(const std::string& actorId)> pose;
  std::function<bool()> canPinFriendHeal;
};
PartyHudPorts& partyHudPorts();

enum class PartyHealthTone { empty, low, healthy };
// Grey at 0, red up to and including a quarter, green above it; a maximum
// below 1 counts as 1 and hit points are clamped to 0..max.
PartyHealthTone partyHealthTone(int64_t hitPoints, int64_t maxHitPoints);
engine::gfx::Color partyHealthColor(PartyHealthTone tone);

// A digest of every member's actor id, level, hit points, maximum and
// shield, in party order: the refresh rebuilds only when it changes, and
// taking it allocates nothing.
uint64_t partyStatsDigest();

// Nothing while the party has fewer than two members.
engine::ui::V partyHud();

// The shared two-button card over a dimmed screen.
engine::ui::V teleportPromptCard(const std::string& title, const std::string& message, const std::string& note,
                                 const std::string& confirmLabel, std::function<void()> decline,
                                 std::function<void()> confirm, const std::string& key);
engine::ui::V partyInviteOverlay();
engine::ui::V activitySummonOverlay();
engine::ui::V friendTeleportOverlay();

}  // namespace vorthune
