// The NPCs of the floor on view in solo play: a presentation proxy for each
// NPC the story content stands here, a tap on one that walks to its
// approach tile and asks to talk, and the card an accepted talk opens.
#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/items/held_units.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/solo_world.h"
#include "components/ui/ingame/npc_service_card.h"
#include "sim/client_runtime.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {

namespace {

// What the bridge holds of a mounted proxy: snapshots reach the proxy only
// while it stands in the world; one that was taken down hears nothing.
class SoloNpcLink final : public BridgeNpcProxy {
 public:
  explicit SoloNpcLink(std::shared_ptr<NpcPresentationProxy> p) : _id(p->npcId), _proxy(p) {}
  std::string npcId() const override { return _id; }
  void applySnapshot(const NpcSnapshotEvent& e) override {
    auto p = _proxy.lock();
    if (p && p->isMounted()) p->applySnapshot(e);
  }

 private:
  std::string _id;
  std::weak_ptr<NpcPresentationProxy> _proxy;
};

}  // namespace

void SoloWorld::mountCityNpcs(const std::vector<CityNpcEntry>& npcs) {
  if (!_creatures || !_worldManager || !_hero) return;
  const auto shown = [this](const std::string& id) {
    return std::find(_shownCityNpcs.begin(), _shownCityNpcs.end(), id) != _shownCityNpcs.end();
  };
  for (auto it = _cityNpcProxies.begin(); it != _cityNpcProxies.end();) {
    if (shown(it->first)) {
      ++it;
      continue;
    }
    _creatures->removeCreature(*it->second);
    it = _cityNpcProxies.erase(it);
  }
  for (const std::string& id : _shownCityNpcs) {
    if (_cityNpcProxies.contains(id)) continue;
    auto npc = std::find_if(npcs.begin(), npcs.end(), [&](const CityNpcEntry& n) { return n.id == id; });
    if (npc == npcs.end()) continue;
    auto proxy = std::make_shared<NpcPresentationProxy>(npc->approach.x, npc->approach.y, npc->name, npc->id,
                                                        _creatures.get(), npc->spriteId, npc->tint,
                                                        _worldManager.get(), npc->spawn.x, npc->spawn.y);
    Character* hero = _hero.get();
    proxy->walker.actionQueue = &hero->functionQueue;
    proxy->walker.clickMoveTo = [hero](GridPosition tile) { return hero->clickMoveTo(tile); };
    _creatures->addCreature(proxy);
    if (_bridge) _bridge->registerNpcProxy(std::make_shared<SoloNpcLink>(proxy));
    _cityNpcProxies.emplace(id, std::move(proxy));
  }
}

bool SoloWorld::tapCityNpc(Vector2 world) {
  for (const auto& [id, proxy] : _cityNpcProxies) {
    // The tile the figure stands on where it is drawn (a strolling NPC's
    // tile runs ahead of it). The tile above, where a tall figure's head
    // shows, stays ground: a tap there walks, as on any open tile.
    if (proxy->isMounted() && proxy->containsPoint(world)) {
      proxy->onTapDown();
      return true;
    }
  }
  return false;
}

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
    const StoryContext context{flag, &hero.questLog, hero.level};
    for (const DialogueObjectiveAnswer& a : g->objectiveAnswers(npcId, context))
      c.talks.push_back({a.nodeId, a.choiceId, a.label, a.questId});
  }
  return c;
}

void SoloWorld::wireNpcCard() {
  NpcServiceCardState& card = npcServiceCardState();
  card.close();
  card.ports.owner = this;
  card.ports.contentOf = [this](const std::string& npcId) { return npcCardContent(npcId); };
  card.ports.accept = [this](const std::string& questId) {
    if (_runtime) _runtime->submitIntent(makeIntent(AcceptQuestIntent{.actorId = "local", .questId = questId}));
  };
  card.ports.say = [this](const std::string& npcId, const NpcServiceCardTalk& talk) {
    if (_runtime)
      _runtime->submitIntent(makeIntent(StoryChoiceIntent{
          .actorId = "local", .npcId = npcId, .nodeId = talk.nodeId, .choiceId = talk.choiceId, .times = 1}));
  };
  card.ports.turnIn = [this](const std::string& questId) {
    if (_runtime) _runtime->submitIntent(makeIntent(TurnInQuestIntent{.actorId = "local", .questId = questId}));
  };
  // The offer glyph over a giver's head: its main-line quests only.
  if (_hud)
    _hud->questNpcIdsLookup = [this] {
      std::set<std::string> out;
      if (!_hero) return out;
      const Character& hero = *_hero;
      for (std::string& id : quest_rules::npcIdsWithAvailableQuests(
               hero.level, true, hero.questLog, [&hero](const std::string& f) { return hero.storyFlags.isTrue(f); }))
        out.insert(std::move(id));
      return out;
    };
}

void SoloWorld::unwireNpcCard() {
  NpcServiceCardState& card = npcServiceCardState();
  if (card.ports.owner != this) return;
  card.close();
  card.ports = {};
}

void SoloWorld::openNpcCard(const SimEvent& ev) {
  const auto* e = eventAs<NpcInteractAcceptedEvent>(ev);
  if (!e) return;
  NpcServiceCardState& card = npcServiceCardState();
  card.open(e->npcId);
  // What the card offers, for whoever reads the log (the road driver).
  std::string line = "[play] npc card " + e->npcId;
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

}  // namespace vorthune
