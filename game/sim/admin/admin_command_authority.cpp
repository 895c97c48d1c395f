/*
 * Recognises slash commands in chat text, checks that the typing actor may use them, and turns
 * them into simulation events. tryApply is the entry point: it tests the two whole-line clear
 * commands, then /grantvyre, then looks the first word up in kHandlers, where gate must fill in
 * the admin before the handler runs. Handlers read the parsed Context, change the world or call
 * AdminCommandRules, and answer through applied or reject. The static parsers turn words into
 * checked values and give none for bad input. A refusal carries a reason code, which
 * chatRejectionLine maps to English text.
 */
#include "sim/admin/admin_command_authority.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/codec/wire_text.h"
#include "core/game_ids.h"
#include "sim/items/wand_infusion.h"
#include "imports/creature_balance.h"
#include "imports/floor_services.h"
#include "imports/item_balance.h"
#include "sim/admin/admin_vyre_grant.h"
#include "sim/day_night_cycle.h"
#include "sim/quests/arena_authority.h"
#include "sim/quests/night_reign_authority.h"
#include "sim/items/bag_rules.h"
#include "sim/items/item_row.h"
#include "sim/items/retired_items.h"
#include "sim/lands.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_social.h"
#include "sim/social/chat_authority.h"
#include "sim/story_activities.h"
#include "sim/weather.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/admin/admin_command_detail.h"
#include "sim/items/forge_gems.h"

namespace vorthune {

namespace admin_command_detail {

// A fixed ASCII set, so splitting does not depend on the locale and is defined for negative char
// values, which the bytes of UTF-8 letters can be.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Commands are trimmed of white space as every other text of the game is.
using codec::trimWhiteSpace;

// Changes A to Z and leaves every other byte alone, so multi-byte UTF-8 letters stay intact but
// are not case-folded.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Splits on runs of white space and never yields an empty word: "  /tp 5 " gives "/tp" and "5".
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    // With trailing white space the first inner loop reaches the end, so start equals i and
    // nothing is added.
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

// A decimal integer: an optional sign and digits, nothing else.
std::optional<int64_t> parseInt(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string_view digits = s;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  const char* begin = s.front() == '+' ? s.data() + 1 : s.data();
  auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), value);
  // ptr must reach the end of the word, so "12x" is refused instead of read as 12; a number too
  // large for int64_t sets ec and is refused as well.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// Joins the half-open range from..to; to may lie past the end. With the words a, b, c, from 1, to
// 9 and a space as separator, the result is "b c".
std::string joined(const std::vector<std::string>& parts, size_t from, size_t to, std::string_view sep) {
  std::string out;
  for (size_t i = from; i < to && i < parts.size(); ++i) {
    if (i > from) out += sep;
    out += parts[i];
  }
  return out;
}

// The success answer, addressed to the admin who typed the line even when the command acted on
// another character.
SimEventPtr applied(const HeadlessActor& admin, std::string command, std::string message) {
  AdminCommandAppliedEvent e;
  e.actorId = admin.id;
  e.command = std::move(command);
  e.message = std::move(message);
  return makeEvent(std::move(e));
}

// The failure answer: a list with one event that carries a reason code, not display text. A new
// code needs a row in chatRejectionLine, or the player reads the general "Chat was not delivered."
// line.
SimEvents reject(const std::string& actorId, std::string reason) {
  ChatRejectedEvent e;
  e.actorId = actorId;
  e.reason = std::move(reason);
  return {makeEvent(std::move(e))};
}

// Puts the answer ahead of the events it caused. Both arguments are taken by value and their
// pointers moved, so a caller that moves its list in must not use it afterwards.
SimEvents answerThen(SimEventPtr answer, SimEvents after) {
  SimEvents out;
  out.reserve(after.size() + 1);
  out.push_back(std::move(answer));
  out.insert(out.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
  return out;
}

// The counterpart of answerThen, for a command whose effects must be seen before its answer.
SimEvents thenAnswer(SimEvents before, SimEventPtr answer) {
  before.push_back(std::move(answer));
  return before;
}

HeadlessActor* resolveActorByName(HeadlessDungeonState& world, std::string_view name) {
  // Admins may name themselves: no sender is skipped.
  return ChatAuthority::resolveActorByName(std::string(), name, world);
}

// Common steps: the actor, then the right. None: go ahead with `admin`.
std::optional<SimEvents> gate(const Context& c, HeadlessActor*& admin) {
  // The out parameter is written before any check, so it is null after "admin_no_actor" and set
  // but not cleared to act after "admin_only". Use it only when the result is none.
  admin = c.world.actorState(c.intent.actorId);
  if (!admin) return reject(c.intent.actorId, "admin_no_actor");
  if (auto refused = AdminCommandAuthority::rejectUnlessAdmin(*admin)) return refused;
  return std::nullopt;
}

std::string positionLabel(int64_t floorId, int64_t x, int64_t y) {
  std::string out = std::to_string(x) + ", " + std::to_string(y) + " on floor " + std::to_string(floorId);
  // The land name is added only when Lands knows the floor, giving "X, Y on floor F (land)" or the
  // same text without the brackets.
  if (auto land = Lands::labelFor(floorId)) out += " (" + *land + ")";
  return out;
}

// World units to tile index at 16 units a tile, cut towards zero: 40.0 / 16 is 2.5, which gives
// tile 2.
int64_t tileOf(double world) { return static_cast<int64_t>(std::trunc(world / 16.0)); }

// Offsets as x, y, going round the centre from (0, -1). The order is fixed, so the same world
// state gives the same tile each time, and changing it changes where things land.
constexpr int64_t kNeighbourOrder[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

// Tries the eight tiles around the actor, on that actor's floor, and takes the first walkable one.
// The actor's own tile is not tried; none means all eight were refused.
std::optional<std::pair<int64_t, int64_t>> adjacentWalkableTile(const HeadlessDungeonState& world,
                                                                const HeadlessActor& around,
                                                                const std::optional<std::string>& ignore) {
  const int64_t x = tileOf(around.worldX), y = tileOf(around.worldY);
  HeadlessDungeonState::WalkExceptions except;
  // Passed to canWalkTile as its actor exception; when ignore is none, no actor is excepted.
  except.actorId = ignore;
  for (const auto& d : kNeighbourOrder) {
    if (world.canWalkTile(around.floorId, x + d[0], y + d[1], except)) return std::make_pair(x + d[0], y + d[1]);
  }
  return std::nullopt;
}

// Returns the word alone, without the number; 0 takes the plural form.
std::string plural(int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// Always refuses in this world; the handler exists so that the line is still recognised as a
// command and does not go out as chat.
SimEvents claimIsle(Context&, HeadlessActor& admin) { return reject(admin.id, "admin_claimisle_unavailable"); }

SimEvents commandList(Context& c, HeadlessActor& admin) {
  SimEvents out;
  // One event per line, so the client shows the list as separate chat lines in this order.
  for (const auto& line : AdminCommandAuthority::commandListLines()) out.push_back(applied(admin, "/commands", line));
  (void)c;
  return out;
}

// Families whose rules live elsewhere.
SimEvents delegated(Context& c, HeadlessActor& admin) {
  // An engaged but empty event list counts as handled; only none leads to the refusal below.
  if (auto answer = c.rules.apply(c.command, c.intent, admin, c.world)) return std::move(*answer);
  return reject(admin.id, "admin_command_unavailable");
}

// "/nightreign [seconds]": 120 s when bare; fewer than 35 would leave no
// time to enlist.
SimEvents nightReign(Context& c, HeadlessActor& admin) {
  // Only a bare command gets the default. Two or more words leave seconds at none, as does a word
  // that is not a number, so both end in the usage refusal below.
  std::optional<int64_t> seconds = c.args.empty() ? std::optional<int64_t>(120) : std::nullopt;
  if (c.args.size() == 1) seconds = parseInt(c.args[0]);
  if (!seconds || *seconds < 35 || *seconds > 31536000) return reject(admin.id, "admin_nightreign_usage");
  // The range was checked above, so the authority receives 35 to 31536000 seconds; the text it
  // returns becomes the answer's message.
  return {applied(admin, c.command, NightReignAuthority::scheduleAdminStart(c.world, *seconds))};
}

using Handler = Command*;
// Ties a lower-case command name to its function. Names are compared exactly with commandName's
// output, so an entry with a capital letter would never match.
struct CommandEntry {
  const char* name;
  Handler handler;
};

// In dispatch order; the two clear commands come first and match whole lines.
constexpr CommandEntry kHandlers[] = {
    {"/nightreign", nightReign}, {"/time", time},
    {"/rain", rain},
    {"/item", itemGrant},       {"/rites", delegated},
    {"/skins", delegated},      {"/commands", commandList},
    {"/forgekit", forgeKit},    {"/monster", monsterSpawn},
    {"/unlockwarps", unlockWarps}, {"/questline", questLine},
    {"/questadvance", questAdvance}, {"/questcomplete", questComplete},
    {"/tp", teleport},          {"/tpplayer", teleport},
    {"/tpto", teleportTo},      {"/where", where},
    {"/invisible", invisible},  {"/levelup", levelUp},
    {"/setlevel", setLevel},    {"/setrebirths", setRebirths},
    {"/resetskills", resetSkills}, {"/claimisle", claimIsle},
};

// The names isAdminCommand recognises, kept apart from kHandlers because /grantvyre has no entry
// there. A new command needs a row in both tables, and a line in commandListLines to be shown by
// /commands.
constexpr const char* kCommandNames[] = {
    "/nightreign", "/item",       "/rites",     "/skins",       "/commands",       "/forgekit",
    "/monster",    "/unlockwarps", "/tp",       "/tpplayer",    "/tpto",           "/where",
    "/invisible",  "/questline",  "/questadvance", "/questcomplete", "/time",     "/rain",
    "/levelup",    "/setlevel",   "/setrebirths", "/resetskills", "/claimisle",    "/grantvyre"};

}  // namespace admin_command_detail

using namespace admin_command_detail;

bool AdminCommandRules::rollsElementOnCreate(int64_t classId) const {
  return items::SimWandInfusion::rollsOnCreate(classId);
}

std::optional<std::string> AdminCommandRules::resolveElement(int64_t classId,
                                                             const std::optional<std::string>& requested) const {
  // A requested element wins and is returned as it came, without a check against the class; the
  // catalogue is asked only when nothing was requested.
  if (requested) return requested;
  const ItemBalanceEntry* entry = ItemBalanceData::entryFor(classId);
  if (entry && entry->attackElement && !entry->attackElement->empty()) return entry->attackElement;
  return std::nullopt;
}

bool AdminCommandRules::isUniqueClass(int64_t classId) const {
  const ItemBalanceEntry* entry = ItemBalanceData::entryFor(classId);
  // An id that is not in the catalogue counts as not unique.
  return entry && entry->unique;
}

AdminCommandRules& AdminCommandRules::neutral() {
  // One shared instance, built on first use and handed out by non-const reference, so an override
  // of these rules should be its own object and not a change to this one.
  static AdminCommandRules rules;
  return rules;
}

// Does not test for a slash: "  /TP 1 2 3" gives "/tp", and "Hello there" gives "hello". Callers
// that need a command must check the first character.
std::string AdminCommandAuthority::commandName(std::string_view text) {
  std::string_view t = trimWhiteSpace(text);
  size_t cut = 0;
  while (cut < t.size() && !isSpace(t[cut])) ++cut;
  return lower(t.substr(0, cut));
}

std::vector<std::string> AdminCommandAuthority::arguments(std::string_view text) {
  auto all = words(trimWhiteSpace(text));
  // The first word is the command itself; empty text has none to erase.
  if (!all.empty()) all.erase(all.begin());
  return all;
}

std::optional<int64_t> AdminCommandAuthority::idArgument(std::string_view text) {
  auto all = words(trimWhiteSpace(text));
  // Exactly one argument is allowed: "/monster 12" gives 12, while "/monster", "/monster 12 3" and
  // "/monster 0" give none.
  if (all.size() != 2) return std::nullopt;
  auto id = parseInt(all[1]);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// Works on bytes and replaces each matching three-byte sequence with one ASCII character, so the
// result is never longer than the input. Phones and word processors often insert such quotes, and
// a quoted item name would not be found with them.
std::string AdminCommandAuthority::normalizeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // U+2018, U+2019, U+201C, U+201D are E2 80 98/99/9C/9D in UTF-8.
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
        static_cast<unsigned char>(text[i + 1]) == 0x80) {
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (third == 0x98 || third == 0x99) {
        out += '\'';
        i += 2;
        continue;
      }
      if (third == 0x9C || third == 0x9D) {
        out += '"';
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A test of the text alone: it looks at neither the actor nor the world. The clear commands must
// be the entire line, so "/arenaclear now" is not one, while the other names may be followed by
// anything.
bool AdminCommandAuthority::isAdminCommand(std::string_view text) {
  const std::string whole = lower(trimWhiteSpace(text));
  if (whole == "/arenaclear" || whole == "/activityclear") return true;
  const std::string name = commandName(text);
  return std::find_if(std::begin(kCommandNames), std::end(kCommandNames),
                      [&](const char* n) { return name == n; }) != std::end(kCommandNames);
}

std::optional<std::string> AdminCommandAuthority::unknownToServerNotice(std::string_view text) {
  if (!isAdminCommand(text)) return std::nullopt;
  return "This server does not know " + commandName(text) + ". It was sent as chat.";
}

// The result reads the other way round from a yes or no: none means the actor may go on, a value
// is the refusal to return.
std::optional<SimEvents> AdminCommandAuthority::rejectUnlessAdmin(const HeadlessActor& actor) {
  if (actor.admin) return std::nullopt;
  return reject(actor.id, "admin_only");
}

std::optional<int64_t> AdminCommandAuthority::setRebirthsTarget(const std::vector<std::string>& args) {
  std::optional<int64_t> total;
  if (args.size() == 1) {
    total = parseInt(args[0]);
  } else if (args.size() == 2) {
    auto grand = parseInt(args[0]), rebirths = parseInt(args[1]);
    // The parts are bounded before they are multiplied, so the product cannot overflow. Rebirths
    // stop at 9 because ten of them are counted as one grand rebirth.
    if (grand && rebirths && *grand >= 0 && *rebirths >= 0 && *rebirths <= 9 && *grand <= 1000) {
      // For example "3 1" gives 3 * 10 + 1 = 31, the same as the single argument "31".
      total = *grand * 10 + *rebirths;
    }
  }
  // The final limit covers both forms: "100 0" gives 1000 and passes, "100 1" gives 1001 and is
  // refused.
  if (!total || *total < 0 || *total > 1000) return std::nullopt;
  return total;
}

std::optional<double> AdminCommandAuthority::parseTimeHour(std::string_view word) {
  const std::string w = lower(word);
  if (w == "night") return 22.0;
  if (w == "day") return 12.0;
  if (w.empty()) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
  // from_chars also reads "nan", which is refused here; "inf" falls to the range test below.
  if (ec != std::errc() || ptr != w.data() + w.size() || std::isnan(value)) return std::nullopt;
  // The upper end is open: 23.99 passes and 24 does not, since midnight is written as 0.
  if (!(value >= 0 && value < 24)) return std::nullopt;
  return value;
}

std::string AdminCommandAuthority::clockLabel(double hour) {
  // Whole minutes within one day: 13.5 gives 810, shown as 13:30. The remainder of a negative
  // number is negative in C++, so -0.5 gives -30, and adding 1440 makes it 1410, or 23:30.
  int64_t m = static_cast<int64_t>(std::floor(60 * hour)) % 1440;
  if (m < 0) m += 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(m / 60), static_cast<int>(m % 60));
  const double night = DayNightCycle::nightFactorAtHour(hour);
  // A factor of 1 or more is night and 0 is day. Anything between is twilight, and the half of the
  // day decides its name: dusk from 12 on, dawn before it.
  const char* phase = night >= 1 ? "night" : night > 0 ? (hour >= 12 ? "dusk" : "dawn") : "day";
  return std::string(text) + " (" + phase + ")";
}

std::optional<std::vector<std::string>> AdminCommandAuthority::parseRainLands(std::string_view word) {
  const std::string w = lower(word);
  // Three spellings lead to the one land id that the weather code uses.
  if (w == "vyre" || w == "vyrewatch" || w == "mainland") return std::vector<std::string>{"mainland"};
  if (w == "hallowmere") return std::vector<std::string>{"hallowmere"};
  // Copied from the weather's own list, so a land added there is covered by "all" without a change
  // here.
  if (w == "all") return std::vector<std::string>(LandWeather::kRainLands.begin(), LandWeather::kRainLands.end());
  return std::nullopt;
}

std::optional<AdminCommandAuthority::ItemRequest> AdminCommandAuthority::parseItemRequest(std::string_view text) {
  // The views below point into this string, so it has to outlive them; what the request keeps is
  // copied out.
  const std::string normalized = normalizeQuotes(trimWhiteSpace(text));
  std::string_view t = normalized;
  size_t space = 0;
  while (space < t.size() && !isSpace(t[space])) ++space;
  if (space >= t.size()) return std::nullopt;
  std::string_view rest = trimWhiteSpace(t.substr(space + 1));
  ItemRequest request;
  if (!rest.empty() && (rest.front() == '\'' || rest.front() == '"')) {
    const char quote = rest.front();
    // The last matching quote closes the name, so an apostrophe inside it survives: 'Hunter's Bow'
    // 5 gives the name Hunter's Bow and the amount 5.
    const size_t close = rest.rfind(quote);
    // The only quote found is the opening one, so the name was never closed.
    if (close == 0) return std::nullopt;
    std::string_view name = trimWhiteSpace(rest.substr(1, close - 1));
    if (name.empty()) return std::nullopt;
    std::string_view after = rest.substr(close + 1);
    // White space must separate the name from what follows; 'Bow'5 is refused.
    if (!after.empty() && !isSpace(after.front())) return std::nullopt;
    request.name = std::string(name);
    rest = after;
  }
  auto list = words(rest);
  size_t next = 0;
  // Without a quoted name the first word must be a class id of 1 or more, and next moves past it.
  // The list is known to be non-empty then, so the unsigned subtraction below cannot wrap.
  if (!request.name) {
    if (list.empty()) return std::nullopt;
    auto id = parseInt(list[0]);
    if (!id || *id < 1) return std::nullopt;
    request.classId = *id;
    next = 1;
  }
  if (list.size() - next > 2) return std::nullopt;
  bool haveAmount = false;
  // Amount and element may come in either order: "12 3 fire" and "12 fire 3" give the same
  // request. A second amount or a second element refuses the whole line.
  for (size_t i = next; i < list.size(); ++i) {
    if (auto amount = parseInt(list[i])) {
      if (haveAmount || *amount < 1 || *amount > 10000) return std::nullopt;
      request.amount = *amount;
      haveAmount = true;
      continue;
    }
    const std::string element = lower(list[i]);
    // A word that is not a number must be one of these. The usage line in chatRejectionLine prints
    // SimWandInfusion::kElements instead, so a change to the elements concerns both lists.
    static const char* kElements[] = {"blood", "fire", "ice", "lightning", "earth", "death"};
    if (request.element || std::find_if(std::begin(kElements), std::end(kElements),
                                        [&](const char* e) { return element == e; }) == std::end(kElements)) {
      return std::nullopt;
    }
    request.element = element;
  }
  return request;
}

// Names need not be unique, so several ids can come back and the caller has to deal with more than
// one. A blank name gives an empty list.
std::vector<int64_t> AdminCommandAuthority::itemIdsNamed(std::string_view name) {
  const std::string wanted = lower(trimWhiteSpace(normalizeQuotes(name)));
  std::vector<int64_t> used, unused;
  if (wanted.empty()) return used;
  for (const auto& [id, entry] : ItemBalanceData::byId()) {
    if (lower(normalizeQuotes(entry.name)) != wanted) continue;
    (entry.unused ? unused : used).push_back(id);
  }
  // Unused entries are returned only if no entry in use has the name; the two kinds are never
  // mixed.
  std::vector<int64_t>& out = used.empty() ? unused : used;
  // Sorting makes the result independent of the order in which the catalogue is walked.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::pair<std::string, std::vector<int64_t>>> AdminCommandAuthority::forgeKitGroups(
    const AdminCommandRules& rules) {
  // Both tables are indexed by tier minus one. They agree at tiers 4, 5 and 6, where the shared
  // mineral is listed once.
  static constexpr int64_t kWeaponMineral[8] = {10021, 10022, 10023, 10024, 10025, 10026, 10027, 10028};
  static constexpr int64_t kArmourMineral[8] = {10029, 10030, 10031, 10023, 10025, 10026, 10032, 10033};
  std::vector<std::pair<std::string, std::vector<int64_t>>> groups;
  // Drops ids the catalogue does not have and repeats, keeping the first occurrence and the given
  // order. A group may end up empty but is still listed.
  auto keep = [](std::vector<int64_t> ids) {
    std::vector<int64_t> out;
    for (int64_t id : ids) {
      if (ItemBalanceData::entryFor(id) && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
  };
  for (int64_t g = 1; g <= 8; ++g) {
    const int64_t t = std::clamp<int64_t>(g - 1, 0, 7);
    std::vector<int64_t> ids{kWeaponMineral[t]};
    if (kArmourMineral[t] != kWeaponMineral[t]) ids.push_back(kArmourMineral[t]);
    // Two neighbouring tiers share one step: tiers 1 and 2 give 1, 3 and 4 give 2, 5 and 6 give 3,
    // 7 and 8 give 4.
    const int64_t a = (g + 1) / 2;
    // Steps 1 to 3 are computed in strides of three, and step 4 uses a separate id block. Tier 3
    // has step 2 and adds 10002, 10005 and 10008, then 10012, 10015 and 10018 below; tier 7 adds
    // 11000 to 11002, then 11003 to 11005.
    for (int64_t i = 0; i < 3; ++i) ids.push_back(a < 4 ? 10000 + 3 * i + a : 11000 + i);
    for (int64_t i = 0; i < 3; ++i) ids.push_back(a < 4 ? 10010 + 3 * i + a : 11003 + i);
    groups.emplace_back(std::to_string(g), keep(std::move(ids)));
  }
  groups.emplace_back("gems", keep({forge_gems::kSoulGem, forge_gems::kBlessedGem, forge_gems::kSoulShard}));
  // Supplied by the rules object; the neutral rules return no ids, which leaves this group empty.
  std::vector<int64_t> runes = rules.runeClassIds();
  std::sort(runes.begin(), runes.end());
  groups.emplace_back("runes", keep(std::move(runes)));
  std::vector<int64_t> shards;
  for (int64_t id = 9600; id <= 9617; ++id) shards.push_back(id);
  groups.emplace_back("shards", keep(std::move(shards)));
  return groups;
}

std::string AdminCommandAuthority::forgeKitUsage() {
  return "Usage: /forgekit <TIER 1-8>, or one of gems, runes, shards";
}

std::optional<std::string> chatRejectionLine(std::string_view reason) {
  static const std::pair<std::string_view, std::string_view> kLines[] = {
      {"unknown_player", "Player not found."},
      {"not_in_guild", "You are not in a guild."},
      {"too_long", "Message too long (max 255 characters)."},
      {"unknown_command", "There is no such command. The line was not sent."},
      {"too_fast", "You are sending messages too fast. Wait a moment."},
      {"nobody_heard", "No one is near enough to hear you. Say reaches 4 tiles, /yell reaches 12."},
      {"virtual_player_no_spawner", "Could not spawn the bot \u2014 no local player in the sim."},
      {"virtual_player_unknown_class", "Unknown bot class."},
      {"virtual_player_summon_required",
       "Usage: /spawn necromancer <level> <proficiency> <gearGroup> <summon>  e.g. /spawn necro 70 100 4 goblin"},
      {"virtual_player_too_many", "You already have the maximum number of bots spawned."},
      {"virtual_player_no_tile", "Could not spawn the bot \u2014 no walkable tile nearby."},
      {"virtual_player_not_allowed", "Bots are not allowed on this world."},
      {"arena_clear_need_master", "Stand near the Arena Master to reset the arena cooldown."},
      {"admin_no_actor", "Your character is not in this world, so the command did not run."},
      {"admin_only", "That command requires an admin account."},
      {"admin_command_unavailable", "That command is not available in this world."},
      {"admin_item_unknown_name", "No item has that name."},
      {"admin_item_not_wand", "Only elemental wands take an element."},
      {"admin_rites_usage", "Usage: /rites"},
      {"admin_skins_usage", "Usage: /skins"},
      {"admin_nightreign_usage", "Usage: /nightreign [seconds], at least 35"},
      {"admin_time_usage", "Usage: /time [night | day | HOUR], hour 0 to 23.99"},
      {"admin_rain_usage", "Usage: /rain [start | stop] [vyre | hallowmere | all]"},
      {"admin_grantvyre_usage", "Usage: /grantvyre <NICKNAME> <AMOUNT>, amount 1 to 100000"},
      {"admin_grantvyre_unknown_player", "No character has that name."},
      {"admin_grantvyre_unavailable", "Granting Vyre Coins needs a signed-in account. Sign in and try again."},
      {"admin_grantvyre_failed",
       "The Vyre Coin grant did not go through. Check the player's ledger before trying again."},
      {"admin_rain_land",
       "Rain only falls in Vyre Watch and Hallowmere. Name one: /rain start vyre or /rain start hallowmere."},
      {"admin_item_unknown", "Unknown item ID."},
      {"admin_item_no_room", "No room in your inventory for that item."},
      {"admin_monster_usage", "Usage: /monster <ID>"},
      {"admin_monster_unknown", "Unknown monster ID."},
      {"admin_monster_no_tile", "No free tile next to you to spawn that monster."},
      {"admin_unlockwarps_usage", "Usage: /unlockwarps"},
      {"admin_questline_usage", "Usage: /questline <LINE> <STEP>"},
      {"admin_questline_unknown", "Unknown quest line. Use mainland, kemet, niflheim, vyre or heartborn."},
      {"admin_questline_step", "That quest line has no such step."},
      {"admin_questadvance_usage", "Usage: /questadvance [PLAYER] <LINE>"},
      {"admin_questadvance_finished", "That character has finished this quest line."},
      {"admin_questcomplete_usage", "Usage: /questcomplete [PLAYER] <QUEST_ID>"},
      {"admin_questcomplete_unknown", "No quest has that id."},
      {"admin_questcomplete_done", "That character has already completed this quest."},
      {"admin_tp_usage", "Usage: /tp <X> <Y> <Z>"},
      {"admin_tpplayer_usage", "Usage: /tpplayer <NAME> <X> <Y> <Z>"},
      {"admin_tp_unknown_floor", "No floor exists with that Z (floor id)."},
      {"admin_tp_blocked", "That tile is blocked or out of bounds."},
      {"admin_tp_dead", "Cannot teleport a dead character."},
      {"admin_tpto_usage", "Usage: /tpto <TARGET> or /tpto <PLAYER> <TARGET>"},
      {"admin_tpto_no_tile", "No free tile next to that character."},
      {"admin_invisible_usage", "Usage: /invisible [on | off]"},
      {"admin_levelup_usage", "Usage: /levelup <LEVELS> or /levelup <PLAYER> <LEVELS>"},
      {"admin_levelup_max", "That character is already at the highest level."},
      {"admin_setlevel_usage", "Usage: /setlevel <LEVEL>, from 1 to the level cap"},
      {"admin_setrebirths_usage",
       "Usage: /setrebirths <COUNT> (0 to 1000, 31 = 3 Grand Rebirths + 1) or /setrebirths <GRAND> <REBIRTHS> "
       "(rebirths 0 to 9)"},
      {"admin_resetskills_nothing", "That character has no skill points to refund."},
      {"admin_claimisle_usage", "Usage: /claimisle [TAG]"},
      {"admin_claimisle_no_guild", "No guild has that tag. Join a guild or name a tag: /claimisle TAG"},
      {"admin_claimisle_unavailable", "Crown Isle can only be claimed on an online world."},
  };
  // No line at all, unlike an unknown code, which still gets the general text at the end.
  if (reason == "empty") return std::nullopt;
  if (reason == "admin_item_usage") {
    std::string line = "Usage: /item <ID or 'NAME'> [AMOUNT] [ELEMENT], amount 1 to 10000, element one of ";
    // Built from the wand element list at call time, which is why this usage text is not a row of
    // the table.
    for (size_t i = 0; i < items::SimWandInfusion::kElements.size(); ++i) {
      if (i) line += ", ";
      line += items::SimWandInfusion::kElements[i];
    }
    return line;
  }
  if (reason == "admin_forgekit_usage") return AdminCommandAuthority::forgeKitUsage();
  for (const auto& [code, line] : kLines)
    if (code == reason) return std::string(line);
  return std::string("Chat was not delivered.");
}

// Built once and returned by reference. The text is written by hand and not derived from
// kHandlers, so changed arguments must be changed here too.
const std::vector<std::string>& AdminCommandAuthority::commandListLines() {
  static const std::vector<std::string> kLines = {
      "Admin commands:",
      "/commands: list every admin command",
      "/item <ID or 'NAME'> [AMOUNT] [ELEMENT]: put an item in your inventory",
      "/forgekit <TIER | gems | runes | shards>: Holy Forge materials and gold",
      "/rites: unlock every Holy Forge pattern and rite",
      "/skins: unlock every forge skin",
      "/monster <ID>: spawn a monster next to you",
      "/unlockwarps: unlock every warp stone",
      "/tp <X> <Y> <Z>: teleport yourself",
      "/tpplayer <NAME> <X> <Y> <Z>: teleport a player",
      "/tpto <TARGET> or /tpto <PLAYER> <TARGET>: teleport next to a character",
      "/where [NAME]: show where a character is",
      "/invisible [on | off]: hide from players and monsters",
      "/questline <LINE> <STEP>: move along a Chronicle quest line",
      "/questadvance [PLAYER] <LINE>: complete the current chapter of a quest line",
      "/questcomplete [PLAYER] <QUEST_ID>: complete one quest for its reward",
      "/levelup <LEVELS> or /levelup <PLAYER> <LEVELS>: add levels",
      "/setlevel <LEVEL>: set your own level",
      "/setrebirths <COUNT> or /setrebirths <GRAND> <REBIRTHS>: set your own rebirths (31 = 3 Grand Rebirths + 1)",
      "/resetskills [NAME]: refund every skill point for free",
      "/time [night | day | HOUR]: show or set the world time",
      "/rain [start | stop] [vyre | hallowmere | all]: show or set the rain",
      "/nightreign [SECONDS]: start the next Zorer Iziru soon",
      "/grantvyre <NICKNAME> <AMOUNT>: grant Vyre Coins",
      "/claimisle [TAG]: your guild (or TAG) holds Crown Isle this week",
      "/arenaclear: reset your arena cooldown at the Arena Master",
      "/activityclear: reset your activity cooldowns",
  };
  return kLines;
}

std::optional<SimEvents> AdminCommandAuthority::tryApply(const ChatIntent& intent, HeadlessDungeonState& world,
                                                         StepQuestRules* /*quests*/, AdminCommandRules* rules) {
  // Most chat is no command: answer it before copying the text.
  const std::string_view trimmed = trimWhiteSpace(intent.text);
  // The slash is required as the first character after trimming, so "see /tp" stays chat.
  if (trimmed.empty() || trimmed.front() != '/') return std::nullopt;
  AdminCommandRules& r = rules ? *rules : AdminCommandRules::neutral();
  // The entire line in lower case, since the clear commands take no arguments and are compared as
  // a whole.
  const std::string whole = lower(trimmed);
  if (whole == "/arenaclear" || whole == "/activityclear") {
    HeadlessActor* actor = world.actorState(intent.actorId);
    // An empty list is still an answer: the line counts as handled and is not sent as chat, though
    // nobody is told. This differs from gate, which reports "admin_no_actor".
    if (!actor) return SimEvents{};
    if (auto refused = rejectUnlessAdmin(*actor)) return refused;
    if (ArenaAuthority::isClearCommand(whole)) {
      // Being an admin is not enough here; the actor must also stand near the Arena Master, and
      // the cooldown stays as it was otherwise.
      if (!ArenaAuthority::nearArenaMaster(*actor)) return reject(actor->id, "arena_clear_need_master");
      actor->arenaLastMatchAt.reset();
      ArenaCooldownClearedEvent cleared;
      cleared.actorId = actor->id;
      return SimEvents{makeEvent(std::move(cleared))};
    }
    if (ZezavuActivityCooldown::isClearCommand(whole)) {
      // Clears the start times for all givers at once, not just for the nearest one.
      actor->activityStartedAtByGiver.clear();
      ZezavuActivityCooldownClearedEvent cleared;
      cleared.actorId = actor->id;
      return SimEvents{makeEvent(std::move(cleared))};
    }
    // Reached when neither check above claims the text; the rules object may then answer it.
    if (auto answer = r.apply(whole, intent, *actor, world)) return answer;
    return reject(actor->id, "admin_command_unavailable");
  }
  const std::string name = commandName(intent.text);
  if (name.empty() || name[0] != '/') return std::nullopt;
  // Taken ahead of the table with the untouched intent, so neither Context nor gate is involved
  // and the answer is whatever AdminVyreGrant returns.
  if (name == "/grantvyre") return AdminVyreGrant::tryApplyOffline(intent, world);
  for (const CommandEntry& entry : kHandlers) {
    if (name != entry.name) continue;
    // Holds references to the intent, the world and the rules, so it is valid only during this
    // call. The command is in lower case, which lets handlers shared by several names, such as
    // teleport, tell them apart; arguments keep their case.
    Context c{intent, world, r, name, arguments(intent.text)};
    HeadlessActor* admin = nullptr;
    if (auto refused = gate(c, admin)) return refused;
    return entry.handler(c, *admin);
  }
  // A slash word that is not in the table is no command here, and the caller treats the line as
  // ordinary chat.
  return std::nullopt;
}

}  // namespace vorthune
