/*
 * Gives the social tabs one look by wrapping the general UI kit in small inline builders with
 * fixed colors and sizes. The text builders get their style through socialTabStyle, so a change
 * there reaches lines and headings alike. The remaining helpers turn guild data and text templates
 * into plain strings and hold no state.
 */
#pragma once
// The social card's tab pieces shared by its pages (friends and guild in
// social_tabs.cpp, leaderboard and events in social_tabs_board_events.cpp):
// palette, text lines, headings, columns, buttons and small labels.
#include <functional>
#include <string>
#include <vector>

#include "audio/game_sfx.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "sim/social/guild_rules.h"

namespace vorthune::social_tab_parts {

using namespace engine::ui;
using engine::gfx::Color;
using engine::gfx::TextStyle;

constexpr Color kTabGold{0xFFD4A84B};
constexpr Color kTabText{0xFFEDE3D0};
constexpr Color kTabDim{0xFF9A8C78};
constexpr Color kTabError{0xFFE08A7A};
constexpr Color kTabOnline{0xFF7FD08A};

inline TextStyle socialTabStyle(double size, int weight = 500, Color c = kTabText) { return gameTextStyle(size, weight, c); }

// An empty key returns the text without a key, for lines that need no identity of their own.
inline V tabLine(const std::string& key, const std::string& text, Color color = kTabText, double size = 12, int weight = 500) {
  V t = gameUiText(text, false, socialTabStyle(size, weight, color));
  return key.empty() ? t : keyed(key, std::move(t));
}

inline V tabHeading(const std::string& text) { return gameUiText(text, true, socialTabStyle(14, 700, kTabGold)); }

// Minimum and maximum width are equal, so the child gets exactly this width while its height stays
// free.
inline V fixedWidth(double width, V child) {
  return constrainedBox(Constraints{width, width, 0, kInfinity}, std::move(child));
}

inline V tabColumn(std::vector<V> rows) {
  return column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

// An empty action passes nullptr on instead of a click-sound wrapper around nothing.
inline V tabButton(const std::string& key, const std::string& label, std::function<void()> action) {
  return keyed(key, filledButton(label, action ? GameSfx::withClick(std::move(action)) : nullptr));
}

inline std::string guildRoleLabel(GuildRole r) {
  switch (r) {
    case GuildRole::leader: return "Leader";
    case GuildRole::officer: return "Officer";
    case GuildRole::member: return "Member";
  }
  return "Member";
}

inline std::string guildTagLabel(const std::string& tag, const std::string& name) { return "[" + tag + "] " + name; }

// Fills the first mark only: "Needs {count}" with key "count" and value "3" gives "Needs 3". A
// text without the mark comes back unchanged.
inline std::string tabFilled(std::string text, const std::string& key, const std::string& value) {
  const std::string mark = "{" + key + "}";
  if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  return text;
}


}  // namespace vorthune::social_tab_parts
