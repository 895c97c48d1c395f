/*
 * Composes the world screen from the save, session and account, pushes it, and suspends until it
 * closes, passing on the value it closed with.
 */
#include "components/ui/ingame/world_game_view.h"

#include "components/ui/game_composition.h"
#include "components/ui/ingame/main_game_view.h"

namespace vorthune {

engine::Future<std::any> openWorldGameView(engine::ui::BuildContext& context, std::shared_ptr<CharacterSave> save,
                                           SaveSession* saveSession, AccountInUse* account) {
  auto closed = openGameScreen(context, composeWorldScreen(std::move(save), saveSession, account));
  auto result = co_await closed;
  co_return result;
}

}  // namespace vorthune
