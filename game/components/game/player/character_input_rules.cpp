/*
 * Answers the hero's input questions as plain functions of their arguments, with no state kept
 * between calls. Keys become a walk direction, a hotbar slot, a potion or the loot pull. For a
 * held step the caller fills HeldStepState and asks heldStepSkip, and only a blockedStep answer
 * leads on to blockedStepBanner. resolveTap turns a tapped tile into one meaning, reading the
 * floor through the lookups and records in TapFloor.
 */
#include "components/game/player/character_input_rules.h"

#include <algorithm>

#include "components/game/map/world_manager.h"
#include "dungeon/tile_ids.h"

namespace vorthune::character_rules {

using engine::e2d::LogicalKey;
namespace keys = engine::e2d::keys;

// Integer division raises the damage by one every five levels: level 4 gives 5, level 5 gives 6,
// level 12 gives 7.
int64_t baseDamageForLevel(int64_t level) { return std::max<int64_t>(level, 1) / 5 + 5; }

// Ten more mana for each level after the first: level 1 gives 50, level 12 gives 160.
int64_t startingManaForLevel(int64_t level) { return (std::max<int64_t>(level, 1) - 1) * 10 + 50; }

bool isWalkKey(LogicalKey key) {
  return key == keys::arrowLeft || key == keys::arrowRight || key == keys::arrowUp || key == keys::arrowDown ||
         key == LogicalKey::character('a') || key == LogicalKey::character('d') ||
         key == LogicalKey::character('w') || key == LogicalKey::character('s');
}

std::optional<TileXY> walkDirectionFrom(const engine::e2d::KeySet& held) {
  return recoveredWalkDirection(held, false, false);
}

std::optional<TileXY> recoveredWalkDirection(const engine::e2d::KeySet& held, bool uiHoldsKeyboard,
                                             bool textInputFocused) {
  auto has = [&](LogicalKey k) { return held.count(k) != 0; };
  return held_walk_input::recoverKeyboardWalkFromPhysicalKeys(
      has(keys::arrowDown), has(keys::arrowLeft), has(keys::arrowRight), has(keys::arrowUp),
      has(LogicalKey::character('a')), has(LogicalKey::character('d')), has(LogicalKey::character('s')),
      has(LogicalKey::character('w')), uiHoldsKeyboard, textInputFocused);
}

std::optional<int64_t> hotbarSlotForKey(LogicalKey key) {
  // Numpad digits are the keypad symbols KP_0 .. KP_9.
  constexpr uint32_t kKeypad0 = 0xffb0;
  uint32_t digit;
  if (key.keyval >= '0' && key.keyval <= '9')
    digit = key.keyval - '0';
  else if (key.keyval >= kKeypad0 && key.keyval <= kKeypad0 + 9)
    digit = key.keyval - kKeypad0;
  else
    return std::nullopt;
  // Slots count from 0 while the keys start at 1, so key 1 is slot 0, key 9 is slot 8, and key 0
  // comes last as slot 9.
  return digit == 0 ? 9 : int64_t(digit) - 1;
}

std::optional<PotionKey> potionKindForKey(LogicalKey key) {
  if (key == LogicalKey::character('r')) return PotionKey::health;
  if (key == LogicalKey::character('e')) return PotionKey::mana;
  return std::nullopt;
}

bool isPullLootKey(LogicalKey key) { return key == LogicalKey::character('q'); }

// The first reason that holds wins, so the order matters. A stunned hero facing a wall reports
// stunned, not blockedStep, and therefore raises no banner about the step.
HeldWalkEnqueueSkip heldStepSkip(const HeldStepState& s) {
  if (!s.hasDirection) return HeldWalkEnqueueSkip::noDirection;
  if (s.dying) return HeldWalkEnqueueSkip::dying;
  if (s.stunSeconds > 0) return HeldWalkEnqueueSkip::stunned;
  if (s.snareSeconds > 0) return HeldWalkEnqueueSkip::snared;
  if (s.leaping) return HeldWalkEnqueueSkip::leaping;
  if (s.traveling) return HeldWalkEnqueueSkip::traveling;
  if (s.queueLength >= s.queueLimit) return HeldWalkEnqueueSkip::queueFull;
  return s.stepAllowed ? HeldWalkEnqueueSkip::none : HeldWalkEnqueueSkip::blockedStep;
}

std::optional<std::string> blockedStepBanner(const BlockedStepFacts& f) {
  if (f.lockedLevel) return "Level " + std::to_string(*f.lockedLevel) + " required";
  if (f.fightActive && (f.fromNonPvp || f.targetNonPvp || f.targetStairIntoNonPvp))
    return "Cannot change zones while fight status is active.";
  return std::nullopt;
}

TileXY signReadingTile(const MapSign& sign) {
  switch (sign.facing) {
    case SignFacing::north: return {sign.x, sign.y - 1};
    case SignFacing::south: return {sign.x, sign.y + 1};
    case SignFacing::east: return {sign.x + 1, sign.y};
    case SignFacing::west: return {sign.x - 1, sign.y};
  }
  return {sign.x, sign.y};
}

// The order of the checks decides when a tile fits several meanings. Doors, stashes and altars
// return the tile their resolver found, which may differ from the tapped one.
TapMeaning resolveTap(const TapFloor& floor, TileXY t) {
  auto none = [](int64_t, int64_t) -> int64_t { return 0; };
  // A lookup the caller left empty reads as 0 on every tile, which spares the resolvers a test for
  // an empty function.
  auto or0 = [&](const TapFloor::GidAt& f) { return f ? WorldTiles::GidLookup(f) : WorldTiles::GidLookup(none); };
  if (auto d = WorldTiles::resolveInteractDoorTile(or0(floor.doorGid), t.x, t.y))
    return {TapMeaningKind::door, *d, {}};
  if (auto s = WorldTiles::resolveInteractStashTile(or0(floor.stashGid), t.x, t.y))
    return {TapMeaningKind::stash, *s, {}};
  // An altar tile without the map's altar record is only decoration.
  if (auto a = WorldTiles::resolveInteractOfferAltarTile(or0(floor.offerAltarGid), t.x, t.y);
      a && floor.altars && floor.altars->offerAltarAt(a->x, a->y))
    return {TapMeaningKind::offerAltar, *a, {}};
  if (auto a = WorldTiles::resolveInteractSummonAltarTile(or0(floor.summonAltarGid), t.x, t.y);
      a && floor.altars && floor.altars->summonAltarAt(a->x, a->y))
    return {TapMeaningKind::summonAltar, *a, {}};
  for (const MapSign& s : floor.signs) {
    // A sign without text does not take the tap; it falls through to the checks below.
    if (s.x == t.x && s.y == t.y && s.lore && !s.lore->empty()) return {TapMeaningKind::sign, t, s};
  }
  // The forge covers the four tiles from (90, 95) to (91, 96) on floor 100.
  if (floor.floorId == 100 && t.x >= 90 && t.x <= 91 && t.y >= 95 && t.y <= 96)
    return {TapMeaningKind::holyForge, t, {}};
  return {TapMeaningKind::ground, t, {}};
}

}  // namespace vorthune::character_rules
