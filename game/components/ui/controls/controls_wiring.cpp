#include "components/ui/controls/controls_wiring.h"

#include "sim/protocol/event_build.h"

namespace vorthune {

bool applyHotbarUpdated(ActionBarState& bar, const SimEvent& ev,
                        const std::function<bool(const std::string&)>& isLocalActor) {
  if (ev.kind() != HotbarUpdatedEvent::kKind) return false;
  const auto& e = static_cast<const HotbarUpdatedEvent&>(ev);
  if (e.actorId != "local" && !(isLocalActor && isLocalActor(e.actorId))) return true;
  bar.applyAuthoritativeHotbar(e.healthPotionItemId, e.manaPotionItemId, e.slots);
  return true;
}

namespace {

class ActionBarSaves final : public SaveActionBarPort {
 public:
  HotbarLocalSnapshot currentSlots() const override {
    const ActionBarState& bar = actionBarState();
    HotbarLocalSnapshot s;
    s.slots.assign(bar.slots.begin(), bar.slots.end());
    s.healthPotionItemId = bar.healthPotionItemId;
    s.manaPotionItemId = bar.manaPotionItemId;
    s.hasPotionBinds = true;
    return s;
  }
  void clearForCharacterSession() override { actionBarState().clearForCharacterSession(); }
  // Written as the simulation's copy is: cleaned, notified, never synced back.
  void applySaved(const std::array<std::optional<int64_t>, 10>& slots, std::optional<int64_t> health,
                  std::optional<int64_t> mana) override {
    actionBarState().applyAuthoritativeHotbar(health, mana, std::vector<std::optional<int64_t>>(slots.begin(), slots.end()));
  }
};

}  // namespace

SaveActionBarPort& actionBarSavePort() {
  static ActionBarSaves port;
  return port;
}

}  // namespace vorthune
