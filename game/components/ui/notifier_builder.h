#pragma once
// Rebuilds its child whenever a game-side change notifier (the settings
// store, the account session) notifies.
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

class NotifierBuilder : public engine::ui::StatefulView {
 public:
  NotifierBuilder(std::vector<ChangeNotifier*> n, std::function<engine::ui::V(engine::ui::BuildContext&)> b)
      : notifiers(std::move(n)), builder(std::move(b)) {}
  std::vector<ChangeNotifier*> notifiers;
  std::function<engine::ui::V(engine::ui::BuildContext&)> builder;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

inline engine::ui::V notifierBuilder(ChangeNotifier& n, std::function<engine::ui::V(engine::ui::BuildContext&)> b) {
  return engine::ui::make<NotifierBuilder>(std::vector<ChangeNotifier*>{&n}, std::move(b));
}

}  // namespace vorthune
