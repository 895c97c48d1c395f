// The solo world's NPC services over the panels: the card an accepted talk
// opens (a vendor's card buys and sells through the world, which prices
// both), the shop, salvage, occultist, marketplace, exchange, quest board
// and dialogue they lead to. The world declares them (solo_world.h) and
// includes no panel; the composition defines them over the panels, as it
// fills the world's other panel ports (game_composition_panels.cpp).
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include "components/catalogs/item_import.h"
#include "components/ui/shop/shop_catalog.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/items/held_units.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/solo_world.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/arena/arena_state.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/chronicle_state.h"
#include "components/ui/exchange/exchange_state.h"
#include "components/ui/forge/high_forge_state.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/marketplace/marketplace_overlay_state.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/ship/ship_voyage_panel.h"
#include "components/ui/ship/ship_voyage_state.h"
#include "sim/client_runtime.h"
#include "sim/lands.h"
#include "components/ui/shell_services.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_items.h"
#include "sim/salvage.h"
#include "sim/protocol/intent_shop.h"
#include "sim/world_sales.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/waygate_authority.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/quest_directions.h"
#include "sim/quests/quest_markers.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {

namespace {

// The vendor a city NPC's capability names ("" for none).
std::string vendorOf(const std::vector<CityNpcEntry>& npcs, const std::string& npcId) {
  for (const CityNpcEntry& n : npcs)
    if (n.id == npcId && n.capability == "shopUlf") return "ulf";
  return "";
}

// What the vendor would pay for one sale of the row: one unit of what sells
// by the unit, else the whole row; the simulation's own price rules.
int64_t cardSalePrice(const Item& item) {
  if (shop_sell::sellsAsUnit(item.classId)) return ShopCatalog::buybackUnitPrice(item.classId);
  return ShopCatalog::buybackPriceOf(item);
}

NpcServiceCardShop cardShop(const Character& hero, int64_t floorId) {
  NpcServiceCardShop shop;
  shop.title = ShopCatalog::vendorTitle(ShopVendor::ulf);
  shop.gold = hero.gold;
  std::vector<std::pair<int64_t, int64_t>> rows;
  for (const ItemPtr& i : hero.inventory.items)
    if (i) rows.emplace_back(i->count(), i->classId);
  const int64_t freeSlots = hero.inventory.capacity - int64_t(hero.inventory.items.size());
  const Land* land = Lands::landOf(floorId);
  const std::optional<std::string> landId = land ? std::optional<std::string>(std::string(land->id)) : std::nullopt;
  for (const ShopOffer& o : ShopCatalog::offersForVendor(ShopVendor::ulf, landId)) {
    if (o.currency != ShopCurrency::gold) continue;
    const ItemData* def = ItemImport::byId(o.itemId);
    shop.goods.push_back({.itemId = o.itemId,
                          .name = ItemDisplay::nameForId(o.itemId),
                          .countLabel = shopOfferCountLabel(o.count, def).value_or(""),
                          .description = shopOfferDescription(def).value_or(""),
                          .price = o.price,
                          .maxPurchases = maxBuyQuantity(hero.gold, rows, freeSlots, o.itemId, o.count, o.price)});
  }
  for (size_t slot = 0; slot < hero.inventory.items.size(); ++slot) {
    const ItemPtr& i = hero.inventory.items[slot];
    if (!i) continue;
    const int64_t price = cardSalePrice(*i);
    if (price < 1) continue;
    shop.sellables.push_back({.slot = int64_t(slot),
                              .itemClassId = i->classId,
                              .name = ItemDisplay::nameForId(i->classId, i->enhanceLevel),
                              .count = i->count(),
                              .price = price});
  }
  return shop;
}

// The captain's chart over this world's hero and its intents.
class ShipVoyageOfWorld final : public ShipVoyageWorld {
 public:
  explicit ShipVoyageOfWorld(SoloWorld& w) : _w(w) {}
  int64_t gold() const override { return _w.hero() ? _w.hero()->gold : int64_t(0); }
  bool hasFlag(std::string_view f) const override { return _w.hero() && _w.hero()->storyFlags.isTrue(std::string(f)); }
  // Only the guild that holds Crown Isle this week may sail there.
  bool mayVisitGuildIsle() const override { return guildState().holdsIsle(); }
  bool sail(const std::string& landId) override {
    if (!_w.runtime()) return false;
    _w.runtime()->submitIntent(makeIntent(SailShipIntent{.actorId = "local", .landId = landId}));
    _w.logLine("[play] sail " + landId);
    return true;
  }

 private:
  SoloWorld& _w;
};

}  // namespace

NpcServiceCardContent SoloWorld::npcCardContent(const std::string& npcId) const {
  NpcServiceCardContent c;
  c.npcId = npcId;
  for (const CityNpcEntry& n : _options.story->cityNpcs())
    if (n.id == npcId) c.name = n.name;
  if (!_hero) return c;
  const Character& hero = *_hero;
  const auto flag = [&hero](const std::string& f) { return hero.storyFlags.isTrue(f); };
  const auto held = [&hero](int64_t classId) { return heldUnits(hero.inventory, classId); };
  const quest_rules::NpcQuestOffers offers = quest_rules::npcQuestOffers(npcId, hero.questLog, hero.level, flag, held);
  for (const QuestBalanceEntry* q : offers.offers) c.offers.push_back({q->id, q->title});
  for (const QuestBalanceEntry* q : offers.turnIns) c.turnIns.push_back({q->id, q->title});
  if (const DialogueGraph* g = DialogueCatalog::graphFor(npcId)) {
    const StoryContext context{&hero.storyFlags, &hero.questLog, hero.level};
    for (const DialogueObjectiveAnswer& a : g->objectiveAnswers(npcId, context))
      c.talks.push_back({a.nodeId, a.choiceId, a.label, a.questId});
    if (const DialogueNode* opening = g->openingNode(context))
      for (const DialogueChoice& a : QuestDirections::choicesWithAsk(*opening, npcId, context))
        if (a.id == "where" && a.next) c.askWayNodeId = *a.next;
  }
  if (!vendorOf(_options.story->cityNpcs(), npcId).empty()) c.shop = cardShop(hero, floorId());
  return c;
}

std::string SoloWorld::buyFromCard(const std::string& vendorId, int64_t itemId) {
  if (!_runtime || vendorId.empty()) return "";
  auto cart = std::make_shared<ShopBuyCartIntent>();
  cart->actorId = "local";
  cart->vendorId = vendorId;
  // Fresh per purchase: the world refuses a request id it has already seen.
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  cart->requestId = "card-" + std::to_string(micros.count()) + "-" + std::to_string(++_shopRequestSeq);
  cart->quantities[itemId] = 1;
  _shopRequests.registerRequest(cart->requestId);
  _lastShopAnswer.clear();
  _runtime->submitIntent(cart);
  switch (_shopRequests.finishSubmit(cart->requestId)) {
    case ShopBuySubmitStatus::accepted:
    case ShopBuySubmitStatus::rejected: return _lastShopAnswer;
    case ShopBuySubmitStatus::pending: break;
  }
  return "Asking the trader…";
}

std::string SoloWorld::sellFromCard(int64_t slot) {
  if (!_hero || slot < 0 || slot >= int64_t(_hero->inventory.items.size())) return "";
  const ItemPtr item = _hero->inventory.items[size_t(slot)];
  if (!item) return "";
  const std::string name = ItemDisplay::nameForId(item->classId, item->enhanceLevel);
  const int64_t goldBefore = _hero->gold;
  if (!_hero->sellInventorySlot(slot)) return "The trader will not take that.";
  const int64_t gained = _hero->gold - goldBefore;
  // A remote world pays later: its gold arrives with the sale's answer.
  if (gained <= 0) return "Selling " + name + "…";
  logLine("[play] shop sold item " + std::to_string(item->classId) + " gold " + std::to_string(gained));
  return "Sold " + name + " for " + std::to_string(gained) + " gold.";
}

void SoloWorld::shopAnswered(const SimEvent& ev) {
  _lastShopAnswer = shopAnswerLine(ev);
  // One line a driver of the real window waits on: ids and amounts only.
  if (const auto* bought = eventAs<ShopPurchaseEvent>(ev)) {
    for (const ShopPurchaseLine& line : bought->items)
      logLine("[play] shop bought item " + std::to_string(line.itemClassId) + " x" + std::to_string(line.count) + " " +
              bought->currencyId + " " + std::to_string(bought->currencySpent));
  } else if (const auto* refused = eventAs<ShopPurchaseRejectedEvent>(ev)) {
    logLine("[play] shop refused " + refused->reason);
  }
  shopOverlayStateManager().deliverShopResult(ev);
  _shopRequests.onAuthoritativeResult(ev, [this](const SimEvent& later) {
    NpcServiceCardState& card = npcServiceCardState();
    if (!_cardSite || card.world != _cardSite) return;
    card.setShopLine(shopAnswerLine(later));
    card.refresh();
  });
}

// The world as its trade panels see it: the runtime while one runs, the
// hero's purse and bag, the account's wallet and the frame clock's epoch
// time. It may outlive the world in a panel's hands; it then answers as a
// world with nothing to trade.
class SoloWorld::TradeSite final : public TradeWorld {
 public:
  explicit TradeSite(SoloWorld& w) : _w(w), _alive(w._alive) {}

  bool simulates() const override { return *_alive && _w._runtime; }
  void submit(const std::shared_ptr<const SimIntent>& intent) override {
    if (!simulates()) return;
    // The only story choice a trade panel sends is the exchange desk's.
    if (const auto* c = intentAs<StoryChoiceIntent>(*intent))
      _w.logLine("[play] exchange " + c->npcId + " " + c->nodeId + " " + c->choiceId + " x" + std::to_string(c->times));
    _w._runtime->submitIntent(intent);
  }
  int64_t vyreCoins() const override { return *_alive && _w._hero ? _w._hero->vyreCoins : 0; }
  bool buyLocally(const std::vector<std::pair<int64_t, int64_t>>& cart) override {
    return *_alive && _w._hero &&
           _w._hero->buyShopCart(cart, ShopCatalog::offersForVendor(ShopVendor::ulf, std::nullopt));
  }
  bool sell(int64_t slot, bool wholeSlot) override {
    if (!*_alive || !_w._hero) return false;
    Character& hero = *_w._hero;
    const ItemPtr item = hero.inventory.at(slot);
    const int64_t goldBefore = hero.gold;
    const bool ok = wholeSlot ? hero.sellAllInInventorySlot(slot) : hero.sellInventorySlot(slot);
    // One line a driver of the real window waits on: ids and amounts only.
    if (ok && item && hero.gold > goldBefore)
      _w.logLine("[play] shop sold item " + std::to_string(item->classId) + " gold " +
                 std::to_string(hero.gold - goldBefore));
    return ok;
  }
  void refreshWallet() override {
    if (*_alive && _w._bridge) _w._bridge->refreshAccountVyreWallet();
  }
  int64_t nowMicros() const override { return engine::FramePacing::epochMicros(); }

 private:
  SoloWorld& _w;
  std::shared_ptr<bool> _alive;
};

void SoloWorld::wireShopPanel() {
  // One trade world for the shop, salvage, occultist, market and exchange
  // panels.
  _tradeSite = std::make_shared<TradeSite>(*this);
  occultistOverlayStateManager().world = _tradeSite;
  salvageOverlayStateManager().world = _tradeSite;
  marketplaceOverlayStateManager().world = _tradeSite;
  // The desk's exchange is a story choice of the desk's own dialogue graph.
  exchangeOverlayState().world = _tradeSite;
  shopOverlayStateManager().world = _tradeSite;
}

void SoloWorld::logMarketAnswer(const SimEvent& e) {
  if (const auto* r = eventAs<MarketplaceRejectedEvent>(e)) return logLine("[play] market refused " + r->reason);
  const auto* s = eventAs<MarketplaceSnapshotEvent>(e);
  if (!s) return;
  int64_t listed = 0, parcelUnits = 0;
  for (const MarketplaceOffer& o : s->myOffers)
    if (o.status == MarketplaceOfferStatus::active) listed += o.remainingQuantity;
  for (const MarketplaceInboxEntry& p : s->inbox)
    for (const HeadlessInventoryEntry& item : p.items) parcelUnits += item.count;
  logLine("[play] market sells " + std::to_string(s->mySellCount) + " buys " + std::to_string(s->myBuyCount) +
          " listed " + std::to_string(listed) + " parcels " + std::to_string(s->inbox.size()) + " units " +
          std::to_string(parcelUnits) + " gold " + std::to_string(s->goldAfter));
}

void SoloWorld::salvageAnswered(const ItemSalvagedEvent& e) {
  SalvageOverlayStateManager& s = salvageOverlayStateManager();
  logLine("[play] salvage " + std::string(e.success ? "took" : "refused") + " item " +
          std::to_string(e.itemClassId.value_or(0)) + " x" + std::to_string(e.consumedCount) + " gold " +
          std::to_string(e.goldGained));
  if (!e.batchId && !s.batchId) {
    const salvage::SalvageClientResult r =
        salvage::salvageClientResult(e.goldGained, e.grantClassIds, e.group, e.success);
    if (r.unworthy) {
      const std::string npcId = s.npcId;
      s.close();
      speakSalvageUnworthy(npcId);
      return;
    }
    s.notifyListeners();
    return;
  }
  s.reportBatchItem(e.batchId, e.consumedCount, e.goldGained, e.grantClassIds, e.itemClassId, e.success,
                    e.failureReason);
}

void SoloWorld::speakSalvageUnworthy(const std::string& npcId) {
  // The salvager itself says it; without a catalogue entry, the city's goblin.
  CityNpcEntry speaker{.id = "salvage_goblin", .floorId = 100, .spawn = {92, 109}, .name = "Greedy Goblin"};
  for (const CityNpcEntry& n : _options.story->cityNpcs())
    if (n.id == npcId) speaker = n;
  const std::string key(NpcBubbleKeys::forNpc(speaker.id).value_or("salvage_machine"));
  chatState().speakAsEntity(key, speaker.floorId, speaker.name, "Unworthy, I chewed it up for sport.");
}

void SoloWorld::openShopOf(const std::string& npcId) {
  const std::vector<CityNpcEntry>& npcs = _options.story->cityNpcs();
  const auto npc = std::find_if(npcs.begin(), npcs.end(), [&](const CityNpcEntry& n) { return n.id == npcId; });
  const Land* land = Lands::landOf(floorId());
  shopOverlayStateManager().open(land ? std::optional<std::string>(std::string(land->id)) : std::nullopt,
                                 npcShopTitle(npc == npcs.end() ? nullptr : &*npc));
  logLine("[play] shop open " + npcId);
}

// The world as the NPC card sees it: what each NPC has for the hero now,
// and the card's requests through the runtime.
class SoloWorld::CardSite final : public NpcCardWorld {
 public:
  explicit CardSite(SoloWorld& w) : _w(w), _alive(w._alive) {}

  NpcServiceCardContent contentOf(const std::string& npcId) const override {
    return *_alive ? _w.npcCardContent(npcId) : NpcServiceCardContent{};
  }
  void accept(const std::string&, const std::string& questId) override {
    if (*_alive && _w._runtime)
      _w._runtime->submitIntent(makeIntent(AcceptQuestIntent{.actorId = "local", .questId = questId}));
  }
  void say(const std::string& npcId, const NpcServiceCardTalk& talk) override {
    if (*_alive && _w._runtime)
      _w._runtime->submitIntent(makeIntent(StoryChoiceIntent{
          .actorId = "local", .npcId = npcId, .nodeId = talk.nodeId, .choiceId = talk.choiceId, .times = 1}));
  }
  void turnIn(const std::string& npcId, const std::string& questId) override {
    if (!*_alive) return;
    _w._handedInTo[questId] = npcId;
    if (_w._runtime) _w._runtime->submitIntent(makeIntent(TurnInQuestIntent{.actorId = "local", .questId = questId}));
  }
  std::string buy(const std::string& npcId, int64_t itemId) override {
    return *_alive ? _w.buyFromCard(vendorOf(_w._options.story->cityNpcs(), npcId), itemId) : std::string();
  }
  std::string sell(int64_t slot) override { return *_alive ? _w.sellFromCard(slot) : std::string(); }
  std::optional<NpcServiceCardDirection> direction(const std::string& npcId, const std::string& nodeId) override {
    if (!*_alive || !_w._hero) return std::nullopt;
    const Character& hero = *_w._hero;
    const StoryContext context{&hero.storyFlags, &hero.questLog, hero.level};
    const std::optional<DialogueNode> node = QuestDirections::node(nodeId, npcId, context);
    if (!node) return std::nullopt;
    NpcServiceCardDirection way{node->id, node->text, std::nullopt};
    for (const DialogueChoice& a : node->choices)
      if (a.id == "more") way.nextNodeId = a.next;
    _w.logLine("[play] npc way " + node->id);
    return way;
  }

 private:
  SoloWorld& _w;
  std::shared_ptr<bool> _alive;
};

void SoloWorld::wireNpcCard() {
  wireDialogue();
  wireShopPanel();
  NpcServiceCardState& card = npcServiceCardState();
  card.close();
  _cardSite = std::make_shared<CardSite>(*this);
  card.world = _cardSite;
  wireQuestBoard();
  // The captain's chart reads the hero and only asks; the simulation
  // re-checks the fare, the harbour and the fog.
  shipVoyageWorld() = std::make_unique<ShipVoyageOfWorld>(*this);
}

// The world as its quest board sees it: the hero's log, flags, bag and
// hunts, and the quest road through the runtime while one runs, the hero's
// own rules otherwise.
class SoloWorld::QuestBoardSite final : public QuestBoardWorld {
 public:
  explicit QuestBoardSite(SoloWorld& w) : _w(w), _alive(w._alive) {}

  std::optional<QuestBoardPlayer> player() const override {
    if (!*_alive || !_w._hero) return std::nullopt;
    const Character* hero = _w._hero.get();
    return QuestBoardPlayer{hero->questLog, hero->storyFlags, hero->level,
                            [hero](int64_t classId) { return heldUnits(hero->inventory, classId); },
                            hero->records.activityStartedAtByGiver};
  }
  void acceptQuest(const std::string& questId) override {
    if (!*_alive) return;
    if (_w._runtime) _w._runtime->submitIntent(makeIntent(AcceptQuestIntent{.actorId = "local", .questId = questId}));
    else if (_w._hero) _w._hero->acceptQuest(questId);
  }
  void cancelQuest(const std::string& questId) override {
    if (!*_alive) return;
    if (_w._runtime) _w._runtime->submitIntent(makeIntent(CancelQuestIntent{.actorId = "local", .questId = questId}));
    else if (_w._hero) _w._hero->cancelQuest(questId);
  }
  std::optional<std::string> turnInQuest(const std::string& questId) override {
    if (!*_alive) return std::nullopt;
    _w._handedInTo[questId] = questOverlayStateManager().giverId();
    if (_w._runtime) {
      _w._runtime->submitIntent(makeIntent(TurnInQuestIntent{.actorId = "local", .questId = questId}));
      return std::nullopt;
    }
    return _w._hero ? _w._hero->turnInQuest(questId) : std::nullopt;
  }

 private:
  SoloWorld& _w;
  std::shared_ptr<bool> _alive;
};

void SoloWorld::wireQuestBoard() {
  QuestOverlayStateManager& board = questOverlayStateManager();
  board.world = std::make_shared<QuestBoardSite>(*this);
  // A hunt from the board opens as any entrance does: the world (or the
  // world server) checks the cooldown, the entry item and the level.
  board.openActivity = [this, alive = _alive](const std::string& classId, int64_t levelCount, bool teleport,
                                              int64_t goldCost) -> engine::Future<std::string> {
    if (!*alive) return engine::Future<std::string>::value(std::string());
    logLine("[play] quest board activity " + classId);
    return openDungeonActivity(classId, goldCost, levelCount, teleport);
  };
}

// The card names the NPC whose board or card handed the quest in; a hand-in
// sent from nowhere (a dialogue's own rule) names the NPC the quest reports to.
void SoloWorld::showQuestRewardCard(const QuestRewardEvent& e) {
  std::string npcId;
  if (auto sent = _handedInTo.find(e.questId); sent != _handedInTo.end()) {
    npcId = sent->second;
    _handedInTo.erase(sent);
  } else if (const QuestBalanceEntry* q = QuestCatalog::byId().find(e.questId)) {
    npcId = quest_rules::questTurnInNpcId(*q);
  }
  std::string giver = npcId;
  for (const CityNpcEntry& n : _options.story->cityNpcs())
    if (n.id == npcId) giver = n.name;
  // The card the quest was handed in on has had its answer: left open, it
  // lay over the reward and said "Nothing for you right now."
  NpcServiceCardState& card = npcServiceCardState();
  if (card.shown() && card.shown()->npcId == npcId) card.close();
  questCompleteState().show(QuestCompleteReward::fromEvent(e, giver));
  logLine("[play] card quest " + e.questId);
}

void SoloWorld::openQuestBoard(const std::string& npcId, double cooldownSeconds, std::optional<std::string> pane) {
  npcServiceCardState().close();
  QuestOverlayStateManager& board = questOverlayStateManager();
  board.openWithCooldown(npcId, cooldownSeconds, pane);
  // What the board lists, for whoever drives the real window.
  std::string line = "[play] quest board " + npcId;
  if (_hero)
    for (BoardPane p : {BoardPane::tasks, BoardPane::quests}) {
      line += p == BoardPane::tasks ? " tasks" : " quests";
      for (const QuestBalanceEntry* q : questsForPane(p, npcId, _hero->questLog)) line += " " + q->id;
    }
  logLine(line);
}

void SoloWorld::unwireNpcCard() {
  NpcServiceCardState& card = npcServiceCardState();
  // Another world may have bound the panels since; its trade world stays.
  auto unbind = [this](std::shared_ptr<TradeWorld>& world) {
    if (_tradeSite && world == _tradeSite) world = nullptr;
  };
  unbind(occultistOverlayStateManager().world);
  unbind(salvageOverlayStateManager().world);
  unbind(marketplaceOverlayStateManager().world);
  unbind(exchangeOverlayState().world);
  if (_tradeSite && shopOverlayStateManager().world == _tradeSite) {
    shopOverlayStateManager().world = nullptr;
    shopOverlayStateManager().shopResultListener = nullptr;
  }
  _tradeSite.reset();
  if (!_cardSite || card.world != _cardSite) return;
  shipVoyageWorld().reset();
  dialogueOverlayStateManager().reset();
  QuestOverlayStateManager& board = questOverlayStateManager();
  board.world = nullptr;
  board.openActivity = nullptr;
  card.close();
  card.world = nullptr;
  _cardSite.reset();
}

void SoloWorld::openNpcCard(const SimEvent& ev) {
  const auto* e = eventAs<NpcInteractAcceptedEvent>(ev);
  if (!e) return;
  std::string name;
  for (const CityNpcEntry& n : _options.story->cityNpcs())
    if (n.id == e->npcId) name = n.name;
  // A vendor's service is its shop panel, a giver's its quest board; the
  // card stands in for the other NPCs' service screens and holds the quests
  // of all of them.
  const bool vendor = !vendorOf(_options.story->cityNpcs(), e->npcId).empty();
  std::function<void()> quests = [this, npcId = e->npcId] { showNpcCard(npcId); };
  // A quest errand or hand-in here still goes through the card first.
  std::string capability;
  for (const CityNpcEntry& n : _options.story->cityNpcs())
    if (n.id == e->npcId) capability = n.capability;
  const NpcServicePanel panel = npcServicePanelFor(capability);
  const double arenaCooldown = e->arenaCooldownRemainingSeconds;
  std::function<void()> service = [this, npcId = e->npcId, vendor, panel, arenaCooldown] {
    const NpcServiceCardContent c = npcCardContent(npcId);
    const bool errand = !c.talks.empty() || !c.turnIns.empty();
    if (vendor && !errand) {
      openShopOf(npcId);
    } else if (panel == NpcServicePanel::marketplace && !errand) {
      marketplaceOverlayStateManager().open();
      logLine("[play] marketplace open " + npcId);
    } else if (panel == NpcServicePanel::shipVoyage && !errand) {
      std::optional<std::string> captain;
      for (const CityNpcEntry& n : _options.story->cityNpcs())
        if (n.id == npcId) captain = n.name;
      shipVoyageOverlayState().openCaptain(captain);
      logLine("[play] chart open " + npcId);
    } else if (panel == NpcServicePanel::salvage && !errand) {
      salvageOverlayStateManager().open(npcId);
      logLine("[play] salvage open " + npcId);
    } else if ((panel == NpcServicePanel::temperer || panel == NpcServicePanel::occultist) && !errand) {
      std::string title;
      for (const CityNpcEntry& n : _options.story->cityNpcs())
        if (n.id == npcId) title = n.name;
      occultistOverlayStateManager().open(title, panel == NpcServicePanel::temperer);
      logLine("[play] occultist open " + npcId);
    } else if (panel == NpcServicePanel::exchange && !errand) {
      exchangeOverlayState().open(npcId);
      logLine("[play] exchange open " + npcId);
    } else if (panel == NpcServicePanel::arena && !errand) {
      arenaOverlayStateManager().openWithCooldown(arenaCooldown);
      logLine("[play] arena open " + npcId);
    } else if (panel == NpcServicePanel::highForge && !errand) {
      // A forge keeper's service is the high forge itself.
      highForgeOverlayStateManager().open();
      logLine("[play] high forge open " + npcId);
    } else {
      showNpcCard(npcId);
    }
  };
  if (e->capability == "questBoard") {
    const double cooldown = e->activityCooldownRemainingSeconds;
    service = [this, npcId = e->npcId, cooldown] { openQuestBoard(npcId, cooldown, std::nullopt); };
    quests = [this, npcId = e->npcId, cooldown] { openQuestBoard(npcId, cooldown, "quests"); };
  }
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  if (!talk.openNpc(name, e->npcId, service, quests)) {
    service();
    return;
  }
  logDialogueNode();
}

// The line shown and the answers offered, for whoever drives the real window.
void SoloWorld::logDialogueNode() {
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  if (!talk.isOpen() || !talk.npcId()) return;
  std::string line = "[play] npc dialogue " + *talk.npcId() + " " + (talk.node() ? talk.node()->id : "") + " answers";
  for (const DialogueChoice& a : talk.choices()) line += " " + a.id;
  logLine(line);
}

void SoloWorld::showNpcCard(const std::string& npcId) {
  NpcServiceCardState& card = npcServiceCardState();
  card.open(npcId);
  // What the card offers, for whoever reads the log (the road driver).
  std::string line = "[play] npc card " + npcId;
  const auto list = [&line](const char* what, const auto& rows) {
    line += std::string(" ") + what;
    for (const auto& r : rows) line += " " + r.questId;
  };
  if (card.shown()) {
    list("talks", card.shown()->talks);
    list("turn-ins", card.shown()->turnIns);
    list("offers", card.shown()->offers);
  }
  logLine(line);
}

// The world as its conversations see it: the hero's story state and name,
// and the runtime the answers' choices and services go to.
class SoloWorld::DialogueSite final : public DialogueWorld {
 public:
  explicit DialogueSite(SoloWorld& w) : _w(w), _alive(w._alive) {}

  std::optional<StoryContext> storyContext() const override {
    if (!*_alive || !_w._hero) return std::nullopt;
    const Character* hero = _w._hero.get();
    return StoryContext{&hero->storyFlags, &hero->questLog, hero->level};
  }
  std::optional<std::string> playerName() const override {
    if (!*_alive || !_w._hero) return std::nullopt;
    return _w._hero->displayName;
  }
  void submitChoice(const StoryChoiceIntent& choice) override {
    if (!*_alive || !_w._runtime) return;
    StoryChoiceIntent sent = choice;
    sent.actorId = "local";
    _w.logLine("[play] npc answer " + sent.npcId + " " + sent.nodeId + " " + sent.choiceId);
    _w._runtime->submitIntent(makeIntent(std::move(sent)));
  }
  void openChronicle() override { chronicleOverlayStateManager().openWithoutArc(); }
  // A gamble answer asks for the gamble, any other the one service the
  // master offers; the world checks rank and reach.
  void askUtility(const std::string& npcId, bool gamble) override {
    const QuestMasterEntry* master = QuestMasterTable::shipped().byNpcId(npcId);
    if (!*_alive || !_w._runtime || (!gamble && !master)) return;
    const std::string kind(gamble ? "gamble" : QuestMasterUtilityKinds::name(master->utility));
    _w.logLine("[play] quest master " + npcId + " " + kind);
    _w._runtime->submitIntent(
        makeIntent(QuestMasterUtilityIntent{.actorId = "local", .npcId = npcId, .utilityKind = kind}));
  }
  void travelWaygate(const std::string& npcId, const std::string& leg) override {
    if (*_alive && _w._runtime)
      _w._runtime->submitIntent(makeIntent(WaygateTravelIntent{.actorId = "local", .npcId = npcId, .leg = leg}));
  }
  void nodeShown() override {
    if (*_alive) _w.logDialogueNode();
  }

 private:
  SoloWorld& _w;
  std::shared_ptr<bool> _alive;
};

void SoloWorld::wireDialogue() { dialogueOverlayStateManager().world = std::make_shared<DialogueSite>(*this); }

}  // namespace vorthune
