/*
 * Lays out the stats tab from one set of inputs: title, level and experience first, then the
 * reputation line, the chronicle and rebirth buttons, and a column of cards. The tab's own build
 * keeps no state; the free functions above it turn numbers into text, colours and chip lists. Two
 * child views hold timers instead: the reputation line redraws every second, and the rebirth
 * button waits for a second tap. Both ask the hero for what changes or acts, and both cancel their
 * timer when destroyed.
 */
#include "components/ui/character/character_stats_tab.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "audio/game_sfx.h"
#include "components/game/creatures/nameplate_badges.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/doll_tutorial/doll_spotlight.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_details_view.h"
#include "platform/runtime/executor.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/combat/combat_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/experience_rules.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;

// Gives one width per tile, with 3 columns from a width of 420 and 2 below it, and 8 between
// tiles. A last row that isn't full shares the whole width among its own tiles. For 5 tiles in 420
// the first three get (420 - 16) / 3, about 134.7, and the last two get (420 - 8) / 2 = 206. A
// count of zero or less gives an empty list.
std::vector<double> statTileWidths(int64_t count, double width) {
  std::vector<double> out;
  if (count <= 0) return out;
  const int64_t columns = width >= 420 ? 3 : 2;
  const int64_t rest = count % columns;
  out.reserve(size_t(count));
  for (int64_t i = 0; i < count; ++i) {
    const int64_t c = rest != 0 && i >= count - rest ? rest : columns;
    out.push_back((width - double(c - 1) * 8) / double(c));
  }
  return out;
}

// Whole numbers print without a decimal, others with one: 12 gives "12" and 12.5 gives "12.5". The
// test looks at the exact value, so 12.04 prints as "12.0".
std::string fmtPercent(double value) {
  if (value == std::floor(value)) return std::to_string(int64_t(value));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return buf;
}

// The cap of 75 belongs to the bonus path: 70 with a bonus of 10 gives 75. Without a bonus the
// value comes back unchanged.
double temperedPercent(double value, double bonus) { return bonus > 0 ? std::min(75.0, value + bonus) : value; }

// Shows the second figure when the two differ by at least 0.05, half of the last digit fmtPercent
// prints. 20 and 35 give "20% / 35%", while 20 and 20.04 give "20%".
std::string cooldownLine(double general, double offensive) {
  if (std::abs(offensive - general) >= 0.05) return fmtPercent(general) + "% / " + fmtPercent(offensive) + "%";
  return fmtPercent(general) + "%";
}

// The sign is chosen apart from the number, so the absolute value is formatted to avoid a second
// minus. Zero reads "+0%" and -12.5 reads "-12.5%".
std::string healingReceivedText(double percent) {
  return std::string(percent >= 0 ? "+" : "-") + fmtPercent(std::abs(percent)) + "%";
}

// Counts from the start of the current level. If the level starts at 100 and the next at 250, a
// total of 160 reads "60 / 150 XP to next": the second number is the length of the level, not what
// is left. A total below the level's start shows as 0.
std::string experienceTrackText(int64_t experience, int64_t level) {
  const int64_t start = CharacterProgress::experienceForLevel(level);
  const int64_t next = CharacterProgress::experienceForLevel(level + 1);
  return std::to_string(std::max<int64_t>(0, experience - start)) + " / " + std::to_string(next - start) +
         " XP to next";
}

// The cap depends on the rebirths already made, so the level needed is worked out anew for each
// face. Being armed changes the label just when the level has reached the cap; below it the label
// names the cap.
RebirthButtonFace RebirthButtonFace::of(int64_t level, int64_t rebirths, bool armed) {
  RebirthButtonFace f;
  f.cap = LevelCapRules::capFor(rebirths);
  f.ready = level >= f.cap;
  f.label = !f.ready ? "Rebirth at level " + std::to_string(f.cap) : armed ? "Tap again to be reborn" : "Be reborn";
  return f;
}

std::string reputationName(PlayerReputation r) {
  switch (r) {
    case PlayerReputation::peaceful: return "Peaceful";
    case PlayerReputation::neutral: return "Neutral";
    case PlayerReputation::hostile: return "Hostile";
  }
  // Reached by a value outside the listed cases, which then reads as peaceful; reputationColor
  // falls back to the peaceful colour in the same way.
  return "Peaceful";
}

uint32_t reputationColor(PlayerReputation r) {
  switch (r) {
    case PlayerReputation::peaceful: return 0xFFE8DCC0;
    case PlayerReputation::neutral: return 0xFFFFD54F;
    case PlayerReputation::hostile: return 0xFFFF8A80;
  }
  return 0xFFE8DCC0;
}

std::string chronicleButtonText(int64_t done, int64_t total) {
  return "Chronicle  ·  " + std::to_string(done) + " / " + std::to_string(total) + " chapters";
}

uint32_t elementColor(DamageElement element) {
  switch (element) {
    case DamageElement::physical: return 0xFFD32F45;
    case DamageElement::blood: return 0xFFFF1744;
    case DamageElement::fire: return 0xFFFF6A20;
    case DamageElement::ice: return 0xFF7AD8FF;
    case DamageElement::lightning: return 0xFFFFE066;
    case DamageElement::earth: return 0xFFA8D060;
    case DamageElement::death: return 0xFFB0006A;
  }
  // A value outside the listed cases gets the physical colour.
  return 0xFFD32F45;
}

namespace {

// Takes the first physical entry. Without one the tempering bonus still applies to 0, so a bonus
// of 10 shows 10. The Defense chip and the Resistances card both use this result and so show the
// same figure.
double physicalShown(const CharacterStatsInputs& in) {
  for (const auto& [e, v] : in.resistances)
    if (e == DamageElement::physical) return temperedPercent(v, in.temperingBonus);
  return temperedPercent(0, in.temperingBonus);
}

// The fixed list sets the order on screen, whatever order the inputs have, and leaves out
// physical, which has its own row. An element without an entry starts at 0 and can still appear
// through the tempering bonus; what remains at 0 or less is dropped. If an element is listed
// twice, the last entry counts.
std::vector<std::pair<DamageElement, double>> elementsShown(const CharacterStatsInputs& in) {
  std::vector<std::pair<DamageElement, double>> out;
  for (DamageElement e : {DamageElement::blood, DamageElement::fire, DamageElement::ice, DamageElement::lightning,
                          DamageElement::earth, DamageElement::death}) {
    double v = 0;
    for (const auto& [k, r] : in.resistances)
      if (k == e) v = r;
    v = temperedPercent(v, in.temperingBonus);
    if (v > 0) out.push_back({e, v});
  }
  return out;
}

TextStyle style(double size, int weight, uint32_t colour) {
  TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = Color(colour);
  return s;
}

std::string elementLabel(DamageElement e) {
  std::string s(damage_element::name(e));
  // The cast matters because toupper is undefined for negative values, which a plain char can
  // hold.
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

constexpr uint32_t kGold = 0xFFD4A84B;
constexpr uint32_t kMuted = 0xFFB8A88E;
constexpr uint32_t kText = 0xFFEDE3D0;

}  // namespace

// The order of the pushes is the order on screen. Labels must differ from each other, since the
// tab builds each chip's key from its label.
std::vector<StatChipLine> characterVitalsChips(const CharacterStatsInputs& in) {
  std::vector<StatChipLine> out;
  out.push_back({"Health", std::to_string(in.hitPoints) + "/" + std::to_string(in.maxHitPoints), "", true, false});
  out.push_back({"Mana", std::to_string(in.mana) + "/" + std::to_string(in.maxMana), "", true, false});
  out.push_back({"Level", std::to_string(in.level), "", false, true});
  // The chip shows the short form of the amount, and its tooltip carries the exact one.
  out.push_back({"Gold", formatCompactCurrency(in.gold), formatExactCurrency(in.gold) + " gold", false, true});
  out.push_back({"Damage", std::to_string(in.damage), "", false, true});
  out.push_back({"Armor", std::to_string(in.armor), "", false, false});
  const double physical = physicalShown(in);
  if (physical > 0) out.push_back({"Defense", fmtPercent(physical) + "%", "", false, false});
  out.push_back({"Attack Speed", "+" + fmtPercent(in.attackSpeedBonusPercent) + "%",
                 "Rage and equipped Attack Speed passives (they add up to +200%), capped at +300% together. The "
                 "Stalker passive and Endless Haste go beyond that cap, up to +600% in all",
                 false, false});
  out.push_back({"Cooldown Reduction", cooldownLine(in.cooldownGeneral, in.cooldownOffensive),
                 "Class passive and equipped Cooldown Reduction passives (they add up to 50%), at most 80% in all. "
                 "With Endless Alacrity the second figure is for offensive spells",
                 true, false});
  // Either source alone brings up the chip. Both sources go into both formulas, because the share
  // returned to monsters and the share returned to players are worked out separately.
  if (in.thornsItemPercent > 0 || in.thornsTreePercent > 0) {
    const double pve = ThornsMath::pvePercent(in.thornsTreePercent, in.thornsItemPercent);
    const double pvp = ThornsMath::pvpPercent(in.thornsTreePercent, in.thornsItemPercent);
    out.push_back({"Thorns", ThornsMath::label(pve, pvp),
                   "Damage taken reflected at the attacker: class passive and equipped Thorns passives. Up to 100% "
                   "against monsters and 45% against players. Thorns never kill a player",
                   true, false});
  }
  // These four chips need the sheet; without it the list ends with the chips above.
  if (in.sheet) {
    const auto& s = *in.sheet;
    out.push_back({"Life Steal", fmtPercent(s.lifeStealPercent) + "%",
                   "Damage dealt restored as HP: class passive, rites, items and weapon shards (capped at 50%)", false,
                   false});
    out.push_back({"Mana Leech", fmtPercent(s.manaLeechPercent) + "%",
                   "Damage dealt restored as mana: class passive, rites, items, Leech Sigils and weapon shards (capped "
                   "at 50%)",
                   false, false});
    out.push_back({"Healing Received", healingReceivedText(s.healingReceivedPercent),
                   "Bonus to every heal and to mana leech: Mending rites, items and earth weapon shards. Pacts lower it",
                   false, false});
    out.push_back({"Stun Resistance", fmtPercent(s.stunResistancePercent) + "%",
                   "How much shorter stuns and confusion last on you: class passive, then items, rites and skill tree "
                   "nodes (those cap at 75%)",
                   true, false});
  }
  return out;
}

V CharacterStatsTab::build(BuildContext&) const {
  const CharacterStatsInputs& in = inputs;
  std::vector<V> col;
  // The class title block.
  col.push_back(keyed("character-class-title", text(in.className, style(34, 700, kGold))));
  col.push_back(sizedBox(0, 6));
  col.push_back(keyed("character-level", text("Level " + std::to_string(in.level), style(16, 400, kMuted))));
  if (in.rebirths > 0) {
    col.push_back(sizedBox(0, 4));
    col.push_back(
        keyed("character-rebirths", text(ReincarnationRules::countLine(in.rebirths), style(14, 600, 0xFFFF9A3C))));
  }
  col.push_back(sizedBox(0, 10));
  col.push_back(row({expanded(text("Experience", style(13, 600, kText))),
                     keyed("character-xp", text(experienceTrackText(in.experience, in.level), style(13, 700, kGold)))},
                    {MainAxisAlignment::start, CrossAxisAlignment::center}));
  col.push_back(sizedBox(0, 6));
  col.push_back(progressBar(CharacterProgress::levelProgress(in.experience, in.level), 10, Color(kGold)));
  col.push_back(sizedBox(0, 10));
  // The reputation line is a view of its own, so its redraw every second stays within it and
  // doesn't rebuild the whole tab. It gets the two times instead of a finished status, because the
  // status changes as time passes.
  col.push_back(make<LiveReputationLine>(in.lastPlayerAttackAt, in.lastPlayerKillAt, hero));
  col.push_back(sizedBox(0, 10));
  {
    ButtonOptions o;
    o.kind = ButtonKind::outlined;
    o.icon = "book";
    o.iconSize = 16;
    // Border and book in the chronicle's orange.
    o.color = Color(0xFFFF9A3C);
    o.textStyle = style(13, 600, kText);
    // The tap handler captures a copy of hero and not this, so it doesn't depend on the view
    // object that built it.
    col.push_back(center(
        keyed("character-chronicle", outlinedButton(chronicleButtonText(in.chronicleDone, in.chronicleTotal),
                                                    GameSfx::withClick([h = hero] { h->openChronicle(); }), o))));
  }
  col.push_back(sizedBox(0, 8));
  col.push_back(center(make<RebirthButton>(in.level, in.rebirths, hero)));
  col.push_back(sizedBox(0, 8));

  bool first = true;
  // Puts a gap of 12 before each card except the first. Cards can be missing, so the gap can't be
  // tied to a particular one; a new card should be added through this helper to keep the spacing
  // right.
  auto section = [&](V card) {
    if (!first) col.push_back(sizedBox(0, 12));
    first = false;
    col.push_back(std::move(card));
  };
  if (!in.passives.empty()) {
    std::vector<V> rows;
    for (const std::string& line : in.passives) {
      if (!rows.empty()) rows.push_back(sizedBox(0, 6));
      TextStyle s = style(12, 400, kText);
      s.height = 1.35;
      rows.push_back(hudFramedBox(Color(0xFF1A1410), Color(0xFF4A3A2C), 4, EdgeInsets::all(8),
                                  row({text("✦", style(12, 400, kGold)), sizedBox(8, 0), expanded(text(line, s))},
                                      {MainAxisAlignment::start, CrossAxisAlignment::start})));
    }
    section(keyed("character-passives",
                  inventory_ui::inventorySectionCard(
                      "Class passives",
                      column(rows, {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}))));
  }
  if (in.offense) {
    V card = characterOffenseCard(*in.offense);
    // The spotlight wraps the card inside the key, so the card is found under the same key with or
    // without the tutorial.
    section(keyed("character-offense", in.offense->tutorialAnchor ? dollTutorialSpotlight(card) : card));
  }
  {
    std::vector<V> chips;
    for (const StatChipLine& c : characterVitalsChips(in)) {
      V chip = inventory_ui::statChipView("character-stat-" + c.label, c.label, c.value, c.accent, c.wide ? 168 : 120);
      // A chip without help text stays bare instead of getting an empty tooltip.
      chips.push_back(c.tooltip.empty() ? chip : tooltip(c.tooltip, chip));
    }
    WrapOptions o;
    o.spacing = 8;
    o.runSpacing = 8;
    section(keyed("character-vitals", inventory_ui::inventorySectionCard("Vitals", wrap(std::move(chips), o))));
  }
  const double physical = physicalShown(in);
  const auto elements = elementsShown(in);
  // With no physical value and no element to show, the whole card is left out.
  if (physical > 0 || !elements.empty()) {
    std::vector<V> rows;
    if (physical > 0)
      rows.push_back(keyed("character-resist-physical",
                           row({sizedBox(10, 10, decoratedBox(BoxDecoration{Color(elementColor(DamageElement::physical))},
                                                             emptyBox())),
                                sizedBox(8, 0), expanded(text("Physical (best weapon)", style(13, 600, kText))),
                                text(fmtPercent(physical) + "%", style(13, 700, kText))},
                               {MainAxisAlignment::start, CrossAxisAlignment::center})));
    if (physical > 0 && !elements.empty()) rows.push_back(sizedBox(0, 8));
    if (!elements.empty()) {
      // The tiles share the width the card gives them.
      rows.push_back(layoutBuilder([elements](BuildContext&, const Constraints& box) -> V {
        const auto widths = statTileWidths(int64_t(elements.size()), box.maxWidth);
        std::vector<V> tiles;
        for (size_t i = 0; i < elements.size(); ++i) {
          const auto [e, v] = elements[i];
          const Color c(elementColor(e));
          tiles.push_back(keyed("character-resist-" + std::string(damage_element::name(e)),
                                sizedBox(widths[i], NAN,
                                         hudFramedBox(Color(0xFF201812), c.withOpacity(0.6), 6, EdgeInsets::all(6),
                                                      row({sizedBox(8, 8, decoratedBox(BoxDecoration{c}, emptyBox())),
                                                           sizedBox(6, 0),
                                                           expanded(gameUiText(elementLabel(e), true,
                                                                               style(12, 600, kText))),
                                                           text(fmtPercent(v) + "%", style(13, 700, kText))},
                                                          {MainAxisAlignment::start, CrossAxisAlignment::center})))));
        }
        WrapOptions o;
        // Must equal the gap of 8 that statTileWidths subtracts. A larger spacing would make a
        // full row too wide and push its last tile onto the next line.
        o.spacing = 8;
        o.runSpacing = 8;
        return wrap(std::move(tiles), o);
      }));
    }
    // The note in the card is fixed text, not computed: 0.300 per level over 250 levels makes 75,
    // the same cap temperedPercent uses. A change to that cap has to be repeated in the note.
    section(keyed("character-resistances",
                  inventory_ui::inventorySectionCard(
                      "Resistances",
                      column(rows, {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}),
                      text("+0.300%/lvl - cap 75% @ lvl 250", style(11, 600, kMuted)))));
  }
  return keyed("character-stats",
               scrollView(padding(EdgeInsets::only(14, 4, 14, 14),
                                  column(col, {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                               MainAxisSize::min}))));
}

namespace {

// Keeps the reputation text moving with the clock. The timer changes no data; its empty setState
// makes build work out the status and the countdown again from the stored times.
class LiveReputationLineState : public ViewState<LiveReputationLine> {
 public:
  void initState() override {
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(1000), [this] { setState([] {}); });
  }
  // The timer's callback captures this, so it must not outlive the state.
  ~LiveReputationLineState() override { _timer.cancel(); }
  V build(BuildContext&) override {
    // The time is read once, so the status and the countdown describe the same moment.
    const codec::WireTime now = view().hero->now();
    const PlayerReputation r = ReputationTiming::statusAt(view().lastAttack, view().lastKill, now);
    const double left = ReputationTiming::secondsUntilHigherRank(view().lastAttack, view().lastKill, now);
    return column({row({expanded(text("Reputation", style(13, 600, kText))),
                        keyed("character-reputation", text(reputationName(r), style(15, 700, reputationColor(r))))},
                       {MainAxisAlignment::start, CrossAxisAlignment::center}),
                   sizedBox(0, 4),
                   keyed("character-reputation-next",
                         text(ReputationNameplate::untilHigherRankText(left, r), style(13, 400, kMuted)))},
                  {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  }

 private:
  engine::Timer _timer;
};

// Guards the rebirth with two taps. The running timer is itself the armed state, so there is no
// separate flag that could disagree with it.
class RebirthButtonState : public ViewState<RebirthButton> {
 public:
  ~RebirthButtonState() override { _timer.cancel(); }

  V build(BuildContext&) override {
    const bool armed = _timer.isActive();
    const RebirthButtonFace f = RebirthButtonFace::of(view().level, view().rebirths, armed);
    ButtonOptions o;
    o.kind = ButtonKind::outlined;
    o.icon = "sun";
    o.iconSize = 16;
    // Armed comes before ready: gold while waiting for the second tap, a mid tone when the level
    // is reached, and a dark one below it.
    o.color = Color(armed ? kGold : f.ready ? 0xFF8A6A40 : 0xFF5A4A3A);
    o.textStyle = style(13, 700, f.ready ? kText : kMuted);
    std::function<void()> tap;
    // Below the cap the handler stays empty, so _tap can't run from the button and needs no level
    // check of its own.
    if (f.ready) tap = GameSfx::withClick([this] { _tap(); });
    std::vector<V> col{keyed("character-rebirth", outlinedButton(f.label, tap, o))};
    if (armed) {
      TextOptions t;
      t.style = style(11, 400, kMuted);
      t.align = TextAlign::center;
      col.push_back(sizedBox(0, 6));
      col.push_back(keyed("character-rebirth-offer", text(ReincarnationRules::offerLine(view().rebirths), t)));
    }
    return column(col, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
  }

 private:
  // The first tap starts the wait, and a second one within 6 seconds carries out the rebirth. The
  // timer is cancelled and the redraw requested before the hero is called, so the button is
  // already disarmed by then and a further tap would have to arm it again.
  void _tap() {
    if (_timer.isActive()) {
      _timer.cancel();
      setState([] {});
      view().hero->reincarnate();
      return;
    }
    // The callback has nothing to reset: the end of the timer is what disarms the button, and the
    // redraw brings back the normal label and removes the offer line. The setState after it shows
    // the armed face at once.
    _timer = engine::Executor::current().addTimer(engine::milliseconds(6000), [this] { setState([] {}); });
    setState([] {});
  }
  engine::Timer _timer;
};

}  // namespace

std::unique_ptr<ViewStateBase> LiveReputationLine::createState() const {
  return std::make_unique<LiveReputationLineState>();
}

std::unique_ptr<ViewStateBase> RebirthButton::createState() const { return std::make_unique<RebirthButtonState>(); }

}  // namespace vorthune
