/*
 * Keeps the fixed table of story dungeons that quest givers can send a player into, and the time
 * limits on starting them. Lookups hand out pointers into that one table, and a dungeon's floor
 * count and level requirement come from its dungeon class rather than from the row. Cooldowns are
 * held per giver: a class id is first turned into its giver, and the giver's last start decides
 * how long is left. Those starts travel to and from the character's JSON, where an older single
 * timestamp is still understood. A separate limit keeps a list of recent start times within a
 * sliding window; the cooldown decoder borrows its timestamp parser.
 */
#include "sim/story_activities.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>

#include "dungeon/dungeon_depth.h"
#include "imports/dungeon_class_import.h"
#include "sim/account_play_cooldown.h"

namespace vorthune {

// Built on the first call and never changed, so pointers to its rows stay valid for the rest of
// the run. Row order matters: it breaks ties in `byDifficulty` and sets the order of `giverIds`.
// The flag id and the dungeon class id are separate keys even though most rows spell them alike;
// the Mouse King's row has "revenge_of_the_mouse_king" beside "mouse_king_revenge", so one can't
// stand in for the other.
const std::vector<ZezavuStoryActivity>& ZezavuStoryActivities::all() {
  static const std::vector<ZezavuStoryActivity> table{
      {"plague_bat", "plague_bat_cave", "plague_bat_cave", "Plague Bat Cave descend",
       "A new mission awaits at Zezavu. A Plague Bat cave has been found.",
       "A swarm of Plague Bats nests in a deep cave. Zezavu can send you down for an eight-minute hunt.", "Descend",
       9655, "zezavu"},
      {"mouse_king", "revenge_of_the_mouse_king", "mouse_king_revenge", "Revenge of the Mouse King",
       "The Mouse King plans revenge. Zezavu knows more about it.",
       "The Mouse King plans revenge. Zezavu can send you into its lair.", "Enter the lair", std::nullopt, "zezavu"},
      {"Winter Beast", "snowbound_pass", "snowbound_pass", "Snowbound Pass",
       "A new mission awaits at Zezavu. The Snowbound Pass has been found.",
       "The Snowbound Pass lies beyond the winter wastes. Zezavu can send you there.", "Enter the pass", std::nullopt,
       "zezavu"},
      {"Spiteful Goblin Rider", "goblin_apostate", "goblin_apostate", "Goblin Apostate",
       "A new mission awaits at Zezavu. The Goblin Apostate has been sighted.",
       "The Goblin Apostate hides in a shallow den. Zezavu can send you after it.", "Enter the den", std::nullopt,
       "zezavu"},
      {"baby_emerald_dragon", "baby_emerald_dragon", "baby_emerald_dragon", "Hatchling Emerald Dragon",
       "A new mission awaits at Zezavu. The Hatchling Emerald Dragon has been sighted.",
       "The Hatchling Emerald Dragon guards a verdant cavern. Zezavu can send you after it.", "Enter the cavern",
       std::nullopt, "zezavu"},
      {"baby_deathbringer_dragon", "baby_deathbringer_dragon", "baby_deathbringer_dragon",
       "Hatchling Deathbringer Dragon",
       "A new mission awaits at Zezavu. The Hatchling Deathbringer Dragon has been sighted.",
       "The Hatchling Deathbringer Dragon roosts in a scorched den. Zezavu can send you after it.", "Enter the roost",
       std::nullopt, "zezavu"},
      {"Hairy Fairy", "hairy_fairy_lair", "hairy_fairy_lair", "Hairy Fairy Lair",
       "A new mission awaits at Zezavu. The Hairy Fairy's lair has been found.",
       "The Hairy Fairy retreated deep into an enchanted grove. Zezavu can send you into its lair.", "Enter the lair",
       std::nullopt, "zezavu"},
      {"kemet_scarab_matriarch", "kemet_scarab_hive", "kemet_scarab_hive", "Scarab Hive",
       "A new mission awaits at Neferkhet. The Scarab Matriarch's hive lies beneath the dunes.",
       "Beneath the dunes the Matriarch's brood still hatches. Neferkhet can send you into the hive.", "Enter the hive",
       std::nullopt, "neferkhet"},
      {"kemet_wepwawet", "kemet_jackal_warrens", "kemet_jackal_warrens", "Jackal Warrens",
       "A new mission awaits at Neferkhet. Wepwawet's pack dens have been found.",
       "Wepwawet's kin howl in warrens under the oasis. Neferkhet can send you after the pack.", "Enter the warrens",
       std::nullopt, "neferkhet"},
      {"kemet_sobeks_chosen", "kemet_sunken_shrine", "kemet_sunken_shrine", "Sunken Shrine of Sobek",
       "A new mission awaits at Neferkhet. The Sunken Shrine of Sobek has surfaced.",
       "The crocodile cult guards a drowned shrine in the marsh. Neferkhet can send you into its halls.",
       "Enter the shrine", std::nullopt, "neferkhet"},
      {"kemet_vizier_khaemwaset", "kemet_tomb_of_khaemwaset", "kemet_tomb_of_khaemwaset", "Tomb of Khaemwaset",
       "A new mission awaits at Neferkhet. The Vizier's sealed tomb has been opened.",
       "The Vizier's true tomb is a labyrinth of the embalmed. Neferkhet can send you through its seals.",
       "Break the seals", std::nullopt, "neferkhet"},
      {"kemet_high_priest_of_set", "kemet_sanctum_of_set", "kemet_sanctum_of_set", "Sanctum of Set",
       "A new mission awaits at Neferkhet. The inner Sanctum of Set burns once more.",
       "Below the temple, Set's zealots guard his burning sanctum. Neferkhet can send you down.", "Descend",
       std::nullopt, "neferkhet"},
      {"kemet_ammit", "kemet_hall_of_two_truths", "kemet_hall_of_two_truths", "Hall of Two Truths",
       "A new mission awaits at Neferkhet. The Hall of Two Truths awaits the worthy.",
       "Where hearts are weighed, Ammit's devourers feast. Neferkhet can send you to be judged.", "Face judgement",
       std::nullopt, "neferkhet"},
      {"kemet_apep", "kemet_twelfth_hour", "kemet_twelfth_hour", "The Twelfth Hour",
       "A new mission awaits at Neferkhet. The Twelfth Hour of the Duat has begun.",
       "At the last hour of night Apep rises again from the Duat. Neferkhet can send you to end the chaos for good.",
       "Enter the Duat", std::nullopt, "neferkhet"},
      {"kemet_osiris_betrayed", "kemet_halls_of_judgment", "kemet_halls_of_judgment", "Halls of Judgment",
       "A new mission awaits at Neferkhet. The Halls of Judgment stand unguarded.",
       "Osiris' Deathguard still keeps the halls where the dead are judged. Neferkhet can send you past the sealed "
       "gate.",
       "Enter the Halls", std::nullopt, "neferkhet"},
      {"kemet_nun", "kemet_waters_of_nun", "kemet_waters_of_nun", "Waters of Nun",
       "A new mission awaits at Neferkhet. The Waters of Nun churn once more.",
       "Isfet still boils out of the primordial abyss. Neferkhet can send you down to hold back the chaos before "
       "creation.",
       "Descend into Nun", std::nullopt, "neferkhet"},
      {"nifl_grimbristle", "nifl_tusk_hollow", "nifl_tusk_hollow", "Tusk Hollow",
       "A new mission awaits at Sigrid. Grimbristle's sounder still roots in a hollow under Hrimwood.",
       "Grimbristle's young still root in a hollow under the oldest pines. Sigrid can send you down.",
       "Enter the hollow", std::nullopt, "sigrid"},
      {"nifl_fenrisulf", "nifl_wolf_den", "nifl_wolf_den", "The Wolf Den",
       "A new mission awaits at Sigrid. Fenrisulf's den runs deep under Wolfmark.",
       "Fenrisulf's den runs deep under the Wolfmark gullies. Sigrid knows the way in.", "Enter the den", std::nullopt,
       "sigrid"},
      {"nifl_hafgufa", "nifl_serpent_grotto", "nifl_serpent_grotto", "Serpent Grotto",
       "A new mission awaits at Sigrid. Hafgufa's brood nests in a grotto under the fjord.",
       "Under the fjord ice Hafgufa's brood still hatches. Sigrid can open the grotto.", "Enter the grotto",
       std::nullopt, "sigrid"},
      {"nifl_hrolf", "nifl_hrolfs_barrow", "nifl_hrolfs_barrow", "Hrolf's Barrow",
       "A new mission awaits at Sigrid. Hrolf's own barrow lies sealed below the downs.",
       "Hrolf's own barrow lies sealed below the downs, full of his oath-sworn dead.", "Enter the barrow", std::nullopt,
       "sigrid"},
      {"nifl_gryla", "nifl_troll_warren", "nifl_troll_warren", "Troll Warren",
       "A new mission awaits at Sigrid. Gryla's warren honeycombs the glacier.",
       "Gryla's children still crowd the warren deep in the glacier.", "Enter the warren", std::nullopt, "sigrid"},
      {"nifl_utgarda_loki", "nifl_utgard_vaults", "nifl_utgard_vaults", "Vaults of Utgard",
       "A new mission awaits at Sigrid. The vaults under Utgard hold the giant king's hoard.",
       "The vaults under Utgard hold the giant king's hoard and its guards.", "Enter the vaults", std::nullopt,
       "sigrid"},
      {"nifl_brynhild", "nifl_valhalla_trial", "nifl_valhalla_trial", "Trial of the Einherjar",
       "A new mission awaits at Sigrid. The Einherjar invite you to their endless battle.",
       "The Einherjar fight forever in the Hall of the Slain. Join their endless battle.", "Take the trial",
       std::nullopt, "sigrid"},
      {"nifl_hel", "nifl_eljudnir", "nifl_eljudnir", "Eljudnir",
       "A new mission awaits at Sigrid. Hel's hall Eljudnir lies open.",
       "Eljudnir, Hel's hall, still feasts the dead. Sigrid can send you through its gate.", "Enter Eljudnir",
       std::nullopt, "sigrid"},
      {"nifl_nidhoggr", "nifl_hvergelmir", "nifl_hvergelmir", "Hvergelmir",
       "A new mission awaits at Sigrid. The spring of Hvergelmir boils with Nidhoggr's brood.",
       "Nidhoggr's brood still swarms the roaring spring of Hvergelmir.", "Descend to Hvergelmir", std::nullopt,
       "sigrid"},
  };
  return table;
}

// Exact, case-sensitive match by linear scan; the first row wins, so a second row with the same
// class id would never be found here. Null means the class is not a story activity, and the
// callers below each turn that into their own fallback.
const ZezavuStoryActivity* ZezavuStoryActivities::byDungeonClassId(std::string_view classId) {
  for (const ZezavuStoryActivity& a : all())
    if (a.dungeonClassId == classId) return &a;
  return nullptr;
}

// The name must match the table's spelling to the letter: some rows use ids such as "mouse_king",
// others names with capitals and spaces such as "Winter Beast". Null when the class triggers no
// activity.
const ZezavuStoryActivity* ZezavuStoryActivities::byTriggerClassName(std::string_view className) {
  for (const ZezavuStoryActivity& a : all())
    if (a.triggerClassName == className) return &a;
  return nullptr;
}

// Read from the dungeon class at each call, so the count follows the class definition and no copy
// in the table can drift from it. A row whose class is not found counts as one floor.
int64_t ZezavuStoryActivity::levelCount() const {
  const DungeonClassDef* c = DungeonClasses::byId(dungeonClassId);
  return c ? int64_t(c->levels.size()) : 1;
}

// Falls back to 1 when the dungeon class is not found, which also sorts such a row among the
// easiest in `byDifficulty`.
int64_t ZezavuStoryActivity::minimumLevel() const {
  const DungeonClassDef* c = DungeonClasses::byId(dungeonClassId);
  return c ? c->minimumLevel : 1;
}

// A story activity has a fixed depth, so `requested` is ignored for it: asking for 20 floors of a
// class with 3 levels still gives 3. For other classes the request counts, after clamping.
int64_t ZezavuStoryActivities::floorsToBuild(std::string_view classId, int64_t requested) {
  if (const ZezavuStoryActivity* a = byDungeonClassId(classId)) return a->levelCount();
  return DungeonDepth::clampRequestedLevels(requested);
}

// One giver's activities, easiest first. An unknown giver gets an empty list. The pointers lead
// into the static table, so the caller must not free them.
std::vector<const ZezavuStoryActivity*> ZezavuStoryActivities::byDifficulty(std::string_view giver) {
  std::vector<const ZezavuStoryActivity*> out;
  for (const ZezavuStoryActivity& a : all())
    if (a.giverNpcId == giver) out.push_back(&a);
  // A stable sort keeps rows with equal minimum levels in table order. With levels 30, 10, 30 the
  // second row moves to the front and the two 30s keep their order, so the list looks the same on
  // each call.
  std::stable_sort(out.begin(), out.end(), [](const ZezavuStoryActivity* a, const ZezavuStoryActivity* b) {
    return a->minimumLevel() < b->minimumLevel();
  });
  return out;
}

std::vector<const ZezavuStoryActivity*> ZezavuStoryActivities::unlockedActivityTabEntries(const StoryFlags& flags,
                                                                                          std::string_view giver) {
  std::vector<const ZezavuStoryActivity*> out;
  // The flag is looked up by the activity's own id, not by its dungeon class id. Filtering a list
  // that is already sorted keeps the easiest-first order.
  for (const ZezavuStoryActivity* a : byDifficulty(giver))
    if (flags.isTrue(a->id)) out.push_back(a);
  return out;
}

// Empty has two meanings: the activity asks for no item, or the class is not a story activity at
// all. A caller that must tell them apart has to ask `byDungeonClassId`.
std::optional<int64_t> ZezavuActivityEntryItem::requiredItemIdFor(std::string_view classId) {
  const ZezavuStoryActivity* a = ZezavuStoryActivities::byDungeonClassId(classId);
  return a ? a->entryItemId : std::nullopt;
}

// A class outside the table falls to "zezavu", so marking such a class as started puts Zezavu's
// own activities on cooldown too.
std::string ZezavuActivityCooldown::giverFor(std::string_view classId) {
  const ZezavuStoryActivity* a = ZezavuStoryActivities::byDungeonClassId(classId);
  return a ? a->giverNpcId : "zezavu";
}

// Stored under the giver, not the class: starting the Wolf Den also holds back Hel's hall, since
// both belong to "sigrid", while the activities of "neferkhet" stay open.
void ZezavuActivityCooldown::markStarted(ActivityStarts& starts, std::string_view classId, codec::WireTime at) {
  starts.set(giverFor(classId), at);
}

double ZezavuActivityCooldown::remainingSecondsForGiver(const std::string& giver, codec::WireTime now,
                                                        const ActivityStarts& starts) {
  // A giver with no recorded start has no wait, so the answer is 0 and the cooldown rule is not
  // asked.
  const codec::WireTime* at = starts.find(giver);
  return at ? AccountPlayCooldown::remainingSeconds(*at, now) : 0.0;
}

double ZezavuActivityCooldown::remainingSecondsForClass(std::string_view classId, codec::WireTime now,
                                                        const ActivityStarts& starts) {
  return remainingSecondsForGiver(giverFor(classId), now, starts);
}

boost::json::object ZezavuActivityCooldown::encode(const ActivityStarts& starts) {
  // Sorted by giver id before writing, because the JSON object keeps insertion order; the same
  // starts therefore give the same output whatever order they were recorded in.
  std::vector<std::pair<std::string, codec::WireTime>> sorted;
  for (const auto& [giver, at] : starts) sorted.emplace_back(giver, at);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  boost::json::object out;
  for (const auto& [giver, at] : sorted) out[giver] = codec::formatWireTime(at);
  return out;
}

// Distinct givers in the order they first appear in the table: "zezavu", "neferkhet", "sigrid". A
// new giver in the table joins by itself, and with it the spread of the old timestamp in `decode`.
const std::vector<std::string>& ZezavuActivityCooldown::giverIds() {
  static const std::vector<std::string> kGivers = [] {
    std::vector<std::string> out;
    for (const ZezavuStoryActivity& a : ZezavuStoryActivities::all())
      if (std::find(out.begin(), out.end(), a.giverNpcId) == out.end()) out.push_back(a.giverNpcId);
    return out;
  }();
  return kGivers;
}

ActivityStarts ZezavuActivityCooldown::decode(const boost::json::object& character) {
  ActivityStarts out;
  // The old single timestamp applied to all givers, so it is spread over each of them first. This
  // must come before the per-giver entries, which then replace it. With an old value of 10:00 and
  // a "sigrid" entry of 12:00, Sigrid ends at 12:00 and the other two at 10:00.
  if (auto legacy = ZezavuTaskLimit::parseStart(character.if_contains("activityLastStartedAt")))
    for (const std::string& giver : giverIds()) out.set(giver, *legacy);
  // A missing or non-object value is skipped, and so is an entry that doesn't parse, which leaves
  // that giver with the old timestamp if there was one. Giver ids are not checked against the
  // table.
  if (const boost::json::value* byGiver = character.if_contains("activityStartedAtByGiver");
      byGiver && byGiver->is_object())
    for (const auto& [giver, at] : byGiver->as_object())
      if (auto t = ZezavuTaskLimit::parseStart(&at)) out.set(std::string(giver), *t);
  return out;
}

// The whole message must be the command, apart from surrounding whitespace and letter case: "
// /ActivityClear " matches, "/activityclear now" does not. Blank text trims to an empty string and
// is refused.
bool ZezavuActivityCooldown::isClearCommand(std::string_view chatText) {
  size_t b = 0, e = chatText.size();
  while (b < e && std::isspace(static_cast<unsigned char>(chatText[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(chatText[e - 1]))) --e;
  std::string whole(chatText.substr(b, e - b));
  // The cast to unsigned char is needed because `std::tolower` is undefined for negative values,
  // which bytes of UTF-8 text can be where char is signed.
  for (char& c : whole) c = char(std::tolower(static_cast<unsigned char>(c)));
  return whole == "/activityclear";
}

// Accepts a null pointer, so the result of `if_contains` can be passed straight in; anything but a
// JSON string counts as no start.
std::optional<codec::WireTime> ZezavuTaskLimit::parseStart(const boost::json::value* v) {
  if (!v || !v->is_string()) return std::nullopt;
  return codec::readWireTime(std::string_view(v->as_string()), true);
}

// Entries that don't parse are dropped one by one and the rest are kept in their stored order. A
// missing or non-array value gives an empty list.
std::vector<codec::WireTime> ZezavuTaskLimit::parseStarts(const boost::json::value* v) {
  std::vector<codec::WireTime> out;
  if (!v || !v->is_array()) return out;
  for (const boost::json::value& e : v->as_array())
    if (auto t = parseStart(&e)) out.push_back(*t);
  return out;
}

std::vector<codec::WireTime> ZezavuTaskLimit::activeStarts(const std::vector<codec::WireTime>& starts,
                                                           codec::WireTime now) {
  constexpr int64_t kWindowMicros = kWindowSeconds * 1000000;
  std::vector<codec::WireTime> out;
  // The window is half open: a start made exactly at `now` counts, one exactly `kWindowSeconds`
  // old no longer does. Starts later than `now` are left out as well, so a timestamp ahead of the
  // clock uses up nothing until its time comes.
  for (const codec::WireTime& t : starts)
    if (t <= now && now.epochMicros - t.epochMicros < kWindowMicros) out.push_back(t);
  std::sort(out.begin(), out.end());
  return out;
}

// Returns a new list and leaves the input alone. Pruning is measured from `at`, so expired starts
// fall away with each recording and the list doesn't grow without end.
std::vector<codec::WireTime> ZezavuTaskLimit::recordStart(const std::vector<codec::WireTime>& starts,
                                                          codec::WireTime at) {
  std::vector<codec::WireTime> out = activeStarts(starts, at);
  // The same instant is recorded once, so repeating a call with an equal `at` doesn't count as a
  // second start.
  if (std::find(out.begin(), out.end(), at) == out.end()) out.push_back(at);
  std::sort(out.begin(), out.end());
  return out;
}

// Writes the starts in the order given, without pruning, as an array of time strings, the shape
// `parseStarts` reads.
boost::json::array ZezavuTaskLimit::encodeStarts(const std::vector<codec::WireTime>& starts) {
  boost::json::array out;
  for (const codec::WireTime& t : starts) out.emplace_back(codec::formatWireTime(t));
  return out;
}

}  // namespace vorthune
