#pragma once
// The item and tile ids that rules, the codec and the client all test for:
// coins, doors and stairs. Each has its name and one predicate here; the data
// files are the only other place that spells them out.
#include <cstdint>
#include <optional>

namespace vorthune {

// ---- coins ------------------------------------------------------------------
// Coin item classes: 2148..2151 gold, 2152..2155 platinum (100 gold each),
// 2156..2159 crystal (10000 gold each); the last id of each metal is canonical.
enum class CurrencyMetal : uint8_t { gold, platinum, crystal };

namespace coin_ids {
inline constexpr int64_t kFirst = 2148;
inline constexpr int64_t kLast = 2159;
inline constexpr int64_t kPerMetal = 4;
inline constexpr int64_t kGold = 2151;
inline constexpr int64_t kPlatinum = 2155;
inline constexpr int64_t kCrystal = 2159;
}  // namespace coin_ids

constexpr bool isCoinItemClass(int64_t itemClassId) {
  return itemClassId >= coin_ids::kFirst && itemClassId <= coin_ids::kLast;
}
constexpr std::optional<CurrencyMetal> coinMetalOf(int64_t itemClassId) {
  if (!isCoinItemClass(itemClassId)) return std::nullopt;
  return CurrencyMetal((itemClassId - coin_ids::kFirst) / coin_ids::kPerMetal);
}
// Gold one coin of the metal is worth.
constexpr int64_t coinUnitGold(CurrencyMetal metal) {
  switch (metal) {
    case CurrencyMetal::gold: return 1;
    case CurrencyMetal::platinum: return 100;
    case CurrencyMetal::crystal: return 10000;
  }
  return 1;
}
constexpr int64_t canonicalCoinClassId(CurrencyMetal metal) {
  switch (metal) {
    case CurrencyMetal::gold: return coin_ids::kGold;
    case CurrencyMetal::platinum: return coin_ids::kPlatinum;
    case CurrencyMetal::crystal: return coin_ids::kCrystal;
  }
  return coin_ids::kGold;
}
// A coin class to its metal's canonical id; any other id unchanged.
constexpr int64_t canonicalCurrencyClassId(int64_t itemClassId) {
  auto metal = coinMetalOf(itemClassId);
  return metal ? canonicalCoinClassId(*metal) : itemClassId;
}

// ---- doors ------------------------------------------------------------------
// Two door looks of the world tile set, each with a closed and an open gid.
namespace door_ids {
inline constexpr int64_t kClosed = 6101;
inline constexpr int64_t kOpen = 6102;
inline constexpr int64_t kClosed2 = 6112;
inline constexpr int64_t kOpen2 = 6113;
}  // namespace door_ids

constexpr bool isClosedDoorGid(int64_t gid) { return gid == door_ids::kClosed || gid == door_ids::kClosed2; }
constexpr bool isOpenDoorGid(int64_t gid) { return gid == door_ids::kOpen || gid == door_ids::kOpen2; }
constexpr bool isDoorGid(int64_t gid) { return isClosedDoorGid(gid) || isOpenDoorGid(gid); }
// The same door in its other state; any other gid unchanged.
constexpr int64_t toggledDoorGid(int64_t gid) {
  switch (gid) {
    case door_ids::kClosed: return door_ids::kOpen;
    case door_ids::kOpen: return door_ids::kClosed;
    case door_ids::kClosed2: return door_ids::kOpen2;
    case door_ids::kOpen2: return door_ids::kClosed2;
  }
  return gid;
}

// ---- stairs -----------------------------------------------------------------
// Stair items of a floor's "items" layer, by facing; west is the classic pair.
namespace stair_ids {
inline constexpr int64_t kDownWest = 2001;
inline constexpr int64_t kUpWest = 2002;
inline constexpr int64_t kUpNorth = 2004;
inline constexpr int64_t kUpEast = 2005;
inline constexpr int64_t kUpSouth = 2006;
inline constexpr int64_t kDownNorth = 2007;
inline constexpr int64_t kDownEast = 2008;
inline constexpr int64_t kDownSouth = 2009;
}  // namespace stair_ids

constexpr bool isStairUpGid(int64_t gid) {
  return gid == stair_ids::kUpWest || (gid >= stair_ids::kUpNorth && gid <= stair_ids::kUpSouth);
}
constexpr bool isStairDownGid(int64_t gid) {
  return gid == stair_ids::kDownWest || (gid >= stair_ids::kDownNorth && gid <= stair_ids::kDownSouth);
}
constexpr bool isStairItemGid(int64_t gid) { return isStairUpGid(gid) || isStairDownGid(gid); }

}  // namespace vorthune
