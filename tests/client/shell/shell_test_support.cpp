#include "shell_test_support.h"

#include <filesystem>
#include <stdexcept>

#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace shelltest {

FreshSettings::FreshSettings() {
  // The store writes at once (its first load migrates a value) and answers on
  // the loop that is current: without a test's loop that is the real one,
  // which no test runs, and every later write of this store would wait on it.
  if (!dynamic_cast<engine::VirtualExecutor*>(engine::Executor::currentOrNull()))
    throw std::logic_error("FreshSettings needs a test executor: create the Tester first");
  folder = (std::filesystem::temp_directory_path() / ("vorthune-shell-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  prefs = std::make_shared<engine::Preferences>(std::filesystem::path(folder) / "prefs.json");
  vorthune::resetGameUiSettings(std::weak_ptr<engine::Preferences>(prefs));
}

FreshSettings::~FreshSettings() {
  prefs.reset();  // its last write goes out first, or it would bring the folder back
  std::filesystem::remove_all(folder);
}

using namespace engine::ui;
using vorthune::L10n;

engine::ui::V placeholderPage(std::string title, std::string key) {
  return builder([title, key](BuildContext& c) -> V {
    auto& theme = ThemeData::of(c);
    TextStyle heading;
    heading.fontSize = 28;
    heading.color = theme.primary;
    TextStyle note;
    note.fontSize = 16;
    note.color = theme.onSurface;
    return keyed(key,
                 coloredBox(theme.surface,
                            center(maxWidth(560, column(
                                                     {
                                                         text(L10n::render(title), heading),
                                                         sizedBox(NAN, 12),
                                                         text(L10n::render("This screen is not ready yet."), note),
                                                         sizedBox(NAN, 24),
                                                         outlinedButton(L10n::render("Back"), [&c] { popRoute(c); }),
                                                     },
                                                     FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                                 MainAxisSize::min, 0})))));
  });
}

}  // namespace shelltest
