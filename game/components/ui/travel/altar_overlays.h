#pragma once
// The cards of the offer and summon altars. A tap on an altar tile opens the
// card; the player picks bag rows until the altar's count is reached, and the
// pick that completes it sends the offering. The client never matches the
// picks against the altar's list: the simulation checks the items, the keys,
// the distance and the fight status and answers with a code, which the card
// shows as text. `isSubmitting` is the only guard against a second send.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "sim/items/offer_altars.h"
#include "sim/protocol/intent.h"
#include "utils/change_notifier.h"

namespace vorthune {

class Inventory;
struct OfferAltairResultEvent;
struct SummonAltairResultEvent;

// One bag position as the altar cards list it.
struct AltarBagRow {
  int64_t inventoryIndex = 0;
  int64_t itemId = 0;
  std::string name;
  int64_t count = 1;
  bool operator==(const AltarBagRow&) const = default;
};
using OfferAltairBagRow = AltarBagRow;
using SummonAltairBagRow = AltarBagRow;

// The bag in order as rows; empty places are skipped, positions kept.
std::vector<AltarBagRow> altarBagRows(const Inventory& bag);

// What both altar cards share: the picks, the send guard, the last refusal.
class AltarPickState : public ChangeNotifier {
 public:
  using BagRows = std::function<std::vector<AltarBagRow>()>;
  using Submit = std::function<void(SimIntentPtr)>;

  std::vector<int64_t> requiredItemIds;
  std::optional<std::string> error;
  bool isSubmitting = false;
  // Replaced by a new list on every change; a position may repeat.
  std::vector<int64_t> selectedInventoryIndices;
  BagRows bagRows;
  Submit submit;

  virtual bool hasAltar() const = 0;
  // Adds one pick; true once the picks reach the altar's count.
  bool selectInventoryIndex(int64_t bagIndex);
  // Enters the submitting state when the picks are complete.
  bool beginSubmit();
  // Clears the altar, the picks, the error, both functions and the guard;
  // silent when there is nothing to clear.
  void close();
  // The refusal of the simulation: picks emptied, text shown, picking again.
  void refuse(std::string text);

 protected:
  void openWith(std::vector<int64_t> items, BagRows rows, Submit send);
  virtual void clearAltar() = 0;
  // The tap on a bag tile: pick, and send once complete.
  template <class MakeIntent>
  void pickAndSend(const AltarBagRow& row, MakeIntent make);
};

class OfferAltairOverlayState : public AltarPickState {
 public:
  std::optional<items::OfferAltair> altar;
  bool hasAltar() const override { return altar.has_value(); }
  void open(items::OfferAltair served, BagRows rows, Submit send);
  // A key-only altar sends at once with no picks.
  bool submitKeyOnly();
  void offer(const AltarBagRow& row);
  // The simulation's answer for the local actor (the bridge filters actors).
  void applyResult(const OfferAltairResultEvent& e);

 protected:
  void clearAltar() override { altar.reset(); }
};
OfferAltairOverlayState& offerAltairOverlayState();

class SummonAltairOverlayState : public AltarPickState {
 public:
  std::optional<items::SummonAltair> altar;
  // Kept by `close`, reset by `open`.
  bool privateSummon = false;
  bool hasAltar() const override { return altar.has_value(); }
  void open(items::SummonAltair served, BagRows rows, Submit send);
  void setPrivateSummon(bool value);
  void summon(const AltarBagRow& row);
  void apply(const SummonAltairResultEvent& e);

 protected:
  void clearAltar() override { altar.reset(); }
};
SummonAltairOverlayState& summonAltairOverlayState();

std::string offerAltairRejectionText(const std::string& code);
std::string summonAltairRejectionText(const std::string& code);

// Escape over an open altar card: closes it unless an offering is in flight,
// and takes the key either way; false when the card is closed.
bool altarCardEscape(AltarPickState& state);

// The openers the hero's tap reaches once it stands at the altar: the bag
// rows are read at each build, the submit stamps the local actor.
void openOfferAltarCard(const items::OfferAltair& altar, AltarPickState::BagRows rows, AltarPickState::Submit send);
void openSummonAltarCard(const items::SummonAltair& altar, AltarPickState::BagRows rows,
                         AltarPickState::Submit send);

// An altar intent copied with the local actor's id, as the opener's submit
// sends it; any other intent passes unchanged.
SimIntentPtr altarIntentAsLocal(const SimIntentPtr& intent);

// The full-screen cards; empty while their state holds no altar.
engine::ui::V offerAltairOverlay();
engine::ui::V summonAltairOverlay();

}  // namespace vorthune
