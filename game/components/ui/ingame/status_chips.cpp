/*
 * Turns the HUD status readout into the small chips for buffs, ammunition, ring wear, effects,
 * tasks and combat or fight status. Plain functions first reduce the readout to entries and
 * labels, and the element builders then draw them. Each HUD element wraps a digest and a builder
 * in StatusChipsTimed, which polls the digest on a timer and rebuilds when it moves. Digest and
 * builder read the readout separately, so whatever a builder draws from it must also go into its
 * digest, or the chip goes stale on screen.
 */
#include "components/ui/ingame/status_chips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/image_assets.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/controls/controls_views.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/creature_animation_preview.h"
#include "l10n/l10n.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scaled_box.h"
#include "platform/ui/text.h"
#include "sim/combat/combat_timers.h"

namespace vorthune {

using namespace engine::ui;

// Returns a reference, so the same call serves to install the presenter and to read it. It may be
// empty, and activeBuffIcon() tests for that before calling.
std::function<ActiveBuffPresentation(int64_t)>& activeBuffPresenter() {
  static const WorldStateSlot<std::function<ActiveBuffPresentation(int64_t)>> slot;
  return slot.get();
}

// ---------------------------------------------------------------- the rules

std::vector<ActiveBuffHudEntry> activeBuffHudEntries(bool denyDeathActive, bool magicShieldActive,
                                                     double immunitySeconds) {
  std::vector<ActiveBuffHudEntry> out;
  if (magicShieldActive) out.push_back({ActiveBuffHudKind::magicShield, std::nullopt});
  // The active buff hides the immunity time that may run beside it, so denyDeath appears at most
  // once in the list. activeBuffIcon() relies on this, as it makes its key from the kind alone.
  if (denyDeathActive)
    out.push_back({ActiveBuffHudKind::denyDeath, std::nullopt});
  else if (immunitySeconds > 0)
    out.push_back({ActiveBuffHudKind::denyDeath, immunitySeconds});
  return out;
}

// Rounds up, so a running timer does not read "0s": 0.1 gives "1s", 2.0 gives "2s" and 2.01 gives
// "3s".
std::string hudSecondsLabel(double seconds) { return std::to_string(int64_t(std::ceil(seconds))) + "s"; }

std::string activeBuffTooltip(const std::string& name, std::optional<double> seconds) {
  if (!seconds) return name;
  return name + " (" + std::to_string(int64_t(std::ceil(*seconds))) + "s)";
}

// Minutes are cut, not rounded, and there is no hour step: 59 gives "59s", 119 gives "1m" and 3600
// gives "60m".
std::string formatRingWear(int64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + "s";
  return std::to_string(seconds / 60) + "m";
}

AmmoHudRow ammoHudRow(const HudStatusReadout& r) {
  AmmoHudRow row;
  row.ammoChip = r.ammoCount > 0;
  row.ammoCount = r.ammoCount;
  // Rings that do not wear are skipped, so a label's position is not its ring's position.
  // ringIndex grows in step with ringLabels and keeps the place in r.rings: an unworn first ring
  // and a second with 90.4 s left give labels {"1m"} and indices {1}.
  for (size_t i = 0; i < r.rings.size(); ++i) {
    const auto& ring = r.rings[i];
    if (!(ring.wearDurationSeconds > 0)) continue;
    // Without a remaining time the ring counts as unused and shows its full duration. A last
    // fraction such as 0.2 rounds up to 1 and keeps its label; at 0 the ring drops out.
    double remaining = ring.wearRemainingSeconds ? std::ceil(*ring.wearRemainingSeconds) : ring.wearDurationSeconds;
    if (!(remaining > 0)) continue;
    row.ringLabels.push_back(formatRingWear(int64_t(remaining)));
    row.ringIndex.push_back(i);
  }
  return row;
}

double combatStatusChipProgress(double seconds, bool targeted) {
  // While targeted the sweep stays full, whatever the seconds say.
  return targeted ? 1.0 : CombatStatusAuthority::cooldownProgress(seconds);
}

std::string combatStatusTooltip(double seconds, bool targeted) {
  return "Combat status — " + CombatStatusAuthority::logoutRejectedMessage(targeted, seconds);
}

std::string fightStatusClock(double seconds) { return statusChipsClock(seconds); }

std::string fightStatusTooltip(double seconds) {
  return "Fight status — cannot warp, change zones, or log out (" + fightStatusClock(seconds) + ")";
}

std::string stalkFocusHudLabel(double bonus, bool stalking, double linger) {
  // The bonus is a fraction. It is rounded because a plain cast would cut 0.29 * 100, which is
  // slightly under 29 in floating point, to 28. The linger time is added only once stalking has
  // ended: 0.15 with 2.3 s left reads "+15% 3s".
  std::string out = "+" + std::to_string(int64_t(std::round(bonus * 100))) + "%";
  if (!stalking && linger > 0) out += " " + hudSecondsLabel(linger);
  return out;
}

namespace {

struct StatusChipsRiteLook {
  const char* rite;
  const char* glyph;
  uint32_t rgb;
};
// Looked up by rite name in crowdControlChips(). Colours are RGB without alpha, which
// crowdControlHud() adds when drawing.
constexpr StatusChipsRiteLook kStatusChipsRites[] = {
    {"tempering", "hammer", 0xFFAB91}, {"block", "shield", 0xB0BEC5},     {"vengeance", "redo", 0xEF9A9A},
    {"voidMark", "target", 0xB39DDB},  {"kindle", "flame", 0xFFB74D},     {"frostbite", "sparkle", 0x81D4FA},
    {"shockwave", "water", 0xBCAAA4},  {"thunderclap", "cloud", 0xFFF176}, {"ward", "moon", 0x80CBC4},
    {"drought", "water", 0xE6B980},    {"wither", "heart", 0xCE93D8},
};

const char* statusChipsPassiveGlyph(UniquePassiveCooldown p) {
  // There is no default case, so a compiler can warn when an enumerator is added without a glyph;
  // the return after the switch covers values outside the list.
  switch (p) {
    case UniquePassiveCooldown::rebirth: return "flame";
    case UniquePassiveCooldown::lastStand: return "medical";
    case UniquePassiveCooldown::staticCharge: return "bolt";
    case UniquePassiveCooldown::spellMirror: return "sync";
    case UniquePassiveCooldown::bulwark: return "shield";
    case UniquePassiveCooldown::manaRebound: return "water";
  }
  return "timer";
}

std::string statusChipsCeil(double s) { return std::to_string(int64_t(std::ceil(s))); }

}  // namespace

// The order of the pushes is the order on screen. Ids become element keys in crowdControlHud(), so
// each must be unique within the list and stay the same while its effect lasts.
std::vector<HudEffectChip> crowdControlChips(const HudStatusReadout& r) {
  std::vector<HudEffectChip> out;
  // Read on every 100 ms tick: one allocation for the list, not one per chip.
  out.reserve(10 + r.rites.size() + r.passiveCooldowns.size());
  // Adds a chip only while its time is above zero. Six chips come from here; stalk, stalkFocus,
  // momentum and finalTrap bring the fixed ones to the ten reserved above.
  auto timed = [&](double s, const char* glyph, uint32_t rgb, const char* id) {
    if (s > 0) out.push_back({glyph, rgb, hudSecondsLabel(s), std::nullopt, id});
  };
  timed(r.stunProtectionSeconds, "shield", 0x80DEEA, "stunProtection");
  // A freeze runs on the stun timer, so it shows the same bolt.
  timed(r.stunSeconds, "bolt", 0xFFD54F, "stun");
  timed(r.slowSeconds, "hourglass", 0x81D4FA, "slow");
  timed(r.snareSeconds, "link", 0xA5D6A7, "snare");
  timed(r.shadowStepBoostSeconds, "lightning", 0xFFB74D, "shadowStep");
  timed(r.nightDashSeconds, "visibility", 0xCE93D8, "nightDash");
  // Stalking has no countdown in the readout, so it shows a fixed sign instead of seconds.
  if (r.stalkActive) out.push_back({"person", 0x80CBC4, "∞", std::nullopt, "stalk"});
  if (r.stalkFocusBonus > 0)
    out.push_back({"upgrade", 0xFF8A65,
                   stalkFocusHudLabel(r.stalkFocusBonus, r.stalkActive, r.stalkFocusLingerSeconds), std::nullopt,
                   "stalkFocus"});
  if (r.momentumStacks >= 1 && r.momentumSeconds > 0) {
    // This value is already in percent, unlike the stalk focus bonus, so it is rounded without
    // multiplying by 100.
    const std::string pct = std::to_string(int64_t(std::round(r.momentumPercent)));
    out.push_back({"route", 0xFFD180, momentumHudLabel(r.momentumStacks, r.momentumPercent),
                   "Momentum: " + std::to_string(r.momentumStacks) + "/10 stacks, +" + pct +
                       "% damage on the same target (" + statusChipsCeil(r.momentumSeconds) + "s)",
                   "momentum"});
  }
  // Tests the flag and not the charges, so an active trap without charges still shows "0/20".
  if (r.finalTrapActive) {
    const std::string charges = std::to_string(r.finalTrapCharges) + "/20";
    out.push_back({"target", 0xB0BEC5, charges,
                   "Final Trap: " + charges + " charges on your most charged target (" +
                       statusChipsCeil(r.finalTrapSeconds) + "s)",
                   "finalTrap"});
  }
  for (const auto& rite : r.rites) {
    // A rite missing from the table still gets a chip, as a white star.
    const char* glyph = "star";
    uint32_t rgb = 0xFFFFFF;
    for (const auto& look : kStatusChipsRites)
      if (rite.rite == look.rite) {
        glyph = look.glyph;
        rgb = look.rgb;
      }
    out.push_back({glyph, rgb, rite.chip, rite.tooltip, "rite:" + rite.rite});
  }
  for (const auto& p : r.passiveCooldowns) {
    // Taken once, so that the chip and its tooltip show the same time.
    const std::string clock = p.clock();
    out.push_back({statusChipsPassiveGlyph(p.passive), 0x9E9E9E, clock,
                   std::string(unique_passive_cooldown::label(p.passive)) + " on cooldown: " +
                       std::string(unique_passive_cooldown::hint(p.passive)) + " again in " + clock,
                   "passive:" + std::string(unique_passive_cooldown::key(p.passive))});
  }
  return out;
}

// ---------------------------------------------------------------- the elements

std::optional<engine::gfx::Image> ammoFallbackIcon() {
  // The path has to start with kRoot and one separator, because that many characters are cut below
  // without checking what they are.
  const std::string_view path = kAmmoFallbackIconPath;
  try {
    // The image cache is keyed by the path under the images folder.
    return ImageAssets::loadImage(std::string(path.substr(ImageAssets::kRoot.size() + 1)));
  } catch (const std::exception&) {
    return std::nullopt;  // a bundle without the picture keeps the glyph
  }
}

namespace {

constexpr Color kStatusChipsLight{0xFFF2E6D0};

TextStyle statusChipsStyle(double size, int weight, Color c) { return gameTextStyle(size, weight, c); }

// The icon font's glyphs lie in the private use area: three bytes each.
std::string glyphText(uint32_t cp) {
  // This is the three-byte UTF-8 form, right for code points from U+0800 to U+FFFF. U+E900, for
  // example, becomes EE A4 80.
  return {char(0xE0 | ((cp >> 12) & 0x0F)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
}

// A chip or a group centred on a line at least `height` tall.
V onLine(V child, double height) {
  // The box of zero width takes no room but gives the row its minimum height, so chips of
  // different heights share one centre line inside a wrap.
  return row({sizedBox(0, height), std::move(child)},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
}

BoxDecoration statusChipsBox(Color border, double fillOpacity) {
  BoxDecoration d;
  d.color = Color(0xFF342A22).withOpacity(fillOpacity);
  d.border = {border, 1};
  d.borderRadius = 4;
  d.shadows = {BoxShadow{Color(0x87000000), {0, 1}, 4, 0}};
  return d;
}

// What a chip shows, folded into one number: its timer rebuilds it only when
// that number moves, so a HUD with nothing counting down builds, lays out and
// paints nothing between changes.
class StatusChipsDigest {
 public:
  // Each step mixes into the running value, so the order of the add() calls counts. Multiplying
  // carries changes only towards the high bits; the shift brings them back down to the low ones.
  StatusChipsDigest& add(uint64_t v) {
    _h = (_h ^ v) * 0x100000001B3ull;
    _h ^= _h >> 29;
    return *this;
  }
  StatusChipsDigest& add(int64_t v) { return add(uint64_t(v)); }
  // A raw char pointer would choose this overload over the std::string one, and every non-null
  // text would then count as the same value. Pass text as std::string.
  StatusChipsDigest& add(bool v) { return add(uint64_t(v ? 0x9E37 : 0x51)); }
  // Takes the exact bits, so the smallest change moves the digest. Where only whole seconds are
  // shown, round first, as activeBuffHud() does.
  StatusChipsDigest& add(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return add(bits);
  }
  StatusChipsDigest& add(const std::string& v) {
    // The length goes in first, so that "ab" followed by "c" differs from "a" followed by "bc".
    add(uint64_t(v.size()));
    for (unsigned char ch : v) _h = (_h ^ ch) * 0x100000001B3ull;
    return *this;
  }
  uint64_t value() const { return _h; }

 private:
  uint64_t _h = 0xCBF29CE484222325ull;
};

// Rebuilds its builder whenever one of the listenables says, and on a timer
// when what it shows (`digest`) changed since the last build.
class StatusChipsTimed : public StatefulView {
 public:
  // An empty digest makes every tick rebuild. The listenables are plain pointers that the view
  // does not own, so they must outlive it.
  StatusChipsTimed(int ms, std::function<uint64_t()> d, std::function<V()> b, std::vector<Listenable*> also = {})
      : intervalMs(ms), digest(std::move(d)), builder(std::move(b)), alsoOn(std::move(also)) {}
  int intervalMs;
  std::function<uint64_t()> digest;
  std::function<V()> builder;
  std::vector<Listenable*> alsoOn;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class StatusChipsTimedState : public ViewState<StatusChipsTimed> {
 public:
  void initState() override {
    // The interval and the listenables are read only here, at setup; the digest is asked again on
    // each tick.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(view().intervalMs), [this] {
      if (!mounted()) return;
      if (view().digest && view().digest() == _built) return;
      setState();
    });
    // These skip the digest test and rebuild at once, without waiting for the next tick.
    for (auto* l : view().alsoOn) _subs.emplace_back(l, [this] {
        if (mounted()) setState();
      });
  }
  void dispose() override {
    // The timer and the subscriptions call back into this state, so both must end with it.
    _timer.cancel();
    _subs.clear();
  }
  V build(BuildContext&) override {
    // Taken on every build, whichever trigger caused it, so the next tick compares with what is on
    // screen and does not build the same content twice.
    if (view().digest) _built = view().digest();
    return view().builder();
  }

 private:
  engine::Timer _timer;
  std::vector<Subscription> _subs;
  uint64_t _built = 0;
};

std::unique_ptr<ViewStateBase> StatusChipsTimed::createState() const {
  return std::make_unique<StatusChipsTimedState>();
}

V statusChipsImage(const std::optional<engine::gfx::Image>& img, double side, const std::string& fallbackGlyph,
                   Color glyphColour) {
  if (img) return sizedBox(side, side, image(*img, side, side));
  // The glyph is centred in a square of the same side as the picture, so the layout does not shift
  // between the two.
  return sizedBox(side, side, center(icon(fallbackGlyph, side * 0.8, glyphColour)));
}

V activeBuffIcon(const ActiveBuffHudEntry& e) {
  const int64_t spell = e.kind == ActiveBuffHudKind::magicShield ? 9031 : 9038;
  ActiveBuffPresentation look;
  if (activeBuffPresenter()) look = activeBuffPresenter()(spell);
  // Covers both a missing presenter and one that returned no name, so the tooltip has a name
  // either way.
  if (look.name.empty()) look.name = e.kind == ActiveBuffHudKind::magicShield ? "Magic Shield" : "Deny Death";
  const Color border = e.kind == ActiveBuffHudKind::magicShield ? Color(0xFF6EA0E8) : Color(0xFFC48AE0);
  std::vector<V> layers{positionedFill(clipRRect(
      3, padding(EdgeInsets::all(2), statusChipsImage(look.sprite, 28,
                                                       e.kind == ActiveBuffHudKind::magicShield ? "shield" : "skull",
                                                       border))))};
  // Only the immunity after Deny Death carries seconds; an active buff shows its picture without a
  // number.
  if (e.seconds) {
    TextStyle s = statusChipsStyle(9, 700, kStatusChipsLight);
    s.shadows = std::vector<engine::gfx::TextShadow>{{Color(0xEE000000), {0, 0}, 3}};
    layers.push_back(positioned({0, NAN, 0, 1, NAN, NAN}, center(text(hudSecondsLabel(*e.seconds), s))));
  }
  auto box = decoratedBox(statusChipsBox(border, 0.94),
                          sizedBox(32, 32, stack(layers, {Alignment::topLeft(), StackFit::expand})));
  const std::string key = e.kind == ActiveBuffHudKind::magicShield ? "buff-magic-shield" : "buff-deny-death";
  return keyed(key, tooltip(L10n::render(activeBuffTooltip(look.name, e.seconds)), box));
}

V statusChipsSweepBox(Color border, const std::string& glyph, double progress, const std::string& key,
                      const std::string& tip) {
  std::vector<V> layers{positionedFill(center(opacity(0.35, icon(glyph, 13, Color(0xFFEDE3D0)))))};
  // The sweep lies over the faded glyph and ignores the pointer, so it does not get in the way of
  // the tooltip around the box. With no progress the layer is left out.
  if (progress > 0) layers.push_back(positionedFill(ignorePointer(cooldownSweep(progress, 4))));
  auto box = decoratedBox(statusChipsBox(border, 0.94),
                          sizedBox(22, 22, clipRRect(3, stack(layers, {Alignment::topLeft(), StackFit::expand}))));
  return keyed(key, tooltip(L10n::render(tip), box));
}

}  // namespace

V hudStatusChip(V iconView, const std::string& label) {
  TextStyle style = statusChipsStyle(10, 500, Color(0xFFD8CDB8));
  style.height = 1.0;
  style.shadows = std::vector<engine::gfx::TextShadow>{{Color(0xAA000000), {0, 0}, 2}};
  // A blank box of the icon's size keeps the label in place when there is no picture.
  if (!iconView) iconView = sizedBox(10, 10);
  return row({std::move(iconView), sizedBox(3, 0), text(L10n::render(label), style)},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
}

V hudStatusChip(const std::optional<engine::gfx::Image>& picture, const std::string& label) {
  return hudStatusChip(picture ? sizedBox(10, 10, image(*picture, 10, 10)) : nullptr, label);
}

V hudStatusIcon(const std::string& glyph, Color colour) {
  // The glyph as text, so that it takes the shadow that keeps it legible
  // over a bright floor.
  const engine::ui::IconData data = engine::ui::iconNamed(glyph);
  TextStyle style;
  style.fontFamilies = {data.family};
  style.fontSize = 16;
  style.height = 1;
  style.color = colour;
  style.shadows = std::vector<engine::gfx::TextShadow>{{Color(0xCC000000), {0, 0}, 3}};
  TextOptions one;
  one.style = style;
  one.softWrap = false;
  return sizedBox(16, 16, center(text(glyphText(data.codepoint), one)));
}

V hudStatusGroup(std::vector<V> chips, double spacing, bool trailingGap) {
  // Returns before the padding, so an empty group leaves no gap in the row.
  if (chips.empty()) return emptyBox();
  // Each chip centred on the line's height (the coloured icon's 16).
  std::vector<V> line;
  line.reserve(chips.size());
  for (V& chip : chips) line.push_back(onLine(std::move(chip), 16));
  WrapOptions o;
  o.spacing = spacing;
  o.runSpacing = 4;
  o.alignment = WrapAlignment::end;
  V group = wrap(std::move(line), o);
  return trailingGap ? padding(EdgeInsets::only(0, 0, 8), std::move(group)) : group;
}

V hudStatusRow(std::vector<V> children, V trailing, double scale) {
  // The groups centred on the tallest of them (a buff icon's 32).
  std::vector<V> line;
  line.reserve(children.size());
  for (V& child : children) line.push_back(onLine(std::move(child), 32));
  WrapOptions o;
  o.runSpacing = 4;
  o.alignment = WrapAlignment::end;
  // Only the groups are scaled; the trailing element keeps its own size. Being flexible, the
  // groups wrap onto a second line when room is short, and leave the trailing element its width.
  std::vector<V> parts{flexible(hudScaledBox(scale, wrap(std::move(line), o)))};
  if (trailing) parts.push_back(std::move(trailing));
  return row(std::move(parts), {MainAxisAlignment::end, CrossAxisAlignment::start, MainAxisSize::min});
}

V activeBuffHud(bool trailingGap) {
  auto digest = []() -> uint64_t {
    auto r = readHudStatus();
    if (!r) return 0;
    StatusChipsDigest d;
    for (const auto& e : activeBuffHudEntries(r->denyDeathActive, r->magicShieldActive, r->denyDeathImmunitySeconds))
      d.add(int64_t(e.kind)).add(e.seconds ? std::ceil(*e.seconds) : -1.0);
    return d.value();
  };
  return make<StatusChipsTimed>(100, digest, [trailingGap]() -> V {
    auto r = readHudStatus();
    if (!r) return emptyBox();
    auto entries = activeBuffHudEntries(r->denyDeathActive, r->magicShieldActive, r->denyDeathImmunitySeconds);
    if (entries.empty()) return emptyBox();
    std::vector<V> icons;
    for (const auto& e : entries) icons.push_back(activeBuffIcon(e));
    return hudStatusGroup(std::move(icons), 6, trailingGap);
  });
}

V ammoHud() {
  auto digest = []() -> uint64_t {
    auto r = readHudStatus();
    if (!r) return 0;
    AmmoHudRow row_ = ammoHudRow(*r);
    StatusChipsDigest d;
    // The picture's id is part of the digest, so an icon that arrives or changes later also causes
    // a rebuild; 0 stands for no picture.
    d.add(row_.ammoChip).add(row_.ammoCount).add(r->ammoIcon ? r->ammoIcon->uniqueId() : uint64_t(0));
    for (size_t i = 0; i < row_.ringLabels.size(); ++i) {
      const auto& ring = r->rings[row_.ringIndex[i]];
      d.add(uint64_t(row_.ringIndex[i])).add(row_.ringLabels[i]).add(ring.icon ? ring.icon->uniqueId() : uint64_t(0));
    }
    return d.value();
  };
  // Each shot's word of the gear redraws the count at once: the last arrow
  // must not stay on the chip beside "Out of arrows". The clock is for the
  // rings' wear.
  std::vector<Listenable*> gear{&equipmentStateManager().inventoryNotifier};
  auto chips = []() -> V {
    auto r = readHudStatus();
    if (!r) return emptyBox();
    // The underscore in the name matters: a variable called row would hide the row() builder used
    // below.
    AmmoHudRow row_ = ammoHudRow(*r);
    if (row_.empty()) return emptyBox();
    std::vector<V> items;
    if (row_.ammoChip) {
      TextStyle caption = statusChipsStyle(7, 600, Color(0xFF8A7A66));
      caption.letterSpacing = 0.8;
      // One line: a narrow card (the docked Status card) must not break the word.
      TextOptions captionLine;
      captionLine.style = caption;
      captionLine.maxLines = 1;
      captionLine.softWrap = false;
      BoxDecoration d = statusChipsBox(Color(0xCC6B5340), 0.92);
      d.shadows = {BoxShadow{Color(0x87000000), {0, 2}, 5, 0}};
      ContainerOptions o;
      o.decoration = d;
      o.height = 28;
      o.padding = EdgeInsets::symmetric(7, 0);
      items.push_back(keyed(
          "ammo-chip",
          container(o, row({statusChipsImage(r->ammoIcon ? r->ammoIcon : ammoFallbackIcon(), 20, "target",
                                             Color(0xFFEDE3D0)),
                            sizedBox(5, 0),
                            column({text(L10n::render("ARROWS"), captionLine), sizedBox(0, 2),
                                    text(std::to_string(row_.ammoCount), statusChipsStyle(12, 600, Color(0xFFEDE3D0)))},
                                   {MainAxisAlignment::center, CrossAxisAlignment::start, MainAxisSize::min})},
                           {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}))));
    }
    for (size_t i = 0; i < row_.ringLabels.size(); ++i) {
      if (row_.ammoChip) items.push_back(sizedBox(8, 0));
      const auto& ring = r->rings[row_.ringIndex[i]];
      // Keyed by the ring's place in the readout, so a ring keeps its key when another one stops
      // showing.
      items.push_back(
          keyed("ring-wear-" + std::to_string(row_.ringIndex[i]), hudStatusChip(ring.icon, row_.ringLabels[i])));
    }
    return row(items, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
  };
  return make<StatusChipsTimed>(1000, digest, chips, gear);
}

V combatStatusHud(bool topGap) {
  auto digest = []() -> uint64_t {
    auto r = readHudStatus();
    // Returns 0 while the chip is hidden, so idle ticks rebuild nothing. Being targeted is enough
    // to show it, even with no seconds left. The builder must keep the same condition.
    if (!r || !(r->combatStatusTargeted || r->combatStatusSeconds > 0)) return 0;
    // The seconds go in unrounded, so the sweep moves on every tick where they changed, not once a
    // second.
    return StatusChipsDigest().add(r->combatStatusTargeted).add(r->combatStatusSeconds).value();
  };
  return make<StatusChipsTimed>(100, digest, [topGap]() -> V {
    auto r = readHudStatus();
    if (!r || !(r->combatStatusTargeted || r->combatStatusSeconds > 0)) return emptyBox();
    auto chip = statusChipsSweepBox(Color(0xFFD7A15A), "target",
                                    combatStatusChipProgress(r->combatStatusSeconds, r->combatStatusTargeted),
                                    "combat-status-chip",
                                    combatStatusTooltip(r->combatStatusSeconds, r->combatStatusTargeted));
    // The gap is added only around a visible chip, so a hidden one takes no space.
    return topGap ? padding(EdgeInsets::only(0, 3), chip) : chip;
  });
}

V fightStatusHud() {
  auto digest = []() -> uint64_t {
    auto r = readHudStatus();
    if (!r || !(r->fightStatusSeconds > 0)) return 0;
    return StatusChipsDigest().add(r->fightStatusSeconds).value();
  };
  return make<StatusChipsTimed>(100, digest, []() -> V {
    auto r = readHudStatus();
    if (!r || !(r->fightStatusSeconds > 0)) return emptyBox();
    // The sweep and the clock in the tooltip come from the same reading.
    return statusChipsSweepBox(Color(0xFFC45A4A), "sword", FightStatusAuthority::cooldownProgress(r->fightStatusSeconds),
                               "fight-status-chip", fightStatusTooltip(r->fightStatusSeconds));
  });
}

V crowdControlHud(bool trailingGap) {
  auto digest = []() -> uint64_t {
    auto r = readHudStatus();
    if (!r) return 0;
    StatusChipsDigest d;
    for (const auto& c : crowdControlChips(*r)) {
      d.add(c.glyph).add(uint64_t(c.rgb)).add(c.label).add(c.id).add(bool(c.tooltip));
      // The tooltip can change while the label does not: the momentum chip, for example, keeps its
      // seconds only there. Without this the tooltip's countdown would stand still.
      if (c.tooltip) d.add(*c.tooltip);
    }
    return d.value();
  };
  return make<StatusChipsTimed>(100, digest, [trailingGap]() -> V {
    auto r = readHudStatus();
    if (!r) return emptyBox();
    auto chips = crowdControlChips(*r);
    if (chips.empty()) return emptyBox();
    std::vector<V> views;
    for (const auto& c : chips) {
      // The OR sets full alpha on the chip's RGB value; without it the glyph would be fully
      // transparent.
      auto chip =
          keyed("effect-chip-" + c.id, hudStatusChip(hudStatusIcon(c.glyph, Color(0xFF000000 | c.rgb)), c.label));
      views.push_back(c.tooltip ? tooltip(L10n::render(*c.tooltip), chip) : chip);
    }
    return hudStatusGroup(std::move(views), 8, trailingGap);
  });
}

V taskProgressHud(bool trailingGap) {
  auto digest = []() -> uint64_t {
    auto r = readHudStatus();
    if (!r) return 0;
    StatusChipsDigest d;
    // All three values are drawn, so each one has to count. Their order also separates two tasks
    // that swap places.
    for (const quest_rules::QuestHudChip& c : r->questChips) d.add(c.label).add(c.progress).add(c.count);
    return d.value();
  };
  return make<StatusChipsTimed>(250, digest, [trailingGap]() -> V {
    auto r = readHudStatus();
    if (!r || r->questChips.empty()) return emptyBox();
    std::vector<V> views;
    for (size_t i = 0; i < r->questChips.size(); ++i) {
      const quest_rules::QuestHudChip& c = r->questChips[i];
      std::string name = c.label;
      // Makes the label readable for the tooltip: "dire_wolf" becomes "Dire wolf". The sprite
      // below is looked up by the unchanged label.
      std::replace(name.begin(), name.end(), '_', ' ');
      // The cast is needed because toupper() is undefined for negative values, which a plain char
      // can hold for bytes outside ASCII.
      if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
      const std::string count = std::to_string(c.progress) + "/" + std::to_string(c.count);
      views.push_back(tooltip(
          L10n::render(name),
          keyed("task-chip-" + std::to_string(i), hudStatusChip(CreatureAnimationPreview::hudSprite(c.label), count))));
    }
    return hudStatusGroup(std::move(views), 8, trailingGap);
  });
}

// Each group brings its own trailing gap, so the row needs no spacing of its own and a group with
// nothing to show leaves no hole.
std::vector<V> hudStatusRowChildren() { return {activeBuffHud(true), crowdControlHud(true), taskProgressHud(true)}; }

V warpStatusChips() {
  // The combat chip carries the space between the two, so that space goes away with it.
  return column({fightStatusHud(), combatStatusHud(true)},
                {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min});
}

}  // namespace vorthune
