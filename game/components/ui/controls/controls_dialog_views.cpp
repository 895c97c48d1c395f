/*
 * Builds two dialogs that fill the action bar: a popup that binds one item to a hotbar slot or a
 * potion key, and a spellbook with a spell list, details and a slot grid. Both use the same frame,
 * register a global key handler and rebuild when the bar's notifier fires, so the bar is the state
 * they share. The spellbook itself keeps just a selected id and a status line. Its key presses,
 * buttons and holds run on a short-lived model made from the bar and the hero's visible spells,
 * after which the selection and the message are copied back.
 */
#include <algorithm>
#include <cmath>

#include "components/ui/controls_style.h"
#include "components/ui/controls/controls_views.h"
#include "l10n/l10n.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/focus.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using cui::Color;
using cui::V;

namespace {

constexpr uint32_t kDlgGold = 0xFFD4A84B, kDlgFrame = 0xFFA8885C, kDlgDim = 0xFF6B5340, kDlgPanel = 0xFF1A1410,
                   kDlgLight = 0xFFEDE3D0, kDlgGrey = 0xFF8A7A66, kDlgRed = 0xFFC45C5C;

V dlgText(const std::string& t, double size = 13, uint32_t color = kDlgLight, int weight = 400) {
  return controlsText(t, size, color, weight);
}

// The shared frame of the dialogs: a titled panel with a close button.
V dlgFrame(const std::string& title, const std::string& subtitle, double width, double height, V body,
           std::function<void()> close, const std::string& closeKey) {
  cui::BoxDecoration outer;
  outer.borderRadius = 14;
  outer.border = {Color(kDlgFrame), 1.5};
  outer.color = Color(kDlgPanel);
  outer.shadows = {cui::BoxShadow{Color(0xA0000000), {0, 10}, 28, 0}};
  std::vector<V> head = {cui::icon("grid", 20, Color(kDlgGold)), cui::sizedBox(10, 0),
                         cui::expanded(cui::column({dlgText(title, 18, kDlgGold, 700),
                                                    subtitle.empty() ? cui::emptyBox() : dlgText(subtitle, 11, kDlgGrey)},
                                                   {.cross = cui::CrossAxisAlignment::start, .size = cui::MainAxisSize::min}))};
  // An empty close function leaves the button out, so such a dialog needs another way to end.
  if (close) {
    cui::ButtonOptions bo;
    bo.tooltip = "Close";
    bo.semanticLabel = "Close";
    head.push_back(cui::keyed(closeKey, cui::iconButton("close", close, bo)));
  }
  // The header takes a fixed height of 56 and the body gets the rest of `height`. A body taller
  // than that has to scroll by itself, as the popup's and the spellbook's do.
  V content = cui::column({cui::sizedBox(NAN, 56, cui::padding(cui::EdgeInsets::symmetric(14, 0), cui::row(head))),
                           cui::expanded(body)});
  // The clip uses the same radius as the outer box, so neither header nor body paints over the
  // rounded corners.
  return cui::sizedBox(width, height, cui::decoratedBox(outer, cui::clipRRect(14, content)));
}

// A key handler registered with the keyboard while the element lives.
V dlgKeys(std::function<bool(const engine::KeyEvent&)> onKey, V child) {
  return cui::globalKeys(std::move(onKey), std::move(child));
}

engine::e2d::LogicalKey dlgLogical(const engine::KeyEvent& e) { return engine::e2d::LogicalKey::of(e.keyval); }

// Wraps a button's action so that the click sound follows it. An empty action still makes the
// sound. p.host is called unchecked, so the port has to carry a host.
std::function<void()> dlgClick(const ControlsPort& p, std::function<void()> f) {
  return [p, f = std::move(f)] {
    if (f) f();
    p.host->uiSound("ui/click");
  };
}

// One cell of a slot grid: the slot's picture and label, a highlight.
V dlgSlotCell(const ControlsPort& p, int64_t i, bool holdsThis, bool selected, bool hover) {
  const Color gold(kDlgGold);
  cui::BoxDecoration d;
  d.borderRadius = 4;
  // The order of the tests is the priority: a drag above the cell wins over holding the bound
  // thing, and holding wins over being the selected slot. A slot that is both held and selected
  // therefore gets the 0.22 fill, not the 0.16 one.
  if (hover) {
    d.color = gold.withOpacity(0.12);
    d.border = {gold, 1.5};
  } else if (holdsThis) {
    d.color = gold.withOpacity(0.22);
    d.border = {gold, 1.6};
  } else if (selected) {
    d.color = gold.withOpacity(0.16);
    d.border = {gold, 1.6};
  } else {
    d.color = Color(0xFF181310);
    d.border = {Color(kDlgDim), 1};
  }
  std::vector<V> layers;
  // slotPicture can come back empty, in which case the cell shows its hotkey label alone.
  if (V pic = slotPicture(p, p.bar->slots[size_t(i)], 4, 1)) layers.push_back(cui::positionedFill(pic));
  // Added after the picture so that the label lies on top of it. Only the first two values are
  // set; NAN leaves the others open.
  layers.push_back(cui::positioned({3, 2, NAN, NAN, NAN, NAN},
                                   dlgText(ActionBarState::hotkeyLabel(i), 11, kDlgGold, 600)));
  return cui::decoratedBox(d, cui::stack(std::move(layers), {.fit = cui::StackFit::expand}));
}

V dlgSlotGrid(double width, std::vector<V> cells) {
  // `width` is the room for the grid itself, without the padding around it. At 348 there are five
  // columns of (348 - 4 * 6) / 5 = 64.8 each; at 560 there are ten of (560 - 9 * 6) / 10 = 50.6.
  // Exactly 360 already gets ten.
  const int64_t cols = width < 360 ? 5 : 10;
  const double aspect = cols == 10 ? 0.95 : 1.05;
  return cui::grid(std::move(cells), {.columns = int(cols), .mainSpacing = 6, .crossSpacing = 6, .childAspectRatio = aspect});
}

}  // namespace

// ---------------------------------------------------------------- bind popup

V hotbarBindPopupBody(ControlsPort p, HotbarBindPreview what, std::function<void()> close) {
  // The closures below carry just the id and the two strings. The icon bytes are needed once, for
  // the preview, and are not copied along.
  const int64_t id = what.id;
  const std::string title = what.title, subtitle = what.subtitle;
  // Decoded once: the popup's rebuilds show the same picture.
  const V preview = bindPreviewPicture(p, id, what.iconBytes, what.iconAsset);
  // The popup has no state object, so its status line lives in a shared notifier held by both the
  // long-press closures and the builder that shows it. A new call of this function starts with a
  // new, empty one.
  auto status = std::make_shared<cui::ValueNotifier<std::string>>();
  // hotbarBindPopupKey does the binding and gives two separate answers: whether the popup should
  // close and whether the key was used. Phases other than Down are passed on untouched, so one key
  // press cannot bind twice through its release.
  auto keys = [p, id, close](const engine::KeyEvent& e) {
    if (e.phase != engine::KeyPhase::Down) return false;
    HotbarBindKeyResult r = hotbarBindPopupKey(*p.bar, id, dlgLogical(e));
    if (r.close && close) close();
    return r.handled;
  };
  return dlgKeys(
      keys, cui::layoutBuilder([p, id, title, subtitle, close, status, preview](cui::BuildContext& c,
                                                                                const cui::Constraints&) -> V {
        // Read inside the layout builder, so that the popup's size and its hint follow the screen
        // it is built for.
        const cui::Size screen = cui::ScreenMetrics::of(c).size;
        const bool narrow = screen.width < 520;
        const cui::Size size = hotbarBindPopupSize(screen);
        // Whether this holds a value decides the popup's form. A potion gets a single button for
        // its own key, and anything else gets the slot grid with the preferred-slot button.
        const auto potion = items::InventoryPotionPolicy::carryKindFor(id);
        // Two builders are nested because two things can change the rows: the outer one reruns
        // when the bar changes, the inner one when the status text does. They capture by value,
        // since they run long after this function has returned.
        V body = cui::listenableBuilder(&p.bar->notifier, [=](cui::BuildContext&) -> V {
          return cui::valueListenableBuilder<std::string>(
              status.get(), [=](cui::BuildContext&, const std::string& st) -> V {
                std::vector<V> rows;
                rows.push_back(
                    cui::row({cui::keyed("bind-popup-preview",
                                         cui::sizedBox(56, 56, cui::container({.color = Color(0xFF0E0B09)}, preview))),
                              cui::sizedBox(12, 0),
                              cui::expanded(cui::column(
                                  {dlgText(title, 16, kDlgLight, 600), dlgText(subtitle, 11, kDlgGrey),
                                   dlgText(hotbarBindPopupHint(potion, narrow), 12, kDlgGold)},
                                  {.cross = cui::CrossAxisAlignment::start, .size = cui::MainAxisSize::min}))}));
                rows.push_back(cui::sizedBox(0, 12));
                if (!potion) {
                  rows.push_back(dlgText("Hotbar slots", 12, kDlgGrey, 600));
                  rows.push_back(cui::sizedBox(0, 6));
                  std::vector<V> cells;
                  for (int64_t i = 0; i < ActionBarState::kSlotCount; ++i) {
                    cui::GestureCallbacks cb;
                    // Binds first and closes last, because closing pops the dialog that this cell
                    // belongs to.
                    cb.onTap = dlgClick(p, [p, id, i, close] {
                      p.bar->bindItem(id, i);
                      if (close) close();
                    });
                    // Unlike a tap, a long press leaves the popup open, so the text returned by
                    // hotbarBindPopupLongPress can appear in the status line.
                    cb.onLongPress = [p, i, status] { status->setValue(hotbarBindPopupLongPress(*p.bar, i)); };
                    cells.push_back(cui::keyed("bind-popup-slot-" + std::to_string(i),
                                               cui::gestureDetector(dlgSlotCell(p, i, p.bar->slots[size_t(i)] == id,
                                                                                p.bar->selectedSlot == i, false),
                                                                    std::move(cb), cui::HitBehavior::opaque)));
                  }
                  // The 32 is the padding of 16 on the left and right of the scroll view below. A
                  // popup 400 wide thus gives the grid 368 and ten columns, while one 380 wide
                  // gives it 348 and five.
                  rows.push_back(dlgSlotGrid(size.width - 32, std::move(cells)));
                  rows.push_back(cui::sizedBox(0, 10));
                  cui::ButtonOptions bo;
                  bo.icon = "link";
                  bo.expand = true;
                  rows.push_back(cui::keyed("bind-popup-preferred",
                                            cui::filledButton(hotbarBindButtonLabel(*p.bar),
                                                              dlgClick(p,
                                                                       [p, id, close] {
                                                                         // The preferred slot is worked out at the press, not
                                                                         // when the button was built, so it follows the bar
                                                                         // as it is at that moment.
                                                                         p.bar->bindItem(id,
                                                                                         hotbarPreferredSlot(*p.bar));
                                                                         if (close) close();
                                                                       }),
                                                              bo)));
                } else {
                  rows.push_back(dlgText("Potion hotkey", 12, kDlgGrey, 600));
                  rows.push_back(cui::sizedBox(0, 6));
                  cui::ButtonOptions bo;
                  bo.icon = "healing";
                  // Dereferencing `potion` is valid in this branch alone. Any kind other than mana
                  // is labelled as health on R, so a further kind would need its own text here.
                  rows.push_back(cui::center(
                      cui::filledButton(*potion == PotionCarryKind::mana ? "Bind to E (mana)" : "Bind to R (health)",
                                        dlgClick(p,
                                                 [p, id, kind = *potion, close] {
                                                   p.bar->bindPotionItem(id, kind);
                                                   if (close) close();
                                                 }),
                                        bo)));
                }
                if (!st.empty()) {
                  rows.push_back(cui::sizedBox(0, 8));
                  rows.push_back(cui::center(dlgText(st, 12, kDlgGold)));
                }
                return cui::scrollView(cui::padding(
                    cui::EdgeInsets::all(16), cui::column(std::move(rows), {.cross = cui::CrossAxisAlignment::stretch,
                                                                            .size = cui::MainAxisSize::min})));
              });
        });
        return cui::center(
            dlgFrame("Bind to action bar", "", size.width, size.height, body, close, "bind-popup-close"));
      }));
}

engine::Future<void> showHotbarBindPopup(cui::BuildContext& c, ControlsPort port, HotbarBindPreview what) {
  cui::ModalOptions mo;
  mo.barrierKey = "bind-popup-barrier";
  // Shared by the popup's close function and the end of the dialog. A dialog that ends some other
  // way sets the flag in the `then` below, so a late close does not pop whatever route is on top
  // by then.
  auto closed = std::make_shared<bool>(false);
  return cui::showDialog(
             c,
             [port, what, closed](cui::BuildContext& inner) -> V {
               cui::NavigatorState* nav = cui::Navigator::maybeOf(inner);
               auto close = [nav, closed] {
                 // Closing is skipped when the dialog is already gone.
                 if (*closed || !nav) return;
                 *closed = true;
                 // The flag is already set here, so a second close, say from a key and a tap close
                 // together, does nothing.
                 nav->pop();
               };
               return hotbarBindPopupBody(port, what, close);
             },
             mo)
      .then([closed](const std::any&) { *closed = true; });
}

// ---------------------------------------------------------------- spellbook

namespace {

// Carries the port and nothing else. What must survive a rebuild, the selection and the status
// line, is kept in SpellbookState.
class SpellbookView : public cui::StatefulView {
 public:
  SpellbookPort port;
  std::unique_ptr<cui::ViewStateBase> createState() const override;
};

// Keeps the selection and the status line; bar and hero are read again at each build. Code that
// changes the bar goes through a model, mostly by way of _apply, so that the resulting message
// ends up in the status line.
class SpellbookState : public cui::ViewState<SpellbookView> {
 public:
  V build(cui::BuildContext&) override {
    const SpellbookPort& p = view().port;
    // The key handler may be called when the element is gone. The flag is tested first and
    // short-circuits, so `this` is not touched then. The handler wraps the listenable builder, so
    // a change of the bar reruns _body and leaves the key registration alone.
    auto flag = mountedFlag();
    return dlgKeys([this, flag](const engine::KeyEvent& e) { return *flag && _onKey(e); },
                   cui::listenableBuilder(&p.controls.bar->notifier, [this](cui::BuildContext& c) { return _body(c); }));
  }

 private:
  // Made anew for each use, so it starts from the spells visible now and the current selection.
  // Callers copy back the selection or the message and nothing else, so changes to slots have to
  // reach the bar through the model itself.
  SpellbookModel _model() {
    const SpellbookPort& p = view().port;
    SpellbookModel m{*p.controls.bar, p.hero->visibleSpells()};
    m.selectedId = _selectedId;
    return m;
  }
  // Runs an action on a fresh model, then stores its outcome in one setState. The selection is
  // copied back each time, as the action may have moved it. The status changes only if the action
  // returns text: nullopt keeps the previous line, while an empty string would clear it.
  void _apply(const std::function<std::optional<std::string>(SpellbookModel&)>& f) {
    SpellbookModel m = _model();
    auto st = f(m);
    setState([&] {
      _selectedId = m.selectedId;
      if (st) _status = *st;
    });
  }
  bool _onKey(const engine::KeyEvent& e) {
    if (e.phase != engine::KeyPhase::Down) return false;
    const auto key = dlgLogical(e);
    namespace keys = engine::ui::keys;
    // Slot keys are tested before the others, so a key that slotIndexForKey recognises binds the
    // selected spell and never reaches the arrow, Enter or C handling below.
    if (auto slot = ActionBarState::slotIndexForKey(key)) {
      _apply([s = *slot](SpellbookModel& m) { return m.bindToSlot(s); });
      return true;
    }
    if (key == keys::arrowDown || key == keys::arrowRight || key == keys::arrowUp || key == keys::arrowLeft) {
      // Down and Right step forward, Up and Left step back. That suits both layouts, as the list
      // runs downwards when wide and sideways when narrow. The action returns nullopt, so moving
      // through the list keeps the last message on show.
      const int64_t d = key == keys::arrowDown || key == keys::arrowRight ? 1 : -1;
      _apply([d](SpellbookModel& m) -> std::optional<std::string> {
        m.moveSelection(d);
        return std::nullopt;
      });
      return true;
    }
    if (key == keys::enter || key == keys::numpadEnter) {
      _apply([](SpellbookModel& m) { return m.bindPreferred(); });
      return true;
    }
    if (key == engine::e2d::LogicalKey::character('c')) {
      _cast();
      return true;
    }
    return false;
  }
  // The model decides about the cast and reaches the hero through four callbacks: the refusal
  // check, the cast, the diagnostics and the debug line. The text it returns becomes the status
  // line. The outer lambda may hold the hero by reference because _apply runs it before returning.
  void _cast() {
    const SpellbookPort& p = view().port;
    SpellbookHero& h = *p.hero;
    _apply([&h](SpellbookModel& m) {
      return m.castSelected([&h](int64_t id) { return h.castRefusal(id); }, [&h](int64_t id) { return h.cast(id); },
                            [&h](int64_t id) { return h.castDiagnostics(id); },
                            [&h](const std::string& line) { h.debugLine(line); });
    });
  }

  V _tile(const SpellbookSpell& s, bool selected) {
    const SpellbookPort& p = view().port;
    const Color gold(kDlgGold);
    cui::BoxDecoration d;
    d.borderRadius = 6;
    d.color = selected ? gold.withOpacity(0.16) : Color(0xFF181310);
    d.border = {selected ? gold : Color(kDlgDim), selected ? 1.5 : 1};
    const auto bound = p.controls.bar->slotIndexOf(s.id);
    // A spell that costs 20 reads "20 mana"; when it sits in a slot, a dash and that slot's hotkey
    // label follow.
    std::string line = std::to_string(p.hero->manaCost(s.id)) + " mana";
    if (bound) line += " - " + ActionBarState::hotkeyLabel(*bound);
    V pic = slotPicture(p.controls, s.id, 4, 1);
    // The three pointer callbacks share this one recogniser, because a tap, double tap or hold is
    // made up of several events. The pointer id goes along with each, and the object lives as long
    // as a callback still holds it.
    auto gestures = std::make_shared<SpellTileGestures>();
    const int64_t id = s.id;
    // The gesture callbacks capture `this` without owning it, so each looks at the flag before it
    // uses the state.
    auto flag = mountedFlag();
    gestures->onTap = [this, flag, id, host = p.controls.host] {
      if (!*flag) return;
      setState([&] { _selectedId = id; });
      host->uiSound("ui/click");
    };
    gestures->onDoubleTap = [this, flag, id] {
      if (!*flag) return;
      // Set without setState on purpose of order: _cast builds its model from _selectedId, so the
      // id must be in place first, and the setState inside _apply then covers both changes.
      _selectedId = id;
      _cast();
    };
    gestures->onHold = [this, flag, id] {
      // The id is passed along, so a hold binds this tile's spell even while another one is
      // selected.
      if (*flag) _apply([id](SpellbookModel& m) { return m.bindPreferred(id); });
    };
    cui::PointerCallbacks pc;
    pc.onDown = [gestures](const engine::PointerEvent& e, cui::Offset) { gestures->pointerDown(e.pointer); };
    pc.onUp = [gestures](const engine::PointerEvent& e, cui::Offset) { gestures->pointerUp(e.pointer); };
    pc.onCancel = [gestures](const engine::PointerEvent& e, cui::Offset) { gestures->pointerCancel(e.pointer); };
    V face = cui::container({.padding = cui::EdgeInsets::all(6), .decoration = d},
                            cui::row({cui::sizedBox(40, 40, pic), cui::sizedBox(8, 0),
                                      cui::expanded(cui::column({dlgText(s.name, 13, kDlgLight, 600), dlgText(line, 11, kDlgGrey)},
                                                                {.cross = cui::CrossAxisAlignment::start,
                                                                 .size = cui::MainAxisSize::min}))}));
    return cui::keyed("spellbook-spell-" + std::to_string(s.id),
                      cui::make<cui::PointerListener>(face, std::move(pc), cui::HitBehavior::opaque));
  }

  // Builds a cell that takes drops and, when filled, can be dragged itself. The dragged value is
  // the index of the source slot, not a spell id. A tap binds the selected spell here, and a long
  // press clears the slot.
  V _slot(int64_t i, const SpellbookSpell& sel) {
    const SpellbookPort& p = view().port;
    ActionBarState* bar = p.controls.bar;
    auto flag = mountedFlag();
    // Fixed for this build and captured by the target's builder, which can run again for a hover
    // alone. A change of the bar reruns _body, which makes new cells with new values.
    const bool holds = bar->slots[size_t(i)] == sel.id;
    const bool selected = bar->selectedSlot == i;
    V target = cui::dragTarget<int64_t>(
        [this, i, holds, selected, bar](cui::BuildContext&, const int64_t* hover) -> V {
          const SpellbookPort& pp = view().port;
          // `hover` points to the slot index being dragged above this cell and is null when there
          // is none, so a non-null pointer is all the highlight needs.
          V cell = dlgSlotCell(pp.controls, i, holds, selected, hover != nullptr);
          cui::GestureCallbacks cb;
          cb.onTap = dlgClick(pp.controls, [this, i] { _apply([i](SpellbookModel& m) { return m.bindToSlot(i); }); });
          cb.onLongPress = [this, i] {
            // Clears the slot whatever it holds, unlike the Clear button, which acts on the
            // selected spell's binding. The returned text is shown as the status.
            _apply([i](SpellbookModel& m) -> std::optional<std::string> {
              m.bar.clearSlot(i);
              return "Cleared slot " + ActionBarState::hotkeyLabel(i);
            });
          };
          V tappable = cui::gestureDetector(cell, std::move(cb), cui::HitBehavior::opaque);
          // An empty slot has nothing to drag, so it stays a plain drop target that can still be
          // tapped.
          if (!bar->slots[size_t(i)]) return tappable;
          cui::DraggableOptions<int64_t> o;
          o.feedback = cui::sizedBox(64, 64, cui::container({.decoration = cui::BoxDecoration{
                                                                 .color = Color(0xFF181310),
                                                                 .border = {Color(kDlgGold), 1.5},
                                                                 .borderRadius = 6,
                                                                 .shadows = {cui::BoxShadow{Color(0xA0000000), {0, 8}, 18, 0}}}},
                                                            slotPicture(pp.controls, bar->slots[size_t(i)], 4, 1)));
          // While its picture follows the pointer, the cell stays in place at a quarter of its
          // opacity, so the grid keeps its shape.
          o.childWhenDragging = cui::opacity(0.25, cell);
          o.onDragStarted = [host = pp.controls.host] { host->uiSound("ui/drag_item"); };
          return cui::draggable<int64_t>(i, tappable, std::move(o));
        },
        {.onWillAccept = [i](const int64_t& from) { return from != i; },
         .onAccept = [this, flag, i](const int64_t& from) {
           if (!*flag) return;
           SpellbookModel m = _model();
           // Not done through _apply, because the drop sound belongs only to a move that took
           // place. Dropping slot 0 on slot 4 calls moveSlot(0, 4); if it returns nothing, there
           // is no sound and the status line stays. A drop on the same slot was already refused by
           // onWillAccept.
           if (auto st = m.moveSlot(from, i)) {
             view().port.controls.host->uiSound("ui/drop_item_slot");
             setState([&] { _status = *st; });
           }
         }});
    return cui::keyed("spellbook-slot-" + std::to_string(i), target);
  }

  // A small rounded box; red and gold chips take their colour for border and text.
  static V _chip(const SpellbookChip& chip) {
    const uint32_t colour = chip.style == SpellbookChip::Style::red    ? 0xFFC45C5C
                            : chip.style == SpellbookChip::Style::gold ? kDlgGold
                                                                       : kDlgLight;
    const uint32_t border = chip.style == SpellbookChip::Style::plain ? 0xFF6B5340 : colour;
    // Keyed by the text before translation, so the key does not change with the language.
    return cui::keyed("spellbook-chip-" + chip.text,
                      cui::container({.padding = cui::EdgeInsets::symmetric(8, 3),
                                      .decoration = cui::BoxDecoration{.color = Color(0xFF1A140F),
                                                                       .border = {Color(border), 1},
                                                                       .borderRadius = 4}},
                                     dlgText(L10n::render(chip.text), 10, colour, 600)));
  }

  V _body(cui::BuildContext& c) {
    const SpellbookPort& p = view().port;
    SpellbookModel m = _model();
    const SpellbookSpell sel = m.selected();
    // selected() may answer with another spell than the stored one, for example when _selectedId
    // is not among the visible spells. This build already draws `sel`; storing its id waits until
    // after the frame, because calling setState here would ask for a rebuild from within a build.
    // With no visible spells the step is skipped, as an id that never matches could otherwise
    // schedule a rebuild after every frame.
    if (!m.visible.empty() && sel.id != _selectedId) {
      auto flag = mountedFlag();
      engine::Executor::current().addPostFrameCallback([this, flag, id = sel.id](engine::Duration) {
        if (*flag) setState([&] { _selectedId = id; });
      });
    }
    std::vector<V> tiles;
    for (const auto& s : m.visible) {
      // The gap is 8 in both directions, so the same box separates tiles in the sideways row and
      // in the column.
      if (!tiles.empty()) tiles.push_back(cui::sizedBox(8, 8));
      // A sideways scroller gives its children no width limit, while a tile's text column expands
      // to fill one, so narrow tiles get a fixed 148.
      tiles.push_back(p.narrow ? cui::sizedBox(148, NAN, _tile(s, s.id == sel.id)) : _tile(s, s.id == sel.id));
    }
    V list = cui::column(
        {cui::row({dlgText("Spells", 14, kDlgGold, 700), cui::spacer(),
                   p.narrow ? cui::emptyBox() : dlgText(spellbookKnownText(m.visible.size()), 12, kDlgGrey)}),
         cui::sizedBox(0, 8),
         cui::expanded(cui::scrollView(p.narrow ? cui::row(std::move(tiles)) : cui::column(std::move(tiles), {.cross = cui::CrossAxisAlignment::stretch}),
                                       nullptr, {.axis = p.narrow ? cui::Axis::horizontal : cui::Axis::vertical}))});
    const std::optional<SpellDef> def = p.hero->spell(sel.id);
    std::optional<std::string> hotkey;
    if (auto b = m.boundSlot(sel.id)) hotkey = ActionBarState::hotkeyLabel(*b);
    const int64_t cost = p.hero->manaCost(sel.id);
    std::vector<SpellbookChip> chipRows;
    // Without a definition the chips fall back to what can be told from the id alone: the mana
    // cost and, if the spell is bound, its hotkey.
    if (def) {
      chipRows = spellbookChips(*def, cost, p.hero->currentMana(), hotkey);
    } else {
      chipRows.push_back({"Mana " + std::to_string(cost), SpellbookChip::Style::plain});
      if (hotkey) chipRows.push_back({"Hotkey " + *hotkey, SpellbookChip::Style::gold});
    }
    std::vector<V> chips;
    for (const SpellbookChip& chip : chipRows) chips.push_back(_chip(chip));
    // The fallback has two answers only, chosen by the spell's heal flag.
    const std::string kindLabel = def ? std::string(spellKindLabel(def->kind)) : (sel.heal ? "Healing" : "Attack");
    // Decides the columns of the slot grid. A narrow screen of 390 gives 342 and so five columns;
    // from 408 on the result is at least 360 and there are ten. The wide layout's fixed 560 gives
    // ten.
    const double paneWidth = p.narrow ? cui::ScreenMetrics::of(c).size.width - 48 : 560;
    std::vector<V> cells;
    for (int64_t i = 0; i < ActionBarState::kSlotCount; ++i) cells.push_back(_slot(i, sel));
    const std::string desc = p.hero->description(sel.id);
    cui::ButtonOptions cast, bind, clear;
    cast.icon = "bolt";
    cast.expand = bind.expand = clear.expand = true;
    bind.icon = "link";
    clear.icon = "remove";
    // Names the selected slot when there is one. The press itself runs bindPreferred, which picks
    // the slot at that moment.
    const std::string bindLabel =
        p.controls.bar->selectedSlot ? "Bind " + ActionBarState::hotkeyLabel(*p.controls.bar->selectedSlot) : "Bind";
    V detail = cui::column(
        {cui::row({dlgText(sel.name, 16, kDlgGold, 700), cui::spacer(), cui::keyed("spellbook-kind", dlgText(L10n::render(kindLabel), 12, kDlgGrey))}),
         cui::sizedBox(0, 10),
         cui::row({cui::sizedBox(64, 64, slotPicture(p.controls, sel.id, 6, 1)), cui::sizedBox(12, 0),
                   cui::expanded(cui::column({dlgText(desc, 12, kDlgLight), cui::sizedBox(0, 6),
                                              cui::wrap(std::move(chips), {.spacing = 8, .runSpacing = 6})},
                                             {.cross = cui::CrossAxisAlignment::start, .size = cui::MainAxisSize::min}))}),
         cui::sizedBox(0, 12), dlgText("Bind to action bar", 12, kDlgGrey, 600), cui::sizedBox(0, 6),
         dlgSlotGrid(paneWidth, std::move(cells)), cui::sizedBox(0, 10),
         cui::row({cui::expanded(cui::keyed("spellbook-cast", cui::filledButton("Cast", dlgClick(p.controls, [this] { _cast(); }), cast))),
                   cui::sizedBox(8, 0),
                   cui::expanded(cui::keyed("spellbook-bind", cui::outlinedButton(bindLabel, dlgClick(p.controls, [this] {
                     // The press gets a new model from _apply. The `m` of this build is a local
                     // that no longer exists by then.
                     _apply([](SpellbookModel& mm) { return mm.bindPreferred(); });
                   }), bind))),
                   cui::sizedBox(8, 0),
                   cui::expanded(cui::keyed("spellbook-clear", cui::outlinedButton("Clear", dlgClick(p.controls, [this] {
                     _apply([](SpellbookModel& mm) { return mm.clearBinding(); });
                   }), clear)))}),
         _status.empty() ? cui::emptyBox() : cui::padding(cui::EdgeInsets::only(0, 8), cui::center(dlgText(_status, 12, kDlgGold)))},
        {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min});
    const std::string hint = p.narrow ? "Drag slots to rearrange - Hold 1s bind - Double-tap cast"
                                      : "Drag slots to rearrange - Hold 1s bind - Double-click cast - C cast - 1-0 bind - Enter bind";
    const cui::Size screen = cui::ScreenMetrics::of(c).size;
    // Narrow, the whole body scrolls as one, so the list needs a fixed height of 148 for its
    // expanded part to fill. Wide, the list and the details scroll separately side by side, with
    // 300 kept for the list.
    V body = p.narrow ? cui::scrollView(cui::column({cui::sizedBox(NAN, 148, list), cui::sizedBox(0, 10), detail}))
                      : cui::row({cui::sizedBox(300, NAN, list), cui::sizedBox(12, 0), cui::expanded(cui::scrollView(detail))},
                                 {.cross = cui::CrossAxisAlignment::stretch});
    // Narrow, a 390 by 800 screen gives 390 by 688. Wide, a 1280 by 720 screen gives the full 900
    // by 560, and an 800 by 500 one gives 776 by 476, which leaves 12 free on each side.
    const double w = p.narrow ? std::min(420.0, screen.width) : std::min(900.0, screen.width - 24);
    const double h = p.narrow ? 0.86 * screen.height : std::min(560.0, screen.height - 24);
    return cui::center(dlgFrame("Spellbook", hint, w, h, cui::padding(cui::EdgeInsets::all(12), body), p.close,
                                "spellbook-close"));
  }

  // The selection before any choice is made. If it is not what selected() returns, _body replaces
  // it after the first frame.
  int64_t _selectedId = 9001;
  std::string _status;
};

std::unique_ptr<cui::ViewStateBase> SpellbookView::createState() const { return std::make_unique<SpellbookState>(); }

}  // namespace

V spellbookPanel(SpellbookPort port) {
  auto v = cui::make<SpellbookView>();
  v->port = std::move(port);
  return v;
}

}  // namespace vorthune
