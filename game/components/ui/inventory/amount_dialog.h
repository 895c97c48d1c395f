#pragma once
// The question "how many of this stack": a slider from 1 to the maximum with
// minus and plus, a readout of the amount over the maximum, and digits typed
// on the keyboard (a pause of over a second starts a new number). Shared by
// the stash withdrawal, the ground drop and other panels that split a stack.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"

namespace vorthune::inventory_ui {

struct AmountQuestion {
  std::string title;
  std::string itemName;
  int64_t initial = 1;
  int64_t max = 1;
  std::string confirmLabel;
  std::optional<std::string> hint;
};

// The dialog's content; `onDone` gets the amount, or none for Cancel.
class AmountSliderDialog : public engine::ui::StatefulView {
 public:
  AmountSliderDialog(AmountQuestion q, std::function<void(std::optional<int64_t>)> done)
      : question(std::move(q)), onDone(std::move(done)) {}
  AmountQuestion question;  // `initial` already within 1..max
  std::function<void(std::optional<int64_t>)> onDone;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// A maximum below 1 gives none and exactly 1 gives 1, both without a dialog;
// otherwise the dialog opens at the initial amount held to 1..max and gives
// the confirmed amount, or none when cancelled or dismissed.
engine::Future<std::optional<int64_t>> showAmountSliderDialog(engine::ui::BuildContext& context, AmountQuestion q);

}  // namespace vorthune::inventory_ui
