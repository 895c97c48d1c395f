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
#include "sim/items/bag_rules.h"
#include "sim/items/item_row.h"
#include "sim/items/retired_items.h"
#include "sim/lands.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/weather.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace admin_command_detail {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Commands are trimmed of white space as every other text of the game is.
using codec::trimWhiteSpace;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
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
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

std::string joined(const std::vector<std::string>& parts, size_t from, size_t to, std::string_view sep = " ") {
  std::string out;
  for (size_t i = from; i < to && i < parts.size(); ++i) {
    if (i > from) out += sep;
    out += parts[i];
  }
  return out;
}

SimEventPtr applied(const HeadlessActor& admin, std::string command, std::string message) {
  AdminCommandAppliedEvent e;
  e.actorId = admin.id;
  e.command = std::move(command);
  e.message = std::move(message);
  return makeEvent(std::move(e));
}

SimEvents reject(const std::string& actorId, std::string reason) {
  ChatRejectedEvent e;
  e.actorId = actorId;
  e.reason = std::move(reason);
  return {makeEvent(std::move(e))};
}

SimEvents answerThen(SimEventPtr answer, SimEvents after) {
  SimEvents out;
  out.reserve(after.size() + 1);
  out.push_back(std::move(answer));
  out.insert(out.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
  return out;
}

SimEvents thenAnswer(SimEvents before, SimEventPtr answer) {
  before.push_back(std::move(answer));
  return before;
}

HeadlessActor* resolveActorByName(HeadlessDungeonState& world, std::string_view name) {
  const std::string wanted = lower(name);
  for (auto&& [id, actor] : world.actors) {
    if (lower(actor.name) == wanted) return &actor;
  }
  return nullptr;
}

struct Context {
  const ChatIntent& intent;
  HeadlessDungeonState& world;
  AdminCommandRules& rules;
  std::string command;
  std::vector<std::string> args;
};

// Common steps: the actor, then the right. None: go ahead with `admin`.
std::optional<SimEvents> gate(const Context& c, HeadlessActor*& admin) {
  admin = c.world.actorState(c.intent.actorId);
  if (!admin) return reject(c.intent.actorId, "admin_no_actor");
  if (auto refused = AdminCommandAuthority::rejectUnlessAdmin(*admin)) return refused;
  return std::nullopt;
}

std::string positionLabel(int64_t floorId, int64_t x, int64_t y) {
  std::string out = std::to_string(x) + ", " + std::to_string(y) + " on floor " + std::to_string(floorId);
  if (auto land = Lands::labelFor(floorId)) out += " (" + *land + ")";
  return out;
}

int64_t tileOf(double world) { return static_cast<int64_t>(std::trunc(world / 16.0)); }

constexpr int64_t kNeighbourOrder[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

std::optional<std::pair<int64_t, int64_t>> adjacentWalkableTile(const HeadlessDungeonState& world,
                                                                const HeadlessActor& around,
                                                                const std::optional<std::string>& ignore) {
  const int64_t x = tileOf(around.worldX), y = tileOf(around.worldY);
  HeadlessDungeonState::WalkExceptions except;
  except.actorId = ignore;
  for (const auto& d : kNeighbourOrder) {
    if (world.canWalkTile(around.floorId, x + d[0], y + d[1], except)) return std::make_pair(x + d[0], y + d[1]);
  }
  return std::nullopt;
}

std::string plural(int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// --- Character commands -------------------------------------------------------

SimEvents resetSkills(Context& c, HeadlessActor& admin) {
  HeadlessActor* target = &admin;
  if (!c.args.empty()) {
    target = resolveActorByName(c.world, joined(c.args, 0, c.args.size()));
    if (!target) return reject(admin.id, "unknown_player");
  }
  const int64_t n = SkillTreeRules::spentPoints(target->skillPoints);
  if (n < 1) return reject(admin.id, "admin_resetskills_nothing");
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  target->skillPoints = SkillPointMap{};
  target->skillResetApplied = "chat-" + std::to_string(micros);
  c.world.neighbours().rebuildCombatSheet(c.world, *target);
  SimEvents after;
  if (auto state = c.world.neighbours().combatStateEventFor(*target)) after.push_back(state);
  const std::string who = target == &admin ? "Your" : target->name + "'s";
  return answerThen(applied(admin, c.command, who + " skills are reset: " + std::to_string(n) + " points refunded."),
                    std::move(after));
}

SimEvents setRebirths(Context& c, HeadlessActor& admin) {
  const auto target = AdminCommandAuthority::setRebirthsTarget(c.args);
  if (!target) return reject(admin.id, "admin_setrebirths_usage");
  const int64_t old = admin.rebirths;
  admin.rebirths = *target;
  // A new rebirth count unlearns the whole tree.
  admin.skillPoints = SkillPointMap{};
  c.world.neighbours().rebuildCombatSheet(c.world, admin);
  SimEvents after;
  if (auto state = c.world.neighbours().combatStateEventFor(admin)) after.push_back(state);
  const int64_t b = *target;
  const int64_t p = SkillTreeRules::earnedPoints(c.world.levelOf(admin), b);
  const int64_t g = b > 9 ? b / 10 : 0;
  const int64_t r = b % 10;
  return answerThen(applied(admin, c.command,
                            "Grand Rebirths: " + std::to_string(g) + ", Rebirths: " + std::to_string(r) + " (" +
                                std::to_string(b) + " in all, was " + std::to_string(old) +
                                "). Skill tree unlearned: " + std::to_string(p) + " points to spend."),
                    std::move(after));
}

SimEvents setLevel(Context& c, HeadlessActor& admin) {
  std::optional<int64_t> level = c.args.size() == 1 ? parseInt(c.args[0]) : std::nullopt;
  if (!level || *level < 1 || *level > 1000) return reject(admin.id, "admin_setlevel_usage");
  const int64_t old = c.world.levelOf(admin);
  const std::string id = admin.id;
  auto [events, now] = c.world.adminSetLevel(id, *level);
  return answerThen(applied(admin, c.command,
                            "You are now level " + std::to_string(now) + " (was " + std::to_string(old) + ")."),
                    std::move(events));
}

SimEvents levelUp(Context& c, HeadlessActor& admin) {
  std::optional<int64_t> levels = c.args.empty() ? std::nullopt : parseInt(c.args.back());
  if (!levels || *levels < 1) return reject(admin.id, "admin_levelup_usage");
  HeadlessActor* target = &admin;
  if (c.args.size() > 1) {
    target = resolveActorByName(c.world, joined(c.args, 0, c.args.size() - 1));
    if (!target) return reject(admin.id, "unknown_player");
  }
  const int64_t old = c.world.levelOf(*target);
  if (old >= c.world.neighbours().levelCapFor(target->rebirths)) return reject(admin.id, "admin_levelup_max");
  const bool self = target == &admin;
  const std::string name = target->name, targetId = target->id, adminId = admin.id;
  auto [events, now] = c.world.adminGrantLevels(targetId, *levels);
  const HeadlessActor* a = c.world.actorState(adminId);
  const std::string who = self ? "You are" : name + " is";
  return answerThen(applied(*a, c.command,
                            who + " now level " + std::to_string(now) + " (was " + std::to_string(old) + ")."),
                    std::move(events));
}

SimEvents invisible(Context& c, HeadlessActor& admin) {
  bool value = !admin.invisible;
  if (c.args.size() == 1) {
    const std::string word = lower(c.args[0]);
    if (word == "on") {
      value = true;
    } else if (word == "off") {
      value = false;
    } else {
      return reject(admin.id, "admin_invisible_usage");
    }
  } else if (c.args.size() > 1) {
    return reject(admin.id, "admin_invisible_usage");
  }
  c.world.adminSetInvisible(admin.id, value);
  return {applied(admin, c.command,
                  value ? "You are invisible to other players and monsters. /invisible off to show yourself."
                        : "You are visible again.")};
}

SimEvents where(Context& c, HeadlessActor& admin) {
  HeadlessActor* target = &admin;
  if (!c.args.empty()) {
    target = resolveActorByName(c.world, joined(c.args, 0, c.args.size()));
    if (!target) return reject(admin.id, "unknown_player");
  }
  const std::string label = positionLabel(target->floorId, tileOf(target->worldX), tileOf(target->worldY));
  return {applied(admin, c.command,
                  target == &admin ? "You are at " + label + "." : target->name + " is at " + label + ".")};
}

SimEvents teleport(Context& c, HeadlessActor& admin) {
  const bool other = c.command == "/tpplayer";
  const char* usage = other ? "admin_tpplayer_usage" : "admin_tp_usage";
  const size_t n = c.args.size();
  if (other ? n < 4 : n != 3) return reject(admin.id, usage);
  auto x = parseInt(c.args[n - 3]), y = parseInt(c.args[n - 2]), z = parseInt(c.args[n - 1]);
  if (!x || !y || !z) return reject(admin.id, usage);
  HeadlessActor* target = &admin;
  if (other) {
    target = resolveActorByName(c.world, joined(c.args, 0, n - 3));
    if (!target) return reject(admin.id, "unknown_player");
  }
  if (target->hp < 1) return reject(admin.id, "admin_tp_dead");
  if (!c.world.authorityHasFloor(*z)) return reject(admin.id, "admin_tp_unknown_floor");
  const bool sameTile = target->floorId == *z && tileOf(target->worldX) == *x && tileOf(target->worldY) == *y;
  if (!sameTile) {
    HeadlessDungeonState::WalkExceptions except;
    except.actorId = target->id;
    if (!c.world.canWalkTile(*z, *x, *y, except)) return reject(admin.id, "admin_tp_blocked");
  }
  const std::string where = std::to_string(*x) + ", " + std::to_string(*y) + " on floor " + std::to_string(*z);
  SimEventPtr answer = applied(admin, c.command,
                               other ? "Teleported " + target->name + " to " + where + "." : "Teleported to " + where + ".");
  return answerThen(std::move(answer), c.world.adminTeleportActor(target->id, *z, *x, *y));
}

SimEvents teleportTo(Context& c, HeadlessActor& admin) {
  if (c.args.empty()) return reject(admin.id, "admin_tpto_usage");
  HeadlessActor* mover = &admin;
  HeadlessActor* target = resolveActorByName(c.world, joined(c.args, 0, c.args.size()));
  if (!target) {
    for (size_t split = 1; split < c.args.size() && !target; ++split) {
      HeadlessActor* m = resolveActorByName(c.world, joined(c.args, 0, split));
      HeadlessActor* t = m ? resolveActorByName(c.world, joined(c.args, split, c.args.size())) : nullptr;
      if (m && t) {
        mover = m;
        target = t;
      }
    }
    if (!target) return reject(admin.id, "unknown_player");
  }
  if (mover == target) return reject(admin.id, "admin_tpto_usage");
  if (mover->hp < 1) return reject(admin.id, "admin_tp_dead");
  auto tile = adjacentWalkableTile(c.world, *target, mover->id);
  if (!tile) return reject(admin.id, "admin_tpto_no_tile");
  const std::string label = positionLabel(target->floorId, tile->first, tile->second);
  const std::string message = mover == &admin
                                  ? "Teleported next to " + target->name + " (" + label + ")."
                                  : "Teleported " + mover->name + " next to " + target->name + " (" + label + ").";
  SimEventPtr answer = applied(admin, c.command, message);
  const int64_t floor = target->floorId;
  const std::string moverId = mover->id;
  return answerThen(std::move(answer), c.world.adminTeleportActor(moverId, floor, tile->first, tile->second));
}

// --- World commands ---------------------------------------------------------------

constexpr const char* kRainLands[] = {"mainland", "hallowmere", "niflheim"};

std::string landName(std::string_view landId) {
  if (landId == "mainland") return "Vyre Watch";
  const Land* land = Lands::byId(landId);
  return land ? std::string(land->name) : std::string(landId);
}

bool rainsIn(std::string_view landId) {
  return std::find(std::begin(kRainLands), std::end(kRainLands), landId) != std::end(kRainLands);
}

SimEvents rain(Context& c, HeadlessActor& admin) {
  if (c.args.empty()) {
    std::string list;
    for (const char* land : kRainLands) {
      if (!list.empty()) list += ", ";
      list += landName(land) + (c.world.weather.isRaining(land) ? " raining" : " dry");
    }
    return {applied(admin, c.command, "Rain: " + list + ".")};
  }
  if (c.args.size() > 2) return reject(admin.id, "admin_rain_usage");
  const std::string wish = lower(c.args[0]);
  bool start;
  if (wish == "start" || wish == "on") {
    start = true;
  } else if (wish == "stop" || wish == "off") {
    start = false;
  } else {
    return reject(admin.id, "admin_rain_usage");
  }
  std::vector<std::string> lands;
  if (c.args.size() == 2) {
    auto parsed = AdminCommandAuthority::parseRainLands(c.args[1]);
    if (!parsed) return reject(admin.id, "admin_rain_usage");
    lands = std::move(*parsed);
  } else {
    const Land* land = Lands::landOf(admin.floorId);
    if (!land || !rainsIn(land->id)) return reject(admin.id, "admin_rain_land");
    lands.emplace_back(land->id);
  }
  SimEvents events;
  std::string answer;
  for (const auto& land : lands) {
    const bool wasRaining = c.world.weather.isRaining(land);
    SimEventPtr changed = WeatherAuthority::setRain(c.world.weather, land, start,
                                                    start ? std::optional<double>(900.0) : std::nullopt);
    const bool didChange = changed != nullptr || wasRaining != c.world.weather.isRaining(land);
    if (changed) events.push_back(std::move(changed));
    const std::string name = landName(land);
    std::string sentence = start ? (didChange ? "Rain starts over " + name + "." : "It is already raining over " + name + ".")
                                 : (didChange ? "Rain stops over " + name + "." : "It is not raining over " + name + ".");
    if (!answer.empty()) answer += " ";
    answer += sentence;
  }
  return thenAnswer(std::move(events), applied(admin, c.command, answer));
}

SimEvents time(Context& c, HeadlessActor& admin) {
  if (c.args.empty()) {
    return {applied(admin, c.command,
                    "World time is " + AdminCommandAuthority::clockLabel(DayNightCycle::inWorldHour()) + ".")};
  }
  auto hour = c.args.size() == 1 ? AdminCommandAuthority::parseTimeHour(c.args[0]) : std::nullopt;
  if (!hour) return reject(admin.id, "admin_time_usage");
  DayNightCycle::alignNowToHour(*hour);
  DayNightClockEvent clock;
  clock.originMs = DayNightCycle::originMs();
  return {makeEvent(std::move(clock)),
          applied(admin, c.command, "World time set to " + AdminCommandAuthority::clockLabel(*hour) + ".")};
}

SimEvents monsterSpawn(Context& c, HeadlessActor& admin) {
  auto id = AdminCommandAuthority::idArgument(c.intent.text);
  if (!id) return reject(admin.id, "admin_monster_usage");
  const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(*id);
  if (!row) return reject(admin.id, "admin_monster_unknown");
  auto tile = adjacentWalkableTile(c.world, admin, std::nullopt);
  if (!tile) return reject(admin.id, "admin_monster_no_tile");
  HeadlessDungeonState::MonsterSpawn spawn = HeadlessDungeonState::spawnFromBalance(row, *id);
  spawn.floorId = admin.floorId;
  spawn.tileX = tile->first;
  spawn.tileY = tile->second;
  const int64_t entityId = c.world.spawnMonster(spawn);
  const HeadlessMonsterSnapshot* m = c.world.monster(entityId);
  if (!m) return {};
  return {HeadlessDungeonState::entitySnapshotEvent(*m)};
}

SimEvents unlockWarps(Context& c, HeadlessActor& admin) {
  if (!c.args.empty()) return reject(admin.id, "admin_unlockwarps_usage");
  int64_t added = 0;
  for (const auto& stone : TeleportStoneCatalog::stones()) {
    if (admin.discoveredTeleportStoneIds.add(stone.id)) ++added;
  }
  SimEvents events;
  if (auto state = c.world.teleportStoneStateEvent(admin.id)) events.push_back(std::move(state));
  const std::string answer = added == 0 ? "All warp stones were already unlocked."
                                        : "Unlocked " + std::to_string(added) + plural(added, " warp stone.", " warp stones.");
  return thenAnswer(std::move(events), applied(admin, c.command, answer));
}

SimEvents claimIsle(Context&, HeadlessActor& admin) { return reject(admin.id, "admin_claimisle_unavailable"); }

SimEvents commandList(Context& c, HeadlessActor& admin) {
  SimEvents out;
  for (const auto& line : AdminCommandAuthority::commandListLines()) out.push_back(applied(admin, "/commands", line));
  (void)c;
  return out;
}

// --- Item grants --------------------------------------------------------------------

// Gold one coin of the class is worth (called for coin classes only).
int64_t coinWorth(int64_t classId) { return coinUnitGold(coinMetalOf(classId).value_or(CurrencyMetal::crystal)); }

bool isCoin(int64_t classId) { return isCoinItemClass(classId); }

// The grant events of `amount` units, or none when the bag cannot take them
// all. `planned` collects the piles of a multi-grant (the forge kit).
std::optional<SimEvents> planItemGrant(HeadlessDungeonState& world, HeadlessActor& admin, AdminCommandRules& rules,
                                       int64_t classId, int64_t amount, const std::optional<std::string>& element,
                                       std::vector<items::GroundLootSnapshot>* planned) {
  if (isCoin(classId)) {
    LootGrantedEvent e;
    e.actorId = admin.id;
    e.itemClassId = classId;
    e.count = 1;
    e.gold = amount * coinWorth(classId);
    e.currencyItemClassId = canonicalCurrencyClassId(classId);
    e.currencyAmount = amount;
    return SimEvents{makeEvent(std::move(e))};
  }
  const bool stacks = HeadlessDungeonState::isStackableItem(classId) && !rules.isUniqueClass(classId);
  const int64_t piles = stacks ? 1 : amount;
  const int64_t perPile = stacks ? amount : 1;
  std::vector<items::GroundLootSnapshot> pending = planned ? *planned : std::vector<items::GroundLootSnapshot>{};
  std::vector<items::GroundLootSnapshot> mine;
  for (int64_t i = 0; i < piles; ++i) {
    items::GroundLootSnapshot pile;
    pile.lootKey = "admin-item";
    pile.floorId = admin.floorId;
    pile.tileX = tileOf(admin.worldX);
    pile.tileY = tileOf(admin.worldY);
    pile.itemClassId = classId;
    pile.count = perPile;
    if (!world.canAcceptItem(admin.id, pile, pending)) return std::nullopt;
    pending.push_back(pile);
    mine.push_back(std::move(pile));
  }
  if (planned) planned->insert(planned->end(), mine.begin(), mine.end());
  SimEvents out;
  items::ItemActorRef ref{admin.name, admin.accountId, admin.inventory, admin.equipment, admin.storyFlags};
  for (size_t i = 0; i < mine.size(); ++i) {
    LootGrantedEvent e;
    e.actorId = admin.id;
    e.itemClassId = classId;
    e.count = mine[i].count;
    e.attackElement = rules.resolveElement(classId, element);
    e.itemInstanceId = i == 0 ? items::planLootGrantInstanceId(ref, &HeadlessDungeonState::isStackableItem, classId)
                              : items::ItemInstanceIds::generate();
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

SimEvents itemGrant(Context& c, HeadlessActor& admin) {
  auto request = AdminCommandAuthority::parseItemRequest(c.intent.text);
  if (!request) return reject(admin.id, "admin_item_usage");
  int64_t classId = request->classId;
  if (request->name) {
    const auto ids = AdminCommandAuthority::itemIdsNamed(*request->name);
    if (ids.empty()) return reject(admin.id, "admin_item_unknown_name");
    if (ids.size() > 1) {
      std::string list;
      for (int64_t id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
      return {applied(admin, c.command,
                      "Several items are named \"" + *request->name + "\": IDs " + list + ". Use /item <ID>.")};
    }
    classId = ids.front();
  } else if (!ItemBalanceData::entryFor(classId) || items::RetiredItems::isRetired(classId)) {
    return reject(admin.id, "admin_item_unknown");
  }
  if (request->element && !c.rules.rollsElementOnCreate(classId)) return reject(admin.id, "admin_item_not_wand");
  auto grant = planItemGrant(c.world, admin, c.rules, classId, request->amount, request->element, nullptr);
  if (!grant) return reject(admin.id, "admin_item_no_room");
  return std::move(*grant);
}

SimEvents forgeKit(Context& c, HeadlessActor& admin) {
  const auto groups = AdminCommandAuthority::forgeKitGroups(c.rules);
  const std::vector<int64_t>* group = nullptr;
  if (c.args.size() == 1) {
    const std::string key = lower(c.args[0]);
    for (const auto& [k, ids] : groups) {
      if (k == key) group = &ids;
    }
  }
  if (!group) return reject(admin.id, "admin_forgekit_usage");
  SimEvents out = *planItemGrant(c.world, admin, c.rules, coin_ids::kGold, 10000000, std::nullopt, nullptr);
  std::vector<items::GroundLootSnapshot> planned;
  std::vector<std::string> noRoom;
  int64_t granted = 0;
  for (int64_t id : *group) {
    auto grant = planItemGrant(c.world, admin, c.rules, id, 1000, std::nullopt, &planned);
    if (!grant) {
      const ItemBalanceEntry* entry = ItemBalanceData::entryFor(id);
      noRoom.push_back(entry && !entry->name.empty() ? entry->name : std::to_string(id));
      continue;
    }
    out.insert(out.end(), grant->begin(), grant->end());
    ++granted;
  }
  std::string answer = "Forge kit: 1000 each of " + std::to_string(granted) + plural(granted, " material", " materials") +
                       " and 10000000 gold.";
  if (!noRoom.empty()) answer += " No room for: " + joined(noRoom, 0, noRoom.size(), ", ") + ".";
  out.push_back(applied(admin, c.command, answer));
  return out;
}

// Families whose rules live elsewhere.
SimEvents delegated(Context& c, HeadlessActor& admin) {
  if (auto answer = c.rules.apply(c.command, c.intent, admin, c.world)) return std::move(*answer);
  return reject(admin.id, "admin_command_unavailable");
}

using Handler = SimEvents (*)(Context&, HeadlessActor&);
struct Entry {
  const char* name;
  Handler handler;
};

// In dispatch order; the two clear commands come first and match whole lines.
constexpr Entry kHandlers[] = {
    {"/nightreign", delegated}, {"/time", time},
    {"/rain", rain},
    {"/item", itemGrant},       {"/rites", delegated},
    {"/skins", delegated},      {"/commands", commandList},
    {"/forgekit", forgeKit},    {"/monster", monsterSpawn},
    {"/unlockwarps", unlockWarps}, {"/questline", delegated},
    {"/questadvance", delegated}, {"/questcomplete", delegated},
    {"/tp", teleport},          {"/tpplayer", teleport},
    {"/tpto", teleportTo},      {"/where", where},
    {"/invisible", invisible},  {"/levelup", levelUp},
    {"/setlevel", setLevel},    {"/setrebirths", setRebirths},
    {"/resetskills", resetSkills}, {"/claimisle", claimIsle},
};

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
  if (requested) return requested;
  const ItemBalanceEntry* entry = ItemBalanceData::entryFor(classId);
  if (entry && entry->attackElement && !entry->attackElement->empty()) return entry->attackElement;
  return std::nullopt;
}

bool AdminCommandRules::isUniqueClass(int64_t classId) const {
  const ItemBalanceEntry* entry = ItemBalanceData::entryFor(classId);
  return entry && entry->unique;
}

AdminCommandRules& AdminCommandRules::neutral() {
  static AdminCommandRules rules;
  return rules;
}

std::string AdminCommandAuthority::commandName(std::string_view text) {
  std::string_view t = trimWhiteSpace(text);
  size_t cut = 0;
  while (cut < t.size() && !isSpace(t[cut])) ++cut;
  return lower(t.substr(0, cut));
}

std::vector<std::string> AdminCommandAuthority::arguments(std::string_view text) {
  auto all = words(trimWhiteSpace(text));
  if (!all.empty()) all.erase(all.begin());
  return all;
}

std::optional<int64_t> AdminCommandAuthority::idArgument(std::string_view text) {
  auto all = words(trimWhiteSpace(text));
  if (all.size() != 2) return std::nullopt;
  auto id = parseInt(all[1]);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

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

std::optional<SimEvents> AdminCommandAuthority::rejectUnlessAdmin(const HeadlessActor& actor) {
  if (actor.admin) return std::nullopt;
  return reject(actor.id, "admin_only");
}

bool AdminCommandAuthority::isClaimIsleCommand(std::string_view text) { return commandName(text) == "/claimisle"; }

std::optional<int64_t> AdminCommandAuthority::setRebirthsTarget(const std::vector<std::string>& args) {
  std::optional<int64_t> total;
  if (args.size() == 1) {
    total = parseInt(args[0]);
  } else if (args.size() == 2) {
    auto grand = parseInt(args[0]), rebirths = parseInt(args[1]);
    if (grand && rebirths && *grand >= 0 && *rebirths >= 0 && *rebirths <= 9 && *grand <= 1000) {
      total = *grand * 10 + *rebirths;
    }
  }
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
  if (ec != std::errc() || ptr != w.data() + w.size() || std::isnan(value)) return std::nullopt;
  if (!(value >= 0 && value < 24)) return std::nullopt;
  return value;
}

std::string AdminCommandAuthority::clockLabel(double hour) {
  int64_t m = static_cast<int64_t>(std::floor(60 * hour)) % 1440;
  if (m < 0) m += 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(m / 60), static_cast<int>(m % 60));
  const double night = DayNightCycle::nightFactorAtHour(hour);
  const char* phase = night >= 1 ? "night" : night > 0 ? (hour >= 12 ? "dusk" : "dawn") : "day";
  return std::string(text) + " (" + phase + ")";
}

std::optional<std::vector<std::string>> AdminCommandAuthority::parseRainLands(std::string_view word) {
  const std::string w = lower(word);
  if (w == "vyre" || w == "vyrewatch" || w == "mainland") return std::vector<std::string>{"mainland"};
  if (w == "hallowmere") return std::vector<std::string>{"hallowmere"};
  if (w == "all") return std::vector<std::string>(std::begin(kRainLands), std::end(kRainLands));
  return std::nullopt;
}

std::optional<AdminCommandAuthority::ItemRequest> AdminCommandAuthority::parseItemRequest(std::string_view text) {
  const std::string normalized = normalizeQuotes(trimWhiteSpace(text));
  std::string_view t = normalized;
  size_t space = 0;
  while (space < t.size() && !isSpace(t[space])) ++space;
  if (space >= t.size()) return std::nullopt;
  std::string_view rest = trimWhiteSpace(t.substr(space + 1));
  ItemRequest request;
  if (!rest.empty() && (rest.front() == '\'' || rest.front() == '"')) {
    const char quote = rest.front();
    const size_t close = rest.rfind(quote);
    if (close == 0) return std::nullopt;
    std::string_view name = trimWhiteSpace(rest.substr(1, close - 1));
    if (name.empty()) return std::nullopt;
    std::string_view after = rest.substr(close + 1);
    if (!after.empty() && !isSpace(after.front())) return std::nullopt;
    request.name = std::string(name);
    rest = after;
  }
  auto list = words(rest);
  size_t next = 0;
  if (!request.name) {
    if (list.empty()) return std::nullopt;
    auto id = parseInt(list[0]);
    if (!id || *id < 1) return std::nullopt;
    request.classId = *id;
    next = 1;
  }
  if (list.size() - next > 2) return std::nullopt;
  bool haveAmount = false;
  for (size_t i = next; i < list.size(); ++i) {
    if (auto amount = parseInt(list[i])) {
      if (haveAmount || *amount < 1 || *amount > 10000) return std::nullopt;
      request.amount = *amount;
      haveAmount = true;
      continue;
    }
    const std::string element = lower(list[i]);
    static const char* kElements[] = {"blood", "fire", "ice", "lightning", "earth", "death"};
    if (request.element || std::find_if(std::begin(kElements), std::end(kElements),
                                        [&](const char* e) { return element == e; }) == std::end(kElements)) {
      return std::nullopt;
    }
    request.element = element;
  }
  return request;
}

std::vector<int64_t> AdminCommandAuthority::itemIdsNamed(std::string_view name) {
  const std::string wanted = lower(trimWhiteSpace(normalizeQuotes(name)));
  std::vector<int64_t> used, unused;
  if (wanted.empty()) return used;
  for (const auto& [id, entry] : ItemBalanceData::byId()) {
    if (lower(normalizeQuotes(entry.name)) != wanted) continue;
    (entry.unused ? unused : used).push_back(id);
  }
  std::vector<int64_t>& out = used.empty() ? unused : used;
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::pair<std::string, std::vector<int64_t>>> AdminCommandAuthority::forgeKitGroups(
    const AdminCommandRules& rules) {
  static constexpr int64_t kWeaponMineral[8] = {10021, 10022, 10023, 10024, 10025, 10026, 10027, 10028};
  static constexpr int64_t kArmourMineral[8] = {10029, 10030, 10031, 10023, 10025, 10026, 10032, 10033};
  std::vector<std::pair<std::string, std::vector<int64_t>>> groups;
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
    const int64_t a = (g + 1) / 2;
    for (int64_t i = 0; i < 3; ++i) ids.push_back(a < 4 ? 10000 + 3 * i + a : 11000 + i);
    for (int64_t i = 0; i < 3; ++i) ids.push_back(a < 4 ? 10010 + 3 * i + a : 11003 + i);
    groups.emplace_back(std::to_string(g), keep(std::move(ids)));
  }
  groups.emplace_back("gems", keep({8504, 8505, 8536}));
  std::vector<int64_t> runes = rules.runeClassIds();
  std::sort(runes.begin(), runes.end());
  groups.emplace_back("runes", keep(std::move(runes)));
  std::vector<int64_t> shards;
  for (int64_t id = 9600; id <= 9617; ++id) shards.push_back(id);
  groups.emplace_back("shards", keep(std::move(shards)));
  return groups;
}

std::string AdminCommandAuthority::forgeKitUsage() { return "Usage: /forgekit <TIER 1-8>, or one of gems, runes, shards"; }

std::optional<std::string> chatRejectionLine(std::string_view reason) {
  static const std::pair<std::string_view, std::string_view> kLines[] = {
      {"unknown_player", "Player not found."},
      {"not_in_guild", "You are not in a guild."},
      {"too_long", "Message too long (max 255 characters)."},
      {"virtual_player_no_spawner", "Could not spawn the bot \u2014 no local player in the sim."},
      {"virtual_player_unknown_class", "Unknown bot class."},
      {"virtual_player_summon_required",
       "Usage: /spawn necromancer <level> <proficiency> <gearGroup> <summon>  e.g. /spawn necro 70 100 4 goblin"},
      {"virtual_player_too_many", "You already have the maximum number of bots spawned."},
      {"virtual_player_no_tile", "Could not spawn the bot \u2014 no walkable tile nearby."},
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
  if (reason == "empty") return std::nullopt;
  if (reason == "admin_item_usage") {
    std::string line = "Usage: /item <ID or 'NAME'> [AMOUNT] [ELEMENT], amount 1 to 10000, element one of ";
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
  if (trimmed.empty() || trimmed.front() != '/') return std::nullopt;
  AdminCommandRules& r = rules ? *rules : AdminCommandRules::neutral();
  const std::string whole = lower(trimmed);
  if (whole == "/arenaclear" || whole == "/activityclear") {
    HeadlessActor* actor = world.actorState(intent.actorId);
    if (!actor) return SimEvents{};
    if (auto refused = rejectUnlessAdmin(*actor)) return refused;
    if (auto answer = r.apply(whole, intent, *actor, world)) return answer;
    return reject(actor->id, "admin_command_unavailable");
  }
  const std::string name = commandName(intent.text);
  if (name.empty() || name[0] != '/') return std::nullopt;
  if (name == "/grantvyre") return AdminVyreGrant::tryApplyOffline(intent, world);
  for (const Entry& entry : kHandlers) {
    if (name != entry.name) continue;
    Context c{intent, world, r, name, arguments(intent.text)};
    HeadlessActor* admin = nullptr;
    if (auto refused = gate(c, admin)) return refused;
    return entry.handler(c, *admin);
  }
  return std::nullopt;
}

}  // namespace vorthune
