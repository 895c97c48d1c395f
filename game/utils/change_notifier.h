#pragma once
// The game's state objects notify through the UI kit's notifier, so scopes
// and builders follow them directly.
#include "platform/ui/notifier.h"

namespace vorthune {

using ChangeNotifier = engine::ui::ChangeNotifier;

}  // namespace vorthune
