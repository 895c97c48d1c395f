// Icon names: the screens write the font's own spelling ("person_add") or
// the table's ("person-add"); both find the glyph, and only an unknown name
// falls back to the question mark.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"

namespace {

using engine::ui::hasIcon;
using engine::ui::iconNamed;

TEST(IconNames, FontAndTableSpellingsFindTheSameGlyph) {
  const engine::ui::IconData unknown = iconNamed("no-such-icon");
  struct Case {
    const char* used;
    const char* table;
  };
  for (const Case& c : {Case{"person_add", "person-add"}, Case{"arrow_back", "arrow-back"},
                        Case{"chevron_left", "chevron-left"}, Case{"chevron_right", "chevron-right"},
                        Case{"pets", "paw"}, Case{"sword", "sword"}}) {
    SCOPED_TRACE(c.used);
    EXPECT_TRUE(hasIcon(c.used));
    EXPECT_EQ(iconNamed(c.used), iconNamed(c.table));
    EXPECT_NE(iconNamed(c.used), unknown);
  }
  EXPECT_FALSE(hasIcon("no_such_icon"));
  EXPECT_EQ(iconNamed("no_such_icon"), unknown);
}

// The glyphs as the screens draw them, side by side with the fallback,
// written to build/screenshots/icon_names.png to be looked at.
TEST(IconNames, TheScreensGlyphsDraw) {
  using namespace engine::ui;
  engine::testing::Tester t({360, 60});
  std::vector<V> cells;
  for (const char* name : {"person_add", "arrow_back", "pets", "sword", "chevron_left", "no-such-icon"})
    cells.push_back(padding(EdgeInsets::all(6), icon(name, 40, Color(0xFFFFFFFF))));
  t.mount(coloredBox(Color(0xFF202020), row(cells)));
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(t.screenshot((dir / "icon_names.png").string()));
}

}  // namespace
