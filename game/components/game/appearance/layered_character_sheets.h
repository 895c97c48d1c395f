#pragma once
// What a figure is drawn from: the sheet images of one look and one armour
// set, composed once (recoloured, dressed with armour or a chest layer) and
// shared by every figure with the same look and armour for the whole run.
// Painting a frame only draws the prepared images; nothing is recomposed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/appearance/armor_layer_sheets.h"
#include "platform/gfx/canvas.h"
#include "sim/protocol/character_piece_catalog.h"

namespace vorthune {

struct LayeredPaintOptions {
  int64_t bodyEnhanceLevel = 0;
  double glowPhase = 0;
  int64_t headEnhanceLevel = 0;
  bool pieceGlow = true;
};

struct LayeredArmorPiece {
  ArmorLayerLook look;
  engine::gfx::Image image;
  SheetRect bounds;
};

class LayeredCharacterSheets {
 public:
  using Ptr = std::shared_ptr<const LayeredCharacterSheets>;

  // Memoised by look and armour wire text. A sheet that cannot be had gives
  // none (callers keep what they held); it is retried on the next call.
  static Ptr load(const CharacterPieceAppearance& look, const std::optional<ArmorLayerSet>& armor = std::nullopt);
  static std::string _key(const CharacterPieceAppearance& look, const std::optional<ArmorLayerSet>& armor);
  static Ptr _loadUncached(const CharacterPieceAppearance& look, const std::optional<ArmorLayerSet>& armor);
  static Ptr _loadOutfit(const CharacterPieceAppearance& look, const std::optional<ChestLayerLook>& chest);
  // A 9-frame walk spread over however many frames the sheet has.
  static int64_t pieceFrameFor(int64_t index, int64_t count, int64_t frameCount);
  int64_t pieceFrameFor(int64_t index, int64_t count) const { return pieceFrameFor(index, count, frameCount); }
  // Frames of a sheet `width` wide: floor(width / 16) within 1..32.
  static int64_t framesOfWidth(int64_t width);

  // Fills (0, 0) to `size` with the frame, then the enhancement glows.
  void paint(engine::gfx::Canvas& canvas, engine::gfx::Size size, int64_t frame,
             const LayeredPaintOptions& options = {}) const;
  void paintSilhouette(engine::gfx::Canvas& canvas, const engine::gfx::Rect& r, const engine::gfx::Paint* paint,
                       int64_t frame) const;
  void paintHeadSilhouette(engine::gfx::Canvas& canvas, const engine::gfx::Rect& r, const engine::gfx::Paint* paint,
                           int64_t frame) const;
  static engine::gfx::Rect _pieceArea(const SheetRect& bounds, const engine::gfx::Image& piece,
                                      const engine::gfx::Rect& dst);
  static std::vector<engine::gfx::Rect> _handRects(int64_t k, const engine::gfx::Rect& src,
                                                   const engine::gfx::Rect& dst);
  // The lowest level of legs, chest, boots and helmet (a missing one is 0), at most 20.
  int64_t fullSetLevel() const;

  std::vector<engine::gfx::Image> layers;
  int64_t frameCount = 1;
  std::map<ArmorLayerSlot, LayeredArmorPiece> pieces;

  // How many times sheets were composed (one per distinct look and armour).
  static int64_t composeCount();
};

// Empties the appearance caches of the run: composed sheets and recolours,
// and unless kept what was read from the bundle (layer tables, wing sheets,
// decoded images), for a bundle that changed.
void clearAppearanceCaches(bool keepDecodedImages = false);

// A figure with no sprite at all: a plain grey body with a question mark,
// so a broken look is seen rather than invisible.
void paintPlaceholderFigure(engine::gfx::Canvas& canvas, engine::gfx::Size size);

// Which enhance levels show, honouring the player's glow setting.
struct EquipmentEnhanceGlow {
  static constexpr int64_t visible(int64_t level, bool glowSettingOn) { return glowSettingOn ? level : 0; }
};

// Wings worn in the wings slot: a looping three-frame flap behind the body.
struct WingSprites {
  using Catalog = std::function<std::optional<std::string>(int64_t wingsItemClassId)>;
  // The wings catalogue's sprite path of a wings item; none answers until
  // the forge rites subsystem hands in its catalogue.
  static void useCatalog(Catalog catalog);
  static std::optional<engine::gfx::Image> sheetFor(int64_t wingsItemClassId);
  static int64_t frameAt(int64_t elapsedMs);
  static void paint(engine::gfx::Canvas& canvas, int64_t bodyFrame, engine::gfx::Size frameSize,
                    std::optional<int64_t> wingsItemClassId, int64_t elapsedMs);
  static void reset();
};

}  // namespace vorthune
