/*
 * Registers the weapon sheet classifier, the pet food drops and the forge's loot row rewriter with
 * the catalogue; the rewriter is installed last.
 */
#include "sim/forge/item_catalogue_hooks.h"

#include "imports/item_services.h"
#include "imports/monster_services.h"
#include "sim/forge/forge_material_drops.h"
#include "sim/items/pets.h"
#include "sim/items/weapon_sheet_regions.h"

namespace vorthune::items {

void installItemCatalogueHooks() {
  WeaponSheetCatalog::install(classifyWeaponSheetCell);
  installPetFoodDrops();
  forge_material_drops::install(ForgeMaterialDrops::rewriteLootRows);
}

}  // namespace vorthune::items
