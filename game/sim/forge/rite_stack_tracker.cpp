/*
 * Keeps the latest status of each rite stack and words it for display. A status comes in by text
 * key and replaces the one in its slot; ticks then count its time down until it lapses. One rule,
 * keeps(), decides both whether an update is stored and whether a ticked slot survives, so a
 * filled slot always holds something worth showing. The chip gives the short form and the tooltip
 * the full sentence.
 */
#include "sim/forge/rite_stack_tracker.h"

#include <cmath>

#include "sim/forge/forge_rites.h"
#include "sim/progression/number_text.h"

namespace vorthune {
namespace {

struct StackRow {
  std::string_view key, name, label;
};
// Rows are indexed by the RiteStack value, so their order must follow the enum. Key and name
// differ only for "void_mark" and "voidMark", which is why there are two lookups.
constexpr StackRow kStackRows[kRiteStackCount] = {
    {"tempering", "tempering", "Tempering"},     {"block", "block", "Block"},
    {"vengeance", "vengeance", "Vengeance"},     {"void_mark", "voidMark", "Void Mark"},
    {"kindle", "kindle", "Kindle"},              {"frostbite", "frostbite", "Frostbite"},
    {"shockwave", "shockwave", "Shockwave"},     {"thunderclap", "thunderclap", "Thunderclap"},
    {"ward", "ward", "Ward"},                    {"drought", "drought", "Drought"},
    {"wither", "wither", "Hex of Withering"},
};

// NaN and infinity become 0, so a bad number cannot keep a status alive for ever.
double stackFinite(double v) { return std::isfinite(v) ? v : 0; }

// From 1000 up the number is shown in thousands with one decimal: 1500 becomes "1.5k".
std::string stackCompact(double x) {
  if (x >= 1000) return fixedDecimals(x / 1000, 1) + "k";
  return fixedDecimals(std::round(x), 0);
}

std::string stackWhole(double x) { return fixedDecimals(std::round(x), 0); }

std::string stackCounted(int64_t a, int64_t b) { return std::to_string(a) + "/" + std::to_string(b); }

}  // namespace

std::string_view RiteStacksText::key(RiteStack r) { return kStackRows[size_t(r)].key; }
std::string_view RiteStacksText::name(RiteStack r) { return kStackRows[size_t(r)].name; }

// An unknown key gives none instead of a default rite, and apply relies on that to ignore it.
std::optional<RiteStack> RiteStacksText::tryParse(std::string_view key) {
  for (int i = 0; i < kRiteStackCount; ++i)
    if (kStackRows[i].key == key) return RiteStack(i);
  return std::nullopt;
}

std::optional<RiteStack> RiteStacksText::byName(std::string_view name) {
  for (int i = 0; i < kRiteStackCount; ++i)
    if (kStackRows[i].name == name) return RiteStack(i);
  return std::nullopt;
}

// A ward stays with nothing left to absorb, so its refill can still be shown. Time must remain for
// every rite, the ward included.
bool RiteStackStatus::keeps() const {
  return (stacks > 0 || value > 0 || rite == RiteStack::ward) && remainingSeconds > 0;
}

std::string RiteStackStatus::chip() const {
  switch (rite) {
    case RiteStack::tempering: return "x" + std::to_string(stacks) + " +" + RiteNumberText::label(value) + "%";
    case RiteStack::vengeance: return stackCompact(value);
    // For a ward maxStacks holds the full absorb amount, not a count: 1500 left of 2000 reads
    // "1.5k/2.0k".
    case RiteStack::ward: return stackCompact(value) + "/" + stackCompact(double(maxStacks));
    case RiteStack::drought:
    case RiteStack::wither: return "-" + RiteNumberText::label(value) + "%";
    default: return stackCounted(stacks, maxStacks);
  }
}

std::string RiteStackStatus::tooltip() const {
  // Rounded up, so 0.2 seconds left shows as "1s" and a status still being tracked never shows
  // "0s".
  const std::string t = fixedDecimals(std::ceil(remainingSeconds), 0) + "s";
  const std::string c = stackCounted(stacks, maxStacks);
  switch (rite) {
    case RiteStack::tempering:
      return "Tempering: " + c + " stacks, +" + RiteNumberText::label(value) + "% to all resistances (gone " + t +
             " after the last hit)";
    case RiteStack::block: return "Block: " + c + " hits taken towards the next blocked hit";
    case RiteStack::vengeance:
      return "Vengeance: " + stackWhole(value) + " damage stored for your next basic hit (" + t + ")";
    case RiteStack::voidMark: return "Void Mark: " + c + " marks on your target (" + t + ")";
    case RiteStack::kindle: return "Kindle: " + c + " hits to the next burn";
    case RiteStack::frostbite: return "Frostbite: " + c + " hits to the next freeze";
    case RiteStack::shockwave: return "Shockwave: " + c + " hits to the next shockwave";
    case RiteStack::thunderclap: return "Thunderclap: " + c + " hits to the next lightning strike";
    case RiteStack::ward:
      return "Ward: absorbs " + stackWhole(value) + " more damage of " + std::to_string(maxStacks) + " (refills " + t +
             " after the last absorbed hit)";
    case RiteStack::drought:
      return "Drought: healing and mana you receive are cut by " + RiteNumberText::label(value) + "% (" + t + ")";
    case RiteStack::wither:
      return "Hex of Withering: healing you receive is cut by " + RiteNumberText::label(value) + "% (" + t + ")";
  }
  return {};
}

// Each update replaces the whole status, with nothing added to the old one. Zero stacks with zero
// value, or no time left, clears the slot, except that a ward needs only time.
void RiteStackTracker::apply(std::string_view key, int64_t stacks, int64_t maxStacks, double value,
                             double remainingSeconds) {
  const std::optional<RiteStack> r = RiteStacksText::tryParse(key);
  if (!r) return;
  RiteStackStatus s{*r, stacks, maxStacks, stackFinite(value), stackFinite(remainingSeconds)};
  auto& slot = _statuses[size_t(*r)];
  if (s.keeps()) {
    slot = s;
  } else {
    slot.reset();
  }
}

void RiteStackTracker::tick(double dt) {
  // Written as a negated test so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0)) return;
  for (auto& slot : _statuses) {
    if (!slot) continue;
    // Only the time runs down; stacks and value hold until the next update. With 1 second left,
    // two ticks of 0.5 reach 0 and empty the slot.
    slot->remainingSeconds -= dt;
    if (!slot->keeps()) slot.reset();
  }
}

// Returns copies in enum order, so the display order does not depend on which rite arrived first.
std::vector<RiteStackStatus> RiteStackTracker::active() const {
  std::vector<RiteStackStatus> out;
  for (const auto& slot : _statuses)
    if (slot) out.push_back(*slot);
  return out;
}

// Reads the tempering slot alone, and gives 0 when no tempering is active.
double RiteStackTracker::valueOf() const {
  const auto& t = _statuses[size_t(RiteStack::tempering)];
  return t ? t->value : 0;
}

}  // namespace vorthune
