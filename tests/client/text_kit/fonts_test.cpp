/*
 * Finds out which font a game family name really draws with by rendering the same sample under
 * that name and under the installed font's own name and comparing the pixels. Script fonts load
 * through futures, so those tests create a VirtualExecutor first and run it until idle before
 * reading a result. Temporary directories serve as asset bundles, with or without a font file
 * inside. The expected images come from fonts installed on the machine, so the tests depend on
 * those being present.
 */
#include "assets/game_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/gfx/canvas.h"
#include "platform/gfx/text.h"
#include "platform/runtime/executor.h"

using namespace vorthune;
namespace gfx = engine::gfx;

namespace {

// White text on a canvas first filled with black, at a fixed size and position, so two results
// differ only through the font. The image is 200 by 60 pixels; longer samples would be cut off and
// compared only in part.
gfx::Image draw(const std::string& text, std::vector<std::string> families, int weight = 400) {
  gfx::TextStyle st;
  st.fontFamilies = std::move(families);
  st.fontSize = 32;
  st.fontWeight = weight;
  st.color = gfx::Color::white();
  gfx::TextLayout layout(text, st);
  layout.layout();
  gfx::Image img = gfx::Image::create(200, 60);
  gfx::Canvas canvas(img);
  canvas.drawColor(gfx::Color::black(), gfx::BlendMode::src);
  canvas.drawText(layout, {4, 4});
  return img;
}

bool samePixels(const gfx::Image& a, const gfx::Image& b) { return a.toRgba() == b.toRgba(); }
// Looks at the red byte of each four-byte pixel, which is enough because draw() paints white on
// black. Any value above 0 counts, so faint smoothed edges are ink too.
bool anyInk(const gfx::Image& a) {
  auto px = a.toRgba();
  for (size_t i = 0; i < px.size(); i += 4)
    if (px[i] > 0) return true;
  return false;
}

// The process id keeps test processes running side by side out of each other's directory, and the
// removal clears leftovers from an earlier process with the same id.
std::filesystem::path tempDir(const std::string& name) {
  auto d = std::filesystem::temp_directory_path() / ("fonts-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d / "assets/fonts/l10n");
  return d;
}

}  // namespace

TEST(GameFonts, BaseFamiliesDrawWithTheInstalledFontBehindThem) {
  EXPECT_TRUE(GameFonts::registerBaseFamilies().empty());
  struct Case {
    std::string family, installed, sample;
    int weight, installedWeight;
  };
  // The two weights are separate because a family may map to another one: DamageNumbers asked for
  // at 400 has to match DejaVu Sans at 700, while Ancient passes 400 and 700 through unchanged.
  const Case cases[] = {
      {"Ancient", "DejaVu Serif", "Settings", 400, 400},
      {"Ancient", "DejaVu Serif", "Settings", 700, 700},
      {"DamageNumbers", "DejaVu Sans", "1234", 400, 700},
      {"NotoSans", "Noto Sans", "Welcome", 400, 400},
      {"NotoSansThai", "Noto Sans Thai", "ภาษา", 400, 400},
      {"NotoSansDevanagari", "Noto Sans Devanagari", "हिन्दी", 400, 400},
      {"Awesome Font", "FontAwesome", "\uf0ac", 400, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    EXPECT_TRUE(gfx::FontRegistry::hasFamily(c.family));
    gfx::Image aliased = draw(c.sample, {c.family}, c.weight);
    EXPECT_TRUE(anyInk(aliased));
    EXPECT_TRUE(samePixels(aliased, draw(c.sample, {c.installed}, c.installedWeight)));
  }
  // The probe tells fonts apart: the serif is not the sans.
  EXPECT_FALSE(samePixels(draw("Settings", {"Ancient"}), draw("Settings", {"DejaVu Sans"})));
}

TEST(GameFonts, CjkFamiliesTakeTheirOwnFaceOfTheCollection) {
  engine::VirtualExecutor ex;
  auto dir = tempDir("cjk");
  engine::AssetBundle bundle(dir);
  // No font file in the bundle: the installed collection stands behind the family.
  for (const char* family : {"NotoSansSC", "NotoSansJP"}) {
    auto f = GameFonts::loadScriptFont(family, "assets/fonts/l10n/" + std::string(family) + "-Regular.ttf", bundle);
    ex.runUntilIdle();
    // The future has to be settled before hasError() says anything about the load.
    ASSERT_TRUE(f.isReady());
    EXPECT_FALSE(f.hasError()) << family;
    EXPECT_TRUE(gfx::FontRegistry::hasFamily(family));
  }
  // 骨 is drawn differently in the Chinese and the Japanese forms.
  gfx::Image sc = draw("骨", {"NotoSansSC"});
  EXPECT_TRUE(anyInk(sc));
  EXPECT_TRUE(samePixels(sc, draw("骨", {"Noto Sans CJK SC"})));
  EXPECT_FALSE(samePixels(sc, draw("骨", {"Noto Sans CJK JP"})));
  EXPECT_TRUE(samePixels(draw("骨", {"NotoSansJP"}), draw("骨", {"Noto Sans CJK JP"})));
  // Chinese text in the game's default families draws with the CJK face, not a box.
  gfx::Image fallback = draw("简体中文", {"Ancient", "NotoSans", "NotoSansJP", "NotoSansKR", "NotoSansSC"});
  // NotoSansJP stands before NotoSansSC in the list, so the Japanese face is the expected one even
  // for Chinese text.
  EXPECT_TRUE(samePixels(fallback, draw("简体中文", {"Noto Sans CJK JP"})));
  std::filesystem::remove_all(dir);
}

TEST(GameFonts, ScriptFontLoadFailuresAreErrors) {
  engine::VirtualExecutor ex;
  auto dir = tempDir("bad");
  {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(dir / "assets/fonts/l10n/NotoSansKR-Regular.ttf") << "not a font";
  }
  engine::AssetBundle bundle(dir);
  // A bundle file wins over the installed font, so a broken one fails the load.
  auto broken = GameFonts::loadScriptFont("NotoSansKR", "assets/fonts/l10n/NotoSansKR-Regular.ttf", bundle);
  auto unknown = GameFonts::loadScriptFont("NoSuchFamily", "assets/fonts/l10n/NoSuchFamily-Regular.ttf", bundle);
  ex.runUntilIdle();
  ASSERT_TRUE(broken.isReady() && unknown.isReady());
  EXPECT_TRUE(broken.hasError());
  EXPECT_TRUE(unknown.hasError());
  std::filesystem::remove_all(dir);
}

TEST(GameFonts, CollectionFaceExtractionRefusesBrokenData) {
  std::vector<uint8_t> none;
  EXPECT_FALSE(GameFonts::extractCollectionFace(none, "Noto Sans CJK SC"));
  std::vector<uint8_t> notTtc = {'O', 'T', 'T', 'O', 0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GameFonts::extractCollectionFace(notTtc, "Noto Sans CJK SC"));
  // A collection header that claims faces beyond its end.
  std::vector<uint8_t> cut = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(GameFonts::extractCollectionFace(cut, "Noto Sans CJK SC"));
  // A face whose table directory points outside the data.
  std::vector<uint8_t> bad = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16,
                              0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0, 'n', 'a', 'm', 'e',
                              0, 0, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 8};
  EXPECT_FALSE(GameFonts::extractCollectionFace(bad, "Noto Sans CJK SC"));
  const std::string ttc = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  std::ifstream in(ttc, std::ios::binary);
  ASSERT_TRUE(in) << ttc;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Intact data with a face name it does not contain also gives an empty result, not some other
  // face.
  EXPECT_FALSE(GameFonts::extractCollectionFace(bytes, "Noto Sans CJK XX"));
  auto face = GameFonts::extractCollectionFace(bytes, "Noto Sans CJK KR");
  ASSERT_TRUE(face);
  // OTTO is the tag that opens a single OpenType font with CFF outlines, so the result is a font
  // of its own and not a collection. The smaller size shows that it is not just the whole file
  // handed back.
  EXPECT_EQ(std::string(face->begin(), face->begin() + 4), "OTTO");
  EXPECT_LT(face->size(), bytes.size());
}
