/*
 * Turns the crucible's offering or the Craft tab's choice into a forge intent and draws the panel
 * around it. A tap on a kindle button runs kindle or kindleSelection, which mark the shared draft
 * as sent before they submit a forging. The answer comes back through applyHighForgeResult, whose
 * call to takeAnswer settles the draft whether or not the panel is open. The draft does not
 * announce its own edits, so the taps and timers that change it also call notifyListeners on the
 * overlay state, and that redraws the view.
 */
#include "components/ui/ingame/high_forge_stand_in.h"

#include <algorithm>

#include "components/game/items/equipment_state_manager.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/item_icons.h"
#include "components/ui/ingame/high_forge_codex.h"
#include "components/ui/ingame/high_forge_craft_card.h"
#include "components/ui/ingame/high_forge_craft_tab.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/top_overlay.h"
#include "components/ui/shop/crucible_omens.h"
#include "components/ui/shop/forge_power_ring.h"
#include "components/ui/shop/occultist_panel.h"
#include "l10n/l10n.h"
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
#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

namespace {

// Recipes learned while the game runs: the card forges their class first.
Codex& learnedThisSession() {
  // One set for the whole run of the process: applyHighForgeResult adds to it and kindle reads it.
  // Nothing here removes a recipe or stores the set, so it starts empty at each launch.
  static Codex learned;
  return learned;
}

bool isIngredient(int64_t id) {
  return items::GearTiers::isMineral(id) || ForgeCrafting::isCommonMaterialId(id) || ForgeCrafting::isEssenceId(id) ||
         ForgeCrafting::elementForRune(id) || ElementalShardCatalog::isSalvageableShardId(id) ||
         id == ForgeCost::kSoulShardItemId;
}

}  // namespace

// Works in three steps: gather the usable rows, list the classes to try in order of preference,
// and take the first class whose plan has no block. An empty kindling comes back when no row
// carries a mineral or no class can be planned, so callers must test its intent before sending.
HighForgeKindling highForgeKindle(const std::vector<HighForgeBagRow>& bag, const Codex& learned,
                                  std::string_view picked) {
  HolyForgeCookIntent in;
  in.actorId = "local";
  std::vector<CrucibleRow> rows;
  for (const auto& r : bag) {
    // The intent names each row by its instance id, so a row without one cannot be offered.
    // Skipped rows come before the limit below and do not use up any of the twelve places.
    if (!r.instanceId || !isIngredient(r.itemClassId) || r.count < 1) continue;
    if (in.inventoryIndices.size() >= 12) break;
    in.inventoryIndices.push_back(r.inventoryIndex);
    in.itemInstanceIds.push_back(*r.instanceId);
    in.counts.push_back(r.count);
    // Grows in step with the intent's three lists: rows[i] and in.itemInstanceIds[i] describe the
    // same bag row. The leftovers loop relies on that, so a row must be added to all of them or to
    // none.
    rows.push_back({r.inventoryIndex, r.itemClassId, r.count});
  }
  const auto materials = ForgeCrucibleCraft::materialsOf(rows);
  if (!materials || ForgeCrucibleCraft::mineralsOf(*materials).empty()) return {};
  // A class whose pattern was learned is tried first; otherwise any class
  // the offering can forge, and the forge answers whether it is known.
  std::vector<const ForgeCraftClass*> order;
  // The picked class goes first even when its pattern is not known here; an empty or unknown key
  // adds nothing. A class can enter the list more than once, which is harmless because the first
  // one that plans ends the search.
  if (const ForgeCraftClass* c = ForgeCraftClass::byKey(picked)) order.push_back(c);
  for (const auto& c : ForgeCraftClass::all()) {
    const int64_t g = ForgeCrucibleCraft::groupFor(c, *materials);
    if (g > 0 && ForgeCrafting::knowsBasePattern(learned, c.key, g)) order.push_back(&c);
  }
  for (const auto& c : ForgeCraftClass::all()) order.push_back(&c);
  // The plan is asked as if every base recipe were known and every cost could be paid, so that
  // missing knowledge or gold does not block it here. What remains to decide is whether the
  // offered materials fit the class.
  const Codex everyPattern = [] {
    auto ids = ForgeCrafting::baseRecipeIds();
    return Codex(ids.begin(), ids.end());
  }();
  const auto yes = [](const ForgeCost&) { return true; };
  const auto yesMany = [](const ForgeCost&, int64_t) { return true; };
  for (const ForgeCraftClass* c : order) {
    const int64_t g = ForgeCrucibleCraft::groupFor(*c, *materials);
    // Zero means that these materials give the class no tier, so the search moves on to the next
    // class.
    if (g < 1) continue;
    const auto templates = ForgeCrafting::templatesFor(*c, g);
    if (templates.empty()) continue;
    // The crucible offers no choice of base item: the first template of the tier is taken, with
    // the name suggested for it.
    ForgeCraftChoice choice{1, std::string(c->key), templates.front(),
                            ForgeCrafting::suggestedName(*c, templates.front()), 0};
    const ForgeCruciblePlan plan = ForgeCrucibleCraft::plan(choice, everyPattern, yes, yesMany,
                                                            std::numeric_limits<int64_t>::max(), *materials, {});
    if (plan.block) continue;
    in.craft = std::move(choice);
    HighForgeKindling out;
    // The forge takes the plan's materials from the offered rows, the
    // highest row of a class first; what it leaves stays in the crucible.
    std::map<int64_t, int64_t> consumed;
    for (const auto& [id, n] : plan.totalCost().materials) consumed[id] = n;
    const auto left = ForgeCrucibleCraft::leftovers(rows, consumed);
    // Pairs what stays of each row with its instance id, because bag indices may shift before the
    // answer arrives. Rows missing from the map get no entry.
    for (size_t i = 0; i < rows.size(); ++i)
      if (auto it = left.find(rows[i].inventoryIndex); it != left.end())
        out.leftovers.emplace_back(in.itemInstanceIds[i], it->second);
    // The intent's data is moved away here, so the loop above, which still reads
    // in.itemInstanceIds, has to run first.
    out.intent = makeIntent(std::move(in));
    return out;
  }
  return {};
}

// The three body armour classes share one chip, and any other key stands for itself. In that case
// the result views the caller's own characters and must not outlive them.
std::string_view forgeChipKeyOf(std::string_view classKey) {
  return classKey == "light" || classKey == "armor" || classKey == "heavy" ? std::string_view("body") : classKey;
}

// Builds one chip per chip key, in the order of the class list. With patterns known for "light"
// and "heavy" but not "armor", there is a single "Body Armor" chip, and it picks whichever of the
// two is listed first.
std::vector<ForgeClassChip> forgeClassChips(const Codex& codex) {
  std::vector<ForgeClassChip> out;
  for (const auto& c : ForgeCraftClass::all()) {
    bool known = false;
    // One known tier from 1 to 8 is enough, and the loop stops at the first it finds.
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

// The answer is stored in the overlay state first, because takeAnswer reads the serial, the event
// and the message back from there. Listeners are told only after the draft has settled, so the
// redraw no longer shows it as pending.
std::string applyHighForgeResult(const ForgeCraftResultEvent& e) {
  // Only a successful learning is recorded; later kindlings then try that recipe's class ahead of
  // the unlearned ones.
  if (e.action == "learn" && e.success) learnedThisSession().insert(e.recipeItemId);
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

// A single draft shared by the panel, its taps and the answer handler. It is never destroyed while
// the game runs, which the timers below need because their callbacks hold a bare pointer to it.
HighForgeDraft& highForgeDraft() {
  static HighForgeDraft draft;
  return draft;
}

// Has to run before the intent is submitted, with the craft serial as it stood then; a later
// serial is how takeAnswer recognises the answer. The predicted leftovers are kept until that
// answer tells whether the flame took anything.
void HighForgeDraft::sent(int64_t serial, std::vector<std::pair<std::string, int64_t>> predicted) {
  toast.reset();
  outcome.reset();
  pending = true;
  sentAtSerial = serial;
  leftovers = std::move(predicted);
  kindledAt = engine::Executor::current().now();
  // A ticker from an earlier kindling may still be running, so it is stopped before the new one
  // takes its place.
  stageTicker.cancel();
  // Redraws the caption through the timed forging, then stops.
  stageTicker = engine::Executor::current().addPeriodicTimer(engine::milliseconds(50), [this] {
    // Once progress reaches 1 the caption can no longer change, so the ticks end even if the
    // answer is still out. The final tick still notifies once, which draws the last caption.
    if (!pending || forgingProgress() >= 1.0) stageTicker.cancel();
    highForgeOverlayStateManager().notifyListeners();
  });
  answerTimer.cancel();
  // The serial is captured so that this timeout acts only on its own kindling: after an answer
  // pending is false, and after a newer kindling sentAtSerial may differ.
  answerTimer = engine::Executor::current().addTimer(kAnswerTimeout, [this, serial] {
    if (!pending || sentAtSerial != serial) return;
    timeOut();
    highForgeOverlayStateManager().notifyListeners();
  });
}

// Returns true only when a craft answer was consumed. A refusal becomes a toast and leaves the
// offering alone, while a success or a failed forging becomes the outcome and cuts the offering
// down to the predicted leftovers.
bool HighForgeDraft::takeAnswer(const HighForgeOverlayState& state) {
  // Waits on while nothing was sent, while the serial is still the one marked at sending (no newer
  // answer), or while no answer is stored. If serial 7 was marked, an answer is looked at only
  // once the state shows another number.
  if (!sentAtSerial || state.craftSerial == *sentAtSerial || !state.lastCraft) return false;
  const ForgeCraftResultEvent& e = *state.lastCraft;
  // Answers to other actions, such as "learn", also pass through here. They must not end the wait,
  // so the timers and the marked serial stay as they are.
  if (e.action != "craft") return false;
  answerTimer.cancel();
  stageTicker.cancel();
  pending = false;
  sentAtSerial.reset();
  const std::string message = state.lastCraftMessage.value_or("");
  // "forge_failed" is the one failure in which the forging really took place and materials were
  // spent, so it goes on to the outcome below. Every other reason counts as a refusal.
  if (!e.success && e.reason != "forge_failed") {
    // Refused before the flame: nothing was taken.
    leftovers.clear();
    outcome.reset();
    toast = message;
    return true;
  }
  toast.reset();
  outcome = message;
  outcomeSucceeded = e.success;
  if (e.success) {
    // The next item starts from the suggestion again.
    name->clear();
    suggestion.clear();
  }
  // Reached by success and by failed forging alike, as both consume what the plan asked for. The
  // list was computed before sending, since the spent rows may already be gone from the bag by
  // now.
  offering.keepOnly(leftovers);
  leftovers.clear();
  return true;
}

// Measured from the clock at each call, so missed ticks do not slow it down. Both counts become
// doubles before the division, which would otherwise drop the fraction if they are whole numbers,
// and the clamp holds the result at 1 after the forging time.
double HighForgeDraft::forgingProgress() const {
  const double t = double((engine::Executor::current().now() - kindledAt).count()) / double(kForging.count());
  return std::clamp(t, 0.0, 1.0);
}

// Unlocks the panel but keeps sentAtSerial and the leftovers. An answer that arrives late, with no
// new kindling in between, is therefore still taken by takeAnswer and replaces this notice.
void HighForgeDraft::timeOut() {
  stageTicker.cancel();
  pending = false;
  toast = L10n::render(kTimedOut);
}

void HighForgeDraft::reset() {
  // The callbacks work on this same object, which is refilled in place, so they are stopped before
  // its fields are replaced.
  answerTimer.cancel();
  stageTicker.cancel();
  // A shown name field keeps pointing at the same controller.
  auto field = std::move(name);
  *this = HighForgeDraft{};
  // The assignment above has put a fresh controller in name; the saved one goes back in its place
  // and is then emptied like the rest of the draft.
  name = std::move(field);
  name->clear();
}

namespace {

Listenable& highForgeSources() {
  // Static because the view's builder is given its address. Bag changes and overlay notifications
  // both redraw the panel through it.
  static MergedListenable sources(
      std::vector<Listenable*>{&equipmentStateManager().notifier, &highForgeOverlayStateManager()});
  return sources;
}

// A null item draws an empty frame of the same size, which keeps the crucible's grid steady. The
// number appears only for stacks of two or more, and the last layer lies on top.
V forgeSlot(const ItemPtr& item, int64_t count, bool offered, double side) {
  const Color gold(0xFFD4A84B), edge(0xFF4A3E30);
  std::vector<V> layers{positionedFill(coloredBox(Color(offered ? 0xFF3A2A14 : 0xFF1E1A16), emptyBox()))};
  if (item) {
    layers.push_back(positionedFill(padding(EdgeInsets::all(4), ItemSprites::icon(item->classId))));
    if (count > 1)
      layers.push_back(positioned({.right = 3, .bottom = 1},
                                  gameUiText(std::to_string(count), false, gameTextStyle(11, 700, gold))));
  }
  return sizedBox(side, side, hudFramedBox(Color(0x00000000), offered ? gold : edge, 4, EdgeInsets::all(0),
                                           stack(std::move(layers), {Alignment::topLeft(), StackFit::expand})));
}

V tabButton(const char* key, const char* label, HighForgeDraft::Tab tab) {
  // The shown tab stays lit (an empty action would grey it out) and does nothing.
  const bool selected = highForgeDraft().tab == tab;
  std::function<void()> pick = [] {};
  if (!selected)
    pick = [tab] {
      // Leaves the toast, the outcome and the offering as they are, so they are still there when
      // the player switches back; only the opened codex entry is closed.
      highForgeDraft().tab = tab;
      highForgeDraft().codexPick.reset();
      highForgeOverlayStateManager().notifyListeners();
    };
  return keyed(key, selected ? filledButton(L10n::render(label), pick) : outlinedButton(L10n::render(label), pick));
}

// The ring over what the crucible holds, for the picked class or else the
// first learned one: none before a pattern is learned or with nothing
// offered of the forge's kind.
std::optional<V> crucibleRing(const std::vector<CrucibleEntry>& entries, const std::optional<std::string>& picked,
                              const std::vector<ForgeClassChip>& chips) {
  // A picked key that matches no class falls through to the first chip, just as if nothing had
  // been picked.
  const ForgeCraftClass* c = picked ? ForgeCraftClass::byKey(*picked) : nullptr;
  if (!c && !chips.empty()) c = ForgeCraftClass::byKey(chips.front().picks);
  if (!c || entries.empty()) return std::nullopt;
  std::vector<CrucibleRow> rows;
  for (const CrucibleEntry& e : entries) rows.push_back({e.index, e.item->classId, e.count});
  const auto materials = ForgeCrucibleCraft::materialsOf(rows);
  if (!materials) return std::nullopt;
  const int64_t g = ForgeCrucibleCraft::groupFor(*c, *materials);
  // Materials that give no tier still get a ring, measured against an empty cost and drawn with
  // art id 0; only a missing class or an offering without materials yields none.
  const ForgeCost need =
      g > 0 ? ForgeCrafting::baseCraftCost(*c, g, ForgeCrucibleCraft::elementOf(*materials)) : ForgeCost{};
  const ForgePower power = ForgePower::of(*c, *materials, need);
  const auto templates = g > 0 ? ForgeCrafting::templatesFor(*c, g) : std::vector<int64_t>{};
  const int64_t art = templates.empty() ? 0 : templates.front();
  return forgeCraftCardHeader(power, c, art, art);
}

// A world that takes no intents yet: nothing is sent and nothing waits.
bool forgeReachable(const HighForgeReach& reach) {
  // Without a reach callback the forge counts as reachable. The refusal sets the toast and redraws
  // by itself, so a caller only has to return.
  if (!reach || reach()) return true;
  highForgeDraft().toast = L10n::render("The forge cannot be reached right now");
  highForgeOverlayStateManager().notifyListeners();
  return false;
}

void kindle(const HighForgeSubmit& submit, const HighForgeReach& reach) {
  auto& draft = highForgeDraft();
  auto& state = highForgeOverlayStateManager();
  EquipmentStateManager& e = equipmentStateManager();
  // The reach test stands last because it can raise a toast, which should not happen for a tap
  // that is ignored anyway.
  if (!e.bound() || draft.pending || !forgeReachable(reach)) return;
  // Resolved again at the tap rather than taken from the drawn frame, since the bag may have
  // changed in between.
  const std::vector<CrucibleEntry> entries = draft.offering.resolve(e.character().inventory());
  // A rite the offering forms is cooked as offered; its answer comes as the
  // forge's outcome and banner, and what it took leaves the crucible.
  if (SimIntentPtr rite = crucibleRiteIntent(crucibleColumnPreview(entries, e.character().gold()), entries, draft.toast)) {
    // A rite does not go through draft.sent, so the panel is not locked and no timeout runs for
    // it.
    submit(rite);
    state.notifyListeners();
    return;
  }
  std::vector<HighForgeBagRow> rows;
  for (const CrucibleEntry& c : entries) rows.push_back({c.index, c.item->classId, c.count, c.id});
  HighForgeKindling kindling = rows.empty() ? HighForgeKindling{} : highForgeKindle(rows, learnedThisSession(), draft.classKey.value_or(""));
  if (!kindling.intent) {
    draft.toast = L10n::render("The flame needs a tier mineral.");
  } else {
    // The outcome shown is the one that comes after this kindling; marked
    // before the submit, since a solo forge may answer inside it.
    draft.sent(state.craftSerial, std::move(kindling.leftovers));
    // The old answer is cleared before the submit; clearing afterwards could wipe an answer that
    // arrived during that call.
    state.clearCraft();
    submit(kindling.intent);
  }
  state.notifyListeners();
}

// The Craft tab's forging: the bag rows its plan gathers, sent with the
// craft choice; the crucible is not read, and nothing of it is left over.
void kindleSelection(const HighForgeSubmit& submit, const HighForgeReach& reach, const Codex& codex) {
  auto& draft = highForgeDraft();
  auto& state = highForgeOverlayStateManager();
  if (!equipmentStateManager().bound() || draft.pending || !forgeReachable(reach)) return;
  const ForgeCraftHoldings holdings = ForgeCraftHoldings::ofLocalCharacter();
  // Resolves the choice against the current holdings, which may differ from those of the last
  // redraw, and writes what is in force back into the draft.
  const ForgeCraftSelection s = ForgeCraftSelection::resolve(draft, codex, &holdings);
  HighForgeCraftKindling k = highForgeCraftKindle(s, holdings);
  // draft.sent clears the toast again, so this message remains visible only when there is no
  // intent to send.
  if (k.toast) draft.toast = std::move(k.toast);
  if (k.kindling.intent) {
    draft.sent(state.craftSerial, {});
    state.clearCraft();
    submit(k.kindling.intent);
  }
  state.notifyListeners();
}

}  // namespace

// The whole tree is rebuilt on each notification. Tap handlers fetch the draft and the bag anew
// instead of keeping references from the frame that made them.
V highForgePanelView(HighForgeSubmit submit, std::function<void()> close, HighForgeReach reach) {
  return listenableBuilder(&highForgeSources(), [submit, close, reach](BuildContext&) -> V {
    auto& draft = highForgeDraft();
    EquipmentStateManager& e = equipmentStateManager();
    // Stands in as an empty bag while no character is bound, so the code below needs no separate
    // path; static, so the reference stays valid.
    static const Inventory noBag(0);
    const Inventory& bag = e.bound() ? e.character().inventory() : noBag;
    // An item that left the bag leaves the crucible on the next frame.
    draft.offering.prune(bag);
    const std::vector<CrucibleEntry> entries = draft.offering.resolve(bag);
    const Color gold(0xFFD4A84B), ink(0xFFEDE3D0), muted(0xFFA89A86), failed(0xFFC45C5C);
    const bool pending = draft.pending;

    std::vector<V> satchel;
    for (int64_t i = 0; i < bag.len(); ++i) {
      const ItemPtr& item = bag.items[size_t(i)];
      if (!item) continue;
      const bool offered = item->instanceId && draft.offering.contains(*item->instanceId);
      satchel.push_back(keyed("forge-satchel-" + std::to_string(i),
                              tapTarget(forgeSlot(item, item->count(), offered, 48), [i] {
                                // The index comes from the drawn frame while the bag is read at
                                // the tap. The checks are repeated here because the character or
                                // the pending state may have changed since drawing.
                                EquipmentStateManager& em = equipmentStateManager();
                                if (!em.bound() || highForgeDraft().pending) return;
                                highForgeDraft().toast = highForgeDraft().offering.toggle(em.character().inventory(), i);
                                highForgeOverlayStateManager().notifyListeners();
                              })));
    }
    std::vector<V> crucible;
    for (size_t n = 0; n < HighForgeOffering::kCapacity; ++n) {
      // Entries fill the first places and the rest stay empty: with 3 entries, places 0 to 2 hold
      // items and the others only a frame.
      const CrucibleEntry* c = n < entries.size() ? &entries[n] : nullptr;
      V slot = forgeSlot(c ? c->item : nullptr, c ? c->count : 0, c != nullptr, 44);
      if (c)
        slot = tapTarget(slot, [id = c->id] {
          if (highForgeDraft().pending) return;
          // Goes by instance id, not by place, because places shift when an earlier entry leaves.
          // The id is copied into the handler, as the entry list ends with this build.
          highForgeDraft().offering.returnOne(id);
          highForgeDraft().toast.reset();
          highForgeOverlayStateManager().notifyListeners();
        });
      crucible.push_back(keyed("forge-crucible-" + std::to_string(n), slot));
    }

    std::vector<V> lines{gameUiText("Holy Forge", true, gameTextStyle(20, 700, gold)), sizedBox(0, 6),
                         row({expanded(tabButton("forge-tab-crucible", "Crucible", HighForgeDraft::Tab::crucible)),
                              sizedBox(8, 0), expanded(tabButton("forge-tab-craft", "Craft", HighForgeDraft::Tab::craft)),
                              sizedBox(8, 0), expanded(tabButton("forge-tab-codex", "Codex", HighForgeDraft::Tab::codex))}),
                         sizedBox(0, 8)};
    // Marks the end of the fixed head, here 4 elements: title, gap, tab row, gap. Whatever is
    // added from now until the scroll view is built becomes the scrolling body.
    const size_t bodyFrom = lines.size();
    const Codex& codex = OccultistForgeNews::codex();
    const bool craftTab = draft.tab == HighForgeDraft::Tab::craft;
    // Every edit of the craft draft clears the last answer and notice.
    const auto clearNotices = [] {
      highForgeDraft().toast.reset();
      highForgeDraft().outcome.reset();
      highForgeOverlayStateManager().notifyListeners();
    };
    const auto pickClass = [clearNotices](const std::string& classKey) {
      auto& d = highForgeDraft();
      // The class may not change while an answer is awaited. The template and look ids go back to
      // 0 because they belonged to the class picked before.
      if (d.pending) return;
      d.classKey = classKey;
      d.templateClassId = 0;
      d.lookClassId = 0;
      clearNotices();
    };
    const std::vector<ForgeClassChip> chips = forgeClassChips(codex);
    if (draft.tab == HighForgeDraft::Tab::codex) {
      lines.push_back(gameUiText(L10n::render("Patterns you have learned."), false, gameTextStyle(12, 500, muted)));
      lines.push_back(sizedBox(0, 6));
      lines.push_back(keyed("forge-codex", forgeCodexView(codex, ForgeCraftHoldings::ofLocalCharacter(),
                                                          draft.codexPick, [](int64_t id) {
                                                            auto& d = highForgeDraft();
                                                            // A second tap on the open entry closes it.
                                                            if (d.codexPick == id) d.codexPick.reset();
                                                            else d.codexPick = id;
                                                            highForgeOverlayStateManager().notifyListeners();
                                                          })));
    } else {
      lines.push_back(gameUiText(craftTab ? L10n::render("Pick what to forge. The forge gathers it.")
                                          : "Lay tier minerals and land materials in the crucible to forge a learned "
                                            "pattern. Half of all forgings fail.",
                                 true, gameTextStyle(12, 500, muted)));
      lines.push_back(sizedBox(0, 6));
      if (!craftTab) lines.push_back(forgeCraftClassChips(codex, draft.classKey, pickClass));
    }
    std::function<void()> kindleCraft;
    if (craftTab) {
      const ForgeCraftHoldings holdings = ForgeCraftHoldings::ofLocalCharacter();
      lines.push_back(forgeCraftTabBody(draft, codex, holdings, clearNotices));
      // Stays empty while an answer is awaited or the selection offers nothing, so the footer gets
      // no action to run. The codex is fetched again at the tap.
      if (!pending && ForgeCraftSelection::resolve(draft, codex, &holdings).offered)
        kindleCraft = [submit, reach] { kindleSelection(submit, reach, OccultistForgeNews::codex()); };
    } else if (draft.tab == HighForgeDraft::Tab::crucible) {
      lines.push_back(sizedBox(0, 10));
      lines.push_back(gameUiText("Satchel", false, gameTextStyle(14, 700, ink)));
      lines.push_back(sizedBox(0, 4));
      lines.push_back(keyed("forge-satchel",
                            satchel.empty() ? gameUiText("Your satchel is empty.", false, gameTextStyle(12, 500, muted))
                                            : wrap(std::move(satchel), {.spacing = 6, .runSpacing = 6})));
      lines.push_back(sizedBox(0, 10));
      lines.push_back(row({gameUiText("Crucible", false, gameTextStyle(14, 700, ink)), spacer(),
                           keyed("forge-crucible-count", gameUiText(CrucibleLook::capacityText(entries.size()), false,
                                                                    gameTextStyle(13, 600, gold)))}));
      lines.push_back(sizedBox(0, 4));
      // The basin glows with what the offering means; under it the ring of
      // a forging, or the omen of a rite.
      std::optional<V> ring = crucibleRing(entries, draft.classKey, chips);
      const CruciblePreview preview = crucibleColumnPreview(entries, e.bound() ? e.character().gold() : 0);
      const bool lit = CrucibleLook::lit(pending, ring ? std::optional<bool>(true) : std::nullopt, preview.omen);
      lines.push_back(keyed("forge-crucible",
                            crucibleBasin(CrucibleLook::glow(CrucibleLook::basinIntensity(pending, lit, entries.size()), 1),
                                          wrap(std::move(crucible), {.spacing = 6, .runSpacing = 6}))));
      lines.push_back(sizedBox(0, 8));
      // Moves the ring out, so the test for the basin's light above has to come first.
      lines.push_back(ring ? std::move(*ring) : crucibleOmenCard(preview, entries));
    }
    {
      // The tab's body scrolls; the notices and the buttons under it stay in view.
      std::vector<V> body(std::make_move_iterator(lines.begin() + std::ptrdiff_t(bodyFrom)),
                          std::make_move_iterator(lines.end()));
      // Drops the moved-from elements. On the Codex tab 7 elements become a body of 3, the list
      // shrinks back to 4, and the scroll view is added as the fifth.
      lines.resize(bodyFrom);
      lines.push_back(flexible(scrollView(
          column(std::move(body), {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}))));
    }
    if (draft.toast) {
      lines.push_back(sizedBox(0, 8));
      lines.push_back(keyed("forge-toast", gameUiText(*draft.toast, true, gameTextStyle(12, 600, Color(0xFFE08A6A)))));
    }
    // While an answer is awaited, the stage caption takes the place of the last outcome; a toast
    // is drawn separately above either.
    if (pending) {
      lines.push_back(sizedBox(0, 8));
      lines.push_back(keyed("forge-pending",
                            keyed("holy-forge-forging-stage",
                                  gameUiText(L10n::render(forgingStageCaption(draft.forgingProgress())), false,
                                             gameTextStyle(13, 600, ink)))));
    } else if (draft.outcome) {
      lines.push_back(sizedBox(0, 8));
      lines.push_back(keyed("forge-outcome", gameUiText(*draft.outcome, true,
                                                        gameTextStyle(14, 600, draft.outcomeSucceeded ? gold : failed))));
    }
    // The Craft tab kindles its planned forging from the bag, never the crucible.
    if (craftTab) {
      lines.push_back(sizedBox(0, 12));
      lines.push_back(forgeFooterView({.gold = e.bound() ? e.character().gold() : 0, .pending = pending,
                                       .kindle = kindleCraft}));
    } else {
      lines.push_back(sizedBox(0, 12));
      // An empty action disables the button when there is nothing to offer or an answer is still
      // awaited.
      lines.push_back(keyed("forge-kindle", filledButton(L10n::render("Kindle the crucible"),
                                                       entries.empty() || pending ? std::function<void()>()
                                                                                  : [submit, reach] { kindle(submit, reach); })));
    }
    lines.push_back(sizedBox(0, 8));
    lines.push_back(keyed("panel-close", filledButton(L10n::render("Close"), close)));
    auto card = hudFramedBox(Color(0xF2161210), gold, 10, EdgeInsets::all(20),
                             column(std::move(lines),
                                    {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}),
                             560);
    // The backdrop takes the taps meant for the world; the card's own
    // buttons stand above it (an absorbing box hides its children too).
    return stack({positionedFill(absorbPointer(coloredBox(Color(0x66000000), emptyBox()))),
                  center(padding(EdgeInsets::all(16), card))},
                 {Alignment::topLeft(), StackFit::expand});
  });
}

// An empty submit port removes the view. The reach callback may be empty, and forgeReachable then
// lets every kindling through.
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
