#include "components/ui/forge/high_forge_stand_in.h"

#include <algorithm>
#include <iostream>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/item_icons.h"
#include "components/ui/forge/high_forge_codex.h"
#include "components/ui/forge/high_forge_craft_card.h"
#include "components/ui/forge/high_forge_craft_tab.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/forge/high_forge_state.h"
#include "components/ui/hud_panel_views.h"
#include "components/ui/forge/crucible_omens.h"
#include "components/ui/inventory/amount_dialog.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/forge/forge_forging_effect.h"
#include "components/ui/forge/forge_power_ring.h"
#include "components/ui/forge/high_forge_columns.h"
#include "components/ui/forge/occultist_panel.h"
#include "l10n/l10n.h"
#include "platform/ui/animation.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/forge/forge_texts.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

std::string_view forgeChipKeyOf(std::string_view classKey) {
  return classKey == "light" || classKey == "armor" || classKey == "heavy" ? std::string_view("body") : classKey;
}

std::vector<ForgeClassChip> forgeClassChips(const Codex& codex) {
  std::vector<ForgeClassChip> out;
  for (const auto& c : ForgeCraftClass::all()) {
    bool known = false;
    for (int64_t g = 1; g <= 8 && !known; ++g) known = ForgeCrafting::knowsBasePattern(codex, c.key, g);
    if (!known) continue;
    const std::string_view key = forgeChipKeyOf(c.key);
    if (std::any_of(out.begin(), out.end(), [&](const ForgeClassChip& k) { return k.key == key; })) continue;
    out.push_back({std::string(key), key == "body" ? "Body Armor" : std::string(c.label), std::string(c.key)});
  }
  return out;
}

const char* forgingStageCaption(double t) {
  if (t < 0.3) return "The offering melts in the flame...";
  if (t < 0.65) return "Hammer rings on glowing metal...";
  if (t < 0.92) return "The fire rises. A shape is taking hold...";
  return "White heat. The forge decides...";
}

std::string applyHighForgeResult(const ForgeCraftResultEvent& e) {
  std::string text = ForgeTexts::resultMessage(e);
  auto& state = highForgeOverlayStateManager();
  state.reportCraft(e, text);
  // Taken here, not when the panel next draws: a panel closed meanwhile
  // (whose opening clears the stored answer) must not wait on for good.
  highForgeDraft().takeAnswer(state);
  state.notifyListeners();
  // The occultist's views show the answers about their own item.
  OccultistForgeNews::reportResult(e);
  return text;
}

void applyHolyForgeOutcome(HolyForgeOutcome outcome) {
  auto& state = highForgeOverlayStateManager();
  const bool shown = state.isOpen();
  HighForgeDraft& d = highForgeDraft();
  if (shown) {
    // The forge answered the offering: waiting ends, the crucible empties
    // and the answer shows as the outcome.
    d.answerTimer.cancel();
    d.stopForging();
    d.pending = false;
    d.sentAtSerial.reset();
    d.leftovers.clear();
    d.toast.reset();
    d.outcome = outcome;
    d.offering.empty();
  }
  state.reportOutcome(std::move(outcome));
  if (shown) state.notifyListeners();
}

HighForgeDraft& highForgeDraft() {
  static HighForgeDraft draft;
  return draft;
}

void HighForgeDraft::sent(int64_t serial, std::vector<std::pair<std::string, int64_t>> predicted,
                          engine::Duration timeout) {
  toast.reset();
  outcome.reset();
  pending = true;
  sentAtSerial = serial;
  leftovers = std::move(predicted);
  forgingArt = 0;
  kindledAt = engine::Executor::current().now();
  answerTimer.cancel();
  answerTimer = engine::Executor::current().addTimer(timeout, [this, serial] {
    if (!pending || sentAtSerial != serial) return;
    timeOut();
    highForgeOverlayStateManager().notifyListeners();
  });
}

bool HighForgeDraft::takeAnswer(const HighForgeOverlayState& state) {
  if (!sentAtSerial || state.craftSerial == *sentAtSerial || !state.lastCraft) return false;
  const ForgeCraftResultEvent& e = *state.lastCraft;
  if (e.action != "craft") return false;
  answerTimer.cancel();
  pending = false;
  sentAtSerial.reset();
  stopForging();
  GameSfx::ui(e.success ? "forge/cooling" : e.reason == "forge_failed" ? "forge/enhance_fail" : "ui/error");
  const std::string message = state.lastCraftMessage.value_or("");
  if (!e.success && e.reason != "forge_failed") {
    // Refused before the flame: nothing was taken.
    leftovers.clear();
    outcome.reset();
    toast = message;
    return true;
  }
  toast.reset();
  // What the flame left: the forged item, or nothing on a failure.
  outcome = HolyForgeOutcome{e.success, message, e.itemClassId, 0, e.artClassId,
                             e.success ? std::optional<int64_t>(e.materialTier) : std::nullopt};
  if (e.success) {
    // The next item starts from the suggestion again.
    name->clear();
    suggestion.clear();
  }
  offering.keepOnly(leftovers);
  leftovers.clear();
  return true;
}

void HighForgeDraft::startForging(int64_t art) {
  forgingArt = art;
  GameSfx::ui("forge/forging");
  chimeTimer.cancel();
  chimeTimer = engine::Executor::current().addPeriodicTimer(kChime, [this] {
    if (forgingArt > 0 && pending) GameSfx::ui("forge/forging");
  });
}

void HighForgeDraft::stopForging() {
  chimeTimer.cancel();
  forgingArt = 0;
}

void HighForgeDraft::timeOut() {
  stopForging();
  pending = false;
  toast = L10n::render(kTimedOut);
}

void HighForgeDraft::closed() {
  // The draft lives as long as the panel shows it: closed, the crucible
  // gives everything back, an answer still on its way finds nothing of it
  // to leave behind nor a panel waiting for it, and the Craft tab's choices
  // and typed name go too. The next opening shows no outcome and no toast.
  reset();
}

void HighForgeDraft::reset() {
  answerTimer.cancel();
  chimeTimer.cancel();
  // A shown name field keeps pointing at the same controller.
  auto field = std::move(name);
  *this = HighForgeDraft{};
  name = std::move(field);
  name->clear();
}

namespace {

Listenable& highForgeSources() {
  static MergedListenable sources(
      std::vector<Listenable*>{&equipmentStateManager().notifier, &highForgeOverlayStateManager()});
  return sources;
}

V tabButton(const char* key, const char* label, HighForgeDraft::Tab tab) {
  // The shown tab stays lit (an empty action would grey it out) and does nothing.
  const bool selected = highForgeDraft().tab == tab;
  std::function<void()> pick = [] {};
  if (!selected)
    pick = [tab] {
      highForgeDraft().tab = tab;
      highForgeDraft().codexPick.reset();
      highForgeOverlayStateManager().notifyListeners();
    };
  return keyed(key, selected ? filledButton(L10n::render(label), pick) : outlinedButton(L10n::render(label), pick));
}

// Every edit of the craft draft clears the last answer and notice.
void clearNotices() {
  highForgeDraft().toast.reset();
  highForgeDraft().outcome.reset();
  highForgeOverlayStateManager().notifyListeners();
}

// A world that takes no intents now: nothing is sent, nothing waits, and
// the panel says why.
bool forgeReachable(const HighForgeSubmit& submit, const HighForgeReach& reach) {
  if (submit && (!reach || reach())) return true;
  highForgeDraft().toast = L10n::render("The forge cannot be reached right now");
  highForgeOverlayStateManager().notifyListeners();
  return false;
}

// The art the forging scene shows: the forged look of the craft sent.
int64_t forgingArtOf(const SimIntent& intent) {
  const auto* cook = intentAs<HolyForgeCookIntent>(intent);
  if (!cook || !cook->craft) return 0;
  return ForgeCrucibleCraft::forgedArt(cook->craft->templateClassId, cook->craft->lookClassId);
}

// The crucible's forging: what its forge materials make for the draft; none
// for a rite, or for an offering that holds anything but forge materials.
std::optional<ForgeCraftSelection> crucibleForging(HighForgeDraft& draft, const std::vector<CrucibleEntry>& entries,
                                                   const CruciblePreview& preview, const Codex& codex,
                                                   const ForgeCraftHoldings& holdings) {
  if (preview.match || entries.empty()) return std::nullopt;
  std::vector<CrucibleRow> rows;
  for (const CrucibleEntry& e : entries) rows.push_back({e.index, e.item->classId, e.count});
  const auto materials = ForgeCrucibleCraft::materialsOf(rows);
  if (!materials) return std::nullopt;
  return ForgeCraftSelection::ofCrucible(draft, *materials, codex, holdings);
}

// Kindling the crucible: its forging, sent with the forging's choice, or
// else the rite it forms, cooked as offered. Either waits for the forge's
// answer; the outcome shown is the one that comes after this kindling,
// marked before the submit since a solo forge may answer inside it.
void kindle(const HighForgeSubmit& submit, const HighForgeReach& reach) {
  auto& draft = highForgeDraft();
  auto& state = highForgeOverlayStateManager();
  EquipmentStateManager& e = equipmentStateManager();
  if (!e.bound() || draft.pending || !forgeReachable(submit, reach)) return;
  const std::vector<CrucibleEntry> entries = draft.offering.resolve(e.character().inventory());
  const CruciblePreview preview = crucibleColumnPreview(entries, e.character().gold());
  const ForgeCraftHoldings holdings = ForgeCraftHoldings::ofLocalCharacter();
  if (const auto forging = crucibleForging(draft, entries, preview, OccultistForgeNews::codex(), holdings)) {
    HighForgeKindling k = highForgeCrucibleKindle(entries, *forging);
    if (!k.intent) return;
    draft.sent(state.craftSerial, std::move(k.leftovers), HighForgeDraft::kAnswerTimeout);
    draft.startForging(forgingArtOf(*k.intent));
    state.clearCraft();
    submit(k.intent);
  } else if (SimIntentPtr rite = crucibleRiteIntent(preview, entries, draft.toast)) {
    draft.sent(state.craftSerial, {}, HighForgeDraft::kRiteTimeout);
    submit(rite);
  }
  state.notifyListeners();
}

// The Craft tab's forging: the bag rows its plan gathers, sent with the
// craft choice; the crucible is not read, and nothing of it is left over.
void kindleSelection(const HighForgeSubmit& submit, const HighForgeReach& reach, const Codex& codex) {
  auto& draft = highForgeDraft();
  auto& state = highForgeOverlayStateManager();
  if (!equipmentStateManager().bound() || draft.pending || !forgeReachable(submit, reach)) return;
  const ForgeCraftHoldings holdings = ForgeCraftHoldings::ofLocalCharacter();
  const ForgeCraftSelection s = ForgeCraftSelection::resolve(draft, codex, &holdings);
  HighForgeCraftKindling k = highForgeCraftKindle(s, holdings);
  if (k.toast) draft.toast = std::move(k.toast);
  if (k.kindling.intent) {
    draft.sent(state.craftSerial, {}, HighForgeDraft::kAnswerTimeout);
    draft.startForging(forgingArtOf(*k.kindling.intent));
    state.clearCraft();
    submit(k.kindling.intent);
  }
  state.notifyListeners();
}

}  // namespace

namespace {

// The amount the forge still wants of the item at `index` beyond what is
// offered, as the hints of the offering with one of it read; none when no
// requirement falls short.
std::optional<int64_t> askedOf(const std::vector<CrucibleEntry>& entries, const Item& item, int64_t index,
                               int64_t already) {
  std::vector<ForgeIngredient> others;
  for (const CrucibleEntry& e : entries)
    if (e.index != index && e.item) others.push_back(HolyForgeCrucibleUi::ingredientFor(e.index, *e.item, e.count));
  std::vector<ForgeIngredient> with = others;
  with.push_back(HolyForgeCrucibleUi::ingredientFor(index, item, 1));
  const auto n = HolyForgeHints::suggestedCount(HolyForgeHints::forOffering(with), item.classId, others);
  if (!n) return std::nullopt;
  return *n - already;
}

int64_t bagRowOf(const Inventory& bag, const std::string& id) {
  for (int64_t i = 0; i < bag.len(); ++i)
    if (const ItemPtr& it = bag.items[size_t(i)]; it && it->instanceId == id) return i;
  return -1;
}

class HighForgeFrame : public StatefulView {
 public:
  HighForgeFrame(HighForgeSubmit s, std::function<void()> c, HighForgeReach r, HighForgeDraft::Tab tab)
      : submit(std::move(s)), close(std::move(c)), reach(std::move(r)), initialTab(tab) {}
  HighForgeSubmit submit;
  std::function<void()> close;
  HighForgeReach reach;
  HighForgeDraft::Tab initialTab;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class HighForgeFrameState : public ViewState<HighForgeFrame> {
 public:
  void initState() override {
    highForgeDraft().tab = view().initialTab;
    highForgeDraft().codexPick.reset();
    _flame = std::make_unique<AnimationController>(engine::milliseconds(1800), 1.0);
    _listener = highForgeSources().addListener([this] { setState(); });
  }
  void dispose() override {
    highForgeSources().removeListener(_listener);
    _flame->dispose();
    highForgeDraft().closed();
  }
  V build(BuildContext&) override;

 private:
  // The pulse runs only while something lit breathes with it; otherwise it
  // rests at its peak and an idle panel asks for no frames.
  ForgeFlame flame(bool wanted) {
    if (wanted && !_flame->isAnimating()) _flame->repeat(true);
    if (!wanted && _flame->isAnimating()) {
      _flame->stop();
      _flame->setValue(1.0);
    }
    if (!wanted) return {};
    AnimationController* f = _flame.get();
    return {f, [f] { return f->value(); }};
  }
  void changed() { highForgeOverlayStateManager().notifyListeners(); }
  static const Inventory& bag() {
    static const Inventory noBag(0);
    EquipmentStateManager& e = equipmentStateManager();
    return e.bound() ? e.character().inventory() : noBag;
  }
  // Every edit of the offering clears the last answer and notice; a
  // satchel edit shows its refusal, if any. Nothing changes while pending.
  void edit(bool needsBag, const std::function<std::optional<std::string>(HighForgeOffering&)>& change) {
    auto& d = highForgeDraft();
    if ((needsBag && !equipmentStateManager().bound()) || d.pending) return;
    d.outcome.reset();
    d.toast = change(d.offering);
    changed();
  }
  void tapBag(int64_t i) {
    edit(true, [i](HighForgeOffering& o) { return o.toggle(bag(), i); });
  }
  void holdBag(int64_t i) {
    edit(true, [i](HighForgeOffering& o) { return o.offerStack(bag(), i); });
  }
  void returnOne(const std::string& id) {
    edit(false, [&id](HighForgeOffering& o) {
      o.returnOne(id);
      return std::optional<std::string>();
    });
  }
  void removeEntry(const std::string& id) {
    edit(false, [&id](HighForgeOffering& o) {
      o.remove(id);
      return std::optional<std::string>();
    });
  }
  void emptyCrucible() {
    edit(false, [](HighForgeOffering& o) {
      o.empty();
      return std::optional<std::string>();
    });
  }
  // What an amount moved, and what of the stack the crucible holds after,
  // for the play log a driver reads.
  static void logOffering(const char* what, int64_t classId, int64_t n, const std::string& id) {
    const HighForgeOffering& o = highForgeDraft().offering;
    std::cerr << "[play] crucible " << what << " " << classId << " x" << n << " holds "
              << (o.contains(id) ? o.countOf(id) : 0) << "\n";
  }
  // A satchel stack dropped on the basin asks how many; a single item is a tap.
  void dropOffer(const std::string& id) {
    auto& d = highForgeDraft();
    if (!equipmentStateManager().bound() || d.pending) return;
    const int64_t index = bagRowOf(bag(), id);
    if (index < 0) return;
    const ItemPtr item = bag().at(index);
    if (item->count() <= 1) return tapBag(index);
    d.outcome.reset();
    d.toast.reset();
    if (!items::ItemInstanceIds::isValid(item->instanceId)) {
      d.toast = HighForgeOffering::kSettling;
      return changed();
    }
    const bool offered = d.offering.contains(id);
    if (!offered && d.offering.size() >= HighForgeOffering::kCapacity) {
      d.toast = HighForgeOffering::kFull;
      return changed();
    }
    const int64_t stack = item->count();
    const int64_t already = offered ? std::clamp<int64_t>(d.offering.countOf(id), 1, stack) : 0;
    const int64_t remaining = stack - already;
    if (remaining <= 0) {
      d.toast = HighForgeOffering::allOfferedText(stack);
      return changed();
    }
    const std::optional<int64_t> asked = askedOf(d.offering.resolve(bag()), *item, index, already);
    inventory_ui::AmountQuestion q;
    q.title = "Offer";
    q.itemName = ItemDisplay::nameForId(item->classId, item->enhanceLevel);
    q.max = remaining;
    q.initial = std::clamp<int64_t>(asked && *asked >= 1 ? *asked : remaining, 1, remaining);
    q.confirmLabel = "Add to the crucible";
    if (asked && *asked >= 1)
      q.hint = "The forge asks for " + std::to_string(*asked) + (already > 0 ? " more" : "");
    ask(q, [id, already, classId = item->classId](int64_t chosen) {
      const int64_t row = bagRowOf(bag(), id);
      if (row < 0) return;
      auto& dr = highForgeDraft();
      dr.toast = dr.offering.offerAmount(bag(), row, already + chosen);
      logOffering("offer", classId, chosen, id);
    });
    changed();
  }
  // A crucible entry dropped on the satchel asks how many go back.
  void returnAmount(const std::string& id) {
    auto& d = highForgeDraft();
    if (d.pending || !d.offering.contains(id)) return;
    const int64_t index = bagRowOf(bag(), id);
    if (index < 0) return;
    const ItemPtr item = bag().at(index);
    const int64_t current = std::clamp<int64_t>(d.offering.countOf(id), 1, std::max<int64_t>(item->count(), 1));
    inventory_ui::AmountQuestion q;
    q.title = "Return";
    q.itemName = ItemDisplay::nameForId(item->classId, item->enhanceLevel);
    q.max = q.initial = current;
    q.confirmLabel = "Return to the satchel";
    ask(q, [id, classId = item->classId](int64_t n) {
      auto& dr = highForgeDraft();
      dr.offering.returnAmount(bag(), id, n);
      dr.toast.reset();
      logOffering("return", classId, n, id);
    });
  }
  // The answer counts only while the panel is shown, the dialog was not
  // cancelled and no kindling went out meanwhile.
  void ask(const inventory_ui::AmountQuestion& q, std::function<void(int64_t)> apply) {
    std::cerr << "[play] amount dialog " << q.title << " " << q.itemName << " max " << q.max << "\n";
    auto f = inventory_ui::showAmountSliderDialog(context(), q);
    f.onComplete([alive = mountedFlag(), f, apply = std::move(apply)] {
      if (!*alive || f.hasError()) return;
      const std::optional<int64_t> n = f.get();
      if (!n || highForgeDraft().pending) return;
      highForgeDraft().outcome.reset();
      apply(*n);
      highForgeOverlayStateManager().notifyListeners();
    });
  }

  V crucibleTab(const std::vector<CrucibleEntry>& entries);
  // The card of a kindling that waits: the forging's fire scene, or the
  // pending card when it forges nothing.
  V pendingCard(const ForgeFlame& lit);
  std::unique_ptr<AnimationController> _flame;
  ListenerId _listener = 0;
};

std::unique_ptr<ViewStateBase> HighForgeFrame::createState() const { return std::make_unique<HighForgeFrameState>(); }

V HighForgeFrameState::pendingCard(const ForgeFlame& lit) {
  const HighForgeDraft& draft = highForgeDraft();
  if (draft.forgingArt <= 0) return forgePendingCard(lit);
  return keyed("holy-forge-pending",
               forgeOmenFrame(ForgeForgingEffect::view(draft.kindledAt, HighForgeDraft::kForging,
                                                       ItemSprites::icon(draft.forgingArt)),
                              0xFFFF8A3D, 0.7, true));
}

V HighForgeFrameState::crucibleTab(const std::vector<CrucibleEntry>& entries) {
  auto& draft = highForgeDraft();
  EquipmentStateManager& e = equipmentStateManager();
  const int64_t gold = e.bound() ? e.character().gold() : 0;
  const bool pending = draft.pending;
  const CruciblePreview preview = crucibleColumnPreview(entries, gold);
  const Codex& codex = OccultistForgeNews::codex();
  const ForgeCraftHoldings holdings = ForgeCraftHoldings::ofLocalCharacter();
  const std::optional<ForgeCraftSelection> forging = crucibleForging(draft, entries, preview, codex, holdings);
  const std::optional<bool> forges =
      forging ? std::optional<bool>(forging->plan && !forging->plan->block) : std::nullopt;
  const bool lit = CrucibleLook::lit(pending, forges, preview.omen);
  ForgeCrucibleColumn c;
  c.entries = entries;
  c.pending = pending;
  c.lit = lit;
  c.returnOne = [this](const std::string& id) { returnOne(id); };
  c.remove = [this](const std::string& id) { removeEntry(id); };
  c.dropOffer = [this](const std::string& id) { dropOffer(id); };
  // A forging kindles when its plan has no block, a rite when the purse
  // pays for it and every offered item is settled. The kindle button
  // breathes while it can be pressed; the basin only while lit.
  const bool canKindle =
      !pending && (forging ? forges.value_or(false) : preview.match && preview.omen == CrucibleOmen::ready);
  const ForgeFlame fire = flame(lit || canKindle);
  c.flame = lit ? fire : ForgeFlame{};
  if (pending) {
    c.card = pendingCard(c.flame);
    c.cardIdentity = draft.forgingArt > 0 ? "holy-forge-pending" : "pending";
  } else if (draft.outcome && entries.empty()) {
    c.card = forgeOutcomeCard(*draft.outcome);
    c.cardIdentity = "outcome";
  } else if (forging) {
    // The forging's card, glowing while it can go ahead.
    c.card = forgeOmenFrame(forgeCraftCard(draft, *forging, codex, holdings, clearNotices), 0xFFFFD98A, 0.65,
                            forges.value_or(false));
    c.cardIdentity = "forging";
  } else {
    c.card = crucibleOmenCard(preview, entries);
    c.cardIdentity = CrucibleLook::omenIdentity(preview);
  }
  if (draft.outcome && !entries.empty() && !pending) c.outcome = forgeOutcomeCard(*draft.outcome);
  c.toast = draft.toast;
  ForgeFooter footer;
  footer.gold = gold;
  footer.pending = pending;
  footer.showEmpty = true;
  if (!pending && !entries.empty()) footer.empty = [this] { emptyCrucible(); };
  if (canKindle) footer.kindle = [submit = view().submit, reach = view().reach] { kindle(submit, reach); };
  footer.flame = fire;
  c.footer = forgeFooterView(std::move(footer));

  ForgeSatchelColumn s;
  s.bag = &bag();
  for (const CrucibleEntry& en : entries) s.offeredIndices.insert(en.index);
  s.pending = pending;
  s.onTap = [this](int64_t i) { tapBag(i); };
  s.onHold = [this](int64_t i) { holdBag(i); };
  s.onReturn = [this](const std::string& id) { returnAmount(id); };

  V crucible = c.view(), satchel = s.view();
  return layoutBuilder([crucible, satchel](BuildContext&, const Constraints& k) -> V {
    if (!std::isfinite(k.maxWidth) || k.maxWidth >= 760)
      return padding(EdgeInsets::all(14),
                     row({expanded(crucible, 11), sizedBox(14, 0), expanded(satchel, 9)},
                         {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max}));
    const double h = std::isfinite(k.maxHeight) ? k.maxHeight - 20 : 600;
    return padding(EdgeInsets::all(10),
                   column({sizedBox(NAN, ForgeCrucibleColumn::stackedHeight(k.maxWidth - 20, h - 10), crucible),
                           sizedBox(0, 10), expanded(satchel)},
                          {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max}));
  });
}

V HighForgeFrameState::build(BuildContext&) {
  auto& draft = highForgeDraft();
  const Inventory& b = bag();
  // An item that left the bag leaves the crucible on the next frame.
  draft.offering.prune(b);
  const std::vector<CrucibleEntry> entries = draft.offering.resolve(b);
  const bool pending = draft.pending;
  const Codex& codex = OccultistForgeNews::codex();
  const HighForgeSubmit submit = view().submit;

  V tabs = padding(EdgeInsets::only(14, 10, 14, 0),
                   row({expanded(tabButton("forge-tab-craft", "Craft", HighForgeDraft::Tab::craft)), sizedBox(8, 0),
                        expanded(tabButton("forge-tab-crucible", "Crucible", HighForgeDraft::Tab::crucible)),
                        sizedBox(8, 0), expanded(tabButton("forge-tab-codex", "Codex", HighForgeDraft::Tab::codex))}));
  inventory_ui::InventoryPanel frame;
  frame.title = "Holy Forge";
  frame.onClose = view().close;
  frame.width = 980;
  frame.height = 680;
  V body;
  if (draft.tab == HighForgeDraft::Tab::crucible) {
    frame.subtitle = L10n::render("Offer what you will. The flame decides.");
    body = crucibleTab(entries);
  } else if (draft.tab == HighForgeDraft::Tab::codex) {
    flame(false);
    frame.subtitle = L10n::render("Patterns you have learned.");
    body = padding(EdgeInsets::all(14),
                   scrollView(keyed("forge-codex", forgeCodexView(codex, ForgeCraftHoldings::ofLocalCharacter(),
                                                                  draft.codexPick, [](int64_t id) {
                                                                    auto& d = highForgeDraft();
                                                                    if (d.codexPick == id) d.codexPick.reset();
                                                                    else d.codexPick = id;
                                                                    highForgeOverlayStateManager().notifyListeners();
                                                                  }))));
  } else {
    frame.subtitle = L10n::render("Pick what to forge. The forge gathers it.");
    const ForgeCraftHoldings holdings = ForgeCraftHoldings::ofLocalCharacter();
    const ForgeCraftSelection s = ForgeCraftSelection::resolve(draft, codex, &holdings);
    // The fire scene keeps its own clock; a waiting rite's card breathes,
    // and so does the kindle button while it can be pressed. One flame for
    // both: asking for it again unlit would stop it.
    const bool waits = pending && draft.forgingArt <= 0, canKindle = !pending && s.offered;
    const ForgeFlame fire = flame(waits || canKindle);
    const ForgeFlame lit = waits ? fire : ForgeFlame{};
    std::function<void()> kindleCraft;
    if (canKindle)
      kindleCraft = [submit, reach = view().reach] { kindleSelection(submit, reach, OccultistForgeNews::codex()); };
    V waiting = pending ? pendingCard(lit) : nullptr;
    V outcome = !pending && draft.outcome ? keyed("outcome", forgeOutcomeCard(*draft.outcome)) : nullptr;
    std::vector<V> lines{forgeCraftTabBody(draft, s, codex, holdings, clearNotices, waiting, outcome)};
    if (draft.toast) {
      lines.push_back(sizedBox(0, 8));
      lines.push_back(keyed("holy-forge-toast",
                            center(gameUiText(*draft.toast, true, gameTextStyle(12, 600, Color(0xFFE08A6A))))));
    }
    ForgeFooter footer;
    footer.gold = equipmentStateManager().bound() ? equipmentStateManager().character().gold() : 0;
    footer.pending = pending;
    footer.kindle = kindleCraft;
    footer.flame = canKindle ? fire : ForgeFlame{};
    body = padding(EdgeInsets::all(14),
                   column({expanded(scrollView(column(std::move(lines), {MainAxisAlignment::start,
                                                                         CrossAxisAlignment::stretch,
                                                                         MainAxisSize::min}))),
                           sizedBox(0, 10), forgeFooterView(std::move(footer))},
                          {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max}));
  }
  frame.body = column({tabs, expanded(std::move(body))},
                      {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max});
  BoxDecoration scrim;
  scrim.color = Color(0xCC000000);
  auto close = view().close;
  return stack({positionedFill(keyed("holy-forge-scrim", gestureDetector(decoratedBox(scrim),
                                                                        GestureCallbacks{.onTap = close},
                                                                        HitBehavior::opaque))),
                positionedFill(keyed("holy-forge-panel", make<inventory_ui::InventoryPanel>(frame)))},
               {Alignment::topLeft(), StackFit::expand});
}

}  // namespace

V highForgePanelView(HighForgeSubmit submit, std::function<void()> close, HighForgeReach reach,
                     HighForgeDraft::Tab initialTab) {
  return make<HighForgeFrame>(std::move(submit), std::move(close), std::move(reach), initialTab);
}

void installHighForgeStandIn(HighForgeSubmit submit, HighForgeReach reach) {
  if (!submit) {
    setHudPanelView(GamePanel::highForge, {});
    return;
  }
  setHudPanelView(GamePanel::highForge, [submit, reach](BuildContext&, std::function<void()> close) -> V {
    return highForgePanelView(submit, std::move(close), reach);
  });
}

}  // namespace vorthune
