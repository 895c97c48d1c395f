#pragma once
// The localisation scope at the top of the UI tree. Every text element calls
// `L10nScope::watch` in its build, so a language change (the locale notifies
// after installing the new tables) rebuilds every visible text.
#include <utility>

#include "platform/ui/element.h"

namespace vorthune {

class L10nScope : public engine::ui::ListenableScopeBase {
 public:
  L10nScope(engine::ui::Listenable* notifier, engine::ui::V child) : _notifier(notifier) {
    this->child = std::move(child);
  }
  engine::ui::Listenable* listenable() const override { return _notifier; }

  // Makes the element depend on the nearest scope; without one nothing happens.
  static void watch(engine::ui::BuildContext& context) { context.dependOnInherited<L10nScope>(); }

 private:
  engine::ui::Listenable* _notifier;
};

inline engine::ui::V l10nScope(engine::ui::Listenable* notifier, engine::ui::V child) {
  return engine::ui::make<L10nScope>(notifier, std::move(child));
}

}  // namespace vorthune
