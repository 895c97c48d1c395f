/*
 * Shows the form in which a new character is named, dressed and armed, plus world rates and
 * difficulty for solo, and hands the result back as a draft. The state starts from defaults or
 * from an earlier draft, edits change its members inside setState, and build draws the form from
 * those members. Submitting checks the name first, then either closes with the draft at once or
 * waits for the caller's callback. A failed callback leaves the dialog open with its input intact
 * and lays a popup over it, shown for as long as popupTitle is set.
 */
#include "components/ui/character_select/create_character_dialog.h"

#include <cmath>

#include "audio/game_sfx.h"
#include "components/game/items/weapon.h"
#include "components/ui/item_icons.h"
#include "components/ui/character/appearance_editor.h"
#include "components/ui/shell_dialog.h"
#include "core/error_text.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"
#include "save/character_name.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/world_rates.h"

namespace vorthune {

using namespace engine::ui;

// The name rules work on their own value type, so text and selection are copied into it and back.
// Both the old and the new value are passed because the rules judge an edit, not just a text.
TextEditingValue characterNameInputFormatter(const TextEditingValue& oldValue, const TextEditingValue& newValue) {
  TextEditValue o{oldValue.text, oldValue.base, oldValue.extent, std::nullopt};
  TextEditValue n{newValue.text, newValue.base, newValue.extent, std::nullopt};
  TextEditValue r = CharacterNameTextFormatter::formatEditUpdate(o, n);
  return {r.text, int(r.selectionBase), int(r.selectionExtent)};
}

namespace {

constexpr uint32_t kCreateParchment = 0xFFEDE3D0;
constexpr uint32_t kCreateMuted = 0xFFC4B49A;

Color difficultyColour(GameDifficulty d) {
  switch (d) {
    case GameDifficulty::easy: return Color(0xFF7FCB8A);
    case GameDifficulty::normal: return Color(0xFFD4A84B);
    case GameDifficulty::hard: return Color(0xFFC45C5C);
  }
  // Reached only by a value outside the enumerators, which then gets the colour of normal. With no
  // default label in the switch, a compiler can still warn when a new difficulty is not handled.
  return Color(0xFFD4A84B);
}

V heading(const std::string& english) {
  TextStyle s;
  s.fontSize = 13;
  s.fontWeight = 700;
  s.letterSpacing = 1.2;
  s.color = Color(kCreateMuted);
  return padding(EdgeInsets{0, 14, 0, 6}, uiText(english, s));
}

}  // namespace

std::unique_ptr<ViewStateBase> CreateCharacterDialog::createState() const {
  return std::make_unique<CreateCharacterDialogState>();
}

// Sets a full default look first, so that a dialog opened without a draft has something to draw.
// The icon load comes last because it reads weaponIndex, which the draft may have changed.
void CreateCharacterDialogState::initState() {
  look = OutfitWardrobe::starterAppearance(CharacterSex::male);
  if (const std::optional<CreateCharacterDraft>& d = view().initial) {
    nameController.setText(d->name);
    sex = d->sex;
    look = d->look;
    // The draft comes from the caller, so its index is wrapped into 0 to kWeaponCount - 1 and its
    // rates are clamped before anything uses them.
    weaponIndex = ((d->weaponIndex % kWeaponCount) + kWeaponCount) % kWeaponCount;
    xpRate = WorldRates::clampMultiplier(d->xpRate);
    dropRate = WorldRates::clampMultiplier(d->dropRate);
    difficulty = d->difficulty;
  }
  _loadWeaponIcon();
}

// Requests the art of the weapon now selected, at most once per item for the life of this state.
// It must run after each change of weaponIndex, or the new weapon would be drawn without its
// loaded art.
void CreateCharacterDialogState::_loadWeaponIcon() {
  const int64_t itemId = StartingWeapon::byIndex(weaponIndex).itemId;
  if (weaponIcons.contains(itemId)) return;
  // The null entry goes in before the load starts, so stepping away and back while it is pending,
  // or after it brought nothing, does not ask again.
  weaponIcons[itemId] = nullptr;  // asked once
  auto alive = mountedFlag();
  ItemSprites::loadBytesAsync(itemId).then([this, alive, itemId](const ImageBytes& bytes) {
    // The flag is tested before anything else because the dialog may be gone when the bytes
    // arrive, and setState would then act on a dead state. The bytes are filed under the captured
    // itemId, so a late answer lands with its own weapon even if the player has stepped on.
    if (*alive && bytes) setState([&] { weaponIcons[itemId] = bytes; });
  });
}

void CreateCharacterDialogState::_chooseSex(CharacterSex s) {
  setState([&] {
    sex = s;
    // The outfit starts over from the starter set of the chosen sex, while the colours are taken
    // from the look held until now. The right side is evaluated in full before look is
    // overwritten.
    look = OutfitWardrobe::starterAppearance(s).withColorsOf(look);
  });
}

void CreateCharacterDialogState::_stepWeapon(int64_t step) {
  // The remainder of a negative number is negative in C++, hence the added count and second
  // remainder. With a count of 5, stepping back from 0 gives -1, then 4, the last weapon; stepping
  // on from 4 gives 5, then 0.
  setState([&] { weaponIndex = ((weaponIndex + step) % kWeaponCount + kWeaponCount) % kWeaponCount; });
  _loadWeaponIcon();
}

// Takes a raw slider position for one of the two rate members and returns whether it changed. A
// position of 3.4 rounds to 3; if the rate is 3 already, nothing is rebuilt, so a drag within one
// step costs no redraw. A position that is not finite counts as 1, since llround has no defined
// result for it.
bool CreateCharacterDialogState::_setRate(int64_t& rate, double position) {
  const int64_t next = WorldRates::clampMultiplier(std::isfinite(position) ? int64_t(std::llround(position)) : 1);
  if (next == rate) return false;
  setState([&] { rate = next; });
  return true;
}

engine::Future<void> CreateCharacterDialogState::_submit() {
  // The Create button loses its action while busy, but submitting from the name field still
  // arrives here, so this guard is what stops a second onCreate call during the first.
  if (busy) co_return;
  const CharacterNameParse parsed = CharacterName::parse(nameController.text());
  if (!parsed.ok()) {
    const std::string message = parsed.error.value_or("Name required");
    setState([&] {
      // The parser's message is matched by its exact text to choose the friendlier popup, so a
      // change of wording there must be made here too. A failed parse without a message takes the
      // same branch through the fallback above.
      if (message == "Name required") {
        popupTitle = "Name required";
        popupMessage = "Enter a name for your adventurer.";
      } else {
        popupTitle = "Invalid name";
        popupMessage = message;
      }
    });
    co_return;
  }
  CreateCharacterDraft draft;
  draft.name = *parsed.name;
  draft.sex = sex;
  draft.look = look;
  draft.weaponIndex = weaponIndex;
  const bool solo = view().solo;
  // Outside solo the rates and difficulty are fixed whatever the members hold, because the form
  // does not show them there and an initial draft may have filled them.
  draft.xpRate = solo ? WorldRates::clampMultiplier(xpRate) : 1;
  draft.dropRate = solo ? WorldRates::clampMultiplier(dropRate) : 1;
  draft.difficulty = solo ? difficulty : GameDifficulty::normal;
  // The flag, the context pointer and a copy of the callback are taken before the wait. Afterwards
  // this state may no longer exist, so only locals may be used until the flag has been read.
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto onCreate = view().onCreate;
  // Without a callback nothing is awaited: the draft is the dialog's result, and storing the
  // character is left to whoever opened it.
  if (!onCreate) {
    popRoute(*ctx, draft);
    co_return;
  }
  setState([&] { busy = true; });
  // The exception is kept instead of handled on the spot, so that the one mounted check below
  // stands before every use of the members, on success and on failure alike.
  std::exception_ptr failure;
  try {
    auto created = onCreate(draft);
    co_await created;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*mounted) co_return;
  if (!failure) {
    setState([&] { busy = false; });
    popRoute(*ctx, draft);
    co_return;
  }
  try {
    // Thrown again only to sort it by type: a taken name gets its own popup, everything else goes
    // through errorText. Both branches clear busy, so the player can correct the form and submit
    // again.
    std::rethrow_exception(failure);
  } catch (const CharacterNameTakenError&) {
    setState([&] {
      busy = false;
      popupTitle = "Name taken";
      popupMessage = "That name is already taken. Choose another.";
    });
  } catch (...) {
    const std::string text = errorText(std::current_exception());
    setState([&] {
      busy = false;
      popupTitle = "Could not create character";
      popupMessage = text;
    });
  }
}

void CreateCharacterDialogState::_nameRows(std::vector<V>& rows, const TextStyle& hintStyle) {
  TextFieldOptions name;
  name.label = L10n::render("Name");
  name.maxLength = CharacterName::kMaxLength;
  name.showCounter = true;
  name.autofocus = true;
  // What the filter leaves out of a typed name is told under the field in
  // the rules' own words; a later cut replaces it, an empty field clears it.
  name.formatters = {[this](const TextEditingValue& o, const TextEditingValue& n) {
    TextEditingValue shown = characterNameInputFormatter(o, n);
    // The raw text is asked, not shown, because shown has already been through the filter. If
    // nothing was dropped but text remains, the earlier note is kept, so typing on after a cut
    // does not wipe its explanation.
    std::optional<std::string> note = CharacterName::constrainInputTold(n.text).dropped;
    if (!note && !shown.text.empty()) note = nameNote;
    // Comparing first avoids a rebuild on each keystroke that leaves the note as it was.
    if (note != nameNote && mounted()) setState([&] { nameNote = note; });
    return shown;
  }};
  name.onSubmitted = [this](const std::string&) { _submit(); };
  rows.push_back(keyed("create-name-field", textField(&nameController, name)));
  rows.push_back(uiText("1\u20133 words, 3+ letters each, max 16 characters", hintStyle));
  if (nameNote) {
    TextStyle noteStyle = hintStyle;
    noteStyle.color = Color(0xFFE0A050);
    rows.push_back(keyed("create-name-note", uiText(*nameNote, noteStyle)));
  }
}

V CreateCharacterDialogState::_body(BuildContext& c) {
  auto& theme = ThemeData::of(c);
  std::vector<V> rows;
  TextStyle hintStyle = mutedTextStyle(c);
  hintStyle.fontSize = 12;

  _nameRows(rows, hintStyle);

  rows.push_back(heading("APPEARANCE"));
  auto preview = make<LayeredCharacterPreview>();
  // Falls back to the look as chosen when no ragdoll form of it is available, so the preview has a
  // look in either case.
  preview->look = look.ragdollAppearance().value_or(look);
  const auto& weapon = StartingWeapon::byIndex(weaponIndex);
  preview->weaponItemId = weapon.itemId;
  preview->weaponElement = weapon.element;
  preview->scale = 5;
  BoxDecoration frame;
  frame.color = Color(0xFF000000).withOpacity(0.3);
  frame.border = BorderSide{Color(0xFFD4A84B).withOpacity(0.5), 1};
  frame.borderRadius = 10;
  rows.push_back(center(keyed("create-ragdoll-preview",
                              decoratedBox(frame, padding(EdgeInsets::all(8), sizedBox(80, 160, preview))))));

  rows.push_back(heading("SEX"));
  // The helper itself captures by reference and is used only within this build. The tap handler
  // outlives the build, so it holds just this and a copy of the sex.
  auto sexOption = [&](CharacterSex s, const char* label, const char* symbol, const char* key) {
    const bool selected = sex == s;
    BoxDecoration d;
    d.color = selected ? theme.primary.withOpacity(0.22) : Color(0xFF000000).withOpacity(0.25);
    d.border = BorderSide{selected ? theme.primary : Color(0xFFD4A84B).withOpacity(0.3), selected ? 2.0 : 1.0};
    d.borderRadius = 10;
    TextStyle t;
    t.fontSize = 16;
    t.color = selected ? theme.primary : Color(kCreateParchment);
    return expanded(keyed(key, tapTarget(decoratedBox(d, padding(EdgeInsets::all(10), center(text(
                                                                     std::string(symbol) + " " + L10n::render(label), t)))),
                                         GameSfx::withClick([this, s] { _chooseSex(s); }), 10)));
  };
  rows.push_back(row({sexOption(CharacterSex::male, "Male", "\u2642", "create-sex-male"), sizedBox(10, NAN),
                      sexOption(CharacterSex::female, "Female", "\u2640", "create-sex-female")}));
  rows.push_back(sizedBox(NAN, 8));
  rows.push_back(make<AppearanceStylePickers>(look, [this](const CharacterPieceAppearance& l) {
    setState([&] { look = l; });
  }, "create"));

  rows.push_back(heading("COLORS"));
  for (OutfitColorRegion region : appearanceEditorRegions()) {
    // Stays empty when the look has no colour of its own for the region, and the picker row is
    // given that empty value as it is.
    std::optional<int64_t> colour;
    switch (region) {
      case OutfitColorRegion::hair: colour = look.hairColor; break;
      case OutfitColorRegion::skin: colour = look.skinColor; break;
      case OutfitColorRegion::decal: colour = look.decalColor; break;
      case OutfitColorRegion::robe: colour = look.robeColor; break;
      case OutfitColorRegion::eyes: colour = look.eyeColor; break;
      case OutfitColorRegion::shoes: colour = look.shoeColor; break;
    }
    rows.push_back(keyed("create-color-" + std::string(appearanceRegionKey(region)),
                         make<AppearanceColorPickerRow>(region, colour, [this, region](std::optional<int64_t> rgb) {
                           // Works from the member look at the time of the pick, not from a copy
                           // made during build, so a colour picked later builds on earlier
                           // changes. The style pickers above instead hand back a whole look.
                           setState([&] { look = appearanceWithRegionColor(look, region, rgb); });
                         })));
  }
  rows.push_back(uiText("You can change these colors later in the Appearance tab of the Character panel.", hintStyle,
                        TextAlign::center));

  rows.push_back(heading("STARTING WEAPON"));
  TextStyle weaponName;
  weaponName.fontSize = 15;
  weaponName.color = Color(kCreateParchment);
  TextOptions wo;
  wo.style = weaponName;
  wo.maxLines = 1;
  wo.overflow = TextOverflow::ellipsis;
  wo.align = TextAlign::center;
  // Each weapon shows its own art, in the glow of its element.
  ItemIconOptions weaponIcon;
  weaponIcon.elementGlow = weapon.element;
  // The entry can still be null while the load is pending; the setState at its end brings the
  // dialog back here with the real bytes.
  if (auto loaded = weaponIcons.find(weapon.itemId); loaded != weaponIcons.end()) weaponIcon.bytes = loaded->second;
  rows.push_back(row({uiText("WEAPON", hintStyle), sizedBox(10, NAN),
                      keyed("create-weapon-prev", iconButton("chevron_left", GameSfx::withClick([this] { _stepWeapon(-1); }))),
                      keyed("create-weapon-icon", sizedBox(28, 28, ItemSprites::icon(weapon.itemId, weaponIcon))),
                      sizedBox(6, NAN),
                      expanded(keyed("create-weapon-name", text(L10n::render(weapon.name), wo))),
                      keyed("create-weapon-next", iconButton("chevron_right", GameSfx::withClick([this] { _stepWeapon(1); })))}));

  if (view().solo) {
    rows.push_back(heading("SOLO WORLD RATES"));
    rows.push_back(uiText("XP rate, drop rate and difficulty are locked after your character is created. In co-op, the "
                          "host's settings apply to everyone.",
                          hintStyle));
    auto rateRow = [&](const char* label, int64_t& rate, const char* key) {
      // The slider callback runs long after this helper has returned, so it keeps a pointer to the
      // rate. That holds only because both callers pass members of the state; a local variable
      // would be gone by then.
      int64_t* target = &rate;
      SliderOptions so;
      so.min = 1;
      so.max = 10;
      // Nine divisions between 1 and 10 make each step exactly 1, so the slider stops on whole
      // multipliers.
      so.divisions = 9;
      so.label = std::to_string(rate) + "x";
      so.onChanged = [this, target](double v) { _setRate(*target, v); };
      TextStyle value;
      value.fontSize = 15;
      value.fontWeight = 700;
      value.color = theme.primary;
      // The position is clamped to the slider's own range apart from the clamping in WorldRates. A
      // rate of 12, were it allowed there, would put the thumb at 10 while the text still read
      // 12x.
      return keyed(key, column({row({uiText(label, hintStyle), spacer(),
                                     keyed(std::string(label) + "-value", text(std::to_string(rate) + "x", value))}),
                                row({text("1x", hintStyle),
                                     expanded(slider(double(std::clamp<int64_t>(rate, 1, 10)), so)),
                                     text("10x", hintStyle)})},
                               FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min, 2}));
    };
    rows.push_back(rateRow("XP RATE", xpRate, "world-rate-xp"));
    rows.push_back(rateRow("DROP RATE", dropRate, "world-rate-drop"));
    rows.push_back(heading("DIFFICULTY"));
    std::vector<V> options;
    for (GameDifficulty d : {GameDifficulty::easy, GameDifficulty::normal, GameDifficulty::hard}) {
      const bool selected = d == difficulty;
      const Color col = difficultyColour(d);
      BoxDecoration box;
      box.color = selected ? col.withOpacity(0.2) : Color(0xFF000000).withOpacity(0.25);
      box.border = BorderSide{selected ? col : col.withOpacity(0.45), selected ? 2.0 : 1.0};
      box.borderRadius = 10;
      TextStyle t;
      t.fontSize = 15;
      t.color = col;
      // A gap goes in before each option except the first, so three options get two gaps and none
      // at the edges.
      if (!options.empty()) options.push_back(sizedBox(8, NAN));
      options.push_back(expanded(keyed("create-difficulty-" + std::string(game_difficulty::id(d)),
                                       tapTarget(decoratedBox(box, padding(EdgeInsets::all(10), center(uiText(
                                                                                std::string(game_difficulty::label(d)), t)))),
                                                 GameSfx::withClick([this, d] { setState([&] { difficulty = d; }); }), 10))));
    }
    rows.push_back(row(options));
    rows.push_back(keyed(
        "create-difficulty-hint",
        padding(EdgeInsets{0, 6, 0, 0}, uiText(std::string(game_difficulty::description(difficulty)), hintStyle))));
  }
  return column(rows, FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min, 4});
}

// Needs popupTitle to be set, since it is dereferenced here; build calls this only then. The
// message may be missing and falls back to the request for a name.
V CreateCharacterDialogState::_popup(BuildContext& c) {
  auto& theme = ThemeData::of(c);
  TextStyle title;
  title.fontSize = 22;
  title.fontWeight = 700;
  title.color = theme.error;
  BoxDecoration card;
  card.color = theme.surface;
  card.border = BorderSide{theme.error.withOpacity(0.7), 1};
  card.borderRadius = 14;
  V content = decoratedBox(
      card, padding(EdgeInsets::all(20),
                    column({icon("error", 36, theme.error), sizedBox(NAN, 8),
                            keyed("create-popup-title", uiText(*popupTitle, title, TextAlign::center)), sizedBox(NAN, 8),
                            keyed("create-popup-message",
                                  uiText(popupMessage.value_or("Enter a name for your adventurer."), bodyTextStyle(c),
                                         TextAlign::center)),
                            sizedBox(NAN, 14),
                            keyed("create-popup-ok", filledButton(L10n::render("OK"), GameSfx::withClick([this] {
                                                                    // Clearing the title is what removes the popup on
                                                                    // the next build. The form's members are not
                                                                    // touched, so the player returns to the same input.
                                                                    setState([&] {
                                                                      popupTitle.reset();
                                                                      popupMessage.reset();
                                                                    });
                                                                  })))},
                           FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min, 0})));
  // The veil swallows every tap meant for the dialog behind; the card stands above it.
  return positionedFill(stack({positionedFill(absorbPointer(coloredBox(Color(0xFF000000).withOpacity(0.8)))),
                               center(maxWidth(420, content))},
                              StackOptions{Alignment::center(), StackFit::expand}));
}

V CreateCharacterDialogState::build(BuildContext& c) {
  auto& theme = ThemeData::of(c);
  BuildContext* ctx = &c;
  const double screenHeight = ScreenMetrics::of(c).size.height;
  TextStyle title;
  title.fontSize = 24;
  title.fontWeight = 700;
  title.color = theme.primary;
  std::function<void()> create;
  // Left empty while busy, so the button has no action to run. Cancel keeps its action, which is
  // one way the dialog can be gone by the time _submit resumes.
  if (!busy) create = GameSfx::withClick([this] { _submit(); });
  ButtonOptions createOptions;
  createOptions.busy = busy;
  V buttons = row({spacer(), keyed("create-cancel", textButton(L10n::render("Cancel"), GameSfx::withClick([ctx] {
                                                                  popRoute(*ctx);
                                                                }))),
                   sizedBox(8, NAN), keyed("create-submit", filledButton(L10n::render("Create"), create, createOptions))});
  BoxDecoration panel;
  panel.color = theme.surface;
  panel.border = BorderSide{Color(0xFFD4A84B).withOpacity(0.6), 1};
  panel.borderRadius = 16;
  // Only the body scrolls: it takes the height left over, while the title and the buttons stay in
  // view on a short screen.
  V frame = decoratedBox(
      panel, padding(EdgeInsets::all(20),
                     column({uiText("New adventurer", title), sizedBox(NAN, 12), flexible(scrollView(_body(c))),
                             sizedBox(NAN, 12), buttons},
                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min, 0})));
  // Later layers are drawn above earlier ones, so the popup has to follow the frame.
  std::vector<V> layers{frame};
  if (popupTitle) layers.push_back(_popup(c));
  // Limits the dialog to 560 wide and 92 percent of the screen height: on a screen 800 high that
  // is 736. The minimums are 0, so a shorter form stays small.
  return keyed("create-character-dialog",
               constrainedBox(Constraints{0, 560, 0, screenHeight * 0.92}, stack(layers, StackOptions{Alignment::center(), StackFit::loose})));
}

// Opens the dialog and finishes when it closes: with the draft after a successful submit, with
// none after Cancel. When onCreate is given, a returned draft means the callback has already
// completed without throwing.
engine::Future<std::optional<CreateCharacterDraft>> showCreateCharacterDialog(
    BuildContext& context, bool solo, CreateCharacterCallback onCreate, std::optional<CreateCharacterDraft> initial) {
  // Everything is captured by value because the route may build the dialog after this call's
  // arguments are gone. The initial draft is read only in initState, so building again with the
  // same one does not undo the player's edits.
  std::function<V(BuildContext&)> build = [solo, onCreate, initial](BuildContext&) -> V {
    return make<CreateCharacterDialog>(solo, onCreate, initial);
  };
  auto closed = showDialogFor<CreateCharacterDraft>(context, build);
  auto r = co_await closed;
  co_return r;
}

}  // namespace vorthune
