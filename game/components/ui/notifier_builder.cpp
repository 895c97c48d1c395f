/*
 * Subscribes a rebuild callback to each non-null notifier in the view's list, and drops those
 * subscriptions when the list changes or the element goes away.
 */
#include "components/ui/notifier_builder.h"

namespace vorthune {
namespace {

class NotifierBuilderState : public engine::ui::ViewState<NotifierBuilder> {
 public:
  void initState() override { subscribe(); }
  void didUpdateView(const NotifierBuilder& old) override {
    // Compares the pointers in order, so a new view with the same notifiers keeps its
    // subscriptions; `build` reads the current builder either way.
    if (old.notifiers != view().notifiers) {
      unsubscribe();
      subscribe();
    }
  }
  void dispose() override { unsubscribe(); }
  engine::ui::V build(engine::ui::BuildContext& c) override { return view().builder(c); }

 private:
  void subscribe() {
    for (auto* n : view().notifiers) {
      if (!n) continue;
      _subs.emplace_back(n, n->addListener([this] { setState(); }));
    }
  }
  void unsubscribe() {
    for (auto& [n, id] : _subs) n->removeListener(id);
    _subs.clear();
  }
  std::vector<std::pair<ChangeNotifier*, engine::ui::ListenerId>> _subs;
};

}  // namespace

std::unique_ptr<engine::ui::ViewStateBase> NotifierBuilder::createState() const {
  return std::make_unique<NotifierBuilderState>();
}

}  // namespace vorthune
