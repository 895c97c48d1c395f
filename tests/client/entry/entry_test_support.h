#pragma once
// A headless host for the world entry screens: a real save repository over a
// temporary preferences file and an in-memory keyring, a fake game view that
// records what it was opened with, and pumping until async work is done.
#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../shell/shell_test_support.h"
#include "components/ui/character_select/world_entry_services.h"
#include "components/ui/shell_services.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "save/save_session.h"

namespace entrytest {

// Whether the first button at or under the keyed element takes presses.
bool buttonEnabled(const engine::testing::Tester& t, const std::string& key);

struct OpenedWorld {
  std::shared_ptr<vorthune::CharacterSave> save;
  std::vector<std::string> bootPlan;
  bool bootActive = false;
  std::vector<vorthune::CharacterSave> storedAtEntry;
};

struct EntryHost;

// The game the entry opens in these tests: the catalogues load (or fail as
// the host says), and a chosen character opens a stand-in page while the
// host records what the entry had ready.
class RecordedWorldGame final : public vorthune::WorldEntryGame {
 public:
  explicit RecordedWorldGame(EntryHost& host) : _host(host) {}
  engine::Future<void> ensureCatalogs() override;
  engine::Future<std::any> openGameView(engine::ui::BuildContext& context,
                                        std::shared_ptr<vorthune::CharacterSave> save) override;

 private:
  EntryHost& _host;
};

// The in-memory keyring, which can be made to go away as a desktop keyring
// does (no keyring daemon, no collection to store in): every call then fails
// as the Secret Service's do.
class EntryKeyring final : public engine::SecureStorageBackend {
 public:
  bool unavailable = false;
  // The calls asked of it, answered or not.
  int calls = 0;
  engine::Future<std::optional<std::string>> read(const std::string& key) override;
  engine::Future<void> write(const std::string& key, const std::string& value) override;
  engine::Future<void> remove(const std::string& key) override;
  engine::Future<std::map<std::string, std::string>> readAll() override;
  engine::Future<void> removeAll() override;

 private:
  engine::MemorySecureStorage _held;
};

struct EntryHost {
  engine::testing::Tester t;
  shelltest::FreshSettings settings;
  std::filesystem::path dir;
  EntryKeyring keyring;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<vorthune::HotbarLocalStore> hotbars;
  std::unique_ptr<vorthune::SaveRepository> repo;
  vorthune::ServerPlaySession marker;
  std::unique_ptr<vorthune::SaveSession> session;
  vorthune::WorldEntryBoot boot;
  vorthune::WorldEntryServices services;
  // The shell's record the welcome page reaches, as the app would own it.
  std::shared_ptr<vorthune::ShellServices> shell = shelltest::pageShell();
  std::vector<OpenedWorld> opened;
  std::optional<std::exception_ptr> catalogFailure;
  RecordedWorldGame game{*this};

  explicit EntryHost(engine::ui::Size size = {1280, 720});
  ~EntryHost();

  // A restart of the stores over the same file and keyring (the file as it
  // is on disk now), as the next start of the program sees them.
  void reopenStores();
  // Mounts the welcome page whose solo entry opens the character list.
  void mountWelcome();
  // Pumps frames (and lets the store's writer finish) until `done` holds.
  bool pumpUntil(const std::function<bool()>& done, int rounds = 400);
  void settle(int rounds = 12);
  template <class T>
  T await(engine::Future<T> f) {
    pumpUntil([&f] { return f.isReady(); });
    return f.get();
  }
  std::vector<vorthune::CharacterSave> stored();
  void screenshot(const std::string& name);
};

}  // namespace entrytest
