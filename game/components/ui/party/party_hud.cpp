/*
 * Draws the party list from two sources: the members come from partyState, their numbers from
 * socialIntentPorts. Changes to the party or the pin rebuild the list through subscriptions, while
 * the numbers are polled by a timer and compared through partyStatsDigest, so an unchanged party
 * costs no rebuild. The prompts are separate: each listens to one state object, shows nothing
 * while no request is pending and sends the answer back to that same object. All three share
 * teleportPromptCard.
 */
#include "components/ui/party/party_hud.h"

#include <algorithm>
#include <utility>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/spells/friend_heal_pin.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/party/party_states.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "utils/compact_number.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kPartyText{0xFFEDE3D0};
constexpr Color kPartyDim{0xFFB8A88E};
constexpr Color kPartyGold{0xFFD4A84B};

// The rows and the digest both read through here, so the digest covers the same numbers that are
// drawn.
PartyMemberStats partyStatsFor(const std::string& actorId) { return socialIntentPorts().memberStats(actorId); }

V partyIconButton(const std::string& tooltipText, const std::string& icon, std::function<void()> action,
                  const std::string& key, std::optional<Color> colour = std::nullopt) {
  ButtonOptions o;
  o.kind = ButtonKind::icon;
  o.icon = icon;
  o.iconSize = 14;
  o.minHeight = 22;
  o.foreground = colour.value_or(kPartyDim);
  o.color = colour.value_or(kPartyDim);
  o.tooltip = L10n::render(tooltipText);
  o.onPressed = GameSfx::withClick(std::move(action));
  return keyed(key, button(std::move(o)));
}

// One member's two lines: name and buttons above; level, bars and hit points below. The player's
// own row is brighter and bolder and has neither a pin nor a teleport button.
V partyMemberRow(const PartyMemberView& m, const PartyState& party, bool canPin) {
  const bool self = socialIntentPorts().isLocal(m.actorId);
  const PartyMemberStats s = partyStatsFor(m.actorId);
  const bool leader = party.leaderActorId && *party.leaderActorId == m.actorId;
  TextOptions nameOpts;
  nameOpts.maxLines = 1;
  nameOpts.overflow = TextOverflow::ellipsis;
  nameOpts.style = gameTextStyle(12, self ? 700 : 500, self ? kPartyText : kPartyDim);
  std::vector<V> top{expanded(text((leader ? "\u2605 " : "") + m.name, nameOpts))};
  if (canPin && !self) {
    const bool pinned = friendHealPin().pinnedActorId() == m.actorId;
    // The handlers copy the actor id instead of keeping `m`: they run long after this build, when
    // the member list may have changed.
    top.push_back(partyIconButton(pinned ? FriendHealPin::kUnpinLabel : FriendHealPin::kPinLabel,
                                  pinned ? "favorite" : "heart", [id = m.actorId] { friendHealPin().toggle(id); },
                                  "party-pin-" + m.actorId, pinned ? std::optional<Color>(Color(0xFFE07A8A))
                                                                   : std::nullopt));
  }
  if (!self)
    top.push_back(partyIconButton("Teleport to party member", "location-target",
                                  [id = m.actorId] { partyState().teleportTo(id); }, "party-teleport-" + m.actorId));
  // A maximum of 0 counts as 1, which keeps the bar's division below valid. With a maximum of 100,
  // 130 hit points draw as 100 and -5 as 0, so the bar's fraction stays within 0 to 1.
  const int64_t max = std::max<int64_t>(1, s.maxHitPoints);
  const int64_t hp = std::clamp<int64_t>(s.hitPoints, 0, max);
  // Takes the raw numbers because it applies the same clamp itself.
  const PartyHealthTone tone = partyHealthTone(s.hitPoints, s.maxHitPoints);
  auto label = make<FirstFitText>(resourceLabelCandidates(hp, max, s.shield), gameTextStyle(10, 500, kPartyText));
  return keyed("party-member-" + m.actorId,
               column({row(top, {MainAxisAlignment::start, CrossAxisAlignment::center}),
                       row({gameUiText(L10n::trf("Lv {level}", {{"level", std::to_string(s.level)}}), false,
                                       gameTextStyle(10, 500, kPartyDim)),
                            sizedBox(6, 0),
                            // The shield's strip over the health bar (none without a shield).
                            expanded(column({keyed("party-shield-" + m.actorId, overhealShieldStrip(s.shield, max, 3)),
                                             sizedBox(0, s.shield > 0 ? 1 : 0),
                                             keyed("party-health-" + m.actorId,
                                                   progressBar(double(hp) / double(max), 6, partyHealthColor(tone)))},
                                            {MainAxisAlignment::center, CrossAxisAlignment::stretch,
                                             MainAxisSize::min})),
                            sizedBox(6, 0), sizedBox(64, 14, label)},
                           {MainAxisAlignment::start, CrossAxisAlignment::center})},
                      {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
}

class PartyHudView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Holds whether the list is minimized and the digest of the last numbers drawn. Both live in the
// state, not the view, so they survive rebuilds.
class PartyHudViewState : public ViewState<PartyHudView> {
 public:
  void initState() override {
    // The digest leaves out names and the leader, so a change to those is redrawn through this
    // subscription, not by the timer.
    _party = Subscription(&partyState(), [this] {
      if (mounted()) setState();
    });
    // The pin isn't in the digest either; without this the heart would keep its old look after a
    // toggle.
    _pin = Subscription(&friendHealPin(), [this] {
      if (mounted()) setState();
    });
    // The numbers are pulled from the ports, so they are checked five times a second;
    // onRefreshTick decides whether a rebuild is needed.
    _refresh = engine::Executor::current().addPeriodicTimer(engine::milliseconds(200), [this] { onRefreshTick(); });
    // The hero's own row changes with the top bar's numbers, in the same
    // frame, not up to a refresh later.
    _vitals = Subscription(&equipmentStateManager().vitalsNotifier, [this] { onRefreshTick(); });
  }
  // The timer and the subscriptions all capture `this`, so they are cancelled before the state
  // goes away.
  void dispose() override {
    _refresh.cancel();
    _vitals.cancel();
    _party.cancel();
    _pin.cancel();
  }
  // Gives one of three results: nothing without a party, a small chip with the member count when
  // minimized, or the full list.
  V build(BuildContext&) override {
    const PartyState& party = partyState();
    if (!party.hasParty()) return emptyBox();
    const std::string count = std::to_string(party.members.size());
    auto leave = [] { partyState().leave(); };
    if (_collapsed) {
      V chip = keyed("party-chip", tapTarget(hudFramedBox(Color(0xE0161210), kPartyGold, 8, EdgeInsets::symmetric(8, 4),
                                                          row({icon("group", 14, kPartyGold), sizedBox(4, 0),
                                                               gameUiText(count, false, gameTextStyle(12, 700, kPartyText))},
                                                              {MainAxisAlignment::start, CrossAxisAlignment::center,
                                                               MainAxisSize::min})),
                                             GameSfx::withClick([this] {
                                               setState([&] {
                                                 _collapsed = false;
                                                 // The old digest describes rows drawn before the
                                                 // list was minimized, so it is dropped; the build
                                                 // that follows stores a new one.
                                                 _signature.reset();
                                               });
                                             })));
      return keyed("party-hud", row({chip, partyIconButton("Leave party", "logout", leave, "party-leave")},
                                    {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
    }
    const bool canPin = socialIntentPorts().canPinFriendHeal();
    std::vector<V> rows{row({expanded(gameUiText("PARTY", true, gameTextStyle(11, 800, kPartyGold))),
                             partyIconButton("Leave party", "logout", leave, "party-leave"),
                             partyIconButton("Minimize party list", "expand-less",
                                             [this] { setState([&] { _collapsed = true; }); }, "party-minimize")},
                            {MainAxisAlignment::start, CrossAxisAlignment::center})};
    for (const PartyMemberView& m : party.members) {
      rows.push_back(sizedBox(0, 4));
      rows.push_back(partyMemberRow(m, party, canPin));
    }
    // Records what was just drawn, so the next tick rebuilds only if a number has changed since
    // this build. Without it, the first tick after each rebuild could compare with older numbers
    // and rebuild for nothing.
    _signature = partyStatsDigest();
    return keyed("party-hud",
                 hudFramedBox(Color(0xE0161210), Color(0xFF6B5340), 8, EdgeInsets::all(8),
                              column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                       MainAxisSize::min}),
                              210));
  }

 private:
  // Shared by the timer and the vitals subscription. The minimized chip shows no hit points, so
  // the digest isn't even taken then.
  void onRefreshTick() {
    if (!mounted() || _collapsed || !partyState().hasParty()) return;
    const uint64_t now = partyStatsDigest();
    if (_signature && *_signature == now) return;
    // Stored before the rebuild, so a second call with the same numbers stops at the comparison
    // above.
    _signature = now;
    setState();
  }

  bool _collapsed = false;
  // Empty until the full list is first built, and again after the chip is expanded; an empty value
  // counts as changed.
  std::optional<uint64_t> _signature;
  Subscription _party, _pin, _vitals;
  engine::Timer _refresh;
};

std::unique_ptr<ViewStateBase> PartyHudView::createState() const { return std::make_unique<PartyHudViewState>(); }

}  // namespace

// With a maximum of 100, 25 hit points give 100 <= 100 and are low, while 26 give 104 and are
// healthy. With a maximum of 3, 1 hit point gives 4 and is healthy. Zero is tested first, as it
// would otherwise pass as low.
PartyHealthTone partyHealthTone(int64_t hitPoints, int64_t maxHitPoints) {
  const int64_t max = std::max<int64_t>(1, maxHitPoints);
  const int64_t hp = std::clamp<int64_t>(hitPoints, 0, max);
  if (hp == 0) return PartyHealthTone::empty;
  // hp / max <= 1/4 without a division that rounds.
  return hp * 4 <= max ? PartyHealthTone::low : PartyHealthTone::healthy;
}

// The switch has no default, so compilers that check enum switches can point out a newly added
// tone. Healthy leaves the switch for the final return, which gives every path a colour.
Color partyHealthColor(PartyHealthTone tone) {
  switch (tone) {
    case PartyHealthTone::empty: return Color(0xFF6E6E6E);
    case PartyHealthTone::low: return Color(0xFFD64541);
    case PartyHealthTone::healthy: break;
  }
  return Color(0xFF4CAF50);
}

// An FNV-1a style hash: order counts, so two members swapping places normally changes it. Equal
// digests are taken as equal numbers, and an empty party gives the starting value.
uint64_t partyStatsDigest() {
  uint64_t h = 0xCBF29CE484222325ull;
  // Feeds a value as eight bytes, lowest first: 300 goes in as 0x2C, 0x01 and six zeros. The
  // shifts make the result independent of the machine's byte order.
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  };
  for (const PartyMemberView& m : partyState().members) {
    const PartyMemberStats s = partyStatsFor(m.actorId);
    // Read as unsigned char, so a byte above 127 in an id isn't widened as a negative number.
    for (unsigned char c : m.actorId) mix(c);
    mix(0x7C);  // between members, so "ab"+"c" differs from "a"+"bc"
    // Each number takes a fixed eight bytes, so level 1 with 23 hit points can't run together like
    // level 12 with 3. Negative values convert to unsigned by wrapping, which is well defined.
    for (int64_t v : {s.level, s.hitPoints, s.maxHitPoints, s.shield}) mix(uint64_t(v));
  }
  return h;
}

V partyHud() { return make<PartyHudView>(); }

// ---------------------------------------------------------------- prompts

V teleportPromptCard(const std::string& title, const std::string& message, const std::string& note,
                     const std::string& confirmLabel, std::function<void()> decline, std::function<void()> confirm,
                     const std::string& key) {
  // The title and the note are localised here. The message isn't, because the callers have already
  // translated it and put the names in.
  std::vector<V> rows{overlayText(title, 20, 800, kOverlayGold), sizedBox(0, 10),
                      overlayText(message, 15, 500, Color(0xFFEDE3D0), false)};
  // An empty note drops its gap too, so the card shows no blank line.
  if (!note.empty()) {
    rows.push_back(sizedBox(0, 6));
    rows.push_back(overlayText(note, 12, 500, kOverlayMuted));
  }
  rows.push_back(sizedBox(0, 14));
  // The button keys derive from the card's key: "party-invite-prompt" gives
  // "party-invite-prompt-decline" and "party-invite-prompt-confirm". Renaming a prompt's key
  // therefore renames its buttons.
  rows.push_back(row({keyed(key + "-decline", textButton(L10n::render("Decline"), GameSfx::withClick(std::move(decline)))),
                      sizedBox(12, 0),
                      keyed(key + "-confirm", filledButton(L10n::render(confirmLabel), GameSfx::withClick(std::move(confirm))))},
                     {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}));
  return keyed(key, overlayScrim(overlayPopupScroll(overlayCard(rows, key + "-card"), 400), 0.6));
}

// The builder runs again when partyState notifies, so the prompt appears and goes with
// pendingInvite; the buttons don't hide it themselves.
V partyInviteOverlay() {
  return listenableBuilder(&partyState(), [](BuildContext&) -> V {
    const auto& invite = partyState().pendingInvite;
    if (!invite) return emptyBox();
    // The party shares each kill's experience among the members near it,
    // with a bonus for every extra member: never an even split.
    return teleportPromptCard("Party invite", L10n::trf("{name} invited you to their party.", {{"name", invite->fromName}}),
                              "Nearby members on the same floor share kill XP, +15% per extra member.", "Accept",
                              [] { partyState().declineInvite(); }, [] { partyState().acceptInvite(); },
                              "party-invite-prompt");
  });
}

// The handlers capture nothing and ask the state at the time of the tap, so no reference to the
// pending summon outlives the build.
V activitySummonOverlay() {
  return listenableBuilder(&activitySummonState(), [](BuildContext&) -> V {
    const auto& s = activitySummonState().pending();
    if (!s) return emptyBox();
    return teleportPromptCard(s->activityTitle,
                              L10n::trf("{name} started {activity}. Teleport to join them?",
                                        {{"name", s->fromName}, {"activity", s->activityTitle}}),
                              "Joining does not start your own activity cooldown.", "Teleport",
                              [] { activitySummonState().decline(); }, [] { activitySummonState().accept(); },
                              "activity-summon-prompt");
  });
}

// Passes an empty note, so this card has just the title, the question and the buttons.
V friendTeleportOverlay() {
  return listenableBuilder(&friendTeleportState(), [](BuildContext&) -> V {
    const auto& r = friendTeleportState().pending();
    if (!r) return emptyBox();
    return teleportPromptCard("Teleport request",
                              L10n::trf("{name} wants to teleport to you. Let them come?", {{"name", r->requesterName}}), "",
                              "Accept", [] { friendTeleportState().decline(); }, [] { friendTeleportState().accept(); },
                              "friend-teleport-prompt");
  });
}

}  // namespace vorthune
