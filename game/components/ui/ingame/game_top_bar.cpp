/*
 * Builds the bar along the top of the game screen as a slim collapsed strip, a compact row or a
 * full form that differs between portrait and landscape. Each build takes one snapshot of the hero
 * for the badge and buttons, while the health, mana and shield parts listen to the vitals on their
 * own and redraw without the rest. Button taps go through the shared doors, the chat state or the
 * settings. Only the full form is measured after layout, and that height feeds the next choice
 * between full and compact.
 */
#include "components/ui/ingame/game_top_bar.h"

#include <algorithm>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/progress_display.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/ingame/game_screen_layout.h"
#include "components/ui/ingame/hud_rules.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shell_services.h"
#include "components/ui/social/friend_social_service.h"
#include "l10n/l10n.h"
#include "platform/gfx/text.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"
#include "utils/compact_number.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// The buttons' taps, each through the one set of doors.
struct GameTopBarActions {
  // The fields share one type and topBarActions fills them by position, so a changed order here
  // still compiles but sends taps to the wrong panel. Keep both lists in step.
  std::function<void()> onInventory, onSpellbook, onPlayers, onShop, onCharacter, onChat, onSettings;
};
GameTopBarActions topBarActions(const std::shared_ptr<TopBarDoors>& doors) {
  // Each closure holds its own copy of the shared pointer, so the doors live as long as a button
  // that can still be tapped.
  auto open = [doors](GamePanel p) { return std::function<void()>([doors, p] { doors->switchTo(p); }); };
  return {open(GamePanel::inventory),        open(GamePanel::spellbook),
          open(GamePanel::social),           open(GamePanel::shop),
          open(GamePanel::character),        [] { chatState().toggleVisible(); },
          [doors] { doors->openSettings(); }};
}

constexpr Color kBarLight{0xFFEDE3D0};
constexpr Color kBarGold{0xFFD4A84B};
constexpr Color kBarLine{0xFF6B5340};

TextStyle barStyle(double size, int weight, Color color, double height = 1.0) {
  TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = color;
  s.height = height;
  return s;
}

// Used both to draw the badge and to measure it in badgeTextMeasure, so a change of size or
// spacing here reaches the row decision as well.
TextStyle badgeNameStyle() {
  TextStyle s = barStyle(11, 600, kBarLight, 1.1);
  s.letterSpacing = 0.3;
  return s;
}

enum class VitalSize { full, compact, slim };

struct VitalKind {
  const char* icon;
  Color fill, track, glow;
};
// The builder inside vitalBar keeps a reference to its kind, so a kind must outlive every bar
// drawn with it. These constants do; a local one would not.
constexpr VitalKind kHealth{"heart", Color(0xFFC43C3C), Color(0xFF2A1212), Color(0x55C43C3C)};
constexpr VitalKind kMana{"water", Color(0xFF3B6FBF), Color(0xFF121A2A), Color(0x443B6FBF)};

// Moves each colour channel the fraction t of its way to 255 and keeps the alpha. At 0.18 the
// health red 0xC4 (196) becomes 196 + 59 x 0.18 = 206 after truncation, and 0x3C (60) becomes 95.
Color mixTowardsWhite(Color c, double t) {
  auto ch = [&](int shift) {
    int v = int((c.value >> shift) & 0xFF);
    return int(v + (255 - v) * t);
  };
  return Color::fromARGB(int(c.value >> 24), ch(16), ch(8), ch(0));
}

// gameTopBarPaintReach asks this same box for its shadow reach, so a wider glow is accounted for
// there without a second number to change.
BoxDecoration vitalTrackBox(const VitalKind& kind) {
  BoxDecoration track;
  track.color = kind.track;
  track.border = {Color(0x66000000), 1};
  track.borderRadius = 4;
  track.shadows = {BoxShadow{kind.glow, {}, 4, 0}};
  return track;
}

// What one vital bar shows.
struct VitalValues {
  int64_t value = 0, maximum = 0, bonus = 0;
  bool operator==(const VitalValues&) const = default;
};

// Hands out a copy, and a default view while there is no HUD character, so callers need no null
// test.
LocalCharacterView barCharacter() {
  auto& ch = equipmentStateManager().hudCharacter();
  return ch ? *ch : LocalCharacterView{};
}

// The shield travels as the bonus, which the label receives next to value and maximum. Mana passes
// 0 there.
VitalValues healthValues() {
  auto c = barCharacter();
  return {c.hitPoints, c.maxHitPoints, c.shield};
}

VitalValues manaValues() {
  auto c = barCharacter();
  return {c.mana, c.maxMana, 0};
}

// The bars change far more often than anything around them, so what a
// change touches (the fill and the numbers) follows the vitals on its own,
// rebuilt only when its own numbers change, in its own repaint boundary
// inside the track: a hit redraws the inside of the health bar alone, and
// the track, its glow, the buttons and the badge keep their views. Inside
// the track nothing paints beyond the boundary's edges.
V vitalBar(VitalSize size, const VitalKind& kind, VitalValues (*read)(), const char* key) {
  double textSize = size == VitalSize::full ? 12 : size == VitalSize::compact ? 10 : 9;
  double height = size == VitalSize::full ? 18 : size == VitalSize::compact ? 14 : 12;
  // The reader is a plain function pointer and carries no state: it fetches the numbers anew at
  // each notification, and equal numbers leave the built view as it is.
  auto inside = selectBuilder<VitalValues>(
      &equipmentStateManager().vitalsNotifier, read, [textSize, &kind](BuildContext&, const VitalValues& v) -> V {
        BoxDecoration fill;
        fill.gradient = Gradient::linear(Alignment::centerLeft(), Alignment::centerRight(),
                                         {mixTowardsWhite(kind.fill, 0.18), kind.fill});
        auto fillBox = make<FractionallySizedBox>(vitalFraction(v.value, v.maximum), 1.0, decoratedBox(fill));
        fillBox->alignment = Alignment::centerLeft();
        TextStyle label = barStyle(textSize, 700, kBarLight);
        label.shadows = std::vector<engine::gfx::TextShadow>{{Color(0xCC000000), {0, 0}, 2}};
        // The empty box at the end is as wide as the icon at the start, so the label's space stays
        // centred on the bar: with 12 pixel text, 12 are taken on either side.
        auto labelRow =
            padding(EdgeInsets::symmetric(6, 0),
                    row({icon(kind.icon, textSize, Color(0xFFF2E6D0)),
                         expanded(make<FirstFitText>(resourceLabelCandidates(v.value, v.maximum, v.bonus), label)),
                         sizedBox(textSize, 0)},
                        {MainAxisAlignment::start, CrossAxisAlignment::center}));
        // The clip has the track's corner radius of 4, so the square-cornered fill does not show
        // past the rounded track.
        return clipRRect(4, stack({positionedFill(align(Alignment::centerLeft(), fillBox)), positionedFill(labelRow)},
                                  {Alignment::topLeft(), StackFit::expand}));
      });
  // The track and its glow stay outside the repaint boundary. Moved inside, the glow would be
  // drawn again with each change of the numbers and would paint beyond the boundary's edges.
  return keyed(key, sizedBox(kInfinity, height, decoratedBox(vitalTrackBox(kind), repaintBoundary(inside))));
}

// Callers pass the tooltip untranslated, as it is rendered here, and a bare tap action, as the
// click sound is wrapped around it here. An active button gets a faint gold ground and a lighter
// icon.
V topIconButton(const std::string& tooltipText, const std::string& iconName, std::function<void()> onTap, bool compact,
             const std::string& key, bool active = false, bool badgeDot = false, std::optional<Color> border = {}) {
  double w = compact ? 32 : 40, h = compact ? 26 : 40;
  BoxDecoration d;
  if (active) d.color = Color(0x2ED4A84B);
  if (border) d.border = {*border, 1.5};
  d.borderRadius = 8;
  std::vector<V> layers{positionedFill(decoratedBox(d, center(icon(iconName, compact ? 17 : 20, active ? kBarLight : kBarGold))))};
  if (badgeDot) {
    BoxDecoration dot;
    dot.circle = true;
    dot.color = Color(0xFFD4A0FF);
    // NAN leaves an edge unset: the dot hangs from the top and right edges with a fixed size of 8
    // x 8. It is pushed after the icon's layer so that it lies on top.
    layers.push_back(positioned({NAN, compact ? 2.0 : 5.0, compact ? 3.0 : 5.0, NAN, 8, 8}, decoratedBox(dot)));
  }
  auto target = make<TapTarget>(sizedBox(w, h, stack(layers, {Alignment::topLeft(), StackFit::expand})),
                                GameSfx::withClick(std::move(onTap)));
  return keyed(key, tooltip(L10n::render(tooltipText), target));
}

V topBarDivider(bool compact) { return sizedBox(1, compact ? 16 : 22, coloredBox(Color(0xB36B5340))); }

V groupBox(V child) {
  BoxDecoration d;
  d.color = Color(0xD91F1814);
  d.border = {kBarLine, 1};
  d.borderRadius = 8;
  return decoratedBox(d, child);
}

// The pending friend requests are read while building, so the dot changes only when the bar is
// built again; gameTopBarLook carries the same fact.
V navCluster(const GameTopBarActions& a, bool compact) {
  return groupBox(row(
      {topIconButton("Inventory (I)", "inventory", a.onInventory, compact, "top-bar-inventory"), topBarDivider(compact),
       topIconButton("Spellbook (P)", "open-book", a.onSpellbook, compact, "top-bar-spellbook"), topBarDivider(compact),
       topIconButton("Shop (K)", "storefront", a.onShop, compact, "top-bar-shop"), topBarDivider(compact),
       topIconButton("Players (O)", "group", a.onPlayers, compact, "top-bar-players", false,
                     friendSocialService().hasPendingIncoming())},
      {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
}

V rightActions(const GameTopBarActions& a, bool compact, bool touch) {
  auto& settings = gameUiSettings();
  auto& chat = chatState();
  // The chat button is lit while the chat shows. Its dot needs an unread private message and a
  // hidden chat, so the two marks never appear together.
  std::vector<V> buttons{
      topIconButton("Chat (Enter)", "chat-bubble", a.onChat, compact, "top-bar-chat", chat.shown(),
                 chat.hasUnreadPrivate && !chat.shown()),
      topBarDivider(compact),
      topIconButton("PvP preference (applies when you join multiplayer)", settings.pvpEnabled ? "shield" : "moon",
                 [] { playerTogglePvpEnabled(gameUiSettings()); }, compact, "top-bar-pvp", false, false,
                 settings.pvpEnabled ? std::optional<Color>(Color(0xFFC45C5C)) : std::nullopt),
      topIconButton("Settings", "settings", a.onSettings, compact, "top-bar-settings")};
  // Hiding is offered in the touch scheme alone. The way back is the arrow at the end of the
  // collapsed strip, which must stay there or a hidden bar could not be reopened from the bar
  // itself.
  if (touch)
    buttons.push_back(topIconButton("Hide top bar", "arrow-up", [] { gameUiSettings().setTopBarCollapsed(true); },
                                 compact, "top-bar-hide"));
  // The ping indicator is put in either way, but the gap after it only while connected, so that
  // solo play has no stray 6 pixels beside the buttons.
  std::vector<V> items{simPingIndicator()};
  if (simSession().isConnected()) items.push_back(sizedBox(6, 0));
  items.push_back(groupBox(row(buttons, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})));
  return row(items, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
}

struct BarSnapshot {
  LocalCharacterView c;
  int64_t level = 1;
};

// Taken once per build and copied into the layout closures, which run later. The width decision
// and the badge drawn from it therefore see the same class name and level.
BarSnapshot snapshot() {
  BarSnapshot s;
  s.c = barCharacter();
  s.level = playerProgress().level();
  return s;
}

BoxDecoration badgeBox() {
  BoxDecoration d;
  d.color = Color(0xFF342A22);
  d.border = {Color(0xFFA8885C), 1};
  d.borderRadius = 8;
  return d;
}

BoxDecoration skillGlowBox() {
  BoxDecoration glow;
  glow.borderRadius = 8;
  glow.shadows = {BoxShadow{Color(0xAAD4A84B), {}, 8, 1}};
  return glow;
}

// Without points to spend the child is returned unwrapped, so the glow leaves no empty decoration
// behind. Zero and negative counts are treated alike.
V skillGlow(int64_t points, V child) {
  if (points <= 0) return child;
  return decoratedBox(skillGlowBox(), child);
}

// An empty onTap gives a badge that only shows its tooltip, without a tap target or click sound.
// The glow goes around the tap target, so it does not enlarge the area that reacts.
V levelBadge(const BarSnapshot& s, std::function<void()> onTap, bool expand) {
  TextOptions name;
  name.style = badgeNameStyle();
  name.maxLines = 2;
  name.overflow = TextOverflow::ellipsis;
  name.align = TextAlign::center;
  ContainerOptions o;
  o.decoration = badgeBox();
  o.padding = EdgeInsets::symmetric(10, 5);
  auto body = container(o, column({make<GameUiText>(s.c.className, true, name.style),
                                   sizedBox(0, 2),
                                   text(std::to_string(s.level), barStyle(11, 600, kBarGold))},
                                  {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}));
  // NAN leaves the height to the badge's content; only the width is stretched.
  if (expand) body = sizedBox(kInfinity, NAN, body);
  return keyed("top-bar-character-badge",
               tooltip(L10n::render(characterTooltip(s.c.unspentSkillPoints)),
                       skillGlow(s.c.unspentSkillPoints, onTap ? make<TapTarget>(body, GameSfx::withClick(onTap)) : body)));
}

V compactBadge(const BarSnapshot& s, std::function<void()> onTap) {
  TextOptions name;
  name.style = badgeNameStyle();
  name.maxLines = 1;
  name.overflow = TextOverflow::ellipsis;
  ContainerOptions o;
  o.decoration = badgeBox();
  o.padding = EdgeInsets::symmetric(8, 0);
  o.height = 26;
  // Only the name is flexible. When the badge reaches its limit of 150 pixels the name is cut with
  // an ellipsis, and the level beside it stays whole.
  auto body = container(o, row({flexible(text(L10n::render(s.c.className), name)), sizedBox(6, 0),
                                text(std::to_string(s.level), barStyle(11, 600, kBarGold))},
                               {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  return keyed("top-bar-character-badge-compact",
               tooltip(L10n::render(characterTooltip(s.c.unspentSkillPoints)),
                       skillGlow(s.c.unspentSkillPoints,
                                 make<TapTarget>(constrainedBox(Constraints{0, 150, 0, kInfinity}, body),
                                                 GameSfx::withClick(onTap)))));
}

// The health bar with the overheal shield's strip above it; the strip, too,
// follows the vitals in its own boundary (empty without a shield).
V healthWithShield(VitalSize size, double stripAbove) {
  // Picks just the shield and the maximum health, so ordinary damage or spent mana does not
  // rebuild the strip.
  auto strip = selectBuilder<std::pair<int64_t, int64_t>>(
      &equipmentStateManager().vitalsNotifier,
      [] {
        auto v = healthValues();
        return std::pair<int64_t, int64_t>(v.bonus, v.maximum);
      },
      [](BuildContext&, const std::pair<int64_t, int64_t>& v) -> V { return overhealShieldStrip(v.first, v.second); });
  // The strip is 4 high and hangs above the stack's top edge, so it takes no room in the layout
  // and the bar does not jump when a shield appears. With stripAbove at 5 it spans -5 to -1 and
  // leaves a pixel free above the bar; at 3 it spans -3 to 1 and overlaps the bar's first pixel.
  return stack({vitalBar(size, kHealth, healthValues, "top-bar-health"),
                positioned({0, -stripAbove, 0, NAN, NAN, 4}, repaintBoundary(strip))},
               {Alignment::topLeft(), StackFit::loose});
}

V vitalsColumn() {
  return column({healthWithShield(VitalSize::full, 5), sizedBox(0, 4),
                 vitalBar(VitalSize::full, kMana, manaValues, "top-bar-mana")},
                {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

BoxDecoration barDecoration() {
  BoxDecoration d;
  d.color = Color(0xEB120E0B);
  d.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                {Color(0xF22A211B), Color(0xEB120E0B)});
  return d;
}

// The line below the content belongs to the frame's height. The compact bar thus comes to 26 + 2 +
// 2 + 1 = 31 pixels, and the height measured for the full form includes the line too.
V barFrame(V content, EdgeInsets insets) {
  return decoratedBox(barDecoration(),
                      column({padding(insets, content), sizedBox(kInfinity, 1, coloredBox(Color(0xD96B5340)))},
                             {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
}

}  // namespace

// Gathers what the buttons, the badge and the choice of form depend on. Health, mana and shield
// are left out because their bars follow the vitals themselves; adding them would make this value
// differ with every hit. The language is part of it since the tooltips and the class name are
// rendered while building.
GameTopBarLook gameTopBarLook() {
  auto& settings = gameUiSettings();
  auto& chat = chatState();
  const auto c = barCharacter();
  GameTopBarLook l;
  l.className = c.className;
  l.language = L10n::languageCode();
  l.unspentSkillPoints = c.unspentSkillPoints;
  l.level = playerProgress().level();
  l.chatShown = chat.shown();
  l.unreadPrivate = chat.hasUnreadPrivate;
  l.friendRequestsPending = friendSocialService().hasPendingIncoming();
  l.connected = simSession().isConnected();
  l.pvpEnabled = settings.pvpEnabled;
  l.touch = settings.scheme == ControlScheme::mobile;
  l.collapsed = settings.topBarCollapsedNow();
  l.compact = settings.compactTopBarFor();
  return l;
}

// Reads the reach from the very boxes that are drawn, the glow of unspent points and both vital
// tracks, and takes the widest.
double gameTopBarPaintReach() {
  return std::max({skillGlowBox().shadowReach(), vitalTrackBox(kHealth).shadowReach(),
                   vitalTrackBox(kMana).shadowReach()});
}

BadgeTextMeasure badgeTextMeasure() {
  return [](const std::string& text, bool nameStyle, double width) -> std::pair<int, double> {
    // The styles must match those of levelBadge, and the name is measured after translation, or
    // the row decision would be made for a text other than the one drawn. Only the name may wrap;
    // the level is kept on one line.
    engine::gfx::TextStyle style = nameStyle ? badgeNameStyle() : barStyle(11, 600, kBarGold);
    if (!pinnedTextFonts().empty()) style.fontFamilies = pinnedTextFonts();
    engine::gfx::ParagraphStyle para;
    para.softWrap = nameStyle;
    engine::gfx::TextLayout layout(L10n::render(text), style, para);
    layout.layout(width);
    // A text that would need 140 pixels unwrapped is reported as 100 wide when given 100, with the
    // line count telling that it wrapped.
    return {layout.lineCount(), std::min(layout.maxIntrinsicWidth(), width)};
  };
}

V GameTopBar::build(BuildContext& c) const {
  // This has to be written before compactTopBarFor is asked further down, which would otherwise
  // answer from the previous build. The full form's height is passed beside the shown one, so the
  // question can still be about the full bar while the compact one is on screen. Both heights
  // start at 0 until a measurement arrives.
  auto& settings = gameUiSettings();
  // Whether the docked right pane keeps room for its spells under the full
  // bar: the compact form follows it while the player chose no form.
  settings.spellsFitRightPane = rightPaneHasRoomForSpells(ValueScope<GameScreenLayout>::maybeOf(c),
                                                          gameTopBarFullHeight().value(), gameTopBarHeight().value());
  auto s = snapshot();
  bool touch = settings.scheme == ControlScheme::mobile;
  bool connected = simSession().isConnected();
  bool portrait = ScreenMetrics::of(c).isPortrait();
  const GameTopBarActions a = topBarActions(doors);

  // Tested before the compact form, so a collapsed bar wins over it. The strip is 18 pixels high
  // and has neither badge nor shield strip, just the two slim bars and the arrow that opens the
  // bar again.
  if (settings.topBarCollapsedNow()) {
    auto strip = row({expanded(vitalBar(VitalSize::slim, kHealth, healthValues, "top-bar-health")),
                      sizedBox(4, 0),
                      expanded(vitalBar(VitalSize::slim, kMana, manaValues, "top-bar-mana")),
                      keyed("top-bar-show", tooltip(L10n::render("Show top bar"),
                                                    make<TapTarget>(sizedBox(36, 18, center(icon("arrow-down", 14, kBarGold))),
                                                                    GameSfx::withClick([] { gameUiSettings().setTopBarCollapsed(false); }))))},
                     {MainAxisAlignment::start, CrossAxisAlignment::center});
    return keyed("game-top-bar", coloredBox(Color(0x99120E0B), sizedBox(kInfinity, 18, padding(EdgeInsets::only(6), strip))));
  }

  if (settings.compactTopBarFor()) {
    return keyed("game-top-bar", layoutBuilder([=](BuildContext&, const Constraints& k) -> V {
      std::vector<V> items{navCluster(a, true), sizedBox(6, 0)};
      // This layout builder sits outside the frame, so the frame's side insets of 6 each are still
      // part of the width: 800 offered means 788 for the row.
      if (gameTopBarCompactShowsCharacterBadge(touch, connected, k.maxWidth - 12)) {
        items.push_back(compactBadge(s, a.onCharacter));
        items.push_back(sizedBox(6, 0));
      }
      auto vitals = row({expanded(healthWithShield(VitalSize::compact, 3)), sizedBox(4, 0),
                         expanded(vitalBar(VitalSize::compact, kMana, manaValues, "top-bar-mana"))},
                        {MainAxisAlignment::start, CrossAxisAlignment::center});
      // The vitals open the character panel as the badge does, so the panel stays within reach of
      // a tap when the badge is left out for lack of width.
      items.push_back(expanded(keyed("top-bar-compact-vitals", make<TapTarget>(vitals, GameSfx::withClick(a.onCharacter)))));
      items.push_back(sizedBox(6, 0));
      items.push_back(rightActions(a, true, touch));
      return barFrame(sizedBox(kInfinity, 26, row(items, {MainAxisAlignment::start, CrossAxisAlignment::center})),
                      EdgeInsets::symmetric(6, 2));
    }));
  }

  V full;
  if (portrait) {
    full = layoutBuilder([=](BuildContext&, const Constraints& k) -> V {
      // Here the builder sits inside the frame's padding, so the width already lacks the insets
      // and nothing is taken off, unlike in the compact form. The decision measures the same class
      // name and level that the badge shows.
      bool third = gameTopBarPlacesCharacterOnThirdRow(s.c.className, touch, s.level, connected, k.maxWidth,
                                                        badgeTextMeasure());
      std::vector<V> rows{vitalsColumn(), sizedBox(0, 8)};
      // With enough width the badge fills the gap between the two button groups. Otherwise the
      // groups move to the row's ends and the badge gets a row of its own beneath them.
      if (!third) {
        rows.push_back(row({navCluster(a, false),
                            expanded(padding(EdgeInsets::symmetric(6, 0), levelBadge(s, a.onCharacter, true))),
                            rightActions(a, false, touch)},
                           {MainAxisAlignment::start, CrossAxisAlignment::center}));
      } else {
        rows.push_back(row({navCluster(a, false), rightActions(a, false, touch)},
                           {MainAxisAlignment::spaceBetween, CrossAxisAlignment::center}));
        rows.push_back(sizedBox(0, 8));
        rows.push_back(padding(EdgeInsets::symmetric(6, 0), levelBadge(s, a.onCharacter, true)));
      }
      return column(rows, {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
    });
  } else {
    // In landscape the badge sits above the vitals in the middle column, which takes whatever
    // width the button groups leave, so no measuring is needed.
    full = row({navCluster(a, false), sizedBox(10, 0),
                expanded(column({levelBadge(s, a.onCharacter, true), sizedBox(0, 4), vitalsColumn()},
                                {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})),
                sizedBox(10, 0), rightActions(a, false, touch)},
               {MainAxisAlignment::start, CrossAxisAlignment::center});
  }
  // Only this form is wrapped in a reporter for the full height. The collapsed and compact forms
  // return earlier and leave the last full height standing, which the right pane test of a later
  // build relies on.
  return keyed("game-top-bar", make<TopBarHeightReporter>(barFrame(full, EdgeInsets::only(8, 6, 8, 8)),
                                                          &gameTopBarFullHeight()));
}

// ---------------------------------------------------------------- height reporter

namespace {

// Measures its child once a frame is done and passes the height on. Both a build and a size change
// ask for a measurement, since a build may bring another notifier although the size stays the
// same.
class TopBarHeightReporterState : public ViewState<TopBarHeightReporter> {
 public:
  V build(BuildContext&) override {
    schedule();
    return make<SizeReporter>(view().child, [this](Size) { schedule(); });
  }

 private:
  void schedule() {
    // Several requests within a frame share one callback, which reads the size only when it runs
    // and so sees the latest.
    if (_scheduled) return;
    _scheduled = true;
    auto flag = mountedFlag();
    // The write waits until the frame is over because it can notify listeners that rebuild, which
    // must not happen in the midst of layout. The half pixel threshold in reportTopBarHeight then
    // ends the round of measuring and rebuilding.
    engine::Executor::current().addPostFrameCallback([this, flag](engine::Duration) {
      // The flag is held by the callback itself and comes before any use of a member: the state
      // may be gone by the time the callback runs.
      if (!flag || !*flag) return;
      // Cleared ahead of the returns below, so a measurement that finds no box does not block
      // later ones.
      _scheduled = false;
      auto* box = context().renderBox();
      // A box still waiting for layout has an outdated size. It is skipped, and the next build or
      // size report asks again.
      if (!box || box->needsLayout()) return;
      // Without a notifier of its own the reporter writes the height of the bar as shown.
      auto* holder = view().notifier ? view().notifier : &gameTopBarHeight();
      reportTopBarHeight(*holder, box->size().height);
    });
  }
  bool _scheduled = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> TopBarHeightReporter::createState() const {
  return std::make_unique<TopBarHeightReporterState>();
}

}  // namespace vorthune
