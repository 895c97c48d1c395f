/*
 * Turns the save's story flags into the form the rules read, asks them about the chosen land, and
 * writes the granted flags and any new position back into the same save. The refusal returns
 * before the first write, which is what keeps a refused save unchanged.
 */
#include "save/starting_residence.h"

#include "sim/residence.h"

namespace vorthune {

namespace {
StoryFlags storyFlagsOfSave(const boost::json::object& o) {
  StoryFlags flags;
  for (const auto& kv : o) {
    const std::string key(kv.key());
    const auto& v = kv.value();
    // A value of another kind, such as null or a list, sets no flag.
    if (v.is_bool()) flags.set(key, v.as_bool());
    else if (v.is_string()) flags.setText(key, std::string(v.as_string()));
    else if (v.is_int64()) flags.set(key, v.as_int64());
    else if (v.is_double()) flags.set(key, v.as_double());
  }
  return flags;
}
}  // namespace

bool applyStartingResidence(CharacterSave& save, std::string_view landId) {
  const StoryFlags flags = storyFlagsOfSave(save.world.storyFlags);
  const auto settlement = ResidenceAuthority::newCharacterStart(flags, landId, save.world.level());
  if (!settlement) return false;
  for (const auto& f : settlement->flags) save.world.storyFlags[f] = true;
  if (settlement->destination) {
    save.world.floorId = settlement->destination->floorId;
    save.world.gridX = settlement->destination->x;
    save.world.gridY = settlement->destination->y;
  }
  return true;
}

}  // namespace vorthune
