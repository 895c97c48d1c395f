// The lighting options in pictures (screenshots/options): each of "Hallowmere
// haunts", "Fog", "Weather", "Footstep dust and splashes" and "Critters and
// wisps" turned off alone shows its layer gone, where the same start with
// every option on shows it. Each land gets a settings folder of its own, so
// its one hero is the first card of every restart.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "drivers/solo_road_stops.h"

namespace solo_road_drive {

namespace {

constexpr const char* kOptionKeys[] = {"ui_lighting_haunts_v1", "ui_lighting_fog_v1", "ui_lighting_weather_v1",
                                       "ui_lighting_footsteps_v1", "ui_lighting_wildlife_v1"};

// A fresh settings folder under the road's own, every option on.
void freshSettings(const fs::path& base, const std::string& land) {
  const fs::path folder = base / ("options-" + land);
  fs::create_directories(folder);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setRoadPreference("ui_enhanced_lightning_v1", true);
  for (const char* key : kOptionKeys) setRoadPreference(key, true);
}

void closeRun(Driver& d, const std::string& what) {
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly " + what);
}

// The saved hero back where it quit, on `floor`.
void restart(Driver& d, const std::string& run, int64_t floor) {
  d.start(run);
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.click(kFirstCard);
  d.waitFor("the hero back on floor " + std::to_string(floor), framesOf(300),
            [&] { return d.rest().floor == floor; });
}

// A walk of a few tiles over snow, pictured twice while its puffs still
// hang: just after the first steps and a fifth of a second on. The walk
// goes along the row, so the tile left behind is beside the walker, not
// under its body (the layer lies below the actors).
void stepAndShoot(Driver& d, int dx, const std::string& picture) {
  const Rest from = d.rest();
  d.clickTile(from.x, from.y, from.x + dx, from.y);
  d.shot(picture + "_1");
  d.frames(framesOf(0.2));
  d.shot(picture + "_2");
  d.walkTo(from.x + dx, from.y, 1, framesOf(10));
}

}  // namespace

int optionShots(Driver& d) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (!config) fail("no XDG_CONFIG_HOME: the road needs a settings folder of its own");
  const fs::path base = config;

  // Hallowmere's graveyard edge at night in rain: soul flames, fog, rain.
  freshSettings(base, "hallowmere");
  ::setenv("VORTHUNE_WORLD_RAIN", "hallowmere", 1);
  const int64_t haunted = newHeroOnShore(d, "options_hallowmere", "hallowmere", "23", "ottilie").floorId();
  ::unsetenv("VORTHUNE_START_SHORE");
  if (!d.walkTo(128, 104, 1, framesOf(300))) fail("could not walk to the graveyard's edge");
  d.frames(framesOf(3));
  d.shot("hallowmere_all_on");
  closeRun(d, "on Hallowmere");
  const std::pair<const char*, const char*> hallowmereOptions[] = {
      {"ui_lighting_haunts_v1", "haunts"}, {"ui_lighting_fog_v1", "fog"}, {"ui_lighting_weather_v1", "weather"}};
  for (const auto& [key, name] : hallowmereOptions) {
    setRoadPreference(key, false);
    restart(d, std::string("options_") + name + "_off", haunted);
    d.frames(framesOf(6));
    d.shot(std::string("hallowmere_") + name + "_off");
    closeRun(d, std::string("with ") + name + " off");
    setRoadPreference(key, true);
  }
  ::unsetenv("VORTHUNE_WORLD_RAIN");

  // Niflheim's snow by day: steps kick it up, or not. The two runs are the
  // same new hero's same walk from the landing, frame for frame, so their
  // pictures differ by the puffs alone. No snowfall, whose flakes are pale
  // dots of the puffs' size.
  for (const bool feet : {true, false}) {
    freshSettings(base, feet ? "niflheim" : "niflheim-still");
    setRoadPreference("ui_lighting_weather_v1", false);
    setRoadPreference("ui_lighting_footsteps_v1", feet);
    newHeroOnShore(d, feet ? "options_snow" : "options_footsteps_off", "niflheim", "11", "ragna");
    ::unsetenv("VORTHUNE_START_SHORE");
    d.frames(framesOf(1));
    d.shot(feet ? "snow_standing" : "snow_standing_footsteps_off");
    stepAndShoot(d, -4, feet ? "snow_steps_on" : "snow_steps_footsteps_off");
    closeRun(d, feet ? "on Niflheim" : "with footsteps off");
  }

  // The start area at dusk: birds, butterflies and the first wisps come
  // out within half a minute; with critters off, none.
  freshSettings(base, "dusk");
  ::setenv("VORTHUNE_WORLD_HOUR", "18.7", 1);
  d.start("options_dusk");
  newHero(d, "wendel", false);
  for (int i = 1; i <= 8; ++i) {
    d.frames(framesOf(3));
    d.shot("dusk_wildlife_on_" + std::to_string(i * 3) + "s");
  }
  closeRun(d, "at dusk");
  setRoadPreference("ui_lighting_wildlife_v1", false);
  restart(d, "options_wildlife_off", 101);
  for (int i = 1; i <= 8; ++i) {
    d.frames(framesOf(3));
    d.shot("dusk_wildlife_off_" + std::to_string(i * 3) + "s");
  }
  closeRun(d, "with critters off");
  ::setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  std::cout << "option shots ok" << std::endl;
  return 0;
}

}  // namespace solo_road_drive
