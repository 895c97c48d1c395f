/*
 * Turns typed class text into a bot class and hands out that class's fighting profile, working
 * from fixed tables. resolveRosterClass is the way in for free text and yields an exact roster id;
 * forClass, isRosterClass and displayName then compare such ids letter for letter, case included.
 * The tables are joined by these id strings alone, so a class added to the roster also needs a
 * profile row and a display name.
 */
#include "sim/bots/virtual_player_profile.h"

#include <array>
#include <cctype>
#include <utility>

#include "core/codec/wire_text.h"
#include "imports/item_services.h"
#include "sim/social/chat_text.h"

namespace vorthune {
namespace {

constexpr std::array<std::string_view, 12> kRoster = {
    "fireMage", "iceMage", "deathMage", "natureMage", "energyMage", "swordsman",
    "axeman",   "brawler", "archer",    "stalker",    "necromancer", "vampire",
};

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kDisplayNames = {{
    {"none", "Hunter"},
    {"fireMage", "Fire Mage"},
    {"iceMage", "Ice Mage"},
    {"deathMage", "Death Mage"},
    {"natureMage", "Nature Mage"},
    {"energyMage", "Energy Mage"},
    {"archer", "Archer"},
    {"brawler", "Brawler"},
    {"stalker", "Stalker"},
    {"swordsman", "Swordsman"},
    {"axeman", "Axeman"},
    {"necromancer", "Necromancer"},
    {"vampire", "Vampire"},
}};

// The left side has to be in nameKey form (lower case, no spaces, "_" or "-"), since
// resolveRosterClass compares it with such a key. The right side has to be spelled exactly like
// the roster id.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kAliases = {{
    {"tank", "brawler"},
    {"mauler", "brawler"},
    {"club", "brawler"},
    {"fire", "fireMage"},
    {"ice", "iceMage"},
    {"death", "deathMage"},
    {"nature", "natureMage"},
    {"energy", "energyMage"},
    {"sword", "swordsman"},
    {"axe", "axeman"},
    {"bow", "archer"},
    {"necro", "necromancer"},
    {"vamp", "vampire"},
}};

constexpr int64_t kMageBuff[] = {9031};
constexpr int64_t kFireOff[] = {9030, 9069, 9003, 9014};
constexpr int64_t kFireDot[] = {9055};
constexpr int64_t kIceOff[] = {9028, 9012, 9020, 9015};
constexpr int64_t kIceDot[] = {9061};
constexpr int64_t kDeathOff[] = {9026, 9004, 9018};
constexpr int64_t kNatureOff[] = {9013, 9011, 9022, 9016};
constexpr int64_t kEnergyOff[] = {9009, 9029, 9008, 9021, 9002};
constexpr int64_t kWarriorOff[] = {9050, 9049, 9051};
constexpr int64_t kBrawlerBuff[] = {9039, 9040};
constexpr int64_t kBrawlerOff[] = {9050, 9051};
constexpr int64_t kArcherOff[] = {9048, 9058, 9052};
constexpr int64_t kStalkerBuff[] = {9032, 9033, 9054};
constexpr int64_t kStalkerOff[] = {9046};
constexpr int64_t kNecroBuff[] = {9038};
constexpr int64_t kNecroOff[] = {9004, 9024, 9018};
constexpr int64_t kNecroDot[] = {9056};
constexpr int64_t kVampBuff[] = {9042};
constexpr int64_t kVampOff[] = {9043, 9010, 9023, 9044};
constexpr int64_t kVampDot[] = {9045};

// Rows are filled by position in the order of the struct's fields. The buff, offensive and dot
// lists share one type, so swapping two of them would still compile. The spans point into the
// arrays above, which live as long as the program, so a copied profile stays usable.
const VirtualPlayerProfile kProfiles[] = {
    {"fireMage", 4, true, kMageBuff, kFireOff, false, kFireDot},
    {"iceMage", 4, true, kMageBuff, kIceOff, false, kIceDot},
    {"deathMage", 4, true, kMageBuff, kDeathOff, false, {}},
    {"natureMage", 4, true, kMageBuff, kNatureOff, false, {}},
    {"energyMage", 4, true, kMageBuff, kEnergyOff, false, {}},
    {"swordsman", 1, false, {}, kWarriorOff, false, {}},
    {"axeman", 1, false, {}, kWarriorOff, false, {}},
    {"brawler", 1, false, kBrawlerBuff, kBrawlerOff, false, {}},
    {"archer", 4, true, {}, kArcherOff, false, {}},
    {"stalker", 1, false, kStalkerBuff, kStalkerOff, false, {}},
    {"necromancer", 3, true, kNecroBuff, kNecroOff, true, kNecroDot},
    {"vampire", 1, false, kVampBuff, kVampOff, false, kVampDot},
};

}  // namespace

VirtualPlayerProfile VirtualPlayerProfile::forClass(std::optional<std::string_view> classId) {
  if (classId) {
    for (const auto& p : kProfiles)
      if (p.classId == *classId) return p;
  }
  VirtualPlayerProfile fallback;
  // The fallback keeps a view of the caller's text, so that text must outlive the returned
  // profile. A matched row views a literal instead.
  if (classId && !classId->empty()) fallback.classId = *classId;
  return fallback;
}

std::span<const std::string_view> VirtualPlayerProfile::roster() { return kRoster; }

std::string VirtualPlayerProfile::nameKey(std::string_view text) {
  std::string key;
  for (char ch : text) {
    // The cast matters: a negative char passed to isspace or tolower is undefined behaviour.
    // "Fire_Mage" and "fire mage" both end up as "firemage".
    if (std::isspace(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-') continue;
    key.push_back(char(std::tolower(static_cast<unsigned char>(ch))));
  }
  return key;
}

bool VirtualPlayerProfile::isRosterClass(std::string_view classId) {
  for (std::string_view c : kRoster)
    if (c == classId) return true;
  return false;
}

std::string_view VirtualPlayerProfile::displayName(std::string_view classId) {
  for (const auto& [id, name] : kDisplayNames)
    if (id == classId) return name;
  return "Hunter";
}

std::optional<std::string> VirtualPlayerProfile::resolveRosterClass(const std::optional<std::string>& classText) {
  if (!classText) return std::nullopt;
  const std::string_view text = codec::trimWhiteSpace(*classText);
  if (text.empty()) return std::nullopt;
  const std::string key = nameKey(text);
  std::optional<std::string_view> alias;
  for (const auto& [a, id] : kAliases)
    if (key == a) alias = id;
  // The hunter classes know their legacy ids too.
  const std::string lowered = chat_text::lowerAscii(text);
  // The text is tried as typed, then in lower case, then through its alias, and the first form
  // that leads to a roster class wins. A known class outside the roster does not end the search.
  // "Tank" gets the alias "brawler" this way.
  for (std::optional<std::string_view> asked :
       {std::optional<std::string_view>(text), std::optional<std::string_view>(lowered), alias}) {
    if (!asked) continue;
    if (auto c = hunter_class::fromId(asked)) {
      const std::string_view id = hunter_class::id(*c);
      if (isRosterClass(id)) return std::string(id);
    }
  }
  // Last try, by squeezed id or display name: "Fire-Mage" has the key "firemage", which equals the
  // lowered "fireMage".
  for (std::string_view c : kRoster) {
    if (chat_text::lowerAscii(c) == key || nameKey(displayName(c)) == key) return std::string(c);
  }
  return std::nullopt;
}

}  // namespace vorthune
