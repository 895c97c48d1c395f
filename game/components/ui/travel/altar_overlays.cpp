/*
 * Carries an altar card from opening to answer, with one state object per altar kind and one
 * shared picking logic. Opening stores the altar, the bag reader and the send function; each tile
 * tap adds a pick, and the completing pick raises isSubmitting before the intent is sent. The
 * result event then either closes the card or shows a refusal and lets the player pick again.
 * Changes of state notify listeners, and the overlays rebuild from that state.
 */
#include "components/ui/travel/altar_overlays.h"

#include <algorithm>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/client_bag.h"
#include "components/game/items/item.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/item_icons.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune {

using namespace engine::ui;

std::vector<AltarBagRow> altarBagRows(const Inventory& bag) {
  std::vector<AltarBagRow> rows;
  for (int64_t i = 0; i < bag.len(); ++i) {
    const ItemPtr& item = bag.items[size_t(i)];
    if (!item) continue;
    ItemInstanceView view{item->classId, item->enhanceLevel, item->craft() ? &*item->craft() : nullptr};
    // The row keeps the bag position, not its place in the list: with items at 0 and 2 and nothing
    // at 1, the rows carry 0 and 2. These positions are what the picks store and the intents send.
    rows.push_back({i, item->classId, ItemDisplay::name(view), item->count()});
  }
  return rows;
}

// ---------------------------------------------------------------- the shared picking

bool AltarPickState::selectInventoryIndex(int64_t bagIndex) {
  // False has two meanings: the pick was refused, or it was taken but more are needed. With two
  // required, the first pick returns false, the second true, and a third is refused. With none
  // required, every pick is refused.
  if (isSubmitting || selectedInventoryIndices.size() >= requiredItemIds.size()) return false;
  std::vector<int64_t> next = selectedInventoryIndices;
  next.push_back(bagIndex);
  selectedInventoryIndices = std::move(next);
  // Listeners run before beginSubmit is reached, so the completing pick causes two notifications:
  // one with the full picks, one with the busy state.
  notifyListeners();
  return selectedInventoryIndices.size() == requiredItemIds.size();
}

bool AltarPickState::beginSubmit() {
  // Comparing the counts also covers an altar that requires nothing: 0 picks equal 0 required,
  // which is how submitKeyOnly gets through without any selection.
  if (isSubmitting || !hasAltar() || !submit || selectedInventoryIndices.size() != requiredItemIds.size())
    return false;
  // Raised before listeners run and before anything is sent, so a tap arriving from either finds
  // the guard already set.
  isSubmitting = true;
  notifyListeners();
  return true;
}

void AltarPickState::close() {
  // The error and the guard are checked besides the altar, so leftovers of either are cleared even
  // when no altar is set.
  if (!hasAltar() && !error && !isSubmitting) return;
  clearAltar();
  requiredItemIds = {};
  selectedInventoryIndices = {};
  error.reset();
  bagRows = nullptr;
  submit = nullptr;
  isSubmitting = false;
  notifyListeners();
}

void AltarPickState::refuse(std::string text) {
  // The altar, its required ids and both functions stay, so the next picks can be sent without
  // reopening the card. Lowering the guard is what makes selectInventoryIndex accept picks again.
  isSubmitting = false;
  selectedInventoryIndices = {};
  error = std::move(text);
  notifyListeners();
}

void AltarPickState::openWith(std::vector<int64_t> items, BagRows rows, Submit send) {
  // The caller must have set its altar before this runs, because the notification at the end makes
  // the overlay rebuild, and it draws nothing without an altar.
  requiredItemIds = std::move(items);
  bagRows = std::move(rows);
  submit = std::move(send);
  error.reset();
  isSubmitting = false;
  selectedInventoryIndices = {};
  notifyListeners();
}

// The template body lives in this source file, so it can be instantiated only here, as offer and
// summon do. The make function runs only after beginSubmit has succeeded, so it may rely on an
// altar being set and the picks being complete.
template <class MakeIntent>
void AltarPickState::pickAndSend(const AltarBagRow& row, MakeIntent make) {
  if (!hasAltar() || !submit) return;
  // Stops here both for a refused pick and for one that still leaves the offering short; only the
  // completing pick goes on.
  if (!selectInventoryIndex(row.inventoryIndex)) return;
  if (!beginSubmit()) return;
  // The send may close or reopen the card: hold the function while it runs.
  Submit send = submit;
  send(make());
}

// ---------------------------------------------------------------- offer altar

void OfferAltairOverlayState::open(items::OfferAltair served, BagRows rows, Submit send) {
  // The ids are copied out first, since the next line moves the altar they belong to.
  std::vector<int64_t> items = served.itemIds;
  altar = std::move(served);
  openWith(std::move(items), std::move(rows), std::move(send));
}

bool OfferAltairOverlayState::submitKeyOnly() {
  // beginSubmit comes last because it changes state: checked earlier, it could leave the card busy
  // with nothing sent.
  if (!altar || !submit || !altar->isKeyOnly() || !beginSubmit()) return false;
  auto intent = std::make_shared<OfferAltairIntent>();
  intent->tileX = altar->x;
  intent->tileY = altar->y;
  Submit send = submit;
  send(intent);
  return true;
}

void OfferAltairOverlayState::offer(const AltarBagRow& row) {
  // The lambda runs inside pickAndSend, before the send, so capturing this and reading the altar
  // there is sound even if the send closes the card afterwards.
  pickAndSend(row, [this] {
    auto intent = std::make_shared<OfferAltairIntent>();
    intent->tileX = altar->x;
    intent->tileY = altar->y;
    intent->inventoryIndices = selectedInventoryIndices;
    return intent;
  });
}

void OfferAltairOverlayState::applyResult(const OfferAltairResultEvent& e) {
  if (e.success)
    close();
  else
    refuse(offerAltairRejectionText(e.reason.value_or("")));
}

OfferAltairOverlayState& offerAltairOverlayState() {
  // Only the slot is a local static, made on the first call; the state is asked from it on each
  // call.
  static const WorldStateSlot<OfferAltairOverlayState> slot;
  return slot.get();
}

// ---------------------------------------------------------------- summon altar

void SummonAltairOverlayState::open(items::SummonAltair served, BagRows rows, Submit send) {
  std::vector<int64_t> items = served.itemIds;
  altar = std::move(served);
  // Reset before openWith notifies, so the first build of the reopened card already shows the
  // choice switched off.
  privateSummon = false;
  openWith(std::move(items), std::move(rows), std::move(send));
}

void SummonAltairOverlayState::setPrivateSummon(bool value) {
  // Setting the same value again causes no rebuild.
  if (value == privateSummon) return;
  privateSummon = value;
  notifyListeners();
}

void SummonAltairOverlayState::summon(const AltarBagRow& row) {
  pickAndSend(row, [this] {
    auto intent = std::make_shared<SummonAltairIntent>();
    intent->tileX = altar->x;
    intent->tileY = altar->y;
    intent->inventoryIndices = selectedInventoryIndices;
    // The choice is read when the completing pick is made. Since that pick sends at once, the
    // player has to switch it before the last tap.
    intent->isPrivate = privateSummon;
    return intent;
  });
}

void SummonAltairOverlayState::apply(const SummonAltairResultEvent& e) {
  if (e.success)
    close();
  else
    refuse(summonAltairRejectionText(e.reason.value_or("")));
}

SummonAltairOverlayState& summonAltairOverlayState() {
  static const WorldStateSlot<SummonAltairOverlayState> slot;
  return slot.get();
}

// ---------------------------------------------------------------- texts

std::string offerAltairRejectionText(const std::string& code) {
  // Codes are compared by exact text, including case. A code without an entry here gets the
  // general sentence at the end, so a new rejection code still shows something.
  static const std::pair<const char*, const char*> kTexts[] = {
      {"notAdjacent", "Too far from the Offer Altair."},
      {"wrongItem", "That is not the offering this altar accepts."},
      {"inCombat", "You cannot offer while in combat."},
      {"destinationBlocked", "The destination is blocked."},
      {"destinationClosed", "That destination is full."},
      {"badIndex", "That item is no longer in your bag."},
      {"pocketFull", "The pocket is full. Your offering is still in your bag."},
      {"missingKey", "The altar stays cold. It wants something you do not carry."},
  };
  for (const auto& [c, text] : kTexts)
    if (code == c) return text;
  return "The offering was not accepted.";
}

std::string summonAltairRejectionText(const std::string& code) {
  // Kept apart from the offer texts because the same code can need other words: inCombat speaks of
  // summoning here and of offering there.
  static const std::pair<const char*, const char*> kTexts[] = {
      {"wrongItem", "That is not the offering this altar accepts."},
      {"notAdjacent", "Too far from the Summon Altair."},
      {"inCombat", "You cannot summon while in combat."},
      {"spawnBlocked", "There is no room beside the altar."},
      {"invalidCreature", "This altar has an invalid monster configuration."},
  };
  for (const auto& [c, text] : kTexts)
    if (code == c) return text;
  return "The summoning was not accepted.";
}

bool altarCardEscape(AltarPickState& state) {
  if (!state.hasAltar()) return false;
  if (!state.isSubmitting) state.close();
  return true;
}

void openOfferAltarCard(const items::OfferAltair& altar, AltarPickState::BagRows rows, AltarPickState::Submit send) {
  auto& state = offerAltairOverlayState();
  state.open(altar, std::move(rows), std::move(send));
  // Must follow open, which sets the altar and the send function that submitKeyOnly checks. The
  // card then shows its busy state at once and waits for the answer like any other offering.
  if (altar.isKeyOnly()) state.submitKeyOnly();
}

void openSummonAltarCard(const items::SummonAltair& altar, AltarPickState::BagRows rows,
                         AltarPickState::Submit send) {
  summonAltairOverlayState().open(altar, std::move(rows), std::move(send));
}

SimIntentPtr altarIntentAsLocal(const SimIntentPtr& intent) {
  if (auto o = intentAs<OfferAltairIntent>(intent)) {
    // The intent is shared, so the id is written to a copy and the caller's object stays as it
    // was.
    auto copy = std::make_shared<OfferAltairIntent>(*o);
    copy->actorId = "local";
    return copy;
  }
  if (auto s = intentAs<SummonAltairIntent>(intent)) {
    auto copy = std::make_shared<SummonAltairIntent>(*s);
    copy->actorId = "local";
    return copy;
  }
  return intent;
}

// ---------------------------------------------------------------- the cards

namespace {

// Side of the square tile. The icon and its spacing take 8 + 56 + 6 = 70 of the height, leaving
// about 42 for the name and the badges.
constexpr double kAltarTile = 112;

std::string altarCountLine(size_t required) {
  if (required == 0) return "The altar reads what you carry...";
  if (required == 1) return "Select 1 item from your bag";
  return "Select " + std::to_string(required) + " items from your bag";
}

// One bag row: icon, name, count badge, and how often it is picked.
V altarTile(const AltarBagRow& row, size_t picked, bool enabled, std::function<void()> onTap, const std::string& key) {
  std::vector<V> layers{positionedFill(column({sizedBox(0, 8), sizedBox(56, 56, ItemSprites::icon(row.itemId)),
                                               sizedBox(0, 6),
                                               padding(EdgeInsets::symmetric(4, 0),
                                                       overlayText(row.name, 12, 600, Color(0xFFEDE3D0), false))},
                                              {MainAxisAlignment::start, CrossAxisAlignment::center,
                                               MainAxisSize::max}))};
  if (row.count >= 2)
    layers.push_back(positioned({.right = 6, .bottom = 4},
                                overlayText("x" + std::to_string(row.count), 11, 700, kOverlayMuted, false)));
  // The same row may be picked more than once, so the tile shows how often, such as "offered x2",
  // together with a check mark and a thicker gold border.
  if (picked >= 1) {
    layers.push_back(positioned({.left = 6, .bottom = 4},
                                overlayText("offered x" + std::to_string(picked), 11, 700, kOverlayGold, false)));
    layers.push_back(positioned({.top = 4, .right = 6}, overlayText("\xE2\x9C\x93", 14, 800, kOverlayGold, false)));
  }
  BoxDecoration d;
  d.color = Color(0xFF201812);
  d.border = {picked ? kOverlayGold : Color(0xFF5A4A38), picked ? 2.0 : 1.0};
  d.borderRadius = 8;
  ContainerOptions o;
  o.decoration = d;
  V tile = container(o, sizedBox(kAltarTile, kAltarTile, stack(std::move(layers), {Alignment::topLeft(),
                                                                                     StackFit::expand})));
  // While an offering is in flight the tile has no tap target, and a tap on it ends in the empty
  // handler of the card.
  if (enabled) tile = tapTarget(tile, GameSfx::withClick(std::move(onTap)));
  return keyed(key, tile);
}

// The key is the prefix of the keys inside the card: "offer-altar-overlay" leads to
// "offer-altar-overlay-tile-3", "-status", "-close" and "-card".
struct AltarCardLook {
  std::string title, busySubtitle, busyStatus, key;
};

V altarCard(AltarPickState& state, const AltarCardLook& look, std::function<void(const AltarBagRow&)> tap,
            std::vector<V> extra) {
  const size_t required = state.requiredItemIds.size();
  const size_t picks = state.selectedInventoryIndices.size();
  const bool busy = state.isSubmitting;
  std::vector<V> rows{overlayText(look.title, 22, 800, kOverlayGold),
                      overlayText(busy ? look.busySubtitle : "Select item(s) from your bag", 13, 500, kOverlayMuted),
                      sizedBox(0, 12), overlayText("Offering", 12, 700, kOverlayMuted),
                      overlayText(altarCountLine(required), 15, 600),
                      overlayText(picks == required ? "\xE2\x9C\x93" : "\xE2\x86\x92", 16, 800, kOverlayGold, false),
                      sizedBox(0, 12)};
  // The bag is read again at each build rather than kept from opening, so the rows show its
  // contents as of the latest rebuild. Without a reader the card shows the empty bag text.
  const std::vector<AltarBagRow> bag = state.bagRows ? state.bagRows() : std::vector<AltarBagRow>{};
  if (bag.empty()) {
    rows.push_back(overlayText("Your bag is empty.", 14, 500, kOverlayMuted));
  } else {
    std::vector<V> tiles;
    for (const AltarBagRow& row : bag) {
      // Picks are matched by bag position: with picks 3, 3 and 5, the row at 3 counts 2 and the
      // row at 5 counts 1. Two rows of the same item therefore stay separate.
      const auto n = size_t(std::count(state.selectedInventoryIndices.begin(), state.selectedInventoryIndices.end(),
                                       row.inventoryIndex));
      // The row is captured by value because the bag list is local to this build and gone by the
      // time of the tap.
      tiles.push_back(altarTile(row, n, !busy, [tap, row] { tap(row); },
                                look.key + "-tile-" + std::to_string(row.inventoryIndex)));
    }
    WrapOptions w;
    w.spacing = 8;
    w.runSpacing = 8;
    w.alignment = WrapAlignment::center;
    rows.push_back(wrap(std::move(tiles), w));
  }
  rows.push_back(sizedBox(0, 12));
  for (V& v : extra) rows.push_back(std::move(v));
  if (state.error) rows.push_back(overlayText(*state.error, 14, 600, kOverlayWarning, false));
  // With one of two picks made this reads "Select offering 1 of 2". The last text shows when the
  // picks are complete but nothing is in flight, as for an altar with no required items after a
  // refusal.
  std::string status = busy             ? look.busyStatus
                       : picks < required ? "Select offering " + std::to_string(picks) + " of " + std::to_string(required)
                                          : std::string("Select the highlighted items above");
  std::vector<V> statusRow;
  if (busy) statusRow.push_back(spinner(14, kOverlayGold));
  statusRow.push_back(sizedBox(6, 0));
  statusRow.push_back(overlayText(status, 14, 600));
  rows.push_back(keyed(look.key + "-status", row(std::move(statusRow), {MainAxisAlignment::center,
                                                                        CrossAxisAlignment::center, MainAxisSize::min})));
  rows.push_back(sizedBox(0, 10));
  AltarPickState* s = &state;
  // Closed only while nothing is in flight; the button stays, disabled.
  rows.push_back(busy ? keyed(look.key + "-close", opacity(0.4, overlayText("Close", 16, 600, kOverlayGold)))
                      : overlayButton("Close", [s] { s->close(); }, look.key + "-close"));
  // A tap on the backdrop closes the card as Close does; the card keeps its
  // own taps (the innermost tap wins), so only a tap beside it closes.
  V card = onTap(overlayCard(std::move(rows), look.key + "-card"), [] {});
  V backdrop = onTap(overlayPopupScroll(std::move(card), 920), [s] {
    // The backdrop keeps its handler while busy, unlike the Close button, so the guard has to be
    // checked at the tap itself.
    if (!s->isSubmitting) s->close();
  });
  return keyed(look.key, overlayScrim(std::move(backdrop)));
}

}  // namespace

V offerAltairOverlay() {
  auto& state = offerAltairOverlayState();
  return listenableBuilder(&state, [&state](BuildContext&) -> V {
    if (!state.altar) return emptyBox();
    // The four look strings are matched by position: title, busy subtitle, busy status, key. They
    // share one type, so a swapped pair would still compile.
    return altarCard(state, {"Offer Altair", "Offering selected items...", "Offering...", "offer-altar-overlay"},
                     [&state](const AltarBagRow& row) { state.offer(row); }, {});
  });
}

V summonAltairOverlay() {
  auto& state = summonAltairOverlayState();
  return listenableBuilder(&state, [&state](BuildContext&) -> V {
    if (!state.altar) return emptyBox();
    const bool busy = state.isSubmitting;
    // The busy value is that of this build. It stays current because each change of isSubmitting
    // notifies and leads to a new build.
    V box = toggle(state.privateSummon, [&state, busy](bool on) {
      if (!busy) state.setPrivateSummon(on);
    });
    V privateRow = row({box, sizedBox(8, 0),
                        overlayText("Private summon (do not announce to the world)", 13, 500)},
                       {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min});
    // The label switches the choice as well as the box does. A tap on the box is taken by the box
    // itself, the innermost target, so it does not flip the value twice.
    if (!busy)
      privateRow = onTap(privateRow, [&state] { state.setPrivateSummon(!state.privateSummon); });
    else
      privateRow = opacity(0.5, absorbPointer(privateRow));
    // The private row is passed as extra content, which altarCard places below the bag tiles and
    // above the refusal text.
    return altarCard(state, {"Summon Altair", "Summoning the configured monster...", "Summoning...",
                             "summon-altar-overlay"},
                     [&state](const AltarBagRow& row) { state.summon(row); },
                     {keyed("summon-altar-private", privateRow), sizedBox(0, 8)});
  });
}

}  // namespace vorthune
