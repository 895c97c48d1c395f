#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

// The game's own keyboard input: a focus node over the world and a global
// hotkey handler that, like the HUD, stays quiet while a text field types.
struct Game {
  FocusNode node{"game"};
  std::vector<std::string> keys;
  V view() {
    auto f = make<Focus>(sizedBox(200, 200, coloredBox(0xFF103010)), &node);
    f->onKeyEvent = [this](FocusNode&, const engine::KeyEvent& e) {
      if (e.phase == engine::KeyPhase::Down) keys.push_back(e.character.empty() ? std::to_string(e.keyval) : e.character);
      return KeyEventResult::handled;
    };
    return f;
  }
};

}  // namespace

TEST(TextInput, TypedTextLandsInTheFieldAndNotInTheGame) {
  // What the tree points at outlives it.
  Game game;
  TextEditingController name;
  std::vector<std::string> hotkeys;
  Tester t({600, 400});
  t.root().focus().addGlobalHandler([&](const engine::KeyEvent& e) {
    if (isTextInputFocused() || e.phase != engine::KeyPhase::Down) return false;
    if (e.character == "i") {
      hotkeys.push_back("inventory");
      return true;
    }
    return false;
  });
  t.mount(column({game.view(), keyed("chat-input", textField(&name, {}))}));
  game.node.requestFocus();
  t.pressKey('w', "w");
  t.pressKey('i', "i");
  EXPECT_EQ(game.keys, (std::vector<std::string>{"w"}));
  EXPECT_EQ(hotkeys, (std::vector<std::string>{"inventory"}));
  EXPECT_FALSE(isTextInputFocused());

  t.tap(find::byKey("chat-input"));
  EXPECT_TRUE(isTextInputFocused());
  t.typeText("wait");
  t.typeText("ü");
  EXPECT_EQ(name.text(), "waitü");
  EXPECT_EQ(game.keys, (std::vector<std::string>{"w"}));
  EXPECT_EQ(hotkeys, (std::vector<std::string>{"inventory"}));
  t.pressKey(keys::backspace.keyval);
  EXPECT_EQ(name.text(), "wait");

  game.node.requestFocus();
  t.pressKey('a', "a");
  EXPECT_EQ(game.keys, (std::vector<std::string>{"w", "a"}));
  EXPECT_EQ(name.text(), "wait");
}

TEST(TextInput, FieldFiltersLengthDigitsAndSubmits) {
  struct Case {
    const char* name;
    TextFieldOptions options;
    std::string typed, expected;
  };
  TextFieldOptions digits;
  digits.digitsOnly = true;
  TextFieldOptions maxFive;
  maxFive.maxLength = 5;
  TextFieldOptions both = digits;
  both.maxLength = 3;
  std::vector<Case> cases = {
      {"digits only drops the rest", digits, "a1b2-3", "123"},
      {"max length counts code points", maxFive, "héllo world", "héllo"},
      {"both", both, "12345", "123"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextEditingController ctl;
    Tester t({400, 200});
    t.mount(column({keyed("field", textField(&ctl, c.options))}));
    t.tap(find::byKey("field"));
    t.typeText(c.typed);
    EXPECT_EQ(ctl.text(), c.expected);
  }

  TextEditingController ctl("old text");
  std::string submitted;
  Tester t({400, 200});
  TextFieldOptions o;
  o.obscure = true;
  o.onSubmitted = [&](const std::string& s) { submitted = s; };
  t.mount(column({keyed("password", textField(&ctl, o))}));
  t.enterText(find::byKey("password"), "s3cret");
  EXPECT_EQ(ctl.text(), "s3cret");
  EXPECT_FALSE(t.exists(find::text("s3cret")));  // the letters never show
  t.pressKey(keys::enter.keyval);
  EXPECT_EQ(submitted, "s3cret");
}

// Two fields one under the other, as a sign-in form has them: a tap on the
// edge of a field's box, above or beside its line of text, moves the typing
// there. It used to stay in the field typed before.
TEST(TextInput, ATapAnywhereInAFieldsBoxFocusesIt) {
  TextEditingController user, pass;
  Tester t({400, 300});
  TextFieldOptions labelled;
  labelled.label = "Password";
  t.mount(column({keyed("user", textField(&user, {})), sizedBox(NAN, 10), keyed("pass", textField(&pass, labelled))}));
  const Rect u = t.rectOf(find::byKey("user")), p = t.rectOf(find::byKey("pass"));
  struct Case {
    const char* where;
    Offset at;
    TextEditingController* typed;
  };
  for (const Case& c : {Case{"the box's top edge", {p.left + 200, p.bottom - 38}, &pass},
                        Case{"the box's bottom edge", {u.left + 200, u.bottom - 2}, &user},
                        Case{"the box's left edge", {p.left + 3, p.bottom - 20}, &pass},
                        Case{"the box's right edge", {u.right - 3, u.top + 20}, &user}}) {
    SCOPED_TRACE(c.where);
    user.clear();
    pass.clear();
    t.tapAt(c.at);
    t.typeText("x");
    EXPECT_EQ(c.typed->text(), "x");
    EXPECT_EQ((c.typed == &user ? pass : user).text(), "");
  }
}

// The form under a field stays put while its first letter is typed and its
// last one deleted, focused or not (an empty line was laid out taller).
TEST(TextInput, AFieldKeepsItsHeightAsItFillsAndEmpties) {
  TextEditingController ctl;
  Tester t({400, 200});
  TextFieldOptions hidden;
  hidden.obscure = true;
  for (const TextFieldOptions& o : {TextFieldOptions{}, hidden}) {
    ctl.clear();
    t.mount(column({keyed("field", textField(&ctl, o))}));
    const double empty = t.rectOf(find::byKey("field")).height();
    t.tap(find::byKey("field"));
    EXPECT_EQ(t.rectOf(find::byKey("field")).height(), empty) << "focused";
    t.typeText("Sigmund");
    EXPECT_EQ(t.rectOf(find::byKey("field")).height(), empty) << "filled";
    ctl.clear();
    t.pump();
    EXPECT_EQ(t.rectOf(find::byKey("field")).height(), empty) << "emptied";
  }
}

TEST(TextInput, CaretMovesByCodePoints) {
  TextEditingController c("aé");
  c.moveCaret(-1);
  EXPECT_EQ(c.selectionExtent(), 1);
  c.insert("b");
  EXPECT_EQ(c.text(), "abé");
  c.moveToEnd();
  c.deleteBackward();
  EXPECT_EQ(c.text(), "ab");
  c.selectAll();
  c.insert("z");
  EXPECT_EQ(c.text(), "z");
  c.moveToStart();
  c.deleteForward();
  EXPECT_EQ(c.text(), "");
  c.deleteBackward();  // nothing to delete
  EXPECT_EQ(c.text(), "");
}

TEST(TextInput, TypedOnlyFieldRefusesPastesAndMultiCharacterInsertions) {
  struct Case {
    const char* name;
    bool refusePaste;
    std::string committed;      // one insertion of the input method
    bool pasteKeyUsed;          // Control+V stops at the field
    std::string afterCommit;
  };
  for (const Case& c : std::vector<Case>{{"typed only", true, "pasted", true, "é"},
                                         {"ordinary", false, "pasted", false, "épasted"}}) {
    SCOPED_TRACE(c.name);
    TextEditingController ctl;
    Tester t({400, 200});
    TextFieldOptions o;
    o.refusePaste = c.refusePaste;
    t.mount(column({keyed("field", textField(&ctl, o))}));
    t.tap(find::byKey("field"));
    t.typeText("é");
    EXPECT_EQ(ctl.text(), "é");
    t.sendKey(keys::controlLeft.keyval, engine::KeyPhase::Down);
    EXPECT_EQ(t.pressKey('v'), c.pasteKeyUsed);
    t.sendKey(keys::controlLeft.keyval, engine::KeyPhase::Up);
    EXPECT_EQ(ctl.text(), "é");
    t.root().text(c.committed);
    t.pump();
    EXPECT_EQ(ctl.text(), c.afterCommit);
    // One typed character over a selection of a two-byte letter is one
    // insertion, not two.
    ctl.setValue({ctl.text(), 0, 2});
    t.typeText("x");
    EXPECT_EQ(ctl.text().substr(0, 1), "x");
    t.pressKey(keys::backspace.keyval);
    EXPECT_EQ(ctl.text(), c.refusePaste ? "" : "pasted");
  }
  using engine::ui::RejectPasteTextInputFormatter;
  EXPECT_EQ(RejectPasteTextInputFormatter::_insertedCharacterCount({"aé", 1, 3}, {"ax", 2, 2}), 1);
  EXPECT_EQ(RejectPasteTextInputFormatter::_insertedCharacterCount({"ab", -1, 1}, {"abcd", 4, 4}), 2);
}
