/*
 * Sorts catalogue entries into groups at construction and afterwards answers requests by key: a
 * key is first resolved to a group that has takes, then one take is drawn from that group.
 * Resolving goes through the key itself, its aliases and, for monsters, a generic key. The group
 * map and the order list hold the same keys and must change together, while the last-pick map
 * remembers an index into a group's takes and is dropped when those takes change.
 */
#include "audio/sfx_library.h"

#include <algorithm>
#include <unordered_map>

namespace vorthune {
namespace {

using AliasTable = std::unordered_map<std::string_view, std::vector<std::string>>;

// Fallbacks are tried left to right, and each is resolved with its own fallbacks before the next
// one. "forge/recipe_learned" thus tries "forge/holy_rite", then that key's
// "forge/enhance_success", and only then "quest/complete". The string_view keys point at literals,
// so they outlive the table.
const AliasTable& aliases() {
  static const AliasTable table = {
      {"combat/swing_blunt", {"combat/swing_heavy"}},
      {"combat/swing_axe", {"combat/swing_heavy"}},
      {"combat/hit_blade_flesh", {"combat/hit_blunt_flesh"}},
      {"combat/hit_blunt_flesh", {"combat/hit_blade_flesh"}},
      {"combat/hit_player_soft", {"combat/hit_blunt_flesh"}},
      {"combat/arrow_hit_flesh", {"combat/hit_blade_flesh"}},
      {"spell/ice_arrow", {"combat/bow_shot"}},
      {"spell/female_leaping", {"spell/leap"}},
      {"spell/physical_impact", {"combat/wand_bolt_hit"}},
      {"spell/haste", {"spell/buff_generic"}},
      {"spell/stone_skin", {"spell/earth_cast"}},
      {"spell/wild_growth", {"spell/earth_cast"}},
      {"spell/magic_wall", {"spell/earth_cast"}},
      {"spell/life_drain", {"spell/death_cast"}},
      {"spell/challenge", {"spell/buff_generic"}},
      {"spell/conjure", {"spell/buff_generic"}},
      {"spell/summon", {"spell/buff_generic"}},
      {"spell/fire_pillar", {"spell/inferno", "spell/fire_impact"}},
      {"spell/inferno", {"spell/fire_impact"}},
      {"spell/dragon_breath", {"spell/inferno"}},
      {"spell/hailstorm", {"spell/ice_impact"}},
      {"spell/scorching_earth", {"spell/fire_cast"}},
      {"spell/frozen_ground", {"spell/ice_cast"}},
      {"spell/rain_of_arrows", {"combat/bow_shot"}},
      {"spell/ground_slam", {"spell/earth_impact"}},
      {"spell/cone_wave", {"spell/physical_cast"}},
      {"item/inventory_full", {"ui/error"}},
      {"forge/holy_rite", {"forge/enhance_success"}},
      {"forge/shard_apply", {"forge/enhance_success"}},
      {"forge/recipe_learned", {"forge/holy_rite", "quest/complete"}},
      {"forge/enhance_fail", {"ui/error"}},
      {"shop/buy", {"loot/coins"}},
      {"shop/sell", {"loot/coins"}},
      {"quest/accept", {"ui/open_panel"}},
      {"quest/progress", {"player/xp_tick"}},
      {"quest/ready", {"quest/progress"}},
      {"quest/complete", {"loot/drop_rare"}},
      {"quest/unlock", {"ui/hotbar_ready"}},
      {"instance/boss_killed", {"loot/drop_rare"}},
      {"instance/complete", {"player/level_up"}},
      {"arena/start", {"monster/generic_aggro"}},
      {"arena/victory", {"player/level_up"}},
      {"world/teleport_stone_discover", {"world/teleport_stone_warp"}},
      {"world/instance_enter", {"world/teleport_stone_warp"}},
      {"social/party_invite", {"ui/notification", "ui/hotbar_ready"}},
      {"social/trade_request", {"ui/notification", "loot/coins"}},
      {"social/trade_complete", {"loot/coins"}},
      {"social/chat_whisper", {"ui/click"}},
      {"ui/notification", {"ui/hotbar_ready"}},
      {"ui/open_bag", {"ui/open_panel"}},
      {"ui/close_bag", {"ui/close_panel"}},
      {"ui/open_book", {"ui/open_panel"}},
      {"ui/close_book", {"ui/close_panel"}},
      {"ui/open_scroll", {"ui/open_panel"}},
      {"ui/open_chest", {"ui/open_panel"}},
      {"ui/open_forge", {"forge/hammer", "ui/open_panel"}},
      {"ui/open_shop", {"ui/open_panel"}},
      {"ui/open_map", {"ui/open_panel"}},
      {"ui/tab_switch", {"ui/click"}},
      {"ui/toggle_on", {"ui/click"}},
      {"ui/toggle_off", {"ui/toggle_on"}},
      {"world/door_close", {"world/door_open"}},
      {"world/stairs_down", {"world/stairs_up"}},
  };
  return table;
}

const std::vector<AudioEntryPtr>& noTakes() {
  static const std::vector<AudioEntryPtr> none;
  return none;
}

}  // namespace

// Walks back over trailing digits and cuts only when an underscore stands before them:
// "combat/swing_sword_12" becomes "combat/swing_sword", while "hit2", "hit_" and "12" come back
// unchanged.
std::string SfxLibrary::groupOf(std::string_view id) {
  size_t i = id.size();
  while (i > 0 && id[i - 1] >= '0' && id[i - 1] <= '9') --i;
  if (i < id.size() && i > 0 && id[i - 1] == '_') return std::string(id.substr(0, i - 1));
  return std::string(id);
}

const std::vector<std::string>& SfxLibrary::aliasesOf(std::string_view key) {
  static const std::vector<std::string> none;
  auto it = aliases().find(key);
  return it == aliases().end() ? none : it->second;
}

// Entries must not be null, since their ids are read at once. Without a generator the library
// makes its own, seeded from the random device. Groups keep the order in which they first appear,
// but takes are sorted by id as text, so "_10" comes before "_2".
SfxLibrary::SfxLibrary(const std::vector<AudioEntryPtr>& entries, std::shared_ptr<SfxRandom> random)
    : _random(random ? std::move(random) : std::make_shared<SfxRandom>(std::random_device{}())) {
  for (const auto& e : entries) {
    std::string g = groupOf(e->id);
    auto [it, fresh] = _groups.try_emplace(g);
    if (fresh) _order.push_back(g);
    it->second.push_back(e);
  }
  for (auto& [_, takes] : _groups)
    std::stable_sort(takes.begin(), takes.end(), [](const AudioEntryPtr& a, const AudioEntryPtr& b) { return a->id < b->id; });
}

std::shared_ptr<SfxLibrary> SfxLibrary::fromCatalog(std::shared_ptr<SfxRandom> random) {
  return std::make_shared<SfxLibrary>(AudioCatalog::entries(AudioCategory::sfx), std::move(random));
}

// One instance shared by all callers. With no groups nothing resolves, so a pick returns null
// before the generator is touched.
std::shared_ptr<SfxLibrary> SfxLibrary::empty() {
  static auto e = std::make_shared<SfxLibrary>(std::vector<AudioEntryPtr>{}, std::make_shared<SfxRandom>(0));
  return e;
}

// Looks up the exact key without aliases. The reference points into the group map, so it must not
// be held across a removeFile that may drop the group.
const std::vector<AudioEntryPtr>& SfxLibrary::takesOf(std::string_view key) const {
  auto it = _groups.find(key);
  return it == _groups.end() ? noTakes() : it->second;
}

// Depth-first search for the first key that has takes; nullopt when every path ends without one.
std::optional<std::string> SfxLibrary::resolveAt(std::string_view key, int depth) const {
  // The alias table has a loop: blade flesh falls back to blunt flesh and the other way round.
  // When neither has takes, this limit ends the recursion after the keys at depths 0 to 4.
  if (depth >= 5) return std::nullopt;
  if (_groups.find(key) != _groups.end()) return std::string(key);
  for (const auto& fallback : aliasesOf(key))
    if (auto r = resolveAt(fallback, depth + 1)) return r;
  constexpr std::string_view monster = "monster/";
  // A key that is already generic stops here; otherwise "monster/generic_aggro" without takes
  // would keep asking for itself.
  if (key.starts_with(monster) && key.find("generic_") == std::string_view::npos) {
    std::string_view rest = key.substr(monster.size());
    // The last underscore parts family from action, because a family may contain one itself:
    // "monster/bell_spectre_aggro" becomes "monster/generic_aggro".
    size_t us = rest.rfind('_');
    if (us != std::string_view::npos && us > 0)
      return resolveAt(std::string(monster) + "generic_" + std::string(rest.substr(us + 1)), depth + 1);
  }
  return std::nullopt;
}

AudioEntryPtr SfxLibrary::pick(std::string_view key) {
  auto resolved = resolve(key);
  if (!resolved) return nullptr;
  return pickResolved(*resolved);
}

// Expects the name of a group, as resolve returns it; an unknown one yields null.
AudioEntryPtr SfxLibrary::pickResolved(const std::string& group) {
  auto it = _groups.find(group);
  if (it == _groups.end() || it->second.empty()) return nullptr;
  const auto& takes = it->second;
  // Has to come before the draw below, which leaves out the previous take and so needs at least
  // two.
  if (takes.size() == 1) return takes[0];
  auto last = _lastPick.find(group);
  size_t n = takes.size();
  size_t i;
  if (last != _lastPick.end()) {
    // Draws from one take fewer and steps over the last one, so the others stay equally likely.
    // With three takes and last index 1, a draw of 0 stays 0 and a draw of 1 becomes 2.
    i = std::uniform_int_distribution<size_t>(0, n - 2)(*_random);
    if (i >= last->second) ++i;
  } else {
    i = std::uniform_int_distribution<size_t>(0, n - 1)(*_random);
  }
  _lastPick[group] = i;
  return takes[i];
}

// Drops every take recorded in this file, whichever group it is in, and tells whether there was
// one.
bool SfxLibrary::removeFile(const std::string& file) {
  bool removed = false;
  // Loops over a copy because the body erases from _order; g also has to stay valid while it is
  // being erased there.
  for (const std::string& g : std::vector<std::string>(_order)) {
    auto it = _groups.find(g);
    auto& takes = it->second;
    size_t before = takes.size();
    std::erase_if(takes, [&](const AudioEntryPtr& e) { return e->file == file; });
    if (takes.size() == before) continue;
    removed = true;
    // The takes behind the removed one have moved up, so the remembered index may now mean another
    // take.
    _lastPick.erase(g);
    // An emptied group must go altogether: resolveAt accepts a key as soon as its group exists,
    // and would otherwise stop here instead of trying the fallbacks.
    if (takes.empty()) {
      _groups.erase(it);
      std::erase(_order, g);
    }
  }
  return removed;
}

}  // namespace vorthune
