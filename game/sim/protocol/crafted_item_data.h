#pragma once
// Forge-made extras of an item instance: name, infused passives, look,
// quality roll, skin level and a ring attribute; plus the synthetic ability
// ids by which a ring attribute travels in equipped-ability lists.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorthune::items {

enum class CraftedRingAttribute { attackSpeed, cooldownReduction, healingReceived };
inline constexpr int64_t kRingAttributeCount = 3;
std::string_view ringAttributeKey(CraftedRingAttribute a);
std::optional<CraftedRingAttribute> ringAttributeByKey(const boost::json::value* v);

struct CraftedItemData {
  std::string name;
  std::vector<int64_t> passives;
  int64_t look = 0;
  int64_t roll = 0;  // 80..120; 0 = unset
  int64_t skin = 0;  // 0..4
  std::optional<CraftedRingAttribute> ringAttr;

  int64_t statPercent() const;
  bool isUnique() const { return !passives.empty(); }
  CraftedItemData copy() const { return *this; }
  CraftedItemData withPassive(int64_t recipeClassId) const;
  boost::json::value toJson() const;
  static std::optional<CraftedItemData> fromJson(const boost::json::value& v);
  // The same forms for the event codec; an absent value is none.
  boost::json::value toWire() const;
  static std::optional<CraftedItemData> fromWire(const boost::json::value* v);
  bool operator==(const CraftedItemData&) const = default;

  static int64_t rolledStat(int64_t base, const CraftedItemData* crafted);
  static double rolledRate(const CraftedItemData* crafted, double rate);
  static std::pair<int64_t, int64_t> rollRange(int64_t base);
  static int64_t artOf(int64_t classId, const CraftedItemData* crafted);

  using OwnedArtHook = std::function<int64_t(int64_t classId, const CraftedItemData& crafted)>;
  static void installOwnedArt(OwnedArtHook hook);
};

// One ring attribute at one percent, as the combat and display rules read it.
struct RingAbility {
  CraftedRingAttribute attribute = CraftedRingAttribute::attackSpeed;
  int64_t hundredths = 0;  // the percent in hundredths, as ring ability ids carry it
  double percent = 0;
  double attackSpeedPercent = 0, cooldownReductionPercent = 0, healingReceivedPercent = 0;
  std::string element = "physical";
  std::vector<std::string> lines;
  std::string text;
};

// Ring records by attribute and hundredths, built on first use and never
// changed or removed, so a record's address stays valid while its memo lives.
// Each world's item ports hold one (worlds share nothing mutable).
class RingAbilityMemo {
 public:
  const RingAbility& at(CraftedRingAttribute a, int64_t hundredths);

 private:
  std::map<std::pair<int64_t, int64_t>, RingAbility> _records;
};

// The ring records below come from the memo of the item ports in force.
struct CraftedRingAttributes {
  static double percentFor(CraftedRingAttribute a, int64_t enhanceLevel, int64_t gearGroup);
  static double percentOf(const CraftedItemData* crafted, int64_t enhanceLevel, int64_t classId);
  static std::optional<int64_t> abilityIdOf(const CraftedItemData* crafted, int64_t enhanceLevel, int64_t classId);
  static const RingAbility* abilityOf(const CraftedItemData* crafted, int64_t enhanceLevel, int64_t classId);
  static const RingAbility* lookup(int64_t abilityId);
};

}  // namespace vorthune::items
