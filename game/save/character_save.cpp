#include "save/character_save.h"

#include "sim/protocol/character_look_names.h"

#include <boost/json.hpp>
#include <charconv>
#include <chrono>
#include <limits>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "core/ascii_text.h"
#include "imports/item_balance.h"
#include "imports/item_services.h"
#include "save/world_state_json.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_tree_rules.h"

namespace vorthune {

namespace {

std::string requiredText(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || !v->is_string()) throw CharacterSaveFormatError(std::string("save \"") + key + "\" is not text");
  return std::string(v->as_string());
}

codec::WireTime requiredTime(const boost::json::object& o, const char* key) {
  const std::string text = requiredText(o, key);
  auto t = codec::parseWireTime(text);
  if (!t) throw CharacterSaveFormatError(std::string("save \"") + key + "\" is not a date-time");
  return *t;
}

}  // namespace

CharacterPieceAppearance lookForCharacterName(std::string_view name, const CharacterPieceAppearance& fallback) {
  return appearanceForCharacterName(name, fallback);
}

codec::WireTime wallClockNow() {
  using namespace std::chrono;
  return codec::WireTime{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

std::string CharacterSave::localIdFor(codec::WireTime t) {
  const int64_t ms = t.epochMs();
  const int64_t micros = t.epochMicros - ms * 1000;  // 0..999 as ms is floored
  return std::to_string(ms) + "_" + std::to_string(micros);
}

#ifdef VORTHUNE_TEST_SEAMS
namespace {
// A whole decimal number of the debug seams, at least `least`; none for
// anything else.
std::optional<int64_t> debugNumber(std::string_view part, int64_t least) {
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  if (part.empty() || ec != std::errc() || end != part.data() + part.size() || v < least) return std::nullopt;
  return v;
}

// VORTHUNE_DEBUG_HERO=<level>:<id>,<id>,...[:<class>[:<node>,<node>,...]]
// (builds with test seams): a new character starts at that level with those
// spells on its bar, of that class and with those skill tree nodes learned
// (each with the way that reaches it), as the skills on its bar may need, so
// the screenshot drivers can fight with them at once. Anything malformed
// leaves the character as it was made.
void applyDebugHero(CharacterWorldState& world) {
  const char* raw = std::getenv("VORTHUNE_DEBUG_HERO");
  if (!raw || !*raw) return;
  const std::string_view text(raw);
  const size_t colon = text.find(':');
  const auto number = [](std::string_view part) { return debugNumber(part, std::numeric_limits<int64_t>::min()); };
  const std::optional<int64_t> level = number(text.substr(0, colon));
  if (!level || *level < 1 || *level > CharacterProgress::kMaxLevel) return;
  std::vector<std::optional<int64_t>> bar;
  std::optional<std::string> cls;
  std::vector<std::string> nodes;
  if (colon != std::string_view::npos) {
    std::string_view rest = text.substr(colon + 1);
    if (const size_t second = rest.find(':'); second != std::string_view::npos) {
      std::string_view clsText = rest.substr(second + 1);
      if (const size_t third = clsText.find(':'); third != std::string_view::npos) {
        for (std::string_view list = clsText.substr(third + 1); !list.empty();) {
          const size_t comma = list.find(',');
          nodes.emplace_back(list.substr(0, comma));
          list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
        clsText = clsText.substr(0, third);
      }
      const std::optional<HunterClass> c = hunter_class::fromId(clsText);
      if (!c || *c == HunterClass::none) return;
      cls = std::string(hunter_class::id(*c));
      rest = rest.substr(0, second);
    }
    while (!rest.empty() && bar.size() < 10) {
      const size_t comma = rest.find(',');
      const std::optional<int64_t> id = number(rest.substr(0, comma));
      if (!id || *id <= 0) return;
      bar.push_back(id);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  SkillPointMap points;
  for (const std::string& node : nodes) {
    const SkillPathPlan plan = SkillTreeRules::planPath(cls, *level, node, points, 0, 1);
    if (plan.points <= 0) return;
    for (const std::string& step : plan.route) points.add(step, 1);
    points.add(node, 1);
  }
  world.experience = CharacterProgress::experienceForLevel(*level);
  if (cls) world.hunterClassId = cls;
  if (!nodes.empty()) world.skillPoints = points;
  // Full vitals at the new level: the restore holds them to its maxima.
  world.hitPoints = world.mana = CharacterProgress::kMaxLevel * 1000;
  if (!bar.empty()) {
    bar.resize(10);
    world.hotbarItemIds = bar;
  }
}

// VORTHUNE_DEBUG_BAG=<row>,... (builds with test seams): a new character
// carries those rows, so the screenshot drivers can stash, sell or temper
// them at once. A row is <class>[x<count>][+<enhance level>][r<rite>][f][s<shard>...]:
// r makes it a forged piece with that rite scroll's rite bound into it, f a
// forged piece with no rite yet (for a driver to infuse one), each s sets a
// crystal shard into its next socket.
// VORTHUNE_DEBUG_GOLD=<gold> gives it that purse, so a driver can pay a
// forging at once, and VORTHUNE_DEBUG_QUIVER=<count> a worn quiver of that
// many arrows, so a driver can shoot it empty. A malformed value, or more
// rows than a bag holds, leaves the bag (or the purse, the quiver) as it
// was made.
struct DebugBagRow {
  int64_t classId = 0, count = 1, enhance = 0, rite = 0;
  bool forged = false;
  std::vector<int64_t> shards;
};
std::optional<DebugBagRow> debugBagRow(std::string_view row) {
  DebugBagRow r;
  constexpr std::string_view kTags = "x+rsf";
  size_t at = row.find_first_of(kTags);
  const std::optional<int64_t> id = debugNumber(row.substr(0, at), 1);
  if (!id) return std::nullopt;
  r.classId = *id;
  while (at != std::string_view::npos) {
    const char tag = row[at];
    const size_t next = row.find_first_of(kTags, at + 1);
    if (tag == 'f') {
      if (next != at + 1 && at + 1 < row.size()) return std::nullopt;  // f takes no number
      r.forged = true;
      at = next;
      continue;
    }
    const std::optional<int64_t> v = debugNumber(row.substr(at + 1, next - at - 1), tag == '+' ? 0 : 1);
    if (!v) return std::nullopt;
    if (tag == 's') r.shards.push_back(*v);
    else (tag == 'x' ? r.count : tag == '+' ? r.enhance : r.rite) = *v;
    at = next;
  }
  return r;
}
// Each name of the comma list in the variable `name`; blank names are skipped.
void forEachDebugName(const char* name, const std::function<void(const std::string&)>& each) {
  const char* raw = std::getenv(name);
  if (!raw || !*raw) return;
  for (std::string_view list(raw); !list.empty();) {
    const size_t comma = list.find(',');
    const std::string_view one = ascii_text::trimBlanks(list.substr(0, comma));
    if (!one.empty()) each(std::string(one));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
}
// VORTHUNE_DEBUG_FLAGS=<flag>[=<number>],... (builds with test seams): a new
// character starts with those story flags set (to the number when one is
// given, as the gamble's pity count is), so a driver can show what the story
// unlocks (a giver's hunts) at once. VORTHUNE_DEBUG_QUESTS=<quest id>[=done],...
// starts it with those quests taken (or handed in, as a turn-in leaves
// them: completed and no longer in hand, so no board offers them again), so
// a driver can follow a quest's pin, or stand trusted by a quest master, at
// once. A malformed number leaves that flag unset.
void applyDebugFlags(CharacterWorldState& world) {
  forEachDebugName("VORTHUNE_DEBUG_FLAGS", [&](const std::string& flag) {
    const size_t eq = flag.find('=');
    if (eq == std::string::npos) {
      world.storyFlags[flag] = true;
      return;
    }
    if (const std::optional<int64_t> n = debugNumber(std::string_view(flag).substr(eq + 1), 0))
      world.storyFlags[flag.substr(0, eq)] = *n;
  });
  forEachDebugName("VORTHUNE_DEBUG_QUESTS", [&](const std::string& quest) {
    const bool done = quest.ends_with("=done");
    world.questLog[done ? quest.substr(0, quest.size() - 5) : quest] =
        done ? boost::json::object{{"completed", true}} : boost::json::object{{"accepted", true}};
  });
}

void applyDebugBag(CharacterWorldState& world) {
  if (const char* gold = std::getenv("VORTHUNE_DEBUG_GOLD"); gold && *gold)
    if (const std::optional<int64_t> g = debugNumber(gold, 0)) world.gold = *g;
  if (const char* quiver = std::getenv("VORTHUNE_DEBUG_QUIVER"); quiver && *quiver)
    if (const std::optional<int64_t> n = debugNumber(quiver, 1); n && world.equipmentCounts.contains("6"))
      world.equipmentCounts.set("6", *n);
  const char* raw = std::getenv("VORTHUNE_DEBUG_BAG");
  if (!raw || !*raw) return;
  std::vector<DebugBagRow> rows;
  for (std::string_view rest(raw); !rest.empty();) {
    const size_t comma = rest.find(',');
    const std::optional<DebugBagRow> row = debugBagRow(rest.substr(0, comma));
    if (!row || rows.size() >= 20) return;
    rows.push_back(*row);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  for (const DebugBagRow& r : rows) {
    world.appendBagRow(r.classId);
    world.inventoryCounts.back() = r.count;
    world.inventoryEnhanceLevels.back() = r.enhance;
    world.inventoryAppliedShardClassIds.back() = r.shards;
    if (r.rite > 0 || r.forged) {
      const ItemBalanceEntry* def = ItemBalanceData::entryFor(r.classId);
      boost::json::object craft{{"name", def ? def->name : std::string("Forged piece")}};
      craft["passives"] = r.rite > 0 ? boost::json::array{r.rite} : boost::json::array{};
      world.inventoryCrafted.back() = std::move(craft);
    }
  }
}

}  // namespace
#endif

CharacterSave CharacterSave::createNew(std::string_view name, const NewOptions& options) {
  return createNew(name, options, wallClockNow());
}

CharacterSave CharacterSave::createNew(std::string_view rawName, const NewOptions& options, codec::WireTime now) {
  CharacterSave s;
  s.createdAt = now;
  s.lastPlayedAt = now;
  s.id = localIdFor(now);
  std::string_view name = rawName;
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
  s.name = name.empty() ? "Adventurer" : std::string(name);
  s.appearance = options.appearance == CharacterPieceAppearance{} ? lookForCharacterName(s.name, options.appearance)
                                                                 : options.appearance;
  s.world = CharacterWorldState::fresh({options.startingWeaponIndex, options.xpMultiplier,
                                        options.dropRateMultiplier, options.difficulty});
  if (s.appearance.bodyId == "blue_swordsman_outfit") OutfitProgressRules::setSex(s.world.outfits, CharacterSex::male);
  if (s.appearance.bodyId == "red_mage_outfit") OutfitProgressRules::setSex(s.world.outfits, CharacterSex::female);
  s.spriteId = s.appearance.spriteId();
#ifdef VORTHUNE_TEST_SEAMS
  applyDebugHero(s.world);
  applyDebugBag(s.world);
  applyDebugFlags(s.world);
#endif
  return s;
}

CharacterSave CharacterSave::fromJson(const boost::json::object& json) {
  CharacterSave s;
  s.id = requiredText(json, "id");
  s.name = requiredText(json, "name");
  if (const boost::json::value* look = json.if_contains("appearance"); look && look->is_object()) {
    // An unreadable look costs the look, not the save: default it and say so once.
    s.appearance = CharacterPieceAppearance::fromJsonOrDefault(look, "a character save");
    s.spriteId = s.appearance.spriteId();
  } else {
    s.appearance = lookForCharacterName(s.name);
    const boost::json::value* sprite = json.if_contains("spriteId");
    s.spriteId = sprite && world_state_json::isNumber(*sprite) && world_state_json::numberValue(*sprite) == 46 ? 46 : 45;
  }
  s.createdAt = requiredTime(json, "createdAt");
  s.lastPlayedAt = requiredTime(json, "lastPlayedAt");
  const boost::json::value* world = json.if_contains("world");
  if (world && !world->is_null() && !world->is_object()) throw CharacterSaveFormatError("save \"world\" is not an object");
  s.world = CharacterWorldState::fromJson(world && world->is_object() ? world->as_object() : boost::json::object());
  // A mirror that does not read is none: the save is brought as it is.
  if (const boost::json::value* m = json.if_contains("coopMirror"); m && m->is_object()) {
    const boost::json::value* worldId = m->as_object().if_contains("worldId");
    const boost::json::value* revision = m->as_object().if_contains("sheetRevision");
    if (worldId && worldId->is_string() && revision && revision->is_int64())
      s.coopMirror = CoopMirror{std::string(worldId->as_string()), revision->as_int64()};
  }
  return s;
}

boost::json::object CharacterSave::toJson() const {
  boost::json::object o;
  o["id"] = id;
  o["name"] = name;
  o["spriteId"] = spriteId;
  o["appearance"] = appearance.toJson();
  o["createdAt"] = codec::formatWireTime(createdAt);
  o["lastPlayedAt"] = codec::formatWireTime(lastPlayedAt);
  o["world"] = world.toJson();
  if (coopMirror) o["coopMirror"] = {{"worldId", coopMirror->worldId}, {"sheetRevision", coopMirror->sheetRevision}};
  return o;
}

bool CharacterSave::normalizeOutfits() {
  auto replacement = OutfitWardrobe::migrateLegacy(world.outfits, appearance);
  if (!replacement) return false;
  appearance = *replacement;
  spriteId = appearance.spriteId();
  return true;
}

CharacterPieceAppearance CharacterSave::normalizedAppearance() const {
  auto outfits = world.outfits;  // the migration notes the look's sex in the progress
  return OutfitWardrobe::migrateLegacy(outfits, appearance).value_or(appearance);
}

}  // namespace vorthune
