#include "components/ui/entry/world_game_view.h"

#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/main_game_view.h"
#include "save/character_save.h"
#include "save/save_session.h"

namespace vorthune {

engine::Future<std::any> openWorldGameView(engine::ui::BuildContext& context, std::shared_ptr<CharacterSave> save,
                                           SaveSession* saveSession, std::function<AccountSession*()> account) {
  GameScreenOptions options;
  if (save) options.characterName = save->name;
  std::optional<CharacterPieceAppearance> look;
  if (save) look = save->appearance;
  if (saveSession || look || account) {
    // The hero is drawn in the chosen character's look.
    options.makeSession = [saveSession, look, account] {
      SoloWorldOptions world;
      world.saveSession = saveSession;
      world.look = look;
      world.account = account;
      return std::make_unique<SoloGameSession>(gameUiSettings(), std::move(world));
    };
  }
  if (saveSession) {
    // The guarded leave awaits this save; a failed one keeps the game open.
    options.persist = [saveSession] { return saveSession->persist(); };
  }
  auto closed = openGameScreen(context, std::move(options));
  auto result = co_await closed;
  co_return result;
}

}  // namespace vorthune
