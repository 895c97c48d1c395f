#pragma once
// The high forge's Craft tab: the player picks what to forge (tier, amount)
// and the forge gathers it from the bag. The pickers only edit the panel's
// draft and ask for a redraw; only the tab's kindle button sends.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/ui/forge/high_forge_stand_in.h"
#include "platform/ui/element.h"
#include "sim/forge/forge_crafting.h"

namespace vorthune {

// What the Craft tab plans against: the bag's rows in slot order (empty
// slots left out), its size in rows, the gold and the unlocked skins.
struct ForgeCraftHoldings {
  std::vector<HighForgeBagRow> bag;
  int64_t capacity = 0;
  int64_t gold = 0;
  Codex skins;

  int64_t held(int64_t itemClassId) const;
  // Whether `rows` new rows still fit once the cost is paid, taken from the
  // last rows first (a stack used up frees its row). Gold is not counted.
  bool fitsRows(const ForgeCost& cost, int64_t rows) const;
  // The bound local character's; empty holdings when none is bound.
  static ForgeCraftHoldings ofLocalCharacter();
};

// The draft's choices as the forge would take them: the learned tiers of the
// picked class, the tier in force (the draft's when learned, else the
// highest learned, 0 with none), a wand's element in force (the draft's
// when it has a rune, else the first that has) and the amount clamped to
// 1..10. Resolving writes the tier, element and amount in force back into
// the draft.
struct ForgeCraftSelection {
  const ForgeCraftClass* craftClass = nullptr;
  std::vector<int64_t> learnedGroups;
  int64_t group = 0;
  // The elements a wand may be forged in (those with a rune), in the
  // element order; empty for other classes.
  std::vector<std::string> elements;
  std::optional<std::string> element;
  // The base items on offer (none for jewellery, which the forge draws) and
  // the one in force: the draft's when offered, else the first.
  std::vector<int64_t> templates;
  int64_t templateClassId = 0;
  int64_t amount = 1;
  // The planned craft (none without a class or a tier) and what the bag
  // lacks for all of its items.
  std::optional<ForgeCruciblePlan> plan;
  std::map<int64_t, int64_t> shortfall;
  // What the kindling sends: none without a plan or with a block.
  std::optional<ForgeCraftChoice> offered;
  // Set for the crucible's forging: the forge materials it holds. Its tier
  // is the one their mineral stands for, and the card shows no tier,
  // amount or element pickers and no cost readout.
  std::optional<InsertionOrderedMap<int64_t, int64_t>> crucibleMaterials;

  static constexpr int64_t kMaxAmount = 10;
  // Without holdings the draft is resolved but nothing is planned.
  static ForgeCraftSelection resolve(HighForgeDraft& draft, const Codex& codex,
                                     const ForgeCraftHoldings* holdings = nullptr);
  // The forging of the crucible's forge materials, one item: the draft's
  // class, or else the first class the materials' mineral forges whose
  // pattern is learned at that tier, or else the first it forges at all
  // (the plan then says the pattern is not learned); no class where the
  // materials hold no single tier mineral. The base item is the draft's
  // where the tier offers it, else the first; the look the draft's where
  // that base item's skin line has it past its base look, else 0.
  static ForgeCraftSelection ofCrucible(HighForgeDraft& draft, const InsertionOrderedMap<int64_t, int64_t>& materials,
                                        const Codex& codex, const ForgeCraftHoldings& holdings);
  // Gear groups 1..8, ascending, of which the codex knows a base pattern of the class.
  static std::vector<int64_t> learnedGroupsOf(const Codex& codex, const ForgeCraftClass& c);
};

// The Craft tab's kindling: the bag rows that pay the offered craft's
// materials (earlier rows first), sent with its choice; no intent without
// an offered craft, and a toast when a row's item is not settled yet.
struct HighForgeCraftKindling {
  HighForgeKindling kindling;
  std::optional<std::string> toast;
};
HighForgeCraftKindling highForgeCraftKindle(const ForgeCraftSelection& s, const ForgeCraftHoldings& holdings);

// The crucible's kindling of its forging `s` (from `ofCrucible`): the
// entries as offered, sent with the forging's choice, and what of each the
// plan leaves; no intent when the forging may not go ahead.
HighForgeKindling highForgeCrucibleKindle(const std::vector<CrucibleEntry>& entries, const ForgeCraftSelection& s);

// What a forging of the base item may roll: "Atk a-b" or "Armor a-b";
// empty for an item with neither.
std::string forgedStatRange(int64_t itemClassId);

// "Success chance: 50%".
std::string forgeSuccessChanceLine();

// "T1 Wooden", "T2 Iron": the tier and the material of its gear group.
std::string forgeTierLabel(const ForgeCraftClass& c, int64_t group);

// "Fire", "Lightning": an element name as the forge's chips show it.
std::string forgeElementLabel(std::string_view element);

// The chip of every choice of the forge: selected (lit; a tap does the
// action, if any), enabled (an action) or disabled (none).
engine::ui::V forgeChip(const std::string& key, const std::string& label, std::function<void()> action,
                        bool selected);

// The card's pickers under the class chips, for `s` resolved from `draft`;
// none before a class is picked. The Craft tab's show the tier, amount
// and element chips and end with the cost; the crucible's end with the
// reason a blocked forging cannot go ahead. `changed` is called after
// every edit of the draft.
std::optional<engine::ui::V> forgeCraftPickers(HighForgeDraft& draft, const ForgeCraftSelection& s,
                                               const Codex& codex, const ForgeCraftHoldings& holdings,
                                               const std::function<void()>& changed);

}  // namespace vorthune
