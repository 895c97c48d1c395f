/*
 * Drives a Navigator through a Tester and checks what shows on screen and which results come back.
 * The tests mount a first page keyed "home", and that key is how they reach the navigator to push
 * pages or open dialogs, menus and snack bars. A route's result arrives in a callback on the
 * future its opening call returned, which writes into locals of the test. After opening something,
 * the tests pump before they look for it or tap it. Tooltips return nothing, so they are checked
 * by hovering and pumping set amounts of time.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"

using namespace engine::ui;
using engine::Future;
using engine::milliseconds;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {
// Starts from the element keyed "home", so it works only in a test whose mounted page carries that
// key.
NavigatorState& nav(Tester& t) { return Navigator::of(t.find(find::byKey("home"))); }
}  // namespace

TEST(Navigator, PushCompletesWithWhatPopWasGiven) {
  Tester t;
  t.mount(make<Navigator>([](BuildContext&) { return keyed("home", center(text("Home"))); }));
  std::optional<std::string> got;
  // An empty result would leave got at nullopt, just as it starts, so this flag is what proves the
  // callback ran.
  bool done = false;
  // The button uses c when it is tapped, long after the builder has returned, so the reference
  // must be to a context that lives as long as the page.
  pushRoute<std::string>(t.find(find::byKey("home")), std::make_shared<PageRoute>([](BuildContext& c) {
                           return center(filledButton("Pick gold", [&c] { popRoute(c, std::string("gold")); }));
                         })).then([&](const std::optional<std::string>& v) {
    got = v;
    done = true;
  });
  t.pump();
  // The page covers the home page: home is offstage, not hit, not found on screen.
  EXPECT_TRUE(t.exists(find::text("Pick gold")));
  t.tap(find::text("Pick gold"));
  t.pump();
  EXPECT_TRUE(done);
  EXPECT_EQ(got, std::optional<std::string>("gold"));
  EXPECT_FALSE(t.exists(find::text("Pick gold")));
  EXPECT_FALSE(nav(t).canPop());
  EXPECT_FALSE(nav(t).pop());  // the first page never leaves
}

TEST(Navigator, AModalBarrierSwallowsTapsBelowIt) {
  Tester t;
  int below = 0;
  t.mount(make<Navigator>([&](BuildContext&) {
    return keyed("home", center(filledButton("Behind", [&] { ++below; })));
  }));
  // Taken before a dialog opens, so the later taps can aim at the page's button by position alone.
  auto behind = t.centerOf(find::text("Behind"));
  std::vector<std::string> results;
  // Opens one dialog and adds one entry to results when it closes: "ok" if the result holds a
  // value, "dismissed" if it is empty. The 1 that OK pops with matters only by being there.
  auto open = [&](bool dismissible) {
    ModalOptions o;
    o.barrierDismissible = dismissible;
    showDialog(t.find(find::byKey("home")),
               [](BuildContext& c) {
                 return sizedBox(300, 120, coloredBox(0xFF202020, center(textButton("OK", [&c] { popRoute(c, 1); }))));
               },
               o)
        .then([&](const std::any& a) { results.push_back(a.has_value() ? "ok" : "dismissed"); });
    t.pump();
  };

  open(false);
  t.tapAt({20, 20});      // barrier, not dismissible: nothing closes
  t.tapAt(behind + Offset{0, 100});
  EXPECT_EQ(below, 0);
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(t.exists(find::text("OK")));
  t.tap(find::text("OK"));
  EXPECT_EQ(results, (std::vector<std::string>{"ok"}));

  open(true);
  t.tapAt({20, 20});  // a dismissible barrier closes without a result
  EXPECT_EQ(results, (std::vector<std::string>{"ok", "dismissed"}));
  EXPECT_EQ(below, 0);
  t.tapAt(behind);  // with the dialog gone the page gets taps again
  EXPECT_EQ(below, 1);
}

TEST(Navigator, ReplaceGuardsAndPopUntilTheFirst) {
  Tester t;
  t.mount(make<Navigator>([](BuildContext&) { return keyed("home", text("Home")); }));
  auto& n = nav(t);
  std::vector<std::string> closed;
  // Pushes a named page that logs its closing as "name=value", or just "name" when it closes
  // without a result. The value is read as a string, so these pages must close with a string or
  // with nothing.
  auto page = [&](const std::string& name) {
    auto r = std::make_shared<PageRoute>([name](BuildContext&) { return text(name); }, name);
    n.push(r).then([&closed, name](const std::any& a) {
      closed.push_back(name + (a.has_value() ? "=" + *resultAs<std::string>(a) : ""));
    });
    return r;
  };
  page("sign-in");
  t.pump();
  auto next = std::make_shared<PageRoute>([](BuildContext&) { return text("clusters"); }, "clusters");
  // The string completes the future of the page being replaced, not that of the new one, hence
  // "sign-in=replaced" in the log.
  n.pushReplacement(next, std::string("replaced"));
  t.pump();
  EXPECT_EQ(closed, (std::vector<std::string>{"sign-in=replaced"}));
  EXPECT_TRUE(t.exists(find::text("clusters")));
  next->willPop = [] { return false; };
  // True here does not mean that a page left: the guard refuses, and both home and "clusters" stay
  // on the stack.
  EXPECT_TRUE(n.maybePop());  // the guard keeps it
  EXPECT_EQ(n.routes().size(), 2u);
  page("a");
  page("b");
  t.pump();
  // Four routes are stacked: home, "clusters", "a" and "b". Going back to the first removes
  // "clusters" too, although its guard still returns false. It has no logging callback, so "a",
  // closed after "b" from the top down, is the last entry.
  n.popToFirst();
  t.pump();
  EXPECT_EQ(n.routes().size(), 1u);
  EXPECT_EQ(closed.back(), "a");
  EXPECT_TRUE(t.exists(find::text("Home")));
}

TEST(Navigator, SnackBarsGoAwayByThemselvesAndMenusReturnTheChoice) {
  Tester t;
  t.mount(make<Navigator>([](BuildContext&) { return keyed("home", text("Home")); }));
  EXPECT_TRUE(showSnackBar(t.find(find::byKey("home")), "Could not open link"));
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Could not open link")));
  t.pump(milliseconds(4100));
  EXPECT_FALSE(t.exists(find::text("Could not open link")));

  // Starts as a value that no menu row returns, so "de" can only come from the callback.
  std::optional<std::string> chosen = "unset";
  showMenu(t.find(find::byKey("home")), Rect::fromLTWH(100, 100, 80, 30),
           {{"en", "English", "lang-en"}, {"de", "Deutsch", "lang-de"}}, std::string("de"))
      .then([&](const std::optional<std::string>& v) { chosen = v; });
  t.pump();
  auto row = t.rectOf(find::byKey("lang-en"));
  EXPECT_DOUBLE_EQ(row.height(), kMenuRowHeight);
  // The anchor spans 100 to 130 vertically, so the first row starts right at its bottom edge, even
  // though the second row is the current choice.
  EXPECT_DOUBLE_EQ(row.top, 130);
  t.tap(find::byKey("lang-de"));
  EXPECT_EQ(chosen, std::optional<std::string>("de"));
  // Outside the menu: dismissed, no value.
  showMenu(t.find(find::byKey("home")), Rect::fromLTWH(100, 100, 80, 30), {{"en", "English", "lang-en"}})
      .then([&](const std::optional<std::string>& v) { chosen = v; });
  t.pump();
  t.tapAt({900, 600});
  // chosen still held "de" from the first menu, so an empty value shows that the dismissal itself
  // completed the future.
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_FALSE(t.exists(find::byKey("lang-en")));
}

TEST(Navigator, TooltipsShowAfterHoveringFor350Ms) {
  Tester t;
  t.mount(make<Navigator>([](BuildContext&) {
    return keyed("home", align(Alignment::topLeft(), tooltip("Mute sound", sizedBox(40, 40, coloredBox(0xFF00FF00)))));
  }));
  t.hover({20, 20});
  t.pump(milliseconds(300));
  EXPECT_FALSE(t.exists(find::text("Mute sound")));
  // Brings the hover to 360 ms in total, just past the delay, while the check at 300 ms fell short
  // of it.
  t.pump(milliseconds(60));
  EXPECT_TRUE(t.exists(find::text("Mute sound")));
  // Leaving hides the tooltip without a further pump.
  t.hover({400, 400});
  EXPECT_FALSE(t.exists(find::text("Mute sound")));
}

// A shown tooltip follows its text as its control rebuilds (a countdown in
// it keeps counting), and a hidden one shows the text of the moment.
TEST(Navigator, AShownTooltipFollowsItsText) {
  ValueNotifier<std::string> message("Cooldown 1.9s");  // outlives the screen that listens
  Tester t;
  t.mount(make<Navigator>([&](BuildContext&) {
    return keyed("home", align(Alignment::topLeft(),
                               valueListenableBuilder<std::string>(&message, [](BuildContext&, const std::string& m) {
                                 return tooltip(m, sizedBox(40, 40, coloredBox(0xFF00FF00)));
                               })));
  }));
  t.hover({20, 20});
  t.pump(milliseconds(400));
  ASSERT_TRUE(t.exists(find::text("Cooldown 1.9s")));
  // The pointer stays put, so one 16 ms pump must be enough to change the text, without waiting
  // out the hover delay again.
  message.setValue("Cooldown 1.8s");
  t.pump(milliseconds(16));
  EXPECT_FALSE(t.exists(find::text("Cooldown 1.9s")));
  EXPECT_TRUE(t.exists(find::text("Cooldown 1.8s")));
  t.hover({400, 400});
  // Rebuilds the control while its tooltip is hidden, which must not bring it up; the next hover
  // then has to show this text and not the one last seen.
  message.setValue("Ready");
  t.pump(milliseconds(16));
  EXPECT_FALSE(t.exists(find::text("Ready"))) << "a hidden tooltip stays hidden";
  t.hover({20, 20});
  t.pump(milliseconds(400));
  EXPECT_TRUE(t.exists(find::text("Ready")));
}
