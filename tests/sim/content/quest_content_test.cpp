// The shipped quests, dialogues and lore through their readers: every name
// one of them gives (NPCs, quests, creature classes, items, nodes, signs)
// stands for something the bundle has.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "bundle_support.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "sim/quests/world_content_check.h"
#include "sim/forge/forge_crafting.h"
#include "sim/quests/gamble_authority.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/passage_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_markers.h"
#include "sim/quests/sylvara_truce.h"
#include "sim/waygate_authority.h"

namespace vorthune {
namespace {

using namespace content_test;

struct ShippedQuests : ::testing::Test {
  ShippedQuests() {
    QuestCatalog::loadFromJsonString(readRepoFile("assets/import/quests.json").value());
    DialogueCatalog::loadFromJsonString(readRepoFile("assets/import/dialogues.json").value());
    LoreCatalog::loadFromJsonString(readRepoFile("assets/import/lore.json").value());
    const boost::json::value creatures = readJson("assets/import/creatures.json");
    for (const auto& c : *json::getArray(creatures, "creatures")) classNames.insert(json::getString(c, "class_name"));
    const boost::json::value items = readJson("assets/import/items.json");
    for (const auto& i : *json::getArray(items, "items")) itemIds.insert(json::getInt(i, "id"));
  }
  ~ShippedQuests() override {
    QuestCatalog::clear();
    DialogueCatalog::clear();
    LoreCatalog::clear();
  }
  // The dialogue answers of an NPC that complete a quest's talk objective.
  static bool completesAt(const std::string& npcId, const std::string& questId) {
    const DialogueGraph* g = DialogueCatalog::graphFor(npcId);
    if (!g) return false;
    for (const auto& [id, node] : g->nodes)
      for (const DialogueChoice& c : node.choices)
        for (const DialogueEffect& e : c.effects)
          if (e.kind == DialogueEffectKind::completeObjective && e.value == questId) return true;
    return false;
  }
  std::set<std::string> classNames;
  std::set<int64_t> itemIds;
};

TEST_F(ShippedQuests, EveryQuestNamesWhatTheBundleHas) {
  ASSERT_GE(QuestCatalog::byId().size(), 10u);
  for (const auto& [id, q] : QuestCatalog::byId()) {
    SCOPED_TRACE(id);
    const NpcCatalogEntry* giver = NpcCatalog::byId(q.giver);
    ASSERT_TRUE(giver) << "giver " << q.giver;
    EXPECT_EQ(giver->capability, NpcCapability::questBoard) << q.giver;
    std::vector<std::string> quests = q.allPrerequisiteIds();
    quests.insert(quests.end(), q.requiresAnyCompletedQuestIds.begin(), q.requiresAnyCompletedQuestIds.end());
    quests.insert(quests.end(), q.exclusiveQuestIds.begin(), q.exclusiveQuestIds.end());
    for (const std::string& other : quests) EXPECT_TRUE(QuestCatalog::questById(other)) << "quest " << other;
    for (const std::string& name : q.targetClassNames) EXPECT_TRUE(classNames.count(name)) << "creature " << name;
    if (q.objective == QuestObjective::kill) {
      EXPECT_FALSE(q.targetClassNames.empty());
    }
    std::vector<int64_t> items = q.rewardItemIds;
    for (const QuestRewardStack& s : q.rewardStacks) items.push_back(s.itemClassId);
    for (const QuestRewardStack& s : q.collectLines()) items.push_back(s.itemClassId);
    if (q.questItemId) items.push_back(*q.questItemId);
    for (int64_t item : items) EXPECT_TRUE(itemIds.count(item)) << "item " << item;
    if (q.objective == QuestObjective::talk || q.objective == QuestObjective::deliver) {
      ASSERT_FALSE(q.talkTargetNpcIds().empty());
      for (const std::string& npc : q.talkTargetNpcIds()) {
        EXPECT_TRUE(NpcCatalog::byId(npc)) << "target " << npc;
        EXPECT_TRUE(completesAt(npc, id)) << npc << " has no answer that completes it";
      }
    }
    EXPECT_TRUE(q.rewardExperience > 0 || q.rewardGold > 0 || !items.empty()) << "no reward";
  }
}

TEST_F(ShippedQuests, EachLandHasAStoryLineAndTheVyreOpenerFollowsTheirEnds) {
  // A line's last quest: a story quest of the giver that no quest of the same giver requires.
  std::map<std::string, std::set<std::string>> lastOf;
  for (const auto& [id, q] : QuestCatalog::byId()) {
    if (q.board != QuestBoard::quest || q.arc) continue;
    bool followed = false;
    for (const auto& [otherId, other] : QuestCatalog::byId())
      if (other.giver == q.giver && !other.arc && other.requiresCompletedQuestId == id) followed = true;
    if (!followed) lastOf[q.giver].insert(id);
  }
  const QuestBalanceEntry* opener = QuestCatalog::questById("vyre_opening");
  ASSERT_TRUE(opener);
  const std::set<std::string> any(opener->requiresAnyCompletedQuestIds.begin(),
                                  opener->requiresAnyCompletedQuestIds.end());
  for (const char* giver : {"zezavu", "neferkhet", "sigrid"}) {
    ASSERT_EQ(lastOf[giver].size(), 1u) << giver << " has one line";
    EXPECT_TRUE(any.count(*lastOf[giver].begin())) << giver;
  }
  for (const char* id : {"meet_ulf", "first_blood_rats", "rat_king"}) EXPECT_TRUE(QuestCatalog::questById(id)) << id;
}

// Every master can be met, trusted and sworn to: its intro, oath and last
// contracts are story quests the bundle has, the master's own ones are its
// band, and a keeper's passage chapter is one of its band too.
TEST_F(ShippedQuests, EveryMasterHasItsBandAndEveryPassageItsChapter) {
  std::set<std::string> named;
  for (const QuestMasterEntry& m : QuestMasterTable::shipped().all()) {
    SCOPED_TRACE(m.npcId);
    std::vector<std::string> ids{m.introQuestId, m.oathQuestId};
    ids.insert(ids.end(), m.finalContracts.begin(), m.finalContracts.end());
    for (const std::string& id : ids) {
      const QuestBalanceEntry* q = QuestCatalog::questById(id);
      ASSERT_TRUE(q) << id;
      EXPECT_EQ(q->board, QuestBoard::quest) << id;
      named.insert(id);
    }
    for (const std::string& id : m.finalContracts) EXPECT_EQ(QuestCatalog::questById(id)->giver, m.npcId) << id;
    EXPECT_EQ(QuestCatalog::questById(m.oathQuestId)->giver, m.npcId);
    // The oath comes last: every other contract of the band leads to it.
    std::set<std::string> before;
    for (std::optional<std::string> at = QuestCatalog::questById(m.oathQuestId)->requiresCompletedQuestId; at;
         at = QuestCatalog::questById(*at)->requiresCompletedQuestId)
      before.insert(*at);
    for (const std::string& id : m.finalContracts) EXPECT_TRUE(before.count(id)) << id << " is not before the oath";
  }
  for (const PassageEntry& p : PassageCatalog::all()) {
    const QuestBalanceEntry* chapter = QuestCatalog::questById(p.chapterQuestId);
    ASSERT_TRUE(chapter) << p.chapterQuestId;
    EXPECT_EQ(chapter->giver, p.keeperNpcId) << p.id;
    named.insert(p.chapterQuestId);
  }
  EXPECT_EQ(named.size(), 75u) << "intro, oath, finals and chapters of the masters";
}

// A master's talk errands are answered where they lead, and each master's
// greeting offers the service the master keeps.
TEST_F(ShippedQuests, EachMastersGreetingOffersItsService) {
  for (const QuestMasterEntry& m : QuestMasterTable::shipped().all()) {
    SCOPED_TRACE(m.npcId);
    const DialogueGraph* g = DialogueCatalog::graphFor(m.npcId);
    ASSERT_TRUE(g);
    std::set<DialogueAction> actions;
    std::set<std::string> trades;
    for (const auto& [id, node] : g->nodes)
      for (const DialogueChoice& c : node.choices) {
        actions.insert(c.action);
        for (const DialogueEffect& e : c.effects)
          if (e.kind == DialogueEffectKind::trade) trades.insert(e.value);
      }
    EXPECT_TRUE(actions.count(DialogueAction::quests));
    switch (m.utility) {
      case QuestMasterUtilityKind::waygate: EXPECT_TRUE(actions.count(DialogueAction::waygateOut)); break;
      case QuestMasterUtilityKind::exchange:
        for (const char* t : {"qm_exchange_jars_for_fang", "qm_exchange_fangs_for_feather",
                              "qm_exchange_fangs_for_djed", "qm_exchange_fangs_for_ankh"})
          EXPECT_TRUE(trades.count(t)) << t;
        break;
      default: EXPECT_TRUE(actions.count(DialogueAction::utility));
    }
    if (GambleAuthority::specFor(m.npcId)) {
      EXPECT_TRUE(actions.count(DialogueAction::gamble));
    }
  }
}

// Past the road and the envoy, the story points down to the rat who talks,
// and over the sea to Lanternfall's quartermaster.
TEST_F(ShippedQuests, TheNextStoryGiverPinsStandAtTheFirstMasters) {
  QuestLog log;
  EXPECT_TRUE(nextStoryGiverMarkers(log).empty()) << "Zezavu himself gives the first chapters";
  for (const char* done : {"meet_ulf", "rat_king", "vyre_opening"})
    log.set(done, QuestProgressEntry(QuestProgress{false, 0, false, true}.toJson()));
  const QuestMarker nib{"qm_nib_a_talking_rat", std::string("A Talking Rat"), QuestMarkerKind::talk, -1, 125, 64};
  const QuestMarker penhallow{
      "qm_penhallow_the_quartermaster", std::string("The Quartermaster"), QuestMarkerKind::talk, -302, 138, 99};
  EXPECT_EQ(nextStoryGiverMarkers(log), (std::vector<QuestMarker>{nib, penhallow}));
  log.set("qm_nib_a_talking_rat", QuestProgressEntry(QuestProgress{true, 0, false, false}.toJson()));
  EXPECT_EQ(nextStoryGiverMarkers(log), (std::vector<QuestMarker>{penhallow}))
      << "taken: the quest's own pins take over";
}

TEST_F(ShippedQuests, DialoguesNameTheirNpcsNodesAndQuests) {
  for (const auto& [npcId, g] : DialogueCatalog::byNpcId()) {
    SCOPED_TRACE(npcId);
    EXPECT_TRUE(NpcCatalog::byId(npcId));
    EXPECT_FALSE(g.entries.empty());
    for (const DialogueEntry& e : g.entries) EXPECT_TRUE(g.nodes.contains(e.nodeId)) << e.nodeId;
    for (const auto& [nodeId, node] : g.nodes)
      for (const DialogueChoice& c : node.choices) {
        if (c.next) {
          EXPECT_TRUE(g.nodes.contains(*c.next)) << nodeId << " -> " << *c.next;
        }
        for (const DialogueEffect& e : c.effects) {
          if (e.kind == DialogueEffectKind::completeObjective) {
            EXPECT_TRUE(QuestCatalog::questById(e.value)) << e.value;
          }
        }
      }
  }
}

// Every NPC a player can meet opens a conversation, and its greeting offers
// what the NPC is there for: its service, its board, the homes a registrar
// keeps, the rest a healer gives, the shores a ferry rows to. No answer asks
// for an effect the rules refuse this NPC (a home it does not keep, rest it
// does not give, a shore off the ferry table).
TEST_F(ShippedQuests, EveryNpcSpeaksAndItsGreetingOffersItsService) {
  const std::map<std::string, std::set<std::string>> homes = {{"registrar_vyre_watch", {"mainland"}},
                                                              {"registrar_waset", {"kemet"}},
                                                              {"registrar_kaldvik", {"niflheim"}},
                                                              {"hallow_captain", {"hallowmere"}},
                                                              {"sexton_mabry", {"hallowmere", "mainland"}}};
  const std::set<std::string> healers = {"arena_ferryman",    "registrar_vyre_watch", "registrar_waset",
                                         "registrar_kaldvik", "hallow_captain",       "sexton_mabry"};
  const std::set<std::string> shores = {"silvermere", "grukmar", "vyre_watch", "waset", "kaldvik"};
  const std::set<NpcCapability> desks = {NpcCapability::materialExchange, NpcCapability::runeExchange,
                                         NpcCapability::jewelExchange, NpcCapability::essenceExchange};
  QuestLog log;
  const StoryContext newcomer{nullptr, &log, 1};
  for (const NpcCatalogEntry& npc : NpcCatalog::entries()) {
    SCOPED_TRACE(npc.id);
    const DialogueGraph* g = DialogueCatalog::graphFor(npc.id);
    ASSERT_TRUE(g) << "no dialogue";
    if (npc.hidden) continue;  // speaks only under its own rule, tested with it
    const DialogueNode* greet = g->openingNode(newcomer);
    ASSERT_TRUE(greet) << "nothing opens for a newcomer";
    EXPECT_FALSE(greet->text.empty());
    std::set<DialogueAction> actions;
    std::map<DialogueEffectKind, std::set<std::string>> effects;
    for (const DialogueChoice* c : greet->visibleChoices(newcomer)) {
      actions.insert(c->action);
      for (const DialogueEffect& e : c->effects) effects[e.kind].insert(e.value);
    }
    std::set<std::string> trades;
    for (const auto& [nodeId, node] : g->nodes)
      for (const DialogueChoice& c : node.choices)
        for (const DialogueEffect& e : c.effects) {
          if (e.kind == DialogueEffectKind::trade) trades.insert(e.value);
          if (e.kind == DialogueEffectKind::residence) {
            EXPECT_TRUE(homes.count(npc.id) && homes.at(npc.id).count(e.value)) << nodeId << " home " << e.value;
          }
          if (e.kind == DialogueEffectKind::heal) {
            EXPECT_TRUE(healers.count(npc.id)) << nodeId << " rest";
          }
          if (e.kind == DialogueEffectKind::travel) {
            EXPECT_TRUE(shores.count(e.value)) << nodeId << " " << e.value;
          }
        }
    if (npc.capability == NpcCapability::questBoard) {
      EXPECT_TRUE(actions.count(DialogueAction::quests)) << "no way to the board";
    } else if (desks.count(npc.capability)) {
      EXPECT_FALSE(trades.empty()) << "a desk that trades nothing";
    } else if (npc.capability != NpcCapability::storyteller) {
      EXPECT_TRUE(actions.count(DialogueAction::open)) << "no way to its " << npcCapabilityName(npc.capability);
    }
    if (homes.count(npc.id)) {
      EXPECT_EQ(effects[DialogueEffectKind::residence], homes.at(npc.id));
    }
    if (healers.count(npc.id)) {
      EXPECT_TRUE(effects.count(DialogueEffectKind::heal)) << "no rest offered";
    }
    if (npc.id.rfind("ferryman_", 0) == 0) {
      EXPECT_GE(effects[DialogueEffectKind::travel].size(), 2u) << "no shores";
    }
  }
}

// The truce needs all four pieces to agree: the quest hands out the token the
// Thornqueen looks for, she spawns where her NPC row stands, and her answer
// both completes the quest and raises the truce flag.
// An errand's answer ("Zezavu sent me.") is offered while the errand is
// open, never again once it is handed in: said again it would only repeat
// the reward's words ("take these arrows") with nothing given.
TEST_F(ShippedQuests, AnErrandsAnswerIsNotOfferedOnceTheErrandIsDone) {
  for (const NpcCatalogEntry& npc : NpcCatalog::entries()) {
    const DialogueGraph* g = DialogueCatalog::graphFor(npc.id);
    if (!g) continue;
    std::set<std::string> errands;
    for (const auto& [nodeId, node] : g->nodes)
      for (const DialogueChoice& c : node.choices)
        for (const DialogueEffect& e : c.effects)
          if (e.kind == DialogueEffectKind::completeObjective) errands.insert(e.value);
    for (const std::string& quest : errands) {
      SCOPED_TRACE(npc.id + " " + quest);
      QuestLog log;
      log.set(quest, QuestProgressEntry(QuestProgress{false, 1, true, true}.toJson()));
      const StoryContext done{nullptr, &log, 200};
      for (const DialogueNode* node : g->reachableNodes(done))
        for (const DialogueChoice* c : node->visibleChoices(done))
          for (const DialogueEffect& e : c->effects)
            EXPECT_FALSE(e.kind == DialogueEffectKind::completeObjective && e.value == quest)
                << "\"" << c->label << "\" still offered on " << node->id;
    }
  }
}

TEST_F(ShippedQuests, TheThornqueenCanBeParleyedWith) {
  const QuestBalanceEntry* quest = QuestCatalog::questById(SylvaraTruce::kQuestId);
  ASSERT_TRUE(quest);
  EXPECT_EQ(quest->questItemId, std::optional<int64_t>(SylvaraTruce::kTokenItemId));
  EXPECT_EQ(quest->talkTargetNpcIds(), std::vector<std::string>{"thornqueen_sylvara"});
  const NpcCatalogEntry* npc = NpcCatalog::byId("thornqueen_sylvara");
  ASSERT_TRUE(npc);
  bool spawns = false;
  for (const FloorFile& f : shippedFloors()) {
    if (f.id != npc->floorId) continue;
    const boost::json::value zones = readJson(f.zones);
    for (const auto& s : *json::getArray(zones, "spawns"))
      spawns = spawns || (json::getInt(s, "creatureId") == SylvaraTruce::kCreatureId &&
                          std::max(std::abs(json::getInt(s, "x") - npc->defaultTileX),
                                   std::abs(json::getInt(s, "y") - npc->defaultTileY)) < 4);
  }
  EXPECT_TRUE(spawns) << "no Thornqueen spawns beside her NPC row";
  bool sworn = false;
  const DialogueGraph* g = DialogueCatalog::graphFor("thornqueen_sylvara");
  ASSERT_TRUE(g);
  for (const auto& [id, node] : g->nodes)
    for (const DialogueChoice& c : node.choices) {
      bool completes = false, flags = false;
      for (const DialogueEffect& e : c.effects) {
        completes = completes || (e.kind == DialogueEffectKind::completeObjective && e.value == SylvaraTruce::kQuestId);
        flags = flags || (e.kind == DialogueEffectKind::setFlag && e.value == SylvaraTruce::kFlag);
      }
      sworn = sworn || (completes && flags);
    }
  EXPECT_TRUE(sworn);
}

// Every rite the bundle ships can be earned: a boss of the bundle rolls it,
// a quest hands it out or Grizzle's gamble table pays it; and every boss of
// the bundle has a rite of its own groups to give.
TEST_F(ShippedQuests, EveryShippedRiteCanBeEarnedAndEveryBossGivesOne) {
  ItemCatalogLoad::reset();
  ItemBalanceData::ingestDecoded(readJson("assets/import/items.json"));
  CreatureBalanceData::loadFromDecoded(readJson("assets/import/creatures.json"));
  std::set<int64_t> fromBosses;
  for (const auto& [id, c] : CreatureBalanceData::byId()) {
    if (c.role != CreatureProgressionRole::boss) continue;
    const std::optional<int64_t> group = ForgeDrops::dropGroup(c.group);
    ASSERT_TRUE(group) << id;
    size_t rites = 0;
    for (int64_t g : ForgeDrops::passiveRecipeGroupsForBoss(*group))
      for (int64_t rite : ForgeDrops::passiveRecipesForGroup(g))
        if (ForgeDrops::riteLand(rite) == "mainland" && !ForgeDrops::isScalingRite(rite)) {
          fromBosses.insert(rite);
          ++rites;
        }
    EXPECT_GT(rites, 0u) << "boss " << id << " of group " << *group << " has no rite to give";
  }
  const GambleBand& band = GambleAuthority::bandFor(0);
  const std::vector<int64_t> shipped = ForgeCrafting::passiveRecipeIds();
  ASSERT_GT(shipped.size(), 1u);
  for (int64_t rite : shipped) {
    const ForgeRecipeDef* d = ForgeCrafting::recipeFor(rite);
    ASSERT_TRUE(d);
    const bool quest = d->quest && QuestCatalog::questById(*d->quest);
    const bool gamble = std::find(band.groups.begin(), band.groups.end(), d->group) != band.groups.end();
    EXPECT_TRUE(fromBosses.contains(rite) || quest || gamble) << "rite " << rite << " has no source";
    if (d->quest) {
      EXPECT_TRUE(quest) << "rite " << rite << " names a quest the bundle lacks";
    }
  }
  EXPECT_EQ(ForgeCrafting::passiveRecipesForQuest(SylvaraTruce::kQuestId).size(), 1u) << "the truce's reward";
  ItemCatalogLoad::reset();
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures": []})"));
}

// Each sign names the lore entry that stands on its tile, so a tap on it
// reads that page.
// The start's own check over the shipped catalogues: every floor, creature,
// item and NPC a row names is there, or neither the game nor the world
// server would start.
TEST_F(ShippedQuests, TheStartCheckFindsEveryNameItLooksFor) {
  ItemCatalogLoad::reset();
  ItemBalanceData::ingestDecoded(readJson("assets/import/items.json"));
  ItemBalanceData::ingestDecoded(readJson("assets/import/armor_items.json"));
  CreatureBalanceData::loadFromDecoded(readJson("assets/import/creatures.json"));
  std::vector<DungeonFloor> floors;
  const boost::json::value doc = readJson("assets/import/dungeon_floors.json");
  for (const auto& row : *json::getArray(doc, "floors")) floors.push_back(DungeonFloor::fromJson(row.as_object()));
  EXPECT_EQ(WorldContentCheck::firstProblem(floors), std::nullopt);
}

TEST_F(ShippedQuests, EverySignHasItsLoreEntry) {
  std::map<std::tuple<int64_t, int64_t, int64_t>, std::string> signs;
  for (const FloorFile& f : shippedFloors())
  {
    const boost::json::value zones = readJson(f.zones);
    for (const auto& s : *json::getArray(zones, "signs"))
      signs[{f.id, json::getInt(s, "x"), json::getInt(s, "y")}] = json::getString(s, "lore");
  }
  std::map<std::tuple<int64_t, int64_t, int64_t>, std::string> lore;
  for (const auto& [id, e] : LoreCatalog::all()) {
    EXPECT_FALSE(e.title.empty()) << id;
    EXPECT_TRUE(signs.count({e.floor, e.x, e.y})) << id << " stands where no sign is";
    lore[{e.floor, e.x, e.y}] = id;
  }
  EXPECT_EQ(lore, signs);
}

}  // namespace
}  // namespace vorthune
