#pragma once
// The pure answers behind the local hero's input and walking: base numbers
// of a level, the key map, why a held step is not queued, the banner of a
// refused held step, and what a tap on a tile means.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/game/held_walk_input.h"
#include "platform/engine2d/keyboard.h"
#include "sim/map_signs.h"
#include "core/tile_geometry.h"

namespace vorthune {
class FloorWorld;
}

namespace vorthune::character_rules {

// A level at or below 0 counts as level 1.
int64_t baseDamageForLevel(int64_t level);
int64_t startingManaForLevel(int64_t level);

// ---- keys
bool isWalkKey(engine::e2d::LogicalKey key);
std::optional<TileXY> walkDirectionFrom(const engine::e2d::KeySet& keysPressed);
// The walk of the keys physically held now, polled every frame so that a
// lost key event neither starts nor keeps a walk; none while a panel holds
// the keyboard or a text field has focus.
std::optional<TileXY> recoveredWalkDirection(const engine::e2d::KeySet& held, bool uiHoldsKeyboard,
                                             bool textInputFocused);
// The action bar's keys: slots 0..9 from the digits 1..9 and 0 (top row or
// numpad), the potions on R (health) and E (mana), the loot pull on Q.
std::optional<int64_t> hotbarSlotForKey(engine::e2d::LogicalKey key);
enum class PotionKey { health, mana };
std::optional<PotionKey> potionKindForKey(engine::e2d::LogicalKey key);
bool isPullLootKey(engine::e2d::LogicalKey key);

// ---- held steps
struct HeldStepState {
  bool hasDirection = false;
  bool dying = false;
  double stunSeconds = 0;
  double snareSeconds = 0;
  bool leaping = false;
  bool traveling = false;
  int64_t queueLength = 0;
  int64_t queueLimit = 2;
  bool stepAllowed = false;
};
HeldWalkEnqueueSkip heldStepSkip(const HeldStepState& s);

// The banner of a held step that the map refused: a locked stair first, then
// a zone change while fighting; none for a plain wall.
struct BlockedStepFacts {
  std::optional<int64_t> lockedLevel;
  bool fightActive = false;
  bool fromNonPvp = false;
  bool targetNonPvp = false;
  bool targetStairIntoNonPvp = false;
};
std::optional<std::string> blockedStepBanner(const BlockedStepFacts& f);

// ---- taps
enum class TapMeaningKind { door, stash, offerAltar, summonAltar, sign, holyForge, ground };
struct TapMeaning {
  TapMeaningKind kind = TapMeaningKind::ground;
  TileXY tile{};
  std::optional<MapSign> sign;
};
// What the tap needs to know of the floor; any lookup may be empty.
struct TapFloor {
  int64_t floorId = 0;
  using GidAt = std::function<int64_t(int64_t x, int64_t y)>;
  GidAt doorGid;  // obstacles, items or overlay
  GidAt stashGid, offerAltarGid, summonAltarGid;  // items or overlay
  // Where the world keeps its altar records; none reads every altar tile as ground.
  const FloorWorld* altars = nullptr;
  std::vector<MapSign> signs;
};
TapMeaning resolveTap(const TapFloor& floor, TileXY tapped);
// The tile on the side a sign faces.
TileXY signReadingTile(const MapSign& sign);

}  // namespace vorthune::character_rules
