#pragma once
// The item rules' hooks into the catalogue load. They gather the weapon
// sheet's regions, the pets' food drops and the forge's material drops, so
// they sit with the forge, which sees both the item rules and its own.
namespace vorthune::items {

// Installs the weapon sheet regions, pet food and forge material drops.
void installItemCatalogueHooks();

}  // namespace vorthune::items
