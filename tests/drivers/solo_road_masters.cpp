// The far quest masters in the real window. The quest road walks from the
// Heights to the city, the cellars and the stair down to the Survey
// Tunnels, where Wren Halloway greets the hero with her board and her cache
// (the mode "masters" alone). Further:
// oath (the cellar road, whose hero Grizzle Ashtooth counts sworn): Wren's
//   intro taken at her board, answered at her and handed in; her oath (her
//   two hunts done before) carried one stair down to Maelis of the Tide and
//   handed in back at Wren.
// passage (the world road, whose mage outlasts the fen shamans' hall): three
//   stairs below the cellars, with "The Blight Below" in hand, four fen
//   shamans felled in the southern hall; the Warp Rift beside it still
//   refuses the hero in Moss's words until the chapter is handed in at her
//   board, and is then walked through to its stair to the Vyre Hollow.
// The mode "far_masters" plays the passage alone, on the world road's hero.
#include "solo_road_stops.h"
#include "sim/quests/passage_catalog.h"

namespace solo_road_drive {
namespace {

// The first card's button on a quest master's board (Accept, or Complete
// once the quest is done): higher with no story line above the contracts,
// lower under one; a tap on the other height meets the card's text. And
// the board's close.
Spot firstCardButton(int i) {
  static const int kHeights[] = {431, 461, 398};
  return i == 0 ? shotSpot("MASTER_CARD", 640, kHeights[0]) : Spot{640, kHeights[i]};
}
constexpr int kCardTaps = 3;
Spot boardClose() { return shotSpot("BOARDCLOSE", 960, 120); }

// The quests of the board line's Quests pane.
std::vector<std::string> questsPane(const std::string& line) {
  std::vector<std::string> out;
  const size_t at = line.find(" quests");
  if (at == std::string::npos) return out;
  std::stringstream words(line.substr(at + 7));
  for (std::string w; words >> w;) out.push_back(w);
  return out;
}

// What followed the hero through the tunnels is shot where it stands before
// a card opens over the world: Space at the nearest until nothing falls and
// nothing bites for a few seconds.
void clearFollowers(Driver& d) {
  const int64_t until = d.frame() + framesOf(90);
  while (d.frame() < until) {
    const size_t kills = d.countLines("[play] kill entity");
    const int64_t hp = d.rest().hp;
    run("xdotool keyup w a s d");
    d.key("space");
    for (int64_t t = d.frame() + framesOf(5); d.frame() < t;) {
      d.tend();
      d.heal();
      d.frames(12);
    }
    if (d.countLines("[play] kill entity") == kills && d.rest().hp >= hp) return;
  }
}

// Walks to the NPC, clears what followed, and opens its card.
std::string openAfterClearing(Driver& d, const std::string& npc, std::initializer_list<const char*> wanted,
                              std::optional<std::regex> after = std::nullopt) {
  const CityNpcEntry who = cityNpc(npc);
  if (!d.walkTo(who.approach.x, who.approach.y, 0, framesOf(400))) fail("could not walk to " + who.name);
  clearFollowers(d);
  return openNpcCard(d, who, wanted, after);
}

// On a board open at the master's: the quest's card, first on its Quests
// pane, pressed, and the world's answer; then the board closed.
void pressFirstCard(Driver& d, const std::string& board, const std::string& quest, const std::string& answer,
                    const std::string& picture) {
  const std::vector<std::string> pane = questsPane(board);
  if (pane.empty() || pane.front() != quest) fail("the board does not list " + quest + " first: " + board);
  d.frames(framesOf(1));
  d.shot(picture);
  const std::regex answered("\\[play\\] quest " + answer + " " + quest + "\\b");
  const size_t from = d.lines().size();
  for (int tap = 0; tap < kCardTaps; ++tap) {
    d.click(firstCardButton(tap));
    d.frames(framesOf(3));
    bool seen = false;
    for (size_t i = from; i < d.lines().size() && !seen; ++i) seen = std::regex_search(d.lines()[i], answered);
    if (seen) break;
  }
  lineSince(d, from, quest + " " + answer, answered, framesOf(10));
  d.frames(framesOf(1));
  d.shot(picture + "_done");
  d.click(boardClose());
  d.frames(framesOf(1));
}

void takeAtBoard(Driver& d, const std::string& npc, const std::string& quest, const std::string& picture) {
  pressFirstCard(d, openAfterClearing(d, npc, {"board"}), quest, "accepted", picture);
}

// The errand answered at the NPC ("deliver"), which counts the talk; the
// greeting that follows closes ("bye") or opens the board (`then` "board",
// whose line is given back).
std::string answerErrand(Driver& d, const std::string& npc, const std::string& quest, const char* then,
                         const std::string& picture) {
  const size_t from = d.lines().size();
  openAfterClearing(d, npc, {"deliver"}, std::regex("\\[play\\] quest progress " + quest + " (\\d+)/\\1"));
  const std::string greet = lineSince(d, from, cityNpc(npc).name + "'s greeting",
                                      std::regex("\\[play\\] npc dialogue " + npc + " greet answers.*"), framesOf(10));
  d.frames(framesOf(0.5));
  d.shot(picture);
  const size_t asked = d.lines().size();
  d.click(dialogueAnswerSpot(answersOf(greet), {then}, cityNpc(npc).name));
  if (std::string(then) != "board") {
    d.frames(framesOf(1));
    return "";
  }
  return lineSince(d, asked, cityNpc(npc).name + "'s board", std::regex("\\[play\\] quest board " + npc + "( .*)?"),
                   framesOf(10));
}

}  // namespace

void masterLeg(Driver& d) {
  d.fightFloors = {-1, -2};
  toCellars(d);
  stairTo(d, -2, "the Survey Tunnels");
  d.shot("survey_tunnels");
  const std::string board = openNpcCard(d, cityNpc("wren_halloway"), {"board"});
  std::cout << board << std::endl;
  d.frames(framesOf(1));
  d.shot("wren_board");
}

void oathLeg(Driver& d) {
  d.fightFloors = {-1, -2, -3};
  toCellars(d);
  stairTo(d, -2, "the Survey Tunnels");
  const std::string intro = "qm_wren_the_second_survey", oath = "qm_wren_newer_than_eleven_winters";
  takeAtBoard(d, "wren_halloway", intro, "wren_intro");
  pressFirstCard(d, answerErrand(d, "wren_halloway", intro, "board", "wren_heard"), intro, "reward", "wren_intro_in");
  takeAtBoard(d, "wren_halloway", oath, "wren_oath");
  stairTo(d, -3, "the Drowned Cellars");
  answerErrand(d, "maelis_of_the_tide", oath, "bye", "maelis_told");
  stairTo(d, -2, "the Survey Tunnels");
  pressFirstCard(d, openAfterClearing(d, "wren_halloway", {"board"}), oath, "reward", "wren_sworn");
}

void passageLeg(Driver& d) {
  const PassageEntry* rift = PassageCatalog::byChapter("qm_moss_the_blight_below");
  if (!rift) fail("no passage opens on The Blight Below");
  const std::string chapter = rift->chapterQuestId;
  d.fightFloors = {-1, -2, -3, -4};
  d.boltsOnBlockers = true;
  toCellars(d);
  stairTo(d, -2, "the Survey Tunnels");
  stairTo(d, -3, "the Drowned Cellars");
  stairTo(d, -4, "the Mycelium Deep");
  // The chapter in hand, its shamans fall in their hall on the way to Moss.
  const std::regex done("\\[play\\] quest progress " + chapter + " (\\d+)/\\1");
  std::string line;
  d.skipRead();
  if (!d.walkTo(90, 138, 1, framesOf(400), [&] { return d.next(done, line); }) && line.empty())
    fail("could not walk to the shamans' hall");
  if (line.empty()) boltFight(d, "the fen shamans", framesOf(900), [&] { return d.next(done, line); });
  echoed(line);
  d.shot("shamans_stopped");
  // The rest of their pack too, until nothing falls or bites for a while:
  // healers left standing in the hall hold the way shut.
  int64_t quietSince = d.frame();
  size_t kills = d.countLines("[play] kill entity");
  int64_t hp = d.rest().hp;
  boltFight(d, "the rest of the shamans", framesOf(600), [&] {
    const size_t now = d.countLines("[play] kill entity");
    if (now != kills || d.rest().hp < hp) quietSince = d.frame();
    kills = now;
    hp = d.rest().hp;
    return d.frame() - quietSince > framesOf(10);
  });
  // Not handed in yet, the rift still holds the hero back in its keeper's words.
  const std::string sealed =
      "[play] banner " + *PassageCatalog::sealedMessage("passage_sealed:" + PassageCatalog::flagFor(rift->id));
  const size_t refused = d.countLines(sealed);
  d.walkTo(rift->x0 + 2, 150, 0, framesOf(900), [&] { return d.countLines(sealed) > refused; });
  if (d.countLines(sealed) == refused)
    fail(d.rest().x >= rift->x0 ? "the sealed rift let the hero walk on" : "the hero never reached the rift's gate");
  echoed(lastLineWith(d, sealed));
  d.frames(framesOf(0.5));
  d.shot("rift_sealed");
  const size_t from = d.lines().size();
  pressFirstCard(d, openAfterClearing(d, rift->keeperNpcId, {"board"}), chapter, "reward", "moss_chapter_in");
  lineSince(d, from, "the rift's flag",
            std::regex("\\[play\\] story flags .*\\b" + PassageCatalog::flagFor(rift->id) + "\\b"), framesOf(10));
  stairTo(d, rift->innerFloorIds.front(), "the floor behind the rift");
  d.shot("behind_the_rift");
  d.boltsOnBlockers = false;
}

void bowLeg(Driver& d) {
  d.skipRead();
  d.click(dockedBagCell(0));
  d.waitLine("the Hunter Bow worn", std::regex(R"(\[play\] gear hands 9191\b)"), framesOf(10));
  d.frames(framesOf(1));
}

int farMasterShots(Driver& d) {
  return playRoad(
      d, "far_masters", "eirik",
      {{"VORTHUNE_DEBUG_HERO", kWorldHero}, {"VORTHUNE_DEBUG_BAG", kWorldBow}, {"VORTHUNE_DEBUG_QUESTS", kMossQuests}},
      {{"bow", bowLeg}, {"passage", passageLeg}}, "far masters: PASS");
}

// The leg alone, on a level-40 archer of its own: the bats and slimes on
// the way fall to its arrows.
int masterShots(Driver& d) {
  return playRoad(d, "masters", "wayfarer", {{"VORTHUNE_DEBUG_HERO", "40::archer"}}, {{"masters", masterLeg}},
                  "masters: PASS");
}

}  // namespace solo_road_drive
