#include "components/ui/entry/world_game_view.h"

#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/main_game_view.h"
#include "save/character_save.h"

namespace vorthune {

engine::Future<std::any> openWorldGameView(engine::ui::BuildContext& context, std::shared_ptr<CharacterSave> save) {
  GameScreenOptions options;
  if (save) {
    options.characterName = save->name;
    // The hero is drawn in the chosen character's look.
    options.makeSession = [look = save->appearance] {
      SoloWorldOptions solo;
      solo.look = look;
      return std::make_unique<SoloGameSession>(gameUiSettings(), std::move(solo));
    };
  }
  auto closed = openGameScreen(context, std::move(options));
  auto result = co_await closed;
  co_return result;
}

}  // namespace vorthune
