/*
 * Turns one line of chat into a bot command, a usage reply or nothing. The parser checks the words
 * from left to right and stops at the first bad one, so a spawn command comes back only when every
 * word it read was valid. Numbers go through parseChatInteger and a necromancer's summon through
 * resolveSummonCreatureId, which tries ids first, then fixed names, the summon table and finally
 * the whole creature catalogue. No state is kept between calls, and spawning itself is left to the
 * caller.
 */
#include "sim/bots/virtual_player_chat_command.h"

#include <cctype>
#include <charconv>

#include "core/codec/wire_text.h"
#include "imports/creature_balance.h"
#include "sim/bots/virtual_player_profile.h"
#include "sim/social/chat_text.h"
#include "sim/spells/monster_spell_hooks.h"

namespace vorthune {
namespace {

constexpr std::string_view kGearGroupUsage =
    "Gear group must be 1\u20139. Usage: /spawn <class> <level> <proficiency> <gearGroup>  e.g. /spawn tank 70 100 4"
    "   |   /spawn necro 70 100 4 goblin";
constexpr std::string_view kNecromancerUsage =
    "Usage: /spawn necromancer <level> <proficiency> <gearGroup> <summon>  e.g. /spawn necro 70 100 4 goblin";

// Only kind and message are set, so values parsed before the bad word never reach the caller.
VirtualPlayerChatCommand usageCommand(std::string message) {
  VirtualPlayerChatCommand c;
  c.kind = VirtualPlayerChatKind::usage;
  c.message = std::move(message);
  return c;
}

bool creatureCatalogueHolds(int64_t id) { return CreatureBalanceData::entryFor(id) != nullptr; }

}  // namespace

std::optional<int64_t> parseChatInteger(std::string_view word) {
  if (word.empty()) return std::nullopt;
  bool negative = false;
  if (word.front() == '+' || word.front() == '-') {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  // The sign is already gone, so "-0x10" gives -16. A bare "0x" is too short for the prefix test,
  // is read as decimal, stops at the x and is refused.
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  // The digits alone: from_chars would take a second sign.
  if (word.empty() || !std::isxdigit(static_cast<unsigned char>(word.front()))) return std::nullopt;
  uint64_t magnitude = 0;
  // from_chars stops at the first character it cannot use, so "12ab" parses as 12 with end short
  // of the word; comparing end refuses it. A value beyond 64 bits is reported through ec.
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), magnitude, base);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  constexpr uint64_t kMax = uint64_t(INT64_MAX);
  if (negative) {
    // The negative range reaches one further than the positive. A magnitude of 9223372036854775808
    // has no positive int64_t to negate, so it is returned as INT64_MIN directly.
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? INT64_MIN : -int64_t(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return int64_t(magnitude);
}

std::optional<VirtualPlayerChatCommand> parseVirtualPlayerChatCommand(std::string_view line) {
  line = codec::trimWhiteSpace(line);
  if (line.empty() || line.front() != '/') return std::nullopt;
  const std::vector<std::string_view> w = chat_text::words(codec::trimWhiteSpace(line.substr(1)));
  if (w.empty()) return std::nullopt;
  const std::string command = chat_text::lowerAscii(w[0]);
  if (command == "despawn" || command == "despawnbot") {
    VirtualPlayerChatCommand c;
    c.kind = VirtualPlayerChatKind::despawn;
    return c;
  }
  if (command != "spawn" && command != "spawnbot") return std::nullopt;
  if (w.size() < 2) return usageCommand(std::string(kVirtualPlayerUsage));
  const auto cls = VirtualPlayerProfile::resolveRosterClass(std::string(w[1]));
  if (!cls) {
    return usageCommand("Unknown bot class \"" + std::string(w[1]) +
                 "\". Try tank, fire, ice, death, nature, energy, sword, axe, archer, stalker, necro, vamp.");
  }
  VirtualPlayerChatCommand c;
  c.kind = VirtualPlayerChatKind::spawn;
  c.classId = *cls;
  // The words after the class are positional and optional: "/spawn tank 70" leaves proficiency and
  // gear group unset, and a group cannot be given without the two before it.
  if (w.size() > 2) {
    const auto level = parseChatInteger(w[2]);
    if (!level || *level < 1) return usageCommand(std::string(kVirtualPlayerUsage));
    c.level = level;
  }
  if (w.size() > 3) {
    const auto proficiency = parseChatInteger(w[3]);
    if (!proficiency || *proficiency < 0) return usageCommand(std::string(kVirtualPlayerUsage));
    c.weaponProficiency = proficiency;
  }
  if (w.size() > 4) {
    const auto group = parseChatInteger(w[4]);
    if (!group || *group < 1 || *group > 9) return usageCommand(std::string(kGearGroupUsage));
    c.equipmentGroup = group;
  }
  if (*cls == "necromancer") {
    // Six words counting the command itself, so a necromancer has no optional words. For other
    // classes, words after the gear group are ignored.
    if (w.size() < 6) return usageCommand(std::string(kNecromancerUsage));
    std::string name;
    // Joins all remaining words, so "infected mouse" needs no quotes.
    for (size_t i = 5; i < w.size(); ++i) {
      if (!name.empty()) name.push_back(' ');
      name.append(w[i]);
    }
    const auto creature = resolveSummonCreatureId(name);
    if (!creature) {
      return usageCommand("Unknown summon \"" + name +
                   "\". Use a creature id or name (e.g. goblin, 1148, infected mouse).");
    }
    c.summonCreatureId = creature;
  }
  return c;
}

std::optional<int64_t> resolveSummonCreatureId(std::string_view text) {
  const std::string_view trimmed = codec::trimWhiteSpace(text);
  if (trimmed.empty()) return std::nullopt;
  // A number the catalogue lacks is not refused here; it goes on to be tried as a name.
  if (auto id = parseChatInteger(trimmed); id && creatureCatalogueHolds(*id)) return id;
  const std::string key = VirtualPlayerProfile::nameKey(trimmed);
  // Settled before the catalogue scan, where a partial match could pick another creature with the
  // same word in its name.
  if (key == "goblin" || key == "goblinfighter") return 1148;
  if (key == "occultist" || key == "goblinoccultist") return 1149;
  std::string underscored = chat_text::lowerAscii(trimmed);
  for (char& ch : underscored)
    if (ch == ' ') ch = '_';
  for (const std::string& summonId : {std::string(trimmed), underscored}) {
    if (auto creature = SummonDefinitions::creatureFor(summonId); creature && creatureCatalogueHolds(*creature))
      return creature;
  }
  std::optional<int64_t> partial;
  // An exact name returns at once, while the first partial match is only remembered, because a
  // later entry may still match exactly.
  for (const auto& [id, entry] : CreatureBalanceData::byId()) {
    const std::string byName = VirtualPlayerProfile::nameKey(entry.displayName),
                      byClass = VirtualPlayerProfile::nameKey(entry.className);
    if (byName == key || byClass == key) return id;
    // Keys of one or two letters would match half the catalogue.
    if (!partial && key.size() > 2 &&
        (byName.find(key) != std::string::npos || byClass.find(key) != std::string::npos)) {
      partial = id;
    }
  }
  return partial;
}

}  // namespace vorthune
