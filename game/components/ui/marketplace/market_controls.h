#pragma once
// The Auction House's controls with one look: buttons in five tones, the
// dialog frame, the goods header, gold and coin amounts, the notice banner,
// the tab bar, the text and quantity fields, tags, section heads and the
// empty state. Green buys, orange sells, red warns, gold marks the player's
// own and the selection.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/marketplace/market_model.h"
#include "platform/runtime/executor.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/element.h"
#include "platform/ui/text.h"

namespace vorthune {

enum class MarketButtonTone { primary, secondary, buy, sell, danger };
uint32_t marketToneColour(MarketButtonTone tone);

struct MarketButtonSpec {
  std::string label;
  std::function<void()> onTap;  // none: faded and inert
  std::string icon;
  MarketButtonTone tone = MarketButtonTone::primary;
  bool compact = false;
  bool expand = false;
  std::optional<std::string> tooltip;
};
engine::ui::V marketButton(MarketButtonSpec spec);

struct MarketStyle {
  static engine::ui::TextStyle price(double size = 13);
  static engine::ui::TextStyle numeric(double size = 13);
  static engine::ui::TextStyle columnLabel();
  static engine::ui::TextStyle plain(double size, uint32_t colour, int weight = 500);
};

// One translated line, cut with an ellipsis (or up to `lines` lines).
engine::ui::V marketText(const std::string& s, engine::ui::TextStyle style, int lines = 1,
                         engine::ui::TextAlign align = engine::ui::TextAlign::start);

// The amount's text and its tooltip ("" for none): compact "12.5k" with
// "12,500 gold", exact "12,500" without.
struct MarketAmountText {
  std::string text, tooltip;
};
MarketAmountText marketGoldAmountText(std::optional<int64_t> amount, bool compact);
MarketAmountText marketVyreAmountText(int64_t amount, bool compact);

engine::ui::V marketGoldAmount(std::optional<int64_t> amount, std::optional<engine::ui::TextStyle> style = {},
                               double iconSize = 14, bool compact = false);
engine::ui::V marketVyreAmount(int64_t amount, double coinSize = 16, bool animate = false, bool compact = false);
engine::ui::V marketGoldIcon(double size);
engine::ui::V marketSideBadge(MarketplaceSide side);
engine::ui::V marketTag(const std::string& label, uint32_t colour);
engine::ui::V marketSectionHeader(const std::string& title, uint32_t colour, engine::ui::V trailing = nullptr,
                                  const std::string& icon = "");
engine::ui::V marketEmptyState(const std::string& icon, const std::string& title, const std::string& message);
engine::ui::V marketItemIcon(const MarketplaceItemKey& key, double size, bool animate = false);
engine::ui::V marketFramedIcon(const MarketplaceItemKey& key, double size, bool animate = false, bool plain = false);
engine::ui::V marketItemHeader(const MarketplaceItemKey& key, engine::ui::V lineUnderName,
                               std::optional<MarketplaceSide> side);
engine::ui::V marketLedgerLine(const std::string& label, engine::ui::V amount, bool emphasised);
// The dots of a leader for this much room: room / 4, within 0..200.
int marketLeaderDots(double room);
engine::ui::V marketNoticeBanner(const std::string& text, bool isError, std::function<void()> onDismiss);

struct MarketDialogSpec {
  std::string title;
  engine::ui::V body;
  std::vector<engine::ui::V> actions;
  uint32_t accent = market_colours::kGold;
  std::string icon;
  double maxWidth = 440;
};
engine::ui::V marketDialogFrame(MarketDialogSpec spec);

struct MarketTabSpec {
  std::string label;
  std::string icon;
  int64_t badge = 0;
};
// "99+" above 99, "" at 0.
std::string marketBadgeText(int64_t count);
engine::ui::V marketTabBar(std::vector<MarketTabSpec> tabs, int selectedIndex, std::function<void(int)> onSelect,
                           bool compact);

struct MarketTextFieldSpec {
  engine::ui::TextEditingController* controller = nullptr;
  std::string hint;
  engine::ui::V prefix, suffix;
  std::function<void(const std::string&)> onChanged;
  bool numeric = false;
  size_t maxLength = 0;
  bool centred = false;
  std::string key;
};
engine::ui::V marketTextField(MarketTextFieldSpec spec);

// A decimal text as a number; 0 when it does not read as one.
int64_t marketReadNumber(const std::string& text);

// Amount entry: minus, the digits, plus and "Max"; a held stepper repeats.
class MarketQuantityField : public engine::ui::StatefulView {
 public:
  static constexpr int64_t kHoldDelayMs = 380, kRepeatMs = 70;
  MarketQuantityField(int64_t value, int64_t max, std::function<void(int64_t)> onChanged, std::string key = {})
      : value(value), max(max), onChanged(std::move(onChanged)), fieldKey(std::move(key)) {}
  int64_t value, max;
  std::function<void(int64_t)> onChanged;
  std::string fieldKey;
  // The step's target: value + delta within 1..(max, or 1 when max < 1).
  static int64_t stepped(int64_t value, int64_t max, int delta);
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
