#pragma once
// What the event sounds read of the solo world: the shown floor's tiles,
// its monsters, the hero and the local actor id.
#include <memory>

#include "audio/sfx_event_mapper.h"

namespace vorthune {

class SoloWorld;

std::shared_ptr<const ClientSfxWorldView> makeSoloSfxView(SoloWorld& world);

}  // namespace vorthune
