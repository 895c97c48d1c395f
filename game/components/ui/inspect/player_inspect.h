#pragma once
// Looking at another player's gear: the request checks locally whether the
// player may inspect now, the simulation's answer fills the state, and the
// panel shows name, sex, rebirths and the worn slots while it is filled.
#include <cstdint>
#include <optional>
#include <string>

#include "components/game/items/client_bag.h"
#include "platform/ui/element.h"
#include "sim/protocol/character_piece_catalog.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/event_social.h"
#include "utils/change_notifier.h"

namespace vorthune {

class PlayerInspectState : public ChangeNotifier {
 public:
  std::optional<std::string> targetName;
  int64_t rebirths = 0;
  std::optional<CharacterSex> sex;
  // Set exactly while the panel is open.
  std::optional<Equipment> equipment;

  // The hero's combat and movement as the social world tells them; before
  // the world loads neither refuses.
  PlayerInspectResult localCheck(bool targetMoving = false) const;
  // A local refusal goes to the game banner and sends nothing.
  void request(const std::string& targetActorId, bool targetMoving, const std::string& name);
  void apply(const PlayerInspectedEvent& e);
  void close();
};
PlayerInspectState& playerInspectState();

// "Necklace", "Main hand", ... by slot index; "" outside 0..11.
const char* inspectSlotLabel(int64_t slot);

// Nothing while the state holds no equipment.
engine::ui::V playerInspectPanel();

}  // namespace vorthune
