#pragma once
// The details card of one item, over a dimming barrier: kind line, icon,
// name, footnote, the stat chips, the unique ability cards and the action
// buttons. The bag panel and the stash
// share it; a stash entry whose class cannot be made into an item still
// gets a card from the entry itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/image_assets.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/shard_blessing_texts.h"
#include "components/ui/inventory/inventory_rules.h"
#include "components/ui/inventory/item_detail_lines.h"
#include "platform/ui/element.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune::inventory_ui {

struct ItemDetailsViewData {
  int64_t classId = 0;
  std::string name;
  std::string subtitle;  // the kind label of the header
  int64_t artClassId = 0;
  // The item's own picture (a stash entry's: its art class's sprite).
  ImageBytes iconBytes;
  bool equipped = false;
  std::optional<DamageElement> element;  // the glow of an infused wand
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::vector<ItemStatLine> statLines;
  std::vector<std::string> abilityLines;
  std::optional<std::string> footnote;
  // The crystal shards' passives it carries, one violet banner each.
  std::vector<ShardPassiveDisplay> passiveLines;
  bool unique = false;
  std::optional<std::string> boundTo;  // the account an account-bound entry belongs to
  // The one line the action bar's bind popup shows under the name: every
  // stat line as "label value", joined by " - "; the subtitle when there is none.
  std::string bindSubtitle() const;
  // The bind popup of this item through the bag's world (none: nothing):
  // its class, name, bind subtitle, own bytes and its art's asset.
  void openBind(BagWorld* world) const;
  // `equippedClassIds` (what the character wears) decide the cleave notice
  // of a worn item; a given footnote replaces the computed one.
  static ItemDetailsViewData fromItem(const Item& item, bool equipped, const std::vector<int64_t>& equippedClassIds = {},
                                      std::optional<std::string> footnote = std::nullopt);
  static ItemDetailsViewData fromStashEntry(const HeadlessInventoryEntry& entry);
};

// A shard's passive on the card: its caption in capitals, its name and what
// it does, in a violet box.
engine::ui::V shardPassiveBanner(const ShardPassiveDisplay& passive);
// One unique ability of the card, under the caption "EPIC UNIQUE ABILITY".
engine::ui::V uniqueAbilityCard(const std::string& text);

// One stat of the stats row or the details card.
engine::ui::V statChipView(const std::string& key, const std::string& label, const std::string& value, bool accent,
                           double width);

// `onClose` runs for the card's close button and a tap beside the card.
engine::ui::V itemDetailsPopup(const ItemDetailsViewData& data, std::vector<ItemDetailAction> actions,
                               std::function<void()> onClose, std::function<void()> onBarrierTap = nullptr);

}  // namespace vorthune::inventory_ui
