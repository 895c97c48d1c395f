/*
 * Converts pile records to and from events, inventory entries and saved JSON. Saving goes from
 * pile to spawned event to JSON, and loading runs the same path backwards through
 * fromSpawnedEvent. The spawned event carries no times, so the placement time and ownership end
 * travel beside it, as spans relative to the clock. All functions work on copies and share no
 * state.
 */
#include "sim/items/ground_loot_snapshot.h"

#include <boost/json.hpp>
#include <cmath>
#include <stdexcept>

#include "core/numbers.h"
#include "sim/items/item_row.h"

namespace vorthune::items {

// An unset field means keep, so this can replace the placement time but not remove it.
GroundLootSnapshot copyWith(const GroundLootSnapshot& pile, const GroundLootCopy& c) {
  GroundLootSnapshot out = pile;
  if (c.floorId) out.floorId = *c.floorId;
  if (c.tileX) out.tileX = *c.tileX;
  if (c.tileY) out.tileY = *c.tileY;
  if (c.placedAtSimSeconds) out.placedAtSimSeconds = c.placedAtSimSeconds;
  // Owners and their end time go together, so no window is left without anyone to hold it.
  if (c.clearOwners) {
    out.owners.clear();
    out.ownedUntilSimSeconds.reset();
  }
  return out;
}

GroundLootSnapshot fromSpawnedEvent(const GroundLootSpawnedEvent& e, std::optional<double> ownedUntil,
                                    std::optional<double> placedAt) {
  GroundLootSnapshot p;
  p.lootKey = e.lootKey;
  p.floorId = e.floorId;
  p.tileX = e.tileX;
  p.tileY = e.tileY;
  p.itemClassId = e.itemClassId;
  p.gold = e.gold;
  p.currencyAmount = e.currencyAmount;
  p.count = e.count;
  p.isCurrency = e.isCurrency;
  p.attackElement = e.attackElement;
  p.enhanceLevel = e.enhanceLevel;
  p.materialTier = e.materialTier;
  p.placedAtSimSeconds = placedAt;
  p.boundPlayerName = e.boundPlayerName;
  p.reservedFor = e.reservedFor;
  p.craft = e.craft;
  p.itemInstanceId = e.itemInstanceId;
  // The event holds wear as a double and the pile as whole seconds, so a fraction is lost here.
  if (e.wearRemainingSeconds) p.wearRemainingSeconds = truncateToInt(*e.wearRemainingSeconds);
  p.appliedShardClassIds = e.appliedShardClassIds;
  p.owners = e.owners;
  // An end time without owners has no meaning and is dropped, whatever the caller passed.
  p.ownedUntilSimSeconds = e.owners.empty() ? std::nullopt : ownedUntil;
  return p;
}

namespace {
// The fields every pile event carries, as the pile holds them.
template <class Event>
void putPileFields(const GroundLootSnapshot& p, Event& e) {
  e.lootKey = p.lootKey;
  e.floorId = p.floorId;
  e.tileX = p.tileX;
  e.tileY = p.tileY;
  e.itemClassId = p.itemClassId;
  e.gold = p.gold;
  e.currencyAmount = p.currencyAmount;
  e.count = p.count;
  e.isCurrency = p.isCurrency;
  e.attackElement = p.attackElement;
  e.enhanceLevel = p.enhanceLevel;
  e.materialTier = p.materialTier;
}
}  // namespace

GroundLootRelocatedEvent toRelocatedEvent(const RelocatedPile& m) {
  GroundLootRelocatedEvent e;
  // Floor and tile come from the pile as stored after the move; only the from fields below
  // describe the old place.
  putPileFields(m.pile, e);
  e.fromFloorId = m.fromFloorId;
  e.fromTileX = m.fromTileX;
  e.fromTileY = m.fromTileY;
  e.placedAtSimSeconds = m.pile.placedAtSimSeconds;
  return e;
}

// The placement time and ownership end are not part of this event. Whoever turns it back into a
// pile has to supply them, as keptPileFromJson does.
GroundLootSpawnedEvent toSpawnedEvent(const GroundLootSnapshot& p) {
  GroundLootSpawnedEvent e;
  putPileFields(p, e);
  e.boundPlayerName = p.boundPlayerName;
  e.itemInstanceId = p.itemInstanceId;
  if (p.wearRemainingSeconds) e.wearRemainingSeconds = double(*p.wearRemainingSeconds);
  e.appliedShardClassIds = p.appliedShardClassIds;
  e.reservedFor = p.reservedFor;
  e.craft = p.craft;
  e.owners = p.owners;
  return e;
}

// The count is the caller's, not the entry's, so part of a stack can be laid down. Gold, owners
// and placement time keep their defaults: the new pile belongs to no one until the caller sets
// that.
GroundLootSnapshot fromInventoryEntry(const HeadlessInventoryEntry& entry, int64_t count, int64_t floorId,
                                      const std::string& lootKey, int64_t tileX, int64_t tileY) {
  GroundLootSnapshot p;
  p.lootKey = lootKey;
  p.floorId = floorId;
  p.tileX = tileX;
  p.tileY = tileY;
  p.itemClassId = entry.itemClassId;
  p.count = count;
  p.attackElement = entry.attackElement;
  p.enhanceLevel = entry.enhanceLevel;
  p.materialTier = entry.materialTier;
  p.itemInstanceId = entry.itemInstanceId;
  if (entry.wearRemainingSeconds) p.wearRemainingSeconds = truncateToInt(*entry.wearRemainingSeconds);
  p.appliedShardClassIds = entry.appliedShardClassIds;
  p.craft = entry.craft;
  // The binding is worked out from the entry by bindingOf, not taken over field by field like the
  // rest.
  p.boundPlayerName = bindingOf(entry);
  return p;
}

namespace {
// Absent and null both mean no value, while a wrong kind or a non-finite number throws, so a
// damaged time cannot pass as a missing one.
std::optional<double> finiteNumber(const boost::json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_number()) throw std::invalid_argument(std::string("kept pile: ") + key + " is not a number");
  const double d = v->to_number<double>();
  if (!std::isfinite(d)) throw std::invalid_argument(std::string("kept pile: ") + key + " is not finite");
  return d;
}
}  // namespace

boost::json::object keptPileToJson(const GroundLootSnapshot& pile, bool playerDropped, double now) {
  boost::json::object o{{"pile", groundLootSpawnedToJson(toSpawnedEvent(pile))}};
  // Times are stored as spans because the clock restarts. Saved at 500, a pile placed at 440 and
  // owned until 520 keeps age 60 and 20 seconds owned; read back at 0 it is placed at -60 and
  // owned until 20.
  if (pile.placedAtSimSeconds) o["ageSeconds"] = std::max(0.0, now - *pile.placedAtSimSeconds);
  // May be negative when the window has already closed; on loading that gives an end in the past,
  // which isOwned treats as unowned.
  if (pile.ownedUntilSimSeconds) o["ownedForSeconds"] = *pile.ownedUntilSimSeconds - now;
  if (playerDropped) o["playerDropped"] = true;
  return o;
}

KeptPile keptPileFromJson(const boost::json::object& kept, double now) {
  const auto* pile = kept.if_contains("pile");
  if (!pile || !pile->is_object()) throw std::invalid_argument("kept pile: no pile");
  const GroundLootSpawnedEvent e = groundLootSpawnedFromJson(pile->as_object());
  if (e.lootKey.empty()) throw std::invalid_argument("kept pile: no loot key");
  // Currency piles may have a count below 1; an item pile needs at least one piece.
  if (e.count < 1 && !e.isCurrency) throw std::invalid_argument("kept pile: no pieces");
  const auto age = finiteNumber(kept, "ageSeconds");
  const auto ownedFor = finiteNumber(kept, "ownedForSeconds");
  std::optional<double> placedAt, ownedUntil;
  // A negative age is raised to 0, so a loaded pile is not placed in the future.
  if (age) placedAt = now - std::max(0.0, *age);
  if (ownedFor) ownedUntil = now + *ownedFor;
  const auto* dropped = kept.if_contains("playerDropped");
  // A playerDropped value that is missing or not a boolean reads as false rather than failing the
  // whole pile.
  return KeptPile{fromSpawnedEvent(e, ownedUntil, placedAt), dropped && dropped->is_bool() && dropped->as_bool()};
}

}  // namespace vorthune::items
