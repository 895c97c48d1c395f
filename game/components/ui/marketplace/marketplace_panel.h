#pragma once
// The Auction House panel: the market ledger with its order books, the
// player's own offers and the mailbox of parcels. It changes nothing
// itself: every action is a marketplace intent with a fresh request id, the
// simulation answers with a snapshot (which the bridge applies to gold,
// coins and bag) or a refusal, and the panel redraws from the last snapshot.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/ui/marketplace/market_model.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"

namespace vorthune {

// The text for a refusal's reason code; unknown codes read as a refusal.
std::string marketplaceRejectionMessage(const std::string& code);
// "mkt-<micros>-<counter>".
std::string marketplaceRequestId(int64_t micros, int64_t counter);

enum class MarketLayout { wide, medium, narrow };
MarketLayout marketLayoutFor(double width);

// The create dialog's suggested price: undercut the lowest ask (or take
// the bid) when selling, outbid the highest bid (or take the ask) when buying.
std::optional<int64_t> marketSuggestedPrice(MarketplaceSide side, std::optional<int64_t> lowestAsk,
                                            std::optional<int64_t> highestBid);
// The create dialog's largest amount, within 0..10,000.
int64_t marketCreateMaxQuantity(MarketplaceSide side, int64_t owned, int64_t gold, int64_t unitPrice);
// The fill dialog's largest amount.
int64_t marketFillMax(const MarketplaceOffer& offer, int64_t owned, int64_t gold);

struct MarketOfferDraft {
  int64_t quantity = 0, unitPrice = 0;
};

struct MarketCreateOfferQuestion {
  MarketplaceSide side = MarketplaceSide::sell;
  MarketplaceItemKey key;
  int64_t owned = 0, gold = 0, usedSlots = 0;
  std::optional<int64_t> lowestAsk, highestBid;
  int64_t initialQuantity = 1;
};
engine::Future<std::optional<MarketOfferDraft>> showMarketCreateOfferDialog(engine::ui::BuildContext& c,
                                                                           MarketCreateOfferQuestion q);
engine::Future<std::optional<int64_t>> showMarketFillOfferDialog(engine::ui::BuildContext& c, MarketplaceOffer offer,
                                                                 int64_t owned, int64_t gold);
engine::Future<std::optional<bool>> showMarketCancelOfferDialog(engine::ui::BuildContext& c, MarketplaceOffer offer);
engine::Future<std::optional<int64_t>> showMarketInventoryPicker(engine::ui::BuildContext& c);

// The Market tab: ledger, categories, search, sort and the item detail.
class MarketBrowseView : public engine::ui::StatefulView {
 public:
  std::vector<MarketplaceCatalogSummary> summaries;
  std::vector<MarketplaceOffer> offers;
  std::set<std::string> myOfferIds;
  std::optional<MarketplaceItemKey> selectedKey;
  std::function<void(const MarketplaceItemKey&)> onSelect;
  std::function<void(const MarketplaceOffer&)> onFill;
  std::function<void(MarketplaceSide, const MarketplaceItemKey&)> onCreate;
  // The search box's text at the start (a test's, a driver's).
  std::string initialSearch;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

engine::ui::V marketItemDetail(const std::optional<MarketplaceItemKey>& key, const std::vector<MarketplaceOffer>& offers,
                               const std::set<std::string>& myOfferIds,
                               std::function<void(const MarketplaceOffer&)> onFill,
                               std::function<void(MarketplaceSide, const MarketplaceItemKey&)> onCreate,
                               std::function<void()> onBack);

// The own offers and the mailbox; `nowMicros` is taken once per build.
engine::ui::V marketMyOffersTab(const std::vector<MarketplaceOffer>& offers, int64_t sellCount, int64_t buyCount,
                                int64_t nowMicros, std::function<void()> onListFromBag,
                                std::function<void(const MarketplaceOffer&)> onCancel);
engine::ui::V marketMailboxTab(const std::vector<MarketplaceInboxEntry>& parcels,
                               std::function<void(const MarketplaceInboxEntry&)> onCollect,
                               std::function<void()> onCollectAll);
// "Purchase delivered" and the others; "Parcel" for an unknown reason.
std::string marketParcelTitle(const std::string& reason);

class MarketplacePanel : public engine::ui::StatefulView {
 public:
  explicit MarketplacePanel(std::function<void()> close) : close(std::move(close)) {}
  // Through the game screen's panel manager.
  std::function<void()> close;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The local character's bag, gold and coins as the panel reads them.
const Inventory* marketplaceBag();
int64_t marketplaceGold();
int64_t marketplaceVyreCoins();
int64_t marketplaceNowMicros();

}  // namespace vorthune
