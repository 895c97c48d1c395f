/*
 * Holds the content of one open NPC card and draws it as a popup. An action button calls the
 * state, which hands the action to `world` and then refreshes: `open` fetches the content anew and
 * notifies, and the listening overlay rebuilds from it. The shop line and the directions are kept
 * beside that content, so they outlast a refresh for the same NPC and go when another NPC is
 * opened or the card closes. With no `world`, actions go nowhere and the card uses the NPC's id as
 * its name.
 */
#include "components/ui/npc_card/npc_service_card.h"

#include "components/ui/overlay_frame.h"
#include "platform/gfx/color.h"
#include "platform/ui/layout.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

// Serves both a first opening and every refresh. A different id drops the old shop line and
// directions; the same id keeps them, which is why the answer that `buy` or `askWay` has just
// stored is still there when the card is redrawn.
void NpcServiceCardState::open(const std::string& npcId) {
  if (!_shown || _shown->npcId != npcId) {
    _shopLine.clear();
    _direction.reset();
  }
  NpcServiceCardContent c;
  if (world) c = world->contentOf(npcId);
  // Written after the fetch, so the requested id wins over whatever `contentOf` filled in; later
  // calls to `world` pass this one.
  c.npcId = npcId;
  if (c.name.empty()) c.name = npcId;
  // `refresh` passes an id that lives inside `_shown` itself, so it has to be copied into `c`
  // before this assignment replaces the old content.
  _shown = std::move(c);
  notifyListeners();
}

void NpcServiceCardState::close() {
  if (!_shown) return;
  _shown.reset();
  _direction.reset();
  _shopLine.clear();
  notifyListeners();
}

void NpcServiceCardState::refresh() {
  if (_shown) open(_shown->npcId);
}

// The refresh fetches the lists again, so the card shows what the world reports after the action.
// It also checks `_shown` once more, so a card closed during the call stays closed.
void NpcServiceCardState::accept(const std::string& questId) {
  if (!_shown) return;
  if (world) world->accept(_shown->npcId, questId);
  refresh();
}

void NpcServiceCardState::turnIn(const std::string& questId) {
  if (!_shown) return;
  if (world) world->turnIn(_shown->npcId, questId);
  refresh();
}

void NpcServiceCardState::say(const NpcServiceCardTalk& talk) {
  if (!_shown) return;
  if (world) world->say(_shown->npcId, talk);
  refresh();
}

// Ignored unless the content on show has a shop. The answer is stored before the refresh, so one
// notification brings the message together with the new goods and gold.
void NpcServiceCardState::buy(int64_t itemId) {
  if (!_shown || !_shown->shop) return;
  if (world) _shopLine = world->buy(_shown->npcId, itemId);
  refresh();
}

void NpcServiceCardState::sell(int64_t slot) {
  if (!_shown || !_shown->shop) return;
  if (world) _shopLine = world->sell(slot);
  refresh();
}

// No answer, or no world, clears the directions, and the overlay goes back to the card's ordinary
// rows.
void NpcServiceCardState::askWay(const std::string& nodeId) {
  if (!_shown) return;
  _direction = world ? world->direction(_shown->npcId, nodeId) : std::nullopt;
  refresh();
}

void NpcServiceCardState::setShopLine(std::string line) {
  // An unchanged line causes no rebuild, and a closed card takes no message.
  if (!_shown || line == _shopLine) return;
  _shopLine = std::move(line);
  notifyListeners();
}

NpcServiceCardState& npcServiceCardState() {
  // Built on the first call and kept until the program exits, which lets the overlay's callbacks
  // hold a plain pointer to it.
  static NpcServiceCardState s;
  return s;
}

namespace {
// The button's key is the prefix plus the quest id, so one quest listed under both "Turn in" and
// "Accept" still gets two distinct keys.
V questLine(const NpcServiceCardQuest& q, const std::string& label, const std::string& key,
            std::function<void()> action) {
  return row({expanded(overlayText(q.title, 16, 600, Color(0xFFEDE3D0), false)), sizedBox(12, 0),
              overlayButton(label, std::move(action), key + q.questId, 14)},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
}
V shopLine(const std::string& label, const std::string& detail, const std::string& price, const std::string& button,
           bool enabled, const std::string& key, std::function<void()> action) {
  std::vector<V> text{overlayText(label, 15, 600, Color(0xFFEDE3D0), false)};
  if (!detail.empty()) text.push_back(overlayText(detail, 12, 500, kOverlayMuted, false));
  return row({expanded(column(text, {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min})),
              sizedBox(8, 0), overlayText(price, 14, 700, kOverlayGold, false), sizedBox(10, 0),
              enabled ? overlayButton(button, std::move(action), key, 13)
                      : overlayText(button, 13, 500, kOverlayMuted, false)},
             {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max});
}

// The vendor's goods on the left and the bag rows it would take on the
// right, both from the top, so that the first of each stands in one place.
void addShopRows(NpcServiceCardState* state, const NpcServiceCardShop& shop, std::vector<V>& rows) {
  rows.push_back(keyed("npc-card-shop-title", overlayText(shop.title, 17, 800, kOverlayGold, false)));
  rows.push_back(keyed("npc-card-gold", overlayText("Gold: " + std::to_string(shop.gold), 14, 600, kOverlayMuted, false)));
  // A single space stands in for an empty message, so the row is present before the first purchase
  // as well as after it.
  rows.push_back(keyed("npc-card-shop-line", overlayText(state->shopLine().empty() ? " " : state->shopLine(), 14, 600,
                                                         Color(0xFFEDE3D0), false)));
  rows.push_back(sizedBox(0, 6));
  std::vector<V> goods{overlayText("Buy", 15, 700, kOverlayMuted, false), sizedBox(0, 4)};
  for (const NpcServiceCardGood& g : shop.goods) {
    const std::string label = g.countLabel.empty() ? g.name : g.name + " " + g.countLabel;
    // A good with `maxPurchases` of 0 stays listed with its price but has no working button.
    goods.push_back(shopLine(label, g.description, std::to_string(g.price) + " gold", "Buy", g.maxPurchases > 0,
                             "npc-card-buy-" + std::to_string(g.itemId), [state, id = g.itemId] { state->buy(id); }));
    goods.push_back(sizedBox(0, 4));
  }
  std::vector<V> sales{overlayText(shop.sellables.empty() ? "Nothing in your bag I would buy." : "Sell from your bag",
                                   15, 700, kOverlayMuted, false),
                       sizedBox(0, 4)};
  for (const NpcServiceCardSellable& s : shop.sellables) {
    // The count shows only for stacks: 3 gives the name with " x3", 1 gives the bare name.
    const std::string label = s.count > 1 ? s.name + " x" + std::to_string(s.count) : s.name;
    sales.push_back(shopLine(label, "", std::to_string(s.price) + " gold", "Sell", true,
                             "npc-card-sell-" + std::to_string(s.slot), [state, slot = s.slot] { state->sell(slot); }));
    sales.push_back(sizedBox(0, 4));
  }
  const FlexOptions top{MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min};
  rows.push_back(row({expanded(column(goods, top)), sizedBox(18, 0), expanded(column(sales, top))},
                     {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::max}));
}

}  // namespace

V npcServiceCardOverlay() {
  auto* state = &npcServiceCardState();
  return listenableBuilder(state, [state](BuildContext&) -> V {
    const auto& shown = state->shown();
    if (!shown) return emptyBox();
    std::vector<V> rows{keyed("npc-card-name", overlayText(shown->name, 22, 800, kOverlayGold, false)),
                        sizedBox(0, 12)};
    // Directions take over the whole card: while they are set, the quest, talk and shop rows are
    // not built, and "Thank you." closes the card instead of returning to them.
    if (const auto& way = state->direction()) {
      rows.push_back(keyed("npc-card-direction", overlayText(way->text, 15, 500, Color(0xFFEDE3D0), false)));
      rows.push_back(sizedBox(0, 14));
      // The next node's id is copied into the callback because `askWay` replaces the direction it
      // came from; each press may bring another follow-up.
      if (way->nextNodeId)
        rows.push_back(overlayButton("And the other contract?", [state, next = *way->nextNodeId] { state->askWay(next); },
                                     "npc-card-way-more"));
      rows.push_back(sizedBox(0, 8));
      rows.push_back(overlayButton("Thank you.", [state] { state->close(); }, "npc-card-way-thanks"));
      return keyed("npc-card", overlayScrim(overlayPopupScroll(overlayCard(rows, "npc-card-frame"), 460), 0.4));
    }
    for (const NpcServiceCardTalk& t : shown->talks) {
      // The talk is wrapped as a quest row with its label in quotes. The callback owns a copy,
      // since the refresh in `say` replaces the list that `t` refers to.
      rows.push_back(questLine({t.questId, "\u201C" + t.label + "\u201D"}, "Say", "npc-card-say-",
                               [state, t] { state->say(t); }));
      rows.push_back(sizedBox(0, 6));
    }
    for (const NpcServiceCardQuest& q : shown->turnIns) {
      rows.push_back(questLine(q, "Turn in", "npc-card-turn-in-", [state, id = q.questId] { state->turnIn(id); }));
      rows.push_back(sizedBox(0, 6));
    }
    // Where the dialogue would offer it: just before the quest board.
    if (shown->askWayNodeId) {
      rows.push_back(row({expanded(overlayText("\u201CWhere do I go?\u201D", 16, 600, Color(0xFFEDE3D0), false)),
                          sizedBox(12, 0),
                          overlayButton("Ask", [state, node = *shown->askWayNodeId] { state->askWay(node); },
                                        "npc-card-ask-way", 14)},
                         {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max}));
      rows.push_back(sizedBox(0, 6));
    }
    for (const NpcServiceCardQuest& q : shown->offers) {
      rows.push_back(questLine(q, "Accept", "npc-card-accept-", [state, id = q.questId] { state->accept(id); }));
      rows.push_back(sizedBox(0, 6));
    }
    // Shown only if none of the sections has a row; a shop counts even when its goods list is
    // empty.
    if (shown->offers.empty() && shown->turnIns.empty() && shown->talks.empty() && !shown->shop &&
        !shown->askWayNodeId)
      rows.push_back(overlayText("Nothing for you right now.", 15, 500, kOverlayMuted));
    // A vendor's list runs long: its Close stands above the goods.
    rows.push_back(sizedBox(0, 14));
    rows.push_back(overlayButton("Close", [state] { state->close(); }, "npc-card-close"));
    if (shown->shop) {
      rows.push_back(sizedBox(0, 10));
      addShopRows(state, *shown->shop, rows);
    }
    // The goods and the sales stand side by side, so a card with a shop passes 940 here and any
    // other 460.
    return keyed("npc-card", overlayScrim(overlayPopupScroll(overlayCard(rows, "npc-card-frame"), shown->shop ? 940 : 460), 0.4));
  });
}

}  // namespace vorthune
