#pragma once
// The painters, one family per file. Every painter is a pure function of its
// arguments (the path seeds its noise), so a picture never depends on the
// order in which the generator draws.
#include <cstdint>
#include <string>
#include <string_view>

#include "pixmap.h"

namespace assetgen {

// Lower-case file stem and the folder path, for the keyword painters.
std::string stemOf(std::string_view path);
std::string lowerText(std::string_view s);
bool hasWord(std::string_view text, std::initializer_list<std::string_view> words);

// ---- terrain and walls (terrain.cpp)
enum class BlobStyle { ground, water, wall };
// A 16x16 ground texture; `phase` moves the water waves of animated frames.
Pixmap paintGroundFill(std::string_view path, const Ramp& r, int phase = 0);
bool looksLikeGround(std::string_view stem);
// 11x5 cells of 16 px; the cell at BLOB_OFFSET[mask] shows that neighbour mask.
Pixmap paintBlobSheet(std::string_view path, BlobStyle style, int phase = 0);
// 13 wall pieces of 16 px.
Pixmap paintWallStrip(std::string_view path);
// A whole wall cell of a dungeon theme.
Pixmap paintWallBlock(std::string_view path, const Ramp& r);
// Offset of a blob cell for a four-neighbour mask (N 8, E 4, S 2, W 1).
int blobOffsetForMask(int mask);

// ---- decor and world tiles (decor.cpp)
// Any single 16x16 tile: ground, wall or an object chosen by the stem.
Pixmap paintTile(std::string_view path);
// An object drawn into a w x h box (the decor painters work at any size).
Pixmap paintDecor(std::string_view path, int w, int h, int frame = 0);
// A strip of animated 16x16 frames (torches, lanterns, fountains).
Pixmap paintAnimatedStrip(std::string_view path, int frames);
// The big decor sheets: cliff, fence, flowers, stone and bush, giant tree, ship, holy forge.
Pixmap paintDecorSheet(std::string_view path, int cols, int rows, int rowOffset);
// The 16-px dungeon sheet with its fixed cells (players, potions, floors, wall).
Pixmap paintDungeonSheet();

// ---- items (items.cpp)
Pixmap paintWeaponSheet(int tier);
Pixmap paintArmorAtlas(std::string_view path, int rows);
Pixmap paintCoinStrip(std::string_view path, int frames);
// An item icon chosen by the stem (potion, gem, ring, amulet, chest, bow, ...).
Pixmap paintItemIcon(std::string_view path, int w = 16, int h = 16);
Pixmap paintSpellIcon(std::string_view path);
Pixmap paintSpellStrip(std::string_view path, int fw, int fh, int frames);
Pixmap paintPotion(const Ramp& liquid, bool big);

// ---- characters (characters.cpp)
struct CharacterSheet {
  Pixmap sheet;
  Pixmap regions;  // key colours of the recolourable regions, same size
};
enum class PieceLayer { all, hairBack, face, body, hairFront };
CharacterSheet paintCharacter(std::string_view lookId, int frames, PieceLayer layer = PieceLayer::all,
                              int hairStyle = 0, int faceStyle = 0);
// Armour layer sheet for a slot ("legs", "chest", "boots", "helmet"), weight class and tier.
Pixmap paintArmorLayer(std::string_view slot, std::string_view weight, int tier, int frames);
// Chest template (jerkin, cuirass, plate) in the tier-0 colours of `palette`.
Pixmap paintChestTemplate(std::string_view templ, int frames);
Pixmap paintWings(std::string_view path);
// A fallen player lying across one 16x16 tile in its blood.
Pixmap paintPlayerCorpse();

// ---- creatures (creatures.cpp)
Pixmap paintCreatureStrip(std::string_view className, int64_t id, int fw, int fh, int frames);
Pixmap paintPetStrip(std::string_view path, int fw, int fh, int frames);
// The first frame of a pet's strip on a square, for its item's icon.
Pixmap paintPetIcon(std::string_view stripPath, int fw, int fh, int frames);
Pixmap paintCritterSheet(std::string_view path, int fw, int fh, int frames, int rows);

// ---- title scene (scene.cpp)
Pixmap paintTitleSky();
Pixmap paintTitleClouds();
Pixmap paintTitleRidge();
Pixmap paintTitleDragon();
Pixmap paintTitleCinders();
Pixmap paintTitleStill();

}  // namespace assetgen
