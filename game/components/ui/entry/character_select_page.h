#pragma once
// The page on which the player picks the character to play: the local saves
// of this device, each entering its own solo world. From here a character is
// made (name and look, then the home land), deleted or played, and the list
// is reloaded whenever the player comes back from a world.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/entry/world_entry_services.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "save/character_save.h"

namespace vorthune {

enum class CharacterSelectMode { solo, multiplayer };

class CharacterSelectPage : public engine::ui::StatefulView {
 public:
  static constexpr double kSwipeLeaveSpeed = 300;  // logical pixels per second, to the right
  explicit CharacterSelectPage(CharacterSelectMode m = CharacterSelectMode::solo, WorldEntryServices* s = nullptr)
      : mode(m), services(s) {}
  CharacterSelectMode mode;
  WorldEntryServices* services;  // none: the process-wide ones
  static bool swipeLeaves(double velocityX) { return velocityX > kSwipeLeaveSpeed; }
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class CharacterSelectPageState : public engine::ui::ViewState<CharacterSelectPage> {
 public:
  void initState() override;
  engine::ui::V build(engine::ui::BuildContext& c) override;

  engine::Future<void> _reload();
  void _leaveSelection();
  engine::Future<void> _createCharacter();
  engine::Future<void> _confirmDelete(CharacterSave save);
  engine::Future<void> _playSave(CharacterSave save);
  engine::Future<void> _enterSoloWorld(std::shared_ptr<CharacterSave> save);

  std::vector<CharacterSave> saves;
  bool loading = true;
  std::optional<std::string> loadError;
  bool busy = false;
  std::optional<std::string> actionError;

 private:
  WorldEntryServices& services() const;
  bool isSolo() const { return view().mode == CharacterSelectMode::solo; }
  engine::ui::V _buildBody(engine::ui::BuildContext& c);
};

}  // namespace vorthune
