/*
 * Builds the row of looks for the base item in force, with a caption and any extra cost under it.
 * The skin line of the base item gives the looks in rank order, and the holdings' skins say how
 * far along that line the player may pick. A tap only reports the look through `pick`; storing it
 * and redrawing are the caller's work.
 */
#include "components/ui/forge/high_forge_craft_skins.h"

#include "components/catalogs/item_import.h"
#include "components/ui/character/character_skins_tab.h"
#include "components/ui/character/forge_skin_tile.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/forge/high_forge_craft_cost.h"
#include "components/ui/item_icons.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "sim/forge/forge_skins.h"
#include "sim/forge/forge_texts.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

std::optional<V> forgeCraftSkinPicker(const ForgeCraftSelection& s, int64_t lookClassId,
                                      const ForgeCraftHoldings& h, const std::function<void(int64_t)>& pick) {
  if (!s.craftClass || s.templateClassId < 1) return std::nullopt;
  const ForgeSkinLine* line = ForgeSkins::lineFor(s.templateClassId);
  if (!line || line->arts.size() < 2) return std::nullopt;
  // A stored look of 0 stands for the base, which is the first art of the line.
  const int64_t shown = lookClassId >= 1 ? lookClassId : line->arts.front();
  const int64_t rank = line->rankOf(shown);
  const ForgeSkinRarity rarity = line->rarityAt(rank);
  const int64_t unlocked = ForgeSkins::unlockedIn(*line, h.skins);
  std::vector<V> tiles;
  for (size_t d = 0; d < line->arts.size(); ++d) {
    const int64_t art = line->arts[d];
    // `unlocked` is a rank, not a count: with 2, the looks at ranks 0, 1 and 2 can be picked and
    // those from 3 on are locked.
    const bool locked = int64_t(d) > unlocked;
    // A locked look is shown, framed in its rarity, but cannot be picked.
    ForgeSkinTileLook tile;
    tile.art = art;
    tile.gearGroup = line->gearGroup;
    tile.rarity = line->rarityAt(int64_t(d));
    tile.name = ForgeTexts::itemName(art);
    tile.unlocked = !locked;
    tile.selected = !locked && int64_t(d) == rank;
    // The base look is reported as 0 instead of its own art id, the form in which the draft stores
    // it. A locked tile gets no action at all.
    if (!locked && pick) tile.onTap = [pick, look = d == 0 ? int64_t(0) : art] { pick(look); };
    tile.size = 32;
    tiles.push_back(keyed("forge-skin-" + std::to_string(art), forgeSkinTile(tile)));
  }
  std::vector<V> lines{gameUiText(L10n::render("Skin:"), false, gameTextStyle(12, 600, Color(0xFFEDE3D0))), sizedBox(0, 4),
                       keyed("forge-skins", wrap(std::move(tiles), {.spacing = 4, .runSpacing = 4})), sizedBox(0, 4),
                       keyed("forge-skin-caption",
                             gameUiText(forgeSkinsPickCaption(shown, rarity), false, gameTextStyle(11, 500, Color(0xFFA89A86))))};
  // An empty line means there is no extra cost to tell, and its row is left out.
  const std::string extra =
      forgeSkinsExtraCostLine(*s.craftClass, line->gearGroup, rarity, s.element, s.templateClassId);
  if (!extra.empty())
    lines.push_back(keyed("forge-skin-cost", gameUiText(extra, false, gameTextStyle(11, 600, Color(0xFFFFAB40)))));
  return keyed("forge-skin-section",
               column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}));
}

}  // namespace vorthune
