#include "components/ui/entry/world_game_view.h"

#include "components/ui/ingame/main_game_view.h"
#include "save/character_save.h"

namespace vorthune {

engine::Future<std::any> openWorldGameView(engine::ui::BuildContext& context, std::shared_ptr<CharacterSave> save) {
  GameScreenOptions options;
  if (save) options.characterName = save->name;
  auto closed = openGameScreen(context, std::move(options));
  auto result = co_await closed;
  co_return result;
}

}  // namespace vorthune
