/*
 * Turns facts about the game, such as monster names, elements, spell ids, weapon families and
 * floor tiles, into sound keys. It yields names only and does not check that a recording exists;
 * an empty optional means that there is no sound for the case. The lookup tables are built on
 * first use and stay constant afterwards, so calls do not affect each other. Footsteps take the
 * longest path: the decor and ground tile are asked for a surface first, and the land of the floor
 * decides when they give none.
 */
#include "audio/sfx_sounds.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "dungeon/biome_tiles.h"
#include "dungeon/tile_ids.h"
#include "imports/item_services.h"
#include "sim/lands.h"

namespace vorthune {
namespace {

// Ties one family to the pieces of text that reveal it. The texts must be lower case, as they are
// compared with a lower-cased name.
struct FamilyRule {
  const char* family;
  std::vector<const char*> texts;
};

// In order: the first rule with a text inside the lower-cased name wins.
const std::vector<FamilyRule>& familyRules() {
  // Narrow texts have to stay above the broad ones they contain: "bone golem" is a bone_giant only
  // because it is tested before "golem", and "set beast" a demon because it comes before "beast".
  // The blank in "rat " keeps a name like "Pirate" out of the rodents.
  static const std::vector<FamilyRule> rules = {
      {"pumpkin", {"pumpkin"}},
      {"scarecrow", {"scarecrow"}},
      {"crow", {"crow swarm"}},
      {"hag", {"bog hag", "bog crone"}},
      {"banshee", {"banshee"}},
      {"gargoyle", {"gargoyle"}},
      {"bell_spectre", {"tolling spectre"}},
      {"bone_giant", {"bone golem", "ossuary colossus"}},
      {"abomination", {"abomination"}},
      {"hollow_rider", {"hollow rider", "wild hunt huntsman"}},
      {"mouse", {"mouse"}},
      {"rodent", {"rat ", "gnawer"}},
      {"insect", {"bug", "cockroach", "engorged tick", "scarab", "maggot", "scuttler", "beetle"}},
      {"slime", {"slime", "ooze", "flood"}},
      {"spider", {"spider", "broodmother", "skittering"}},
      {"bat", {"bat"}},
      {"goblin", {"goblin", "red cap", "grimlock"}},
      {"wolf", {"wolf", "jackal", "hound", "garm", "fenris", "fox", "wepwawet"}},
      {"dragon", {"dragon", "wyrm", "drake", "whelp", "wyvern", "hydra"}},
      {"undead", {"skeleton", "mummy", "draugr", "wight", "cadaver", "revenant", "dead", "ghoul", "embalm",
                  "deathguard", "tomb archer", "crypt archer", "deathknight", "deckhand"}},
      {"ghost", {"wisp", "mist", "soul", "eye of", "watcher", "spirit", "wraith", "name-eater"}},
      {"elemental", {"elemental", "golem", "cinderborn", "vyreheart"}},
      {"ogre_giant", {"ogre", "troll", "cyclops", "giant", "colossus", "jotun"}},
      {"sea", {"crab", "merrow", "merfolk", "hafgufa", "hadal", "turtle"}},
      {"demon", {"balor", "ashen imp", "fiend", "set beast", "slaad", "djinn"}},
      {"bird", {"chicken", "goose", "ptarmigan"}},
      {"fey", {"pixie", "fairy"}},
      {"reptile", {"toad", "serpent", "sobek", "apep"}},
      {"beast", {"boar", "sheep", "hog", "porcupine", "mole", "hornback", "beast"}},
  };
  return rules;
}

// The elements that have both a cast and an impact key. Checking against this list keeps arbitrary
// text from being built into a key.
constexpr std::array<std::string_view, 6> kElements = {"fire", "ice", "lightning", "earth", "death", "blood"};

// Builds both keys from the element's name: "ice" gives "spell/ice_cast" and "spell/ice_impact".
SpellSound elementSound(std::string_view e) {
  return {"spell/" + std::string(e) + "_cast", "spell/" + std::string(e) + "_impact"};
}
// Cones share one cast sound and keep the impact of their element, so a death cone is
// "spell/cone_wave" followed by "spell/death_impact".
SpellSound coneSound(const SpellSound& of) { return {"spell/cone_wave", of.impact}; }
// Takes optionals so that a table row can leave either side silent with nullopt.
SpellSound spellKeys(std::optional<std::string> cast, std::optional<std::string> impact) {
  return {std::move(cast), std::move(impact)};
}

// Spell id to its cast and impact keys. Id 9037 is listed with both sides empty, which makes it a
// known but silent spell; an id without a row, such as 9027, is unknown instead. Rows need not be
// in numeric order, since the map sorts them.
std::map<int64_t, SpellSound> buildSpells() {
  const SpellSound fire = elementSound("fire"), ice = elementSound("ice"), earth = elementSound("earth"),
                   lightning = elementSound("lightning"), death = elementSound("death"), blood = elementSound("blood");
  const auto none = std::nullopt;
  return {
      {9001, spellKeys("spell/heal", none)},
      {9002, spellKeys(none, "spell/physical_impact")},
      {9003, fire},
      {9004, death},
      {9005, spellKeys("spell/haste", none)},
      {9006, spellKeys("spell/haste", none)},
      {9007, spellKeys("spell/light", none)},
      {9047, spellKeys("spell/light", none)},
      {9008, spellKeys("spell/lightning_cast", "spell/chain_jump")},
      {9009, lightning},
      {9010, spellKeys("spell/life_drain", "spell/death_impact")},
      {9056, spellKeys("spell/life_drain", "spell/death_impact")},
      {9011, earth},
      {9012, spellKeys("spell/hailstorm", "spell/ice_impact")},
      {9013, spellKeys("combat/throw", "spell/earth_impact")},
      {9014, fire},
      {9015, ice},
      {9016, earth},
      {9017, blood},
      {9018, death},
      {9019, earth},
      {9020, ice},
      {9021, lightning},
      {9022, earth},
      {9023, blood},
      {9024, death},
      {9025, earth},
      {9026, coneSound(death)},
      {9028, coneSound(ice)},
      {9029, coneSound(lightning)},
      {9030, spellKeys("spell/inferno", "spell/fire_impact")},
      {9031, spellKeys("spell/magic_shield_up", none)},
      {9032, spellKeys("spell/night_dash", none)},
      {9033, spellKeys("spell/stealth_enter", none)},
      {9034, spellKeys("spell/heal_friend", none)},
      {9035, spellKeys("spell/heal", none)},
      {9036, spellKeys("spell/wild_growth", none)},
      {9037, spellKeys(none, none)},
      {9038, spellKeys("spell/buff_generic", none)},
      {9039, spellKeys("spell/challenge", none)},
      {9040, spellKeys("spell/buff_generic", none)},
      {9041, spellKeys("spell/stone_skin", none)},
      {9042, spellKeys("spell/buff_generic", none)},
      {9043, blood},
      {9044, blood},
      {9045, spellKeys("spell/blood_cast", none)},
      {9046, spellKeys("combat/throw", "combat/hit_blade_flesh")},
      {9048, spellKeys("spell/ice_arrow", "spell/ice_impact")},
      {9049, spellKeys("spell/leap", none)},
      {9050, spellKeys("spell/ground_slam", "combat/hit_blunt_flesh")},
      {9051, spellKeys("spell/pull", none)},
      {9052, spellKeys("spell/push", none)},
      {9053, spellKeys("spell/conjure", none)},
      {9054, spellKeys("combat/swing_sword", "combat/critical_hit")},
      {9055, spellKeys("spell/scorching_earth", "status/burn_tick")},
      {9057, spellKeys("spell/dragon_breath", "spell/fire_impact")},
      {9058, spellKeys("spell/rain_of_arrows", "combat/arrow_hit_flesh")},
      {9059, spellKeys("spell/summon", none)},
      {9060, death},
      {9061, spellKeys("spell/frozen_ground", "status/freeze_slow")},
      {9062, spellKeys("spell/magic_wall", none)},
      {9063, coneSound(ice)},
      {9064, coneSound(earth)},
      {9065, coneSound(lightning)},
      {9066, coneSound(blood)},
      {9067, coneSound(death)},
      {9068, spellKeys("spell/cone_wave", "spell/physical_impact")},
      {9069, spellKeys("spell/fire_pillar", "spell/fire_impact")},
      {9070, spellKeys("spell/conjure", none)},
      {9071, spellKeys("spell/conjure", none)},
      {9072, spellKeys("spell/conjure", "combat/arrow_hit_flesh")},
  };
}

// The spell whose sound stands for a wand's element.
std::optional<int64_t> wandSpell(std::string_view e, bool impact) {
  // Each id returned here must have a row in buildSpells, because wandImpact dereferences the
  // looked-up spell without a check.
  if (e == "fire") return 9014;
  if (e == "ice") return 9015;
  if (e == "lightning") return 9009;
  if (e == "earth") return 9016;
  if (e == "death") return 9018;
  // Blood stands for a spell only when the shot is asked for. wandImpact("blood") is therefore
  // empty, although elementImpact("blood") gives "spell/blood_impact".
  if (e == "blood" && !impact) return 9017;
  return std::nullopt;
}

// Both ends are inclusive, so a single tile is written with lo equal to hi.
struct StepGidRange {
  int64_t lo, hi;
  const char* surface;
};

// Returns the first range that holds the gid. The ranges within each of the two tables below do
// not overlap, so their order does not affect the result; an overlapping addition would make it
// matter.
std::optional<std::string> surfaceInRanges(const std::vector<StepGidRange>& ranges, int64_t gid) {
  for (const StepGidRange& r : ranges)
    if (gid >= r.lo && gid <= r.hi) return r.surface;
  return std::nullopt;
}

// Gaps between the ranges are not errors: a gid in none of them goes on to the later tests in
// forGround.
const std::vector<StepGidRange>& outdoorGrounds() {
  static const std::vector<StepGidRange> r = {
      {3900, 3900, "crunchy"}, {3902, 3902, "crunchy"}, {3907, 3907, "crunchy"}, {6160, 6219, "crunchy"},
      {3901, 3901, "forest"},  {3904, 3904, "forest"},  {5980, 6039, "forest"},  {6400, 6459, "forest"},
      {3903, 3903, "grass"},   {3910, 3969, "grass"},   {6280, 6339, "grass"},   {3905, 3905, "stone"},
      {6110, 6110, "stone"},   {6920, 6922, "wood"},    {6950, 6959, "wood"},
  };
  return r;
}

// Checked after the outdoor grounds and the ship tiles, so a gid that one of those claims never
// gets here.
const std::vector<StepGidRange>& landGrounds() {
  static const std::vector<StepGidRange> r = {
      {7120, 7120, "stone"}, {7126, 7128, "stone"}, {7435, 7435, "stone"}, {7439, 7439, "stone"},
      {7122, 7125, "sand"},  {7129, 7189, "sand"},  {7310, 7369, "grass"}, {7630, 7689, "grass"},
      {7430, 7433, "snow"},  {7437, 7437, "snow"},  {7450, 7509, "snow"},  {7434, 7434, "wood"},
      {7436, 7436, "ice"},   {7438, 7438, "ice"},   {7690, 7749, "ice"},
  };
  return r;
}

// The two ways from a gid to a biome theme: an exact match on a theme's floor tiles, or a position
// in a list of categories.
struct SurfaceTables {
  std::map<int64_t, std::string> biomeGrounds;  // floor gid to theme id
  std::vector<std::string> editorCategoryIds;
};

const SurfaceTables& surfaceTables() {
  static const SurfaceTables t = [] {
    SurfaceTables out;
    for (const BiomeTileTheme& theme : BiomeTiles::themes()) {
      // emplace keeps an existing entry, so when two themes share a floor gid the earlier theme
      // wins.
      out.biomeGrounds.emplace(theme.floorGid, theme.id);
      if (theme.accentFloorGid) out.biomeGrounds.emplace(*theme.accentFloorGid, theme.id);
      // These three themes get no place in the category list, yet their floor tiles are still
      // found through biomeGrounds. Leaving out or adding an id shifts the index of those sorted
      // after it.
      if (theme.id != "hadal_trench" && theme.id != "warped_forest" && theme.id != "occultist")
        out.editorCategoryIds.push_back(theme.id);
    }
    // The position in this list is what forGround computes from a gid, so the sorting decides
    // which tiles belong to which theme.
    std::sort(out.editorCategoryIds.begin(), out.editorCategoryIds.end());
    // Appended after the sort so that it takes the last index rather than its alphabetical place.
    out.editorCategoryIds.push_back("north_sea");
    return out;
  }();
  return t;
}

}  // namespace

// A missing name is treated as an empty one, matches no text and ends up as "humanoid", like any
// name without a rule. Matching is by substring, so "Ancient Bone Golem" still gives "bone_giant".
std::string SfxSounds::familyFor(std::optional<std::string_view> monsterName) {
  std::string name(monsterName.value_or(""));
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char may hold for non-ASCII bytes.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& rule : familyRules())
    for (const char* text : rule.texts)
      if (name.find(text) != std::string::npos) return rule.family;
  return "humanoid";
}

// The insect sound needs a hunt made up of insects alone: "Cave Beetle" with "Wolf" gives the
// generic one. An unknown name counts as no insect.
std::string SfxSounds::huntStartFor(const std::vector<std::optional<std::string>>& names) {
  // all_of is true for an empty list, so emptiness is tested first to give the generic sound
  // there.
  bool allInsects = !names.empty() && std::all_of(names.begin(), names.end(), [](const auto& n) {
    return n && familyFor(*n) == "insect";
  });
  return allInsects ? "monster/insect_squeak" : "monster/generic_aggro";
}

// An element outside the list, or an empty one, has no impact sound.
std::optional<std::string> SfxSounds::elementImpact(std::string_view element) {
  if (std::find(kElements.begin(), kElements.end(), element) == kElements.end()) return std::nullopt;
  return "spell/" + std::string(element) + "_impact";
}

std::optional<std::string> SfxSounds::wandShot(std::string_view element) {
  if (std::find(kElements.begin(), kElements.end(), element) == kElements.end()) return std::nullopt;
  return "spell/" + std::string(element) + "_cast";
}

// Maps the kind of a projectile to the sound of its launch. Three kinds share the bow; a wand's
// kind carries its element after the five characters of "wand_", so "wand_fire" gives
// "spell/fire_cast", and a bare "wand_" gives nothing.
std::optional<std::string> SfxSounds::shotFor(std::string_view kind) {
  if (kind == "arrow" || kind == "achilles_heel" || kind == "rain_of_arrows") return "combat/bow_shot";
  if (kind.starts_with("wand_")) return wandShot(kind.substr(5));
  return std::nullopt;
}

// Built on the first call, so it can be used during static initialisation elsewhere without
// depending on its order.
const std::map<int64_t, SpellSound>& SfxSounds::spells() {
  static const std::map<int64_t, SpellSound> table = buildSpells();
  return table;
}

// Null means the id is unknown; a known spell may still have empty keys, so callers have to check
// both. The pointer leads into the constant table and stays valid while the program runs.
const SpellSound* SfxSounds::spell(int64_t spellId) {
  auto it = spells().find(spellId);
  return it == spells().end() ? nullptr : &it->second;
}

// Goes through the spell that stands for the element: "lightning" leads to 9009 and from there to
// "spell/lightning_impact".
std::optional<std::string> SfxSounds::wandImpact(std::string_view e) {
  auto id = wandSpell(e, true);
  return id ? spell(*id)->impact : std::nullopt;
}

// Several families share a swing: one- and two-handed axes, club and staff, dagger and bare hands.
std::optional<std::string> SfxSounds::attackFor(WeaponFamily family) {
  switch (family) {
    case WeaponFamily::sword: return "combat/swing_sword";
    case WeaponFamily::sword2h: return "combat/swing_heavy";
    case WeaponFamily::axe:
    case WeaponFamily::axe2h: return "combat/swing_axe";
    case WeaponFamily::club:
    case WeaponFamily::staff: return "combat/swing_blunt";
    case WeaponFamily::dagger:
    case WeaponFamily::bareHanded: return "combat/swing_dagger";
    // A wand has no sound of its own by family, because its shot depends on the element, which is
    // not known here; wandShot covers that.
    case WeaponFamily::wand: return std::nullopt;
    case WeaponFamily::distance: return "combat/bow_shot";
  }
  // Reached only by a value that is none of the enumerators handled above.
  return std::nullopt;
}

// The tile under the actor has the first say; the floor id is used only when neither decor nor
// ground has a known surface.
std::string SfxSounds::stepFor(int64_t floorId, int64_t groundGid, int64_t decorGid) {
  if (auto surface = FootstepSurface::of(groundGid, decorGid)) return "step/" + *surface;
  return stepForFloor(floorId);
}

// Decor lies over the ground, so wooden decor wins whatever is below it. Other decor is ignored,
// and a ground gid of zero or less counts as no ground.
std::optional<std::string> FootstepSurface::of(int64_t groundGid, int64_t decorGid) {
  if (decorGid >= 6920 && decorGid <= 6922) return "wood";
  if (groundGid > 0) return forGround(groundGid);
  return std::nullopt;
}

// The tests run from fixed ranges to the theme tables, and the first answer wins. A range added
// near the top can therefore take gids away from the later tests.
std::optional<std::string> FootstepSurface::forGround(int64_t gid) {
  if (gid >= 1 && gid <= 1099) return "stone";
  if (auto s = surfaceInRanges(outdoorGrounds(), gid)) return s;
  if (OutdoorTiles::isShipGid(gid)) return "wood";
  if (auto s = surfaceInRanges(landGrounds(), gid)) return s;
  if (auto s = HallowmereTiles::footstep(gid)) return std::string(*s);
  if (gid == 3200) return "sand";
  const SurfaceTables& t = surfaceTables();
  // The bog sounds like water only on its own floor tiles. forTheme calls the same theme "forest",
  // which is what a tile reaching it through the category list gets.
  if (auto it = t.biomeGrounds.find(gid); it != t.biomeGrounds.end())
    return it->second == "scalefen_bog" ? "water" : forTheme(it->second);
  if (gid >= 9600) {
    // Each category owns a block of 128 gids from 9600 on: 9600 to 9727 is index 0, and 9900 gives
    // 300 / 128 = 2. The check against 9600 keeps the difference from being negative before it
    // becomes a size_t.
    size_t index = static_cast<size_t>((gid - 9600) / 128);
    // A gid past the last category has no surface here, and stepFor then falls back to the floor's
    // land.
    if (index < t.editorCategoryIds.size()) return forTheme(t.editorCategoryIds[index]);
  }
  return std::nullopt;
}

// Always gives a surface: a theme missing from the table, such as "occultist", sounds like stone.
std::string FootstepSurface::forTheme(std::string_view id) {
  static const std::map<std::string_view, const char*> table = {
      {"elvish_forest", "forest"},       {"whispering_pines", "forest"}, {"scalefen_bog", "forest"},
      {"moonshadow_glen", "forest"},     {"thornwild_glade", "forest"},  {"coilvine_jungle", "forest"},
      {"warped_forest", "forest"},       {"dragon_wasteland", "crunchy"}, {"sunforge_caldera", "crunchy"},
      {"vyreperch_crater", "crunchy"},   {"lava", "crunchy"},            {"underworld_necromancer", "crunchy"},
      {"graveyard", "crunchy"},          {"rustroot_mines", "crunchy"},  {"voidglass_chasm", "crunchy"},
      {"crystal", "crunchy"},            {"starlit_sanctum", "crunchy"}, {"petalsfall_shrine", "grass"},
      {"ice", "ice"},                    {"snow", "snow"},               {"north_sea", "sand"},
      {"hadal_trench", "sand"},
  };
  auto it = table.find(id);
  return it == table.end() ? "stone" : it->second;
}

// The last resort of stepFor, so it always returns a key. Floors outside the known lands, or with
// a negative offset, sound like stone.
std::string SfxSounds::stepForFloor(int64_t floorId) {
  auto located = Lands::locate(floorId);
  if (!located || located->offset < 0) return "step/stone";
  // In this land only offset 0 is sand; its other floors are stone. The remaining lands use one
  // surface whatever the offset.
  if (located->land->id == "kemet") return located->offset == 0 ? "step/sand" : "step/stone";
  if (located->land->id == "niflheim") return "step/snow";
  return "step/grass";
}

}  // namespace vorthune
