/*
 * Turns a quest reward event into a card shown over the game, and puts quest rewards into short
 * translated text. One shared state holds at most one waiting reward; show and dismiss change it
 * and notify, and the overlay listens to that state and redraws from it. With no reward the
 * overlay is an empty box. The Continue button and the Enter keys both end in
 * questCompleteContinue, which clears the reward before it starts a save.
 */
#include "components/ui/quest/quest_complete.h"

#include "audio/game_sfx.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/celebration_confetti.h"
#include "components/ui/leave_game_scope.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/item_icons.h"
#include "components/catalogs/item_import.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/keys.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {

using namespace engine::ui;

QuestCompleteReward QuestCompleteReward::fromEvent(const QuestRewardEvent& e, std::string giverName) {
  QuestCompleteReward r;
  // find gives null for an id the catalogue lacks, so the pointer is tested before the title is
  // read; an empty title falls back to the id as well.
  const QuestBalanceEntry* q = QuestCatalog::byId().find(e.questId);
  r.questTitle = q && !q->title.empty() ? q->title : e.questId;
  r.giverName = std::move(giverName);
  // Copied without a check; the overlay leaves the XP strip out when this is zero or less.
  r.experience = e.gainedExperience;
  // Gold has to be pushed before the item loop to stay the first row. A gain of 250 becomes {2151,
  // 250}; a gain of 0 adds no row.
  if (e.gainedGold > 0) r.items.push_back({kGoldCoinClassId, e.gainedGold});
  // Both the class id and the count must be at least 1, so {0, 3} and {7, 0} are skipped.
  for (const ShopPurchaseLine& line : e.items)
    if (line.itemClassId >= 1 && line.count >= 1) r.items.push_back({line.itemClassId, line.count});
  return r;
}

// The slot is built once, on the first call, while get() is asked again on each call.
QuestCompleteState& questCompleteState() {
  static const WorldStateSlot<QuestCompleteState> slot;
  return slot.get();
}

// The reward is stored before listeners are told, because their rebuild reads it back through
// reward(). Equal rewards are not filtered out: showing the same one twice notifies twice.
void QuestCompleteState::show(QuestCompleteReward reward) {
  _reward = std::move(reward);
  notifyListeners();
}

void QuestCompleteState::dismiss() {
  // Lets Continue run twice, say by a click and then Enter, without a second notification.
  if (!_reward) return;
  _reward.reset();
  notifyListeners();
}

// Collects the parts in a fixed order (experience, gold, stacks, random weapon, tier items, tier
// uniques, named items) and joins them at the end. Each part is translated on its own, with its
// numbers filled in through placeholders, so a translation can move the number within its part.
std::string zezavuQuestRewardLabel(const QuestBalanceEntry& q) {
  std::vector<std::string> parts;
  if (q.rewardExperience > 0) parts.push_back(L10n::trf("{xp} XP", {{"xp", std::to_string(q.rewardExperience)}}));
  if (q.rewardGold > 0) parts.push_back(L10n::trf("{gold} gold", {{"gold", std::to_string(q.rewardGold)}}));
  // A stack shows its count even when it is 1 ("1 Health Potion"), unlike questRewardItemLabel,
  // which drops it.
  for (const QuestRewardStack& s : q.rewardStacks)
    parts.push_back(L10n::trf("{count} {item}", {{"count", std::to_string(s.count)},
                                                 {"item", L10n::render(ItemDisplay::nameForId(s.itemClassId))}}));
  // The general text gives way to the tier lines: with the flag set and item group 3 listed, the
  // result has "Random tier 3 item" and no "Random weapon".
  if (q.rewardRandomWeapon && q.rewardItemGroups.empty() && q.rewardItemUniqueGroups.empty())
    parts.push_back(L10n::render("Random weapon"));
  for (int64_t g : q.rewardItemGroups)
    parts.push_back(L10n::trf("Random tier {group} item", {{"group", std::to_string(g)}}));
  for (int64_t g : q.rewardItemUniqueGroups)
    parts.push_back(L10n::trf("Random tier {group} unique", {{"group", std::to_string(g)}}));
  // These ids carry no count, so an id listed twice is named twice.
  for (int64_t id : q.rewardItemIds) parts.push_back(L10n::render(ItemDisplay::nameForId(id)));
  std::string out;
  // The space goes in front of each part but the first, so "120 XP" and "50 gold" give "120 XP 50
  // gold" with no space at either end.
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

std::string questRewardItemLabel(int64_t itemClassId, int64_t count) {
  const std::string name = L10n::render(ItemDisplay::nameForId(itemClassId));
  // A count below 1 also gives the bare name, so "×0" never appears.
  return count > 1 ? name + " \u00D7" + std::to_string(count) : name;
}

namespace {

constexpr Color kBronze{0xFFB08850};

// One reward line: the icon in a dark frame, then the label in the width that is left. The 32 icon
// is centred in a 40 box, which leaves 4 on each side, and the clip radius of 6 matches the
// frame's.
V questRewardItemRow(const QuestCompleteItem& item) {
  BoxDecoration iconFrame;
  iconFrame.color = Color(0xFF120D0A);
  iconFrame.borderRadius = 6;
  BoxDecoration rowFrame;
  rowFrame.color = Color(0xFF17110D);
  rowFrame.border = {Color(0xFF3A2C20), 1};
  rowFrame.borderRadius = 8;
  ContainerOptions o;
  o.decoration = rowFrame;
  o.padding = EdgeInsets::symmetric(10, 8);
  TextStyle s;
  s.fontSize = 14;
  s.fontWeight = 500;
  s.color = Color(0xFFEDE3D0);
  return keyed("quest-complete-item-" + std::to_string(item.itemClassId),
               container(o, row({decoratedBox(iconFrame, clipRRect(6, sizedBox(40, 40, center(sizedBox(32, 32, ItemSprites::icon(item.itemClassId)))))),
                                 sizedBox(12, 0),
                                 expanded(make<GameUiText>(questRewardItemLabel(item.itemClassId, item.count), false, s))},
                                {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max})));
}

}  // namespace

namespace {

// Closed at once; the save follows on its own chain.
void questCompleteContinue(const std::function<engine::Future<void>()>& screenSave) {
  // Comes first so that the card is gone whatever the save does or however long it takes.
  questCompleteState().dismiss();
  // A set hook replaces the screen's own save, so at most one of the two runs; with neither,
  // Continue only closes the card.
  auto& hook = celebrationPersist();
  if (hook) hook();
  else if (screenSave) screenSave();
}

}  // namespace

V questCompleteOverlay() {
  return listenableBuilder(&questCompleteState(), [](BuildContext& ctx) -> V {
    // This reference into the state is used only while building. The handlers below don't capture
    // it, since the reward may be replaced or cleared before they run.
    const auto& r = questCompleteState().reward();
    if (!r) return emptyBox();
    std::vector<V> rows{overlayText("Congratulations!", 26, 800, kOverlayGold), sizedBox(0, 8),
                        keyed("quest-complete-title", overlayText(r->questTitle, 20, 600)), sizedBox(0, 6)};
    // The giver by name: the card once said one name for every giver.
    if (!r->giverName.empty())
      rows.push_back(keyed("quest-complete-giver",
                           make<GameUiText>(L10n::trf("{name} acknowledges your work.",
                                                      {{"name", L10n::render(r->giverName)}}),
                                            false, [] {
                                              TextStyle s;
                                              s.fontSize = 14;
                                              s.italic = true;
                                              s.color = kOverlayMuted;
                                              return s;
                                            }())));
    rows.push_back(overlayText("The contract is fulfilled.", 14, 500, kOverlayMuted));
    rows.push_back(sizedBox(0, 14));
    rows.push_back(overlayText("Rewards", 16, 700));
    rows.push_back(sizedBox(0, 10));
    const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
    std::vector<V> lines;
    // A reward without experience gets no strip, and the gap under the strip is added only when
    // items follow it.
    if (r->experience > 0) {
      BoxDecoration d;
      d.color = kOverlayGold.withOpacity(0.12);
      d.border = {kBronze, 1};
      d.borderRadius = 8;
      ContainerOptions o;
      o.decoration = d;
      o.padding = EdgeInsets::symmetric(12, 8);
      lines.push_back(keyed("quest-complete-xp",
                            container(o, overlayText("+" + std::to_string(r->experience) + " XP", 16, 700, kOverlayGold,
                                                     false))));
      if (!r->items.empty()) lines.push_back(sizedBox(0, 10));
    }
    for (const QuestCompleteItem& item : r->items) {
      lines.push_back(questRewardItemRow(item));
      // The last item gets this gap too, so the button sits 8 + 16 = 24 below the items, but 16
      // below a lone XP strip.
      lines.push_back(sizedBox(0, 8));
    }
    rows.push_back(column(lines, col));
    rows.push_back(sizedBox(0, 16));
    // Read during the build and copied into both handlers, so neither has to keep the build
    // context.
    auto save = LeaveGameScope::persistOf(ctx);
    rows.push_back(overlayButton("Continue", [save] { questCompleteContinue(save); }, "quest-complete-continue"));
    // Enter continues too, as on the other reward cards.
    auto onKey = [save](const engine::KeyEvent& e) {
      // Acts on the press and not the release, and only while a reward waits, so a key that
      // arrives after the card was closed does not start another save. True is returned only when
      // the card used the key.
      if (e.phase != engine::KeyPhase::Down || !questCompleteState().reward()) return false;
      if (e.keyval != keys::enter.keyval && e.keyval != keys::numpadEnter.keyval) return false;
      questCompleteContinue(save);
      return true;
    };
    // The card comes after the confetti in the stack, so it is painted over it.
    return keyed("quest-complete-overlay",
                 globalKeys(onKey, overlayScrim(stack({positionedFill(celebrationConfetti()),
                                     positionedFill(overlayPopupScroll(overlayCard(rows, "quest-complete-card"), 440))},
                                    {Alignment::topLeft(), StackFit::expand}))));
  });
}

}  // namespace vorthune
