#pragma once
// The high forge's Craft tab: the player picks what to forge (tier, amount)
// and the forge gathers it from the bag. The pickers only edit the panel's
// draft and ask for a redraw; nothing is sent from here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/element.h"
#include "sim/forge/forge_crafting.h"

namespace vorthune {

struct HighForgeDraft;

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

  static constexpr int64_t kMaxAmount = 10;
  static ForgeCraftSelection resolve(HighForgeDraft& draft, const Codex& codex);
  // Gear groups 1..8, ascending, of which the codex knows a base pattern of the class.
  static std::vector<int64_t> learnedGroupsOf(const Codex& codex, const ForgeCraftClass& c);
};

// "T1 Wooden", "T2 Iron": the tier and the material of its gear group.
std::string forgeTierLabel(const ForgeCraftClass& c, int64_t group);

// "Fire", "Lightning": an element name as the forge's chips show it.
std::string forgeElementLabel(std::string_view element);

// The chip of every choice of the forge: selected (lit; a tap does the
// action, if any), enabled (an action) or disabled (none).
engine::ui::V forgeChip(const std::string& key, const std::string& label, std::function<void()> action,
                        bool selected);

// The tab's pickers under the class chips; none before a class is picked.
// `changed` is called after every edit of the draft.
std::optional<engine::ui::V> forgeCraftPickers(HighForgeDraft& draft, const Codex& codex,
                                               const std::function<void()>& changed);

}  // namespace vorthune
