#pragma once
// A bundle of generated images with the geometry every tile source, sheet and
// strip expects, plus a small item catalogue. Each 16 x 16 cell is filled with
// a colour made from its image path, and its pixel (1, 0) carries the cell
// index, so a test can tell which image and which cell a sprite came from.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine2d/sprite.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"

namespace tileset_fixture {

namespace fs = std::filesystem;

// Opaque colour of an image path.
engine::gfx::Color colourOf(const std::string& path);
// The path colour and cell index a sprite shows; none for an invalid sprite.
struct CellMark {
  engine::gfx::Color colour;
  int64_t index;
  bool operator==(const CellMark&) const = default;
  friend void PrintTo(const CellMark& m, std::ostream* os) {
    *os << "colour " << std::hex << m.colour.value << std::dec << " cell " << m.index;
  }
};
std::optional<CellMark> markOf(const engine::e2d::Sprite& sprite);
std::optional<CellMark> markOfPng(const std::vector<uint8_t>& png);
inline CellMark mark(const std::string& path, int64_t index) { return {colourOf(path), index}; }

// Writes `columns` x `rows` marked cells as one PNG at root/assets/images/<rel>.
void writeSheet(const fs::path& root, const std::string& rel, int columns, int rows);
void writeBytes(const fs::path& root, const std::string& rel, const std::string& bytes);

// Every image the tile set, the sheets, the animations and the coins read.
void writeFullBundle(const fs::path& root);
// A fresh folder holding the full bundle (written once, then copied).
fs::path freshBundle(const std::string& name);

// The fixture catalogue: potions, coins, a world-tile item, items with their
// own images, weapon-sheet and armour items. Loaded into ItemImport.
extern const char* kItemsJson;
void loadItems(const std::string& json = kItemsJson);

// Puts every process-wide cache of the sprite and icon modules back to empty
// and points the image assets at `bundle`.
void resetAll(const fs::path& bundle);
// Points the image assets back at the program's bundle and forgets what the
// fixture bundle decoded, so later tests read the real images.
void restoreProgramBundle();

inline constexpr int kDungeonColumns = 20, kDungeonRows = 23;
inline constexpr int kWeaponColumns = 24, kWeaponRows = 20;

}  // namespace tileset_fixture
