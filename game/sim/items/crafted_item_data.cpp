/*
 * Turns a crafted item's record into the numbers the game works with: a percent applied to its
 * stats, a percent for an optional ring attribute, and a negative ability id that encodes that
 * ring percent. Ring percents are reduced to whole hundredths before they become an id or a
 * record, which is what lets lookup turn an id back into the same attribute and percent. The
 * records themselves come from a memo held by the current item ports. Reading JSON drops bad
 * optional fields one by one and refuses the whole record only for a bad name.
 */
#include "sim/protocol/crafted_item_data.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/json.h"
#include "imports/catalog_json.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/item_ports.h"
#include "sim/items/retired_items.h"

namespace vorthune::items {
namespace {
// Indexed by skin 0 to 4 and added to the roll percent, so a roll of 120 with skin 4 gives 150.
constexpr std::array<int64_t, 5> kSkinBonus = {0, 5, 10, 15, 30};

struct RingRow {
  std::string_view key;
  double g1, g8, g1At20, g8At20;
  std::string_view facetText;
};
// Rows are picked by casting the attribute to an index, and that index also goes into ability ids,
// so the order must match CraftedRingAttribute. The first two numbers are the percents at gear
// groups 1 and 8 without enhancement, the next two the same groups at enhancement 20.
constexpr std::array<RingRow, 3> kRing = {{
    {"attackSpeed", 2.0, 10.0, 11.0, 40.0, "% attack speed"},
    {"cooldownReduction", 0.5, 2.5, 2.75, 10.0, "% cooldown reduction to all spells"},
    {"healingReceived", 6.0, 12.0, 15.0, 22.0, "% healing received"},
}};

int64_t nearest(double x) { return catalog::roundHalfAway(x); }

CraftedItemData::OwnedArtHook& ownedArt() {
  // A function-local static is built on first use, so a hook can be installed during start-up
  // whatever the order of other statics.
  static CraftedItemData::OwnedArtHook h;
  return h;
}

// The ring record of one attribute at one percent (hundredths).
RingAbility makeRingAbility(CraftedRingAttribute a, int64_t h) {
  RingAbility r;
  r.attribute = a;
  r.hundredths = h;
  r.percent = double(h) / 100.0;
  switch (a) {
    case CraftedRingAttribute::attackSpeed: r.attackSpeedPercent = r.percent; break;
    case CraftedRingAttribute::cooldownReduction: r.cooldownReductionPercent = r.percent; break;
    case CraftedRingAttribute::healingReceived: r.healingReceivedPercent = r.percent; break;
  }
  char buf[32];
  // Whole percents print without decimals and others with one, so 1157 hundredths reads "+11.6"
  // while the record keeps 11.57.
  if (h % 100 == 0) {
    std::snprintf(buf, sizeof buf, "+%lld", static_cast<long long>(h / 100));
  } else {
    std::snprintf(buf, sizeof buf, "+%.1f", r.percent);
  }
  r.lines.push_back(std::string(buf) + std::string(kRing[size_t(a)].facetText));
  r.text = r.lines.front();
  return r;
}

// The world's memo (in its item ports) keeps one record per attribute and percent.
const RingAbility& ringAbility(CraftedRingAttribute a, int64_t h) {
  return ItemPorts::current().ringAbilities.at(a, h);
}

std::optional<int64_t> hundredthsOf(const CraftedItemData* crafted, int64_t enhanceLevel, int64_t classId) {
  if (!crafted || !crafted->ringAttr) return std::nullopt;
  // The product has to be rounded, not cut off: 2.3 * 100 comes out just below 230 in floating
  // point.
  return nearest(CraftedRingAttributes::percentOf(crafted, enhanceLevel, classId) * 100.0);
}
}  // namespace

const RingAbility& RingAbilityMemo::at(CraftedRingAttribute a, int64_t hundredths) {
  auto key = std::make_pair(int64_t(a), hundredths);
  // A record is built only on the first request for its attribute and hundredths; later requests
  // get the stored one.
  if (auto it = _records.find(key); it != _records.end()) return it->second;
  return _records.emplace(key, makeRingAbility(a, hundredths)).first->second;
}

std::string_view ringAttributeKey(CraftedRingAttribute a) { return kRing[size_t(a)].key; }

std::optional<CraftedRingAttribute> ringAttributeByKey(const boost::json::value* v) {
  if (!v || !v->is_string()) return std::nullopt;
  for (size_t i = 0; i < kRing.size(); ++i) {
    if (v->get_string() == kRing[i].key) return CraftedRingAttribute(i);
  }
  return std::nullopt;
}

int64_t CraftedItemData::statPercent() const {
  // A roll below 1 means unrolled and counts as 100. The clamp keeps a skin outside 0 to 4 from
  // indexing past the bonus table. Roll 80 with skin 2 gives 90.
  return (roll >= 1 ? roll : 100) + kSkinBonus[size_t(std::clamp<int64_t>(skin, 0, 4))];
}

CraftedItemData CraftedItemData::withPassive(int64_t recipeClassId) const {
  CraftedItemData c = *this;
  c.passives.push_back(recipeClassId);
  return c;
}

boost::json::value CraftedItemData::toJson() const {
  boost::json::object o;
  o["name"] = name;
  if (!passives.empty()) {
    boost::json::array a;
    for (auto p : passives) a.emplace_back(p);
    o["passives"] = std::move(a);
  }
  // Zero means unset for these three numbers, so it is not written.
  if (look > 0) o["look"] = look;
  if (roll > 0) o["roll"] = roll;
  if (skin > 0) o["skin"] = skin;
  if (ringAttr) o["ringAttr"] = ringAttributeKey(*ringAttr);
  return o;
}

std::optional<CraftedItemData> CraftedItemData::fromJson(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  const auto* n = o->if_contains("name");
  if (!n || !n->is_string() || n->get_string().empty()) return std::nullopt;
  CraftedItemData d;
  d.name = std::string(n->get_string());
  // Stored passives pass through the retired-item filter, so the list read may differ from the one
  // written.
  if (const auto* p = o->if_contains("passives")) d.passives = RetiredItems::withoutRetired(*p);
  auto num = [&](std::string_view key) -> std::optional<int64_t> {
    const auto* f = o->if_contains(key);
    if (!f || !f->is_number()) return std::nullopt;
    return json::asInt(f);
  };
  // Each number is taken only inside its range; a roll of 130 or a skin of 5 is ignored and the
  // rest of the record still loads.
  if (auto l = num("look"); l && *l > 0) d.look = *l;
  if (auto r = num("roll"); r && *r >= 80 && *r <= 120) d.roll = *r;
  if (auto s = num("skin"); s && *s > 0 && *s <= 4) d.skin = *s;
  d.ringAttr = ringAttributeByKey(o->if_contains("ringAttr"));
  return d;
}

boost::json::value CraftedItemData::toWire() const { return toJson(); }
std::optional<CraftedItemData> CraftedItemData::fromWire(const boost::json::value* v) {
  return v ? fromJson(*v) : std::nullopt;
}

int64_t CraftedItemData::rolledStat(int64_t base, const CraftedItemData* crafted) {
  int64_t p = crafted ? crafted->statPercent() : 100;
  // Bases below 1 return untouched, so the minimum of 1 further down cannot turn a zero stat into
  // a real one. Base 10 at 95 percent is 9.5 and rounds to 10.
  if (p == 100 || base < 1) return base;
  return std::max<int64_t>(1, nearest(double(base) * double(p) / 100.0));
}

double CraftedItemData::rolledRate(const CraftedItemData* crafted, double rate) {
  int64_t p = crafted ? crafted->statPercent() : 100;
  return p == 100 ? rate : rate * double(p) / 100.0;
}

// The lowest and highest value a roll can give, without any skin bonus: base 50 gives 40 and 60.
// The name is only a filler that rolledStat does not read.
std::pair<int64_t, int64_t> CraftedItemData::rollRange(int64_t base) {
  CraftedItemData lo{"x", {}, 0, 80, 0, std::nullopt};
  CraftedItemData hi{"x", {}, 0, 120, 0, std::nullopt};
  return {rolledStat(base, &lo), rolledStat(base, &hi)};
}

int64_t CraftedItemData::artOf(int64_t classId, const CraftedItemData* crafted) {
  if (!crafted) return classId;
  // An installed hook decides alone and the record's look is then not consulted here; the look
  // counts only while no hook is set.
  if (ownedArt()) return ownedArt()(classId, *crafted);
  return crafted->look > 0 ? crafted->look : classId;
}

void CraftedItemData::installOwnedArt(OwnedArtHook hook) { ownedArt() = std::move(hook); }

// Interpolates by gear group at both ends of the enhancement scale, then between those ends.
// Attack speed in group 4 at enhancement 10: t is 3/7, low 5.43, high 23.43, and halfway between
// them is 14.43.
double CraftedRingAttributes::percentFor(CraftedRingAttribute a, int64_t enhanceLevel, int64_t gearGroup) {
  const auto& r = kRing[size_t(a)];
  double t = double(std::clamp<int64_t>(gearGroup, 1, 8) - 1) / 7.0;
  double e = double(weapon_upgrade::clampEnhance(enhanceLevel));
  double low = r.g1 + (r.g8 - r.g1) * t;
  double high = r.g1At20 + (r.g8At20 - r.g1At20) * t;
  return double(nearest((low + (high - low) * e / 20.0) * 100.0)) / 100.0;
}

double CraftedRingAttributes::percentOf(const CraftedItemData* crafted, int64_t enhanceLevel, int64_t classId) {
  if (!crafted || !crafted->ringAttr) return 0;
  double base = percentFor(*crafted->ringAttr, enhanceLevel, GearTiers::groupOf(classId));
  // Rounded again after the roll so the result is still whole hundredths: 14.43 at 120 percent is
  // 17.316 and becomes 17.32.
  return double(nearest(CraftedItemData::rolledRate(crafted, base) * 100.0)) / 100.0;
}

std::optional<int64_t> CraftedRingAttributes::abilityIdOf(const CraftedItemData* crafted, int64_t enhanceLevel,
                                                          int64_t classId) {
  auto h = hundredthsOf(crafted, enhanceLevel, classId);
  // Each attribute owns a block of 10000 ids, so larger values would run into the next attribute's
  // block. Cooldown reduction, index 1, at 2.75 percent gives -610275.
  if (!h || *h <= 0 || *h >= 10000) return std::nullopt;
  return -600000 - 10000 * int64_t(*crafted->ringAttr) - *h;
}

const RingAbility* CraftedRingAttributes::abilityOf(const CraftedItemData* crafted, int64_t enhanceLevel,
                                                    int64_t classId) {
  auto h = hundredthsOf(crafted, enhanceLevel, classId);
  if (!h || *h <= 0) return nullptr;
  return &ringAbility(*crafted->ringAttr, *h);
}

const RingAbility* CraftedRingAttributes::lookup(int64_t abilityId) {
  if (abilityId > -600000) return nullptr;
  // Ids below the encoded range would overflow the negation; they encode nothing.
  if (abilityId < -600000 - 10000 * kRingAttributeCount) return nullptr;
  // Undoes abilityIdOf: -610275 leaves 10275, which is index 1 and 275 hundredths.
  int64_t a = -abilityId - 600000;
  int64_t index = a / 10000;
  // The id exactly on the lower limit passes the check above and yields an index equal to the
  // count, which names no attribute.
  if (index >= kRingAttributeCount) return nullptr;
  int64_t h = a % 10000;
  if (h == 0) return nullptr;
  return &ringAbility(CraftedRingAttribute(index), h);
}

}  // namespace vorthune::items
