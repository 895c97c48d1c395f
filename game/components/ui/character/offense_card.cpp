/*
 * Gathers the ratings a character deals with and draws them as a framed card. Offline, maybeOf
 * computes ratings and bar fractions from the character's own skills; networked, it takes both
 * from the combat sheet and leaves the local skills unread. The resulting CharacterOffense is
 * plain data, which characterOffenseCard turns into weapon rows followed by element tiles.
 * Progress that is not known travels as an empty optional and becomes an empty bar at the very
 * end. The tutorial anchor travels with the data too and lands on one bar at most.
 */
#include "components/ui/character/offense_card.h"
#include "components/ui/character/character_stats_tab.h"

#include <algorithm>

#include "components/ui/game_ui_text.h"
#include "components/ui/doll_tutorial/doll_spotlight.h"
#include "components/ui/hud_widgets.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

// The span is flat below level 20 and then grows with the square of the levels past it, starting
// from zero so there is no jump at 20. At level 30 it is 175000 + 1480 * 100 = 323000, so 80750 XP
// into the level fills a quarter of the bar.
double combatSkillProgressFraction(const ElementProgression& skills, CombatSkill skill) {
  const int64_t level = std::max<int64_t>(0, skills.levelOf(skill));
  const double span = level < 20 ? 175000.0 : 175000.0 + 1480.0 * double((level - 20) * (level - 20));
  return std::clamp(double(skills.xpIntoLevelOf(skill)) / span, 0.0, 1.0);
}

// An empty result means that no weapon row is forced onto the card by what is held.
std::optional<CombatSkill> weaponSkillShownFor(WeaponFamily family) {
  if (family == WeaponFamily::wand) return std::nullopt;
  return combat_skill::forWeaponFamily(family);
}

CombatSkill combatSkillOfElement(DamageElement element) {
  // A physical hit with nothing held trains bare hands.
  return combat_skill::forAttack(element, WeaponFamily::bareHanded);
}

namespace {

// The order here is the order of the tiles. Physical is left out because it maps to the
// bare-handed skill, which belongs to the weapon rows.
constexpr DamageElement kOffenseElements[] = {DamageElement::blood, DamageElement::fire,  DamageElement::ice,
                                              DamageElement::lightning, DamageElement::earth, DamageElement::death};

// Empty when there is no sheet or the sheet has no entry under the skill's name, which keeps "not
// known" apart from a real 0.
std::optional<double> sheetProgress(const CombatSheetSnapshot* sheet, CombatSkill skill) {
  if (!sheet) return std::nullopt;
  auto it = sheet->proficiencyProgress.find(std::string(combat_skill::name(skill)));
  if (it == sheet->proficiencyProgress.end()) return std::nullopt;
  return std::clamp(it->second, 0.0, 1.0);
}

}  // namespace

// Networked with a null sheet enters neither branch, so both lists stay empty and the result is
// none.
std::optional<CharacterOffense> CharacterOffense::maybeOf(const OffenseInputs& in, bool tutorialAnchor) {
  CharacterOffense out;
  out.tutorialAnchor = tutorialAnchor;
  const std::optional<CombatSkill> shown = weaponSkillShownFor(in.heldFamily);
  if (!in.networked) {
    for (DamageElement e : kOffenseElements) {
      const CombatSkill skill = combatSkillOfElement(e);
      const int64_t rating = 5 * in.skills.levelOf(skill);
      // The element being attacked with gets a tile even at rating 0; the others need a rating. A
      // level of 12 gives a rating of 60.
      if (rating != 0 || in.attackElement == e)
        out.elements.push_back({e, rating, combatSkillProgressFraction(in.skills, skill)});
    }
    for (int i = 0; i < kCombatSkillCount; ++i) {
      const auto skill = static_cast<CombatSkill>(i);
      if (!combat_skill::isWeaponSkill(skill)) continue;
      const int64_t rating = 5 * ElementProgression::levelFromXp(in.skills.xpOf(skill));
      // An empty optional equals no skill, so with a wand in hand a weapon skill at rating 0 adds
      // no row.
      if (rating > 0 || shown == skill)
        out.weapons.push_back({skill, rating, combatSkillProgressFraction(in.skills, skill)});
    }
  } else if (in.sheet) {
    for (DamageElement e : kOffenseElements) {
      // The sheet is keyed by the element's name, and a missing entry counts as 0.
      auto it = in.sheet->elementProficiency.find(std::string(damage_element::name(e)));
      const int64_t a = it == in.sheet->elementProficiency.end() ? 0 : it->second;
      if (a > 0 || in.attackElement == e) out.elements.push_back({e, a, sheetProgress(in.sheet, combatSkillOfElement(e))});
    }
    // The physical rating is a single number on the sheet, so it is put against the held weapon's
    // skill and other weapon skills get no row here.
    if (shown && combat_skill::isWeaponSkill(*shown))
      out.weapons.push_back({*shown, in.sheet->physicalDamageRating, sheetProgress(in.sheet, *shown)});
  }
  if (out.weapons.empty() && out.elements.empty()) return std::nullopt;
  return out;
}

namespace {

constexpr Color kOffenseText{0xFFEDE3D0};
constexpr Color kOffenseGold{0xFFD4A84B};
constexpr Color kOffensePhysical{0xFFC9B79C};

TextStyle offenseStyle(double size, int weight, Color c) {
  TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = c;
  return s;
}

V offenseBar(std::optional<double> progress, Color colour, bool anchor) {
  V bar = progressBar(progress.value_or(0.0), 6, colour);
  return anchor ? dollTutorialProficiencyTarget(bar) : bar;
}

}  // namespace

V characterOffenseCard(const CharacterOffense& offense) {
  std::vector<V> rows;
  TextOptions note;
  note.style = offenseStyle(11, 600, Color(0xFFB8A88E));
  note.maxLines = 1;
  note.overflow = TextOverflow::ellipsis;
  rows.push_back(row({expanded(gameUiText("Offense", true, offenseStyle(13, 700, kOffenseGold))),
                      text("+250 XP/hit", note)},
                     {MainAxisAlignment::start, CrossAxisAlignment::center}));
  rows.push_back(sizedBox(0, 8));
  bool first = true;
  // The first row takes the anchor and clears the flag, so later rows cannot become a second
  // tutorial target. Keys use the skill's name rather than its index, so they stay with the skill
  // when rows come and go.
  for (const OffenseWeaponRating& w : offense.weapons) {
    const bool anchor = first && offense.tutorialAnchor;
    first = false;
    rows.push_back(keyed("offense-weapon-" + std::string(combat_skill::name(w.skill)),
                         column({row({expanded(gameUiText(std::string(combat_skill::label(w.skill)), true,
                                                          offenseStyle(13, 600, kOffenseText))),
                                      text(std::to_string(w.rating), offenseStyle(13, 700, kOffensePhysical))},
                                     {MainAxisAlignment::start, CrossAxisAlignment::center}),
                                 sizedBox(0, 3), offenseBar(w.progress, kOffensePhysical, anchor)},
                                {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})));
    rows.push_back(sizedBox(0, 6));
  }
  // Each weapon row already ends in a gap of 6, so 2 more make the 8 that also separates the
  // tiles.
  if (!offense.weapons.empty() && !offense.elements.empty()) rows.push_back(sizedBox(0, 2));
  // The builder keeps its own copy of the offense, because it may run after this function has
  // returned and the caller's object is gone.
  if (!offense.elements.empty()) {
    // The tiles share the grid's width as the Stats tab's resistances do.
    rows.push_back(layoutBuilder([offense](BuildContext&, const Constraints& box) -> V {
      // The widths are read by tile index below, so there must be at least one for each element.
      const auto widths = statTileWidths(int64_t(offense.elements.size()), box.maxWidth);
      std::vector<V> tiles;
      bool firstTile = true;
      for (size_t i = 0; i < offense.elements.size(); ++i) {
        const OffenseElementRating& e = offense.elements[i];
        // A tile takes the anchor only when there are no weapon rows, as otherwise the first
        // weapon bar already has it.
        const bool anchor = firstTile && offense.tutorialAnchor && offense.weapons.empty();
        firstTile = false;
        const Color c(elementColor(e.element));  // the Stats tab's own element colours
        const CombatSkill skill = combatSkillOfElement(e.element);
        tiles.push_back(keyed(
            "offense-element-" + std::string(damage_element::name(e.element)),
            sizedBox(widths[i], NAN,
                     hudFramedBox(
                         Color(0xFF201812), c.withOpacity(0.6), 6, EdgeInsets::all(6),
                         column({gameUiText(std::string(combat_skill::label(skill)), true, offenseStyle(11, 600, c)),
                                 text(std::to_string(e.rating), offenseStyle(14, 700, kOffenseText)), sizedBox(0, 3),
                                 offenseBar(e.progress, c, anchor)},
                                {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})))));
      }
      WrapOptions o;
      o.spacing = 8;
      o.runSpacing = 8;
      return wrap(std::move(tiles), o);
    }));
  }
  return keyed("offense-card",
               hudFramedBox(Color(0xCC1F1814), Color(0xFF6B5340), 6, EdgeInsets::all(12),
                            column(std::move(rows), {MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                     MainAxisSize::min})));
}

}  // namespace vorthune
