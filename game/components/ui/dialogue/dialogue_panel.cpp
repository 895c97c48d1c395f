/*
 * Builds the conversation window as a view tree drawn afresh from the shared dialogue state.
 * dialoguePanel listens to that state and to the equipment notifier, and each rebuild reads the
 * title, text and answers again, so nothing is remembered here between builds. The small helpers
 * style the text, the buttons and the frame. Taps flow back in two ways: answers and the chronicle
 * button call the state, while every way of closing runs the onClose callback given by the caller.
 */
#include "components/ui/dialogue/dialogue_panel.h"

#include <algorithm>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/game_ui_text.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kDialogueGold{0xFFD4A84B};
constexpr Color kDialogueBrown{0xFF6B4A2E};
constexpr Color kDialogueParchment{0xFFEDE3D0};
constexpr Color kDialogueFill{0xFF2A1D14};
constexpr Color kDialogueMuted{0xFFB8A88E};

// The body and the close glyph pass localize as false; the body arrives finished from the state,
// with the player's name already in it.
V dialogueText(const std::string& text, double size, int weight, Color colour, bool italic = false,
               bool localize = true) {
  TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = colour;
  s.height = 1.5;
  if (italic) s.italic = true;
  return make<GameUiText>(text, localize, s);
}

// A full-width answer; the ones that act (effects, the shop, the board)
// stand out in gold.
V dialogueButton(const std::string& label, std::function<void()> action, bool highlighted, const std::string& key) {
  BoxDecoration d;
  d.color = highlighted ? kDialogueGold.withOpacity(0.22) : kDialogueFill;
  d.border = {highlighted ? kDialogueGold : kDialogueBrown, 1};
  d.borderRadius = 8;
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::symmetric(14, 10);
  TextStyle s;
  s.fontSize = 13;
  s.fontWeight = 600;
  s.color = highlighted ? kDialogueGold : kDialogueParchment;
  auto text = make<GameUiText>(label, true, s);
  // The key sits on the outermost view, so labels may repeat among the answers while the keys tell
  // them apart.
  return keyed(key, onTap(container(o, text), GameSfx::withClick(std::move(action))));
}

V dialogueFrame(const std::string& title, bool lore, std::function<void()> onClose, V body, double width) {
  TextStyle t;
  t.fontSize = 18;
  t.fontWeight = 700;
  t.color = kDialogueGold;
  // The expanded title takes the row's spare width and so pushes the lore tag and the close
  // control to the right edge.
  std::vector<V> header{expanded(make<GameUiText>(title, true, t))};
  if (lore) {
    BoxDecoration tag;
    tag.border = {kDialogueGold, 1};
    tag.borderRadius = 6;
    ContainerOptions o;
    o.decoration = tag;
    o.padding = EdgeInsets::symmetric(8, 2);
    header.push_back(keyed("dialogue-lore-tag", container(o, dialogueText("Lore", 11, 700, kDialogueGold))));
    header.push_back(sizedBox(10, 0));
  }
  header.push_back(keyed("dialogue-close", onTap(sizedBox(28, 28, center(dialogueText("\u2715", 16, 700, kDialogueMuted,
                                                                                      false, false))),
                                                 GameSfx::withClick(onClose))));
  BoxDecoration d;
  d.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                {Color(0xFF2A2019), Color(0xFF15100C)});
  d.border = {kDialogueGold, 2};
  d.borderRadius = 12;
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::all(20);
  o.width = width;
  const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
  return keyed("dialogue-frame",
               // Taps on the frame stay on it; only the world around closes.
               gestureDetector(container(o, column({row(header, {MainAxisAlignment::start, CrossAxisAlignment::center,
                                                                MainAxisSize::max}),
                                                  sizedBox(0, 14), std::move(body)},
                                                 col)),
                               {}, HitBehavior::opaque));
}

}  // namespace

V dialoguePanel(std::function<void()> onClose) {
  // The builders and button callbacks below hold this as a plain pointer, so the manager has to
  // outlive the view.
  auto* state = &dialogueOverlayStateManager();
  // The answers follow the player's flags and quest log while it is open.
  auto sources = std::make_shared<MergedListenable>(
      std::vector<Listenable*>{state, &equipmentStateManager().notifier});
  // The builder gets only a raw pointer to the merged source; capturing the shared pointer in the
  // lambda is what keeps that source alive as long as the view.
  return listenableBuilder(sources.get(), [state, onClose, sources](BuildContext&) -> V {
    // The open check sits inside the listener, so opening the conversation rebuilds an empty panel
    // into a full one.
    if (!state->isOpen()) return emptyBox();
    return layoutBuilder([state, onClose](BuildContext&, const Constraints& c) -> V {
      // Without bounds the layout assumes 1280 by 720, which gives the wide form.
      const double screenW = c.hasBoundedWidth() ? c.maxWidth : 1280;
      const double screenH = c.hasBoundedHeight() ? c.maxHeight : 720;
      const bool narrow = screenW < 720;
      // A 400 wide screen gets a 368 wide frame and a text limit of 336; from 720 upwards these
      // stay at 520 and 460.
      const double width = narrow ? screenW * 0.92 : 520;
      const double textWidth = narrow ? screenW - 64 : 460;
      const bool lore = state->lorePage().has_value();
      ScrollOptions so;
      so.shrinkWrap = true;
      V text = dialogueText(state->body(), 14, 400, lore ? kDialogueMuted : kDialogueParchment, lore, false);
      // The text takes only the height it needs, up to 42 % of the screen (about 302 at a height
      // of 720), and scrolls beyond that, so a long line cannot push the answers out of the
      // window.
      V body = keyed("dialogue-body", constrainedBox({0, textWidth, 0, screenH * 0.42}, scrollView(text, nullptr, so)));
      std::vector<V> buttons;
      // Puts the gap before each button but the first, which leaves no stray space at the end of
      // the column.
      const auto add = [&buttons](V b) {
        if (!buttons.empty()) buttons.push_back(sizedBox(0, 8));
        buttons.push_back(std::move(b));
      };
      if (lore) {
        add(dialogueButton("Open the Chronicle", [state] { state->showChronicle(); }, false, "dialogue-chronicle"));
        add(dialogueButton("Close", onClose, true, "dialogue-lore-close"));
      } else {
        const std::vector<DialogueChoice> answers = state->choices();
        // A line without answers still gets a button; it closes directly and does not pass through
        // choose().
        if (answers.empty()) add(dialogueButton("Farewell.", onClose, true, "dialogue-farewell"));
        for (const DialogueChoice& a : answers) {
          const bool acts =
              !a.effects.empty() || a.action == DialogueAction::open || a.action == DialogueAction::quests;
          // The answer is captured by value because the list is gone by the time a tap arrives.
          // The key is built from its id, so ids must differ within one line.
          add(dialogueButton(a.label, [state, a] { state->choose(a); }, acts, "dialogue-choice-" + a.id));
        }
      }
      const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
      V content = column({std::move(body), sizedBox(0, 16), column(buttons, col)}, col);
      // The scrim comes first in the stack and therefore lies under the frame, which takes its own
      // taps before they can reach it.
      V scrim = keyed("dialogue-scrim", onTap(coloredBox(Color(0xB3000000)), GameSfx::withClick(onClose)));
      return keyed("dialogue-panel",
                   stack({positionedFill(std::move(scrim)),
                          positionedFill(center(dialogueFrame(state->title(), lore, onClose, std::move(content), width)))},
                         {Alignment::topLeft(), StackFit::expand}));
    });
  });
}

}  // namespace vorthune
