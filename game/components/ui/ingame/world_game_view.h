#pragma once
// The one way from the entry screens into the game view: push the page that
// plays the character and complete with what it closed with.
#include <any>
#include <memory>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "save/character_save.h"

namespace vorthune {

class SaveSession;
class AccountInUse;

// With a save session, the world is made from its save (the hero's name,
// place, vitals, bag and gear), saves through it every 20 s and on floor
// changes, and the leave awaits one more save before the screen closes.
// `account` answers the account client in use while the world runs (none
// plays signed out).
engine::Future<std::any> openWorldGameView(engine::ui::BuildContext& context, std::shared_ptr<CharacterSave> save,
                                           SaveSession* saveSession = nullptr, AccountInUse* account = nullptr);

}  // namespace vorthune
