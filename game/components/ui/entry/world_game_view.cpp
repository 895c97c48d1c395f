#include "components/ui/entry/world_game_view.h"

#include "audio/game_sfx.h"
#include "components/game/world/solo_play_page.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"

namespace vorthune {

using namespace engine::ui;

engine::Future<std::any> openWorldGameView(BuildContext& context, std::shared_ptr<CharacterSave> /*save*/) {
  // The in-game screen is not there yet: the solo page plays, with a way back
  // to the list above it.
  std::function<V(BuildContext&)> build = [](BuildContext& c) -> V {
    BuildContext* ctx = &c;
    ButtonOptions o;
    o.tooltip = L10n::render("Leave");
    o.semanticLabel = L10n::render("Leave");
    return stack({positionedFill(make<SoloPlayPage>()),
                  positioned(PositionedSpec{12, 12, NAN, NAN, NAN, NAN},
                             keyed("entry-leave-game",
                                   decoratedBox(BoxDecoration{Color(0xAA000000), {}, {}, 0, true},
                                                iconButton("arrow_back", GameSfx::withClick([ctx] { popRoute(*ctx); }), o))))},
                 StackOptions{Alignment::topLeft(), StackFit::expand});
  };
  auto closed = pushPage(context, build, "world-game-view");
  auto result = co_await closed;
  co_return result;
}

}  // namespace vorthune
