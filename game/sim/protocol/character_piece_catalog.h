#pragma once
// The piece sets a look names: 44 catalogue sets (customizable piece stacks
// and regular full outfits), the two ragdoll bodies that carry a player's
// styles and colours, their sheet paths, and the colour regions of a look.
// Shared by the event codec (ids resolve on reading) and the client painter.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/protocol/event_records.h"

namespace vorthune {

enum class CharacterPieceCategory { customizable, regular };
enum class CharacterSex { male, female };

struct CharacterPieceSet {
  std::string_view id;
  std::string_view name;
  CharacterPieceCategory category = CharacterPieceCategory::customizable;
  std::string_view outfitSheet;  // below "animations/outfits/"; empty for customizable sets

  bool isRegular() const { return category == CharacterPieceCategory::regular; }
  // "animations/outfits/" + the sheet, or none for a customizable set.
  std::optional<std::string> outfitAsset() const;
  std::string bodyAsset() const;
  std::string faceAsset() const;
  std::string hairBackAsset() const;
  std::string hairFrontAsset() const;
};

struct CharacterPieceCatalog {
  // The 44 sets in catalogue order (the ragdolls are not among them).
  static std::span<const CharacterPieceSet> all();
  // The two ragdoll sets, "ragdoll" then "ragdoll_female".
  static std::span<const CharacterPieceSet> ragdolls();
  // Catalogue sets first, then the ragdolls; anything else is "boy".
  static const CharacterPieceSet& byId(std::optional<std::string_view> id);
  // A catalogue id unchanged; anything else (ragdolls included) is "warrior".
  static std::string resolveId(std::optional<std::string_view> id);
  static CharacterPieceAppearance appearanceFor(std::string_view id);
  static bool isColorizable(std::string_view id);
  static bool isColorizableAppearance(std::string_view bodyId, std::string_view faceId, std::string_view hairId);
};

struct RagdollLooks {
  static bool isRagdoll(std::string_view id);
  static std::span<const std::string_view> hairs(std::string_view id);
  static std::span<const std::string_view> faces(std::string_view id);
  static int64_t resolveHair(std::string_view id, int64_t style);
  static int64_t resolveFace(std::string_view id, int64_t style);
  // The style variant sheet of a ragdoll; none for other ids.
  static std::optional<std::string> asset(std::string_view id, int64_t hairStyle, int64_t faceStyle);
  // The region mask of a ragdoll style sheet; none for any other path.
  static std::optional<std::string> regionsAsset(std::string_view outfitSheetPath);
};

// Hue in degrees, saturation and value 0..1 to 0xRRGGBB, each channel
// rounded half away from zero: the one conversion the palette, the
// recolouring and the colour editor share.
int64_t rgbFromHsv(double hue, double saturation, double value);

// The legacy 256-entry palette of old saved looks, by rule.
struct OutfitColorPalette {
  static int64_t rgbAt(int64_t index);
};

// The six recolourable regions, in scan order.
enum class OutfitColorRegion { hair, skin, decal, robe, eyes, shoes };
inline constexpr std::array<OutfitColorRegion, 6> kOutfitColorRegions = {
    OutfitColorRegion::hair, OutfitColorRegion::skin, OutfitColorRegion::decal,
    OutfitColorRegion::robe, OutfitColorRegion::eyes, OutfitColorRegion::shoes};
std::optional<int64_t> regionColor(const CharacterPieceAppearance& look, OutfitColorRegion region);
CharacterPieceAppearance appearanceWithRegionColor(const CharacterPieceAppearance& look, OutfitColorRegion region,
                                                   std::optional<int64_t> color);

inline CharacterSex sexOfSprite(int64_t spriteId) { return spriteId == 46 ? CharacterSex::female : CharacterSex::male; }

}  // namespace vorthune
