#pragma once
// The party list in the corner of the game screen and the three prompts that
// ask the player to answer another player: a party invite, an invite into a
// party member's activity and a friend's teleport.
#include <cstdint>
#include <functional>
#include <string>

#include "components/ui/social_intent_ports.h"
#include "platform/gfx/color.h"
#include "platform/ui/element.h"

namespace vorthune {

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
