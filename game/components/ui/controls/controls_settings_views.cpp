/*
 * Builds the loot filter panel and the auto-hunt settings panel. The loot filter keeps no config
 * of its own: a control copies the config it was built with, changes it and reports the sanitized
 * copy, and the change shows once the caller builds the panel again with it. The auto-hunt panel
 * works the other way round: it copies the settings into a draft when its state is created, edits
 * replace the draft, and Save hands it over. Its exp-per-hour switch stands apart and goes to the
 * world at once.
 */
#include <algorithm>
#include <cmath>

#include "components/ui/controls_style.h"
#include "components/ui/controls/controls_views.h"
#include "components/ui/inventory/item_cells.h"
#include "platform/ui/animation.h"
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

constexpr uint32_t kSetGold = 0xFFD4A84B, kSetFrame = 0xFFA8885C, kSetBrown = 0xFF6B5340, kSetPanel = 0xFF1A1410,
                   kSetLight = 0xFFEDE3D0, kSetGrey = 0xFF8A7A66;

V setText(const std::string& t, double size = 13, uint32_t color = kSetLight, int weight = 400) {
  return controlsText(t, size, color, weight);
}

V setCard(const std::string& icon, const std::string& title, const std::string& trailing, V body) {
  cui::BoxDecoration d;
  d.borderRadius = 10;
  d.color = Color(0xFF15100D);
  d.border = {Color(kSetBrown), 1};
  return cui::container(
      {.padding = cui::EdgeInsets::all(12), .decoration = d},
      cui::column({cui::row({cui::icon(icon, 16, Color(kSetGold)), cui::sizedBox(6, 0), setText(title, 14, kSetGold, 700),
                             cui::spacer(), setText(trailing, 12, kSetGrey)}),
                   cui::sizedBox(0, 10), body},
                  {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min}));
}

V setPanelFrame(const std::string& title, const std::string& subtitle, double w, double h, V body,
                std::function<void()> close, const std::string& closeKey) {
  cui::BoxDecoration d;
  d.borderRadius = 14;
  d.border = {Color(kSetFrame), 1.5};
  d.color = Color(kSetPanel);
  d.shadows = {cui::BoxShadow{Color(0xA0000000), {0, 10}, 28, 0}};
  cui::ButtonOptions bo;
  bo.tooltip = "Close";
  bo.semanticLabel = "Close";
  V head = cui::padding(cui::EdgeInsets::symmetric(14, 8),
                        cui::row({cui::expanded(cui::column({setText(title, 18, kSetGold, 700), setText(subtitle, 11, kSetGrey)},
                                                            {.cross = cui::CrossAxisAlignment::start,
                                                             .size = cui::MainAxisSize::min})),
                                  cui::keyed(closeKey, cui::iconButton("close", close, bo))}));
  // The header keeps its own height and the body takes the rest of `h`, so a long body has to
  // scroll by itself. The clip's radius matches the box, which keeps the contents inside the
  // rounded corners.
  return cui::sizedBox(w, h, cui::decoratedBox(d, cui::clipRRect(14, cui::column({head, cui::expanded(body)}))));
}

// ---------------------------------------------------------------- loot filter

struct LadderStep {
  std::string label;
  std::optional<std::string> tooltip;
};

// A dim label of what the filter leaves on the ground, struck through.
V lootStruck(V label, Color line) {
  // The label gives the stack its size and the filled layer follows it. The line asks for infinite
  // width and is held to the label's, so it crosses the whole text at half height whatever its
  // length.
  return cui::stack({label, cui::positionedFill(cui::center(cui::sizedBox(cui::kInfinity, 1, cui::coloredBox(line))))},
                    {cui::Alignment::topLeft(), cui::StackFit::loose});
}

// The filter's steps and chips change their look over 120 ms.
constexpr auto kLootLookChange = std::chrono::milliseconds(120);

// One step's fill, border and label at a look of 0 (excluded), 1 (included)
// or 2 (selected), and between them while the look changes.
struct LootStepLook {
  Color fill, border, label;
  double borderWidth;
};
// Blends the two neighbouring looks around t. At 1.5, a is 1 and f is 0.5, which lies half-way
// between included and selected, with a border 1.25 wide.
LootStepLook lootStepLookAt(double t) {
  const Color gold(kSetGold);
  const LootStepLook looks[3] = {
      {Color(0xFF0E0B09), Color(kSetBrown).withOpacity(0.5), Color(0xFF5A4D40), 1},
      {gold.withOpacity(0.07), Color(0xFF8A6A2A).withOpacity(0.55), Color(kSetLight), 1},
      {gold.withOpacity(0.22), gold, gold, 1.5}};
  // Keeps t inside the table, so a value beyond either end shows the end look instead of reading
  // past the array.
  t = std::clamp(t, 0.0, 2.0);
  // Capped at 1 because a + 1 is read as well. At t = 2 this gives a = 1 and f = 1, which is
  // exactly the selected look; an uncapped 2 would index a fourth entry.
  const int a = std::min(int(t), 1);
  const double f = t - a;
  const LootStepLook &x = looks[a], &y = looks[a + 1];
  return {Color::lerp(x.fill, y.fill, f), Color::lerp(x.border, y.border, f), Color::lerp(x.label, y.label, f),
          x.borderWidth + (y.borderWidth - x.borderWidth) * f};
}

// Draws a row of steps in which a step's index is the value it stands for, so step 0 is the lowest
// setting. Nothing is stored here: a tap reports its index through onChanged, and a later build
// with the new `value` moves the highlight.
V lootLadder(const std::string& prefix, const std::string& title, const std::string& summary, int64_t value,
             const std::vector<LadderStep>& steps, std::function<void(int64_t)> onChanged) {
  std::vector<V> cells;
  for (size_t i = 0; i < steps.size(); ++i) {
    const int64_t step = int64_t(i);
    const LootLadderLook look = lootLadderLook(step, value);
    // The look becomes a number so that it can be animated. A step going from excluded to selected
    // runs from 0 to 2 and passes through the included look on its way.
    const double target = look == LootLadderLook::selected ? 2 : look == LootLadderLook::included ? 1 : 0;
    const std::string label = steps[i].label;
    // The builder runs for each animation frame, after this loop has ended, so it keeps its own
    // copy of the label. A rebuild with another target starts the change of look.
    V face = cui::make<cui::TweenAnimationBuilder>(target, kLootLookChange, [label](cui::BuildContext&, double t) -> V {
      const LootStepLook l = lootStepLookAt(t);
      cui::BoxDecoration d;
      d.borderRadius = 6;
      d.color = l.fill;
      d.border = {l.border, l.borderWidth};
      V text = setText(label, 12, l.label.value, 600);
      // Below the chosen step the label is struck through.
      if (t < 0.5) text = cui::keyed("struck", lootStruck(text, l.label));
      return cui::sizedBox(NAN, 32, cui::decoratedBox(d, cui::center(text)));
    });
    // The selected step gets no tap handler, so tapping it again does not report a change that is
    // none.
    if (look != LootLadderLook::selected) face = cui::onTap(face, [onChanged, step] { onChanged(step); });
    if (steps[i].tooltip) face = cui::tooltip(*steps[i].tooltip, face);
    if (i > 0) cells.push_back(cui::sizedBox(3, 0));
    // The first step has a word for a label and gets 3 shares of the width, the others 2 each.
    // With eleven steps that makes 23 shares: a row 400 wide, less ten gaps of 3, leaves 370, so
    // the first step is about 48 wide and each other one about 32.
    cells.push_back(cui::keyed(prefix + "-" + std::to_string(step), cui::expanded(face, i == 0 ? 3 : 2)));
  }
  return cui::column({cui::row({setText(title, 13, kSetLight, 600), cui::spacer(), setText(summary, 12, kSetGold)}),
                      cui::sizedBox(0, 8), cui::row(std::move(cells))},
                     {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min});
}

uint32_t lootWandColour(const std::string& e) {
  // A colour of 0 means that the element has none, and a neutral tone takes its place. Without
  // this the chip would be drawn fully transparent.
  const uint32_t c = inventory_ui::wandElementColour(e);
  return c ? c : 0xFFC4B49A;
}

V lootToggleRow(const std::string& key, const std::string& icon, const std::string& label, const std::string& sub,
                bool value, std::function<void(bool)> onChanged) {
  const Color gold(kSetGold);
  cui::BoxDecoration box;
  box.borderRadius = 6;
  box.color = value ? gold.withOpacity(0.16) : Color(0xFF0E0B09);
  box.border = {value ? Color(0xFF8A6A2A) : Color(kSetBrown).withOpacity(0.6), 1};
  std::vector<V> texts = {setText(label, 13, value ? kSetLight : kSetGrey, 600)};
  if (!sub.empty()) texts.push_back(setText(sub, 11, kSetGrey));
  V row = cui::row({cui::sizedBox(32, 32, cui::decoratedBox(box, cui::center(cui::icon(icon, 18, value ? gold : Color(kSetGrey))))),
                    cui::sizedBox(10, 0),
                    cui::expanded(cui::column(std::move(texts), {.cross = cui::CrossAxisAlignment::start, .size = cui::MainAxisSize::min})),
                    cui::toggle(value, [onChanged](bool v) { onChanged(v); })});
  // The whole row acts as the switch. A tap reports the opposite of the value the row was built
  // with, so the row must be rebuilt with the new value before a further tap can turn it back.
  return cui::keyed(key, cui::onTap(cui::padding(cui::EdgeInsets::symmetric(0, 4), row), [onChanged, value] { onChanged(!value); }));
}

}  // namespace

V lootFilterPanel(LootFilterConfig f, std::function<void(const LootFilterConfig&)> onChanged, std::function<void()> onClose) {
  // The way out for every change in this panel, so each reported config has been through
  // sanitized(). An empty onChanged is allowed and makes the controls do nothing. It is captured
  // by value, since the taps come after this function has returned.
  auto set = [onChanged](LootFilterConfig c) {
    if (onChanged) onChanged(c.sanitized());
  };
  // The position in these lists is the value that gets stored: index 0 is "Any", group 10 is the
  // eleventh entry and tier 7 the eighth. A step put in between would shift the meaning of those
  // after it.
  std::vector<LadderStep> groups = {{"Any", std::nullopt}};
  for (int i = 1; i <= 10; ++i) groups.push_back({std::to_string(i), std::nullopt});
  std::vector<LadderStep> tiers = {{"Any", std::nullopt}};
  for (int i = 1; i <= 7; ++i) tiers.push_back({std::to_string(i), lootFilterTierTooltip(i)});

  V gear = setCard("shield", "Gear quality", "",
                   cui::column({lootLadder("loot-filter-group", "Item group", lootFilterGroupSummary(f.minGroup), f.minGroup,
                                           groups,
                                           [f, set](int64_t v) {
                                             // Starts from the config this panel was built with
                                             // and changes one field. The caller therefore has to
                                             // rebuild with the reported config before the next
                                             // edit, or that edit starts from the older values.
                                             LootFilterConfig c = f;
                                             c.minGroup = v;
                                             set(c);
                                           }),
                                cui::sizedBox(0, 14),
                                lootLadder("loot-filter-tier", "Weapon material", lootFilterTierSummary(f.minMaterialTier),
                                           f.minMaterialTier, tiers,
                                           [f, set](int64_t v) {
                                             LootFilterConfig c = f;
                                             c.minMaterialTier = v;
                                             set(c);
                                           })},
                               {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min}));
  std::vector<V> chips;
  // The tap closures keep `e` as a bare pointer, so the strings in this table must outlive the
  // panel, as string literals do.
  for (const char* e : kLootFilterWandOrder) {
    const bool picked = lootFilterPicksWand(f, e);
    const Color c(lootWandColour(e));
    const std::string label = lootFilterWandLabel(e);
    // Runs from 0 for a wand left behind to 1 for one picked up. Fill, border and text colour
    // blend all the way, while the dot and the strike, which have no half-way form, flip at 0.5.
    V chip = cui::make<cui::TweenAnimationBuilder>(picked ? 1.0 : 0.0, kLootLookChange, [c, label](cui::BuildContext&, double t) -> V {
      cui::BoxDecoration d;
      d.borderRadius = 16;
      d.color = Color::lerp(Color(0xFF0E0B09), c.withOpacity(0.16), t);
      d.border = {Color::lerp(Color(kSetBrown).withOpacity(0.6), c.withOpacity(0.85), t), 1};
      cui::BoxDecoration dot;
      dot.circle = true;
      // The upper half shows a filled dot with a glow, the lower half an empty ring, so the state
      // can be told without relying on the chip's colour.
      if (t >= 0.5) {
        dot.color = c;
        dot.shadows = {cui::BoxShadow{c.withOpacity(0.6), {0, 0}, 4, 0}};
      } else {
        dot.border = {Color(kSetGrey), 1};
      }
      const Color ink = Color::lerp(Color(0xFF5A4D40), c, t);
      V text = setText(label, 13, ink.value, 600);
      if (t < 0.5) text = cui::keyed("struck", lootStruck(text, ink));
      return cui::sizedBox(NAN, 32, cui::decoratedBox(d, cui::padding(cui::EdgeInsets::symmetric(10, 0),
                                                                       cui::row({cui::sizedBox(10, 10, cui::decoratedBox(dot)),
                                                                                 cui::sizedBox(6, 0), text},
                                                                                {.size = cui::MainAxisSize::min}))));
    });
    // Sends the opposite of `picked` as it was at this build, and the rest of the config
    // unchanged.
    chips.push_back(cui::keyed(std::string("loot-filter-wand-") + e, cui::onTap(chip, [f, set, e, picked] {
                                 set(lootFilterWithWand(f, e, !picked));
                               })));
  }
  V wands = setCard("magnifier", "Wands by element", lootFilterWandSummary(f),
                    cui::wrap(std::move(chips), {.spacing = 6, .runSpacing = 6}));
  // Makes the change handler for any yes-or-no field from a pointer to that member, so the five
  // rows below share one body. flip(&LootFilterConfig::pickGold), for example, copies the config
  // and writes c.pickGold. A further bool field needs just its own row.
  auto flip = [f, set](bool LootFilterConfig::*field) {
    return [f, set, field](bool v) {
      LootFilterConfig c = f;
      c.*field = v;
      set(c);
    };
  };
  V types = setCard("backpack", "Item types", "",
                    cui::column({lootToggleRow("loot-filter-gold", "coin", "Gold", "", f.pickGold, flip(&LootFilterConfig::pickGold)),
                                 lootToggleRow("loot-filter-consumables", "healing", "Consumables", "", f.pickConsumables,
                                               flip(&LootFilterConfig::pickConsumables)),
                                 lootToggleRow("loot-filter-uniques", "sparkles", "Unique items", "", f.pickUniques,
                                               flip(&LootFilterConfig::pickUniques))},
                                {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min}));
  V recipes = setCard(
      "book", "Forge recipes", "",
      cui::column({lootToggleRow("loot-filter-auto-read-recipes", "book", "Read new recipes on pickup",
                                 "Learned at once instead of filling your bag", f.autoReadRecipes,
                                 flip(&LootFilterConfig::autoReadRecipes)),
                   lootToggleRow("loot-filter-skip-known-recipes", "block", "Skip recipes you know",
                                 f.skipKnownRecipes ? "Known recipes stay on the ground" : "Known recipes still go to your bag",
                                 f.skipKnownRecipes, flip(&LootFilterConfig::skipKnownRecipes))},
                  {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min}));

  // The cards are built once above and only arranged here, by the width this area really gets,
  // which is less than the screen's on a large display.
  V sections = cui::layoutBuilder([gear, wands, types, recipes](cui::BuildContext&, const cui::Constraints& c) -> V {
    const bool two = lootFilterTwoColumns(c.maxWidth);
    const double m = two ? 14 : 10;
    auto col = [m](std::vector<V> items) {
      std::vector<V> out;
      for (auto& v : items) {
        // The gap goes before each card but the first, so there is no loose space at the ends. It
        // equals the padding around the whole, 14 with two columns and 10 with one.
        if (!out.empty()) out.push_back(cui::sizedBox(0, m));
        out.push_back(v);
      }
      return cui::column(std::move(out), {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min});
    };
    // Both arrangements keep the same reading order, left column first. Aligning to the start lets
    // each column keep its own height when one is longer.
    V body = two ? cui::row({cui::expanded(col({gear, wands})), cui::sizedBox(14, 0), cui::expanded(col({types, recipes}))},
                            {.cross = cui::CrossAxisAlignment::start})
                 : col({gear, wands, types, recipes});
    // The key differs between the arrangements, so the two count as separate elements when the
    // width crosses the limit.
    return cui::keyed(two ? "loot-filter-two-columns" : "loot-filter-one-column",
                      cui::scrollView(cui::padding(cui::EdgeInsets::all(m), body)));
  });
  cui::ButtonOptions reset;
  reset.kind = cui::ButtonKind::outlined;
  reset.icon = "refresh";
  reset.tooltip = "Pick up everything again";
  reset.label = "Reset";
  // With nothing to reset the button is left without a handler. Otherwise it sends a
  // default-constructed config by the same path as the other controls.
  if (lootFilterCanReset(f)) reset.onPressed = [set] { set(LootFilterConfig{}); };
  // The footer sits outside the scrolling part and stays in view. Done merely closes: each change
  // has already been reported, so there is nothing left to save and nothing to undo.
  V footer = cui::container(
      {.padding = cui::EdgeInsets::symmetric(14, 8), .color = Color(0xFF100C0A)},
      cui::row({cui::keyed("loot-filter-reset", cui::button(reset)), cui::spacer(),
                cui::keyed("loot-filter-done", cui::filledButton("Done", onClose))}));
  return cui::layoutBuilder([=](cui::BuildContext& c, const cui::Constraints&) -> V {
    // Taken from the screen at each build, so the panel shrinks with it. A 1280 by 720 screen
    // gives the full 860 by 520; a 600 by 400 one gives 584 by 384, which leaves 8 free on each
    // side.
    const cui::Size screen = cui::ScreenMetrics::of(c).size;
    return cui::center(setPanelFrame("Loot filter", "Choose what you pick up. Filtered loot stays on the ground.",
                                     std::min(860.0, screen.width - 16), std::min(520.0, screen.height - 16),
                                     cui::column({cui::expanded(sections), footer}), onClose, "loot-filter-close"));
  });
}

// ---------------------------------------------------------------- auto-hunt

namespace {

class AutoHuntPanelView : public cui::StatefulView {
 public:
  AutoHuntPanelPort port;
  std::unique_ptr<cui::ViewStateBase> createState() const override;
};

// Holds the edited copy of the settings. The rows' closures act on the draft as it is when they
// run, not as it was when the row was built, so several edits in a row add up.
class AutoHuntPanelState : public cui::ViewState<AutoHuntPanelView> {
 public:
  // Runs once for the state, so later builds do not reset the draft. That matters because the
  // dialog's builder hands over a new port each time it runs, with the same initial settings in
  // it.
  void initState() override {
    _draft = view().port.initial;
    _showExp = view().port.showExpPerHour;
  }
  V build(cui::BuildContext& c) override {
    std::vector<V> rows;
    // The rows are worked out again from the draft at each build, so the texts, thumbs and lists
    // follow an edit without being updated one by one.
    for (const AutoHuntRow& r : autoHuntRows(_draft, _showExp)) rows.push_back(_row(r));
    const cui::Size screen = cui::ScreenMetrics::of(c).size;
    return cui::center(setPanelFrame("Auto-hunt bot", "How the bot hunts when you press play.", std::min(560.0, screen.width - 16),
                                     std::min(520.0, screen.height - 16),
                                     cui::scrollView(cui::padding(cui::EdgeInsets::all(14),
                                                                  cui::column(std::move(rows), {.cross = cui::CrossAxisAlignment::stretch,
                                                                                                .size = cui::MainAxisSize::min}))),
                                     view().port.onClose, "auto-hunt-close"));
  }
  const AutoHuntSettings& draft() const { return _draft; }

 private:
  // Replaces the whole draft inside setState, which is what makes the rows appear with their new
  // values.
  void _set(AutoHuntSettings s) {
    setState([&] { _draft = std::move(s); });
  }
  // An id for which the world has no name still gets a line with a placeholder text, so a saved
  // spell that is no longer available can be seen and removed.
  std::string _name(int64_t id) const {
    std::string n = view().port.world->spellName(id);
    return n.empty() ? kAutoHuntUnavailableSpell : n;
  }
  // Finds the draft's list for a row. Three of them are stored as a first spell plus fallbacks and
  // are joined into one list here; the other two are plain lists. A key not named here falls
  // through to the keep-active list, so a new list row has to be added here, in _write and in
  // _offered.
  std::vector<int64_t> _chosen(const std::string& key) const {
    if (key == "auto-hunt-heal-spell") return autoHuntPriority(_draft.healSpellId, _draft.selfHealFallbackSpellIds);
    if (key == "auto-hunt-heal-party-spells") return _draft.healPartySpellIds;
    if (key == "auto-hunt-single-skill") return autoHuntPriority(_draft.singleTargetSpellId, _draft.singleTargetFallbackSpellIds);
    if (key == "auto-hunt-area-skill") return autoHuntPriority(_draft.areaSpellId, _draft.areaFallbackSpellIds);
    return _draft.keepActiveSpellIds;
  }
  // Returns a reference into the port's lists, so it must not be kept beyond the build. The
  // fall-through differs from that of _chosen: here it is the damage list, which the single-target
  // and area rows share.
  const std::vector<int64_t>& _offered(const std::string& key) const {
    const auto& o = view().port.offered;
    if (key == "auto-hunt-heal-spell") return o.healing;
    if (key == "auto-hunt-heal-party-spells") return o.partyHealing;
    if (key == "auto-hunt-keep-active") return o.keepActive;
    return o.damage;
  }
  // The reverse of _chosen: it stores a list under the same key, splitting it again into the first
  // spell and the fallbacks where the settings keep them apart. The key tests must match those in
  // _chosen, or an edit would read one list and overwrite another.
  void _write(const std::string& key, const std::vector<int64_t>& list) {
    AutoHuntSettings s = _draft;
    if (key == "auto-hunt-heal-spell") autoHuntSetPriority(list, s.healSpellId, s.selfHealFallbackSpellIds);
    else if (key == "auto-hunt-heal-party-spells") s.healPartySpellIds = list;
    else if (key == "auto-hunt-single-skill") autoHuntSetPriority(list, s.singleTargetSpellId, s.singleTargetFallbackSpellIds);
    else if (key == "auto-hunt-area-skill") autoHuntSetPriority(list, s.areaSpellId, s.areaFallbackSpellIds);
    else s.keepActiveSpellIds = list;
    _set(s);
  }

  V _list(const AutoHuntRow& r) {
    // Chooses between two forms of the row. The order of a keep-active list carries no meaning, so
    // it has no numbers and no up buttons; the other lists are tried from top to bottom and show
    // both.
    const bool keep = r.kind == AutoHuntRowKind::keepActive;
    const int64_t cap = keep ? kAutoHuntKeepActiveCap : kAutoHuntPriorityCap;
    const auto chosen = _chosen(r.key);
    const auto& offered = _offered(r.key);
    std::vector<V> rows = {cui::row({setText(r.label, 13, kSetLight, 600), cui::spacer(),
                                     setText(std::to_string(chosen.size()) + "/" + std::to_string(cap), 12, kSetGrey)}),
                           setText(keep ? "Switched back on when off, or recast when ready" : "First ready skill is cast, top to bottom",
                                   11, kSetGrey)};
    for (size_t i = 0; i < chosen.size(); ++i) {
      const int64_t id = chosen[i];
      std::vector<V> line;
      if (!keep) line.push_back(setText(std::to_string(i + 1) + ".", 12, kSetGrey));
      line.push_back(cui::sizedBox(6, 0));
      line.push_back(cui::expanded(setText(_name(id), 13)));
      // `r` refers to a row that lasts only as long as the loop in build, so the buttons' closures
      // need their own copy of the key.
      const std::string key = r.key;
      if (!keep) {
        cui::ButtonOptions up;
        up.semanticLabel = "Move up";
        // The first line has nothing above it and gets an empty handler. The others work on the
        // list as it is at the press, read again through _chosen.
        V upButton = cui::textButton("\u25B2", i == 0 ? std::function<void()>() : [this, key, i] {
          _write(key, autoHuntMoveUp(_chosen(key), int64_t(i)));
        });
        line.push_back(cui::keyed(key + "-up-" + std::to_string(i), upButton));
      }
      // The key follows the way the line is removed: by spell id in a keep-active list, by
      // position in an ordered one.
      const std::string removeKey = keep ? key + "-remove-" + std::to_string(id) : key + "-remove-" + std::to_string(i);
      line.push_back(cui::keyed(removeKey, cui::textButton("\u2715", [this, key, i, id, keep] {
                                  auto list = _chosen(key);
                                  // Erases every entry with this id, whereas the ordered lists
                                  // drop the one at position i and keep the rest. With 7, 3, 7 and
                                  // a press on the first line, the former would leave 3 and the
                                  // latter 3, 7.
                                  if (keep) list.erase(std::remove(list.begin(), list.end(), id), list.end());
                                  else list = autoHuntRemoveAt(list, int64_t(i));
                                  _write(key, list);
                                })));
      rows.push_back(cui::keyed(key + "-" + std::to_string(id), cui::row(std::move(line))));
    }
    if (offered.empty()) {
      rows.push_back(setText(keep ? "No spell to keep active known" : "No damage skill known", 11, kSetGrey));
    } else {
      // Worked out from the chosen spells, the offered ones and the cap. If nothing can be added,
      // the row shows neither a menu nor a message; the message above is for a hero with nothing
      // on offer at all.
      const auto addable = autoHuntAddable(chosen, offered, cap);
      if (!addable.empty()) {
        std::vector<cui::MenuItem> items;
        for (int64_t id : addable) items.push_back({std::to_string(id), _name(id), r.key + "-add-" + std::to_string(id)});
        const std::string key = r.key;
V menu = cui::make<cui::DropdownButton>(items, std::string(), [this, key](const std::string& v) {
          auto list = _chosen(key);
          // The menu's values are the ids written out by std::to_string above, so this turns one
          // back into the same number. The new spell goes to the end, which is the lowest priority
          // in an ordered list.
          list.push_back(std::stoll(v));
          _write(key, list);
        });
        rows.push_back(cui::keyed(key + "-add", cui::row({setText(keep ? "Add spell" : "Add skill", 12, kSetGold),
                                                          cui::sizedBox(8, 0), cui::expanded(menu)})));
      }
    }
    return cui::padding(cui::EdgeInsets::symmetric(0, 6),
                        cui::column(std::move(rows), {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min}));
  }

  V _row(const AutoHuntRow& r) {
    switch (r.kind) {
      case AutoHuntRowKind::divider:
        return cui::padding(cui::EdgeInsets::symmetric(0, 6), cui::sizedBox(NAN, 1, cui::coloredBox(Color(kSetBrown))));
      case AutoHuntRowKind::slider: {
        cui::SliderOptions so;
        so.min = double(r.min);
        so.max = double(r.max);
        so.divisions = int(r.divisions());
        // The slider keeps no value of its own here. The new position goes into the draft through
        // autoHuntWithSlider, and the next build gives the row its new thumb and text.
        so.onChanged = [this, key = r.key](double v) { _set(autoHuntWithSlider(_draft, key, v)); };
        return cui::keyed(r.key, cui::column({cui::row({setText(r.label, 13), cui::spacer(), setText(r.valueText, 13, kSetGold, 600)}),
                                              cui::slider(double(r.thumb()), so)},
                                             {.cross = cui::CrossAxisAlignment::stretch, .size = cui::MainAxisSize::min}));
      }
      case AutoHuntRowKind::toggle: {
        auto changed = [this, key = r.key](bool v) {
          // This switch is not part of the settings draft. It is handed to the world as soon as it
          // is flipped, so it stays changed even if the dialog is closed without saving. The local
          // copy is updated too, because autoHuntRows reads it for the row.
          if (key == "auto-hunt-show-exp-per-hour") {
            setState([&] { _showExp = v; });
            view().port.world->setShowExpPerHour(v);
            return;
          }
          _set(autoHuntWithSwitch(_draft, key, v));
        };
        return cui::keyed(r.key, cui::row({cui::expanded(cui::column({setText(r.label, 13, kSetLight, 600), setText(r.valueText, 11, kSetGrey)},
                                                                     {.cross = cui::CrossAxisAlignment::start,
                                                                      .size = cui::MainAxisSize::min})),
                                           cui::toggle(r.on, changed)}));
      }
      case AutoHuntRowKind::save:
        // Hands over the draft and does not close the panel itself; that is left to the port's
        // handler, which in the dialog pops once the save has completed.
        return cui::keyed(r.key, cui::filledButton("Save", [this] {
                            if (view().port.onSave) view().port.onSave(_draft);
                          }));
      // The remaining kinds are drawn as spell lists. A new kind that is not a list needs its own
      // case, or it would be shown with the chosen spells of whatever its key falls through to.
      default:
        return cui::keyed(r.key, _list(r));
    }
  }

  AutoHuntSettings _draft;
  // Kept beside the draft because it is applied at once, while the draft waits for Save.
  bool _showExp = false;
};

std::unique_ptr<cui::ViewStateBase> AutoHuntPanelView::createState() const { return std::make_unique<AutoHuntPanelState>(); }

}  // namespace

V autoHuntSettingsPanel(AutoHuntPanelPort port) {
  auto v = cui::make<AutoHuntPanelView>();
  v->port = std::move(port);
  return v;
}

}  // namespace vorthune
