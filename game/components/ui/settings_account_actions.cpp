/*
 * Runs the account section of the settings and the three ways out of the game: logging out,
 * exiting without it, and leaving the character to the bot. The flows are coroutines that take the
 * contexts' mounted flags before their first wait, because a sheet or screen may be gone when they
 * resume. Logging out and handing over can end in a refusal banner with the sheet left open.
 * Otherwise all three finish in closeAndLeave, which closes the sheet before it leaves the game.
 */
#include <ctime>
#include <iostream>

#include "audio/game_sfx.h"
#include "components/ui/account_buttons.h"
#include "components/ui/save_exit_policy.h"
#include "components/ui/settings_sheet.h"
#include "components/ui/shell_dialog.h"
#include "components/ui/shell_services.h"
#include "l10n/l10n.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr engine::Duration kRefusalBanner = engine::milliseconds(5000);
constexpr engine::Duration kDeletionBanner = engine::milliseconds(8000);


// Has no fields of its own: each build reads the account session, so a bare setState() is enough
// to switch between the signed-in and signed-out buttons.
class AccountActionsState : public ViewState<SettingsAccountActions> {
 public:
  V build(BuildContext&) override {
    auto session = accountSession();
    // Signed out, the sign-in button is all there is, since logging out and deleting need an
    // account.
    if (!session->signedIn()) {
      return make<AccountSignInButton>([this] {
        setState();
        auto name = accountSession()->userName;
        gameBannerState().show(L10n::render("Signed in as " + (name ? *name : std::string("your account")) + "."));
      });
    }
    std::vector<V> parts;
    if (!playingOnline()) {
      // Copied while still signed in; the callback reports a finished logout, when the session may
      // no longer have the name.
      auto nameThen = session->userName;
      parts.push_back(make<AccountLogoutButton>([this, nameThen] {
        setState();
        gameBannerState().show(L10n::render(nameThen ? "Logged out of " + *nameThen + "." : std::string("Logged out.")));
      }));
    }
    ButtonOptions del;
    del.kind = ButtonKind::outlined;
    del.icon = "delete";
    del.label = L10n::render("Delete account");
    del.color = Color(0xFFC45C5C);
    del.minHeight = 44;
    // The dialog opens from the sheet's context and not this view's own, so the mounted flag taken
    // in confirmDeleteAccount follows the sheet.
    BuildContext* sheet = view().sheetContext;
    del.onPressed = GameSfx::withClick([sheet] { confirmDeleteAccount(*sheet); });
    parts.push_back(keyed("settings-delete-account", button(del)));
    return column(std::move(parts), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min, 8});
  }
};

}  // namespace

std::unique_ptr<ViewStateBase> SettingsAccountActions::createState() const {
  return std::make_unique<AccountActionsState>();
}

std::string formatDeletionDate(int64_t utcMs) {
  // Division rounds toward zero, so -1500 gives -1 here and the next line makes it -2, the second
  // that contains that moment. Positive times need no step.
  std::time_t secs = std::time_t(utcMs / 1000);
  if (utcMs < 0 && utcMs % 1000 != 0) --secs;  // floor toward the earlier second
  // The date is in the device's local zone, so one moment can give different days on different
  // devices. tm_year counts from 1900 and tm_mon from 0, hence the additions below.
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return buf;
}

// Asks for the password in a dialog, sends the deletion request and reports the outcome in a
// banner. Only the Delete button gives true; Cancel gives false, and a dialog closed without an
// answer counts as Cancel.
engine::Future<void> confirmDeleteAccount(BuildContext& sheetContext) {
  // The flag is shared, so it can still be read after the context itself is gone.
  auto mounted = sheetContext.mountedFlag();
  BuildContext* sheet = &sheetContext;
  auto controller = std::make_shared<TextEditingController>();
  // The text field gets a bare pointer, so the builder holds a share of the controller to keep it
  // alive for as long as the dialog can be rebuilt.
  std::function<V(BuildContext&)> build = [controller](BuildContext& c) -> V {
    TextFieldOptions field;
    field.label = L10n::render("Password");
    field.obscure = true;
    std::vector<V> content{
        uiText("Your account, its characters and its chat data are scheduled for permanent deletion in 30 days. "
               "Signing in again before then cancels the deletion.",
               bodyTextStyle(c)),
        keyed("settings-delete-password", textField(controller.get(), field))};
    std::vector<V> actions{
        keyed("settings-delete-cancel", textButton(L10n::render("Cancel"), GameSfx::withClick([&c] { popRoute(c, false); }))),
        keyed("settings-delete-confirm",
              filledButton(L10n::render("Delete"), GameSfx::withClick([&c] { popRoute(c, true); }),
                           ButtonOptions{.color = Color(0xFFC45C5C)}))};
    return dialogFrame(c, DialogFrame{"Delete account", std::move(content), std::move(actions)});
  };
  auto closed = showDialogFor<bool>(sheetContext, build);
  auto result = co_await closed;
  // The text is copied out before this function gives up its share of the controller.
  std::string password = controller->text();
  controller.reset();
  if (!result.value_or(false) || !*mounted) co_return;
  try {
    auto request = accountSession()->deleteAccount(password);
    int64_t at = co_await request;
    // By now the deletion is scheduled; a sheet closed during the wait only costs the player the
    // banner.
    if (*mounted)
      gameBannerState().show(L10n::render("Account deletion scheduled for " + formatDeletionDate(at) +
                                          ". Sign in within 30 days to cancel it."),
                             kDeletionBanner);
  } catch (...) {
    // Whatever the request throws is shown as this one text, without the cause.
    if (*mounted) gameBannerState().show(L10n::render("Could not delete the account."));
  }
  (void)sheet;
}

namespace {

// Closes the sheet and leaves the game screen, each only while still shown.
engine::Future<void> closeAndLeave(std::shared_ptr<ShellServices> services, BuildContext* game,
                                   std::shared_ptr<const bool> gameMounted, BuildContext* sheet,
                                   std::shared_ptr<const bool> sheetMounted, bool logLeave) {
  // A sheet that was closed during the caller's wait cancels the leaving too, not just the pop.
  if (!*sheetMounted) co_return;
  popRoute(*sheet);
  if (logLeave) settingsDiag(std::string("Logout after pop gameCtxMounted=") + settingsBoolText(*gameMounted));
  // The game's flag is read after the pop, right before its context is used.
  if (*gameMounted && services->game) {
    auto leaving = services->game->leaveGame(*game);
    co_await leaving;
  }
}

}  // namespace

// Online, leaving needs two agreements: the local combat rule first, then the simulation's answer.
// Offline neither is asked, and the flow goes straight to closing the sheet and leaving.
engine::Future<void> settingsLogoutFlow(BuildContext& gameContext, BuildContext& sheetContext) {
  auto gameMounted = gameContext.mountedFlag();
  auto sheetMounted = sheetContext.mountedFlag();
  BuildContext* game = &gameContext;
  BuildContext* sheet = &sheetContext;
  auto services = ShellServicesScope::of(gameContext);
  settingsDiag("Logout tapped");
  bool online = playingOnline();
  std::optional<std::string> refusal;
  if (online) {
    try {
      if (auto ch = services->game ? services->game->localCharacter() : std::nullopt)
        refusal = settingsExitBlockedMessage(ch->blockedByMonsterThreat, ch->monsterTargetingNow, ch->blockSecondsLeft,
                                             ch->fightStatusRemainingSeconds);
    } catch (...) {
      refusal.reset();  // no character yet, or the rule failed: no refusal
    }
  }
  settingsDiag("Logout blocked=" + refusal.value_or("null") + " sheetMounted=" + settingsBoolText(*sheetMounted) +
       " gameCtxMounted=" + settingsBoolText(*gameMounted));
  // A local refusal spares the request. The answer replaces the empty refusal: a text means no,
  // and no value means the player may go.
  if (online && !refusal) {
    auto answer = simSession().requestLogout();
    refusal = co_await answer;
  }
  if (refusal) {
    gameBannerState().show(L10n::render(*refusal), kRefusalBanner);
    co_return;
  }
  auto leaving = closeAndLeave(services, game, gameMounted, sheet, sheetMounted, true);
  co_await leaving;
}

// Asks neither the combat rule nor the simulation, so no refusal can stop this exit.
engine::Future<void> settingsExitWithoutLogout(BuildContext& gameContext, BuildContext& sheetContext) {
  auto gameMounted = gameContext.mountedFlag();
  auto sheetMounted = sheetContext.mountedFlag();
  settingsDiag(std::string("Exit w/o logout tapped sheetMounted=") + settingsBoolText(*sheetMounted) +
       " gameCtxMounted=" + settingsBoolText(*gameMounted));
  auto leaving = closeAndLeave(ShellServicesScope::of(gameContext), &gameContext, gameMounted, &sheetContext,
                               sheetMounted, false);
  co_await leaving;
}

engine::Future<void> settingsBotHandOver(BuildContext& gameContext, BuildContext& sheetContext) {
  auto gameMounted = gameContext.mountedFlag();
  auto sheetMounted = sheetContext.mountedFlag();
  BuildContext* game = &gameContext;
  BuildContext* sheet = &sheetContext;
  auto services = ShellServicesScope::of(gameContext);
  std::optional<std::string> refusal;
  // A text from the hand-over is a refusal and keeps the player in the game; no value means it was
  // accepted.
  if (services->game) {
    auto answer = services->game->handOverToWorld();
    refusal = co_await answer;
  } else {
    refusal = "The game is not ready yet.";
  }
  if (refusal) {
    // The banner needs the sheet to be still shown, but a refusal ends the flow here either way.
    if (*sheetMounted) gameBannerState().show(L10n::render(*refusal), kRefusalBanner);
    co_return;
  }
  auto leaving = closeAndLeave(services, game, gameMounted, sheet, sheetMounted, false);
  co_await leaving;
}

}  // namespace vorthune
