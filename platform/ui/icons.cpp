#include <algorithm>
#include <map>

#include "platform/ui/text.h"

namespace engine::ui {
namespace {

// Names the screens use, onto the glyphs of the Material Icons font
// (Debian package fonts-material-design-icons-iconfont).
struct IconGlyph {
  const char* name;
  uint32_t code;
};
constexpr IconGlyph kIconGlyphs[] = {
    {"account", 0xe853},
    {"add", 0xe145},
    {"anvil", 0xf10b},
    {"arrow-back", 0xe5c4},
    {"arrow-down", 0xe5db},
    {"arrow-forward", 0xe5c8},
    {"arrow-up", 0xe5d8},
    {"assignment", 0xe85d},
    {"backpack", 0xf19c},
    {"bag", 0xf1cc},
    {"bell", 0xe7f4},
    {"bell-off", 0xe7f6},
    {"bell-ring", 0xe7f7},
    {"block", 0xe14b},
    {"blurred-dots", 0xe3a5},
    {"bolt", 0xea0b},
    {"book", 0xea19},
    {"brush", 0xe3ae},
    {"build", 0xe869},
    {"calendar", 0xebcc},
    {"casino", 0xeb40},
    {"celebration", 0xea65},
    {"chat", 0xe0b7},
    {"chat-bubble", 0xe0ca},
    {"check", 0xe5ca},
    {"check-circle", 0xe86c},
    {"chevron-left", 0xe5cb},
    {"chevron-right", 0xe5cc},
    {"close", 0xe5cd},
    {"cloud", 0xe2bd},
    {"coin", 0xe263},
    {"copy", 0xe14d},
    {"creature-paw", 0xe91d},
    {"crown", 0xe7af},
    {"currency", 0xf041},
    {"delete", 0xe872},
    {"diamond", 0xead5},
    {"discord", 0xea6c},
    {"done", 0xe876},
    {"door", 0xeffd},
    {"download", 0xf090},
    {"drag", 0xe945},
    {"eco", 0xea35},
    {"edit", 0xe3c9},
    {"error", 0xe000},
    {"event", 0xe878},
    {"expand-less", 0xe5ce},
    {"expand-more", 0xe5cf},
    {"explore", 0xe87a},
    {"favorite", 0xe87d},
    {"filter", 0xe152},
    {"fire", 0xef55},
    {"flag", 0xe153},
    {"flame", 0xef55},
    {"directions-walk", 0xe536},
    {"fullscreen", 0xe5d0},
    {"fullscreen-exit", 0xe5d1},
    {"gamepad", 0xea28},
    {"gem", 0xead5},
    {"globe", 0xe80b},
    {"gold-coin", 0xe263},
    {"grid", 0xe9b0},
    {"gavel", 0xe90e},
    {"group", 0xe7ef},
    {"group-add", 0xe7f0},
    {"group-of-people", 0xf233},
    {"hammer", 0xf10b},
    {"hand", 0xe764},
    {"healing", 0xe3f3},
    {"heart", 0xe87d},
    {"help", 0xe8fd},
    {"history", 0xe889},
    {"home", 0xe88a},
    {"horizontal-swap", 0xe8d4},
    {"hourglass", 0xe88b},
    {"image", 0xe3f4},
    {"info", 0xe88e},
    {"information", 0xe88e},
    {"inventory", 0xe1a1},
    {"key", 0xe73c},
    {"keyboard", 0xe312},
    {"language", 0xe894},
    {"leaderboard", 0xf20c},
    {"light", 0xe0f0},
    {"lightning", 0xea0b},
    {"link", 0xe157},
    {"location-target", 0xe55c},
    {"lock", 0xe897},
    {"lock-open", 0xe898},
    {"log-in", 0xea77},
    {"log-out", 0xe9ba},
    {"login", 0xea77},
    {"logout", 0xe9ba},
    {"magnifier", 0xe8b6},
    {"mail", 0xe158},
    {"navigation", 0xe55d},
    {"map", 0xe55b},
    {"medical", 0xf109},
    {"menu", 0xe5d2},
    {"minus", 0xe15b},
    {"minus-in-circle", 0xe15d},
    {"moon", 0xe51c},
    {"more", 0xe5d4},
    {"more-horiz", 0xe5d3},
    {"mosaic", 0xe660},
    {"move-to-inbox", 0xe168},
    {"new", 0xe05e},
    {"open-book", 0xea19},
    {"open-in-new", 0xe89e},
    {"padlock", 0xe897},
    {"palette", 0xe40a},
    {"pause", 0xe034},
    {"paw", 0xe91d},
    {"pets", 0xe91d},
    {"pending", 0xef64},
    {"person", 0xe7fd},
    {"person-add", 0xe7fe},
    {"person-pin", 0xe55a},
    {"person-remove", 0xef66},
    {"person-search", 0xf106},
    {"person-with-minus", 0xef66},
    {"person-with-plus", 0xe7fe},
    {"pin", 0xf10d},
    {"play", 0xe037},
    {"plus", 0xe145},
    {"plus-in-circle", 0xe148},
    {"quest", 0xe85d},
    {"question", 0xe887},
    {"radar", 0xf04e},
    {"read-mail", 0xe151},
    {"receipt", 0xef6e},
    {"redo", 0xe15a},
    {"refresh", 0xe5d5},
    {"remove", 0xe15b},
    {"report", 0xe153},
    {"reward", 0xea23},
    {"ringing-bell", 0xe7f7},
    {"rounded-question-mark", 0xe8fd},
    {"route", 0xeacd},
    {"sailing", 0xe502},
    {"sale-tag", 0xf05b},
    {"savings", 0xe2eb},
    {"schedule", 0xe8b5},
    {"search", 0xe8b6},
    {"search-off", 0xea76},
    {"sell-tag", 0xf05b},
    {"send", 0xe163},
    {"settings", 0xe8b8},
    {"shield", 0xe9e0},
    {"ship", 0xe532},
    {"shopping-bag", 0xf1cc},
    {"skull", 0xe99a},
    {"sort", 0xe164},
    {"spa", 0xeb4c},
    {"sparkle", 0xe65f},
    {"sparkles", 0xe65f},
    {"speaker", 0xe050},
    {"stairs", 0xf1a9},
    {"star", 0xe838},
    {"star-outline", 0xf06f},
    {"stop", 0xe047},
    {"storage-box", 0xe1a1},
    {"store", 0xea12},
    {"storefront", 0xea12},
    {"story-book", 0xe666},
    {"sun", 0xe518},
    {"swap-horiz", 0xe8d4},
    {"swap-vert", 0xe8d5},
    {"sweep", 0xf0ff},
    {"sword", 0xe90e},
    {"sync", 0xe627},
    {"target", 0xe1b3},
    {"task", 0xe2e6},
    {"teleport", 0xe3e4},
    {"texture", 0xe421},
    {"timer", 0xe425},
    {"touch", 0xe913},
    {"trophy", 0xea23},
    {"tune", 0xe429},
    {"undo", 0xe166},
    {"unfold-less", 0xe5d6},
    {"unfold-more", 0xe5d7},
    {"upgrade", 0xf0fb},
    {"upload", 0xf09b},
    {"vertical-swap", 0xe8d5},
    {"visibility", 0xe8f4},
    {"visibility-off", 0xe8f5},
    {"volume-down", 0xe04d},
    {"volume-mute", 0xe04e},
    {"volume-off", 0xe04f},
    {"volume-up", 0xe050},
    {"wallet", 0xe850},
    {"warning", 0xe002},
    {"water", 0xe798},
    {"wifi-off", 0xe648},
    {"zoom-in", 0xe8ff},
    {"zoom-out", 0xe900},
};

const std::map<std::string, uint32_t>& table() {
  static const std::map<std::string, uint32_t> t = [] {
    std::map<std::string, uint32_t> m;
    for (const IconGlyph& g : kIconGlyphs) m.emplace(g.name, g.code);
    return m;
  }();
  return t;
}

constexpr uint32_t kUnknown = 0xe8fd;  // help_outline

// The font's own names use underscores ("person_add"); the table's use
// hyphens. Both spellings find the same glyph.
std::map<std::string, uint32_t>::const_iterator findIconEntry(const std::string& name) {
  auto& t = table();
  auto it = t.find(name);
  if (it != t.end() || name.find('_') == std::string::npos) return it;
  std::string hyphened = name;
  std::replace(hyphened.begin(), hyphened.end(), '_', '-');
  return t.find(hyphened);
}

}  // namespace

IconData iconNamed(const std::string& name) {
  auto it = findIconEntry(name);
  return IconData{it == table().end() ? kUnknown : it->second, "Material Icons"};
}

bool hasIcon(const std::string& name) { return findIconEntry(name) != table().end(); }

std::vector<std::string> iconNames() {
  std::vector<std::string> out;
  for (auto& [k, v] : table()) out.push_back(k);
  return out;
}

}  // namespace engine::ui
