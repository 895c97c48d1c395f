/*
 * Turns rewards and unlocks into cards drawn over the game: upgrades, new spells, a new class,
 * rebirth coins and finished dungeons. Game code feeds a state object, the state notifies, and the
 * matching overlay rebuilds from what is waiting, or draws an empty box when nothing is. Buttons
 * and keys change the state and not the view, so the next card appears through the same
 * notification. Upgrades, spells and rebirth rewards are shown from the front of their queue,
 * while dungeon dialogs pile up and are claimed from the top. Spell and class notices also start a
 * save when acknowledged.
 */
#include "components/ui/celebration_cards.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "audio/game_sfx.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/celebration_confetti.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/hud_chat_port.h"
#include "components/ui/spellbook/spell_unlock_state.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/item_icons.h"
#include "components/ui/leave_game_scope.h"
#include "components/catalogs/item_import.h"
#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "platform/ui/animation.h"
#include "platform/ui/kit.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/gestures.h"
#include "platform/ui/keys.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "platform/ui/ui_root.h"
#include "sim/character_build/gear_defense.h"
#include "sim/protocol/event_items.h"

namespace vorthune {

using namespace engine::ui;

// Returns a reference so that the hook can be assigned through it. An empty function means that no
// hook is set.
std::function<engine::Future<void>()>& celebrationPersist() {
  static const WorldStateSlot<std::function<engine::Future<void>()>> slot;
  return slot.get();
}

namespace {

// The world's own save hook first, else the screen's save step.
using SaveStep = std::function<engine::Future<void>()>;
void celebrationSave(const SaveStep& screenSave) {
  auto& f = celebrationPersist();
  // Exactly one of the two runs, so a world with its own hook does not save twice. With neither
  // set, closing a card saves nothing.
  auto save = f ? f : screenSave;
  // The future is not awaited: the card closes at once and the save goes on by itself.
  if (save) save();
}

bool celebrationIsEnter(const engine::KeyEvent& e) {
  return e.keyval == keys::enter.keyval || e.keyval == keys::numpadEnter.keyval;
}

// Sees every key while mounted, whatever holds the focus.
V celebrationKeys(std::function<bool(const engine::KeyEvent&)> onKey, V child) {
  return globalKeys(std::move(onKey), std::move(child));
}

// The card pops in from 0.86 along an elastic curve; a new key replays it.
V celebrationPopIn(const std::string& key, V card) {
  // The elastic curve overshoots its end, so the card grows a little past full size before it
  // settles at 1.0.
  auto t = make<TweenAnimationBuilder>(
      1.0, engine::milliseconds(480), [card](BuildContext&, double s) { return scale(s, card); }, curves::elasticOut);
  t->initial = 0.86;
  return keyed(key, t);
}

// A card over confetti keeps its pixels: the pieces redraw the screen around
// them every frame, and the card (its glow, gradient and texts) is then one
// copy under their clip rather than a fresh paint, whose smoothed edges a
// clip would also cut differently from a whole paint. 32 px hold its glow.
V celebrationCardRaster(V card) { return rasterBoundary(std::move(card), 32); }

// Takes one or two buttons. A single one keeps its own width, and two share the row equally with a
// gap of 12 between them.
V celebrationButtons(std::vector<V> buttons) {
  if (buttons.size() == 1) return buttons[0];
  return row({expanded(buttons[0]), sizedBox(12, 0), expanded(buttons[1])},
             {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::max});
}

}  // namespace

// ---------------------------------------------------------------- upgrade success

UpgradeSuccessCelebration UpgradeSuccessCelebration::fromEvent(const ItemEnhancedEvent& e,
                                                               const items::CraftedItemData* crafted) {
  // Only this gem kind reads as a forging; any other is worded as an upgrade.
  const auto kind = e.gemKind == "high_forge" ? UpgradeSuccessKind::forge : UpgradeSuccessKind::enhance;
  return fromLevels(e.enhanceLevelAfter, e.enhanceLevelBefore, e.itemClassId, kind, e.materialTier, crafted);
}

// Builds the texts and numbers of a card from two levels of the same item. The crafted name wins
// over the catalog name if it is present and not empty. The stat values are looked up for both
// levels, so the card can show the change and not just the new value.
UpgradeSuccessCelebration UpgradeSuccessCelebration::fromLevels(int64_t after, int64_t before, int64_t classId,
                                                                UpgradeSuccessKind kind, int64_t tier,
                                                                const items::CraftedItemData* crafted) {
  UpgradeSuccessCelebration c;
  const std::string name = crafted && !crafted->name.empty() ? crafted->name : ItemDisplay::nameForId(classId);
  const double regenAfter = ItemDisplay::necklaceRegenPercentForId(classId, after);
  // A regeneration above zero at the new level selects that percentage as the stat to show; other
  // items fall back to their combat stat.
  if (regenAfter > 0) {
    c.statLabel = "Regen";
    c.statBefore = ItemDisplay::necklaceRegenPercentForId(classId, before);
    c.statAfter = regenAfter;
    c.statSuffix = "%";
  } else {
    c.statLabel = ItemDisplay::combatStatLabelForId(classId);
    c.statBefore = double(ItemDisplay::combatStatValueForId(classId, crafted, before));
    c.statAfter = double(ItemDisplay::combatStatValueForId(classId, crafted, after));
  }
  // When neither value is positive there is nothing worth showing, so all three fields are emptied
  // together and statLine gives none. Written as "not above zero", the test also catches NaN.
  if (!(*c.statBefore > 0) && !(*c.statAfter > 0)) {
    c.statLabel.reset();
    c.statBefore.reset();
    c.statAfter.reset();
  }
  c.title = "Congratulations!";
  // For an item named "Iron Sword" that reaches level 7 by forging, this reads "Iron Sword forged
  // to +7!"
  c.message = name + (kind == UpgradeSuccessKind::forge ? " forged to +" : " upgraded to +") + std::to_string(after) + "!";
  c.itemArt = classId;
  c.enhanceLevel = after;
  c.materialTier = tier;
  // Equal levels leave both fields empty, so the card has no line such as "+5  →  +5".
  if (after != before) {
    c.levelBefore = before;
    c.levelAfter = after;
  }
  return c;
}

std::optional<double> UpgradeSuccessCelebration::statDelta() const {
  if (!statBefore || !statAfter) return std::nullopt;
  return *statAfter - *statBefore;
}

std::string UpgradeSuccessCelebration::formatStat(double v) const {
  // Whole numbers print without a fraction, so 12.0 becomes "12". The finite and size tests come
  // before the cast, because converting a double that int64_t cannot hold is undefined.
  if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15)
    return std::to_string(int64_t(v)) + statSuffix;
  return NecklaceRegen::formatPercent(v) + statSuffix;
}

std::optional<std::string> UpgradeSuccessCelebration::levelLine() const {
  if (!levelBefore || !levelAfter) return std::nullopt;
  return "+" + std::to_string(*levelBefore) + "  →  +" + std::to_string(*levelAfter);
}

std::optional<std::string> UpgradeSuccessCelebration::statLine() const {
  if (!statLabel || !statBefore || !statAfter) return std::nullopt;
  std::string label = *statLabel;
  // std::toupper is undefined for negative values, hence the step through unsigned char. With
  // label "Regen", values 2 and 3 and suffix "%", the line reads "REGEN 2%  →  3%".
  for (auto& ch : label) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return label + " " + formatStat(*statBefore) + "  →  " + formatStat(*statAfter);
}

// Shows a gain only: 2 to 3 with suffix "%" gives "+1%", while an unchanged or lower value gives
// none. It also needs everything statLine needs, so it cannot appear without that line.
std::optional<std::string> UpgradeSuccessCelebration::deltaLine() const {
  if (!statLine()) return std::nullopt;
  auto d = statDelta();
  if (!d || !(*d > 0)) return std::nullopt;
  return "+" + formatStat(*d);
}

void UpgradeSuccessState::showFromEvent(const ItemEnhancedEvent& e, const items::CraftedItemData* crafted) {
  // A failed attempt also arrives as this event and must not put up a card.
  if (!e.success) return;
  enqueue(UpgradeSuccessCelebration::fromEvent(e, crafted));
}

void UpgradeSuccessState::enqueue(UpgradeSuccessCelebration c) {
  // Cards are kept in order of arrival, so three upgrades in quick succession need three
  // dismissals.
  _queue.push_back(std::move(c));
  notifyListeners();
}

void UpgradeSuccessState::dismiss() {
  // With nothing queued the listeners are left alone, as there is no change to draw.
  if (_queue.empty()) return;
  _queue.pop_front();
  notifyListeners();
}

UpgradeSuccessState& upgradeSuccessState() {
  static const WorldStateSlot<UpgradeSuccessState> slot;
  return slot.get();
}

// The count includes the card on screen: 3 queued gives "+ 2 more waiting", and 1 gives none.
std::optional<std::string> upgradeSuccessWaitingLine(size_t queued) {
  if (queued <= 1) return std::nullopt;
  return "+ " + std::to_string(queued - 1) + " more waiting";
}

// ---------------------------------------------------------------- spell unlock

std::function<SpellUnlockFacts(int64_t)>& spellUnlockFacts() {
  // May hold an empty function; spellUnlockOverlay tests it before calling.
  static const WorldStateSlot<std::function<SpellUnlockFacts(int64_t)>> slot;
  return slot.get();
}

std::string spellUnlockHint(const std::optional<std::string>& hotkey) {
  if (hotkey) return "Added to hotkey " + *hotkey + ".";
  return "Open the spellbook to bind it to your hotbar.";
}

std::optional<std::string> spellUnlockWaitingLine(size_t queued) {
  if (queued <= 1) return std::nullopt;
  // Two queued means one waiting, which needs the singular.
  if (queued == 2) return std::string("+ 1 more spell waiting");
  return "+ " + std::to_string(queued - 1) + " more spells waiting";
}

// ---------------------------------------------------------------- class unlock

void ClassUnlockState::show(HunterClass c, int64_t level) {
  // Having no class is not an unlock, so a card already up stays as it is.
  if (c == HunterClass::none) return;
  // There is one place and no queue: a second unlock replaces the class and level of the first.
  _class = c;
  // A level below the first class level is raised to it, so the card does not name a level at
  // which no class can be had.
  _level = std::max(level, kFirstClassLevel);
  notifyListeners();
}

void ClassUnlockState::dismiss() {
  if (!_class) return;
  // Only the class is cleared. The level has no meaning without it and is set again by the next
  // show, and a hold for a fight stays in force.
  _class.reset();
  notifyListeners();
}

void ClassUnlockState::holdForFight(bool fighting) {
  // Repeating the current value notifies no one, so the caller may report the fight state as often
  // as it likes.
  if (_heldForFight == fighting) return;
  _heldForFight = fighting;
  notifyListeners();
}

ClassUnlockState& classUnlockState() {
  static const WorldStateSlot<ClassUnlockState> slot;
  return slot.get();
}

std::string hunterClassDisplayName(HunterClass c) {
  // The character cards name the classes; the card uses the same names.
  return std::string(hunter_class::displayName(hunter_class::id(c)));
}

// ---------------------------------------------------------------- rebirth reward

void RebirthRewardState::grant(const std::string& reason, int64_t amount) {
  // Coins given for other reasons get no card, nor does a zero or negative amount.
  if (reason != "rebirth" || amount <= 0) return;
  enqueue(amount);
}

void RebirthRewardState::enqueue(int64_t amount) {
  _queue.push_back(amount);
  notifyListeners();
}

void RebirthRewardState::dismiss() {
  if (_queue.empty()) return;
  _queue.pop_front();
  notifyListeners();
}

RebirthRewardState& rebirthRewardState() {
  static const WorldStateSlot<RebirthRewardState> slot;
  return slot.get();
}

// Works back from the amount at 100 coins a rebirth. Below 200 the general sentence is used; 300
// gives "Your 3 rebirths", and the integer division drops a remainder, so 250 gives 2.
std::string rebirthRewardDetailLine(int64_t amount) {
  if (amount < 200) return "Every rebirth earns 100 Vyre Coins.";
  return "Your " + std::to_string(amount / 100) + " rebirths earned 100 Vyre Coins each.";
}

// ---------------------------------------------------------------- dungeon completion

std::vector<std::string> dungeonCompletionChatLines(const DungeonCompletionReward& r) {
  // The first line is about the dungeon and one more follows for each item, so a reward of two
  // items gives three lines. Less than 1 experience leaves the bonus out of the first line.
  std::vector<std::string> out;
  if (r.gainedExperience < 1)
    out.push_back("Completed " + r.dungeonName + "!");
  else
    out.push_back("Completed " + r.dungeonName + "! +" + std::to_string(r.gainedExperience) + " bonus experience.");
  for (int64_t id : r.itemClassIds) {
    const ItemData* item = ItemImport::byId(id);
    // An id the catalog does not know still gets its line, as "an item".
    out.push_back("You received " + (item ? item->row.name : std::string("an item")) + ".");
  }
  return out;
}

std::string dungeonRewardCardName(int64_t id) {
  const ItemData* item = ItemImport::byId(id);
  // The card falls back to the id, such as "Item 42", where the chat line stays general.
  return item ? item->row.name : "Item " + std::to_string(id);
}

// Collects the facts that matter for the item's kind and joins them with " - ". A two-handed bow
// with damage 30 gives "Atk 30 - 2H - Bow". An unknown item, or one with nothing to tell, gives
// none, and the card then has no second line.
std::optional<std::string> dungeonRewardItemSubtitle(const ItemData* item) {
  if (!item) return std::nullopt;
  const auto& r = item->row;
  std::vector<std::string> parts;
  switch (r.kind) {
    case ItemKind::weapon:
      parts.push_back("Atk " + std::to_string(r.damage));
      // Either the item or its row may mark it as two-handed; one of them is enough.
      if (item->twoHanded || r.twoHanded) parts.push_back("2H");
      if (r.usesAmmo) parts.push_back("Bow");
      break;
    case ItemKind::healing: parts = potionRestoreLabels(*item); break;
    case ItemKind::ammo: parts.push_back("Atk " + std::to_string(r.damage)); break;
    case ItemKind::helmet:
    case ItemKind::armor:
    case ItemKind::trousers:
    case ItemKind::boots:
      if (r.armor > 0) parts.push_back("Armor " + std::to_string(r.armor));
      break;
    case ItemKind::necklace:
      if (r.armor > 0) parts.push_back("Armor " + std::to_string(r.armor));
      if (r.maxDeathLevelsLost == 1)
        parts.push_back("Max death loss 1 level");
      else if (r.maxDeathLevelsLost > 1)
        parts.push_back("Max death loss " + std::to_string(r.maxDeathLevelsLost) + " levels");
      break;
    case ItemKind::ring: {
      if (r.damageBonus > 0) parts.push_back("+" + std::to_string(r.damageBonus) + " dmg");
      if (r.elementResistancePercent > 0)
        parts.push_back("+" + NecklaceRegen::formatPercent(r.elementResistancePercent) + "% all resist");
      if (r.speedBonus > 0) parts.push_back("+" + std::to_string(r.speedBonus) + " spd");
      // A multiplier of 1 changes nothing and is left out.
      if (r.expMultiplier > 1) parts.push_back(std::to_string(r.expMultiplier) + "x XP");
      break;
    }
    case ItemKind::rune: parts.push_back("Heavy missile - no mana"); break;
    default: break;
  }
  if (parts.empty()) return std::nullopt;
  std::string out = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) out += " - " + parts[i];
  return out;
}

// Sizes the dialog and its item cards from the screen width. At 400 the layout is compact with a
// dialog of 368 and cards of 320; at 520 it is 488 and 200; from 552 on the dialog stays at 520.
// The lower bound of zero keeps very narrow screens from giving negative widths.
DungeonCompletionCardLayout dungeonCompletionCardLayout(double w) {
  DungeonCompletionCardLayout l;
  l.compact = w < 520;
  l.dialogWidth = std::max(0.0, std::min(l.compact ? w - 32 : 520.0, w - 32));
  l.cardWidth = l.compact ? std::max(0.0, w - 80) : 200;
  return l;
}

namespace {
// Runs parallel to DungeonCompletionDialogs::open: the last waiter belongs to the last dialog.
// Both lists grow and shrink at the back, and code that adds or removes in one must do the same in
// the other, or a claim would complete the wrong caller's future.
std::vector<std::shared_ptr<engine::Completer<void>>>& dungeonCompletionWaiters() {
  static std::vector<std::shared_ptr<engine::Completer<void>>> w;
  return w;
}
}  // namespace

// Closes the newest dialog and releases whoever waits for it. Calling it with no dialog open does
// nothing.
void DungeonCompletionDialogs::claimTop() {
  if (open.empty()) return;
  open.pop_back();
  auto& waiters = dungeonCompletionWaiters();
  // Stays null when there is no waiter, in which case the dialog closes without completing
  // anything.
  std::shared_ptr<engine::Completer<void>> done;
  if (!waiters.empty()) {
    done = waiters.back();
    waiters.pop_back();
  }
  notifyListeners();
  // Completing comes last, when the dialog is off the list and the listeners know. A caller that
  // resumes here and shows another reward then finds both lists in step.
  if (done) done->complete();
}

DungeonCompletionDialogs& dungeonCompletionDialogs() {
  static const WorldStateSlot<DungeonCompletionDialogs> slot;
  return slot.get();
}

engine::Future<void> showDungeonCompletionReward(const DungeonCompletionReward& r) {
  // The chat lines are written at once and do not wait for the claim.
  for (const auto& line : dungeonCompletionChatLines(r)) hudChatAddSystemLine(line);
  auto done = std::make_shared<engine::Completer<void>>();
  // The waiter is stored before the listeners hear of the dialog, so a claim made from then on
  // finds its future.
  dungeonCompletionWaiters().push_back(done);
  auto& d = dungeonCompletionDialogs();
  d.open.push_back(r);
  d.notifyListeners();
  // Completes when claimTop removes this dialog. With several open, the one shown last is released
  // first.
  return done->future();
}

// ---------------------------------------------------------------- the overlays

V upgradeSuccessOverlay() {
  auto onKey = [](const engine::KeyEvent& e) {
    // True is returned only when a card was dismissed. Releases, other keys and an empty queue
    // give false, so Enter is not claimed while no card is up.
    if (e.phase != engine::KeyPhase::Down || !upgradeSuccessState().pending() || !celebrationIsEnter(e)) return false;
    upgradeSuccessState().dismiss();
    return true;
  };
  return celebrationKeys(onKey, listenableBuilder(&upgradeSuccessState(), [](BuildContext&) -> V {
    auto& s = upgradeSuccessState();
    const auto* c = s.pending();
    if (!c) return emptyBox();
    std::vector<V> rows{overlayText("SUCCESS!", 34, 800, kOverlayGold), sizedBox(0, 6), overlayText(c->title, 20, 700),
                        sizedBox(0, 4), overlayText(c->message, 15, 500), sizedBox(0, 14)};
    BoxDecoration frame;
    frame.color = Color(0xFF1A140F);
    frame.border = {kOverlayGold, 1};
    frame.borderRadius = 6;
    ItemIconOptions io;
    rows.push_back(keyed("upgrade-item-icon", decoratedBox(frame, padding(EdgeInsets::all(6),
                                                                         sizedBox(56, 56, ItemSprites::icon(c->itemArt, io))))));
    if (auto l = c->levelLine()) {
      rows.push_back(sizedBox(0, 10));
      rows.push_back(keyed("upgrade-level-line", overlayText(*l, 18, 700, kOverlayGold, false)));
    }
    if (auto l = c->statLine()) {
      rows.push_back(sizedBox(0, 6));
      rows.push_back(keyed("upgrade-stat-line", overlayText(*l, 15, 600, Color(0xFFEDE3D0), false)));
      // The gain is nested under the stat line, since a difference alone would not say which stat
      // it belongs to.
      if (auto d = c->deltaLine()) rows.push_back(keyed("upgrade-delta-line", overlayText(*d, 14, 700, Color(0xFF7DCEA0), false)));
    }
    if (auto w = upgradeSuccessWaitingLine(s.size())) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(keyed("upgrade-waiting", overlayText(*w, 13, 500, kOverlayMuted)));
    }
    rows.push_back(sizedBox(0, 16));
    // The button says "Next" while more cards wait behind this one; both labels do the same thing.
    rows.push_back(overlayButton(s.size() > 1 ? "Next" : "Continue", [] { upgradeSuccessState().dismiss(); },
                                 "upgrade-success-button"));
    // One key for the whole run of shown cards: the next one does not pop in again.
    return keyed("upgrade-success-overlay",
                 overlayScrim(overlayPopupScroll(celebrationPopIn("upgrade-pop", overlayCard(rows, "upgrade-success-card")), 480)));
  }));
}

namespace {

// Spell notices give way while the game boots, while a class card is set and while a fight holds
// cards back. They stay pending and are shown when the last of these ends.
bool spellUnlockBlocked() {
  const ClassUnlockState& c = classUnlockState();
  return gameBootState().active() || c.shown().has_value() || c.heldForFight();
}

std::function<void()> spellUnlockAcknowledge(SaveStep screenSave) {
  return [screenSave] {
    // The state changes before the save starts, so the save runs with this notice already
    // acknowledged. The same order holds for closing all of them.
    spellUnlockState().dismiss();
    celebrationSave(screenSave);
  };
}

std::function<void()> spellUnlockAcknowledgeAll(SaveStep screenSave) {
  return [screenSave] {
    spellUnlockState().clear();
    celebrationSave(screenSave);
  };
}

}  // namespace

namespace {
// The running world's: two of its sources are that world's states.
struct SpellUnlockSources : MergedListenable {
  // All three are needed because spellUnlockBlocked reads the class and boot states. Listening to
  // the spells alone would leave a pending notice hidden after a fight or the boot had ended.
  SpellUnlockSources() : MergedListenable({&spellUnlockState(), &classUnlockState(), &gameBootState()}) {}
};
}  // namespace

V spellUnlockOverlay() {
  static const WorldStateSlot<SpellUnlockSources> sources;
  return listenableBuilder(&sources.get(), [](BuildContext& c) -> V {
    auto& s = spellUnlockState();
    if (s.pending.empty() || spellUnlockBlocked()) return emptyBox();
    const int64_t spell = s.pending.front();
    SpellUnlockFacts f;
    // Without a lookup function the default facts are used, and an empty name becomes one like
    // "Spell 12", so the notice can still be shown.
    if (spellUnlockFacts()) f = spellUnlockFacts()(spell);
    if (f.name.empty()) f.name = "Spell " + std::to_string(spell);
    BoxDecoration frame;
    frame.color = Color(0xFF1A140F);
    frame.border = {kOverlayGold, 1};
    frame.borderRadius = 6;
    V picture = f.icon ? image(*f.icon, 36, 36) : icon("sparkle", 32, kOverlayGold);
    std::vector<V> rows{overlayText("New Spell Unlocked!", 24, 800, kOverlayGold), sizedBox(0, 6),
                        overlayText("Level " + std::to_string(f.unlockLevel) + " reached", 14, 500, kOverlayMuted),
                        sizedBox(0, 12),
                        keyed("spell-unlock-icon", decoratedBox(frame, sizedBox(48, 48, center(picture)))),
                        sizedBox(0, 10), overlayText(f.name, 18, 700), sizedBox(0, 6),
                        keyed("spell-unlock-hint", overlayText(spellUnlockHint(f.hotkeyLabel), 13, 500, kOverlayMuted))};
    if (auto w = spellUnlockWaitingLine(s.pending.size())) {
      rows.push_back(sizedBox(0, 8));
      rows.push_back(keyed("spell-unlock-waiting", overlayText(*w, 13, 500, kOverlayMuted)));
    }
    rows.push_back(sizedBox(0, 16));
    // Taken from the context during build and copied into the handlers, which then need no context
    // when they run.
    auto screenSave = LeaveGameScope::persistOf(c);
    // A single notice needs one button. With more, "Next" goes through them one at a time and
    // "Close All" drops the rest together.
    if (s.pending.size() == 1)
      rows.push_back(overlayButton("Continue", spellUnlockAcknowledge(screenSave), "spell-unlock-continue"));
    else
      rows.push_back(celebrationButtons(
          {overlayButton("Next", spellUnlockAcknowledge(screenSave), "spell-unlock-next"),
           overlayButton("Close All", spellUnlockAcknowledgeAll(screenSave), "spell-unlock-close-all")}));
    // Any key, or a tap anywhere but on a button, closes every notice.
    return keyed("spell-unlock-overlay",
                 dismissOnAnyInput(spellUnlockAcknowledgeAll(screenSave),
                                   stack({positionedFill(coloredBox(Color(0xCC050403))),
                                          positionedFill(overlayPopupScroll(overlayCard(rows, "spell-unlock-card"), 420))},
                                         {Alignment::topLeft(), StackFit::expand})));
  });
}

V classUnlockOverlay() {
  return listenableBuilder(&classUnlockState(), [](BuildContext& ctx) -> V {
    const auto& c = classUnlockState().shown();
    // A class may be set and yet not be on screen. The card then draws nothing, and the class
    // remains stored until it is dismissed.
    if (!c || !classUnlockState().onScreen()) return emptyBox();
    std::vector<V> rows{overlayText("Congratulations!", 26, 800, kOverlayGold), sizedBox(0, 8),
                        keyed("class-unlock-level", overlayText("You reached level " + std::to_string(classUnlockState().level()) + ".", 15, 500)), sizedBox(0, 4),
                        overlayText("Your path is clear — you have become a", 15, 500, kOverlayMuted), sizedBox(0, 8),
                        keyed("class-unlock-name", overlayText(hunterClassDisplayName(*c), 24, 800, kOverlayGold)),
                        sizedBox(0, 18), overlayButton("Continue", [save = LeaveGameScope::persistOf(ctx)] {
                          // As with the spells, the card is dismissed first and the save follows.
                          classUnlockState().dismiss();
                          celebrationSave(save);
                        }, "class-unlock-continue")};
    return keyed("class-unlock-overlay", overlayScrim(overlayPopupScroll(overlayCard(rows, "class-unlock-card"), 420)));
  });
}

V rebirthRewardOverlay() {
  auto onKey = [](const engine::KeyEvent& e) {
    if (e.phase != engine::KeyPhase::Down || !rebirthRewardState().pending() || !celebrationIsEnter(e)) return false;
    // Enter does the same as the Continue button: it drops the front reward, and the notification
    // brings up the next.
    rebirthRewardState().dismiss();
    return true;
  };
  // Rises with every build that draws a card and becomes part of the pop-in key. Two rewards of
  // 100 in a row would have the same key if the amount were used, and the second would not pop in.
  static int64_t shownCards = 0;
  return celebrationKeys(onKey, listenableBuilder(&rebirthRewardState(), [](BuildContext&) -> V {
    auto n = rebirthRewardState().pending();
    if (!n) return emptyBox();
    ++shownCards;
    // The texts are made from the front amount alone, so 300 gives "+300 Vyre Coins" above the
    // line about 3 rebirths.
    std::vector<V> rows{overlayText("Rebirth reward", 26, 800, kOverlayGold), sizedBox(0, 12),
                        icon("coin", 72, kOverlayGold), sizedBox(0, 12),
                        keyed("rebirth-reward-amount", overlayText("+" + std::to_string(*n) + " Vyre Coins", 24, 800, Color(0xFFEDE3D0), false)),
                        sizedBox(0, 6),
                        keyed("rebirth-reward-detail", overlayText(rebirthRewardDetailLine(*n), 13, 500, kOverlayMuted)),
                        sizedBox(0, 18),
                        overlayButton("Continue", [] { rebirthRewardState().dismiss(); }, "rebirth-reward-continue")};
    // Each shown amount pops in anew.
    return keyed("rebirth-reward-overlay",
                 overlayScrim(stack({positionedFill(celebrationConfetti()),
                                     positionedFill(overlayPopupScroll(
                                         celebrationPopIn("rebirth-pop-" + std::to_string(shownCards),
                                                          celebrationCardRaster(overlayCard(rows, "rebirth-reward-panel"))),
                                         440))},
                                    {Alignment::topLeft(), StackFit::expand})));
  }));
}

V dungeonCompletionOverlay() {
  // Enter claims the topmost card, as it closes the other celebration cards.
  auto onKey = [](const engine::KeyEvent& e) {
    if (e.phase != engine::KeyPhase::Down || dungeonCompletionDialogs().open.empty() || !celebrationIsEnter(e))
      return false;
    dungeonCompletionDialogs().claimTop();
    return true;
  };
  return celebrationKeys(
      onKey, listenableBuilder(&dungeonCompletionDialogs(), [](BuildContext&) -> V {
        auto& d = dungeonCompletionDialogs();
        if (d.open.empty()) return emptyBox();
        return layoutBuilder([](BuildContext&, const Constraints& k) -> V {
          // Fetched again because this inner builder runs at layout, after the outer one has
          // returned.
          auto& dialogs = dungeonCompletionDialogs();
          const Size screen = k.biggest();
          const auto l = dungeonCompletionCardLayout(screen.width);
          std::vector<V> layers;
          // Layers follow the order of the list, so the last dialog is drawn on top, and that is
          // the one claimTop takes.
          for (size_t i = 0; i < dialogs.open.size(); ++i) {
            const auto& r = dialogs.open[i];
            std::vector<V> rows{icon("trophy", 40, kOverlayGold),
                                sizedBox(0, 8),
                                overlayText("Dungeon Complete!", 26, 800, kOverlayGold),
                                sizedBox(0, 6),
                                overlayText("You cleared " + r.dungeonName + ".", 15, 500),
                                sizedBox(0, 12)};
            BoxDecoration badge;
            badge.color = Color(0xFF1A140F);
            badge.border = {kOverlayGold, 1};
            badge.borderRadius = 8;
            rows.push_back(keyed(
                "dungeon-bonus-badge",
                decoratedBox(badge, padding(EdgeInsets::symmetric(12, 6),
                                            overlayText("Bonus experience: +" + std::to_string(r.gainedExperience), 14,
                                                        700, Color(0xFFEDE3D0), false)))));
            // A reward without items shows just the experience badge and the Claim button, with no
            // empty heading.
            if (!r.itemClassIds.empty()) {
              rows.push_back(sizedBox(0, 14));
              rows.push_back(overlayText("Your reward", 16, 700, kOverlayGold));
              rows.push_back(sizedBox(0, 8));
              std::vector<V> cards;
              for (int64_t id : r.itemClassIds) {
                std::vector<V> cardRows{
                    sizedBox(72, 72, center(sizedBox(56, 56, ItemSprites::icon(id)))),
                    keyed("dungeon-reward-name-" + std::to_string(id),
                          overlayText(dungeonRewardCardName(id), 13, 600, Color(0xFFEDE3D0), false))};
                // byId may give null for an unknown id; the subtitle function accepts that and
                // returns none.
                if (auto sub = dungeonRewardItemSubtitle(ItemImport::byId(id)))
                  cardRows.push_back(keyed("dungeon-reward-subtitle-" + std::to_string(id),
                                           overlayText(*sub, 11, 500, kOverlayMuted, false)));
                cards.push_back(sizedBox(
                    l.cardWidth, NAN,
                    column(cardRows, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})));
              }
              WrapOptions wo;
              wo.spacing = 12;
              wo.runSpacing = 10;
              wo.alignment = WrapAlignment::center;
              rows.push_back(wrap(cards, wo));
            }
            rows.push_back(sizedBox(0, 18));
            ButtonOptions bo;
            bo.label = L10n::render("Claim");
            bo.color = kOverlayGold;
            // Claims the last entry of the list and not entry i. The topmost layer fills the
            // screen above the others, so its button is the one in view.
            bo.onPressed = GameSfx::withClick([] { dungeonCompletionDialogs().claimTop(); });
            rows.push_back(keyed("dungeon-claim", button(bo)));
            // Centred and at most the screen less 48 tall; a taller card scrolls
            // inside that box rather than running off the screen.
            ScrollOptions so;
            so.shrinkWrap = true;
            // The scroll view clips the card's own glow, so the glow goes outside it.
            BoxDecoration halo;
            halo.borderRadius = 14;
            halo.shadows = {BoxShadow{Color(0x66D4A84B), {0, 0}, 24, 1}};
            // The width is fixed by equal minimum and maximum, while the height may shrink to the
            // content. On a screen 700 tall the card gets at most 652 before it scrolls.
            auto card = keyed(
                "dungeon-complete-dialog",
                celebrationCardRaster(decoratedBox(
                    halo,
                    constrainedBox(Constraints{l.dialogWidth, l.dialogWidth, 0, std::max(0.0, screen.height - 48)},
                                   scrollView(overlayCard(rows, "dungeon-complete-card"), nullptr, so)))));
            // Each dialog fades in and grows from 0.96 over 180 ms.
            auto shown = make<TweenAnimationBuilder>(
                1.0, engine::milliseconds(180),
                [card](BuildContext&, double t) {
                  // Halfway, at 0.5, the dialog is half opaque at scale 0.98. The clamp keeps the
                  // opacity in its valid range whatever value the curve delivers.
                  return opacity(std::clamp(t, 0.0, 1.0), scale(0.96 + 0.04 * t, card));
                },
                curves::easeOutCubic);
            shown->initial = 0.0;
            // The key uses the position in the list, so dialogs below keep theirs when one is
            // added or claimed on top and need not play their entrance again.
            layers.push_back(positionedFill(
                overlayScrim(celebrationConfettiLayer(center(keyed("dungeon-dialog-" + std::to_string(i), shown))),
                             0.54, "Dungeon complete")));
          }
          return keyed("dungeon-complete-overlay", stack(layers, {Alignment::topLeft(), StackFit::expand}));
        });
      }));
}

}  // namespace vorthune
