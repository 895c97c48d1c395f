/*
 * Sets up and runs the host that the world entry tests mount their pages in. The constructor
 * clears a temporary folder, opens the stores over it and puts pointers to them in `services`,
 * through which a page reaches them. Opening a world ends in the fake game, which notes the boot
 * plan and the stored saves in `opened` and pushes a plain page. Tests wait by pumping frames
 * until a condition holds. The stores refer to one another, which fixes the order they are made
 * and dropped in.
 */
#include "entry_test_support.h"

#include <chrono>
#include <thread>
#include <unistd.h>

#include "components/ui/character_select/character_select_page.h"
#include "components/ui/welcome_page.h"
#include "platform/embed/method_channel.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text.h"

namespace entrytest {

using namespace engine::ui;

namespace {
std::exception_ptr noKeyring() {
  return std::make_exception_ptr(
      engine::PlatformException(engine::kSecureStorageUnavailable, "No such secret collection at path: /"));
}
}  // namespace

engine::Future<std::optional<std::string>> EntryKeyring::read(const std::string& key) {
  ++calls;
  if (unavailable) return engine::Future<std::optional<std::string>>::error(noKeyring());
  return _held.read(key);
}
engine::Future<void> EntryKeyring::write(const std::string& key, const std::string& value) {
  ++calls;
  if (unavailable) return engine::Future<void>::error(noKeyring());
  return _held.write(key, value);
}
engine::Future<void> EntryKeyring::remove(const std::string& key) {
  ++calls;
  if (unavailable) return engine::Future<void>::error(noKeyring());
  return _held.remove(key);
}
engine::Future<std::map<std::string, std::string>> EntryKeyring::readAll() {
  ++calls;
  if (unavailable) return engine::Future<std::map<std::string, std::string>>::error(noKeyring());
  return _held.readAll();
}
engine::Future<void> EntryKeyring::removeAll() {
  ++calls;
  if (unavailable) return engine::Future<void>::error(noKeyring());
  return _held.removeAll();
}

EntryHost::EntryHost(engine::ui::Size size) : t(size) {
  // The process id keeps test programs that run side by side apart. Hosts within one process share
  // the folder, so only one may be alive at a time.
  dir = std::filesystem::temp_directory_path() / ("vorthune-entry-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  reopenStores();
  services.serverPlay = &marker;
  services.boot = &boot;
  services.game = &game;
}

engine::Future<void> RecordedWorldGame::ensureCatalogs() {
  // Looked up at each call, so a test can set or clear the failure after the host is built.
  if (_host.catalogFailure) return engine::Future<void>::error(*_host.catalogFailure);
  return engine::Future<void>::value();
}

engine::Future<std::any> RecordedWorldGame::openGameView(BuildContext& c,
                                                         std::shared_ptr<vorthune::CharacterSave> save) {
  EntryHost& h = _host;
  OpenedWorld o;
  o.save = save;
  o.bootPlan = h.boot.plan();
  o.bootActive = h.boot.active();
  h.opened.push_back(o);
  // What the repository holds as the world opens (read back at once).
  auto listed = h.repo->listSaves();
  // The callback may run after later worlds were added, and a grown vector moves its elements, so
  // it keeps the index and not a reference. If the listing fails, storedAtEntry stays empty.
  listed.onComplete([&h, listed, index = h.opened.size() - 1] {
    if (!listed.hasError()) h.opened[index].storedAtEntry = listed.get();
  });
  return pushPage(c, [](BuildContext&) -> V { return keyed("fake-game-view", text("In the world")); });
}

// Drops the stores users first and the preferences last, before the same file is opened again. The
// pointers in `services` must then be renewed, as the old ones dangle.
void EntryHost::reopenStores() {
  session.reset();
  repo.reset();
  hotbars.reset();
  prefs.reset();
  prefs = std::make_unique<engine::Preferences>(dir / "prefs.json");
  hotbars = std::make_unique<vorthune::HotbarLocalStore>(*prefs);
  repo = std::make_unique<vorthune::SaveRepository>(*prefs, keyring, *hotbars);
  session = std::make_unique<vorthune::SaveSession>(*repo, *hotbars, marker);
  services.saves = repo.get();
  services.hotbars = hotbars.get();
  services.saveSession = session.get();
}

EntryHost::~EntryHost() {
  t.mount(engine::ui::sizedBox(0, 0));  // the pages go before what they use
  session.reset();
  repo.reset();
  hotbars.reset();
  prefs.reset();
  std::filesystem::remove_all(dir);
}

bool buttonEnabled(const engine::testing::Tester& t, const std::string& key) {
  std::function<const Button*(const engine::ui::Element&)> first = [&](const engine::ui::Element& e) -> const Button* {
    if (auto* b = dynamic_cast<const Button*>(&e.view())) return b;
    const Button* found = nullptr;
    // The visit goes on over the remaining children after a hit, so the check keeps the first
    // button.
    e.visitChildren([&](engine::ui::Element& c) {
      if (!found) found = first(c);
    });
    return found;
  };
  const Button* b = first(t.find(engine::testing::find::byKey(key)));
  // No button under the key counts as not enabled.
  return b && b->enabled();
}

void EntryHost::mountWelcome() {
  auto* s = &services;
  shelltest::testPages(*shell).solo = [s] {
    return V(make<vorthune::CharacterSelectPage>(vorthune::CharacterSelectMode::solo, s));
  };
  t.mount(shelltest::hostPage(
      [] {
        return make<vorthune::WelcomePage>(vorthune::launchExternalUrl,
                                           [] { return engine::Future<std::string>::value("1.8.18+156"); });
      },
      shell));
  t.pump();
}

// Checks before the pump, so a condition that already holds costs no frame, and after it, to skip
// the sleep. The 400 default rounds pump 6.4 s of frames but sleep for only about 0.8 s.
bool EntryHost::pumpUntil(const std::function<bool()>& done, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    t.pump(engine::milliseconds(16));
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Runs all its rounds without a condition, for checks that something stays as it is.
void EntryHost::settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    t.pump(engine::milliseconds(16));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::vector<vorthune::CharacterSave> EntryHost::stored() { return await(repo->listSaves()); }

void EntryHost::screenshot(const std::string& name) {
  auto folder = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  t.screenshot((folder / (name + ".png")).string());
}

}  // namespace entrytest
