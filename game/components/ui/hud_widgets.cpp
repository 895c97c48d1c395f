/*
 * Builds the small overlays drawn over the running game, plus a few framed and filled boxes that
 * other panels share. Most overlays wrap their content in `following`, which runs a function again
 * when a state object notifies; the function reads its state afresh and returns an empty box when
 * there is nothing to show. The hourly experience count is driven by a one-second timer instead,
 * which feeds the meter that the text then reads. State that belongs to one world is reached
 * through WorldStateSlot accessors, so call the accessor at each use rather than keeping what it
 * returned.
 */
#include "components/ui/hud_widgets.h"

#include "components/game/items/equipment_state_manager.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_text_style.h"

#include "components/game/progress_display.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/hud_chat_port.h"
#include "components/ui/shell_services.h"
#include "components/ui/welcome_background.h"
#include "components/ui/hud_widget_rules.h"
#include "l10n/l10n.h"
#include "sim/combat/heal_math.h"
#include "utils/compact_number.h"
#include "platform/runtime/frame_pacing.h"
#include "platform/ui/animation.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// The mark a docked pane leaves in scope.
struct DockedPaneMark {
  // The struct has no fields, so two marks compare equal whatever pane they came from; what counts
  // is whether one is in scope.
  bool operator==(const DockedPaneMark&) const = default;
};

// Wraps the child in two scopes, so that code below it asking for the screen's metrics gets the
// pane's. Size and padding are replaced in a copy; the other metrics carry over from the
// surrounding screen.
class DockedPaneContent final : public StatelessView {
 public:
  DockedPaneContent(Size paneSize, V child) : paneSize(paneSize), child(std::move(child)) {}
  Size paneSize;
  V child;
  V build(BuildContext& c) const override {
    ScreenMetrics pane = ScreenMetrics::of(c);
    pane.size = paneSize;
    pane.padding = EdgeInsets{};
    return make<ValueScope<ScreenMetrics>>(pane, make<ValueScope<DockedPaneMark>>(DockedPaneMark{}, child));
  }
};

}  // namespace

V dockedPanelContent(Size paneSize, V child) { return make<DockedPaneContent>(paneSize, std::move(child)); }

// The lookup yields null when no enclosing pane placed a mark, which is how content outside a pane
// gets false.
bool DockedPanel::of(BuildContext& c) { return ValueScope<DockedPaneMark>::maybeOf(c) != nullptr; }

namespace {

constexpr Color kHudLight{0xFFEDE3D0};
constexpr Color kHudGold{0xFFD4A84B};
constexpr Color kBannerViolet{0xFFC9A8FF};

TextStyle hudStyle(double size, int weight, Color color) { return gameTextStyle(size, weight, color); }

// Fills the left part of the space it is given: a share of 0.25 covers the left quarter at full
// height. The clamp makes 1.3 draw as a full bar instead of running past its track.
V widthShare(double share, V child) {
  auto f = make<FractionallySizedBox>(std::clamp(share, 0.0, 1.0), 1.0, std::move(child));
  f->alignment = Alignment::centerLeft();
  return f;
}

// Rebuilds whenever the listenable notifies, from a function.
V following(Listenable* l, std::function<V(BuildContext&)> b) { return listenableBuilder(l, std::move(b)); }

// Holds the builder that HudTickerState runs again after a sample. The builder takes no sample
// itself; it reads what the meter holds by then.
class HudTicker : public StatefulView {
 public:
  explicit HudTicker(std::function<V(BuildContext&)> b) : builder(std::move(b)) {}
  std::function<V(BuildContext&)> builder;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Samples once at set-up and then every second while mounted.
class HudTickerState : public ViewState<HudTicker> {
 public:
  void initState() override {
    // Sampling before the first build gives the meter its starting point at once instead of a
    // second later.
    sample();
    // The callback captures this object, so dispose has to cancel the timer. A tick that took no
    // sample asks for no rebuild.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(1000), [this] {
      if (sample() && mounted()) setState();
    });
  }
  void dispose() override { _timer.cancel(); }
  V build(BuildContext& c) override { return view().builder(c); }

 private:
  // Feeds the character's total experience to the meter and reports whether it did. The showing()
  // test has to come before the meter is used, because it is what proves that src.meter is not
  // null.
  static bool sample() {
    auto& src = expPerHourSource();
    const auto& ch = equipmentStateManager().hudCharacter();
    if (!src.showing() || !ch) return false;
    // Microseconds become seconds, so 2,500,000 is passed as 2.5. A monotonic clock does not jump
    // when the system time is changed, which would distort a rate.
    src.meter->sample(ch->experience, double(engine::FramePacing::monotonicMicros()) / 1e6);
    return true;
  }
  engine::Timer _timer;
};

std::unique_ptr<ViewStateBase> HudTicker::createState() const { return std::make_unique<HudTickerState>(); }

class PingDot : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Draws the dot in the colour of the current ping level and, while the pointer is over it, a label
// beside it. The hover flag lives here and not in the view, since simPingIndicator makes a new
// PingDot at each session change.
class PingDotState : public ViewState<PingDot> {
 public:
  V build(BuildContext&) override {
    auto& s = simSession();
    if (!s.isConnected()) return emptyBox();
    BoxDecoration dot;
    dot.circle = true;
    dot.color = pingDotColor(s.pingLevel());
    dot.border = {Color(0xCC000000), 1};
    dot.shadows = {BoxShadow{Color(0x99000000), {}, 3, 0}};
    std::vector<V> items;
    // The label is added before the dot, so it opens on the dot's left.
    if (_hovered) {
      BoxDecoration label;
      label.color = Color(0xF2342A22);
      label.border = {Color(0xFFA8885C), 1};
      label.borderRadius = 4;
      label.shadows = {BoxShadow{Color(0x99000000), {}, 4, 0}};
      ContainerOptions o;
      o.decoration = label;
      o.padding = EdgeInsets::symmetric(8, 4);
      items.push_back(container(o, gameUiText(pingLabel(s.frozen, s.lastPingMs), true, hudStyle(11, 600, kHudLight))));
      items.push_back(sizedBox(6, 0));
    }
    // The 22 by 22 box around the 10 px dot gives the pointer a larger target than the visible
    // mark.
    items.push_back(keyed("sim-ping-dot", sizedBox(22, 22, center(sizedBox(10, 10, decoratedBox(dot))))));
    MouseCallbacks m;
    m.onEnter = [this](Offset) { setState([this] { _hovered = true; }); };
    m.onExit = [this](Offset) { setState([this] { _hovered = false; }); };
    return mouseRegion(row(items, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}), m);
  }

 private:
  bool _hovered = false;
};

std::unique_ptr<ViewStateBase> PingDot::createState() const { return std::make_unique<PingDotState>(); }

}  // namespace

// Fill, frame and corner radius share one decoration, and `inner` is the space between it and the
// child. The social card passes a width of 420 or 560.
V hudFramedBox(Color fill, Color frame, double radius, EdgeInsets inner, V child, double width) {
  BoxDecoration d;
  d.color = fill;
  d.border = {frame, 1};
  d.borderRadius = radius;
  ContainerOptions o;
  o.decoration = d;
  o.padding = inner;
  o.width = width;
  return container(o, std::move(child));
}

V overhealShieldStrip(int64_t shield, int64_t maxHitPoints, double height) {
  const double share = heal_math::overhealShieldFraction(maxHitPoints, shield);
  // Written as a negated test so that a NaN share also ends here, not just zero or less.
  if (!(share > 0)) return emptyBox();
  BoxDecoration track;
  track.color = Color(0xFF2A2208);
  BoxDecoration gold;
  gold.color = Color(0xFFFFD21F);
  // The fill takes its share of the track from the left. The clip around both rounds them
  // together, so the fill needs no radius of its own.
  auto fill = make<FractionallySizedBox>(share, 1.0, decoratedBox(gold));
  fill->alignment = Alignment::centerLeft();
  return keyed("overheal-shield-strip",
               sizedBox(NAN, height,
                        clipRRect(2, decoratedBox(track, align(Alignment::centerLeft(),
                                                               keyed("overheal-shield-fill", fill))))));
}

namespace {
// The running world's: the chat is that world's.
std::vector<Listenable*> bannerSources() { return {&gameBannerState().changes(), &hudChatChanges()}; }
// Takes no arguments, so a slot can create one for a world; it looks up the banner and chat
// listenables while it is being constructed.
struct BannerSources : MergedListenable {
  BannerSources() : MergedListenable(bannerSources()) {}
};
}  // namespace

V gameBannerOverlay() {
  static const WorldStateSlot<BannerSources> sources;
  return following(&sources.get(), [](BuildContext&) -> V {
    const auto& message = gameBannerState().message();
    // A banner with empty text counts as no banner, so a private notice can take its place. The
    // accent and text colours follow the same flag, gold and light for a banner and violet for a
    // notice.
    bool banner = message && !message->empty();
    std::optional<std::string> shown = banner ? message : hudChatPrivateNotice();
    if (!shown || shown->empty()) return emptyBox();
    Color accent = banner ? Color(0xFFD4A84B) : kBannerViolet;
    // Remote texts are shown as they came: plain text, never markup.
    auto body = keyed("game-banner", hudFramedBox(Color(0xE0120E0B), accent, 8, EdgeInsets::symmetric(18, 10),
                                                  make<GameUiText>(*shown, true, hudStyle(15, 500, banner ? kHudLight : kBannerViolet))));
    return ignorePointer(align(Alignment::topCenter(), padding(EdgeInsets::only(0, 72), body)));
  });
}

// The 14 px container draws the track, and its 2 px padding leaves a dark rim around the gold
// fill. A fraction of 0.5 therefore fills half of the width inside that padding, not half of the
// outer bar.
V gameBootProgressBar(double fraction) {
  double f = std::clamp(fraction, 0.0, 1.0);
  BoxDecoration track;
  track.color = Color(0xB0000000);
  track.border = {Color(0x80A8885C), 1};
  track.borderRadius = 4;
  BoxDecoration fill;
  fill.color = Color(0xFFD4B43A);
  fill.borderRadius = 3;
  ContainerOptions o;
  o.decoration = track;
  o.padding = EdgeInsets::all(2);
  o.height = 14;
  auto bar = container(o, align(Alignment::centerLeft(),
                                widthShare(f, decoratedBox(fill))));
  return keyed("game-boot-progress", constrainedBox(Constraints{0, 320, 14, 14}, bar));
}

// Stacks three layers from the back: the welcome background, a shade that darkens toward the
// bottom, and the centred column. The stack absorbs the pointer, so presses do not reach the game
// while booting.
V gameBootOverlay() {
  return following(&gameBootState(), [](BuildContext&) -> V {
    auto& b = gameBootState();
    if (!b.active()) return emptyBox();
    BoxDecoration shade;
    shade.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                      {Color(0x8C000000), Color(0xC7000000), Color(0xEB000000)});
    std::vector<V> detailRow;
    // The detail is flexible and the percentage is not, so a long detail gives way and the number
    // at the end of the row stays readable.
    if (!b.detail().empty()) {
      detailRow.push_back(flexible(gameUiText(b.detail(), true, hudStyle(12, 500, kHudLight))));
      detailRow.push_back(sizedBox(10, 0));
    }
    detailRow.push_back(text(std::to_string(b.progress().percent()) + "%", hudStyle(12, 600, kHudGold)));
    TextOptions title;
    title.style = hudStyle(34, 700, kHudGold);
    title.style.letterSpacing = 4;
    title.softWrap = false;
    title.maxLines = 1;
    auto content = column(
        {text("VORTHUNE", title), sizedBox(0, 18), gameUiText(b.title(), true, hudStyle(15, 600, kHudLight)),
         sizedBox(0, 32), gameBootProgressBar(b.fraction()), sizedBox(0, 12),
         row(detailRow, {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min})},
        {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min});
    return keyed("game-boot-overlay",
                 absorbPointer(stack({positionedFill(make<WelcomeScreenBackground>()),
                                      positionedFill(decoratedBox(shade)),
                                      positionedFill(center(padding(EdgeInsets::symmetric(32, 12), content)))},
                                     {Alignment::topLeft(), StackFit::expand})));
  });
}

namespace {
// The running world's progress as a listenable: each world holds its own
// progress, so a bridge bound once to the first would leave the strip of
// every later hero on the first one's numbers.
struct PlayerProgressChanges : ChangeNotifier {
  // The pointer is kept so that the destructor unregisters from the same object, even if
  // playerProgress() answers for another world by then. That progress must outlive this bridge.
  PlayerProgressChanges() : _progress(&playerProgress()) {
    _listener = _progress->addListener([this] { notifyListeners(); });
  }
  ~PlayerProgressChanges() override { _progress->removeListener(_listener); }

 private:
  PlayerProgress* _progress;
  ProgressListeners::ListenerId _listener = 0;
};
}  // namespace

// Answers for the world running at the time of the call, so experienceBar asks again whenever it
// is built.
ChangeNotifier& playerProgressNotifier() {
  static const WorldStateSlot<PlayerProgressChanges> slot;
  return slot.get();
}

namespace {
constexpr double kExperienceStripHeight = 16, kExperienceTextSize = 11;
}  // namespace

V experienceBar() {
  return following(&playerProgressNotifier(), [](BuildContext& c) -> V {
    auto& p = playerProgress();
    auto r = experienceBarReadout(p.level(), p.experience());
    // The bottom inset is added below the strip but inside the dark box. With an inset of 34 the
    // box is 50 px high: the 16 px strip on top, then plain background down to the screen's edge.
    double safe = ScreenMetrics::of(c).padding.bottom;
    BoxDecoration gold;
    gold.color = Color(0xFFD4B43A);
    TextOptions t;
    // Readable at a glance: a 7 px text in a 6 px strip was cut at the
    // window's edge.
    t.style = hudStyle(kExperienceTextSize, 600, Color(0xFFF5EED8));
    t.maxLines = 1;
    t.overflow = TextOverflow::ellipsis;
    auto strip = sizedBox(kInfinity, kExperienceStripHeight,
                          stack({positionedFill(align(Alignment::centerLeft(),
                                                      widthShare(r.progress, decoratedBox(gold)))),
                                 positionedFill(padding(EdgeInsets::symmetric(8, 0),
                                                        align(Alignment::centerLeft(), text(r.text, t))))},
                                {Alignment::topLeft(), StackFit::expand}));
    return align(Alignment::bottomCenter(),
                 keyed("experience-bar", coloredBox(Color(0xE6120E0B), padding(EdgeInsets::only(0, 0, 0, safe), strip))));
  });
}

V simPingIndicator() {
  return following(&simSession().changes(), [](BuildContext&) -> V { return make<PingDot>(); });
}

// Both pointers are tested before the switch is read, so a source that was never filled in is
// simply not showing.
bool ExpPerHourSource::showing() const { return meter && record && record->showExpPerHour(); }

// A fresh source has two null pointers, so nothing is counted or drawn until a record and a meter
// are set on it.
ExpPerHourSource& expPerHourSource() {
  static const WorldStateSlot<ExpPerHourSource> slot;
  return slot.get();
}

// Draws the rate stored by the latest sample; HudTicker supplies both the samples and the
// rebuilds.
V expPerHourIndicator() {
  return make<HudTicker>([](BuildContext&) -> V {
    auto& src = expPerHourSource();
    if (!src.showing()) return emptyBox();
    TextStyle s = hudStyle(13, 700, kHudLight);
    // A blurred shadow all around and a hard one offset by a pixel keep the light text legible
    // over bright ground.
    s.shadows = std::vector<engine::gfx::TextShadow>{{Color(0xFF000000), {0, 0}, 3}, {Color(0xFF000000), {1, 1}, 0}};
    return ignorePointer(keyed("exp-per-hour-text", text(expPerHourText(src.meter->rate()), s)));
  });
}

// The notifier is held as a plain pointer by the builder, so it must outlive the view. A null one
// means there is nothing to follow.
V autosaveFailureNotice(ValueNotifier<std::optional<std::string>>* failure) {
  if (!failure) return emptyBox();
  return following(failure, [failure](BuildContext&) -> V {
    if (!failure->value()) return emptyBox();
    TextStyle s = hudStyle(12, 600, kHudLight);
    // The wording is fixed: the value counts by being present, and its own text is not drawn here.
    auto says = gameUiText(L10n::render("Autosave failed. Progress since the last save is not stored yet."), false, s);
    // The cap of 300 keeps a long translation from stretching the notice across the screen.
    auto line = row({icon("warning", 14, Color(0xFFE07A5F)), sizedBox(6, 0), maxWidth(300, says)},
                    FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min, 0});
    return ignorePointer(keyed("autosave-failed-notice",
                               hudFramedBox(Color(0xE0120E0B), Color(0xFFE07A5F), 6, EdgeInsets::symmetric(10, 6),
                                            line)));
  });
}

}  // namespace vorthune
