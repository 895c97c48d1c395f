#pragma once
// The one way from the entry screens into the game view: push the page that
// plays the character and complete with what it closed with.
#include <any>
#include <memory>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "save/character_save.h"

namespace vorthune {

engine::Future<std::any> openWorldGameView(engine::ui::BuildContext& context, std::shared_ptr<CharacterSave> save);

}  // namespace vorthune
