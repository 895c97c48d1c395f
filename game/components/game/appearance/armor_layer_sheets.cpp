/*
 * Decides which sprite sheets dress a character and pastes them over its body or outfit sheet
 * pixel by pixel. Two JSON tables drive this, one for armour pieces and one for chest layers; each
 * is parsed at first use, kept in a function-local slot, and replaceable through useTable. A look
 * is turned into a sheet path by its table, the sheet is loaded through the image cache, and the
 * compositor copies its pixels frame by frame. Missing tables, sheets or sizes that do not match
 * lead to an undressed result, not an exception, while a malformed table is dropped whole.
 */
#include "components/game/appearance/armor_layer_sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

#include <boost/json.hpp>

#include "assets/image_assets.h"
#include "imports/catalog_json.h"
#include "sim/items/gear_classes.h"

namespace vorthune {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Every format error in either table ends here. The exception leaves fromJson and is caught in
// tableFrom, so one bad entry costs the whole table, not just that entry.
[[noreturn]] void badLayerTable(const std::string& what) { throw CatalogFormatError("layer table: " + what); }

// The reference points into the given object, so it is valid only as long as the parsed document
// lives. The same holds for needObject and needArray.
const value& need(const object& o, const char* key) {
  const value* v = o.if_contains(key);
  if (!v) badLayerTable(std::string("missing \"") + key + "\"");
  return *v;
}
const object& needObject(const object& o, const char* key) {
  const value& v = need(o, key);
  if (!v.is_object()) badLayerTable(std::string("\"") + key + "\" is not an object");
  return v.get_object();
}
const array& needArray(const object& o, const char* key) {
  const value& v = need(o, key);
  if (!v.is_array()) badLayerTable(std::string("\"") + key + "\" is not an array");
  return v.get_array();
}
// Finiteness matters because the results go on to truncated: std::clamp lets a NaN through, and
// converting that to an integer is undefined.
double needNumber(const value& v, const char* what) {
  if (!v.is_number()) badLayerTable(std::string(what) + " is not a number");
  const double d = v.to_number<double>();
  if (!std::isfinite(d)) badLayerTable(std::string(what) + " is not finite");
  return d;
}
// Drops the fraction towards zero, 2.9 to 2 and -2.9 to -2. The clamp to one thousand million
// keeps the cast defined and lets the result fit a 32-bit int, which later casts of frameWidth and
// anchors rely on.
int64_t truncated(double d) { return int64_t(std::clamp(d, -1e9, 1e9)); }
std::string needText(const object& o, const char* key) {
  const value& v = need(o, key);
  if (!v.is_string()) badLayerTable(std::string("\"") + key + "\" is not text");
  return std::string(v.get_string());
}
// An empty list is accepted here; sheetAsset later answers it with no sheet.
std::vector<std::string> textList(const object& o) {
  std::vector<std::string> out;
  for (const value& v : needArray(o, "layers")) {
    if (!v.is_string()) badLayerTable("a layer file is not text");
    out.emplace_back(v.get_string());
  }
  return out;
}

// The table read from the bundle once; a test may put its own in.
template <class Table>
struct TableSlot {
  // True with an empty table means that reading was tried and failed, which is different from not
  // yet tried.
  bool read = false;
  std::optional<Table> table;
};

// The pointer leads into the slot itself, so it must not be kept across a useTable call, which
// replaces the contents. Null means that no usable table exists.
template <class Table>
const Table* tableFrom(TableSlot<Table>& slot, const char* path) {
  if (!slot.read) {
    // Set before the attempt, so a missing or broken file is read and reported once and not again
    // at each later request.
    slot.read = true;
    try {
      const std::string text(ImageAssets::assets().readString(ImageAssets::bundle(path)));
      const value doc = catalog::decode(text, path);
      if (!doc.is_object()) badLayerTable("not an object");
      slot.table = Table::fromJson(doc.get_object());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "appearance: layer table %s unusable (%s); no layers are drawn\n", path, e.what());
      slot.table.reset();
    }
  }
  return slot.table ? &*slot.table : nullptr;
}

TableSlot<ArmorLayerTable>& armorSlot() {
  static TableSlot<ArmorLayerTable> s;
  return s;
}
TableSlot<ChestLayerTable>& chestSlot() {
  static TableSlot<ChestLayerTable> s;
  return s;
}

}  // namespace

// Asks the cache first and loads only on a miss. The set of reported paths limits the log to one
// line per path, while a failed load may be attempted again by a later call.
std::optional<engine::gfx::Image> loadAppearanceSheet(const std::string& path) {
  static std::set<std::string> reported;
  if (auto hit = ImageAssets::cache().fromCache(path)) return *hit;
  try {
    engine::gfx::Image img = ImageAssets::loadImage(path);
    if (img) return img;
  } catch (const std::exception& e) {
    if (reported.insert(path).second)
      std::fprintf(stderr, "appearance: sheet %s unavailable (%s)\n", path.c_str(), e.what());
    return std::nullopt;
  }
  if (reported.insert(path).second) std::fprintf(stderr, "appearance: sheet %s is empty\n", path.c_str());
  return std::nullopt;
}

// ---- armour layer table

ArmorLayerTable ArmorLayerTable::fromJson(const object& o) {
  ArmorLayerTable t;
  t.frameWidth = truncated(needNumber(need(o, "frameWidth"), "\"frameWidth\""));
  // Must be present and numeric, but the value is not kept; the dressing code takes the height
  // from the image.
  needNumber(need(o, "frameHeight"), "\"frameHeight\"");
  // Tested after truncation, so 0.5 becomes 0 and is refused. The compositor divides by this
  // width.
  if (t.frameWidth <= 0) badLayerTable("\"frameWidth\" is not positive");
  for (const auto& [slotName, byWeight] : needObject(o, "pieces")) {
    const auto slot = items::armorLayerSlotFromName(slotName);
    // Unknown slot and weight names are skipped before their contents are checked, so a table with
    // extra names still loads, whereas a malformed entry under a known name throws.
    if (!slot) continue;
    if (!byWeight.is_object()) badLayerTable("a slot of \"pieces\" is not an object");
    for (const auto& [weightName, pieceV] : byWeight.get_object()) {
      const auto weight = armorSubclassFromName(weightName);
      if (!weight) continue;
      if (!pieceV.is_object()) badLayerTable("a piece is not an object");
      const object& piece = pieceV.get_object();
      needNumber(need(piece, "item"), "\"item\"");
      needText(piece, "name");
      t.pieces[*slot][*weight] = ArmorLayerPiece{textList(piece)};
    }
  }
  // Optional, unlike "pieces": without it every look falls back to the piece for its weight.
  if (const value* designs = o.if_contains("designs")) {
    if (!designs->is_object()) badLayerTable("\"designs\" is not an object");
    for (const auto& [slotName, byCell] : designs->get_object()) {
      const auto slot = items::armorLayerSlotFromName(slotName);
      if (!slot) continue;
      if (!byCell.is_object()) badLayerTable("a slot of \"designs\" is not an object");
      for (const auto& [cell, pieceV] : byCell.get_object()) {
        if (!pieceV.is_object()) badLayerTable("a design is not an object");
        const object& piece = pieceV.get_object();
        // The ids are only checked, and only the first of them; nothing is stored.
        if (const value* ids = piece.if_contains("items")) {
          if (!ids->is_array()) badLayerTable("\"items\" is not an array");
          if (!ids->get_array().empty()) needNumber(ids->get_array()[0], "an item id");
        }
        needText(piece, "name");
        t.designs[*slot][std::string(cell)] = ArmorLayerPiece{textList(piece)};
      }
    }
  }
  return t;
}

const ArmorLayerPiece* ArmorLayerTable::piece(ArmorLayerSlot slot, ArmorSubclass weight) const {
  auto s = pieces.find(slot);
  if (s == pieces.end()) return nullptr;
  auto p = s->second.find(weight);
  return p == s->second.end() ? nullptr : &p->second;
}

// A design drawn for this slot wins over the weight's piece. A look whose design has no entry for
// the slot still gets the plain piece.
const ArmorLayerPiece* ArmorLayerTable::pieceFor(ArmorLayerSlot slot, const ArmorLayerLook& look) const {
  if (look.design) {
    if (auto s = designs.find(slot); s != designs.end())
      if (auto p = s->second.find(*look.design); p != s->second.end()) return &p->second;
  }
  return piece(slot, look.subclass);
}

std::optional<std::string> ArmorLayerTable::sheetAsset(ArmorLayerSlot slot, const ArmorLayerLook& look) const {
  const ArmorLayerPiece* p = pieceFor(slot, look);
  if (!p || p->layers.empty()) return std::nullopt;
  // Tiers beyond the list use its nearest end: with three layers, tier 5 gives index 2 and tier -1
  // gives index 0. The empty test above must come first, since the upper bound would otherwise be
  // -1, below the lower one.
  const int64_t i = std::clamp<int64_t>(look.tier, 0, int64_t(p->layers.size()) - 1);
  return "animations/layers/items/" + p->layers[size_t(i)];
}

const ArmorLayerTable* ArmorLayerSheets::table() { return tableFrom(armorSlot(), kTablePath); }

// Passing nothing returns the slot to unread, so the next table() call reads the bundle again. A
// given table is marked as read and thus keeps the bundle from being consulted.
void ArmorLayerSheets::useTable(std::optional<ArmorLayerTable> table) {
  armorSlot() = {};
  if (table) armorSlot() = {true, std::move(table)};
}

// Folds all frames onto one and returns the box around every pixel that is not fully transparent,
// with exclusive right and bottom edges. With 64-pixel frames, pixels at x 10 and 70 fold to 10
// and 6, giving the range 6 to 11. A sheet without visible pixels, or a buffer too small for the
// size, gives a default rectangle.
SheetRect ArmorLayerSheets::pixelBounds(const RgbaPixels& px, int frameWidth, int height, int width) {
  if (frameWidth <= 0 || width <= 0 || height <= 0 || px.size() < size_t(width) * size_t(height) * 4) return {};
  int minX = frameWidth, minY = height, maxX = -1, maxY = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (px[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] == 0) continue;
      const int fx = x % frameWidth;
      minX = std::min(minX, fx), maxX = std::max(maxX, fx);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  if (maxX < 0) return {};
  return {minX, minY, maxX + 1, maxY + 1};
}

// Each slot is composed onto the result of the slots before it, so the order of kArmorLayerSlots
// is the paint order and later pieces cover earlier ones. A slot without a usable sheet is skipped
// and the others are still drawn.
ArmorDressing ArmorLayerSheets::dress(const ArmorLayerSet& set, const engine::gfx::Image& body) {
  ArmorDressing out{body, {}, {}};
  if (set.isEmpty() || !body) return out;
  const ArmorLayerTable* t = table();
  if (!t) return out;
  const int w = body.width(), h = body.height();
  RgbaPixels working = body.toRgba();
  bool applied = false;
  for (ArmorLayerSlot slot : items::kArmorLayerSlots) {
    const auto& look = set[slot];
    if (!look) continue;
    const auto path = t->sheetAsset(slot, *look);
    if (!path) continue;
    const auto sheet = loadAppearanceSheet(*path);
    // The compositor addresses both buffers with a single width, so a sheet of another size cannot
    // be laid over the body.
    if (!sheet || sheet->width() != w || sheet->height() != h) continue;
    const RgbaPixels layer = sheet->toRgba();
    // Empty anchors mean no shift: armour sheets are drawn in place on the body's own frames.
    working = ChestLayerCompositor::compose({}, int(t->frameWidth), h, layer, working, w);
    out.pieces[slot] = *sheet;
    out.bounds[slot] = pixelBounds(layer, int(t->frameWidth), h, w);
    applied = true;
  }
  // With no piece applied, the original image is handed back and no new one is built.
  if (applied) out.body = engine::gfx::Image::fromRgba(working, w, h);
  return out;
}

// ---- chest layer table

ChestLayerTable ChestLayerTable::fromJson(const object& o) {
  ChestLayerTable t;
  t.frameWidth = truncated(needNumber(need(o, "frameWidth"), "\"frameWidth\""));
  needNumber(need(o, "frameHeight"), "\"frameHeight\"");
  if (t.frameWidth <= 0) badLayerTable("\"frameWidth\" is not positive");
  for (const auto& [name, tv] : needObject(o, "templates")) {
    if (!tv.is_object()) badLayerTable("a template is not an object");
    const std::string sheet = needText(tv.get_object(), "sheet");
    const std::string palette = needText(tv.get_object(), "palette");
    // A template name is the first half of a chest layer wire text.
    if (const auto named = ChestLayerLook::parse(std::string(name) + ":0")) {
      // Names that the wire parser rejects are left out, though their sheet and palette texts had
      // to be valid all the same.
      t.sheets[named->templ] = sheet;
      t.paletteNames[named->templ] = palette;
    }
  }
  for (const auto& [name, tiersV] : needObject(o, "palettes")) {
    if (!tiersV.is_array()) badLayerTable("a palette is not an array");
    auto& tiers = t.palettes[std::string(name)];
    for (const value& tierV : tiersV.get_array()) {
      if (!tierV.is_array()) badLayerTable("a palette tier is not an array");
      std::vector<uint32_t> colours;
      for (const value& c : tierV.get_array()) {
        if (!c.is_array() || c.get_array().size() < 3) badLayerTable("a palette colour is not [r, g, b]");
        const auto& a = c.get_array();
        const int64_t r = truncated(needNumber(a[0], "red")), g = truncated(needNumber(a[1], "green")),
                      b = truncated(needNumber(a[2], "blue"));
        // Packed as 0xRRGGBB, the form paletteSwap looks up: [255, 128, 0] becomes 0xFF8000.
        colours.push_back(uint32_t(((r << 16) | (g << 8) | b) & 0xFFFFFF));
      }
      tiers.push_back(std::move(colours));
    }
  }
  for (const auto& [id, listV] : needObject(o, "anchors")) {
    if (!listV.is_array()) badLayerTable("anchors are not an array");
    // Creates the entry even when the list is empty, which compose reads as no shift.
    auto& list = t.anchors[std::string(id)];
    for (const value& a : listV.get_array()) {
      if (!a.is_array() || a.get_array().size() < 2) badLayerTable("an anchor is not [dx, dy]");
      list.emplace_back(int(truncated(needNumber(a.get_array()[0], "dx"))),
                        int(truncated(needNumber(a.get_array()[1], "dy"))));
    }
  }
  return t;
}

std::optional<std::string> ChestLayerTable::sheetAsset(ChestLayerTemplate c) const {
  auto it = sheets.find(c);
  if (it == sheets.end()) return std::nullopt;
  return "animations/layers/chest/" + it->second;
}

// Returns the colours to search for, always tier 0, and those to put in their place. With four
// tiers, tier 9 uses index 3; tier 0 yields two equal lists, so the swap changes nothing.
std::optional<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> ChestLayerTable::paletteFor(
    const ChestLayerLook& look) const {
  auto name = paletteNames.find(look.templ);
  if (name == paletteNames.end()) return std::nullopt;
  auto pal = palettes.find(name->second);
  if (pal == palettes.end() || pal->second.empty()) return std::nullopt;
  const auto& tiers = pal->second;
  const size_t i = size_t(std::clamp<int64_t>(look.tier, 0, int64_t(tiers.size()) - 1));
  return std::make_pair(tiers[0], tiers[i]);
}

const ChestLayerTable* ChestLayerSheets::table() { return tableFrom(chestSlot(), kTablePath); }

void ChestLayerSheets::useTable(std::optional<ChestLayerTable> table) {
  chestSlot() = {};
  if (table) chestSlot() = {true, std::move(table)};
}

std::optional<ChestLayerLook> ChestLayerSheets::fromArmor(const std::optional<ArmorLayerLook>& armor) {
  if (!armor) return std::nullopt;
  return items::OutfitLayerRules::chestFor(ItemKind::armor, armor->subclass, armor->tier);
}

// Any missing part gives nullopt and not the plain outfit, so the caller has to keep its own image
// for that case.
std::optional<engine::gfx::Image> ChestLayerSheets::dress(const ChestLayerLook& look, const engine::gfx::Image& outfit,
                                                          const std::string& outfitAssetPath,
                                                          const std::string& outfitSetId) {
  const ChestLayerTable* t = table();
  if (!t || !outfit || !t->fits(outfitSetId)) return std::nullopt;
  const auto path = t->sheetAsset(look.templ);
  const auto palette = t->paletteFor(look);
  if (!path || !palette) return std::nullopt;
  const auto sheet = loadAppearanceSheet(*path);
  if (!sheet || sheet->width() != outfit.width() || sheet->height() != outfit.height()) return std::nullopt;
  const RgbaPixels base = outfit.toRgba();
  // Recoloured before composing, so outfit pixels that happen to share a palette colour keep
  // theirs.
  const RgbaPixels layer = ChestLayerCompositor::paletteSwap(sheet->toRgba(), palette->first, palette->second);
  const auto mask = OutfitColorizer::loadRegionMask(outfitAssetPath, outfit.height(), outfit.width());
  // at() throws for an id without anchors, so this line depends on the fits test at the top.
  const RgbaPixels out = ChestLayerCompositor::compose(t->anchors.at(outfitSetId), int(t->frameWidth),
                                                       outfit.height(), layer, base, outfit.width(), mask);
  return engine::gfx::Image::fromRgba(out, outfit.width(), outfit.height());
}

// ---- compositing

RgbaPixels ChestLayerCompositor::compose(const std::vector<std::pair<int, int>>& anchors, int frameWidth,
                                         int frameHeight, const RgbaPixels& layer, const RgbaPixels& base,
                                         int sheetWidth, const std::optional<RgbaPixels>& regionMask) {
  RgbaPixels out = base;
  if (frameWidth <= 0 || frameHeight <= 0 || sheetWidth <= 0) return out;
  const size_t need = size_t(sheetWidth) * size_t(frameHeight) * 4;
  if (layer.size() < need || base.size() < need) return out;
  // A mask of a different size than the base is ignored as if none had been given.
  const RgbaPixels* mask = regionMask && regionMask->size() == base.size() ? &*regionMask : nullptr;
  // Columns that do not fill a whole frame stay as in the base: a width of 100 with 32-pixel
  // frames gives three frames and leaves columns 96 to 99 alone.
  const int frames = sheetWidth / frameWidth;
  for (int i = 0; i < frames; ++i) {
    // Anchors repeat when there are fewer than frames: with two of them, frame 5 uses the second.
    const auto [dx, dy] = anchors.empty() ? std::pair<int, int>{0, 0} : anchors[size_t(i) % anchors.size()];
    for (int j = 0; j < frameHeight; ++j)
      for (int k = 0; k < frameWidth; ++k) {
        // Byte offset of pixel (k, j) in frame i. With 32-pixel frames on a 128-pixel sheet, frame
        // 2, row 1, column 5 is pixel 64 + 128 + 5 = 197, byte 788.
        const size_t s = 4 * (size_t(frameWidth) * size_t(i) + size_t(sheetWidth) * size_t(j) + size_t(k));
        if (layer[s + 3] == 0) continue;
        const int tx = k + dx, ty = j + dy;
        // Clips to the frame; a shifted pixel would otherwise land in the neighbouring frame or
        // outside the buffer.
        if (tx < 0 || tx >= frameWidth || ty < 0 || ty >= frameHeight) continue;
        const size_t d = 4 * (size_t(frameWidth) * size_t(i) + size_t(sheetWidth) * size_t(ty) + size_t(tx));
        // Where the mask is opaque pure red and the outfit has a visible pixel, the outfit stays
        // on top. Where the outfit is transparent, the layer shows despite the mask.
        if (mask && (*mask)[d + 3] != 0 && base[d + 3] != 0 && (*mask)[d] == 0xFF && (*mask)[d + 1] == 0 &&
            (*mask)[d + 2] == 0)
          continue;
        // Replaces all four channels without blending, so a half-transparent layer pixel also
        // makes the result half transparent.
        out[d] = layer[s], out[d + 1] = layer[s + 1], out[d + 2] = layer[s + 2], out[d + 3] = layer[s + 3];
      }
  }
  return out;
}

// Each pixel is looked up once by its original colour, so swapping A to B and B to C does not turn
// A into C. Only exact matches change, and alpha is kept.
RgbaPixels ChestLayerCompositor::paletteSwap(const RgbaPixels& pixels, const std::vector<uint32_t>& from,
                                             const std::vector<uint32_t>& to) {
  std::unordered_map<uint32_t, uint32_t> map;
  // Colours beyond the shorter list have no partner and stay unchanged. If a source colour occurs
  // twice, the later pair counts.
  for (size_t i = 0; i < std::min(from.size(), to.size()); ++i) map[from[i] & 0xFFFFFF] = to[i] & 0xFFFFFF;
  RgbaPixels out = pixels;
  for (size_t p = 0; p + 3 < out.size(); p += 4) {
    if (out[p + 3] == 0) continue;
    const uint32_t rgb = (uint32_t(out[p]) << 16) | (uint32_t(out[p + 1]) << 8) | out[p + 2];
    auto it = map.find(rgb);
    if (it == map.end()) continue;
    out[p] = uint8_t(it->second >> 16), out[p + 1] = uint8_t(it->second >> 8), out[p + 2] = uint8_t(it->second);
  }
  return out;
}

}  // namespace vorthune
