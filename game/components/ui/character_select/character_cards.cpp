/*
 * Shows one character as a tappable card and asks for the character's name to be typed before a
 * deletion goes ahead. The card works on its own copy of the save and passes taps on through two
 * callbacks, so it stores and deletes nothing itself. The dialog's state listens to its text
 * controller, remembers whether the typed text matches, and closes its route with true or false.
 * The function that opens the dialog turns that result into a plain bool, and carrying out the
 * deletion is left to the caller.
 */
#include "components/ui/character_select/character_cards.h"

#include "audio/game_sfx.h"
#include "components/ui/character/appearance_editor.h"
#include "components/ui/shell_dialog.h"
#include "core/codec/wire_text.h"
#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "save/character_capture.h"
#include "platform/ui/focus.h"
#include "platform/ui/keys.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "sim/world_rates.h"

namespace vorthune {

using namespace engine::ui;

// ---------------------------------------------------------------- card

V CharacterSaveCard::build(BuildContext& c) const {
  auto& theme = ThemeData::of(c);
  // Drawn as the world draws the hero this save restores: the look it puts
  // on over the armour it wears.
  SavedFigure figure = savedFigure(save, restoreRules);
  auto look = make<LayeredCharacterPreview>();
  look->look = std::move(figure.look);
  look->armor = std::move(figure.armor);
  look->scale = 1.75;
  look->animate = false;
  // The lookup gives a pointer to a value that may itself be empty, so both are checked before the
  // double dereference. Without a weapon the preview's own default stays.
  if (const auto* weapon = save.world.equipmentItemIds.find("1"); weapon && *weapon) look->weaponItemId = **weapon;
  // The id goes into the keys of the card and its parts, so two cards in the same list do not
  // share a key.
  const std::string id = save.id;

  TextStyle nameStyle;
  nameStyle.fontSize = 18;
  nameStyle.fontWeight = 700;
  nameStyle.color = theme.onSurface;
  TextStyle line;
  line.fontSize = 14;
  line.color = Color(0xFFC4B49A);
  TextStyle small;
  small.fontSize = 12;
  small.color = Color(0xFFC4B49A).withOpacity(0.85);

  std::vector<V> info{
      keyed("character-card-name-" + id, text(save.name, nameStyle)),
      keyed("character-card-level-" + id, text(L10n::render("Level ") + std::to_string(save.world.level()), line)),
      keyed("character-card-class-" + id,
            text(L10n::render(std::string(hunter_class::displayName(save.world.hunterClassId))), line))};
  // The character page passes true here for solo play only.
  if (showWorldRates) {
    info.push_back(keyed("character-card-rates-" + id, text(save.world.worldRates().detailLabel(), small)));
  }

  BoxDecoration frame;
  frame.color = Color(0xFF000000).withOpacity(0.35);
  frame.border = BorderSide{Color(0xFFD4A84B).withOpacity(0.45), 1};
  frame.borderRadius = 8;
  // The picture is 56 by 72 and the padding adds 4 on each side, so the frame is laid around 64 by
  // 80.
  V picture = decoratedBox(frame, padding(EdgeInsets::all(4), sizedBox(56, 72, center(look))));

  ButtonOptions enter;
  enter.minHeight = 40;
  V enterButton = keyed("character-card-enter-" + id,
                        filledButton(L10n::render("Enter"), GameSfx::withClick(onPlay), enter));
  ButtonOptions del;
  del.tooltip = L10n::render("Delete");
  del.semanticLabel = L10n::render("Delete");
  del.color = theme.error;
  V deleteButton =
      keyed("character-card-delete-" + id, tooltip(L10n::render("Delete"), iconButton("delete", GameSfx::withClick(onDelete), del)));

  BoxDecoration panel;
  panel.color = theme.surface.withOpacity(0.88);
  panel.border = BorderSide{Color(0xFFD4A84B).withOpacity(0.55), 1};
  panel.borderRadius = 12;
  V body = decoratedBox(
      panel, padding(EdgeInsets::all(12),
                     row({picture, sizedBox(14, NAN),
                          expanded(column(info, FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::start,
                                                            MainAxisSize::min, 2})),
                          sizedBox(10, NAN), enterButton, sizedBox(4, NAN), deleteButton})));
  // The whole panel runs the same callback as the Enter button, so a tap on the name or the
  // picture enters too.
  return keyed("character-card-" + id, tapTarget(body, GameSfx::withClick(onPlay), 12));
}

// ---------------------------------------------------------------- delete dialog

bool deleteConfirmationMatches(std::string_view name, std::string_view typed) {
  // The name " Ada " is matched by "Ada" or "Ada  ", but not by "ada". A blank name matches
  // nothing; otherwise the untouched field would already confirm.
  const std::string_view n = codec::trimWhiteSpace(name);
  if (n.empty()) return false;
  return codec::trimWhiteSpace(typed) == n;
}

namespace {

class DeleteCharacterDialogState : public ViewState<DeleteCharacterDialog> {
 public:
  void initState() override {
    // The listener captures this state, so dispose must cancel it.
    _sub = Subscription(&_controller, [this] {
      const bool m = deleteConfirmationMatches(view().name, _controller.text());
      // Rebuilds only when the answer flips. For the name "Ada", typing "A" and "Ad" rebuilds
      // nothing here, and the last letter does.
      if (m != _matches) setState([&] { _matches = m; });
    });
  }
  void dispose() override { _sub.cancel(); }

  // The keyboard's done action gets here whatever has been typed, so the match is checked again
  // and not left to the button.
  void submit(BuildContext& c) {
    if (_matches) popRoute(c, true);
  }

  V build(BuildContext& c) override {
    auto& theme = ThemeData::of(c);
    BuildContext* ctx = &c;
    const std::string& name = view().name;
    TextFieldOptions o;
    o.hint = name;
    o.autofocus = true;
    o.action = TextInputAction::done;
    // A pasted name would match without having been typed.
    o.refusePaste = true;
    o.onSubmitted = [this, ctx](const std::string&) { submit(*ctx); };
    ButtonOptions red;
    red.color = theme.error;
    red.foreground = Color(0xFFFFFFFF);
    // Stays empty until the text matches, so the Delete button has nothing to run before then.
    std::function<void()> onDelete;
    if (_matches) onDelete = GameSfx::withClick([this, ctx] { submit(*ctx); });
    DialogFrame f;
    f.title = L10n::render("Delete ") + name + "?";
    f.content = {uiText("This erases their world progress permanently.", bodyTextStyle(c)), sizedBox(NAN, 10),
                 text(L10n::render("Type ") + "\"" + name + "\"" + L10n::render(" to confirm:"), bodyTextStyle(c)),
                 sizedBox(NAN, 8), keyed("delete-character-field", textField(&_controller, o))};
    f.actions = {keyed("delete-character-cancel",
                       textButton(L10n::render("Cancel"), GameSfx::withClick([ctx] { popRoute(*ctx, false); }))),
                 keyed("delete-character-confirm", filledButton(L10n::render("Delete"), onDelete, red))};
    return keyed("delete-character-dialog", dialogFrame(c, std::move(f)));
  }

  bool matches() const { return _matches; }

 private:
  TextEditingController _controller;
  // Declared after the controller and therefore destroyed before it.
  Subscription _sub;
  bool _matches = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> DeleteCharacterDialog::createState() const {
  return std::make_unique<DeleteCharacterDialogState>();
}

engine::Future<bool> showDeleteCharacterDialog(BuildContext& context, std::string name) {
  // The builder keeps its own copy of the name and does not lean on this coroutine's frame.
  std::function<V(BuildContext&)> build = [name](BuildContext&) -> V { return make<DeleteCharacterDialog>(name); };
  auto closed = showDialogFor<bool>(context, build);
  auto r = co_await closed;
  // A dialog closed without a result counts as a refusal.
  co_return r.value_or(false);
}

}  // namespace vorthune
