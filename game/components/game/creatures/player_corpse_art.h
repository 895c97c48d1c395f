#pragma once
// Loading the shared corpse sprite of fallen players.
#include <memory>

#include "platform/gfx/image.h"
#include "platform/runtime/future.h"

namespace vorthune {

// The corpse sprite (PlayerCorpse::sprite), read from the bundle on the first
// call; none when it cannot be read, and a later call tries again. The image
// cache reads and decodes on the spot, so no load is ever left pending.
engine::Future<std::shared_ptr<const engine::gfx::Image>> ensurePlayerCorpseLoaded();

}  // namespace vorthune
