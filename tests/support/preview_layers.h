#pragma once
// The sheet images a layered preview cuts its frames from, bottom first:
// what the card and dialog tests compare against the world's own sheets.
#include <vector>

#include "components/ui/character/appearance_editor.h"

namespace vorthune {

struct PreviewLayers {
  static const std::vector<engine::gfx::Image>& of(const LayeredCharacterPreviewState& preview) {
    return preview._layers;
  }
};

}  // namespace vorthune
