/*
 * Answers guild questions without keeping anything between calls: whether a typed name or tag is
 * acceptable and in what spelling, what a role may do, what a slot costs and which week a time
 * falls in. Names and tags take the same path: trim, check the shape, then ask the shared content
 * filter. A refusal is an empty optional or false and carries no reason.
 */
#include "sim/social/guild_rules.h"

#include "core/codec/wire_text.h"
#include "sim/social/content_filter.h"

namespace vorthune {

std::optional<std::string> GuildRules::canonicalName(std::string_view typed) {
  const std::string_view name = codec::trimWhiteSpace(typed);
  if (name.find("  ") != std::string_view::npos) return std::nullopt;
  if (name.size() < 3 || name.size() > 20) return std::nullopt;  // ASCII only below: bytes are units
  // The ends are trimmed and double spaces already refused, so each space starts exactly one new
  // word: "Iron Wolf Pack" counts 3.
  int words = 1;
  for (char c : name) {
    if (c == ' ') {
      ++words;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      return std::nullopt;
    }
  }
  if (words > 4) return std::nullopt;
  if (!ContentFilter::shared().nameAllowed(name)) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> GuildRules::canonicalTag(std::string_view typed) {
  std::string tag(codec::trimWhiteSpace(typed));
  for (char& c : tag)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (tag.size() < 2 || tag.size() > 4) return std::nullopt;
  for (char c : tag) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  if (!ContentFilter::shared().nameAllowed(tag)) return std::nullopt;
  return tag;
}

int GuildRules::rank(GuildRole role) {
  switch (role) {
    case GuildRole::leader: return 3;
    case GuildRole::officer: return 2;
    case GuildRole::member: return 1;
  }
  return 1;
}

bool GuildRules::canInvite(GuildRole role) { return role == GuildRole::leader || role == GuildRole::officer; }

// Equal ranks do not pass: an officer (2) can remove a member (1), but not another officer or the
// leader (3).
bool GuildRules::canKick(GuildRole actor, GuildRole target) {
  return actor != GuildRole::member && rank(target) < rank(actor);
}

// The price follows the slot being bought, not those owned: with 10 slots now, slot 11 costs
// 10'000'000.
std::optional<int64_t> GuildRules::nextSlotCost(int64_t slotsNow) {
  if (slotsNow >= kMaxSlots) return std::nullopt;
  const int64_t next = slotsNow + 1;
  if (next <= 2) return 0;
  if (next <= 10) return 2'000'000;
  if (next <= 20) return 10'000'000;
  return 50'000'000;
}

int64_t GuildIsleRules::weekOf(int64_t utcMicros) {
  constexpr int64_t kWeekMicros = 604'800'000'000;
  constexpr int64_t kFirstMondayMicros = 4LL * 86'400'000'000;  // 1970-01-05 00:00 UTC
  return (utcMicros - kFirstMondayMicros) / kWeekMicros;  // truncated toward zero
}

bool GuildIsleRules::mayEnter(const std::optional<std::string>& guildId,
                              const std::optional<std::string>& holderGuildId) {
  return guildId && holderGuildId && *guildId == *holderGuildId;
}

}  // namespace vorthune
