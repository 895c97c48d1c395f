#pragma once
// Worn armour drawn as layer sheets: the armour layer table (trousers, chest,
// boots and helmet sheets per weight class and tier) dresses a ragdoll body;
// the chest layer table (jerkin, cuirass and plate templates, palettes per
// tier, per-frame anchors per outfit) dresses a fixed outfit. All pixel work
// runs on raw RGBA once per look and armour set, never per frame. The looks
// and their wire texts are the item rules' (sim/items/armor_looks.h).
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/game/appearance/outfit_colorizer.h"
#include "platform/gfx/image.h"
#include "sim/items/armor_looks.h"

namespace vorthune {

using items::ArmorLayerLook;
using items::ArmorLayerSet;
using items::ArmorLayerSlot;
using items::ChestLayerLook;
using items::ChestLayerTemplate;

// A rectangle in sheet pixels; empty when right <= left or bottom <= top.
struct SheetRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const SheetRect&) const = default;
};

struct ArmorLayerPiece {
  std::vector<std::string> layers;  // one file per material tier
};

struct ArmorLayerTable {
  int64_t frameWidth = 16;
  std::map<ArmorLayerSlot, std::map<ArmorSubclass, ArmorLayerPiece>> pieces;
  std::map<ArmorLayerSlot, std::map<std::string, ArmorLayerPiece>> designs;

  // A wrong or missing value throws CatalogFormatError; unknown slot and
  // weight class names are skipped with their contents.
  static ArmorLayerTable fromJson(const boost::json::object& o);
  const ArmorLayerPiece* piece(ArmorLayerSlot slot, ArmorSubclass weight) const;
  const ArmorLayerPiece* pieceFor(ArmorLayerSlot slot, const ArmorLayerLook& look) const;
  std::optional<std::string> sheetAsset(ArmorLayerSlot slot, const ArmorLayerLook& look) const;
};

struct ArmorDressing {
  engine::gfx::Image body;
  std::map<ArmorLayerSlot, SheetRect> bounds;
  std::map<ArmorLayerSlot, engine::gfx::Image> pieces;
};

struct ArmorLayerSheets {
  static constexpr const char* kTablePath = "animations/layers/items/items.json";
  // Read once per run; a missing or bad table is none for the rest of it.
  static const ArmorLayerTable* table();
  static ArmorDressing dress(const ArmorLayerSet& set, const engine::gfx::Image& body);
  static SheetRect pixelBounds(const RgbaPixels& pixels, int frameWidth, int height, int width);
  // Tests hand in their own table; none restores reading the bundle.
  static void useTable(std::optional<ArmorLayerTable> table);
};

struct ChestLayerTable {
  int64_t frameWidth = 16;
  std::map<ChestLayerTemplate, std::string> sheets;
  std::map<ChestLayerTemplate, std::string> paletteNames;
  std::map<std::string, std::vector<std::vector<uint32_t>>> palettes;
  std::map<std::string, std::vector<std::pair<int, int>>> anchors;

  static ChestLayerTable fromJson(const boost::json::object& o);
  std::optional<std::string> sheetAsset(ChestLayerTemplate t) const;
  std::optional<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> paletteFor(const ChestLayerLook& look) const;
  bool fits(const std::string& outfitSetId) const { return anchors.count(outfitSetId) != 0; }
};

struct ChestLayerSheets {
  static constexpr const char* kTablePath = "animations/layers/chest/chest_layers.json";
  static const ChestLayerTable* table();
  // The outfit with the chest layer painted on, or none when it does not fit.
  static std::optional<engine::gfx::Image> dress(const ChestLayerLook& look, const engine::gfx::Image& outfit,
                                                 const std::string& outfitAssetPath, const std::string& outfitSetId);
  static void useTable(std::optional<ChestLayerTable> table);
  // The chest slot of an armour set as a chest layer.
  static std::optional<ChestLayerLook> fromArmor(const std::optional<ArmorLayerLook>& armor);
};

struct ChestLayerCompositor {
  // Layer pixels replace base pixels frame by frame, moved by the frame's
  // anchor; nothing crosses into the next frame; a red mask keeps opaque
  // base pixels.
  static RgbaPixels compose(const std::vector<std::pair<int, int>>& anchors, int frameWidth, int frameHeight,
                            const RgbaPixels& layer, const RgbaPixels& base, int sheetWidth,
                            const std::optional<RgbaPixels>& regionMask = std::nullopt);
  static RgbaPixels paletteSwap(const RgbaPixels& pixels, const std::vector<uint32_t>& from,
                                const std::vector<uint32_t>& to);
};

// A sheet from the bundle through the engine's image cache; a missing or
// undecodable one is none and is reported once per path.
std::optional<engine::gfx::Image> loadAppearanceSheet(const std::string& path);

}  // namespace vorthune
