/*
 * Turns spell ids, element names and cast events into what a screen should show: an effect kind
 * string, a ranged effect kind or a set of missile colours. The lookups read constant tables and
 * fixed id lists and keep no state between calls, so their order does not matter. Within a lookup
 * the order of tests does matter, because the first rule that fits decides. An id that fits no
 * rule gives no kind, while a monster's ranged cast falls back to a heavy missile.
 */
#include "imports/item_services.h"
#include "components/game/spells/spell_presentation.h"

#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {
namespace {

struct PresentedKindRow {
  int64_t id;
  const char* kind;
};
// Scanned from the top, so the first row with an id wins. Several ids may share one kind: 9007 and
// 9047 both give "light". A row for an id that the function below answers earlier would not be
// reached.
constexpr PresentedKindRow kPresentedKinds[] = {
    {9001, "exura"},          {9004, "sudden_death"},   {9005, "haste"},         {9006, "strong_haste"},
    {9007, "light"},          {9047, "light"},          {9008, "chain_lightning"}, {9009, "lightning"},
    {9010, "life_drain"},     {9011, "force_of_nature"}, {9012, "hailstorm"},    {9013, "rock_throw"},
    {9026, "death_wave"},     {9028, "ice_wave"},       {9029, "flash_wave"},    {9030, "inferno_wave"},
    {9035, "breath"},         {9036, "wild_growth"},    {9037, "revive_channel"}, {9038, "deny_death_channel"},
    {9039, "challenge"},      {9040, "perseverance"},   {9041, "stone_skin"},    {9044, "blood_missile"},
    {9045, "blood_aura"},     {9046, "shuriken"},       {9048, "achilles_heel"}, {9049, "leap"},
    {9050, "ground_slam"},    {9051, "enemy_pull"},     {9052, "enemy_push"},    {9058, "rain_of_arrows"},
    {9059, "flourish_summon"}, {9060, "consume_soul"},  {9062, "magic_wall"},
};

}  // namespace

namespace Spells {

// Goes from the special rules to the general table: area balls, heavy missiles, the stance and
// flourish ids, then the rows above.
std::optional<std::string> authoritativeSpellVfxKind(int64_t id) {
  if (isAreaBall(id)) return std::string("area_ball");
  // Tested ahead of isHeavyMissile, so 9018 keeps its own kind even if that group holds it too.
  if (id == 9018) return std::string("heavy_death_missile");
  if (isHeavyMissile(id)) return std::string("heavy_missile");
  switch (id) {
    case 9031: return RemoteFollowFx::stanceKind(Stance::magicShield);
    case 9032: return RemoteFollowFx::stanceKind(Stance::nightDash);
    case 9033: return RemoteFollowFx::stanceKind(Stance::stalk);
    case 9042: return RemoteFollowFx::stanceKind(Stance::extraction);
    case 9054: return RemoteFollowFx::stanceKind(Stance::doubleHit);
    case 9053: return RemoteFollowFx::flourishKind(CastFlourishLook::conjureArrows);
    case 9070: return RemoteFollowFx::flourishKind(CastFlourishLook::sharpArrow);
    case 9071: return RemoteFollowFx::flourishKind(CastFlourishLook::conjureMagicWall);
    default: break;
  }
  for (const auto& r : kPresentedKinds)
    if (r.id == id) return std::string(r.kind);
  return std::nullopt;
}

// The event's flags outrank its spell id, and the id outranks the radius. A cone with id 9026 is
// drawn as a cone, and 9008 with a radius of 48 is still chain lightning, not an area ball.
MonsterRangedFxKind monsterRangedFxKindFor(const MonsterRangedCastEvent& e) {
  if (e.isArrow) return MonsterRangedFxKind::arrow;
  if (e.isCone) return MonsterRangedFxKind::cone;
  // A wave runs out from the monster as the players' waves do.
  if (e.spellId == 9026 || e.spellId == 9028 || e.spellId == 9029 || e.spellId == 9030)
    return MonsterRangedFxKind::wave;
  if (e.spellId == 9008) return MonsterRangedFxKind::chainLightning;
  if (e.radiusWorld > 0) return MonsterRangedFxKind::areaBall;
  return MonsterRangedFxKind::heavyMissile;
}

namespace {

// In the order physical, blood, fire, ice, lightning, earth, death.
constexpr MissileLook kHeavyMissileLooks[] = {
    {0xFF968064, 0xFF5A4838, 0xFFE8DCC8, 0xFFF0E8D8, 0x82968466},
    {0xFFE02050, 0xFF9B1030, 0xFFFFC0CC, 0xFFFFD0D8, 0x8CDC2846},
    {0xFFFF6020, 0xFFCC2800, 0xFFFFE0A8, 0xFFFFEBD0, 0x91FF5F1E},
    {0xFF50B4FF, 0xFF2890E0, 0xFFD8F4FF, 0xFFDCF5FF, 0x9150B4FF},
    {0xFFFFDC50, 0xFFD2A518, 0xFFFFF8D0, 0xFFFFF8D8, 0x91FFDC46},
    {0xFF7CB342, 0xFF417020, 0xFFE6F0C8, 0xFFE8F5C8, 0x787DB43C},
    {0xFFB0006A, 0xFF690040, 0xFFFFB0D0, 0xFFFFC8E0, 0x82B02369},
};
// An area ball: the heavy missile's colours, its light at alpha 0x96.
constexpr MissileLook areaBallOf(MissileLook m) {
  // Clears the top byte and sets a new one, keeping the colour: 0x82968466 becomes 0x96968466.
  m.light = (m.light & 0x00FFFFFFu) | 0x96000000u;
  return m;
}
// Its fire burns hotter than the missile's.
constexpr MissileLook kAreaBallLooks[] = {
    areaBallOf(kHeavyMissileLooks[0]),
    areaBallOf(kHeavyMissileLooks[1]),
    {0xFFFF8A20, 0xFFFF5500, 0xFFFFDD55, 0xFFFFEBD0, 0x96FF4812},
    areaBallOf(kHeavyMissileLooks[3]),
    areaBallOf(kHeavyMissileLooks[4]),
    areaBallOf(kHeavyMissileLooks[5]),
    areaBallOf(kHeavyMissileLooks[6]),
};
constexpr MissileLook kShurikenLook{0xFFB0B8C0, 0xFF606870, 0xFFD8DCE0, 0xFFE8ECF0, 0x78A0AAB4};

}  // namespace

const MissileLook& heavyMissileLookFor(std::string_view element) {
  // The enum's numeric value is the row index, so the table must keep the enum's order. The
  // reference points at a constant with static lifetime and may be kept.
  return kHeavyMissileLooks[size_t(damage_element::fromName(element))];
}

const MissileLook& areaBallLookFor(std::string_view element) {
  return kAreaBallLooks[size_t(damage_element::fromName(element))];
}

const MissileLook& shurikenLook() { return kShurikenLook; }

}  // namespace Spells

bool stealthEndedCastPlaysVfx(const SpellCastEvent& e) {
  // A refused cast shows nothing, whatever its id. For 9032 an accepted event with buffActive
  // false stays silent, while 9009 with the same flag plays.
  if (!e.accepted) return false;
  if (e.spellId == 9032 || e.spellId == 9033 || e.spellId == 9072) return e.buffActive;
  return true;
}

}  // namespace vorthune
