/*
 * Holds the fixed tables of piece sets and ragdolls and answers questions about a look from them:
 * which set an id means, which sheet to draw, which colours apply. Ids are the keys throughout,
 * and lookups fall back to a known set instead of failing. A look resolves its body, face and hair
 * ids through the catalogue; a regular set among them replaces the piece stack with one full
 * sheet, and ragdoll sheets also depend on hair and face style. Sets are returned as references,
 * pointers or spans into constant tables, so they stay valid for the whole run and are never
 * freed.
 */
#include "sim/protocol/character_piece_catalog.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vorthune {

namespace {

using Cat = CharacterPieceCategory;

// The first entry is the fallback of byId, so it must stay first. Display names repeat ("mage" and
// "mage_outfit" both show Mage), so only the id tells sets apart. A sheet's folder need not match
// its id: "mage_outfit" lives under "mage/".
constexpr CharacterPieceSet kPieceSets[] = {
    {"boy", "Boy", Cat::customizable, ""},
    {"lady", "Lady", Cat::customizable, ""},
    {"vampire", "Vampire", Cat::customizable, ""},
    {"female_vampire", "Female Vampire", Cat::customizable, ""},
    {"elf", "Elf", Cat::customizable, ""},
    {"ogre", "Ogre", Cat::customizable, ""},
    {"zombie", "Zombie", Cat::customizable, ""},
    {"faun", "Faun", Cat::customizable, ""},
    {"dwarf", "Dwarf", Cat::customizable, ""},
    {"fairy", "Fairy", Cat::customizable, ""},
    {"devil", "Devil", Cat::customizable, ""},
    {"angel", "Angel", Cat::customizable, ""},
    {"mage", "Mage", Cat::customizable, ""},
    {"necromancer", "Necromancer", Cat::customizable, ""},
    {"barbarian", "Barbarian", Cat::customizable, ""},
    {"rogue", "Rogue", Cat::customizable, ""},
    {"stalker", "Stalker", Cat::customizable, ""},
    {"ninja", "Ninja", Cat::customizable, ""},
    {"samurai", "Samurai", Cat::customizable, ""},
    {"warrior", "Warrior", Cat::regular, "warrior/warrior_outfit_animation.png"},
    {"female_warrior", "Female Warrior", Cat::regular, "female_warrior/female_warrior_outfit_animation.png"},
    {"necromancer_epic", "Necromancer", Cat::regular, "necromancer_epic/necromancer_epic_outfit_animation.png"},
    {"mage_outfit", "Mage", Cat::regular, "mage/mage_outfit_animation.png"},
    {"elf_outfit", "Elf", Cat::regular, "elf/elf_outfit_animation.png"},
    {"wizard_outfit", "Wizard", Cat::regular, "wizard_outfit/wizard_outfit_animation.png"},
    {"ranger_outfit", "Ranger", Cat::regular, "ranger_outfit/ranger_outfit_animation.png"},
    {"vampire_outfit", "Vampire", Cat::regular, "vampire_outfit/vampire_outfit_animation.png"},
    {"female_vampire_outfit", "Female Vampire", Cat::regular,
     "female_vampire_outfit/female_vampire_outfit_animation.png"},
    {"knight_outfit", "Knight", Cat::regular, "knight_outfit/knight_outfit_animation.png"},
    {"blue_swordsman_outfit", "Blue Swordsman", Cat::regular,
     "blue_swordsman_outfit/blue_swordsman_outfit_animation.png"},
    {"red_mage_outfit", "Red Mage", Cat::regular, "red_mage_outfit/red_mage_outfit_animation.png"},
    {"lamplit_outfit", "Lamplit", Cat::regular, "hallowmere/lamplit_outfit_animation.png"},
    {"female_lamplit_outfit", "Female Lamplit", Cat::regular, "hallowmere/female_lamplit_outfit_animation.png"},
    {"dwarf_outfit", "Dwarf", Cat::regular, "dwarf_outfit/dwarf_outfit_animation.png"},
    {"dragonsworn_outfit", "Dragonsworn", Cat::regular, "legendary/dragonsworn_outfit_animation.png"},
    {"female_dragonsworn_outfit", "Female Dragonsworn", Cat::regular,
     "legendary/female_dragonsworn_outfit_animation.png"},
    {"archmage_outfit", "Archmage", Cat::regular, "legendary/archmage_outfit_animation.png"},
    {"female_archmage_outfit", "Female Archmage", Cat::regular, "legendary/female_archmage_outfit_animation.png"},
    {"hollow_grin_outfit", "Hollow Grin", Cat::regular, "legendary/hollow_grin_outfit_animation.png"},
    {"female_hollow_grin_outfit", "Female Hollow Grin", Cat::regular,
     "legendary/female_hollow_grin_outfit_animation.png"},
    {"hallow_brannoc", "Brannoc the Lamplighter", Cat::regular, "hallowmere/hallow_brannoc_outfit_animation.png"},
    {"hallow_ysolde", "Ysolde", Cat::regular, "hallowmere/hallow_ysolde_outfit_animation.png"},
    {"hallow_ysolde_hollow", "Ysolde the Hollow", Cat::regular,
     "hallowmere/hallow_ysolde_hollow_outfit_animation.png"},
    {"hallow_captain", "Hallowmere Captain", Cat::regular, "hallowmere/hallow_captain_outfit_animation.png"},
};

// Order matters: CharacterPieceAppearance::ragdoll picks index 1 for female bodies and index 0 for
// the rest.
constexpr CharacterPieceSet kRagdollSets[] = {
    {"ragdoll", "Ragdoll", Cat::regular, "ragdoll/ragdoll_outfit_animation.png"},
    {"ragdoll_female", "Female Ragdoll", Cat::regular, "ragdoll_female/ragdoll_female_outfit_animation.png"},
};

// Ids must be spelled exactly as in the set tables; a set missing here is treated as not
// recolourable.
constexpr std::string_view kColorizable[] = {
    "ragdoll", "ragdoll_female", "elf_outfit", "red_mage_outfit", "warrior", "female_warrior",
    "ranger_outfit", "vampire_outfit", "female_vampire_outfit", "wizard_outfit", "knight_outfit",
    "mage_outfit", "necromancer_epic", "blue_swordsman_outfit", "lamplit_outfit", "female_lamplit_outfit",
    "dwarf_outfit", "dragonsworn_outfit", "female_dragonsworn_outfit", "archmage_outfit",
    "female_archmage_outfit", "hollow_grin_outfit", "female_hollow_grin_outfit"};

// Membership here decides the sprite id and with it the ragdoll. Some ids, such as "elf_outfit",
// do not show it in their name, so a new female set has to be added by hand.
constexpr std::string_view kFemaleBodies[] = {
    "lady", "female_vampire", "female_warrior", "elf_outfit", "red_mage_outfit", "female_vampire_outfit",
    "female_lamplit_outfit", "female_dragonsworn_outfit", "female_archmage_outfit", "female_hollow_grin_outfit",
    "fairy", "hallow_ysolde", "hallow_ysolde_hollow"};

// Bodies that have no ragdoll form.
constexpr std::string_view kHallowNpcs[] = {"hallow_brannoc", "hallow_ysolde", "hallow_ysolde_hollow",
                                            "hallow_captain"};

// In these four lists a name's position is its style number, which also goes into sheet file
// names. Reordering or inserting would make existing style numbers mean another look; position 0
// is the default.
constexpr std::string_view kMaleHairs[] = {"Tousled", "Crop", "Spiky", "Curly", "Ponytail", "Shaved"};
constexpr std::string_view kMaleFaces[] = {"Plain", "Bearded", "Moustache", "Strong jaw", "Big eyes"};
constexpr std::string_view kFemaleHairs[] = {"Shoulder-length", "Ponytail", "Long", "Bob", "Braid", "Bun"};
constexpr std::string_view kFemaleFaces[] = {"Plain", "Lashes", "Rosy", "Big eyes", "Strong jaw"};

constexpr std::string_view kOutfitRoot = "animations/outfits/";
constexpr std::string_view kSheetTail = "_outfit_animation.png";

template <size_t N>
bool listed(const std::string_view (&list)[N], std::string_view id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// The id serves as both folder and file prefix: "elf" and "body" give
// "animations/pieces/elf/elf_body_animation.png".
std::string pieceAsset(std::string_view id, std::string_view kind) {
  return "animations/pieces/" + std::string(id) + "/" + std::string(id) + "_" + std::string(kind) + "_animation.png";
}

// A style out of range becomes 0, not the nearest valid one: with six names 5 stays 5, while 6 and
// -1 give 0. An empty list gives 0 too.
int64_t resolveIn(std::span<const std::string_view> names, int64_t style) {
  return style > 0 && style < int64_t(names.size()) ? style : 0;
}

}  // namespace

std::optional<std::string> CharacterPieceSet::outfitAsset() const {
  // The empty sheet decides, not the category, so a regular set added without a sheet would have
  // no outfit path.
  if (outfitSheet.empty()) return std::nullopt;
  return std::string(kOutfitRoot) + std::string(outfitSheet);
}
// The four piece paths come from the id alone; a regular set gets them as well, so a path here
// does not mean the set is drawn in pieces.
std::string CharacterPieceSet::bodyAsset() const { return pieceAsset(id, "body"); }
std::string CharacterPieceSet::faceAsset() const { return pieceAsset(id, "face"); }
std::string CharacterPieceSet::hairBackAsset() const { return pieceAsset(id, "hair_back"); }
std::string CharacterPieceSet::hairFrontAsset() const { return pieceAsset(id, "hair_front"); }

std::span<const CharacterPieceSet> CharacterPieceCatalog::all() { return kPieceSets; }
std::span<const CharacterPieceSet> CharacterPieceCatalog::ragdolls() { return kRagdollSets; }

// Always returns a set, so a caller that must tell an unknown id from a real "boy" has to compare
// the result's id with the one it asked for.
const CharacterPieceSet& CharacterPieceCatalog::byId(std::optional<std::string_view> id) {
  if (id) {
    for (const auto& s : kPieceSets)
      if (s.id == *id) return s;
    for (const auto& s : kRagdollSets)
      if (s.id == *id) return s;
  }
  return kPieceSets[0];
}

std::string CharacterPieceCatalog::resolveId(std::optional<std::string_view> id) {
  if (id)
    for (const auto& s : kPieceSets)
      if (s.id == *id) return std::string(s.id);
  return "warrior";
}

// All three parts get the resolved id, so an unknown id gives a complete "boy" look, with colours
// and styles left at their defaults.
CharacterPieceAppearance CharacterPieceCatalog::appearanceFor(std::string_view id) {
  CharacterPieceAppearance a;
  a.bodyId = a.faceId = a.hairId = std::string(byId(id).id);
  return a;
}

bool CharacterPieceCatalog::isColorizable(std::string_view id) { return listed(kColorizable, id); }

// A look mixed from several sets is not colourable, even if each of its parts would be on its own.
bool CharacterPieceCatalog::isColorizableAppearance(std::string_view bodyId, std::string_view faceId,
                                                    std::string_view hairId) {
  return bodyId == faceId && faceId == hairId && isColorizable(bodyId);
}

bool RagdollLooks::isRagdoll(std::string_view id) { return id == "ragdoll" || id == "ragdoll_female"; }

// The empty span for other ids is what makes resolveHair return 0 for them; faces and resolveFace
// work the same way.
std::span<const std::string_view> RagdollLooks::hairs(std::string_view id) {
  if (id == "ragdoll") return kMaleHairs;
  if (id == "ragdoll_female") return kFemaleHairs;
  return {};
}

std::span<const std::string_view> RagdollLooks::faces(std::string_view id) {
  if (id == "ragdoll") return kMaleFaces;
  if (id == "ragdoll_female") return kFemaleFaces;
  return {};
}

int64_t RagdollLooks::resolveHair(std::string_view id, int64_t style) { return resolveIn(hairs(id), style); }
int64_t RagdollLooks::resolveFace(std::string_view id, int64_t style) { return resolveIn(faces(id), style); }

std::optional<std::string> RagdollLooks::asset(std::string_view id, int64_t hairStyle, int64_t faceStyle) {
  if (!isRagdoll(id)) return std::nullopt;
  // Styles are resolved before the name is built, so a bad number leads to the plain sheet and not
  // to a file name outside the style lists.
  const int64_t h = resolveHair(id, hairStyle), f = resolveFace(id, faceStyle);
  std::string stem(id);
  // Both numbers appear as soon as one is not 0: "ragdoll" with hair 2 and face 0 gives
  // "ragdoll/ragdoll_h2_f0_outfit_animation.png" below the outfit root. With both at 0 the name
  // equals the sheet in kRagdollSets.
  if (h != 0 || f != 0) stem += "_h" + std::to_string(h) + "_f" + std::to_string(f);
  return std::string(kOutfitRoot) + std::string(id) + "/" + stem + std::string(kSheetTail);
}

std::optional<std::string> RagdollLooks::regionsAsset(std::string_view path) {
  for (const auto& s : kRagdollSets) {
    // The closing slash keeps "ragdoll" from matching paths in the "ragdoll_female" folder.
    const std::string head = std::string(kOutfitRoot) + std::string(s.id) + "/";
    // The length test comes first: it keeps head and tail from overlapping and the unsigned
    // subtraction below from wrapping on short paths. A match only swaps the ending, so
    // "ragdoll_h2_f0_outfit_animation.png" becomes "ragdoll_h2_f0_outfit_regions.png" in the same
    // folder.
    if (path.size() >= head.size() + kSheetTail.size() && path.substr(0, head.size()) == head &&
        path.substr(path.size() - kSheetTail.size()) == kSheetTail)
      return std::string(path.substr(0, path.size() - kSheetTail.size())) + "_outfit_regions.png";
  }
  return std::nullopt;
}

// Reads the palette as 16 rows of 16. Row 0 runs from black to white; each later row has one hue,
// going from pale and bright to saturated and dark. Indexes outside 0..255 take the nearest end.
int64_t OutfitColorPalette::rgbAt(int64_t index) {
  index = std::clamp<int64_t>(index, 0, 255);
  const int64_t row = index / 16;
  const double x = double(index % 16) / 15.0;
  if (row == 0) {
    // Index 8 gives 8 / 15 * 255 = 136, the grey 0x888888.
    const int64_t c = std::clamp<int64_t>(int64_t(std::round(x * 255.0)), 0, 255);
    return (c << 16) | (c << 8) | c;
  }
  // Rows 1 to 15 are 24 degrees apart and stop at 336, so red is not repeated at 360. Index 31 is
  // row 1 with x = 1: hue 0, saturation 1, value 0.28, which gives 0x470000.
  return rgbFromHsv(double(row - 1) / 15.0 * 360.0, 0.82 * x + 0.18, (1 - x) * 0.62 + 0.28);
}

int64_t rgbFromHsv(double hue, double s, double v) {
  double h = std::fmod(hue, 360.0);
  // fmod keeps the sign of its input, so a negative hue is lifted into the circle: -120 becomes
  // 240, which is pure blue at full saturation and value.
  if (h < 0) h += 360;
  // c is the spread between the strongest and weakest channel, xx the middle channel's share of
  // it, and m the base added to all three.
  const double c = s * v, xx = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  switch (int(std::floor(h / 60.0))) {
    case 0: r = c, g = xx; break;
    case 1: r = xx, g = c; break;
    case 2: g = c, b = xx; break;
    case 3: g = xx, b = c; break;
    case 4: r = xx, b = c; break;
    // Covers the last sector, 300 to 360. It also takes a tiny negative hue that rounds to exactly
    // 360 after the addition above; xx is 0 there, so the result is still red.
    default: r = c, b = xx; break;
  }
  // The clamp keeps a channel within its 8 bits when saturation or value lies outside 0..1;
  // otherwise it would spill into its neighbours in the packed number.
  auto byte = [](double u) { return std::clamp<int64_t>(int64_t(std::round(u * 255.0)), 0, 255); };
  return (byte(m + r) << 16) | (byte(m + g) << 8) | byte(m + b);
}

std::optional<int64_t> regionColor(const CharacterPieceAppearance& a, OutfitColorRegion region) {
  switch (region) {
    case OutfitColorRegion::hair: return a.hairColor;
    case OutfitColorRegion::skin: return a.skinColor;
    case OutfitColorRegion::decal: return a.decalColor;
    case OutfitColorRegion::robe: return a.robeColor;
    case OutfitColorRegion::eyes: return a.eyeColor;
    case OutfitColorRegion::shoes: return a.shoeColor;
  }
  // Reached only for a value that is no named region. None is also the answer for a region without
  // a colour, so callers cannot tell the two apart.
  return std::nullopt;
}

// Passing none clears the region's colour. The given look stays as it is; the change is made on a
// copy. A new region needs a case both here and in regionColor.
CharacterPieceAppearance appearanceWithRegionColor(const CharacterPieceAppearance& look, OutfitColorRegion region,
                                                   std::optional<int64_t> color) {
  CharacterPieceAppearance a = look;
  switch (region) {
    case OutfitColorRegion::hair: a.hairColor = color; break;
    case OutfitColorRegion::skin: a.skinColor = color; break;
    case OutfitColorRegion::decal: a.decalColor = color; break;
    case OutfitColorRegion::robe: a.robeColor = color; break;
    case OutfitColorRegion::eyes: a.eyeColor = color; break;
    case OutfitColorRegion::shoes: a.shoeColor = color; break;
  }
  return a;
}

// ---- the look's accessors

CharacterPieceAppearance CharacterPieceAppearance::copyWith(const Changes& c) const {
  // A member absent from the changes keeps its present value, and the colours are carried over
  // untouched.
  CharacterPieceAppearance a = *this;
  if (c.bodyId) a.bodyId = *c.bodyId;
  if (c.faceId) a.faceId = *c.faceId;
  if (c.hairId) a.hairId = *c.hairId;
  if (c.hairStyle) a.hairStyle = *c.hairStyle;
  if (c.faceStyle) a.faceStyle = *c.faceStyle;
  return a;
}

// Copies all six colours, unset ones included, so a region without a colour in the other look
// loses its colour here too.
CharacterPieceAppearance CharacterPieceAppearance::withColorsOf(const CharacterPieceAppearance& o) const {
  CharacterPieceAppearance a = *this;
  a.hairColor = o.hairColor, a.skinColor = o.skinColor, a.decalColor = o.decalColor;
  a.robeColor = o.robeColor, a.eyeColor = o.eyeColor, a.shoeColor = o.shoeColor;
  return a;
}

// Takes colours and styles from the other look but keeps this look's body, face and hair ids.
CharacterPieceAppearance CharacterPieceAppearance::withLookOf(const CharacterPieceAppearance& o) const {
  CharacterPieceAppearance a = withColorsOf(o);
  a.hairStyle = o.hairStyle, a.faceStyle = o.faceStyle;
  return a;
}

// Only the body id counts; face and hair have no say. The value 46 must agree with sexOfSprite and
// with the test in ragdoll().
int64_t CharacterPieceAppearance::spriteId() const { return listed(kFemaleBodies, bodyId) ? 46 : 45; }

const CharacterPieceSet& CharacterPieceAppearance::body() const { return CharacterPieceCatalog::byId(bodyId); }
const CharacterPieceSet& CharacterPieceAppearance::face() const { return CharacterPieceCatalog::byId(faceId); }
const CharacterPieceSet& CharacterPieceAppearance::hair() const { return CharacterPieceCatalog::byId(hairId); }

// The first regular set in the order body, face, hair wins and stands for the whole look: body
// "elf" with face "knight_outfit" gives the knight. Unknown ids resolve to "boy", which is
// customizable, so they never count. Null means the look is made of pieces.
const CharacterPieceSet* CharacterPieceAppearance::fixedOutfit() const {
  for (const CharacterPieceSet* s : {&body(), &face(), &hair()})
    if (s->isRegular()) return s;
  return nullptr;
}

std::optional<std::string> CharacterPieceAppearance::fullOutfitAsset() const {
  const CharacterPieceSet* fixed = fixedOutfit();
  if (!fixed) return std::nullopt;
  // Ragdolls are regular sets with a sheet of their own, so the styled path has to be tried first;
  // otherwise every style would show the plain sheet. For other sets it yields none and the styles
  // have no effect.
  if (auto styled = RagdollLooks::asset(fixed->id, hairStyle, faceStyle)) return styled;
  return fixed->outfitAsset();
}

const CharacterPieceSet* CharacterPieceAppearance::ragdoll() const {
  if (listed(kHallowNpcs, bodyId)) return nullptr;
  return spriteId() == 46 ? &kRagdollSets[1] : &kRagdollSets[0];
}

std::optional<CharacterPieceAppearance> CharacterPieceAppearance::ragdollAppearance() const {
  const CharacterPieceSet* doll = ragdoll();
  if (!doll) return std::nullopt;
  const std::string id(doll->id);
  // Only the three ids change, so styles and colours carry over to the ragdoll: a look with body
  // "lady" becomes "ragdoll_female" in all three parts.
  return copyWith({.bodyId = id, .faceId = id, .hairId = id});
}

}  // namespace vorthune
