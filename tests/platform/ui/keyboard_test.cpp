// Keys as a desktop player uses them: Tab and Shift+Tab walk the controls in
// reading order (only those a pointer could reach), Enter and Space press the
// focused one, Escape closes the top route and the focus comes back; menus
// keep clear of the window's edges and tooltips stay inside it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/ui_root.h"

using namespace engine::ui;
using engine::milliseconds;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

constexpr uint32_t kShiftTab = 0xfe20;  // what the window system sends for Shift+Tab

// The key of the nearest keyed element around the focused control.
std::string focusedKey(Tester& t) {
  FocusNode* n = t.root().focus().primaryFocus();
  if (!n) return "";
  for (Element* e = n->context(); e; e = e->parent()) {
    const auto& k = e->view().key;
    if (k.isSet() && !k.isGlobal()) return k.value();
  }
  return "?";
}

struct Board {
  Tester t;
  std::vector<std::string> pressed;
  Board() {
    auto press = [this](std::string k) { return [this, k] { pressed.push_back(k); }; };
    t.mount(make<Navigator>([press](BuildContext&) {
      // Built out of reading order: the traversal follows where they stand.
      auto at = [](double x, double y, V v) { return positioned({.left = x, .top = y}, std::move(v)); };
      return keyed("home", stack({at(20, 200, keyed("c", outlinedButton("C", press("c")))),
                                  at(200, 20, keyed("b", textButton("B", press("b")))),
                                  at(200, 200, keyed("off", filledButton("Off", nullptr))),
                                  at(20, 20, keyed("a", filledButton("A", press("a"))))}));
    }));
  }
};

}  // namespace

TEST(Keyboard, TabWalksTheControlsInReadingOrderAndWraps) {
  Board b;
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(b.t.pressKey(keys::tab.keyval));
    b.t.pump();
    seen.push_back(focusedKey(b.t));
  }
  // The disabled button is passed over; after the last the first comes again.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "a"}));
  EXPECT_TRUE(b.t.pressKey(kShiftTab));
  b.t.pump();
  EXPECT_EQ(focusedKey(b.t), "c");
  EXPECT_TRUE(b.t.root().focus().highlight());
  // Enter and Space press the focused control; other keys do not.
  b.t.pressKey(keys::enter.keyval);
  b.t.pressKey(keys::space.keyval, " ");
  b.t.pressKey('x', "x");
  EXPECT_EQ(b.pressed, (std::vector<std::string>{"c", "c"}));
  // A pointer press hides the ring until the keyboard moves the focus again.
  b.t.tap(find::byKey("b"));
  EXPECT_FALSE(b.t.root().focus().highlight());
}

TEST(Keyboard, EscapeClosesTheTopRouteAndTheFocusComesBack) {
  Board b;
  b.t.pressKey(keys::tab.keyval);
  b.t.pressKey(keys::tab.keyval);
  b.t.pump();
  ASSERT_EQ(focusedKey(b.t), "b");
  for (bool dismissible : {true, false}) {
    SCOPED_TRACE(dismissible);
    ModalOptions o;
    o.barrierDismissible = dismissible;
    showDialog(b.t.find(find::byKey("home")),
               [](BuildContext& c) { return keyed("dialog", sizedBox(300, 120, center(textButton("OK", [&c] { popRoute(c, 1); })))); },
               o);
    b.t.pump();
    // Under the dialog the page's controls are out of reach: Tab stays in it,
    // and Enter cannot press what was focused below.
    b.t.pressKey(keys::enter.keyval);
    EXPECT_TRUE(b.pressed.empty());
    b.t.pressKey(keys::tab.keyval);
    b.t.pump();
    EXPECT_EQ(focusedKey(b.t), "dialog");
    b.t.pressKey(keys::tab.keyval);
    b.t.pump();
    EXPECT_EQ(focusedKey(b.t), "dialog");
    b.t.pressKey(keys::escape.keyval);
    b.t.pump();
    // A dialog a tap outside does not close stays for Escape too.
    EXPECT_EQ(b.t.exists(find::byKey("dialog")), !dismissible);
    if (!dismissible) {
      b.t.tap(find::text("OK"));
      b.t.pump();
    }
    EXPECT_FALSE(b.t.exists(find::byKey("dialog")));
    EXPECT_EQ(focusedKey(b.t), "b");
  }
  // Nothing to close: Escape is not used.
  EXPECT_FALSE(b.t.pressKey(keys::escape.keyval));
}

TEST(Keyboard, MenusKeepAMarginShowWholeRowsAndScrollTheChoiceIntoView) {
  struct Case {
    const char* name;
    Size screen;
    Rect anchor;
    int rows;
    Rect want;
  };
  const Case cases[] = {
      {"fits below", {1280, 720}, Rect::fromLTWH(100, 100, 80, 30), 3, Rect::fromLTWH(100, 130, 200, 144)},
      {"opens above when there is more room", {1280, 720}, Rect::fromLTWH(100, 600, 80, 30), 5,
       Rect::fromLTWH(100, 360, 200, 240)},
      {"kept off the right edge", {1280, 720}, Rect::fromLTWH(1250, 100, 30, 30), 2, Rect::fromLTWH(1072, 130, 200, 96)},
      // 16 rows from a button at the top: as many whole rows as fit above the bottom margin.
      {"too long: whole rows only", {1280, 720}, Rect::fromLTWH(1180, 16, 48, 48), 16,
       Rect::fromLTWH(1072, 64, 200, 624)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rect got = placeMenu(c.screen, c.anchor, 200, c.rows);
    EXPECT_DOUBLE_EQ(got.left, c.want.left);
    EXPECT_DOUBLE_EQ(got.top, c.want.top);
    EXPECT_DOUBLE_EQ(got.width(), c.want.width());
    EXPECT_DOUBLE_EQ(got.height(), c.want.height());
    EXPECT_GE(got.top, kPopupMargin);
    EXPECT_LE(got.bottom, c.screen.height - kPopupMargin);
  }

  // A long menu scrolls, shows its scrollbar and starts with the choice in view.
  Tester t({600, 400});
  t.mount(make<Navigator>([](BuildContext&) { return keyed("home", text("Home")); }));
  std::vector<MenuItem> items;
  for (int i = 0; i < 15; ++i) items.push_back({"v" + std::to_string(i), "Row " + std::to_string(i), "row-" + std::to_string(i)});
  std::optional<std::string> chosen;
  showMenu(t.find(find::byKey("home")), Rect::fromLTWH(20, 20, 80, 30), items, std::string("v13"))
      .then([&](const std::optional<std::string>& v) { chosen = v; });
  t.pump();
  t.pump();
  Rect menu = t.rectOf(find::byKey("menu"));
  Rect pick = t.rectOf(find::byKey("row-13"));
  EXPECT_GE(pick.top, menu.top);
  EXPECT_LE(pick.bottom, menu.bottom + 0.5);
  EXPECT_TRUE(t.exists(find::byKey("scrollbar-thumb")));
  // The choice has the focus: the arrows move between rows, Enter picks.
  EXPECT_EQ(focusedKey(t), "row-13");
  t.pressKey(keys::arrowDown.keyval);
  t.pump();
  EXPECT_EQ(focusedKey(t), "row-14");
  Rect last = t.rectOf(find::byKey("row-14"));
  EXPECT_LE(last.bottom, menu.bottom + 0.5);
  t.pressKey(keys::enter.keyval);
  t.pump();
  EXPECT_EQ(chosen, std::optional<std::string>("v14"));
}

TEST(Keyboard, TooltipsStayInsideTheWindowAndGoWhenAMenuOpens) {
  Tester t({400, 300});
  t.mount(make<Navigator>([](BuildContext&) {
    return keyed("home", align(Alignment::bottomRight(),
                               tooltip("About this build and where to find updates",
                                       keyed("corner", sizedBox(40, 40, coloredBox(0xFF00FF00))))));
  }));
  t.hover(t.centerOf(find::byKey("corner")));
  t.pump(milliseconds(400));
  ASSERT_TRUE(t.exists(find::byKey("tooltip")));
  Rect tip = t.rectOf(find::text("About this build and where to find updates"));
  EXPECT_GE(tip.left, 8);
  EXPECT_LE(tip.right, 392);
  EXPECT_GE(tip.top, 8);
  EXPECT_LE(tip.bottom, 292);
  // Above the corner control, not over it.
  EXPECT_LE(tip.bottom, t.rectOf(find::byKey("corner")).top);
  // A menu opened now is not covered by it.
  showMenu(t.find(find::byKey("home")), Rect::fromLTWH(20, 20, 80, 30), {{"en", "English", "lang-en"}});
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("tooltip")));
}
