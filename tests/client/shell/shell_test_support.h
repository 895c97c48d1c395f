#pragma once
// A headless host for the shell's pages: the theme and a navigator around a
// page, a fake account session, and a recorded URL launcher.
#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/my_app_theme.h"
#include "components/ui/shell_services.h"
#include "platform/embed/method_channel.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "platform/ui/theme.h"
#include "web_update/external_url.h"

namespace shelltest {

class FakeAccountSession : public vorthune::ShellAccountSession {
 public:
  engine::Completer<void> readyGate;
  bool readyAtOnce = true;
  int logouts = 0;
  std::vector<std::string> deletions;
  int64_t scheduledAt = 0;
  bool deletionFails = false;
  engine::Future<void> ready() override {
    return readyAtOnce ? engine::Future<void>::value() : readyGate.future();
  }
  engine::Future<void> logout(bool) override {
    ++logouts;
    token.reset();
    accountId.reset();
    signInChanges().notifyListeners();
    return engine::Future<void>::value();
  }
  engine::Future<int64_t> deleteAccount(std::string password) override {
    deletions.push_back(password);
    if (deletionFails) return engine::Future<int64_t>::error(std::make_exception_ptr(vorthune::AccountError("no")));
    return engine::Future<int64_t>::value(scheduledAt);
  }
  void signIn(std::string name) {
    token = "tok";
    accountId = "acc-1";
    userName = std::move(name);
  }
};

// Answers the URL launcher channel and records what it was asked to open.
struct RecordingLauncher {
  std::vector<std::string> urls;
  bool opens = true;
  RecordingLauncher() {
    engine::MethodChannel(vorthune::kUrlLauncherChannelName)
        .setMethodCallHandler([this](const std::string&, const boost::json::value& args) -> boost::json::value {
          urls.emplace_back(args.as_object().at("url").as_string());
          return opens;
        });
  }
  ~RecordingLauncher() { engine::resetMethodChannels(); }
};

// The game screen's answers to the shell; a test takes one over by setting
// it (empty: the screen's own).
struct TestGameShell : vorthune::GameScreenShell {
  std::function<std::optional<vorthune::CharacterLogoutState>()> character;
  std::function<std::function<engine::Future<void>()>()> wallet;
  std::function<engine::Future<void>(engine::ui::BuildContext&)> leave;
  std::function<engine::Future<std::optional<std::string>>()> handOver;
  std::optional<vorthune::CharacterLogoutState> localCharacter() override {
    return character ? character() : GameScreenShell::localCharacter();
  }
  std::function<engine::Future<void>()> walletRefresher() override {
    return wallet ? wallet() : GameScreenShell::walletRefresher();
  }
  engine::Future<void> leaveGame(engine::ui::BuildContext& c) override {
    return leave ? leave(c) : GameScreenShell::leaveGame(c);
  }
  engine::Future<std::optional<std::string>> handOverToWorld() override {
    return handOver ? handOver() : GameScreenShell::handOverToWorld();
  }
};

// A plain page standing in for a screen the host does not show.
engine::ui::V placeholderPage(std::string title, std::string key);

// The entry pages as placeholders and no language controls, unless a test
// gives its own.
struct StandInPages : vorthune::ShellPages {
  std::function<engine::ui::V()> solo;
  std::function<engine::ui::V()> language;
  engine::ui::V characterSelectSolo() override {
    return solo ? solo() : placeholderPage("Solo & Co-op play", "character-select-placeholder");
  }
  engine::ui::V clusterSelection() override { return placeholderPage("Multiplayer", "cluster-selection-placeholder"); }
  engine::ui::V multiplayerAuth(std::shared_ptr<vorthune::ShellAccountSession>, bool) override {
    return placeholderPage("Sign In", "multiplayer-auth-placeholder");
  }
  engine::ui::V languageButton() override { return language ? language() : nullptr; }
  engine::ui::V languagePicker() override { return nullptr; }
};

// A fresh record of the shell's services with stand-in entry pages and no
// game screen.
inline std::shared_ptr<vorthune::ShellServices> pageShell() {
  auto services = std::make_shared<vorthune::ShellServices>();
  services->pages = std::make_shared<StandInPages>();
  return services;
}
// The same with the game screen's answers, as the program's start fills it.
inline std::shared_ptr<vorthune::ShellServices> gameShell() {
  auto services = pageShell();
  services->game = std::make_shared<TestGameShell>();
  return services;
}
// The parts of a `gameShell()` a test takes over.
inline TestGameShell& testGame(vorthune::ShellServices& s) { return dynamic_cast<TestGameShell&>(*s.game); }
inline StandInPages& testPages(vorthune::ShellServices& s) { return dynamic_cast<StandInPages&>(*s.pages); }

// The page inside the app's services, theme and a navigator, as the root
// shows it; the services default to a fresh `gameShell()`.
inline engine::ui::V hostPage(std::function<engine::ui::V()> page,
                              std::shared_ptr<vorthune::ShellServices> services = nullptr) {
  if (!services) services = gameShell();
  return engine::ui::make<vorthune::ShellServicesScope>(
      std::move(services),
      engine::ui::theme(vorthune::MyAppTheme::data(), engine::ui::make<engine::ui::Navigator>(
                                                          [page](engine::ui::BuildContext&) { return page(); })));
}

// A settings store over an empty preferences file in a temporary folder,
// created while a Tester (or another test executor) is current. The
// process-wide settings keep reading it only while it lives: they outlive it
// (the views of a tester torn down after it still write through them), and a
// write after it goes nowhere.
struct FreshSettings {
  std::string folder;
  std::shared_ptr<engine::Preferences> prefs;
  FreshSettings();
  ~FreshSettings();
};

}  // namespace shelltest
