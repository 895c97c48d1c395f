/*
 * Reads and updates the outfit progress kept as JSON and decides which looks a character may wear.
 * The stored sex picks the set of owned outfits, and canWear checks a look against that set. For a
 * loaded character prepareHydratedActor settles the sex first, then the look, then the stone
 * count. Values of the wrong JSON type read as missing, not as errors.
 */
#include "sim/build/outfit_wardrobe.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "sim/world/headless_actor.h"

namespace vorthune {

std::optional<CharacterSex> OutfitProgressRules::sexOf(const OutfitProgress& p) {
  const boost::json::value* v = p.object.object().if_contains("sex");
  if (!v || !v->is_string()) return std::nullopt;
  if (v->as_string() == "male") return CharacterSex::male;
  if (v->as_string() == "female") return CharacterSex::female;
  return std::nullopt;
}

void OutfitProgressRules::setSex(OutfitProgress& p, CharacterSex sex) {
  // Changes a copy and puts it back whole, so the other keys of the progress survive.
  boost::json::object o = p.object.object();
  o["sex"] = sex == CharacterSex::female ? "female" : "male";
  p.object = OpaqueJsonObject(std::move(o));
}

int64_t OutfitProgressRules::stat(const OutfitProgress& p, const std::string& key) {
  const boost::json::value* stats = p.object.object().if_contains("stats");
  if (!stats || !stats->is_object()) return 0;
  const boost::json::value* v = stats->as_object().if_contains(key);
  if (!v || !v->is_number()) return 0;
  double d = v->to_number<double>();
  if (!std::isfinite(d)) return 0;
  // The clamp comes before the cast because casting a double outside the int64 range is undefined;
  // NaN and infinity were sorted out above. 3.9 reads as 3 and -5 as 0.
  return std::clamp<int64_t>(static_cast<int64_t>(std::clamp(std::trunc(d), 0.0, double(kStatMax))), 0, kStatMax);
}

void OutfitProgressRules::raiseTo(OutfitProgress& p, const std::string& key, int64_t value) {
  value = std::clamp<int64_t>(value, 0, kStatMax);
  // A stat never goes down here: with 9 stored, 7 changes nothing, while 12 is written.
  if (stat(p, key) >= value) return;
  boost::json::object o = p.object.object();
  boost::json::value& stats = o["stats"];
  // A "stats" entry that is missing or no object is replaced by an empty one, since as_object
  // would fail on it.
  if (!stats.is_object()) stats = boost::json::object();
  stats.as_object()[key] = value;
  p.object = OpaqueJsonObject(std::move(o));
}

std::set<std::string> OutfitWardrobe::ownedOutfitIds(std::optional<CharacterSex> sex) {
  // With no sex known nothing is owned, so canWear refuses every look until the sex is set.
  if (!sex) return {};
  if (*sex == CharacterSex::male)
    return {"blue_swordsman_outfit", "dragonsworn_outfit", "archmage_outfit", "hollow_grin_outfit"};
  return {"red_mage_outfit", "female_dragonsworn_outfit", "female_archmage_outfit", "female_hollow_grin_outfit"};
}

CharacterPieceAppearance OutfitWardrobe::starterAppearance(CharacterSex sex) {
  CharacterPieceAppearance look;
  // Each starter id is also in the owned set of its sex; without that canWear would refuse the
  // starter look.
  look.bodyId = look.faceId = look.hairId = sex == CharacterSex::female ? "red_mage_outfit" : "blue_swordsman_outfit";
  return look;
}

CharacterSex OutfitWardrobe::sexOfAppearance(const CharacterPieceAppearance& look) {
  // Every other sprite id counts as male, so this always gives an answer.
  return look.spriteId() == 46 ? CharacterSex::female : CharacterSex::male;
}

bool OutfitWardrobe::canWear(const OutfitProgress& p, const CharacterPieceAppearance& look) {
  // Every owned outfit is a full outfit, so a wearable look is one owned
  // outfit for body, face and hair.
  if (look.bodyId != look.faceId || look.bodyId != look.hairId) return false;
  return ownedOutfitIds(OutfitProgressRules::sexOf(p)).count(look.bodyId) != 0;
}

std::optional<CharacterPieceAppearance> OutfitWardrobe::migrateLegacy(OutfitProgress& p,
                                                                      const CharacterPieceAppearance& look) {
  // The sex has to be settled before canWear reads it. A stored sex wins over the look: a "female"
  // progress wearing blue_swordsman_outfit keeps its sex and gets the red_mage_outfit starter.
  if (!OutfitProgressRules::sexOf(p)) OutfitProgressRules::setSex(p, sexOfAppearance(look));
  if (canWear(p, look)) return std::nullopt;
  return starterAppearance(OutfitProgressRules::sexOf(p).value_or(CharacterSex::male)).withLookOf(look);
}

std::optional<CharacterPieceAppearance> OutfitAchievementAuthority::prepareHydratedActor(HeadlessActor& actor) {
  std::optional<CharacterPieceAppearance> replacement = OutfitWardrobe::migrateLegacy(actor.outfitProgress, actor.appearance);
  if (replacement) actor.appearance = *replacement;
  OutfitProgressRules::raiseTo(actor.outfitProgress, "teleportStones",
                               static_cast<int64_t>(actor.discoveredTeleportStoneIds.size()));
  return replacement;
}

}  // namespace vorthune
