#pragma once
// The in-game settings screen: a modal sheet listing every player setting,
// the language picker, the volumes, the lighting, loot and bot dialogs, the
// help and privacy links, the account actions and the ways out of the game.
#include <functional>
#include <string>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"

namespace vorthune {

// One diagnostic line on standard error, for following the account flows.
void settingsDiag(const std::string& line);
const char* settingsBoolText(bool b);

// True while the sheet is shown; the game screen's Escape key reads it.
extern bool settingsSheetOpen;

// Opens the sheet over the game context; a second call while it is open
// returns a completed future.
engine::Future<void> openSettingsSheet(engine::ui::BuildContext& gameContext);

// The sheet's content (rebuilt on every store notification).
class SettingsSheetContent : public engine::ui::StatelessView {
 public:
  explicit SettingsSheetContent(engine::ui::BuildContext* game) : gameContext(game) {}
  engine::ui::BuildContext* gameContext;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

// "60% (1.80×)": the percent and the camera factor it gives.
std::string viewZoomLabel(int64_t percent);

// The account actions at the bottom of the sheet.
class SettingsAccountActions : public engine::ui::StatefulView {
 public:
  explicit SettingsAccountActions(engine::ui::BuildContext* sheet) : sheetContext(sheet) {}
  engine::ui::BuildContext* sheetContext;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// "2026-03-07" in local time.
std::string formatDeletionDate(int64_t utcMs);
engine::Future<void> confirmDeleteAccount(engine::ui::BuildContext& sheetContext);

// The exit flows; each checks that its contexts are still shown before acting.
engine::Future<void> settingsLogoutFlow(engine::ui::BuildContext& gameContext, engine::ui::BuildContext& sheetContext);
engine::Future<void> settingsExitWithoutLogout(engine::ui::BuildContext& gameContext,
                                               engine::ui::BuildContext& sheetContext);
engine::Future<void> settingsBotHandOver(engine::ui::BuildContext& gameContext, engine::ui::BuildContext& sheetContext);

}  // namespace vorthune
