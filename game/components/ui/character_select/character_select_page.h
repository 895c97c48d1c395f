#pragma once
// The page on which the player picks the character to play: the local saves
// of this device, each entering its own solo world. From here a character is
// made (name and look, then the home land), deleted or played, and the list
// is reloaded whenever the player comes back from a world.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/character_select/world_entry_services.h"
#include "net/account/account_records.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "save/character_save.h"
#include "save/server_character_mapper.h"

namespace vorthune {

enum class CharacterSelectMode { solo, multiplayer };

class CharacterSelectPage : public engine::ui::StatefulView {
 public:
  static constexpr double kSwipeLeaveSpeed = 300;  // logical pixels per second, to the right
  explicit CharacterSelectPage(CharacterSelectMode m = CharacterSelectMode::solo, WorldEntryServices* s = nullptr,
                               std::shared_ptr<const WorldSummary> w = nullptr)
      : mode(m), services(s), world(std::move(w)) {}
  CharacterSelectMode mode;
  WorldEntryServices* services;  // none: the app's
  std::shared_ptr<const WorldSummary> world;  // multiplayer: the world chosen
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
  engine::Future<void> _enterCoopWorld(std::shared_ptr<CharacterSave> save, CoopRole role);
  engine::Future<void> _enterServerWorld(ServerCharacterSummary summary, std::optional<std::string> startingLandId);
  // True when the character is in the world, false when the player gave up.
  engine::Future<bool> _connectOrQueue(WorldLoginRequest login);
  // The game view's result; none when the page went before it opened.
  engine::Future<std::optional<std::any>> _playWorldSimSession(std::string characterId,
                                                               std::shared_ptr<CharacterSave> save);
  // For an expired login: back to sign-in with its message; true then.
  bool _leaveIfSignedOut(std::exception_ptr error);

  std::vector<CharacterSave> saves;
  bool loading = true;
  std::optional<std::string> loadError;
  // Local records of the last listing that did not open (kept on disk).
  int64_t unreadableSaves = 0;
  // Set when the settings file was damaged and set aside this run: how many
  // saves were recovered from it.
  std::optional<int64_t> recoveredFromDamagedSettings;
  bool busy = false;
  std::optional<std::string> actionError;

 private:
  WorldEntryServices& services() const;
  bool isSolo() const { return view().mode == CharacterSelectMode::solo; }
  engine::ui::V _buildBody(engine::ui::BuildContext& c);
  void _beginWorldSimBoot(const std::string& name);
  std::string _disconnectText(const char* prefix) const;
  std::optional<ServerCharacterSummary> _createdOnline;
  // A solo form whose character could not be stored, offered again.
  std::optional<CreateCharacterDraft> _keptDraft;
};

}  // namespace vorthune
