/*
 * Loads the saves through the repository and draws them as cards, or shows a spinner, a load error
 * with a retry, or an empty notice. Cards and buttons start coroutines that wait on dialogs, the
 * repository or the game view, and they check a mounted flag before touching the page again.
 * Creating and playing a character both lead to _enterSoloWorld, which raises the boot cover,
 * starts the save session, waits for the game view to close and reloads the list. A failed load
 * goes to loadError and replaces the list, while a failed action goes to actionError and appears
 * below it.
 */
#include "components/ui/entry/character_select_page.h"

#include "audio/game_sfx.h"
#include "components/ui/audio_controls.h"
#include "components/ui/entry/character_cards.h"
#include "components/ui/entry/create_character_dialog.h"
#include "components/ui/entry/residency_picker.h"
#include "components/ui/shell_dialog.h"
#include "components/ui/welcome_background.h"
#include "core/error_text.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"
#include "save/save_repository.h"
#include "save/save_session.h"
#include "save/server_character_mapper.h"
#include "sim/day_night_cycle.h"

namespace vorthune {

using namespace engine::ui;

std::unique_ptr<ViewStateBase> CharacterSelectPage::createState() const {
  return std::make_unique<CharacterSelectPageState>();
}

WorldEntryServices& CharacterSelectPageState::services() const {
  return view().services ? *view().services : worldEntryServices();
}

void CharacterSelectPageState::initState() { _reload(); }

engine::Future<void> CharacterSelectPageState::_reload() {
  // The coroutine holds its own handle to the flag, so it can be read after a wait even if the
  // page is gone by then. Without the check below, setState would run on a dead state.
  auto mounted = mountedFlag();
  // The first load starts in initState, already showing the spinner.
  if (!loading || loadError)
    setState([&] {
      loading = true;
      loadError.reset();
    });
  // List and failure are gathered in locals, so the page changes in a single setState after the
  // wait and never shows half a result.
  std::vector<CharacterSave> listed;
  std::optional<std::string> failure;
  try {
    // Multiplayer mode takes the same path as a failed read: the throw is caught below and its
    // text becomes loadError.
    if (!isSolo()) throw std::runtime_error("Online characters are not available yet.");
    auto list = services().saves->listSaves();
    listed = co_await list;
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (!*mounted) co_return;
  setState([&] {
    // On failure the old saves stay in the field, but _buildBody tests loadError first and so
    // doesn't draw them.
    if (failure) loadError = failure;
    else saves = std::move(listed);
    loading = false;
  });
}

void CharacterSelectPageState::_leaveSelection() {
  if (mounted()) popRoute(context());
}

engine::Future<void> CharacterSelectPageState::_createCharacter() {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto& s = services();
  try {
    // ensureCatalogs may be unset; a completed future then stands in, so the code below awaits in
    // either case.
    auto catalogs = s.ensureCatalogs ? s.ensureCatalogs() : engine::Future<void>::value();
    co_await catalogs;
    if (!*mounted) co_return;
    auto dialog = showCreateCharacterDialog(*ctx, isSolo());
    std::optional<CreateCharacterDraft> draft = co_await dialog;
    // An empty draft means the dialog gave no character, and nothing has been stored up to this
    // point.
    if (!draft || !*mounted) co_return;
    auto picker = showResidencyPicker(*ctx);
    // Unlike the draft, an empty land does not stop the creation: the character is made without a
    // starting residence.
    std::optional<std::string> land = co_await picker;
    if (!*mounted) co_return;
    CharacterSave::NewOptions options;
    options.appearance = draft->appearance();
    options.difficulty = draft->difficulty;
    options.dropRateMultiplier = draft->dropRate;
    options.startingWeaponIndex = draft->weaponIndex;
    options.xpMultiplier = draft->xpRate;
    auto created = s.saves->createSave(draft->name, options);
    // One shared object is given its residence, stored and then entered, so the world starts from
    // the same data that was written.
    auto save = std::make_shared<CharacterSave>(co_await created);
    // The second write happens just when a land was picked and applying it reported true;
    // otherwise what createSave stored stands.
    if (land && applyStartingResidence(*save, *land)) {
      auto stored = s.saves->upsertSave(*save);
      co_await stored;
    }
    if (!*mounted) co_return;
    // Not awaited: the entry runs on by itself and catches load and start failures in its own try
    // block.
    _enterSoloWorld(save);
  } catch (...) {
    // A local store that refuses the new character says so under the list.
    const std::string text = errorText(std::current_exception());
    if (*mounted) setState([&] { actionError = text; });
  }
}

// The save is taken by value because the coroutine outlives the call, and a reload may replace the
// list while the dialog is open.
engine::Future<void> CharacterSelectPageState::_confirmDelete(CharacterSave save) {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto asked = showDeleteCharacterDialog(*ctx, save.name);
  const bool confirmed = co_await asked;
  if (!confirmed || !*mounted) co_return;
  try {
    auto removed = services().saves->deleteSave(save.id);
    co_await removed;
  } catch (...) {
    const std::string text = errorText(std::current_exception());
    if (*mounted) setState([&] { actionError = text; });
    co_return;
  }
  // The list is read again from the repository instead of dropping the entry here, so the cards
  // match what is stored.
  if (*mounted) _reload();
}

engine::Future<void> CharacterSelectPageState::_playSave(CharacterSave save) {
  if (busy) co_return;
  if (isSolo()) {
    auto entered = _enterSoloWorld(std::make_shared<CharacterSave>(std::move(save)));
    co_await entered;
  }
}

// Order matters here: cover up, catalogs loaded, server play cleared, clock aligned, session
// started, view opened. The cover has to be ended on each way out, which is why boot->end() stands
// before every return.
engine::Future<void> CharacterSelectPageState::_enterSoloWorld(std::shared_ptr<CharacterSave> save) {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto& s = services();
  WorldEntryBoot* boot = s.boot;
  if (boot) {
    boot->begin(save->name, WorldEntryBoot::defaultPlan());
    boot->enter("catalogs", 4);
  }
  // Drops the message of an earlier failed action, which would otherwise still be under the list
  // after the return.
  setState([&] { actionError.reset(); });
  std::any result;
  try {
    auto catalogs = s.ensureCatalogs ? s.ensureCatalogs() : engine::Future<void>::value();
    co_await catalogs;
    if (!*mounted) {
      if (boot) boot->end();
      co_return;
    }
    s.serverPlay->clear();
    // Sets the hour to 4.5, half past four, before the session starts, so each solo entry begins
    // at the same time of day.
    DayNightCycle::alignNowToHour(4.5);
    auto started = s.saveSession->start(save);
    co_await started;
    if (!*mounted) {
      if (boot) boot->end();
      co_return;
    }
    auto played = s.openGameView(*ctx, save);
    // This wait lasts as long as the game view is open, so the session cleared below stays
    // available during play.
    result = co_await played;
  } catch (...) {
    // Guarded: a failed load or start must not leave the cover up.
    const std::string text = errorText(std::current_exception());
    if (boot) boot->end();
    s.saveSession->clear();
    if (*mounted) setState([&] { actionError = text; });
    co_return;
  }
  if (boot) boot->end();
  // Runs before the mounted check, so the session is cleared even if the page went away during
  // play.
  s.saveSession->clear();
  if (!*mounted) co_return;
  _reload();
}

// The order of the tests decides what is seen: loading hides an old error, and an error hides the
// list. The empty notice is therefore reached just after a load that succeeded with no saves.
V CharacterSelectPageState::_buildBody(BuildContext& c) {
  auto& theme = ThemeData::of(c);
  if (loading) return keyed("character-select-loading", center(padding(EdgeInsets::all(24), spinner())));
  if (loadError) {
    std::function<void()> retry;
    if (!busy) retry = GameSfx::withClick([this] { _reload(); });
    ButtonOptions o;
    o.icon = "refresh";
    return column({keyed("character-select-load-error", uiText(*loadError, bodyTextStyle(c), TextAlign::center)),
                   sizedBox(NAN, 10), keyed("character-select-retry", outlinedButton(L10n::render("Try again"), retry, o))},
                  FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min, 0});
  }
  if (saves.empty()) {
    BoxDecoration box;
    box.color = theme.surface.withOpacity(0.7);
    box.border = BorderSide{Color(0xFFD4A84B).withOpacity(0.45), 1};
    box.borderRadius = 12;
    TextStyle t = bodyTextStyle(c);
    return keyed("character-select-empty",
                 decoratedBox(box, padding(EdgeInsets::all(20),
                                           center(column({uiText("No heroes yet.", t, TextAlign::center),
                                                          uiText("Create your first adventurer to begin.", t, TextAlign::center)},
                                                         FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                                     MainAxisSize::min, 4})))));
  }
  std::vector<V> cards;
  for (const auto& save : saves) {
    // Each callback captures its own copy of the save, because a card can be tapped long after
    // this loop and its reference have ended.
    cards.push_back(make<CharacterSaveCard>(
        save, [this, save] { _playSave(save); }, [this, save] { _confirmDelete(save); }, isSolo()));
  }
  return column(cards, FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min, 10});
}

V CharacterSelectPageState::build(BuildContext& c) {
  auto& theme = ThemeData::of(c);
  // The system insets are added to the top bar's margin of 12: with a top inset of 24 the bar sits
  // 36 from the edge.
  EdgeInsets insets = ScreenMetrics::of(c).padding;
  BoxDecoration veil;
  veil.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                   {Color(0xFF000000).withOpacity(0.55), Color(0xFF000000).withOpacity(0.82)}, {0, 1});
  const bool solo = isSolo();

  TextStyle title;
  title.fontSize = 30;
  title.fontWeight = 700;
  title.color = theme.primary;
  ButtonOptions create;
  create.icon = "person_add";
  create.minHeight = 48;
  create.expand = true;
  std::function<void()> onCreate;
  // While busy the callback stays empty, so the button has nothing to run; retry and back follow
  // the same pattern.
  if (!busy) onCreate = GameSfx::withClick([this] { _createCharacter(); });

  std::vector<V> content{make<VorthuneTitle>(52, 10),
                         sizedBox(NAN, 10),
                         uiText("Choose your fate", title, TextAlign::center),
                         sizedBox(NAN, 4),
                         uiText(solo ? "Each adventurer keeps their own world and story."
                                     : "Server characters are stored on your account.",
                                bodyTextStyle(c), TextAlign::center),
                         sizedBox(NAN, 18),
                         keyed("character-select-create", filledButton(L10n::render("Create character"), onCreate, create)),
                         sizedBox(NAN, 16),
                         _buildBody(c)};
  if (busy) content.push_back(padding(EdgeInsets::all(12), center(spinner())));
  if (actionError) {
    TextStyle red = bodyTextStyle(c);
    red.color = theme.error;
    content.push_back(sizedBox(NAN, 12));
    content.push_back(keyed("character-select-error", uiText(*actionError, red, TextAlign::center)));
  }
  V column_ = center(maxWidth(560, padding(EdgeInsets::symmetric(20, 24),
                                           column(content, FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                                       MainAxisSize::min, 0}))));

  std::function<void()> back;
  if (!busy) back = GameSfx::withClick([this] { _leaveSelection(); });
  ButtonOptions backOptions;
  const std::string backTip = solo ? "Back" : "Worlds";
  backOptions.tooltip = L10n::render(backTip);
  backOptions.semanticLabel = L10n::render(backTip);
  V topBar = row({keyed("character-select-back", tooltip(L10n::render(backTip), iconButton("arrow_back", back, backOptions))),
                  spacer(), make<SoundMuteButton>()});

  GestureCallbacks swipe;
  // Limiting the gesture to the horizontal axis leaves vertical drags to the scroll view inside
  // it.
  swipe.dragAxis = DragAxis::horizontal;
  swipe.onDragEnd = [this](const DragEndDetails& d) {
    // The speed must exceed 300 to the right: 301 leaves, 300 does not, and a leftward swipe has a
    // negative velocity and stays.
    if (!busy && CharacterSelectPage::swipeLeaves(d.velocity.x)) _leaveSelection();
  };

  // Layers are listed from back to front: background, dark veil, scrolling content, top bar, boot
  // overlay. The overlay comes last so that it covers the page, top bar included, during an entry.
  return keyed("character-select-page",
               stack({positionedFill(make<WelcomeScreenBackground>()), positionedFill(rasterBoundary(decoratedBox(veil))),
                      positionedFill(gestureDetector(scrollView(column_), swipe, HitBehavior::translucent)),
                      positioned(PositionedSpec{12 + insets.left, 12 + insets.top, 12 + insets.right, NAN, NAN, NAN}, topBar),
                      positionedFill(worldEntryBootOverlay(services().boot))},
                     StackOptions{Alignment::topLeft(), StackFit::expand}));
}

}  // namespace vorthune
