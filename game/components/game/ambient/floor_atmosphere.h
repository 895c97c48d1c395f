#pragma once
// The world's side of a floor's atmosphere: how a floor is classified and
// the inputs the lighting, daylight, night, critter and screen layers get
// from that. The layers do the drawing and the fading.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/game/lighting/biome_light_mood.h"
#include "components/game/sfx/daylight/daylight.h"

namespace vorthune {

// The event floor: lit like a cave, yet neither underground nor underwater.
inline constexpr int64_t kEventCaveFloorId = 104;

struct FloorKindInputs {
  int64_t floorId = 0;
  bool underwaterLightingFlag = false;
  // A current instance whose class uses underwater fog owns this floor.
  bool inUnderwaterFogInstance = false;
  bool hauntedLand = false;
};

struct FloorKind {
  bool underground = false;
  bool underwater = false;
  bool haunted = false;
  bool surface = false;
  bool caveDark = false;  // underground or the event floor
  bool eventFloor = false;
};
FloorKind classifyFloor(const FloorKindInputs& in);

// The two haunted lands ("hallowmere", "haunted_arena"); a floor is
// haunted when its land is (floors of no land are not).
bool hauntsLand(std::string_view landId);
bool hauntedFloor(int64_t floorId);

// What picks a floor's light mood: the owning dungeon instance's class and
// tile theme first, "hallowmere" on a haunted floor, else the floor alone.
MoodFloorQuery floorMoodQuery(int64_t floorId, const FloorKind& kind,
                              const std::optional<std::string>& instanceClassId = std::nullopt,
                              const std::optional<std::string>& instanceTileTheme = std::nullopt);

DaylightTone daylightToneFor(bool haunted);
uint32_t nightOverlayColourFor(bool haunted);

struct NightOverlayTarget {
  double target = 0;
  bool snap = false;
};
// 0.92 of the night factor on open floors (the snap as asked); elsewhere 0,
// always snapping.
NightOverlayTarget nightOverlayTarget(int64_t floorId, bool underwater, double nightFactor, bool snapAsked);

struct FloorLightingInputs {
  double darkness = 0;
  std::optional<uint32_t> ambientTint;  // with its alpha below
  double ambientTintAlpha = 0;
  bool underwaterShadow = false;
  bool murkRegions = false;  // the map's underwater murk rectangles apply
};
// Underwater wins over cave darkness.
FloorLightingInputs floorLightingInputs(const FloorKind& kind);

struct CritterFlags {
  bool openAir = true;
  bool surface = false;
  bool underground = false;
};
CritterFlags critterFlagsFor(const FloorKind& kind);

// 0 at a quarter of the maximum and above, rising from 0.35 just below it
// to 1 near zero; 0 while dying or with no hit points to speak of.
double lowHealthLevel(bool dying, double hitPoints, double maxHitPoints);

// Whether a lower floor seen from the current one is drawn in the neutral,
// isolated way: the current floor is registered and underground or underwater.
bool lowerFloorsIsolated(bool currentRegistered, int64_t currentFloorId, bool currentUnderwater);

}  // namespace vorthune
