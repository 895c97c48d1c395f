#pragma once
// The Skills tab of the character window: the class's skill tree painted on
// a canvas that scrolls up from its root, the points to spend, and the
// docked detail card of the selected node with the learn action that fits it.
// A tap selects a node, a double tap learns one point, a long press learns 10
// and, a second later, all the rules still allow. Learning is a request to the simulation
// (AllocateSkillPointIntent); the tab never changes points itself and shows
// the points the character holds when it is built.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/picture.h"
#include "platform/runtime/executor.h"
#include "platform/ui/element.h"
#include "sim/progression/skill_tree.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune {

class ClientRuntime;
class QuestMasterTable;
class SkillTreeState;

// "FIRE MAGE  SKILL TREE" for a tree titled "Fire Mage".
std::string skillsHeaderTitle(const SkillTree& tree);
// "12 spent. Next point at level 65." or, at the level cap, the rebirth hint.
std::string skillsSpentLine(int64_t spent, std::optional<int64_t> nextPointLevel);
// Where skills are unlearned, from the masters whose service is the
// respec, and how a skill is learned; empty without such a master.
std::string skillsResetHint(const QuestMasterTable& masters);
// "1 point to spend", else "N points to spend" (also for 0).
std::string skillsAvailableLabel(int64_t available);
// The level of the next earned point, none at the level cap.
std::optional<int64_t> skillNextPointLevel(int64_t level, int64_t rebirths);
std::string skillKindLabel(SkillNodeKind kind);
// Kind, branch (with " (exclusive path)") and limit, joined by "  -  ".
std::string skillDetailSubtitle(const SkillTree& tree, const SkillNode& node);
// The card's stat lines; `second` marks the lines of what is held now.
std::vector<std::pair<std::string, bool>> skillDetailLines(const SkillNode& node, int64_t held);
// The learn steps offered: 1, then 10, 100 and 500 while the one before is
// less than what is still missing (all four for a node without a limit).
std::vector<int64_t> skillLearnSteps(const SkillNode& node, int64_t held);

// What the card offers for the node, the first case that applies.
struct SkillDetailAction {
  enum class Kind { learnOne, steps, mastered, blocked, learnPath };
  Kind kind = Kind::learnOne;
  std::string text;  // the button label or the reason shown
  std::vector<int64_t> steps;
};
SkillDetailAction skillDetailAction(const SkillNode& node, int64_t held, std::optional<SkillBlock> block,
                                    const SkillPathPlan& plan);

// What the Skills tab reads of the hero, and where it tells a refusal. The
// game answers it over the running hero in every way the game runs.
class SkillsTabHero {
 public:
  virtual ~SkillsTabHero() = default;
  virtual std::optional<std::string> classId() const = 0;
  virtual int64_t level() const = 0;
  virtual int64_t rebirths() const = 0;
  virtual SkillPointMap points() const = 0;
  // The gold a trainer's reset is paid from.
  virtual int64_t gold() const = 0;
  // A blocked path's reason, shown for a few seconds.
  virtual void banner(const std::string& text, double seconds) = 0;
};

struct CharacterSkillsTabPorts {
  // None: a hero without a class, at level 1 with no points.
  std::shared_ptr<SkillsTabHero> hero;
  // Null when the world has no simulation attached: nothing is sent.
  const ClientRuntime* runtime = nullptr;
  // The trainer's reset offer, the selection and the learn count, which
  // outlive the tab. None: no offer, and the tab keeps its own selection and
  // flashes a node that gained points since its last build.
  SkillTreeState* tree = nullptr;
};

// What the reset offer bar shows: its text, the button's label and whether
// the button takes presses. A block disarms it.
struct SkillResetOfferFace {
  std::string text, button;
  bool enabled = false;
  bool armed = false;
  static SkillResetOfferFace of(const std::string& npcName, int64_t gold, const SkillPointMap& points, bool armed);
};

// The request for `count` points on the node, checked by the same rules as
// the simulation's: a free node asks for the points, a locked one whose path
// can be paid asks for the path first, anything else asks nothing. A locked
// node's refusal (naming the path's cost) is written to `refusal`. With
// `against`, the rules read that map instead of the character's points.
std::optional<AllocateSkillPointIntent> skillLearnRequest(const CharacterSkillsTabPorts& ports,
                                                          const std::string& nodeId, int64_t count,
                                                          std::string* refusal = nullptr,
                                                          const SkillPointMap* against = nullptr);

// One cycle of the tree's clock: the dust twinkles, the rings turn and the
// sparks run once, the open nodes pulse twice.
inline constexpr engine::Duration kSkillTreeLife = engine::milliseconds(3600);

// The last recorded picture of the tree, kept across openings of the tab
// (UI thread only). `key` names the state it shows: class, area, points to
// spend, selection and every node's points; another key records afresh.
// The pixels are rasterised once per key (and fraction of a pixel the
// scroll leaves) and blitted where the canvas is unscaled, also into a
// repaint boundary's recording; elsewhere, and for a digest, the picture is
// played back.
struct SkillTreePictureCache {
  std::string key;
  engine::gfx::Picture picture;
  engine::gfx::Image pixels;
  engine::gfx::Offset pixelsPhase;
  int64_t recordings = 0;
  int64_t rasterisations = 0;
  static SkillTreePictureCache& shared();
  // Draws the kept tree of `key`, `size` large, at the canvas's origin.
  void draw(engine::gfx::Canvas& canvas, const std::string& key, engine::gfx::Size size);
};

class CharacterSkillsTab : public engine::ui::StatefulView {
 public:
  explicit CharacterSkillsTab(CharacterSkillsTabPorts p) : ports(std::move(p)) {}
  CharacterSkillsTabPorts ports;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
