/*
 * Registers font files under the family names the game's styles use. registerInstalled() finds the
 * alias, and registerAlias() hands plain files straight to the font registry but sends collections
 * through extractCollectionFace(), which rebuilds one face as a standalone font. loadScriptFont()
 * prefers a file from the bundle and otherwise takes that same installed route. Families that
 * succeeded are noted in one static set, which registerInstalled() checks before doing any work.
 */
#include "assets/game_fonts.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "platform/gfx/text.h"
#include "platform/runtime/asset_bundle.h"

namespace vorthune {

namespace {

// aliases() reads these strings on its first call, so it must not be called from another file's
// static initialiser, which may run before they exist.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kNoto = "/usr/share/fonts/truetype/noto/";
const std::string kNotoCjk = "/usr/share/fonts/opentype/noto/";

std::set<std::string>& registered() {
  static std::set<std::string> s;
  return s;
}

// Neither reader checks bounds; callers test the range with fits() or a size check first. The
// casts to uint32_t matter, as a byte of 0x80 or more shifted by 24 would not fit an int.
uint32_t be32(std::span<const uint8_t> d, size_t at) {
  return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | uint32_t(d[at + 3]);
}
uint16_t be16(std::span<const uint8_t> d, size_t at) { return uint16_t((d[at] << 8) | d[at + 1]); }
void put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(uint8_t(v >> s));
}
void put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v >> 8));
  o.push_back(uint8_t(v));
}
// Subtracting instead of adding at + len avoids overflow: with 100 bytes, at 90 and len
// 0xFFFFFFFF, only 10 remain and the answer is false. The first test keeps the subtraction from
// wrapping.
bool fits(std::span<const uint8_t> d, size_t at, size_t len) { return at <= d.size() && len <= d.size() - at; }

struct TableRecord {
  uint32_t tag, checksum, offset, length;
};

// The table records of the face whose offset table starts at `at`; empty when broken.
std::vector<TableRecord> tablesOf(std::span<const uint8_t> d, size_t at, uint32_t& sfntVersion) {
  if (!fits(d, at, 12)) return {};
  sfntVersion = be32(d, at);
  uint16_t n = be16(d, at + 4);
  if (n == 0 || !fits(d, at + 12, size_t(n) * 16)) return {};
  std::vector<TableRecord> out;
  for (uint16_t i = 0; i < n; ++i) {
    size_t r = at + 12 + size_t(i) * 16;
    TableRecord t{be32(d, r), be32(d, r + 4), be32(d, r + 8), be32(d, r + 12)};
    // Offsets count from the start of the whole data, not from `at`, also for a face inside a
    // collection. One record out of range drops the whole face, so extractCollectionFace() can
    // copy the listed tables without checking again.
    if (!fits(d, t.offset, t.length)) return {};
    out.push_back(t);
  }
  return out;
}

// Whether the name table holds `family` as its family or typographic family name.
bool namesFamily(std::span<const uint8_t> d, const TableRecord& name, std::string_view family) {
  std::span<const uint8_t> t = d.subspan(name.offset, name.length);
  if (t.size() < 6) return false;
  uint16_t count = be16(t, 2), strings = be16(t, 4);
  for (uint16_t i = 0; i < count; ++i) {
    size_t r = 6 + size_t(i) * 12;
    if (!fits(t, r, 12)) return false;
    uint16_t platform = be16(t, r), nameId = be16(t, r + 6), len = be16(t, r + 8), off = be16(t, r + 10);
    // The string's offset counts from the table's string area, not from its record. A string out
    // of range skips just this record, while a cut-off record above ends the search.
    if ((nameId != 1 && nameId != 16) || !fits(t, size_t(strings) + off, len)) continue;
    std::span<const uint8_t> s = t.subspan(size_t(strings) + off, len);
    std::string text;
    if (platform == 3 || platform == 0) {  // UTF-16BE; family names here are ASCII
      // An odd last byte is ignored. A non-ASCII unit becomes '?', so it cannot match a letter of
      // the wanted name by losing its high byte.
      for (size_t k = 0; k + 1 < s.size(); k += 2) {
        uint16_t ch = be16(s, k);
        text += ch < 0x80 ? char(ch) : '?';
      }
    } else if (platform == 1) {
      text.assign(s.begin(), s.end());
    }
    if (text == family) return true;
  }
  return false;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) { return engine::readWholeFile(path); }

bool registerAlias(const GameFontAlias& a) {
  bool any = false;
  for (const auto& file : a.files) {
    std::error_code ec;
    // With the error code, a path that cannot be examined is skipped like a missing one instead of
    // throwing.
    if (!std::filesystem::exists(file, ec)) continue;
    if (!a.collection) {
      // The call stands left of `|| any` so that it runs for each file; the other way round, a
      // registered regular weight would keep the bold one from being registered.
      any = engine::gfx::FontRegistry::registerFontFile(file, a.family) || any;
      continue;
    }
    // fontconfig would give the alias to every face of a collection, and the
    // first (Japanese) face would draw Chinese and Korean; take the one face.
    auto bytes = readFile(file);
    if (!bytes) continue;
    auto face = GameFonts::extractCollectionFace(*bytes, a.installedFamily);
    if (face) any = engine::gfx::FontRegistry::registerFontBytes(*face, a.family) || any;
  }
  return any;
}

}  // namespace

// The two trailing flags are collection and onDemand. The installed family selects the face in a
// collection; for plain files registerAlias() does not compare it. The three CJK aliases share one
// file and differ by that name.
const std::vector<GameFontAlias>& GameFonts::aliases() {
  static const std::vector<GameFontAlias> all = {
      {"Ancient", "DejaVu Serif", {kDejaVu + "DejaVuSerif.ttf", kDejaVu + "DejaVuSerif-Bold.ttf"}},
      {"DamageNumbers", "DejaVu Sans", {kDejaVu + "DejaVuSans-Bold.ttf"}},
      {"Awesome Font", "FontAwesome",
       {"/usr/share/fonts/opentype/font-awesome/FontAwesome.otf"}},
      {"NotoSans", "Noto Sans", {kNoto + "NotoSans-Regular.ttf", kNoto + "NotoSans-Bold.ttf"}},
      {"NotoSansThai", "Noto Sans Thai", {kNoto + "NotoSansThai-Regular.ttf", kNoto + "NotoSansThai-Bold.ttf"}},
      {"NotoSansDevanagari", "Noto Sans Devanagari",
       {kNoto + "NotoSansDevanagari-Regular.ttf", kNoto + "NotoSansDevanagari-Bold.ttf"}},
      {"NotoSansSC", "Noto Sans CJK SC", {kNotoCjk + "NotoSansCJK-Regular.ttc"}, true, true},
      {"NotoSansJP", "Noto Sans CJK JP", {kNotoCjk + "NotoSansCJK-Regular.ttc"}, true, true},
      {"NotoSansKR", "Noto Sans CJK KR", {kNotoCjk + "NotoSansCJK-Regular.ttc"}, true, true},
  };
  return all;
}

const std::vector<std::string>& GameFonts::textFamilies() {
  static const std::vector<std::string> f{"Ancient",        "NotoSans",     "NotoSansJP",         "NotoSansKR",
                                          "NotoSansSC",     "NotoSansThai", "NotoSansDevanagari", "Roboto",
                                          "Helvetica Neue", "Arial",        "sans-serif"};
  return f;
}

// The pointer stays valid for the rest of the run, since it points into the static list that never
// changes.
const GameFontAlias* GameFonts::aliasOf(std::string_view family) {
  for (const auto& a : aliases())
    if (a.family == family) return &a;
  return nullptr;
}

bool GameFonts::registerInstalled(const std::string& family) {
  if (registered().count(family)) return true;
  const GameFontAlias* a = aliasOf(family);
  // A failure is not recorded, so a later call tries the files again.
  if (!a || !registerAlias(*a)) return false;
  registered().insert(family);
  return true;
}

std::vector<std::string> GameFonts::registerBaseFamilies() {
  std::vector<std::string> failed;
  for (const auto& a : aliases())
    if (!a.onDemand && !registerInstalled(a.family)) failed.push_back(a.family);
  return failed;
}

// The family and path are references used again after the wait, so the caller must keep both
// strings alive until the future is done.
engine::Future<void> GameFonts::loadScriptFont(const std::string& family, const std::string& assetPath,
                                               engine::AssetBundle& bundle) {
  if (bundle.exists(assetPath)) {
    std::vector<uint8_t> bytes = co_await bundle.loadBytes(assetPath);
    // A bundle file that is no readable font fails the load; the installed font is tried only when
    // the bundle has no such file.
    if (!engine::gfx::FontRegistry::registerFontBytes(bytes, family))
      throw std::runtime_error("cannot read " + assetPath + " as a font");
    // Noted here so that a later registerInstalled() does not add the installed font to the same
    // family.
    registered().insert(family);
    co_return;
  }
  if (!registerInstalled(family)) throw std::runtime_error("no installed font for " + family);
}

std::optional<std::vector<uint8_t>> GameFonts::extractCollectionFace(std::span<const uint8_t> d,
                                                                      std::string_view familyName) {
  if (!fits(d, 0, 12) || be32(d, 0) != 0x74746366u) return std::nullopt;  // "ttcf"
  // The face count sits at byte 8 and the faces' 4-byte offsets follow from byte 12. A count
  // larger than the data can hold is refused before the loop.
  uint32_t faces = be32(d, 8);
  if (!fits(d, 12, size_t(faces) * 4)) return std::nullopt;
  for (uint32_t f = 0; f < faces; ++f) {
    uint32_t sfnt = 0;
    std::vector<TableRecord> tables = tablesOf(d, be32(d, 12 + size_t(f) * 4), sfnt);
    const TableRecord* name = nullptr;
    for (const auto& t : tables)
      if (t.tag == 0x6E616D65u) name = &t;  // "name"
    // A broken face has no tables and so no name, and the search goes on with the next face.
    if (!name || !namesFamily(d, *name, familyName)) continue;
    // A standalone font: the face's offset table, then its tables, each on a 4-byte boundary.
    const uint16_t n = uint16_t(tables.size());
    // The header wants the largest power of two not above n and its exponent. With 10 tables,
    // power is 8 and log2 is 3, so the three search fields become 128, 3 and 32.
    uint16_t power = 1, log2 = 0;
    while (uint32_t(power) * 2 <= n) {
      power = uint16_t(power * 2);
      ++log2;
    }
    std::vector<uint8_t> out;
    put32(out, sfnt);
    put16(out, n);
    put16(out, uint16_t(power * 16));
    put16(out, log2);
    put16(out, uint16_t(n * 16 - power * 16));
    // The records are written before the data, so offsets are worked out ahead: with 10 tables the
    // first one starts at 12 + 160 = 172.
    size_t at = 12 + size_t(n) * 16;
    for (const auto& t : tables) {
      put32(out, t.tag);
      put32(out, t.checksum);
      put32(out, uint32_t(at));
      put32(out, t.length);
      // Rounds up to a multiple of 4, so a table of 5 bytes takes 8. This must agree with the zero
      // padding in the copy loop below, or the later offsets point to the wrong bytes.
      at += (size_t(t.length) + 3) & ~size_t(3);
    }
    out.reserve(at);
    // Same order as the records, which the offsets above depend on.
    for (const auto& t : tables) {
      out.insert(out.end(), d.begin() + t.offset, d.begin() + t.offset + t.length);
      while (out.size() % 4) out.push_back(0);
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace vorthune
