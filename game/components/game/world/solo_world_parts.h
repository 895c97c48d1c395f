#pragma once

// What the solo world's source files share and nothing else sees.

#include <optional>
#include <string>

namespace vorthune {

class SoloWorld;
class GameBootState;
enum class GameBootStage;

namespace solo_world_parts {

// The world whose hero the process-wide HUD hooks read.
extern const SoloWorld* soloWorldHudHooksOwner;
// The bag's magic wall rune hook aims this world's spells; like the HUD's
// hooks, only the world that set it last may take it away.
extern const SoloWorld* soloWorldRuneHookOwner;
void soloWorldReleaseRuneHook(const SoloWorld* world);

void bootEnter(GameBootState* boot, GameBootStage stage, int steps, std::optional<std::string> detail = {});
void bootStep(GameBootState* boot);

}  // namespace solo_world_parts
}  // namespace vorthune
