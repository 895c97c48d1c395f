#pragma once
// The Sell pane of Ulf's shop: the bag with what the vendor pays for each
// row. A tap sells one unit, a long press the whole row; the notice says
// "Sold for" only once the sale's answer came back with its gold.
#include <cstdint>
#include <memory>

#include "platform/ui/element.h"

namespace vorthune {

class Item;

// What the vendor pays for one sale of the row: one unit of a stacking
// class, else the whole item; 0 when it does not buy it.
int64_t ulfSellPrice(const Item& item);

class UlfSellView : public engine::ui::StatefulView {
 public:
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
