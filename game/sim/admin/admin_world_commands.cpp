// Admin commands on the world: rain, the time of day, monsters and warp
// stones.
#include "sim/admin/admin_command_detail.h"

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

namespace vorthune::admin_command_detail {

using codec::trimWhiteSpace;

// --- World commands ---------------------------------------------------------------

std::string landName(std::string_view landId) {
  // Answered before the catalogue is asked. An id the catalogue does not know is shown as it
  // stands.
  if (landId == "mainland") return "Vyre Watch";
  const Land* land = Lands::byId(landId);
  return land ? std::string(land->name) : std::string(landId);
}

SimEvents rain(Context& c, HeadlessActor& admin) {
  // Without arguments the command only reports each rain land and changes nothing.
  if (c.args.empty()) {
    std::string list;
    for (const std::string_view land : LandWeather::kRainLands) {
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
    // The list of lands is parsed as a whole before any weather changes, so a bad one refuses the
    // command with nothing done.
    auto parsed = AdminCommandAuthority::parseRainLands(c.args[1]);
    if (!parsed) return reject(admin.id, "admin_rain_usage");
    lands = std::move(*parsed);
  } else {
    // With no land given, the one the admin stands in is meant. It is refused when the floor
    // belongs to no land or to one where it does not rain.
    const Land* land = Lands::landOf(admin.floorId);
    if (!land || !LandWeather::rainsIn(land->id)) return reject(admin.id, "admin_rain_land");
    lands.emplace_back(land->id);
  }
  SimEvents events;
  std::string answer;
  for (const auto& land : lands) {
    // Must be read before setRain, as the answer compares the state before and after.
    const bool wasRaining = c.world.weather.isRaining(land);
    // A start is given a duration of 900; a stop passes none.
    SimEventPtr changed = WeatherAuthority::setRain(c.world.weather, land, start,
                                                    start ? std::optional<double>(900.0) : std::nullopt);
    // An event or a flipped state counts as a change. Otherwise the answer says that it was
    // already raining, or was not.
    const bool didChange = changed != nullptr || wasRaining != c.world.weather.isRaining(land);
    if (changed) events.push_back(std::move(changed));
    const std::string name = landName(land);
    std::string sentence =
        start ? (didChange ? "Rain starts over " + name + "." : "It is already raining over " + name + ".")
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
  // The clock is moved before its origin is read, so the event sent to clients carries the new
  // origin and not the old one.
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
  // The tile is found before anything is spawned, so a refusal for lack of room leaves the world
  // unchanged.
  auto tile = adjacentWalkableTile(c.world, admin, std::nullopt);
  if (!tile) return reject(admin.id, "admin_monster_no_tile");
  // The balance row supplies the monster's values; only its place is set here, on the admin's
  // floor.
  HeadlessDungeonState::MonsterSpawn spawn = HeadlessDungeonState::spawnFromBalance(row, *id);
  spawn.floorId = admin.floorId;
  spawn.tileX = tile->first;
  spawn.tileY = tile->second;
  const int64_t entityId = c.world.spawnMonster(spawn);
  // The event is built from the monster as the world now holds it, found by its new id. If it is
  // not found, the command ends without any event.
  const HeadlessMonsterSnapshot* m = c.world.monster(entityId);
  if (!m) return {};
  return {HeadlessDungeonState::entitySnapshotEvent(*m)};
}

SimEvents unlockWarps(Context& c, HeadlessActor& admin) {
  if (!c.args.empty()) return reject(admin.id, "admin_unlockwarps_usage");
  int64_t added = 0;
  for (const auto& stone : TeleportStoneCatalog::stones()) {
    // add reports whether the stone was new to the admin, so stones already known do not count.
    // With 10 stones and 7 known, the answer says 3.
    if (admin.discoveredTeleportStoneIds.add(stone.id)) ++added;
  }
  SimEvents events;
  // The stone state is asked for even when nothing was added, so repeating the command can bring a
  // client up to date.
  if (auto state = c.world.teleportStoneStateEvent(admin.id)) events.push_back(std::move(state));
  const std::string answer = added == 0
                                 ? "All warp stones were already unlocked."
                                 : "Unlocked " + std::to_string(added) + plural(added, " warp stone.", " warp stones.");
  return thenAnswer(std::move(events), applied(admin, c.command, answer));
}

}  // namespace vorthune::admin_command_detail
