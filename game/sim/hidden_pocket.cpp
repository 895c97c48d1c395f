/*
 * Reads hidden pockets from floor data and runs the timed visits to them. The visits live in the
 * world object, keyed by actor id: startVisit stores a deadline there, and tick compares it with
 * the simulation clock to warn, expire or drop the visit. Leaving by the exit, running out of time
 * and being found without a visit all end in sendBack. startVisit does not look at occupancy, so a
 * caller that wants the limit kept asks hasRoomFor first.
 */
#include "sim/hidden_pocket.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <cmath>

#include "core/json.h"

namespace vorthune {

namespace bj = boost::json;

namespace {

// A JSON null counts as missing, so a null name falls back to the id just as an absent one does.
const bj::value* present(const bj::object& o, std::string_view key) {
  auto it = o.find(key);
  return it == o.end() || it->value().is_null() ? nullptr : &it->value();
}

void requireText(const bj::object& o, std::string_view key) {
  if (const auto* v = present(o, key); v && !v->is_string())
    throw HiddenPocketFormatError("hidden pocket \"" + std::string(key) + "\" must be text");
}

void requireNumber(const bj::object& o, std::string_view key) {
  if (const auto* v = present(o, key); v && !v->is_number())
    throw HiddenPocketFormatError("hidden pocket \"" + std::string(key) + "\" must be a number");
}

int64_t intOf(const bj::value& v) { return json::asInt(&v).value_or(0); }

// Exactly n numbers, truncated; none otherwise.
std::optional<std::vector<int64_t>> numberList(const bj::object& o, std::string_view key, size_t n) {
  const auto* v = present(o, key);
  if (!v || !v->is_array() || v->get_array().size() != n) return std::nullopt;
  std::vector<int64_t> out;
  for (const auto& e : v->get_array()) {
    if (!e.is_number()) return std::nullopt;
    out.push_back(intOf(e));
  }
  return out;
}

// An absent key gives def, while a present number is pulled into the range: a durationSeconds of
// 10 becomes 60, and a missing one 1800.
int64_t clampedNumber(const bj::object& o, std::string_view key, int64_t lo, int64_t hi, int64_t def) {
  const auto* v = present(o, key);
  return v ? std::clamp(intOf(*v), lo, hi) : def;
}

void sendBack(WorldOutcomes& out, HiddenPocketWorld& world, const std::string& actorId, const HiddenPocket& pocket,
              HiddenPocketPhase phase) {
  // The visit goes before the move, so the actor has none while relocateActorTo runs. The notice
  // is queued ahead of the events of the move.
  world.visits().erase(actorId);
  out.emplace_back(HiddenPocketNotice{actorId, pocket.id, pocket.name, phase, 0, pocket.xpBonusPct,
                                      pocket.returnFloorId, pocket.returnX, pocket.returnY});
  appendEvents(out, world.relocateActorTo(actorId, pocket.returnFloorId, pocket.returnX, pocket.returnY));
}

}  // namespace

std::vector<HiddenPocket> hidden_pocket::parseHiddenPockets(const bj::value& floorData, int64_t floorId) {
  std::vector<HiddenPocket> out;
  const bj::array* list = json::getArray(floorData, "hiddenPockets");
  if (!list) return out;
  for (const auto& e : *list) {
    if (!e.is_object()) continue;
    const bj::object& o = e.get_object();
    // The type checks come before the tests that skip an entry, so even an entry without an id
    // throws when its name is a number. The exception ends the whole parse, and the pockets read
    // so far are lost with it.
    requireText(o, "name");
    requireText(o, "kind");
    for (auto k : {"xpBonusPct", "durationSeconds", "maxOccupants"}) requireNumber(o, k);
    const bj::value* ret = present(o, "returnTo");
    if (ret && ret->is_object())
      for (auto k : {"x", "y", "floor"}) requireNumber(ret->get_object(), k);

    const bj::value* id = present(o, "id");
    if (!id || !id->is_string() || id->get_string().empty()) continue;
    auto rect = numberList(o, "rect", 4);
    auto landing = numberList(o, "landing", 2);
    auto exit = numberList(o, "exit", 2);
    // A returnTo that is not an object only skips the entry; a mistyped coordinate inside one has
    // already thrown above.
    if (!rect || !landing || !exit || !ret || !ret->is_object()) continue;
    const bj::object& r = ret->get_object();
    if (!present(r, "x") || !present(r, "y")) continue;
    if ((*rect)[2] < 1 || (*rect)[3] < 1) continue;

    HiddenPocket p;
    p.id = std::string(id->get_string());
    const bj::value* name = present(o, "name");
    p.name = name ? std::string(name->get_string()) : p.id;
    p.floorId = floorId;
    p.rectX = (*rect)[0];
    p.rectY = (*rect)[1];
    p.rectW = (*rect)[2];
    p.rectH = (*rect)[3];
    p.exitX = (*exit)[0];
    p.exitY = (*exit)[1];
    p.returnX = intOf(*present(r, "x"));
    p.returnY = intOf(*present(r, "y"));
    const bj::value* rf = present(r, "floor");
    // Without a floor of its own, the return point lies on the pocket's floor.
    p.returnFloorId = rf ? intOf(*rf) : floorId;
    p.xpBonusPct = clampedNumber(o, "xpBonusPct", 0, 100, 0);
    p.durationSeconds = clampedNumber(o, "durationSeconds", 60, 86400, 1800);
    p.maxOccupants = clampedNumber(o, "maxOccupants", 1, 1000, 8);
    out.push_back(std::move(p));
  }
  return out;
}

WorldOutcomes HiddenPocketAuthority::startVisit(HiddenPocketWorld& world, const std::string& actorId,
                                                const HiddenPocket& pocket) {
  // The deadline is an absolute time: entering at 100 with 1800 seconds expires at 1900. A new
  // visit starts unwarned.
  world.visits().set(actorId, HiddenPocketVisit{pocket.id, pocket.floorId,
                                                world.now() + static_cast<double>(pocket.durationSeconds), false});
  WorldOutcomes out;
  out.emplace_back(HiddenPocketNotice{actorId, pocket.id, pocket.name, HiddenPocketPhase::entered,
                                      pocket.durationSeconds, pocket.xpBonusPct, 0, 0, 0});
  return out;
}

// Counts by position, not by visit: a dead player or one without a visit still takes a place,
// while bots do not.
int64_t HiddenPocketAuthority::occupants(const HiddenPocketWorld& world, const HiddenPocket& pocket,
                                         const std::string& exceptActorId) {
  int64_t n = 0;
  for (const TravelActor* a : world.actors()) {
    if (!a || a->bot || a->id == exceptActorId || a->floorId != pocket.floorId) continue;
    if (pocket.contains(a->tileX(), a->tileY())) ++n;
  }
  return n;
}

bool HiddenPocketAuthority::hasRoomFor(const HiddenPocketWorld& world, const HiddenPocket& pocket,
                                       const std::string& actorId) {
  // The entering actor is left out of the count. With a limit of 8, seven others inside leave room
  // and eight do not.
  return occupants(world, pocket, actorId) < pocket.maxOccupants;
}

WorldOutcomes HiddenPocketAuthority::tick(HiddenPocketWorld& world, bool sweepStrays) {
  WorldOutcomes out;
  const double now = world.now();
  // The loop below erases visits and moves actors, so it walks a copy instead of the map it
  // changes.
  std::vector<std::pair<std::string, HiddenPocketVisit>> snapshot;
  for (const auto& [id, visit] : world.visits()) snapshot.emplace_back(id, visit);

  for (const auto& [actorId, visit] : snapshot) {
    const TravelActor* a = world.actor(actorId);
    const HiddenPocket* pocket = world.pocketById(visit.floorId, visit.pocketId);
    // A missing actor, a vanished pocket or a player who is already outside ends the visit
    // quietly, with no notice and no move.
    if (!a || !pocket || a->floorId != pocket->floorId || !pocket->contains(a->tileX(), a->tileY())) {
      world.visits().erase(actorId);
      continue;
    }
    // Their time keeps running, so a visit that ran out meanwhile expires on the first tick that
    // finds them alive and still inside.
    if (!a->alive()) continue;  // the dead wait for their revival
    // Tested before the clock, so a player on the exit tile at the last moment has left rather
    // than expired. The tile has to lie inside the rectangle, because the test above has already
    // dropped visits outside it.
    if (a->tileX() == pocket->exitX && a->tileY() == pocket->exitY) {
      sendBack(out, world, actorId, *pocket, HiddenPocketPhase::left);
      continue;
    }
    const double remaining = visit.expiresAt - now;
    if (remaining <= 0) {
      sendBack(out, world, actorId, *pocket, HiddenPocketPhase::expired);
    } else if (!visit.warned && remaining <= kWarnSeconds) {
      // `visit` belongs to the copy. The flag must be set on the stored visit, or the warning
      // would repeat on every tick of the last minute.
      if (HiddenPocketVisit* live = world.visits().find(actorId)) live->warned = true;
      // Rounded up: 59.2 seconds left are announced as 60, and the count is at least 1 because
      // remaining is above zero here.
      out.emplace_back(HiddenPocketNotice{actorId, pocket->id, pocket->name, HiddenPocketPhase::warning,
                                          static_cast<int64_t>(std::ceil(remaining)), pocket->xpBonusPct, 0, 0, 0});
    }
  }

  if (sweepStrays) {
    for (const TravelActor* a : world.actors()) {
      // Bots and the dead are left where they are. A living stray gets the same notice as a visit
      // that ran out.
      if (!a || a->bot || !a->alive() || world.visits().contains(a->id)) continue;
      if (const HiddenPocket* p = world.pocketAt(a->floorId, a->tileX(), a->tileY())) {
        const std::string id = a->id;  // the relocation may move the actor record
        sendBack(out, world, id, *p, HiddenPocketPhase::expired);
      }
    }
  }
  return out;
}

}  // namespace vorthune
