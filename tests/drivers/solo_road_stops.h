#pragma once
// The solo road's stops (Ulf's shop, the goblin's salvage, a new hero, an
// NPC's card) and its picture modes, for the main road and one another.
#include <boost/json/value.hpp>

#include "drivers/solo_road_driver.h"

namespace solo_road_drive {

// Ulf's shop panel in the 1280x720 window: its tabs, the first bag tile of
// the Sell pane, the health potion's card of the Buy pane and its close.
// VORTHUNE_ROAD_SHOP_SPOTS="x,y;x,y;x,y;x,y;x,y" (Buy, Sell, first slot,
// potion, Close) stands in while a changed panel is measured.
struct ShopSpots {
  Spot buyTab{469, 173}, sellTab{808, 173}, firstSlot{329, 262}, potionCard{913, 316}, close{960, 120};
};
// The Greedy Goblin's salvage panel in the 1280x720 window: its Mark all
// and Salvage buttons under the bag grid, the Collect of the summary, its
// close, and the weapon of the gear column beside it.
// VORTHUNE_ROAD_SALVAGE_SPOTS="x,y;x,y;x,y;x,y;x,y" stands in while it is measured.
struct SalvageSpots {
  Spot markAll{411, 658}, go{754, 658}, collect{640, 475}, close{960, 120}, weapon{1137, 425};
};

// The distance between two rows of the salvage summary's list.
constexpr int kSalvageRowPitch = 30;

void readSpots(const char* variable, std::initializer_list<Spot*> spots);
ShopSpots ulfShopSpots();
CityNpcEntry cityNpc(const std::string& id);
std::vector<std::string> answersOf(const std::string& line);
Spot dialogueAnswerSpot(const std::vector<std::string>& answers, std::initializer_list<const char*> wanted,
                        const std::string& who);
std::string openNpcCard(Driver& d, const CityNpcEntry& npc,
                        std::initializer_list<const char*> wanted = {"board", "shop"},
                        std::optional<std::regex> after = std::nullopt);
void shopAtUlf(Driver& d, bool sellBack = false);
SalvageSpots goblinSpots();
void salvageAtGoblin(Driver& d);
void newHero(Driver& d, const std::string& name, bool shots, int64_t floor = 101);
// A line typed into the chat and sent (a command such as "/monster 1016").
void say(Driver& d, const std::string& text);
void huntUntil(Driver& d, const std::string& what, int64_t floor, std::initializer_list<TileXY> ground,
               int64_t frameLimit, const std::function<bool()>& done, const std::function<std::string()>& progress);
// The energy mage's fight where it stands: Space picks the nearest (again
// after each kill or a long while without one), the energy bolt on key 2
// strikes as often as it may, the heal on key 1 keeps it up; until `done`.
// A fall, a change of floor or `frameLimit` frames fail the road.
void boltFight(Driver& d, const std::string& what, int64_t frameLimit, const std::function<bool()>& done);
Spot shotSpot(const char* name, int fallbackX, int fallbackY);
// The top bar's chat button (it closes the panel a line was said in) and
// the death screen's "Start over".
inline Spot chatButton() { return shotSpot("CHAT_BUTTON", 1170, 45); }
inline Spot startOver() { return shotSpot("START_OVER", 640, 395); }
// The centre of the docked bag's cell `i` in the 1280x720 window: five
// cells a row, 50.5 pixels apart, the first at (35, 157).
inline Spot dockedBagCell(int i) { return {35 + (101 * (i % 5)) / 2, 157 + (101 * (i / 5)) / 2}; }
// The last log line that holds `text` (empty: none).
std::string lastLineWith(Driver& d, const std::string& text);
// Sets one key of the road's own preferences file, keeping the rest (the
// saves live in the same file).
void setRoadPreference(const std::string& key, boost::json::value value);
// A run `run` at `hour` whose new hero starts on `land`'s harbour landing.
const ShipPort& newHeroOnShore(Driver& d, const char* run, const char* land, const char* hour, const std::string& name);

// Closes the window, which must end the program cleanly (`after` names what
// came before), starts it again as `run` and plays the list's first hero
// until it rests on `floor`.
void playFirstHeroAgain(Driver& d, const std::string& after, const std::string& run, int64_t floor);

// The walks between the Heights and Vyre Watch, from wherever the hero is
// on either (nothing when it is there already).
void toVyreWatch(Driver& d);
void toHeights(Driver& d);
// The line printed, and given back.
std::string echoed(const std::string& line);
// The first line from the log's line `from` on that matches, whatever was
// read since (one answer of the world logs its lines in no fixed order),
// printed; none within `frames` fails the road.
std::string lineSince(Driver& d, size_t from, const std::string& what, const std::regex& re, int64_t frames);
// The stair of the hero's floor that leads to `floor` (`name` in what a
// failure says), walked onto, and the hero at rest there.
void stairTo(Driver& d, int64_t floor, const std::string& name);
// Down Vyre Watch's cellar stair, from the Heights or the square (nothing in
// the cellars).
void toCellars(Driver& d);

// One leg of a road: it starts where the leg before it ended, on the same
// hero of the same start.
struct Leg {
  const char* name;
  void (*play)(Driver&);
};
// Starts the program with `debug` set in its environment, creates `hero`
// and plays the legs one after another, each reported by its name ("leg
// craft: PASS"); the last ends with the window closed and a clean exit.
int playRoad(Driver& d, const std::string& run, const std::string& hero,
             std::initializer_list<std::pair<const char*, std::string>> debug, std::initializer_list<Leg> legs,
             const std::string& done);

// What the craft and the temper legs' hunters carry (VORTHUNE_DEBUG_BAG).
inline const std::string kCraftBag = "10100,10021x7,10001x7,10004x7,10007x7";
inline const std::string kTemperBag = "7832+8,7836r10200,8504x16,8505x11";
// Six Tin Ore for the forge leg's amounts in and out of the crucible.
inline const std::string kForgeOre = "10022x6";

// What the newcomer legs' hunter carries: a sword for each hand and the
// two potions it drinks; a quiver it can shoot empty after the fights
// before (VORTHUNE_DEBUG_QUIVER), and the rat hunt, whose pin its map walk
// follows (VORTHUNE_DEBUG_QUESTS).
inline const std::string kNewcomerBag = "8700,8700,289x2";
inline const std::string kNewcomerQuiver = "20";
inline const std::string kNewcomerQuests = "first_blood_rats";

// The cellar legs' hero: the briar token of the truce errand it has taken,
// crafted boots with a rite bound in, sworn to Grizzle Ashtooth (his
// contracts and his oath handed in), and one roll short of the gamble's
// pity lift. Further down, Wren Halloway's two hunts are behind it: her
// intro and oath are what the oath leg plays.
inline constexpr int64_t kRiteBoots = 7836, kBootsRite = 10200;
inline const std::string kCellarBag = "11430," + std::to_string(kRiteBoots) + "r" + std::to_string(kBootsRite);
// A roll's price and a burning's, and some.
inline const std::string kCellarGold = "900000";
inline const std::string kCellarFlags = "story.met_grizzle_ashtooth,gamble.pity.unique=399";
inline const std::string kCellarQuests =
    "faction_truce_of_thorns,qm_grizzle_ashes_of_the_flame=done,qm_grizzle_who_taught_them_fire=done,"
    "qm_grizzle_tell_the_captain=done,qm_wren_brannocs_margins=done,qm_wren_ink_and_silk=done";
// The world road's mage, Moss's first three quests behind it and her
// chapter in hand: its hunt and its hand-in are what the passage leg plays.
inline const std::string kWorldHero = "120:9001,9002:energyMage";
// Its Hunter Bow +9, which the world road wears before the Rat King's den
// and the other roads of that hero put on from the bag's first cell at the
// start (`bowLeg`).
inline const std::string kWorldBow = "9191+9";
void bowLeg(Driver& d);
inline const std::string kMossQuests =
    "qm_moss_no_mouth=done,qm_moss_where_the_lantern_fell=done,qm_moss_what_the_colony_keeps=done,"
    "qm_moss_the_blight_below";

// The legs, each from a hero standing where the leg before left it.
void craftLeg(Driver& d);
void temperLeg(Driver& d);
void forgeLeg(Driver& d);
void goblinLeg(Driver& d);
void shopLeg(Driver& d);
void marketLeg(Driver& d);
void stashLeg(Driver& d);
void arenaLeg(Driver& d);
// From the square to a running match on floor 103 through the Arena
// Master's panel (its hall and panel in pictures when asked).
void enterArenaMatch(Driver& d, bool pictures);
void botLeg(Driver& d);
void potionLeg(Driver& d);
void quiverLeg(Driver& d);
void bagLeg(Driver& d);
void dualWieldLeg(Driver& d);
void mapWalkLeg(Driver& d);
void questLeg(Driver& d);
// The stair down to Wren Halloway; her intro and oath; Moss's chapter and
// the Warp Rift it opens (solo_road_masters.cpp).
void masterLeg(Driver& d);
void oathLeg(Driver& d);
void passageLeg(Driver& d);
// The Thornqueen's truce and Grizzle Ashtooth's table and unbinding
// (solo_road_cellars.cpp).
void truceLeg(Driver& d);
void gambleLeg(Driver& d);
void unbindLeg(Driver& d);
// Grizzle Ashtooth's unbinding, in the occultist's view in his name: the
// rite of the crafted piece the hero carries (its only one) is burnt out
// for its price.
void burnOutAtGrizzle(Driver& d, int64_t item, int64_t rite);

// The picture modes: each plays its own starts and returns the exit code.
int questShots(Driver& d);
// The stair down to Wren Halloway (solo_road_masters.cpp).
int masterShots(Driver& d);
int cellarShots(Driver& d);
int farMasterShots(Driver& d);
int forgeShots(Driver& d);
int arenaShots(Driver& d);
int glowShots(Driver& d);
int effectShots(Driver& d);
int leapShots(Driver& d);
int ambientShots(Driver& d);
int snowShots(Driver& d);
int hauntShots(Driver& d);
int stashShots(Driver& d);
int marketShots(Driver& d);
int resetShots(Driver& d);
int controlsShots(Driver& d);
int craftShots(Driver& d);
int botShots(Driver& d);
int temperShots(Driver& d);
int optionShots(Driver& d);
int townRoad(Driver& d);
int marketStashRoad(Driver& d);
int arenaBotRoad(Driver& d);
int worldRoad(Driver& d);
int stillShots(Driver& d);

// The driver's children: the game it started.
std::vector<long> childProcesses();
// A process's memory, in MB: resident now and at its peak, what the system
// swapped out (a loaded host's pressure lowers the resident figure), its
// anonymous pages, the main arena's ([heap]), the mapped files' (code,
// fonts), shared memory (the window's image) and the proportional share;
// and the GL libraries it mapped (a game drawing in software maps none).
struct MemorySample {
  double residentMb = 0, peakMb = 0, swappedMb = 0, anonymousMb = 0, heapMb = 0, fileMb = 0, sharedMemoryMb = 0,
         proportionalMb = 0;
  std::vector<std::string> glLibraries;
};
MemorySample memory(long pid);
std::string memoryLine(const MemorySample& m);
// A copy of the game's /proc/<pid>/smaps beside the road's log, as
// smaps_<name>.txt: the owners of its pages, mapping by mapping.
void keepSmaps(long pid, const std::string& name);
int newcomerShots(Driver& d);
int mapShots(Driver& d);

}  // namespace solo_road_drive
