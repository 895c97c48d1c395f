/*
 * Retunes imported loot rows so that forge drops fit a creature's group. rewriteLootRows uses
 * decode to spot forge rows, keeps their land and kind, and replaces their band with the one
 * bandOf gives for the group. Chances and counts lean on yieldShare, which climbs fivefold inside
 * each band above the first. Other rows pass through in place, and nothing is stored between
 * calls.
 */
#include "sim/forge/forge_material_drops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "sim/forge/forge_crafting.h"

namespace vorthune {

namespace {

std::pair<int64_t, int64_t> bandSpan(int64_t band) {
  switch (band) {
    case 2: return {6, 9};
    case 3: return {10, 14};
    default: return {15, 19};
  }
}

// Rounding goes through decimal text, so the result is the double nearest to the printed number:
// 0.0583333 at 3 places gives 0.058.
double roundTo(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return std::strtod(buf, nullptr);
}

// Gives 0 for a missing or non-numeric id, which decode rejects. The 9e18 bound keeps the cast
// inside the int64 range.
int64_t itemIdOf(const boost::json::object& row) {
  const auto* v = row.if_contains("itemId");
  if (!v) return 0;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return int64_t(std::min<uint64_t>(v->as_uint64(), uint64_t(INT64_MAX)));
  if (v->is_double() && std::isfinite(v->as_double()) && std::fabs(v->as_double()) < 9e18)
    return int64_t(std::trunc(v->as_double()));
  return 0;
}

}  // namespace

int64_t ForgeMaterialDrops::bandOf(int64_t g) {
  if (g <= 5) return 1;
  if (g <= 9) return 2;
  if (g <= 14) return 3;
  return 4;
}

// Rises from 0.2 at a band's first group to 1 at its last: group 6 gives 5 to the power -1 = 0.2,
// group 9 gives 5 to the power 0 = 1. Groups past 19 clamp to 1.
double ForgeMaterialDrops::yieldShare(int64_t g) {
  const int64_t band = bandOf(g);
  if (band == 1) return 1.0;
  const auto [lo, hi] = bandSpan(band);
  const int64_t c = std::clamp(g, lo, hi);
  return std::pow(5.0, double(c - hi) / double(hi - lo));
}

std::pair<int64_t, int64_t> ForgeMaterialDrops::commonCounts(int64_t g) {
  const int64_t band = bandOf(g);
  if (band == 1) {
    if (g <= 1) return {1, 1};
    if (g == 2) return {1, 2};
    return {2, 3};
  }
  const auto [lo, hi] = bandSpan(band);
  const int64_t c = std::clamp(g, lo, hi);
  // Integer division splits the band in three: groups 6 and 7 give 0, 8 gives 6 / 4 = 1, 9 gives 9
  // / 4 = 2.
  const int64_t third = (c - lo) * 3 / (hi - lo + 1);
  if (third == 0) return {1, 1};
  if (third == 1) return {1, 2};
  return {2, 3};
}

double ForgeMaterialDrops::commonChance(int64_t g, ForgeLand land) {
  const double base = (land == ForgeLand::mainland ? 0.2 : 0.25) * 0.08333333333333333;
  if (g <= 5) return base;
  const auto [mn, mx] = commonCounts(g);
  // Dividing by the mean count keeps the expected yield at base * 2.5 * share, whatever the stack
  // size.
  return std::min(1.0, base * 2.5 * yieldShare(g) / ((double(mn) + double(mx)) / 2.0));
}

double ForgeMaterialDrops::essenceChance(int64_t g) { return yieldShare(g) * 0.00041666666666666664; }

std::optional<ForgeMaterialDrops::Decoded> ForgeMaterialDrops::decode(int64_t id) {
  static constexpr ForgeLand kLands[] = {ForgeLand::mainland, ForgeLand::kemet, ForgeLand::niflheim};
  // Three ids per land, one per band: 10005 has offset 4, so kemet, band 2.
  if (id >= 10001 && id <= 10009) return Decoded{kLands[(id - 10001) / 3], (id - 10001) % 3 + 1, false};
  if (id >= 11000 && id <= 11002) return Decoded{kLands[id - 11000], 4, false};
  if (id >= 10011 && id <= 10019) return Decoded{kLands[(id - 10011) / 3], (id - 10011) % 3 + 1, true};
  if (id >= 11003 && id <= 11005) return Decoded{kLands[id - 11003], 4, true};
  return std::nullopt;
}

boost::json::array ForgeMaterialDrops::rewriteLootRows(const boost::json::array& rows, bool boss,
                                                       std::optional<int64_t> group) {
  if (!group || *group <= 0) return rows;
  const int64_t g = *group;
  const int64_t band = bandOf(g);
  const double share = yieldShare(g);
  const auto [mn, mx] = commonCounts(g);
  boost::json::array out;
  out.reserve(rows.size());
  for (const auto& r : rows) {
    const auto* row = r.if_object();
    const auto decoded = row ? decode(itemIdOf(*row)) : std::nullopt;
    if (!decoded) {
      out.push_back(r);
      continue;
    }
    boost::json::object copy = *row;
    if (decoded->essence) {
      copy["itemId"] = ForgeCrafting::essenceId(decoded->land, band);
      if (boss) {
        copy["chance"] = roundTo(0.35 * share, 3);
        copy["minCount"] = 1;
        copy["maxCount"] = 2;
      } else {
        // Four places, because group 6 gives about 0.000083, which three would turn into 0.
        copy["chance"] = roundTo(essenceChance(g), 4);
      }
    } else {
      copy["itemId"] = ForgeCrafting::commonMaterialId(decoded->land, band);
      if (boss) {
        copy["chance"] = 1.0;
        copy["minCount"] = std::max<int64_t>(1, int64_t(std::llround(double(mn) * 5 * share)));
        copy["maxCount"] = std::max<int64_t>(1, int64_t(std::llround(double(mx) * 5 * share)));
      } else {
        copy["chance"] = roundTo(commonChance(g, decoded->land), 3);
        // Old counts go first, so a 1 to 1 range leaves no stale values behind.
        copy.erase("minCount");
        copy.erase("maxCount");
        if (mx > 1) {
          copy["minCount"] = mn;
          copy["maxCount"] = mx;
        }
      }
    }
    out.push_back(std::move(copy));
  }
  return out;
}

}  // namespace vorthune
