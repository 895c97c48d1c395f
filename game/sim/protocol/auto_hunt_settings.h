#pragma once
// The offline auto-hunt settings and base point, with their JSON form. The
// readers never fail: each member is validated on its own.
#include <boost/json/fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorthune {

struct AutoHuntSettings {
  int64_t targetRangeTiles = 5;
  bool followTargets = true;
  int64_t returnAfterSeconds = 20;
  int64_t hpPotionPercent = 50;
  int64_t mpPotionPercent = 30;
  std::optional<int64_t> healSpellId;
  std::vector<int64_t> selfHealFallbackSpellIds;
  int64_t healHpPercent = 60;
  std::optional<int64_t> singleTargetSpellId;
  std::optional<int64_t> areaSpellId;
  std::vector<int64_t> singleTargetFallbackSpellIds;
  std::vector<int64_t> areaFallbackSpellIds;
  int64_t areaEnemyThreshold = 3;
  int64_t countRangeTiles = 3;
  std::vector<int64_t> keepActiveSpellIds;
  bool autoAcceptPartyInvites = false;
  bool healPartyMembers = false;
  std::vector<int64_t> healPartySpellIds;
  int64_t healPartyHpPercent = 60;
  bool operator==(const AutoHuntSettings&) const = default;

  boost::json::object toJson() const;
  static AutoHuntSettings fromJson(const boost::json::value& v);

  // The chosen spell (when set) and then its fallbacks, built anew.
  std::vector<int64_t> selfHealPriority() const;
  std::vector<int64_t> singleTargetPriority() const;
  std::vector<int64_t> areaPriority() const;
};

struct AutoHuntBasePoint {
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  bool operator==(const AutoHuntBasePoint&) const = default;

  boost::json::object toJson() const;
  // A point only for an object whose three members are all numbers.
  static std::optional<AutoHuntBasePoint> fromJson(const boost::json::value& v);
};

}  // namespace vorthune
