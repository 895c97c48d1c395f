#pragma once
// The small pieces of the character list: one character's card, the
// type-the-name delete confirmation.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/future.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/element.h"
#include "save/character_save.h"

namespace vorthune {

class RestoreRules;

class CharacterSaveCard : public engine::ui::StatelessView {
 public:
  CharacterSaveCard(CharacterSave s, std::function<void()> play, std::function<void()> del, bool rates)
      : save(std::move(s)), onPlay(std::move(play)), onDelete(std::move(del)), showWorldRates(rates) {}
  CharacterSave save;
  std::function<void()> onPlay;
  std::function<void()> onDelete;
  bool showWorldRates;
  // How the world reads the save's equipment slots (none: today's slots).
  const RestoreRules* restoreRules = nullptr;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

// The trimmed name, never empty, equals the trimmed typed text exactly.
bool deleteConfirmationMatches(std::string_view name, std::string_view typed);

class DeleteCharacterDialog : public engine::ui::StatefulView {
 public:
  explicit DeleteCharacterDialog(std::string n) : name(std::move(n)) {}
  std::string name;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// True only when the player typed the name and pressed "Delete".
engine::Future<bool> showDeleteCharacterDialog(engine::ui::BuildContext& context, std::string name);

}  // namespace vorthune
