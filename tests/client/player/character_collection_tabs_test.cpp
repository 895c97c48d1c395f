// The Rites, Skins and Story tabs of the character window: what each shows
// for the empty data the program hands them today, and for small fixtures of
// the data the forge and story rules will hand them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "components/catalogs/item_import.h"
#include "components/ui/character/character_rites_tab.h"
#include "components/ui/character/character_skins_tab.h"
#include "components/ui/character/character_story_tab.h"
#include "components/ui/character/skill_points_glow.h"
#include "client/player/story_tab_recorder.h"
#include "audio/game_sfx.h"
#include "sim/forge/forge_skins.h"
#include "sim/forge/forge_texts.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"

namespace collection_tabs_test {

using namespace vorthune;
namespace ui = engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

// The widget is made inside the route's builder, so whatever the callback captures by reference
// must outlive the tester. The tests therefore declare their host before the Tester, which is
// destroyed first.
ui::V inNavigator(std::function<ui::V()> make) {
  return ui::make<ui::Navigator>([make](ui::BuildContext&) { return make(); });
}

// ---------------------------------------------------------------- rites

KnownRiteRow rite(int64_t id, const char* title, std::optional<RiteCategory> c, const char* line = "") {
  // Tier and land are the same in each fixture row, so a filter result depends on the title, the
  // category and the line passed in.
  KnownRiteRow r;
  r.recipeId = id;
  r.title = title;
  r.tier = 3;
  r.description = line;
  r.landName = "Mainland";
  r.category = c;
  return r;
}

// The tab asks knownRites for the rows, and the notifier carries no data; it only says that they
// changed.
struct RitesHost : RitesTabCodex {
  std::vector<KnownRiteRow> known;
  engine::ui::ChangeNotifier codex;
  std::vector<KnownRiteRow> knownRites() const override { return known; }
  ui::V tab() {
    // The shared pointer is built with an empty owner: it points at this host but neither counts
    // nor deletes it. The host must stay alive as long as the tab.
    return ui::make<CharacterRitesTab>(std::shared_ptr<const RitesTabCodex>(std::shared_ptr<void>(), this), &codex);
  }
  // Counted against every rite of the forge catalogue.
  static std::string countLine(int64_t n) {
    // The total comes from the catalogue, so adding a rite there does not break these tests.
    return "RITES YOU KNOW  " + std::to_string(n) + " / " + std::to_string(forgeRiteCount());
  }
};

TEST(CharacterRitesTab, NoRiteKnownShowsTheCountTheHintAndNoFilter) {
  RitesHost h;
  Tester t;
  t.mount(inNavigator([&] { return h.tab(); }));
  EXPECT_EQ(t.textOf(find::byKey("character-rites-count")), RitesHost::countLine(0));
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the rest of the hint free to change.
  EXPECT_EQ(t.textOf(find::byKey("character-rites-hint")).rfind("No rites yet. Bosses drop \"Rite: ...\" recipes", 0),
            0u);
  EXPECT_FALSE(t.exists(find::byKey("character-rites-filter")));

  // Learning one at a forge while the tab is open updates it in place.
  h.known.push_back(rite(7, "Kindle", RiteCategory::offensive));
  // The row is added first, then the listeners are told, then the pump rebuilds. Without the pump
  // the old count would still be on screen.
  h.codex.notifyListeners();
  t.pump();
  EXPECT_EQ(t.textOf(find::byKey("character-rites-count")), RitesHost::countLine(1));
  EXPECT_TRUE(t.exists(find::byKey("character-rites-filter")));
  EXPECT_TRUE(t.exists(find::byKey("character-rite-7")));
}

TEST(CharacterRitesTab, GroupsInCategoryOrderAndTheFilter) {
  RitesHost h;
  // The defensive rite is listed before the offensive one, so the order checked below must come
  // from the tab and not from the input.
  h.known = {rite(1, "Bulwark", RiteCategory::defensive, "A shield below 35% hit points"),
             rite(2, "Kindle", RiteCategory::offensive, "Sets foes on fire"),
             rite(3, "Wanderer", std::nullopt), rite(4, "Well", RiteCategory::utility)};
  Tester t;
  t.mount(inNavigator([&] { return h.tab(); }));
  EXPECT_EQ(t.textOf(find::byKey("character-rites-count")), RitesHost::countLine(4));
  EXPECT_EQ(t.textOf(find::byKey("character-rites-category-offensive")), "OFFENSIVE RITES · weapons");
  // A smaller top edge lies higher on the screen, so this puts the offensive heading above the
  // defensive one.
  EXPECT_LT(t.rectOf(find::byKey("character-rites-category-offensive")).top,
            t.rectOf(find::byKey("character-rites-category-defensive")).top);
  EXPECT_LT(t.rectOf(find::byKey("character-rites-category-defensive")).top,
            t.rectOf(find::byKey("character-rites-category-utility")).top);
  EXPECT_FALSE(t.exists(find::byKey("character-rite-3"))) << "a rite without a category is counted, not listed";
  EXPECT_FALSE(t.exists(find::byKey("character-rites-filter-clear")));

  // The spaces and capitals do not count: the query becomes "fire", which rite 2 has in its
  // description and not in its title. A heading whose rites are all filtered out goes too.
  t.enterText(find::byKey("character-rites-filter"), "  FIRE ");
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("character-rite-2")));
  EXPECT_FALSE(t.exists(find::byKey("character-rite-1")));
  EXPECT_FALSE(t.exists(find::byKey("character-rites-category-defensive")));
  ASSERT_TRUE(t.exists(find::byKey("character-rites-filter-clear")));

  t.enterText(find::byKey("character-rites-filter"), " nothing like it ");
  t.pump();
  // The message repeats the query without the spaces typed around it.
  EXPECT_EQ(t.textOf(find::byKey("character-rites-no-match")), "No rite you know matches \"nothing like it\".");
  EXPECT_FALSE(t.exists(find::byKey("character-rites-category-offensive")));

  // Clearing brings back the three rites that have a category, and the clear button goes away with
  // the query.
  t.tap(find::byKey("character-rites-filter-clear"));
  t.pump();
  for (const char* key : {"character-rite-1", "character-rite-2", "character-rite-4"})
    EXPECT_TRUE(t.exists(find::byKey(key))) << key;
  EXPECT_FALSE(t.exists(find::byKey("character-rites-filter-clear")));
}

TEST(RiteFilter, MatchesAnySearchedTextTrimmedAndCaseBlind) {
  // Each searched text gets a word of its own: "kin" is found only in the title, "ember" in the
  // English name, "burns" in the description and "fire dam" in an ability line. The last one runs
  // across a space, so the match is on plain substrings. A blank query matches.
  KnownRiteRow r = rite(1, "Kindle", RiteCategory::offensive, "Burns");
  r.englishName = "Ember";
  r.abilityLines = {"+12% fire damage"};
  const std::pair<const char*, bool> cases[] = {{"", true},      {"   ", true},    {"KIN", true}, {" ember ", true},
                                                {"FIRE DAM", true}, {"burns", true}, {"frost", false}};
  for (auto [q, want] : cases) EXPECT_EQ(riteRowMatches(r, q), want) << '"' << q << '"';
}

// ---------------------------------------------------------------- skins

ForgeSkinLineView line(const char* key, int64_t group, std::vector<int64_t> arts, const char* label) {
  // The place of an art in the list is its rank: 0 is the base look, and the unlockable looks
  // start at 1.
  ForgeSkinLineView l;
  l.key = key;
  l.classLabel = label;
  l.gearGroup = group;
  l.arts = arts;
  l.rarities.push_back(ForgeSkinRarity::common);
  // Rarity follows the rank up to value 4, and longer lines repeat that value. Four arts give
  // common and then the values 1, 2 and 3.
  for (size_t i = 1; i < arts.size(); ++i) l.rarities.push_back(ForgeSkinRarity(std::min<size_t>(i, 4)));
  for (int64_t a : arts) l.names.push_back("Look " + std::to_string(a));
  return l;
}

// Stands in for the hero behind the tab. It has no notifier, so a change of its keys shows only
// when something else makes the tab rebuild.
struct SkinsHost : SkinsTabHero {
  std::vector<ForgeSkinLineView> shown;
  std::set<int64_t> keys;
  std::vector<ForgeSkinLineView> lines() const override { return shown; }
  std::set<int64_t> unlockedKeys() const override { return keys; }
  // 0.124 is not a whole percentage on purpose: the tab must round it to 12%.
  double chance(ForgeSkinRarity r) const override { return r == ForgeSkinRarity::uncommon ? 0.124 : 0.02; }
  // The host itself, lent to the tab it outlives.
  std::shared_ptr<const SkinsTabHero> hero() const { return {std::shared_ptr<const SkinsTabHero>(), this}; }
};

TEST(CharacterSkinsTab, NoLinesShowNothing) {
  SkinsHost h;
  Tester t;
  t.mount(inNavigator([&] { return ui::make<CharacterSkinsTab>(h.hero()); }));
  EXPECT_TRUE(t.exists(find::byKey("character-skins-empty")));
  EXPECT_FALSE(t.exists(find::byKey("character-skins-count")));
}

TEST(CharacterSkinsTab, CountsRowsUnlockOrderAndTheDetail) {
  SkinsHost h;
  // Base looks are not counted as skins, so the lines bring 3 + 1 + 2 = 6 to the total.
  h.shown = {line("sword:3", 3, {100, 101, 102, 103}, "Sword"), line("sword:5", 5, {200, 201}, "Sword"),
             line("light:1", 1, {300, 301, 302}, "Light Armor")};
  Tester t;
  t.mount(inNavigator([&] { return ui::make<CharacterSkinsTab>(h.hero()); }));
  EXPECT_EQ(t.textOf(find::byKey("character-skins-count")), "SKINS UNLOCKED  0 / 6");
  EXPECT_TRUE(t.exists(find::byKey("character-skins-row-sword:3")));
  EXPECT_TRUE(t.exists(find::byKey("character-skins-row-sword:5")));
  // The tab opens on the class of the first line. The armour line counts in the total, but its row
  // waits behind its own chip.
  EXPECT_FALSE(t.exists(find::byKey("character-skins-row-light:1")));
  EXPECT_TRUE(t.exists(find::text("0 / 3")));

  // A locked look names its chance; the base look has no lock line.
  t.tap(find::byKey("character-skin-sword:3-1"));
  EXPECT_TRUE(t.exists(find::text("Locked. Unlock chance: 12% per boss roll.")));
  t.tap(find::byKey("character-skin-sword:3-0"));
  EXPECT_TRUE(t.exists(find::text("Sword · Tier 3 · Common")));
  EXPECT_TRUE(t.exists(find::text("Default look: no bonus")));
  EXPECT_FALSE(t.exists(find::textContaining("Unlock chance")));
  EXPECT_FALSE(t.exists(find::textContaining("Unlocked.")));

  // Two keys of a line unlock ranks 1 and 2, whatever looks they name.
  h.keys = {3 * 100000 + 103, 3 * 100000 + 102, 5 * 100000 + 999};
  // Changing the keys gives no signal; this tap is what makes the tab rebuild and read them again,
  // for the count as well as the detail.
  t.tap(find::byKey("character-skin-sword:3-2"));
  EXPECT_EQ(t.textOf(find::byKey("character-skins-count")), "SKINS UNLOCKED  2 / 6");
  EXPECT_TRUE(t.exists(find::text("Unlocked. Pick it in the Holy Forge crucible.")));
  // Still locked although the hero holds the key made from its art, 103: two keys reach only as
  // far as rank 2.
  t.tap(find::byKey("character-skin-sword:3-3"));
  EXPECT_TRUE(t.exists(find::textContaining("Locked. Unlock chance")));

  // The current class's chip does nothing; another clears the detail.
  t.tap(find::byKey("character-skins-class-sword"));
  EXPECT_TRUE(t.exists(find::byKey("character-skins-detail")));
  t.tap(find::byKey("character-skins-class-light"));
  EXPECT_FALSE(t.exists(find::byKey("character-skins-detail")));
  EXPECT_TRUE(t.exists(find::byKey("character-skins-row-light:1")));
  EXPECT_FALSE(t.exists(find::byKey("character-skins-row-sword:3")));
}

// The base look gives nothing and the bonus rises with rarity. The skins tab and the pick caption
// show these same lines.
TEST(ForgeSkinTexts, BonusByRarity) {
  const std::pair<ForgeSkinRarity, const char*> cases[] = {{ForgeSkinRarity::common, "Default look: no bonus"},
                                                           {ForgeSkinRarity::uncommon, "+5% main stat"},
                                                           {ForgeSkinRarity::rare, "+10% main stat"},
                                                           {ForgeSkinRarity::epic, "+15% main stat"},
                                                           {ForgeSkinRarity::legendary, "+30% main stat"}};
  for (auto [r, want] : cases) EXPECT_EQ(forgeSkinsBonusLine(r), want);
  EXPECT_EQ(forgeSkinRarityColor(ForgeSkinRarity::legendary).value, 0xFFF0A030u);
}

TEST(ForgeSkinTexts, ChanceAndPickCaptionByRarity) {
  const std::pair<ForgeSkinRarity, const char*> cases[] = {{ForgeSkinRarity::common, "0% per boss roll"},
                                                           {ForgeSkinRarity::uncommon, "50% per boss roll"},
                                                           {ForgeSkinRarity::rare, "30% per boss roll"},
                                                           {ForgeSkinRarity::epic, "15% per boss roll"},
                                                           {ForgeSkinRarity::legendary, "6% per boss roll"}};
  // Uses the game's own chances and not the made-up ones of SkinsHost, so a change of balance
  // shows up here.
  for (auto [r, want] : cases) EXPECT_EQ(forgeSkinsChanceLine(ForgeSkins::chanceFor(r, 1)), want);
  // The imported items are shared by the whole program. Resetting before and after keeps other
  // tests' items out of this one, and these out of theirs.
  ItemImport::reset();
  ItemImport::ingestJsonString(R"({"items":[{"id":500,"name":"Iron Sword","kind":"weapon","group":1}]})", false);
  EXPECT_EQ(forgeSkinsPickCaption(500, ForgeSkinRarity::rare), "Iron Sword · Rare · +10% main stat");
  EXPECT_EQ(forgeSkinsPickCaption(500, ForgeSkinRarity::common), "Iron Sword · Common · Default look: no bonus");
  ItemImport::reset();
}

// The extra price of a look over the plain forging: the gold first, then
// each raised item in the cost's order, an essence the plain cost lacks
// included, the Soul Shards by name; nothing for the base look.
TEST(ForgeSkinTexts, TheSkinCostNamesWhatTheLookAdds) {
  const ForgeCraftClass& sword = *ForgeCraftClass::byKey("sword");
  EXPECT_EQ(forgeSkinsExtraCostLine(sword, 1, ForgeSkinRarity::common, std::nullopt, 0), "");
  // A first-group sword is 250 gold, 7 ore and 7 of each land's material;
  // an uncommon look takes half the gold again, a quarter more of each,
  // rounded up, and one of each land's first essence.
  const auto n = [](int64_t id) { return " " + ForgeTexts::itemName(id); };
  // Half of 250 is 125 gold, and a quarter of 7 is 1.75, rounded up to 2. The last three items are
  // the essences; the plain cost has none, so their whole amount of 1 is extra.
  EXPECT_EQ(forgeSkinsExtraCostLine(sword, 1, ForgeSkinRarity::uncommon, std::nullopt, 0),
            "Skin cost: +125 gold, +2" + n(10021) + ", +2" + n(10001) + ", +2" + n(10004) + ", +2" + n(10007) +
                ", +1" + n(10011) + ", +1" + n(10014) + ", +1" + n(10017));
  // Only the shape of the text is checked for the dearest look, with gold first and the shards
  // last, so its amounts can change without breaking the test.
  const std::string legendary = forgeSkinsExtraCostLine(sword, 7, ForgeSkinRarity::legendary, std::nullopt, 0);
  EXPECT_EQ(legendary.rfind("Skin cost: +", 0), 0u) << legendary;
  EXPECT_NE(legendary.find(" gold, +"), std::string::npos) << legendary;
  EXPECT_TRUE(legendary.ends_with(" Soul Shard")) << legendary;
}

TEST(ForgeSkinTexts, TheGameHandsTheTabTheForgeLinesLabelled) {
  ItemImport::reset();
  // The two heavy helmets share a group and form one line of a base look and one skin; the sword
  // makes a line of its own.
  ItemImport::ingestJsonString(R"({"items":[
    {"id":7601,"name":"Iron Cap","kind":"helmet","armor":2,"armorSubclass":"heavy","group":3},
    {"id":7602,"name":"Horned Cap","kind":"helmet","armor":3,"armorSubclass":"heavy","group":3},
    {"id":7611,"name":"Short Blade","kind":"weapon","damage":8,"weaponFamily":"sword","group":1}]})",
                               false);
  std::map<std::string, ForgeSkinLineView> byKey;
  // Sorting the views by key frees the checks from the order in which the lines are handed over.
  for (ForgeSkinLineView& v : forgeSkinLineViews()) byKey[v.key] = std::move(v);
  // The helmets carry group 3 but their line ends in 2, while the sword of group 1 gives
  // "sword:1". The number in a line key is therefore not simply the group of its items.
  ASSERT_TRUE(byKey.contains("helmet.heavy:2"));
  const ForgeSkinLineView& helmets = byKey.at("helmet.heavy:2");
  EXPECT_EQ(helmets.classLabel, "Helmet (Heavy)");
  EXPECT_EQ(helmets.arts, (std::vector<int64_t>{7601, 7602}));
  // The names run in the same order as the arts, so one index reads both lists.
  EXPECT_EQ(helmets.names, (std::vector<std::string>{"Iron Cap", "Horned Cap"}));
  // With a single skin, rank 1 is rare, whereas the longer lines built by the fixture above start
  // at value 1.
  EXPECT_EQ(helmets.rarityAt(1), ForgeSkinRarity::rare);  // a line of one skin
  ASSERT_TRUE(byKey.contains("sword:1"));
  EXPECT_EQ(byKey.at("sword:1").classLabel, "Sword");
  ItemImport::reset();
}

// ---------------------------------------------------------------- story

StoryNode node(const char* id, const char* key, int64_t order, StoryNodeStatus s) {
  StoryNode n;
  n.id = id;
  n.key = key;
  n.order = order;
  n.status = s;
  // An undiscovered node gives nothing away: its title is a question mark and its text is empty.
  // The other states use the id as title, so a test can tell the nodes apart.
  n.title = s == StoryNodeStatus::undiscovered ? "?" : id;
  n.text = s == StoryNodeStatus::undiscovered ? "" : "The text of " + std::string(id);
  return n;
}

StoryGraph sevenNodeMainland() {
  StoryGraph g;
  StoryPath p{"mainland", "Mainland", {}, true};
  // The nodes are m0 to m6. The first two are done and the rest undiscovered, so no node is
  // current until a test changes a status.
  for (int64_t i = 0; i < 7; ++i)
    p.nodes.push_back(node(("m" + std::to_string(i)).c_str(), "mainland", i,
                           i < 2 ? StoryNodeStatus::done : i == 2 ? StoryNodeStatus::undiscovered : StoryNodeStatus::undiscovered));
  g.landPaths.push_back(p);
  // The central path holds one node, marked final, which is where the subtitle gets "1 of 1" and
  // "the ending".
  g.central.nodes.push_back(node("end", "vyre", 0, StoryNodeStatus::undiscovered));
  g.central.nodes.back().isFinal = true;
  return g;
}

TEST(StoryNodeTexts, StatusSubtitleAndSummary) {
  StoryNode n = node("q", "mainland", 0, StoryNodeStatus::available);
  // An available quest with a level requirement names the level; at 0 it only waits to be picked
  // up.
  n.levelNeeded = 30;
  EXPECT_EQ(storyNodeStatusText(n), "Needs level 30");
  n.levelNeeded = 0;
  EXPECT_EQ(storyNodeStatusText(n), "Waiting to be picked up");
  n.status = StoryNodeStatus::active;
  EXPECT_EQ(storyNodeStatusText(n), "In progress");
  // The counter appears once the quest has a count to reach. With none, the text above stays at
  // "In progress".
  n.count = 5, n.progress = 2;
  EXPECT_EQ(storyNodeStatusText(n), "In progress 2 / 5");

  const StoryGraph g = sevenNodeMainland();
  const StoryNode& third = g.landPaths[0].nodes[2];
  // The order counts from 0 and the subtitle from 1, so the node at index 2 reads "3 of 7".
  EXPECT_EQ(storyNodeSubtitle(g, third), "Mainland · 3 of 7");
  EXPECT_EQ(storyNodeSummary(third), "Finish the quest before it to learn what comes next.");
  const StoryNode& end = g.central.nodes[0];
  EXPECT_EQ(storyNodeSubtitle(g, end), "The Vyre Gate · 1 of 1 · the ending");
  EXPECT_EQ(storyNodeSummary(end).rfind("Where every path ends.", 0), 0u);
  // The key "shared" belongs to none of the graph's paths, so there is no place in a row to show.
  EXPECT_EQ(storyNodeSubtitle(g, node("x", "shared", 0, StoryNodeStatus::undiscovered)),
            "All paths · every hero passes here");

  // Giver parts: a nameless giver shows none, a giver without a place alone.
  StoryNode talk = node("t", "mainland", 1, StoryNodeStatus::active);
  talk.objective = QuestObjective::talk;
  // The giver has a place but no name yet, and the subtitle leaves out both: a place is shown only
  // behind a name.
  talk.giverLandLabel = "Vyre Watch";
  EXPECT_EQ(storyNodeSubtitle(g, talk), "Mainland · 2 of 7 · Talk");
  talk.giverLandLabel.clear();
  talk.giverName = "Maren";
  EXPECT_EQ(storyNodeSubtitle(g, talk), "Mainland · 2 of 7 · Talk · Maren");
  talk.giverLandLabel = "Vyre Watch";
  EXPECT_EQ(storyNodeSubtitle(g, talk), "Mainland · 2 of 7 · Talk · Maren, Vyre Watch");
}

// An investigation under way lists where each of its lore entries still
// unread lies; read lore, another state or another objective lists none.
TEST(CharacterStoryTab, AnInvestigationListsWhereItsUnreadLoreLies) {
  // A file that is missing or cannot be opened gives an empty string and no error; the check below
  // relies on that to skip the test.
  auto bundleFile = [](const char* name) {
    std::ifstream in(std::filesystem::path(VORTHUNE_BUILD_DIR) / "assets" / "import" / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string lore = bundleFile("lore.json");
  if (lore.empty()) GTEST_SKIP() << "no bundle beside the test binary";
  LoreCatalog::loadFromJsonString(lore);
  // Loads a catalogue with this one quest in it. Its two lore ids must exist in the bundle's lore,
  // because their titles are looked up there.
  QuestCatalog::loadFromJsonString(R"({"quests": [
    {"id": "q_clues", "title": "Clues", "objective": "investigate", "targetLoreIds": ["ritual_site", "vyre_watch_harbour"],
     "count": 2, "board": "quest", "giver": "zezavu", "rewardExperience": 10}]})");
  StoryNode node;
  node.id = "q_clues";
  node.status = StoryNodeStatus::active;
  node.objective = QuestObjective::investigate;
  std::set<std::string> read;
  // Captures the set by reference, so the flag inserted further down counts at once without
  // building the test function again.
  const StoryFlagTest flag = [&read](const std::string& f) { return read.contains(f); };
  const std::vector<std::string> both = storyNodeWhereLines(node, flag);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].rfind("The Ritual Site: ", 0), 0u) << both[0];
  // An entry counts as read when the flag "lore." plus its id is set. Only the harbour is left to
  // list.
  read.insert("lore.ritual_site");
  const std::vector<std::string> one = storyNodeWhereLines(node, flag);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].rfind("Vyre Watch Harbour: ", 0), 0u) << one[0];
  node.status = StoryNodeStatus::ready;
  EXPECT_TRUE(storyNodeWhereLines(node, flag).empty());
  node.status = StoryNodeStatus::active;
  // The node is active again, so the empty list now comes from an id the quest catalogue does not
  // have.
  node.id = "q_unknown";
  EXPECT_TRUE(storyNodeWhereLines(node, flag).empty());
  // Puts the bundle's quests back, since the catalogue is shared with the tests that run after
  // this one.
  QuestCatalog::loadFromJsonString(bundleFile("quests.json"));
}

TEST(CharacterStoryTab, AnEmptyStoryAsksForATap) {
  Tester t;
  // With no paths in the graph there is neither a path heading nor a gate label, only the
  // introduction and the hint.
  t.mount(ui::make<CharacterStoryTab>(storyOf(StoryGraph{})));
  EXPECT_TRUE(t.exists(find::byKey("story-intro")));
  EXPECT_TRUE(t.exists(find::text("Tap a quest to read about it.")));
  EXPECT_FALSE(t.exists(find::byKey("story-gate-label")));
  EXPECT_FALSE(t.exists(find::byKey("story-path-mainland")));
}

TEST(CharacterStoryTab, TheCurrentQuestIsShownAndATapMovesTheCard) {
  StoryGraph g = sevenNodeMainland();
  g.landPaths[0].nodes[2].status = StoryNodeStatus::active;
  g.landPaths[0].nodes[2].title = "The Third";
  g.landPaths[0].nodes[2].objective = QuestObjective::investigate;
  Tester t;
  // The map gives the lines to show for a node by its id. Here node m2 gets two, which are counted
  // on the card below.
  t.mount(ui::make<CharacterStoryTab>(storyOf(g, {{"m2", {"Old map: the cellar", "A letter: the shrine"}}})));
  // The counter runs on through the whole program, so only the difference after the tap means
  // anything.
  const int64_t soundsBefore = GameSfx::uiSoundCount();
  EXPECT_EQ(t.textOf(find::byKey("story-node-title")), "The Third");
  // The height depends on the node shown: 140 for this quest, 112 for the undiscovered one after
  // the tap.
  EXPECT_EQ(t.rectOf(find::byKey("story-node-card")).height(), 140);
  EXPECT_EQ(t.findAll(find::byKey("story-node-where")).size(), 2u);
  EXPECT_EQ(t.textOf(find::byKey("story-gate-label")), "THE VYRE GATE  ·  finish any one path");
  EXPECT_TRUE(t.exists(find::byKey("story-path-mainland")));
  // Two of the seven nodes are done, m0 and m1; the active third one does not count yet.
  EXPECT_TRUE(t.exists(find::text("Home  2/7")));

  t.tap(find::byKey("story-node-m4"));
  EXPECT_EQ(GameSfx::uiSoundCount() - soundsBefore, 1);  // the tab sound
  // The card replaces the bare "?" of the node's title with words.
  EXPECT_EQ(t.textOf(find::byKey("story-node-title")), "Undiscovered quest");
  EXPECT_EQ(t.textOf(find::byKey("story-node-status")), "Undiscovered");
  EXPECT_EQ(t.rectOf(find::byKey("story-node-card")).height(), 112);
}

TEST(StoryGraphRules, CurrentNodeAndTheGate) {
  StoryGraph g = sevenNodeMainland();
  EXPECT_EQ(g.current(), nullptr);
  g.landPaths[0].nodes[5].status = StoryNodeStatus::available;
  g.landPaths[0].nodes[3].status = StoryNodeStatus::ready;
  ASSERT_TRUE(g.current());
  // Node m3 is ready and m5 only available, so m3 is the current one. Before either was set, the
  // graph had no current node and returned null.
  EXPECT_EQ(g.current()->id, "m3") << "ready or active before available";
  EXPECT_FALSE(g.gateOpen());
  // Finishing the one land path opens the gate, although the central node is still undiscovered.
  // The label then drops its hint to finish a path.
  for (StoryNode& n : g.landPaths[0].nodes) n.status = StoryNodeStatus::done;
  EXPECT_TRUE(g.gateOpen());
  EXPECT_EQ(storyGateLabel(g), "THE VYRE GATE");
}

}  // namespace collection_tabs_test

namespace skill_glow_test {

using namespace vorthune;
namespace ui = engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

TEST(SkillPointsGlow, UnspentPointsNeedAClassWithATree) {
  const std::optional<std::string> ice = std::string("iceMage");
  // The points a level 50 hero has earned are taken from the function itself, so the test does not
  // fix their number. They must exceed 4 because 4 are spent further down.
  const int64_t earned = unspentSkillPoints(ice, 50, {}, 0);
  ASSERT_GT(earned, 4);
  EXPECT_EQ(unspentSkillPoints(ice, 50, SkillPointMap{{"arcane_wellspring", earned}}, 0), 0);
  EXPECT_EQ(unspentSkillPoints(ice, 50, SkillPointMap{{"arcane_wellspring", 4}}, 0), earned - 4);
  // Level 50 would earn points, but without a class, or with one that is not known, there is no
  // tree to spend them in and the answer is 0.
  EXPECT_EQ(unspentSkillPoints(std::nullopt, 50, {}, 0), 0);
  EXPECT_EQ(unspentSkillPoints(std::string("noSuchClass"), 50, {}, 0), 0);
  // One 1.6 s cycle: faintest at its ends, brightest half-way (0.8 s).
  EXPECT_NEAR(skillPointsGlowStrength(0), 0, 1e-12);
  // The argument is the share of the cycle and not seconds: 0.5 stands for 0.8 s of the 1.6 s.
  EXPECT_NEAR(skillPointsGlowStrength(0.5), 1, 1e-12);
  EXPECT_NEAR(skillPointsGlowStrength(1), 0, 1e-12);
}

TEST(SkillPointsGlow, OnlyAnActiveGlowFramesItsChild) {
  bool active = true;
  ui::ChangeNotifier changed;  // outlives the tester, which listens to it
  Tester t;
  // The builder reads the flag by reference each time it runs, so a test step sets the flag,
  // notifies and pumps, in that order.
  t.mount(ui::listenableBuilder(&changed, [&active](ui::BuildContext&) {
    return ui::make<SkillPointsGlow>(active, ui::keyed("child", ui::sizedBox(40, 20)), 4);
  }));
  EXPECT_TRUE(t.exists(find::byKey("skill-points-glow")));
  // Half a cycle, when the glow is at its brightest, so it is switched off in the middle of its
  // animation.
  t.pump(engine::milliseconds(800));
  active = false;
  changed.notifyListeners();
  t.pump();
  EXPECT_FALSE(t.exists(find::byKey("skill-points-glow")));
  // The child stays in place without the frame; only the glow around it comes and goes.
  EXPECT_TRUE(t.exists(find::byKey("child")));
  active = true;
  changed.notifyListeners();
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("skill-points-glow")));
}

}  // namespace skill_glow_test
