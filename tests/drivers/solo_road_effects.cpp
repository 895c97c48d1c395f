// The spells' effects in the real window (screenshots/effects): a level-40
// hero of each school at the meadow's edge, Space on the nearest rat and
// the bar's spells one after the other, each pictured as it plays:
// fire (by night, for the lights): the inferno wave and its scorches, the
//   fire pillar, the great fireball and the scorching earth burning on;
// frost: the hailstorm's hail and the ice wave;
// blood: the blood aura round the hero;
// ward: deny death switching on, and a fire rune's missile and its bloom;
// death (level 60, its unlock): the death wave's shards on what it strikes and the death bolt;
// stone: the rock throw's dust and chips;
// storm (level 60): the flash wave and its bolts from above;
// shuriken: the hero stalker's own throw;
// vines (night and day): Force of Nature's vine field on the nearest rat;
// stone skin: a swordsman's Perseverance with the Stoneform keystone;
// breath (level 150, the tree's points to its node): its helix round the hero, by night.
// Then others' casts as the world reports them: a level-300 hero at the same
// edge calls one level-50 bot of a school at a time ("/spawn fire 50 100 4"
// in the chat), which spars with its owner; each spell of its kit the bot
// is seen casting ("[play] bot cast <id>" in the log) is pictured as it
// plays from the bot's figure: the inferno and its fireballs, the great
// fireball, the pillar; the hailstorm, the ice wave, the iceball; the death
// wave; the necromancer's death bolt, deathball and sudden death; the rock,
// the earthball and the vine field; the chain lightning and the flash wave;
// the stalker's shuriken between its swings.
#include "drivers/solo_road_stops.h"

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace solo_road_drive {
namespace {

struct EffectCast {
  const char* key;
  const char* what;
  std::vector<double> shotsAt;  // seconds after the key
  double rest;                  // seconds after the last picture
  bool groundTap = false;       // a ground spell: tapped `tapEast` tiles east after the key
  int tapEast = 2;
  bool onRat = true;  // Space takes the nearest rat first
};

struct EffectRun {
  const char* name;
  const char* hero;  // VORTHUNE_DEBUG_HERO
  const char* bag;   // VORTHUNE_DEBUG_BAG, or none
  const char* hour;
  std::vector<EffectCast> casts;
};

const std::vector<EffectRun>& effectRuns() {
  static const std::vector<EffectRun> runs = {
      {"fire",
       "40:9030,9069,9003,9055:fireMage",
       nullptr,
       "22",
       {{"1", "inferno", {0.3, 1.2, 2.2, 3.2}, 1},
        {"2", "pillar", {0.25, 0.5, 0.9}, 1},
        {"3", "fireball", {0.35, 0.7}, 1},
        {"4", "scorching_earth", {0.4, 2.0, 6.0}, 5, true}}},
      {"frost",
       "40:9012,9028:iceMage",
       nullptr,
       "12",
       {{"1", "hailstorm", {0.4, 0.7, 1.0}, 1}, {"2", "ice_wave", {0.3, 0.8}, 1}}},
      {"blood", "40:9045:vampire", nullptr, "12", {{"1", "blood_aura", {0.2, 1.0, 2.0}, 0.5}}},
      {"ward",
       "40:9038,10042:necromancer",
       "10042x20",
       "12",
       {{"1", "deny_death", {0.15, 0.5}, 1}, {"2", "rune", {0.15, 0.4, 0.7}, 1}}},
      {"death",
       "60:9026,9018:deathMage",
       nullptr,
       "12",
       {{"1", "death_wave", {0.4, 0.8, 1.3}, 1}, {"2", "death_bolt", {0.15, 0.35}, 1}}},
      {"stone", "40:9013:natureMage", nullptr, "12", {{"1", "rock", {0.2, 0.4, 0.6}, 1}}},
      {"storm", "60:9029:energyMage", nullptr, "12", {{"1", "flash_wave", {0.3, 2.1, 2.3, 4.1}, 1}}},
      {"shuriken", "40:9046:stalker", nullptr, "12", {{"1", "shuriken", {0.15, 0.3, 0.5}, 1}}},
      // Force of Nature's vine field on the nearest rat, by night and by day.
      {"vines_night",
       "60:9011:natureMage:force_of_nature",
       nullptr,
       "22",
       {{"1", "force_of_nature", {0.4, 0.8, 1.5, 3.0, 6.0}, 1}}},
      {"vines_day", "60:9011:natureMage:force_of_nature", nullptr, "12", {{"1", "force_of_nature", {0.8, 3.0}, 1}}},
      // Stoneform's stone skin with the Perseverance it rides on.
      {"stone_skin",
       "400:9040:swordsman:stoneform",
       nullptr,
       "12",
       {{"1", "stone_skin", {0.5, 1.5}, 1, false, 2, false}}},
      // The breath's helix round the hero, tapped on itself.
      {"breath",
       "150:9035:natureMage:breath_of_the_forest",
       nullptr,
       "22",
       {{"1", "breath", {0.3, 1.0, 3.0}, 1, true, 0, false}}},
  };
  return runs;
}

// Formats seconds for a picture's name: 0.35 -> "0_35s".
std::string secondsName(double s) {
  std::string t = std::to_string(int(s * 100 + 0.5));
  while (t.size() < 3) t = "0" + t;
  return t.substr(0, t.size() - 2) + "_" + t.substr(t.size() - 2) + "s";
}

void playRun(Driver& d, const EffectRun& r) {
  ::setenv("VORTHUNE_DEBUG_HERO", r.hero, 1);
  if (r.bag) ::setenv("VORTHUNE_DEBUG_BAG", r.bag, 1);
  else ::unsetenv("VORTHUNE_DEBUG_BAG");
  ::setenv("VORTHUNE_WORLD_HOUR", r.hour, 1);
  d.start(std::string("effects_") + r.name);
  newHero(d, std::string("fx") + r.name, false);
  if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk to the meadow's edge");
  d.frames(framesOf(1));
  for (const EffectCast& c : r.casts) {
    run("xdotool keyup w a s d");
    // Space targets the nearest rat, which the aimed spells strike.
    if (c.onRat) {
      d.key("space");
      d.frames(framesOf(0.3));
    }
    d.key(c.key);
    double at = 0.2;  // key() runs 0.2 s on
    // Without a target left in reach the spell is armed: the tap casts it.
    if (c.groundTap) d.clickTile(115, 103, 115 + c.tapEast, 103);
    for (double t : c.shotsAt) {
      if (t > at) d.frames(framesOf(t - at));
      at = std::max(at, t);
      d.shot(std::string("effects_") + r.name + "_" + c.what + "_" + secondsName(t));
    }
    d.frames(framesOf(c.rest));
  }
  d.close();
  if (d._program->wait(60) != 0) fail(std::string("the program did not end cleanly after the ") + r.name + " run");
}

struct BotSchool {
  const char* bot;  // the /spawn class
  std::map<int64_t, const char*> spells;
};

const std::vector<BotSchool>& botSchools() {
  static const std::vector<BotSchool> schools = {
      {"fire", {{9030, "inferno"}, {9003, "great_fireball"}, {9069, "pillar"}}},
      {"ice", {{9012, "hailstorm"}, {9028, "ice_wave"}, {9020, "iceball"}}},
      {"death", {{9026, "death_wave"}}},
      // A death mage keeps to its wave; the necromancer throws the bolt.
      {"necro", {{9018, "death_bolt"}, {9024, "deathball"}, {9004, "sudden_death"}}},
      {"nature", {{9013, "rock"}, {9022, "earthball"}, {9011, "force_of_nature"}}},
      {"energy", {{9008, "chain_lightning"}, {9029, "flash_wave"}}},
      {"stalker", {{9046, "shuriken"}}},
  };
  return schools;
}

// Pictures each spell of the school the bot is seen casting, once, within
// 45 s of play; a spell it never chose is named, not failed: the bot's
// brain picks its own casts.
void playBotSchool(Driver& d, const BotSchool& school) {
  // A bot casts as soon as it stands: its first line must not be skipped.
  d.skipRead();
  // A necromancer comes with the creature it summons.
  const std::string summon = std::string(school.bot) == "necro" ? " goblin" : "";
  say(d, std::string("/spawn ") + school.bot + " 50 100 4" + summon);
  d.click(chatButton());
  d.frames(framesOf(0.3));
  std::map<int64_t, const char*> left = school.spells;
  static const std::regex castLine(R"(\[play\] bot cast (\d+) )");
  const int64_t until = d.frame() + framesOf(45);
  while (!left.empty() && d.frame() < until) {
    d.frames(1);
    if (d.rest().hp <= 0) {
      d.frames(framesOf(1));
      d.click(startOver());
      d.frames(framesOf(3));
      if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk back to the meadow's edge");
      d.skipRead();
      continue;
    }
    std::string line;
    std::smatch m;
    while (d.next(castLine, line)) {
      if (!std::regex_search(line, m, castLine)) continue;
      auto it = left.find(std::stoll(m[1].str()));
      if (it == left.end()) continue;
      const std::string name = std::string("effects_others_") + school.bot + "_" + it->second + "_";
      left.erase(it);
      double at = 0;
      for (double t : {0.15, 0.4, 0.8, 1.3}) {
        d.frames(framesOf(t - at));
        at = t;
        d.shot(name + secondsName(t));
      }
      d.skipRead();
      break;
    }
  }
  for (const auto& [id, what] : left)
    std::cout << "the " << school.bot << " bot never cast " << what << " (" << id << ")" << std::endl;
  say(d, "/despawn");
  d.click(chatButton());
  d.frames(framesOf(1));
}

// VORTHUNE_ROAD_EFFECTS picks a part for a run by hand: "own" or "others"
// alone, or "own:frost,ward" / "others:ice,necro" for those alone.
bool partAsked(const char* part, const char* name) {
  const char* only = std::getenv("VORTHUNE_ROAD_EFFECTS");
  if (!only || !*only) return true;
  const std::string asked = only;
  if (asked.rfind(part, 0) != 0) return false;
  const size_t colon = asked.find(':');
  if (colon == std::string::npos) return true;
  return ("," + asked.substr(colon + 1) + ",").find("," + std::string(name) + ",") != std::string::npos;
}

void playOthers(Driver& d) {
  ::setenv("VORTHUNE_DEBUG_HERO", "300::brawler", 1);
  ::unsetenv("VORTHUNE_DEBUG_BAG");
  ::setenv("VORTHUNE_WORLD_HOUR", "22", 1);
  d.start("effects_others");
  newHero(d, "fxothers", false);
  if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk to the meadow's edge");
  d.frames(framesOf(1));
  for (const BotSchool& school : botSchools())
    if (partAsked("others", school.bot)) playBotSchool(d, school);
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the others' casts");
}

}  // namespace

int effectShots(Driver& d) {
  for (const EffectRun& r : effectRuns())
    if (partAsked("own", r.name)) playRun(d, r);
  if (std::any_of(botSchools().begin(), botSchools().end(),
                  [](const BotSchool& s) { return partAsked("others", s.bot); }))
    playOthers(d);
  ::unsetenv("VORTHUNE_DEBUG_HERO");
  std::cout << "solo road ok through the spells' effects" << std::endl;
  return 0;
}

}  // namespace solo_road_drive
