/*
 * Tracks how far the entry into a world has come, draws it as a cover, and finds the services the
 * entry screens use. A boot starts with begin(), moves on with enter() for a stage and step()
 * within it, and closes with end(). Each accepted change notifies the listeners, so the overlay,
 * which listens to the boot, rebuilds with the new progress. While no boot is active, enter(),
 * step() and end() do nothing.
 */
#include "components/ui/character_select/world_entry_services.h"

#include <algorithm>
#include <stdexcept>

#include "components/ui/account_service_session.h"
#include "components/ui/shell_services.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

const std::vector<std::string>& WorldEntryBoot::worldEntryPlan() {
  static const std::vector<std::string> plan{"catalogs", "connecting", "sprites", "map", "lighting", "creatures", "joining"};
  return plan;
}

const std::vector<std::string>& WorldEntryBoot::defaultPlan() {
  static const std::vector<std::string> plan{"catalogs", "sprites", "map", "lighting", "creatures", "joining"};
  return plan;
}

// Works during an active boot too, which then starts over. With the stage cleared, progress()
// finds no match in the plan and reads 0 until the first enter().
void WorldEntryBoot::begin(std::string name, std::vector<std::string> plan) {
  _active = true;
  _name = std::move(name);
  _plan = std::move(plan);
  _stage.clear();
  _steps = 1;
  _done = 0;
  notifyListeners();
}

void WorldEntryBoot::enter(const std::string& stage, int64_t steps) {
  if (!_active) return;
  _stage = stage;
  // progress() divides by this, so a stage announced with zero or negative steps counts as one.
  _steps = std::max<int64_t>(1, steps);
  _done = 0;
  notifyListeners();
}

void WorldEntryBoot::step() {
  if (!_active) return;
  // Surplus steps stop at the stage's total, so they can't run into the next stage's share.
  _done = std::min(_done + 1, _steps);
  notifyListeners();
}

void WorldEntryBoot::end() {
  if (!_active) return;
  _active = false;
  notifyListeners();
}

// Each stage has an equal share of the bar. In the six-stage default plan "map" has index 2, so
// one of four steps done gives (2 + 0.25) / 6 = 0.375. A stage that is not in the plan gives 0.
double WorldEntryBoot::progress() const {
  if (_plan.empty()) return 0;
  auto it = std::find(_plan.begin(), _plan.end(), _stage);
  if (it == _plan.end()) return 0;
  const double index = double(it - _plan.begin());
  return std::clamp((index + double(_done) / double(_steps)) / double(_plan.size()), 0.0, 1.0);
}

// The builder keeps the raw pointer, so the boot must outlive the view.
V worldEntryBootOverlay(WorldEntryBoot* boot) {
  if (!boot) return emptyBox();
  return listenableBuilder(boot, [boot](BuildContext&) -> V {
    if (!boot->active()) return emptyBox();
    TextStyle title;
    title.fontSize = 26;
    title.fontWeight = 700;
    title.color = Color(0xFFD4A84B);
    TextStyle line;
    line.fontSize = 14;
    line.color = Color(0xFFC4B49A);
    return keyed("world-entry-boot",
                 absorbPointer(coloredBox(Color(0xF0090706),
                                          center(maxWidth(420, column({text(boot->name(), title), sizedBox(NAN, 14),
                                                                       progressBar(boot->progress(), 6), sizedBox(NAN, 8),
                                                                       text(L10n::render("Entering the world…"), line)},
                                                                      FlexOptions{MainAxisAlignment::center,
                                                                                  CrossAxisAlignment::stretch,
                                                                                  MainAxisSize::min, 0}))))));
  });
}

WorldEntryGame& WorldEntryServices::worldGame() {
  if (game) return *game;
  throw std::logic_error("The world entry was given no game to open.");
}

AccountSession& WorldEntryServices::accountSession() {
  if (AccountSession* client = accountClient()) return *client;
  throw AccountError("Online play is not available in this build.");
}

AccountSession* WorldEntryServices::accountClient() {
  if (account) return account;
  // The full qualification reaches the free function, which the member of the same name would
  // hide. A session of another type, or none, fails the cast and gives null.
  if (auto* shell = dynamic_cast<AccountServiceShellSession*>(::vorthune::accountSession().get())) return &shell->service();
  return nullptr;
}

WorldEntryServices& worldEntryServicesFor(BuildContext& context, WorldEntryServices* given) {
  if (given) return *given;
  if (auto* app = shellServices(context).worldEntry) return *app;
  throw std::logic_error("The world entry services are not set: the page was built without them.");
}

}  // namespace vorthune
