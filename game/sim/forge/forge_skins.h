#pragma once
// Forge skins: for every craft class and gear group a line of looks, rank 0
// the base look and later ranks skins of rising rarity. Players unlock a
// line one rank at a time from boss kills; a forging may wear any unlocked
// skin at a higher price. The simulation and the client read the same lines.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "imports/item_services.h"
#include "sim/items/forge_cost.h"
#include "sim/forge/forge_crafting.h"
#include "sim/protocol/event_items.h"

namespace vorthune {

struct CreatureBalanceEntry;
namespace items {
struct CraftedItemData;
}

struct ForgeSkinLine {
  std::string classKey;
  std::optional<ArmorSubclass> subclass;
  int64_t gearGroup = 0;
  std::vector<int64_t> arts;

  // "sword:3", "light:5", "helmet.heavy:6".
  std::string key() const;
  int64_t rankOf(int64_t art) const;
  ForgeSkinRarity rarityAt(int64_t rank) const;
};

using SkinKeys = std::set<int64_t>;

struct ForgeSkins {
  // --- Lines, rebuilt when the item catalogue or the order in force changes.
  static const std::vector<ForgeSkinLine>& lines();
  static std::vector<const ForgeSkinLine*> linesOfGroup(int64_t gearGroup);
  static const ForgeSkinLine* lineByKey(const std::string& key);
  static const ForgeSkinLine* lineFor(int64_t itemClassId);
  static void resetCache();

  // --- Rarity by rank.
  static std::array<int64_t, 5> rarityCounts(int64_t skins);
  static ForgeSkinRarity rarityFor(int64_t rank, int64_t skins);
  static ForgeSkinRarity rarityOf(int64_t itemClassId, int64_t art);
  static ForgeSkinRarity rarityOfKey(int64_t key);

  // --- Keys: gear group x 100000 + art.
  static int64_t keyOf(int64_t gearGroup, int64_t art) { return gearGroup * 100000 + art; }
  static int64_t groupOfKey(int64_t key) { return key / 100000; }
  static int64_t lookOfKey(int64_t key) { return ((key % 100000) + 100000) % 100000; }
  static int64_t unlockedIn(const ForgeSkinLine& line, const SkinKeys& keys);
  static bool isUnlocked(const SkinKeys& keys, const ForgeSkinLine& line, int64_t art);
  // The curated order of each line the order file does not name, by line key.
  static const std::map<std::string, std::vector<int64_t>>& defaultOrders();
  // Keys of gear group 1..8 with an art above 0; anything else is dropped.
  static SkinKeys sanitize(const std::vector<int64_t>& saved);

  // --- Looks and prices.
  static int64_t defaultLook(int64_t itemClassId);
  static int64_t ownedArt(int64_t itemClassId, const items::CraftedItemData& data);
  static ForgeCost cost(const ForgeCost& base, int64_t gearGroup, ForgeSkinRarity rarity);

  // --- Unlocks.
  using NextDouble = std::function<double()>;
  using NextInt = std::function<int64_t(int64_t bound)>;
  static double chanceFor(ForgeSkinRarity rarity, double multiplier);
  static double bossMultiplier(const CreatureBalanceEntry* row, bool summoned);
  static double medianBossHp(int64_t lootGroup);
  static std::optional<int64_t> nextLocked(const ForgeSkinLine& line, const SkinKeys& keys);
  static std::optional<int64_t> rollUnlock(int64_t lootGroup, const NextDouble& nextDouble, const NextInt& nextInt,
                                           const SkinKeys& keys, double multiplier);
  static void unlock(SkinKeys& keys, int64_t key);
  // "Forge skin unlocked: <name> (<rarity>, tier <group>)".
  static std::string unlockNotice(int64_t key);
  static std::string_view rarityLabel(ForgeSkinRarity r);
};

struct ForgeSkinAuthority {
  // Two rolls for one player's share of a boss kill; the second sees what
  // the first unlocked. 0 to 2 events.
  static std::vector<ForgeSkinsEvent> rollBossKill(const std::string& actorId, SkinKeys& skins,
                                                   const CreatureBalanceEntry* boss,
                                                   const ForgeSkins::NextDouble& nextDouble,
                                                   const ForgeSkins::NextInt& nextInt, bool summoned);
  static ForgeSkinsEvent skinsEvent(const std::string& actorId, const SkinKeys& skins, int64_t unlocked = 0);
};

}  // namespace vorthune
