/*
 * Decides whether an item may be offered for salvage: gems, shards and the offer items pass by id
 * alone, while other gear needs an item table row whose kind and uniqueness are accepted.
 */
#include "components/game/items/local_salvage.h"

#include "components/catalogs/item_import.h"
#include "components/game/items/item.h"
#include "sim/salvage.h"

namespace vorthune {

bool LocalSalvage::canSalvage(const Item& item) {
  const int64_t id = item.classID();
  if (id == kBlessedGem || id == kSoulGem || (id >= kFirstShard && id <= kLastShard)) return true;
  if (salvage::isOfferAltairSalvageItem(id)) return true;
  const ItemData* data = ItemImport::byId(id);
  return data && salvage::salvageGearKindAccepted(data->row.kind, data->row.unique);
}

}  // namespace vorthune
