/*
 * Answers two chat commands that fill the typing admin's own forge collections: "/skins" inserts
 * skin keys and "/rites" inserts recipe ids. apply picks the command, refuses stray arguments and
 * hands over to the matching unlock method. Both methods insert into sets on the actor, so running
 * them again adds nothing, and they answer with a fresh state event followed by a text that counts
 * only the new entries.
 */
#include "sim/character_build/forge_admin_commands.h"

#include <algorithm>

#include "imports/item_balance.h"
#include "sim/admin/admin_command_detail.h"
#include "sim/character_build/forge_authority.h"
#include "sim/forge/forge_crafting.h"
#include "sim/forge/forge_skins.h"
#include "sim/protocol/intent_social.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

namespace {

// Every rite recipe of the catalogue, ascending.
std::vector<int64_t> riteRecipeIds() {
  // Sorted because the ids are collected in the table's own iteration order, which should not
  // decide the order of the result.
  std::vector<int64_t> out;
  for (const auto& [id, e] : ItemBalanceData::byId())
    if (e.forgeRecipe && e.forgeRecipe->type == ForgeRecipeType::passive) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::optional<SimEvents> ForgeAdminCommandRules::apply(const std::string& command, const ChatIntent& intent,
                                                       HeadlessActor& admin, HeadlessDungeonState&) {
  if (command == "/skins") {
    if (!AdminCommandAuthority::arguments(intent.text).empty())
      return admin_command_detail::reject(admin.id, "admin_skins_usage");
    return unlockSkins(admin);
  }
  // No value means the command is not handled here, which differs from a rejection; the caller can
  // tell the two apart.
  if (command != "/rites") return std::nullopt;
  if (!AdminCommandAuthority::arguments(intent.text).empty())
    return admin_command_detail::reject(admin.id, "admin_rites_usage");
  return unlockRites(admin);
}

std::vector<int64_t> ForgeAdminCommandRules::runeClassIds() const {
  std::vector<int64_t> out;
  for (const auto& [element, id] : ForgeCrafting::runeIdsByElement()) out.push_back(id);
  return out;
}

SimEvents ForgeAdminCommandRules::unlockSkins(HeadlessActor& admin) {
  int64_t added = 0;
  // The inner loop starts at 1, so the first art of a line gets no key: a line with four arts adds
  // at most three skins. Only a key that was really inserted raises the count.
  for (const ForgeSkinLine& line : ForgeSkins::lines())
    for (size_t r = 1; r < line.arts.size(); ++r)
      if (admin.forgeSkins.insert(ForgeSkins::keyOf(line.gearGroup, line.arts[r])).second) ++added;
  std::string answer = "All forge skins were already unlocked.";
  if (added == 1) answer = "Unlocked 1 forge skin.";
  if (added > 1) answer = "Unlocked " + std::to_string(added) + " forge skins.";
  return {makeEvent(ForgeSkinAuthority::skinsEvent(admin.id, admin.forgeSkins)),
          admin_command_detail::applied(admin, "/skins", answer)};
}

SimEvents ForgeAdminCommandRules::unlockRites(HeadlessActor& admin) {
  int64_t patterns = 0, rites = 0;
  for (int64_t id : ForgeCrafting::baseRecipeIds())
    if (admin.forgeCodex.insert(id).second) ++patterns;
  // Known by a legacy parent counts as known.
  for (int64_t id : riteRecipeIds()) {
    // The check comes before the insert so that a rite already covered by another codex entry is
    // neither stored nor counted.
    if (ForgeCrafting::knowsRecipe(admin.forgeCodex, id)) continue;
    admin.forgeCodex.insert(id);
    ++rites;
  }
  // Both counts appear as soon as one of them is above zero, so one new pattern alone reads
  // "Unlocked 1 pattern and 0 rites."
  std::string answer = "All patterns and rites were already unlocked.";
  if (patterns + rites > 0) {
    answer = "Unlocked " + std::to_string(patterns) + (patterns == 1 ? " pattern" : " patterns") + " and " +
             std::to_string(rites) + (rites == 1 ? " rite." : " rites.");
  }
  return {ForgeCraftingAuthority::codexEvent(admin), admin_command_detail::applied(admin, "/rites", answer)};
}

}  // namespace vorthune
