/*
 * Moves charts and boss kills into story flags on the actor. Both paths first resolve a
 * HeartbornCatalog entry, one by chart item and the other by creature class. Reading a chart sets
 * the trace flag and the read flag, while a kill hands out the chart and sets the trace flag
 * alone. The read flag feeds excludedCharts, which stops later kills from handing the same chart
 * to that actor.
 */
#include "sim/quests/heartborn_authority.h"

#include <algorithm>

#include "sim/character_build/unique_item_rules.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

SimEventPtr chartReadEvent(const ReadChartIntent& intent, bool ok, std::string reason) {
  ChartReadEvent e;
  e.actorId = intent.actorId;
  e.itemClassId = intent.itemClassId;
  e.ok = ok;
  e.reason = std::move(reason);
  return makeEvent(std::move(e));
}

SimEventPtr raisedFlags(const std::string& actorId, std::vector<std::string> flags, std::string message) {
  StoryFlagsEvent e;
  e.actorId = actorId;
  e.flags = std::move(flags);
  e.message = std::move(message);
  return makeEvent(std::move(e));
}

}  // namespace

// The result points into the catalogue's own vector, so it must not be kept across a reload or
// clear.
const HeartbornEntry* HeartbornAuthority::byClass(const std::string& creatureClass) {
  for (const HeartbornEntry& e : HeartbornCatalog::entries())
    if (e.classId == creatureClass) return &e;
  return nullptr;
}

SimEvents HeartbornAuthority::applyReadChart(const ReadChartIntent& intent, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a) return {};
  const HeartbornEntry* entry = HeartbornCatalog::byChartItem(intent.itemClassId);
  // The bag may hold several rows of one chart with different bindings. All are gathered because a
  // single owned row is enough to read, and reading leaves the rows in the bag.
  std::vector<const HeadlessInventoryEntry*> rows;
  for (const HeadlessInventoryEntry& r : a->inventory)
    if (r.itemClassId == intent.itemClassId && r.count > 0) rows.push_back(&r);
  if (!entry || rows.empty()) return {chartReadEvent(intent, false, "no_chart")};
  // Another account's copy teaches nothing.
  const bool owned = std::any_of(rows.begin(), rows.end(), [a](const HeadlessInventoryEntry* r) {
    return UniqueItemRules::actorOwnsBinding(*a, *r);
  });
  if (!owned) return {chartReadEvent(intent, false, "not_owner")};
  std::vector<std::string> raised;
  bool readRaised = false;
  // A kill may have set the trace flag already, so only the flags still missing are raised. The
  // island message goes with the read flag; a second reading raises nothing and returns just the
  // ok event.
  for (const std::string& flag : {HeartbornFlags::trace(entry->classId), HeartbornFlags::traceRead(entry->classId)}) {
    if (a->storyFlags.isTrue(flag)) continue;
    a->storyFlags.setTrue(flag);
    readRaised = readRaised || flag == HeartbornFlags::traceRead(entry->classId);
    raised.push_back(flag);
  }
  SimEvents out;
  if (!raised.empty()) out.push_back(raisedFlags(a->id, std::move(raised), readRaised ? kIslandMessage : ""));
  out.push_back(chartReadEvent(intent, true, ""));
  return out;
}

std::set<int64_t> HeartbornAuthority::excludedCharts(const HeadlessActor& actor) {
  std::set<int64_t> out;
  for (const HeartbornEntry& e : HeartbornCatalog::entries())
    if (actor.storyFlags.isTrue(HeartbornFlags::traceRead(e.classId))) out.insert(e.chartItemId);
  const std::string own = UniqueItemRules::accountKey(actor);
  for (const HeadlessInventoryEntry& r : actor.inventory) {
    if (!HeartbornCatalog::isChartItem(r.itemClassId)) continue;
    const std::optional<std::string> binding =
        UniqueItemRules::isBoundEntry(r) ? UniqueItemRules::bindingOf(r) : std::nullopt;
    // A copy without a binding, or with an empty one, counts as the actor's own. One bound to
    // another account does not, so its carrier can still receive a chart.
    if (!binding || binding->empty() || *binding == own) out.insert(r.itemClassId);
  }
  return out;
}

SimEvents HeartbornAuthority::rollTraceDrops(const std::string& creatureClass, int64_t floorId, int64_t tileX,
                                             int64_t tileY, const std::vector<std::string>& participants,
                                             HeadlessDungeonState& world, const Deliver& deliver) {
  const HeartbornEntry* entry = byClass(creatureClass);
  if (!entry) return {};
  // A participant listed twice gets one chart, and sorting makes the order of drops and events
  // independent of the caller's list.
  std::vector<std::string> ids = participants;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  SimEvents out;
  for (const std::string& id : ids) {
    HeadlessActor* a = world.actorState(id);
    if (!a || world.virtualPlayerIds.contains(id) || excludedCharts(*a).contains(entry->chartItemId)) continue;
    if (deliver) {
      deliver(*a, entry->chartItemId);
    } else {
      // Without a deliver callback the chart goes to the ground, reserved under the participant's
      // account key.
      append(out, world.spawnReservedLoot(UniqueItemRules::accountKey(*a), floorId, entry->chartItemId, tileX, tileY));
    }
    // The actor may have moved in the table: look it up again.
    a = world.actorState(id);
    const std::string flag = HeartbornFlags::trace(entry->classId);
    // The flag stops the banner, not the chart: a player who lost an unread copy gets a new one
    // here without hearing the banner again.
    if (!a || a->storyFlags.isTrue(flag)) continue;
    a->storyFlags.setTrue(flag);
    out.push_back(raisedFlags(id, {flag}, entry->banner));
  }
  return out;
}

}  // namespace vorthune
