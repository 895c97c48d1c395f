#pragma once
// The guild decisions a client makes before it asks the world server: the
// canonical name and tag, what a role may do, the price of the next member
// slot, and the weeks of the Crown Isle auction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/protocol/intent_records.h"

namespace vorthune {

struct GuildRules {
  static constexpr int64_t kFoundingPrice = 5'000'000;
  static constexpr int64_t kStartingSlots = 2;
  static constexpr int64_t kMaxSlots = 50;
  // 3 to 20 letters and single spaces, at most four words; case kept.
  static std::optional<std::string> canonicalName(std::string_view typed);
  // 2 to 4 capitals or digits, upper-cased.
  static std::optional<std::string> canonicalTag(std::string_view typed);
  static bool canInvite(GuildRole role);
  // Only a higher rank, and never a plain member.
  static bool canKick(GuildRole actor, GuildRole target);
  // The gold of the next slot; none at 50 slots or more.
  static std::optional<int64_t> nextSlotCost(int64_t slotsNow);
  static int rank(GuildRole role);
};

struct GuildIsleRules {
  static constexpr int64_t kMinBid = 100'000;
  // Weeks begin on Mondays 00:00 UTC; week 0 began on 5 January 1970.
  static int64_t weekOf(int64_t utcMicros);
  static bool mayEnter(const std::optional<std::string>& guildId, const std::optional<std::string>& holderGuildId);
};

}  // namespace vorthune
