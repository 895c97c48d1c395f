#include "components/ui/ingame/high_forge_stand_in.h"

#include "components/ui/game_ui_text.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/top_overlay.h"
#include "components/ui/shop/occultist_panel.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/text.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/forge/forge_texts.h"
#include "sim/items/gear_tiers.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace {

// Recipes learned while the game runs: the card forges their class first.
Codex& learnedThisSession() {
  static Codex learned;
  return learned;
}

bool isIngredient(int64_t id) {
  return items::GearTiers::isMineral(id) || ForgeCrafting::isCommonMaterialId(id) || ForgeCrafting::isEssenceId(id) ||
         ForgeCrafting::elementForRune(id) || ElementalShardCatalog::isSalvageableShardId(id) ||
         id == ForgeCost::kSoulShardItemId;
}

TextStyle cardStyle(double size, int weight, Color c) {
  TextStyle s;
  s.fontSize = size;
  s.fontWeight = weight;
  s.color = c;
  return s;
}

}  // namespace

SimIntentPtr highForgeKindleIntent(const std::vector<HighForgeBagRow>& bag, const Codex& learned) {
  HolyForgeCookIntent in;
  in.actorId = "local";
  std::vector<CrucibleRow> rows;
  for (const auto& r : bag) {
    if (!r.instanceId || !isIngredient(r.itemClassId) || r.count < 1) continue;
    if (in.inventoryIndices.size() >= 12) break;
    in.inventoryIndices.push_back(r.inventoryIndex);
    in.itemInstanceIds.push_back(*r.instanceId);
    in.counts.push_back(r.count);
    rows.push_back({r.inventoryIndex, r.itemClassId, r.count});
  }
  const auto materials = ForgeCrucibleCraft::materialsOf(rows);
  if (!materials || ForgeCrucibleCraft::mineralsOf(*materials).empty()) return nullptr;
  // A class whose pattern was learned is tried first; otherwise any class
  // the offering can forge, and the forge answers whether it is known.
  std::vector<const ForgeCraftClass*> order;
  for (const auto& c : ForgeCraftClass::all()) {
    const int64_t g = ForgeCrucibleCraft::groupFor(c, *materials);
    if (g > 0 && ForgeCrafting::knowsBasePattern(learned, c.key, g)) order.push_back(&c);
  }
  for (const auto& c : ForgeCraftClass::all()) order.push_back(&c);
  const Codex everyPattern = [] {
    auto ids = ForgeCrafting::baseRecipeIds();
    return Codex(ids.begin(), ids.end());
  }();
  const auto yes = [](const ForgeCost&) { return true; };
  const auto yesMany = [](const ForgeCost&, int64_t) { return true; };
  for (const ForgeCraftClass* c : order) {
    const int64_t g = ForgeCrucibleCraft::groupFor(*c, *materials);
    if (g < 1) continue;
    const auto templates = ForgeCrafting::templatesFor(*c, g);
    if (templates.empty()) continue;
    ForgeCraftChoice choice{1, std::string(c->key), templates.front(),
                            ForgeCrafting::suggestedName(*c, templates.front()), 0};
    const ForgeCruciblePlan plan = ForgeCrucibleCraft::plan(choice, everyPattern, yes, yesMany,
                                                            std::numeric_limits<int64_t>::max(), *materials, {});
    if (plan.block) continue;
    in.craft = std::move(choice);
    return makeIntent(std::move(in));
  }
  return nullptr;
}

std::string applyHighForgeResult(const ForgeCraftResultEvent& e) {
  if (e.action == "learn" && e.success) learnedThisSession().insert(e.recipeItemId);
  std::string text = ForgeTexts::resultMessage(e);
  auto& state = highForgeOverlayStateManager();
  state.reportCraft(e, text);
  state.notifyListeners();
  // The occultist's views show the answers about their own item.
  OccultistForgeNews::reportResult(e);
  return text;
}

void installHighForgeStandIn(HighForgeBag bag, HighForgeSubmit submit) {
  if (!bag || !submit) {
    setHudPanelView(GamePanel::highForge, {});
    return;
  }
  setHudPanelView(GamePanel::highForge, [bag, submit](BuildContext&, std::function<void()> close) -> V {
    return listenableBuilder(&highForgeOverlayStateManager(), [bag, submit, close](BuildContext&) -> V {
      auto& state = highForgeOverlayStateManager();
      const Color gold(0xFFD4A84B), ink(0xFFEDE3D0);
      std::vector<V> lines{gameUiText("Holy Forge", true, cardStyle(20, 700, gold)), sizedBox(0, 8),
                           gameUiText("Lay tier minerals and land materials in the crucible to forge a learned "
                                      "pattern. Half of all forgings fail.",
                                      true, cardStyle(13, 500, ink)),
                           sizedBox(0, 12)};
      if (state.craftMessage) lines.push_back(keyed("high-forge-message", gameUiText(*state.craftMessage, false,
                                                                                     cardStyle(13, 500, ink))));
      if (state.lastCraftMessage)
        lines.push_back(keyed("high-forge-result", gameUiText(*state.lastCraftMessage, false,
                                                              cardStyle(14, 600, gold))));
      lines.push_back(sizedBox(0, 12));
      lines.push_back(keyed("high-forge-kindle", filledButton(L10n::render("Kindle the crucible"), [bag, submit] {
        auto& s = highForgeOverlayStateManager();
        SimIntentPtr intent = highForgeKindleIntent(bag(), learnedThisSession());
        if (intent) {
          s.craftMessage = L10n::render("The crucible is kindled...");
          submit(intent);
        } else {
          s.craftMessage = L10n::render("The flame needs a tier mineral.");
        }
        s.notifyListeners();
      })));
      lines.push_back(sizedBox(0, 8));
      lines.push_back(keyed("panel-close", filledButton(L10n::render("Close"), close)));
      auto card = hudFramedBox(Color(0xF2161210), gold, 10, EdgeInsets::all(24),
                               column(std::move(lines),
                                      {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                               420);
      // The backdrop takes the taps meant for the world; the card's own
      // buttons stand above it (an absorbing box hides its children too).
      return stack({positionedFill(absorbPointer(coloredBox(Color(0x66000000), emptyBox()))), center(card)},
                   {Alignment::topLeft(), StackFit::expand});
    });
  });
}

}  // namespace vorthune
