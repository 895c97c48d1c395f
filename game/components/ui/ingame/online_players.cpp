/*
 * Shows how many players are online on a small chip and, when it is tapped, lists them below it.
 * The chip polls the session for the roster; session changes, the hero's progress and a shared
 * open flag cause rebuilds. Chip and list both take their rows from currentRows(), which merges
 * the local player with the roster of the last snapshot, so count and list follow the same rules.
 * The chip also marks the layer link whose rectangle places the list.
 */
#include "components/ui/ingame/online_players.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "audio/game_sfx.h"
#include "components/game/progress_display.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/character/appearance_editor.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/game_text_style.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shell_services.h"
#include "l10n/l10n.h"
#include "net/client/sim_session.h"
#include "platform/runtime/executor.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layer_link.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// Text of nothing but white space comes back empty, which the callers use to pick a fallback name.
std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Folds one byte at a time, so multi-byte UTF-8 letters that differ in case still compare as
// different. The cast is needed because std::tolower is undefined for negative char values.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads a JSON number of any form: 12.9 becomes 12, an unsigned value too large for int64_t is
// capped, and a double is clamped to 1e15 either way before the cast, which would be undefined out
// of range. A missing value, a string or a double that is not finite gives the fallback.
int64_t levelOf(const boost::json::value* v, int64_t fallback) {
  if (!v) return fallback;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return int64_t(std::min<uint64_t>(v->as_uint64(), uint64_t(INT64_MAX)));
  if (v->is_double() && std::isfinite(v->as_double())) return int64_t(std::clamp(v->as_double(), -1e15, 1e15));
  return fallback;
}

// A roster entry's look: none without an appearance object that reads.
std::optional<OnlinePlayerLook> lookOf(const boost::json::object& e) {
  const boost::json::value* appearance = e.if_contains("appearance");
  if (!appearance || !appearance->is_object()) return std::nullopt;
  OnlinePlayerLook look;
  try {
    look.appearance = CharacterPieceAppearance::fromJson(appearance->as_object());
  } catch (const std::exception&) {
    // A look that fails to parse costs the entry its figure only; its name and level still make a
    // row.
    return std::nullopt;
  }
  if (const boost::json::value* armor = e.if_contains("armorLayers"); armor && armor->is_string())
    look.armor = items::ArmorLayerSet::parse(std::string_view(armor->as_string()));
  if (const boost::json::value* weapon = e.if_contains("weaponItemId"); weapon && weapon->is_number()) {
    // levelOf serves here as a plain number reader; ids of 0 or less count as no weapon.
    const int64_t id = levelOf(weapon, 0);
    if (id > 0) look.weaponItemId = id;
  }
  return look;
}

}  // namespace

OnlinePlayersPorts& onlinePlayersPorts() {
  static const WorldStateSlot<OnlinePlayersPorts> slot;
  return slot.get();
}

// The local player's row is there even without a snapshot. Its level comes from the snapshot's
// actor when that holds a number, else from `localLevel`. Roster entries without a usable name
// become "Adventurer", and those without a level get 1.
std::vector<OnlinePlayerRow> onlinePlayerRows(const std::optional<SimWorldSnapshot>& snapshot,
                                              const std::string& localName, int64_t localLevel,
                                              const std::optional<OnlinePlayerLook>& localLook) {
  std::vector<OnlinePlayerRow> rows;
  int64_t level = localLevel;
  if (snapshot && snapshot->actor) level = levelOf(snapshot->actor->if_contains("level"), localLevel);
  rows.push_back({localName, level, localLook});
  if (snapshot)
    for (const boost::json::object& e : snapshot->rosterPlayers()) {
      OnlinePlayerRow r;
      const boost::json::value* name = e.if_contains("name");
      r.name = name && name->is_string() ? trimmed(std::string(name->as_string())) : std::string();
      if (r.name.empty()) r.name = "Adventurer";
      r.level = levelOf(e.if_contains("level"), 1);
      r.look = lookOf(e);
      rows.push_back(std::move(r));
    }
  // Sorts by name ignoring case, so the local row does not stay on top: "Mira" comes after "adam".
  // The sort is stable and the local row was added first, so it leads any player of the same name.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const OnlinePlayerRow& a, const OnlinePlayerRow& b) { return lower(a.name) < lower(b.name); });
  return rows;
}

// No dialogue world, no name in it or a blank one all give "You".
std::string onlinePlayersLocalName() {
  const auto& world = dialogueOverlayStateManager().world;
  const std::optional<std::string> name = world ? world->playerName() : std::nullopt;
  const std::string t = name ? trimmed(*name) : std::string();
  return t.empty() ? "You" : t;
}

namespace {

constexpr Color kRosterGold{0xFFD4A84B};
constexpr Color kRosterText{0xFFEDE3D0};
constexpr Color kRosterMuted{0xFF8A7A66};

// The flag shared by the chip, which toggles it, and by the barrier and the message buttons, which
// clear it. Both the chip and the list listen to it.
struct OnlinePlayersOpen : ValueNotifier<bool> {};
OnlinePlayersOpen& onlinePlayersOpen() {
  static const WorldStateSlot<OnlinePlayersOpen> slot;
  return slot.get();
}

// Ties the list to the chip: the chip is built as its target, and the list reads the target's
// rectangle when it builds.
LayerLink& onlinePlayersLink() {
  static LayerLink link;
  return link;
}

// The local look is left out when no world has set the port, and the row then has an empty avatar
// box.
std::vector<OnlinePlayerRow> currentRows() {
  const OnlinePlayersWorld* world = onlinePlayersPorts().world;
  return onlinePlayerRows(simSession().lastSnapshot, onlinePlayersLocalName(), playerProgress().level(),
                          world ? world->localLook() : std::nullopt);
}

// The player's figure, its head at the top of a 24 x 34 box; empty for a
// look the layered sheets cannot draw.
V avatar(const OnlinePlayerRow& r) {
  // The empty box is as large as a figure, so names line up whether or not a row has a look.
  if (!r.look || !r.look->appearance.fullOutfitAsset()) return sizedBox(24, 34);
  auto figure = make<LayeredCharacterPreview>();
  // Without armour the ragdoll of the body stands in, as in the world.
  const std::optional<CharacterPieceAppearance> ragdoll =
      r.look->armor ? std::nullopt : r.look->appearance.ragdollAppearance();
  figure->look = ragdoll ? *ragdoll : r.look->appearance;
  figure->armor = r.look->armor;
  figure->weaponItemId = r.look->weaponItemId;
  figure->scale = 1;
  return keyed("online-players-avatar-" + r.name, clipRect(sizedBox(24, 34, align(Alignment::topCenter(), figure))));
}

class OnlinePlayersChip : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Listens to three sources and polls a fourth way, by timer; whatever initState() starts,
// dispose() has to stop, since the callbacks use this object.
class OnlinePlayersChipState : public ViewState<OnlinePlayersChip> {
 public:
  void initState() override {
    _sources = std::make_unique<MergedListenable>(
        std::vector<Listenable*>{&simSession().changes(), &onlinePlayersOpen()});
    _sub = Subscription(_sources.get(), [this] { setState(); });
    // The running world's progress (the hero's level on its own row).
    _progress = &playerProgress();
    _progressListener = _progress->addListener([this] {
      if (mounted()) setState();
    });
    // Runs every two seconds while the chip exists, even with the list closed, because the count
    // on the chip needs the roster as well.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(2000),
                                                          [] { simSession().requestOnlineRoster(); });
  }
  void dispose() override {
    _timer.cancel();
    _sub.cancel();
    _progress->removeListener(_progressListener);
  }
  V build(BuildContext&) override {
    // Counts the local player too, so it reads 1 before the first snapshot arrives.
    const size_t count = currentRows().size();
    const bool open = onlinePlayersOpen().value();
    BoxDecoration d;
    d.color = open ? kRosterGold.withOpacity(0.18) : Color(0xEB120E0B);
    d.border = {Color(0xFF6B4A2E), 1};
    d.borderRadius = 4;
    ContainerOptions o;
    o.decoration = d;
    o.padding = EdgeInsets::symmetric(6, 3);
    V face = container(o, row({icon("group", 14, kRosterGold), sizedBox(4, 0),
                               gameUiLine(std::to_string(count), 11, kRosterText, 700, false)},
                              {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
    return keyed("online-players-chip",
                 make<LayerLinkTarget>(&onlinePlayersLink(),
                                       tooltip(L10n::render("Players online: ") + std::to_string(count),
                                               onTap(face, GameSfx::withClick([] {
                                                       onlinePlayersOpen().setValue(!onlinePlayersOpen().value());
                                                     })))));
  }

 private:
  // Declared before _sub, so that the subscription is destroyed before the object it listens to.
  std::unique_ptr<MergedListenable> _sources;
  Subscription _sub;
  PlayerProgress* _progress = nullptr;
  ProgressListeners::ListenerId _progressListener = 0;
  engine::Timer _timer;
};

// Builds the list again whenever the running world's progress changes.
class OnlinePlayersProgress : public StatefulView {
 public:
  explicit OnlinePlayersProgress(std::function<V()> b) : body(std::move(b)) {}
  std::function<V()> body;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Holds on to the progress object for the same reason as the chip: the listener must be removed
// where it was added.
class OnlinePlayersProgressState : public ViewState<OnlinePlayersProgress> {
 public:
  void initState() override {
    _progress = &playerProgress();
    _listener = _progress->addListener([this] {
      if (mounted()) setState();
    });
  }
  void dispose() override { _progress->removeListener(_listener); }
  // Calls the body anew on each build, so the rows are computed from the level of that moment.
  V build(BuildContext&) override { return view().body(); }

 private:
  PlayerProgress* _progress = nullptr;
  ProgressListeners::ListenerId _listener = 0;
};

std::unique_ptr<ViewStateBase> OnlinePlayersProgress::createState() const {
  return std::make_unique<OnlinePlayersProgressState>();
}

std::unique_ptr<ViewStateBase> OnlinePlayersChip::createState() const {
  return std::make_unique<OnlinePlayersChipState>();
}

// The local player's row is gold and bold and has no message button.
V playerRow(const OnlinePlayerRow& r, bool local) {
  std::vector<V> parts{
      avatar(r), sizedBox(6, 0), expanded(gameUiLine(r.name, 12, local ? kRosterGold : kRosterText, local ? 700 : 500)),
      sizedBox(6, 0),
      gameUiLine(L10n::trf("Lv {level}", {{"level", std::to_string(r.level)}}), 11, kRosterMuted, 500, false)};
  if (!local) {
    ButtonOptions b;
    b.semanticLabel = L10n::render("Message");
    parts.push_back(sizedBox(4, 0));
    // The callback copies the name, since `r` belongs to a row vector that is gone by the time of
    // a tap. It closes the list before starting the private message.
    parts.push_back(keyed("online-players-message-" + r.name,
                          iconButton("mail", GameSfx::withClick([name = r.name] {
                                       onlinePlayersOpen().setValue(false);
                                       chatState().beginPrivateMessage(name);
                                     }),
                                     b)));
  }
  return keyed("online-players-row-" + r.name,
               padding(EdgeInsets::symmetric(6, 2),
                       row(parts, {MainAxisAlignment::start, CrossAxisAlignment::center})));
}

}  // namespace

V onlinePlayersButton() { return make<OnlinePlayersChip>(); }

namespace {

V onlinePlayersList() {
  return listenableBuilder(&onlinePlayersOpen(), [](BuildContext&) -> V {
    if (!onlinePlayersOpen().value()) return emptyBox();
    // Without a rectangle for the chip there is nowhere to anchor the panel, so only the barrier
    // is laid, and a tap on it still clears the flag.
    const std::optional<Rect> chip = onlinePlayersLink().targetRect();
    std::vector<V> layers{positionedFill(keyed(
        "online-players-barrier",
        gestureDetector(emptyBox(), GestureCallbacks{.onTap = [] { onlinePlayersOpen().setValue(false); }},
                        HitBehavior::translucent)))};
    if (chip) {
      const std::vector<OnlinePlayerRow> rows = currentRows();
      // The sort may have moved the local row, so it is found by name, compared without case as in
      // the sort, and not by position.
      const std::string me = lower(onlinePlayersLocalName());
      std::vector<V> list;
      for (const OnlinePlayerRow& r : rows) list.push_back(playerRow(r, lower(r.name) == me));
      BoxDecoration d;
      d.color = Color(0xF2161210);
      d.border = {Color(0xFF8A6A3A), 1};
      d.borderRadius = 8;
      ContainerOptions o;
      o.decoration = d;
      o.padding = EdgeInsets::all(8);
      ScrollOptions so;
      // Lets a short list take only the height of its rows; a long one scrolls once the panel
      // reaches its limit of 320.
      so.shrinkWrap = true;
      const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
      V panel = container(
          o, column({gameUiLine(L10n::render("Players online: ") + std::to_string(rows.size()), 12, kRosterGold, 700,
                                false),
                     sizedBox(0, 4), sizedBox(NAN, 1, coloredBox(Color(0xFF4A3A2C))), sizedBox(0, 4),
                     flexible(scrollView(column(list, col), nullptr, so))},
                    col));
      // NAN leaves a side or size unset. The panel is 220 wide with its right edge on the chip's:
      // a chip ending at x 500 and y 40 puts it at x 280, y 43. The detector around it has no
      // callbacks; being opaque, it keeps taps inside the panel from reaching the barrier and
      // closing the list.
      layers.push_back(positioned({chip->right - 220, chip->bottom + 3, NAN, NAN, 220, NAN},
                                  keyed("online-players-list",
                                        constrainedBox({220, 220, 0, 320},
                                                       gestureDetector(panel, {}, HitBehavior::opaque)))));
    }
    return stack(layers, {Alignment::topLeft(), StackFit::expand});
  });
}

}  // namespace

// Nests three listeners: progress outside, session changes within, the open flag innermost. A
// change in any of them builds the list again, which is an empty box while the flag is off.
V onlinePlayersLayer() {
  // The rows follow the session's snapshots and the hero's own level.
  return make<OnlinePlayersProgress>(
      [] { return listenableBuilder(&simSession().changes(), [](BuildContext&) { return onlinePlayersList(); }); });
}

}  // namespace vorthune
