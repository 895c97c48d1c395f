#pragma once

// What the solo world's source files share and nothing else sees: the
// boot overlay's steps of the load.

#include <optional>
#include <string>

namespace vorthune {

class GameBootState;
enum class GameBootStage;

namespace solo_world_parts {

void bootEnter(GameBootState* boot, GameBootStage stage, int steps, std::optional<std::string> detail = {});
void bootStep(GameBootState* boot);

}  // namespace solo_world_parts
}  // namespace vorthune
