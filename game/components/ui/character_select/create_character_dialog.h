#pragma once
// The modal dialog in which a new adventurer is made: name, sex, look,
// starting weapon and, for a solo character, the world rates and difficulty.
// It closes with a draft; in multiplayer mode only once the creation callback
// (the account service) has accepted it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/account/account_errors.h"
#include "platform/runtime/future.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/element.h"
#include "save/server_character_mapper.h"
#include "sim/game_difficulty.h"
#include "sim/protocol/character_piece_catalog.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

// Raised by a creation callback when the account service reports the name taken.
using CharacterNameTakenError = CharacterNameTakenException;

using CreateCharacterCallback = std::function<engine::Future<void>(const CreateCharacterDraft&)>;

class CreateCharacterDialog : public engine::ui::StatefulView {
 public:
  CreateCharacterDialog(bool s, CreateCharacterCallback cb = {}, std::optional<CreateCharacterDraft> start = {})
      : solo(s), onCreate(std::move(cb)), initial(std::move(start)) {}
  bool solo;
  CreateCharacterCallback onCreate;
  // The form as the player left it when its character could not be stored.
  std::optional<CreateCharacterDraft> initial;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class CreateCharacterDialogState : public engine::ui::ViewState<CreateCharacterDialog> {
 public:
  static constexpr int64_t kWeaponCount = 12;

  void initState() override;
  engine::ui::V build(engine::ui::BuildContext& c) override;

  void _chooseSex(CharacterSex sex);
  void _stepWeapon(int64_t step);
  // A slider position: rounded, clamped to 1..10; true when the rate changed.
  bool _setRate(int64_t& rate, double position);
  engine::Future<void> _submit();

  engine::ui::TextEditingController nameController;
  CharacterSex sex = CharacterSex::male;
  CharacterPieceAppearance look;
  int64_t weaponIndex = 0;
  int64_t xpRate = 1;
  int64_t dropRate = 1;
  GameDifficulty difficulty = GameDifficulty::normal;
  bool busy = false;
  std::optional<std::string> popupTitle, popupMessage;
  // Why the name field left out what was last typed, until a later cut or
  // an empty field.
  std::optional<std::string> nameNote;
  // The starting weapons' icons as they have loaded: most are cells of the
  // weapon sheets, which nothing has read before the first world opens.
  std::map<int64_t, std::shared_ptr<const std::vector<uint8_t>>> weaponIcons;

 private:
  // Loads the chosen weapon's icon once and draws it when it is in.
  void _loadWeaponIcon();
  engine::ui::V _body(engine::ui::BuildContext& c);
  // The name field, its rule line and what it last left out.
  void _nameRows(std::vector<engine::ui::V>& rows, const engine::ui::TextStyle& hintStyle);
  engine::ui::V _popup(engine::ui::BuildContext& c);
};

// The name field's filter in the field's own terms.
engine::ui::TextEditingValue characterNameInputFormatter(const engine::ui::TextEditingValue& oldValue,
                                                         const engine::ui::TextEditingValue& newValue);

// `initial`: the form filled as a draft left it.
engine::Future<std::optional<CreateCharacterDraft>> showCreateCharacterDialog(
    engine::ui::BuildContext& context, bool solo, CreateCharacterCallback onCreate = {},
    std::optional<CreateCharacterDraft> initial = std::nullopt);

}  // namespace vorthune
