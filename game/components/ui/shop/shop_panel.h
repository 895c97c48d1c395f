#pragma once
// The shop panel: Ulf's goods by category with a Buy and a Sell pane, and
// the Vyre coin shop with its Zorer Iziru card. It never changes game state:
// a purchase goes to the simulation as a cart (or, with no simulation, to
// the character's own purchase) and the notice under the offers says what
// the authority answered. Prices shown are the catalogue's; the authority
// prices the cart again.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/shop/shop_catalog.h"
#include "components/ui/top_overlay_state.h"
#include "platform/runtime/future.h"
#include "platform/runtime/executor.h"
#include "platform/ui/element.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/night_reign/night_reign_client.h"

namespace vorthune {

class NightReignState;
class ShopOverlayStateManager;
class SimEvent;

// The price of a Zorer Iziru call, in Vyre coins.
inline constexpr int64_t kNightReignCallCoins = 1000;
// How long a sent purchase waits for its answer before the notice says so.
inline constexpr engine::Duration kShopAnswerTimeout = engine::milliseconds(30000);

// "Purchase rejected: ..." for an authority's reason code.
std::string shopRejectionMessage(const std::string& reason);
// "1,200 gold", "1,000 Vyre Coins".
std::string shopFormatCurrency(int64_t amount, ShopCurrency currency);
// The notice for a purchase answer; "" for any other event.
std::string shopResultMessage(const SimEvent& event);
// "shop-<microseconds>-<counter>".
std::string shopRequestId(int64_t micros, int64_t counter);
// Offer columns for a grid this wide: cells of 108 (narrow) or 120 with
// 8 between, 2 to 8 of them.
int shopGridColumns(double width, bool narrow);
// Why the Zorer Iziru card is off; none while it may be called.
std::optional<std::string> nightReignDisabledReason(const NightReignState& state);
// What the panel lists: Ulf's offers of the category in the shop state's
// land (and only its `onlyItemIds` when set); every personal offer.
std::vector<ShopOffer> shopPanelOffers(ShopVendor vendor, ShopCategory category, const ShopOverlayStateManager& shop);
const char* shopCategoryLabel(ShopCategory category);
// One translated line of the shop and salvage panels, cut with an ellipsis.
engine::ui::V shopTextLine(const std::string& s, double size, uint32_t color, int weight = 500, int lines = 1,
                           engine::ui::TextAlign align = engine::ui::TextAlign::start);
// A box of the decoration's colour, border, corners and shadows, as the
// decoration draws it (its gradient aside), `child` over all.
engine::ui::V shopCellBox(const engine::ui::BoxDecoration& d, engine::ui::V child);
// A bag tile shown faded to `opacity` over the panel's fill (the tiles of
// the sell and salvage panes stand on it), its corners of `radius`.
engine::ui::V shopDimmedTile(engine::ui::V face, double opacity, double radius);
// `count` cells in rows of `columns`, each row `cellHeight` tall with
// `spacing` below it and between cells; rows out of view are not built.
engine::ui::V shopLazyGrid(int64_t count, int columns, double cellHeight, double spacing,
                           std::shared_ptr<const std::function<engine::ui::V(int64_t)>> cell);

// A step control that steps once on press, then every 80 ms after 400 ms
// held, while it stays enabled.
class HoldStepButton : public engine::ui::StatefulView {
 public:
  HoldStepButton(std::string icon, bool enabled, std::function<void()> step)
      : icon(std::move(icon)), enabled(enabled), step(std::move(step)) {}
  std::string icon;
  bool enabled;
  std::function<void()> step;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// What the quantity dialog is asked.
struct BuyQuantityQuestion {
  ShopOffer offer;
  std::string itemName;
  int64_t balance = 0;
  ShopCurrency currency = ShopCurrency::gold;
  std::vector<std::pair<int64_t, int64_t>> bagRows;  // (count, item class id)
  std::optional<int64_t> freeSlots;
  int64_t maxAffordable() const;
};

// The dialog's content; `onDone` gets the quantity, or none for Cancel.
class BuyQuantityDialog : public engine::ui::StatefulView {
 public:
  BuyQuantityDialog(BuyQuantityQuestion q, std::function<void(std::optional<int64_t>)> done)
      : question(std::move(q)), onDone(std::move(done)) {}
  BuyQuantityQuestion question;
  std::function<void(std::optional<int64_t>)> onDone;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};
engine::Future<std::optional<int64_t>> showBuyQuantityDialog(engine::ui::BuildContext& c, BuyQuantityQuestion q);

// Which element a rolled wand should carry; none when the player backs out.
engine::Future<std::optional<std::string>> showWandElementPicker(engine::ui::BuildContext& c,
                                                                 const std::string& wandName);

class ShopPanel : public engine::ui::StatefulView {
 public:
  explicit ShopPanel(TopOverlayStateManager& manager) : manager(&manager) {}
  TopOverlayStateManager* manager;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The shop panel while the shop is open, else none.
engine::ui::V shopOverlayPanel(TopOverlayStateManager& manager);

}  // namespace vorthune
