#pragma once
// The Stats tab of the character window: the class title block (class,
// level, rebirths, experience, the two-press rebirth button), then the
// cards of the character's numbers: class passives, offense, vitals and
// resistances. Every figure is read when the tab is built; the window
// rebuilds it on the hero's refreshes. The helpers below are the rules the
// tab writes its numbers by, kept apart so the offense card shares them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/character/offense_card.h"
#include "platform/ui/element.h"
#include "sim/player_reputation.h"

namespace vorthune {

// Widths of `count` stat tiles in a grid `width` wide: three columns from
// 420 on, else two; a last, incomplete row spreads over the full width.
std::vector<double> statTileWidths(int64_t count, double width);
// One decimal when the number is not whole (12.5), none when it is (12).
std::string fmtPercent(double value);
// A resistance raised by the tempering bonus, at most 75; no bonus, no change.
double temperedPercent(double value, double bonus);
// "20%", or "20% / 35%" when the offensive spells' figure differs by 0.05 or more.
std::string cooldownLine(double general, double offensive);
// "+0%", "+12%", "-12.5%".
std::string healingReceivedText(double percent);
// The right side of the experience track: "0 / 1200 XP to next".
std::string experienceTrackText(int64_t experience, int64_t level);

// "Peaceful", "Neutral", "Hostile" and the colour each is written in.
std::string reputationName(PlayerReputation r);
uint32_t reputationColor(PlayerReputation r);
// "Chronicle  ·  3 / 12 chapters".
std::string chronicleButtonText(int64_t done, int64_t total);

// What the Stats tab asks of the game it shows: the wall clock the
// reputation line counts down by, the chronicle and the rebirth request.
class StatsTabHero {
 public:
  virtual ~StatsTabHero() = default;
  virtual codec::WireTime now() const = 0;
  // Closes the window and opens the chronicle.
  virtual void openChronicle() = 0;
  // The second press of the rebirth button; the simulation checks the level again.
  virtual void reincarnate() = 0;
};

// The standing and its countdown, rebuilt every second while shown.
class LiveReputationLine : public engine::ui::StatefulView {
 public:
  LiveReputationLine(std::optional<codec::WireTime> lastAttack, std::optional<codec::WireTime> lastKill,
                     std::shared_ptr<const StatsTabHero> hero)
      : lastAttack(lastAttack), lastKill(lastKill), hero(std::move(hero)) {}
  std::optional<codec::WireTime> lastAttack, lastKill;
  std::shared_ptr<const StatsTabHero> hero;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The rebirth button's face for a level and rebirth count.
struct RebirthButtonFace {
  int64_t cap = 0;
  bool ready = false;
  std::string label;
  static RebirthButtonFace of(int64_t level, int64_t rebirths, bool armed);
};

// Element dot colours of the tiles and rows.
uint32_t elementColor(DamageElement element);

struct CharacterStatsInputs {
  std::string className = "Hunter";
  int64_t level = 1;
  int64_t experience = 0;
  int64_t rebirths = 0;
  int64_t hitPoints = 0, maxHitPoints = 0;
  int64_t mana = 0, maxMana = 0;
  int64_t gold = 0;
  int64_t damage = 0;
  int64_t armor = 0;
  double attackSpeedBonusPercent = 0;
  double cooldownGeneral = 0, cooldownOffensive = 0;
  // Resistance percents by element, physical first, as the character holds them.
  std::vector<std::pair<DamageElement, double>> resistances;
  double temperingBonus = 0;
  std::vector<std::string> passives;
  // The class tree's passive thorns and the equipped items' thorns, percent.
  double thornsTreePercent = 0, thornsItemPercent = 0;
  // The four figures only the authority's combat sheet tells.
  struct SheetFigures {
    double lifeStealPercent = 0, manaLeechPercent = 0, healingReceivedPercent = 0, stunResistancePercent = 0;
  };
  std::optional<SheetFigures> sheet;
  std::optional<CharacterOffense> offense;
  // The hero's own reputation stamps, read against the hero's clock each
  // second while the line shows.
  std::optional<codec::WireTime> lastPlayerAttackAt, lastPlayerKillAt;
  // Chronicle chapters done and in all, over the land arcs and the Vyre arc.
  int64_t chronicleDone = 0, chronicleTotal = 0;
};

// The text of each vitals chip in order, with the tooltip it carries: what
// the card shows for these inputs.
struct StatChipLine {
  std::string label, value, tooltip;
  bool wide = false, accent = false;
};
std::vector<StatChipLine> characterVitalsChips(const CharacterStatsInputs& in);

class CharacterStatsTab : public engine::ui::StatelessView {
 public:
  CharacterStatsTab(CharacterStatsInputs in, std::shared_ptr<StatsTabHero> hero)
      : inputs(std::move(in)), hero(std::move(hero)) {}
  CharacterStatsInputs inputs;
  std::shared_ptr<StatsTabHero> hero;
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};

// Two presses within 6 seconds send the rebirth; the first shows the offer.
class RebirthButton : public engine::ui::StatefulView {
 public:
  RebirthButton(int64_t level, int64_t rebirths, std::shared_ptr<StatsTabHero> hero)
      : level(level), rebirths(rebirths), hero(std::move(hero)) {}
  int64_t level, rebirths;
  std::shared_ptr<StatsTabHero> hero;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
