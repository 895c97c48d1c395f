// The board's drawing: the frame, the tabs, the contract and activity cards.
#include <cmath>
#include <memory>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/creature_animation_preview.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/item_icons.h"
#include "components/ui/quest/quest_board_panel.h"
#include "imports/creature_balance.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/account_play_cooldown.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/chronicle.h"
#include "sim/items/gear_tiers.h"
#include "sim/story_activities.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// Colours are written alpha first, so 0xFF at the front means fully opaque. The translucent tints
// are made where they are used, with withOpacity on these same constants.
constexpr Color kBoardGold{0xFFD4A84B};
constexpr Color kBoardBronze{0xFFA8885C};
constexpr Color kBoardCard{0xFF181310};
constexpr Color kBoardDarkFill{0xFF2A211B};
constexpr Color kBoardChipFill{0xFF342A22};
constexpr Color kBoardDarkBorder{0xFF6B5340};
constexpr Color kBoardMuted{0xFF8A7A66};
constexpr Color kBoardLight{0xFFC4B49A};
constexpr Color kBoardTitle{0xFFEDE3D0};
constexpr Color kBoardMutedGold{0xFF9A7A3A};
constexpr Color kBoardStory{0xFFE5813F};

// Callers pass localize = false for text that already went through L10n::render or needs no
// translation, such as "XP"; raw English labels keep the default. Setting maxLines also turns on
// the ellipsis; without it the text wraps to as many lines as it needs.
V boardText(const std::string& s, double size, Color c, int weight = 500, bool localize = true,
            std::optional<int> maxLines = std::nullopt, bool italic = false) {
  TextStyle st;
  st.fontSize = size;
  st.fontWeight = weight;
  st.color = c;
  if (italic) st.italic = true;
  auto t = std::make_shared<GameUiText>(s, localize, st);
  if (maxLines) {
    t->maxLines = maxLines;
    t->overflow = TextOverflow::ellipsis;
  }
  return t;
}

V boardBox(Color fill, Color border, double borderWidth, double radius, EdgeInsets pad, V child) {
  BoxDecoration d;
  d.color = fill;
  d.border = {border, borderWidth};
  d.borderRadius = radius;
  ContainerOptions o;
  o.decoration = d;
  o.padding = pad;
  return container(o, std::move(child));
}

// The board's two button styles: the accent (gold, or dim) and the muted.
V accentButton(const std::string& label, std::function<void()> onPressed, bool dim, const std::string& key) {
  // Dim and dead are separate states: a dim button looks dead but still takes taps if it has a
  // callback, which the locked Accept in contractAction relies on.
  const bool live = bool(onPressed) && !dim;
  // NAN leaves the width to the parent, so the button stretches with its column; only the height
  // of 40 is fixed.
  V face = sizedBox(NAN, 40, boardBox(live ? kBoardGold.withOpacity(0.22) : kBoardDarkFill,
                                      live ? kBoardBronze : kBoardDarkBorder, 1, 4, EdgeInsets::symmetric(12, 0),
                                      center(boardText(label, 13, live ? kBoardGold : kBoardMuted, 700))));
  if (!onPressed) return keyed(key, face);
  return keyed(key, onTap(face, GameSfx::withClick(std::move(onPressed))));
}

// A null callback greys the label and leaves out the tap handler. Completed contracts use it this
// way to show their state as a button that does nothing.
V mutedButton(const std::string& label, std::function<void()> onPressed, const std::string& key) {
  V face = sizedBox(NAN, 36, boardBox(kBoardDarkFill, kBoardDarkBorder, 1, 4, EdgeInsets::symmetric(12, 0),
                                      center(boardText(label, 13, onPressed ? kBoardLight : kBoardMuted, 600))));
  if (!onPressed) return keyed(key, face);
  return keyed(key, onTap(face, GameSfx::withClick(std::move(onPressed))));
}

V statusChip(ZezavuContractStatus s) {
  return boardBox(kBoardDarkFill, kBoardDarkBorder, 1, 8, EdgeInsets::symmetric(6, 1),
                  boardText(contractStatusLabel(s), 9, s == ZezavuContractStatus::ready ? kBoardGold : kBoardLight, 700));
}

// One set per card. paneBody fills in all three whatever the contract's status, and contractAction
// picks the one that fits.
struct ContractActions {
  std::function<void()> accept, turnIn, cancel;
};

// The status decides first; canAccept matters only for an available contract. A hunting contract
// therefore offers its cancel action even if the quest's lock conditions would now refuse it.
V contractAction(const QuestBoardContract& c, const ContractActions& a, const std::string& key) {
  const std::string label = c.actionLabel();
  switch (c.status) {
    case ZezavuContractStatus::completed: return mutedButton(label, nullptr, key);
    case ZezavuContractStatus::ready: return accentButton(label, a.turnIn, false, key);
    case ZezavuContractStatus::hunting: return mutedButton(label, a.cancel, key);
    // Leaves the switch because an available contract still splits into open and locked below. A
    // status added to the enum without a case here would end up there too and be drawn as an
    // Accept.
    case ZezavuContractStatus::available: break;
  }
  if (c.canAccept) return accentButton(label, a.accept, false, key);
  // The dim Accept says why under it (a hover is not enough to find it),
  // and a tap puts the same reason on the board's status line.
  const std::string why = c.lockTooltip();
  // The tooltip takes the reason already rendered while boardText gets it raw with localize on, so
  // each is translated once. The reason's key is the button's key plus "-reason", so it stays
  // distinct on every card.
  return column({tooltip(L10n::render(why), accentButton(label, a.accept, true, key)), sizedBox(0, 4),
                 keyed(key + "-reason", boardText(why, 11, kBoardMutedGold, 600, true, 2))},
                {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
}

// Returns null when no single picture stands for the objective: a kill quest with no target or
// several, a collect quest without items, or another kind of objective. contractCard then drops
// the slot and its gap.
V portrait(const QuestBalanceEntry& q) {
  V inner;
  if (q.objective == QuestObjective::kill && q.targetClassNames.size() == 1) {
    inner = keyed("portrait-" + q.targetClassNames.front(),
                  fittedBox(make<CreatureAnimationPreview>(q.targetClassNames.front(), 2.75)));
  } else if (q.objective == QuestObjective::collect) {
    std::optional<int64_t> item = q.collectItemId;
    // collectItemId wins; the list is a fallback, and just its first entry is drawn. A quest
    // collecting 3 herbs and 2 pelts through the list shows the herb.
    if (!item && !q.collectItems.empty()) item = q.collectItems.front().itemClassId;
    if (item) inner = sizedBox(36, 36, ItemSprites::icon(*item));
  }
  if (!inner) return nullptr;
  return sizedBox(52, 52, boardBox(kBoardDarkFill, kBoardDarkBorder, 1, 4, EdgeInsets::all(2), center(inner)));
}

// Layers are painted in order: the icon, then the random mark, then the number. The mark and the
// number sit at almost the same offsets and would overlap; no caller here asks for both.
V rewardChip(V iconView, std::optional<int64_t> badge, bool random, const std::string& label) {
  std::vector<V> layers{positionedFill(center(sizedBox(24, 24, std::move(iconView))))};
  if (random) layers.push_back(positioned({NAN, NAN, 2, 2, NAN, NAN}, icon("sync", 10, kBoardMutedGold)));
  if (badge) {
    TextStyle digits;
    digits.fontSize = 9;
    digits.fontWeight = 800;
    digits.color = kBoardMutedGold;
    layers.push_back(positioned({NAN, NAN, 3, 1, NAN, NAN}, make<OutlinedNumberText>(std::to_string(*badge), digits)));
  }
  V box = sizedBox(34, 34, boardBox(kBoardDarkFill, kBoardDarkBorder, 1, 4, EdgeInsets::all(0),
                                    clipRRect(4, stack(layers, {Alignment::topLeft(), StackFit::expand}))));
  // The box clips its layers to the rounded corners. An empty label gives the bare box, as there
  // would be nothing for the tooltip to say.
  return label.empty() ? box : tooltip(L10n::render(label), box);
}

// An item the board can draw: one without a picture shows no chip.
bool rewardHasIcon(int64_t classId) {
  // Null and empty bytes count alike as no picture in memory; the asset path is then the second
  // chance. Either source is enough.
  const ImageBytes bytes = ItemSprites::bytesFor(classId);
  return (bytes && !bytes->empty()) || ItemSprites::assetPathFor(classId).has_value();
}

// Chips come in a fixed order: stacks, single items, random groups, random weapon, gold,
// experience. The result is null rather than an empty wrap when nothing can be drawn, so the
// caller can skip the gap as well.
V rewardPreview(const QuestBalanceEntry& q) {
  std::vector<V> chips;
  // A badge appears from a count of 2 up: a stack of 3 shows "3", a stack of 1 shows the bare
  // icon.
  for (const QuestRewardStack& s : q.rewardStacks)
    if (rewardHasIcon(s.itemClassId))
      chips.push_back(rewardChip(ItemSprites::icon(s.itemClassId),
                                 s.count >= 2 ? std::optional<int64_t>(s.count) : std::nullopt, false,
                                 ItemDisplay::nameForId(s.itemClassId)));
  for (int64_t id : q.rewardItemIds)
    if (rewardHasIcon(id))
      chips.push_back(rewardChip(ItemSprites::icon(id), std::nullopt, false, ItemDisplay::nameForId(id)));
  // A random group shows the first item its pool could give, faded.
  auto randomGroup = [&chips](int64_t group, bool unique) {
    // The pool is worked out on each build from the imported items of the group; the unique flag
    // and the id test are handed along so the pool function can tell unique items from the others.
    const std::vector<int64_t> pool = items::item_groups::itemIdsInGroupPool(
        group, [](int64_t g) { return ItemImport::idsInGroup(g); }, unique,
        [](int64_t id) { return ItemSprites::isUniqueClassId(id); });
    // Just the first item is tried. An empty pool, or a first item without a picture, adds no chip
    // for the group.
    if (pool.empty() || !rewardHasIcon(pool.front())) return;
    chips.push_back(rewardChip(opacity(0.72, ItemSprites::icon(pool.front())), std::nullopt, true,
                               "Random tier " + std::to_string(group) + (unique ? " unique" : " item")));
  };
  for (int64_t g : q.rewardItemGroups) randomGroup(g, false);
  for (int64_t g : q.rewardItemUniqueGroups) randomGroup(g, true);
  // The generic sword stands in only when no group is listed. The test looks at the quest's lists
  // and not at the chips made, so a listed group that drew nothing still suppresses it.
  if (q.rewardRandomWeapon && q.rewardItemGroups.empty() && q.rewardItemUniqueGroups.empty())
    chips.push_back(rewardChip(icon("sword", 18, kBoardMuted), std::nullopt, true, "Random weapon"));
  // Gold borrows the icon of item class 2151 and disappears from the preview if that has no
  // picture. Unlike a stack, its badge shows for an amount of 1 too.
  if (q.rewardGold > 0 && rewardHasIcon(2151))
    chips.push_back(rewardChip(ItemSprites::icon(2151), q.rewardGold, false, std::to_string(q.rewardGold) + " gold"));
  // Experience is drawn as text, so this chip depends on no picture and appears for every positive
  // amount.
  if (q.rewardExperience > 0)
    chips.push_back(rewardChip(center(boardText("XP", 11, kBoardMutedGold, 800, false)), std::nullopt, false,
                               std::to_string(q.rewardExperience) + " XP"));
  if (chips.empty()) return nullptr;
  return wrap(chips, {6, 6, WrapAlignment::start});
}

// c.quest is dereferenced without a check, so the contract must come with its quest entry. The
// card reads texts and progress from the contract, and title, description and rewards from the
// entry.
V contractCard(const QuestBoardContract& c, bool narrow, const ContractActions& actions) {
  const QuestBalanceEntry& q = *c.quest;
  const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
  std::vector<V> tags{statusChip(c.status)};
  for (const std::string& t : c.tags) {
    tags.push_back(sizedBox(6, 0));
    // The comparison is with the untranslated tag; boardText translates it afterwards. Tags must
    // therefore reach the card in English for the story colour to apply.
    tags.push_back(boardText(t, 9, t == "Story" ? kBoardStory : kBoardMuted, 700));
  }
  std::vector<V> head{row(tags, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                      sizedBox(0, 4), boardText(q.title, 15, kBoardTitle, 700)};
  if (!q.description.empty()) head.push_back(boardText(q.description, 12, kBoardLight, 400, true, 12));
  std::vector<V> headRow;
  // Without a portrait the text column takes the full width, since the spacer is added together
  // with the picture.
  if (V p = portrait(q)) {
    headRow.push_back(p);
    headRow.push_back(sizedBox(10, 0));
  }
  headRow.push_back(expanded(column(head, col)));
  std::vector<V> content{row(headRow, {MainAxisAlignment::start, CrossAxisAlignment::start})};
  const bool under = c.status == ZezavuContractStatus::hunting || c.status == ZezavuContractStatus::ready;
  // Kill and collect quests show their goal and bar even before they are accepted. Other
  // objectives, such as speaking with someone, show them only once the contract is taken.
  if (under || q.objective == QuestObjective::kill || q.objective == QuestObjective::collect) {
    content.push_back(sizedBox(0, 8));
    content.push_back(keyed("contract-objective-" + q.id, boardText(c.objectiveLabel, 12, kBoardLight, 600)));
    content.push_back(sizedBox(0, 4));
    content.push_back(clipRRect(1.5, sizedBox(NAN, 3, progressBar(c.progress, 3, kBoardGold))));
    // Lore lines belong to the hunt in progress and go away once the contract is ready. They are
    // shown as they stand, without translation here.
    if (c.status == ZezavuContractStatus::hunting)
      for (const std::string& line : c.loreLines) content.push_back(boardText(line, 11, kBoardMutedGold, 500, false));
  }
  // The label gates the whole reward block: with an empty label the chips are not drawn either,
  // even if the quest has rewards. With a label but no drawable chip, the text stands alone.
  if (!c.rewardLabel.empty()) {
    content.push_back(sizedBox(0, 8));
    if (V pv = rewardPreview(q)) {
      content.push_back(pv);
      content.push_back(sizedBox(0, 4));
    }
    content.push_back(boardText(c.rewardLabel, 11, kBoardMutedGold, 600, false, 2));
  }
  V action = contractAction(c, actions, "contract-action-" + q.id);
  V body;
  // Narrow boards put the action under the text at full width; wide ones keep it in a column of
  // 116 at the right, so the buttons line up from card to card.
  if (narrow) {
    content.push_back(sizedBox(0, 10));
    content.push_back(action);
    body = column(content, col);
  } else {
    body = row({expanded(column(content, col)), sizedBox(12, 0), sizedBox(116, NAN, action)},
               {MainAxisAlignment::start, CrossAxisAlignment::start});
  }
  const bool ready = c.status == ZezavuContractStatus::ready, hunting = c.status == ZezavuContractStatus::hunting;
  // The tint ranks the cards: 0.18 gold for ready to hand in, 0.10 for under way, and the plain
  // dark fill for the rest.
  V card = (ready || hunting) ? boardBox(kBoardGold.withOpacity(ready ? 0.18 : 0.10), kBoardBronze, 1.5, 4,
                                         EdgeInsets::all(12), body)
                              : boardBox(kBoardCard, kBoardDarkBorder, 1, 4, EdgeInsets::all(12), body);
  // The story outline wraps the finished card instead of replacing its border, so a story contract
  // that is ready shows both the gold tint and the orange glow.
  if (c.isStory) {
    BoxDecoration d;
    d.border = {kBoardStory, 2};
    d.borderRadius = 6;
    d.shadows = {BoxShadow{kBoardStory.withOpacity(0.25), {0, 0}, 10, 0}};
    ContainerOptions o;
    o.decoration = d;
    o.padding = EdgeInsets::all(1);
    card = container(o, card);
  }
  return keyed("contract-" + q.id, card);
}

// The caller decides enabled. Unlike a locked Accept, a disabled activity gets no tap handler at
// all and onOpen is dropped, so the entry label and the cooldown line have to explain why.
V activityCard(const ZezavuStoryActivity& a, const std::optional<std::string>& entryLabel, bool enabled, bool narrow,
               std::function<void()> onOpen) {
  const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
  std::vector<V> text{boardText(a.title, 14, kBoardTitle, 700)};
  if (!a.description.empty()) text.push_back(boardText(a.description, 12, kBoardLight, 400));
  if (entryLabel) text.push_back(boardText(*entryLabel, 11, kBoardMutedGold, 600));
  V label = boardText(a.buttonLabel, 13, enabled ? kBoardGold : kBoardMuted, 700, true, 2);
  V face = sizedBox(NAN, 44, boardBox(enabled ? kBoardGold.withOpacity(0.22) : kBoardDarkFill,
                                      enabled ? kBoardBronze : kBoardDarkBorder, 1, 4, EdgeInsets::symmetric(10, 0),
                                      center(label)));
  V button = keyed("activity-open-" + a.id, enabled ? onTap(face, GameSfx::withClick(std::move(onOpen))) : face);
  V body = narrow ? column({column(text, col), sizedBox(0, 10), button}, col)
                  : row({expanded(column(text, col)), sizedBox(12, 0), sizedBox(220, NAN, button)},
                        {MainAxisAlignment::start, CrossAxisAlignment::center});
  return keyed("activity-" + a.id, boardBox(kBoardCard, kBoardDarkBorder, 1, 4, EdgeInsets::all(12), body));
}

// The story mark outranks the selection on the border only; the fill and the text still follow
// selected. A marked and selected tab therefore has an orange border around a gold tint.
V tabChip(const std::string& label, bool selected, bool storyMark, std::function<void()> onSelect,
          const std::string& key, const std::string& iconName = {}) {
  std::vector<V> parts;
  if (!iconName.empty()) {
    parts.push_back(icon(iconName, 14, storyMark ? kBoardStory : kBoardLight));
    parts.push_back(sizedBox(6, 0));
  }
  parts.push_back(boardText(label, 13, selected ? kBoardGold : kBoardLight, selected ? 700 : 500));
  V face = boardBox(selected ? kBoardGold.withOpacity(0.16) : kBoardChipFill,
                    storyMark ? kBoardStory : (selected ? kBoardGold : kBoardDarkBorder), storyMark ? 1.5 : 1, 14,
                    EdgeInsets::symmetric(12, 6),
                    row(parts, {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}));
  return keyed(key, onTap(face, GameSfx::withClick(std::move(onSelect))));
}

// onClose may be empty; the state reaches it through its own close(), which checks first.
class QuestBoardView : public StatefulView {
 public:
  explicit QuestBoardView(std::function<void()> c) : onClose(std::move(c)) {}
  std::function<void()> onClose;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Taps go through act() into the session, and build() reads the result back from the session and
// the overlay manager. The view keeps no copy of the quest state between builds.
class QuestBoardViewState : public ViewState<QuestBoardView> {
 public:
  void initState() override {
    // The session gets the close callback so that its own actions can close the board, by the same
    // path as the frame's button and the scrim.
    _session = std::make_unique<QuestBoardSession>(questOverlayStateManager(), [this] { close(); });
    // Equipment is watched beside the board's own notifier because held items count towards
    // collect objectives and activity entry items.
    _sources = std::make_unique<MergedListenable>(
        std::vector<Listenable*>{&equipmentStateManager().notifier, &questOverlayStateManager().notifier});
    _sub = Subscription(_sources.get(), [this] { rebuild(); });
    // The cooldown texts count down.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(1000), [this] { rebuild(); });
  }
  // The timer and the subscription both hold this, so they are cancelled here, before the state
  // goes away, and no later tick or notification can call into it.
  void dispose() override {
    _timer.cancel();
    _sub.cancel();
  }
  V build(BuildContext& c) override;

 private:
  // setState is reached only while the view is mounted, so a tick or notification that arrives
  // outside that time is ignored.
  void rebuild() {
    if (mounted()) setState();
  }
  void close() {
    if (view().onClose) view().onClose();
  }
  // Redraws after every action, because an action may change just the session, such as its pane or
  // message, without any watched notifier firing.
  void act(std::function<void(QuestBoardSession&)> f) {
    f(*_session);
    rebuild();
  }
  V paneBody(BoardPane pane, const QuestBoardPlayer* player, bool narrow);

  std::unique_ptr<QuestBoardSession> _session;
  // Declared before _sub, which is given a raw pointer to it: members are destroyed in reverse
  // order, so the subscription goes first.
  std::unique_ptr<MergedListenable> _sources;
  Subscription _sub;
  engine::Timer _timer;
};

// player is null when no character is bound, and empty flags or an empty log then stand in. It
// points into the current build's snapshot, so the tap callbacks made here must not capture it.
V QuestBoardViewState::paneBody(BoardPane pane, const QuestBoardPlayer* player, bool narrow) {
  QuestOverlayStateManager& board = questOverlayStateManager();
  const std::string giverId = board.giverId();
  const NpcCatalogEntry* giver = board.giver();
  const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
  std::vector<V> items;
  const auto gap = [&items](double h) { items.push_back(sizedBox(0, h)); };
  if (pane == BoardPane::activities) {
    // The sentence is rendered whole with the giver's name in it, hence localize = false. An
    // unknown giver without a fallback entry shows its id.
    items.push_back(boardText(L10n::render("Private hunts " + (giver ? giver->name : giverId) + " can send you on."),
                              12, kBoardLight, 400, false, std::nullopt, true));
    // Read once, so the countdown line and all the buttons of this build agree. The periodic
    // rebuild brings the next value.
    const double cooldown = _session->activityCooldownRemaining();
    if (cooldown > 0) {
      gap(6);
      items.push_back(keyed("board-activity-cooldown",
                            boardText(L10n::render("Next activity in " + AccountPlayCooldown::formatRemaining(cooldown) + "."),
                                      12, kBoardGold, 600, false)));
    }
    gap(10);
    items.push_back(boardText("Activities", 15, kBoardGold, 700));
    gap(8);
    static const StoryFlags kNoFlags;
    const auto activities =
        ZezavuStoryActivities::unlockedActivityTabEntries(player ? player->storyFlags : kNoFlags, giverId);
    const QuestBoardNames& names = QuestBoardNames::fromCatalogues();
    for (const ZezavuStoryActivity* a : activities) {
      // Both conditions must hold. With 45 seconds left every activity is disabled whatever the
      // player holds; at 0 it depends on the entry item alone.
      const bool enabled = cooldown <= 0 && activityHasEntryItem(*a, player);
      // The callback keeps the pointer a beyond this build, so the activity entries must outlive
      // the cards made from them.
      items.push_back(paintNearClip(activityCard(*a, activityEntryLabel(*a, player, names), enabled, narrow,
                                                 [this, a] { act([a](QuestBoardSession& s) { s.openActivity(*a); }); })));
      gap(8);
    }
    if (activities.empty()) items.push_back(center(boardText("No activities available.", 13, kBoardMuted)));
    return column(items, col);
  }
  items.push_back(boardText("Contracts for those who would become Hunters.", 12, kBoardLight, 400, true, std::nullopt, true));
  gap(10);
  items.push_back(boardText("Contracts", 15, kBoardGold, 700));
  gap(8);
  static const QuestLog kNoLog;
  // Both arms are const lvalues, so the reference binds without copying the log; the static empty
  // log stays valid for as long as anything reads it.
  const QuestLog& log = player ? player->questLog : kNoLog;
  // Worked out once for the giver; story.next goes into each contract below, so all cards judge
  // the story against the same next step.
  const QuestBoardStory story = questBoardStory(giverId, log);
  const QuestBoardNames& names = QuestBoardNames::fromCatalogues();
  const auto quests = questsForPane(pane, giverId, log);
  for (const QuestBalanceEntry* q : quests) {
    const QuestBoardContract contract = questBoardContract(*q, player, story.next, names);
    ContractActions a;
    // The id is copied into the callbacks, which run long after this loop and the player snapshot
    // are gone. The session gets the id and not the contract drawn here.
    const std::string id = q->id;
    a.accept = [this, id] { act([id](QuestBoardSession& s) { s.accept(id); }); };
    a.turnIn = [this, id] { act([id](QuestBoardSession& s) { s.turnIn(id); }); };
    a.cancel = [this, id] { act([id](QuestBoardSession& s) { s.cancel(id); }); };
    // The list scrolls: only the cards near the view are painted.
    items.push_back(paintNearClip(contractCard(contract, narrow, a)));
    gap(8);
  }
  // The activities pane has already returned above, so only tasks and quests reach this text.
  if (quests.empty())
    items.push_back(center(boardText(pane == BoardPane::tasks ? "No tasks posted." : "No quests posted.", 13, kBoardMuted)));
  return column(items, col);
}

// Everything is built inside the layout builder because the frame's size and the cards'
// arrangement depend on the space available.
V QuestBoardViewState::build(BuildContext&) {
  return layoutBuilder([this](BuildContext&, const Constraints& cons) -> V {
    // An unbounded side has no usable size, so it falls back to 1280 by 720. The narrow layout
    // starts strictly below 720: a width of 719 is narrow, 720 is wide.
    const double w = std::isfinite(cons.maxWidth) ? cons.maxWidth : 1280;
    const double h = std::isfinite(cons.maxHeight) ? cons.maxHeight : 720;
    const bool narrow = w < 720;
    QuestOverlayStateManager& board = questOverlayStateManager();
    // One snapshot serves the tabs, the hint and the list, so they agree within a build. The
    // optional must stay in scope while p points into it.
    const std::optional<QuestBoardPlayer> player = _session->player();
    const QuestBoardPlayer* p = player ? &*player : nullptr;
    static const QuestLog kNoLog;
    const QuestBoardStory story = questBoardStory(board.giverId(), p ? p->questLog : kNoLog);
    const BoardPane pane = _session->pane();

    // The helper captures locals by reference and is used only during this build. The tap callback
    // inside it lives longer and so takes just this and which, by value.
    const auto paneChip = [&](BoardPane which, const std::string& label, const std::string& key, bool mark) {
      return tabChip(label, pane == which, mark,
                     [this, which] { act([which](QuestBoardSession& s) { s.select(which); }); }, key,
                     mark ? "book" : "");
    };
    // Only Quests can carry the story mark, when story.needsBoard is set. Chronicle is never drawn
    // as selected: it is not a pane, and its tap calls openChronicle.
    std::vector<V> tabs{paneChip(BoardPane::tasks, "Tasks", "board-tab-tasks", false), sizedBox(8, 0),
                        paneChip(BoardPane::quests, "Quests", "board-tab-quests", story.needsBoard), sizedBox(8, 0),
                        paneChip(BoardPane::activities, "Activities", "board-tab-activities", false), sizedBox(8, 0),
                        tabChip("Chronicle", false, false,
                                [this] { act([](QuestBoardSession& s) { s.openChronicle(); }); }, "board-tab-chronicle",
                                "book")};
    // The tab row scrolls sideways, so the last tabs stay reachable when a narrow screen or longer
    // translated labels do not fit.
    ScrollOptions horizontal;
    horizontal.axis = Axis::horizontal;
    std::vector<V> body{sizedBox(NAN, 40, align(Alignment::centerLeft(),
                                                scrollView(row(tabs, {MainAxisAlignment::start, CrossAxisAlignment::center,
                                                                      MainAxisSize::min}),
                                                           nullptr, horizontal)))};
    if (story.elsewhereHint) {
      body.push_back(sizedBox(0, 6));
      body.push_back(keyed("board-story-hint",
                           row({icon("book", 14, kBoardStory), sizedBox(6, 0),
                                expanded(boardText(L10n::render(*story.elsewhereHint), 12, kBoardStory, 600, false))},
                               {MainAxisAlignment::start, CrossAxisAlignment::center})));
    }
    body.push_back(sizedBox(0, 8));
    // The list takes the height left over and scrolls within it, so the tabs and hint above and
    // the message below stay in view.
    body.push_back(expanded(keyed("board-list", scrollView(paneBody(pane, p, narrow)))));
    if (_session->message()) {
      body.push_back(sizedBox(0, 6));
      body.push_back(keyed("board-message", boardText(*_session->message(), 13, kBoardMutedGold, 600)));
    }
    const NpcCatalogEntry* giver = board.giver();
    auto frame = std::make_shared<inventory_ui::InventoryPanel>();
    frame->title = L10n::render(giver ? giver->name : "Zezavu");
    frame->subtitle = L10n::render(giver ? giver->title : "Quest Master");
    frame->onClose = GameSfx::withClick([this] { close(); });
    // A narrow board scales with the screen: 400 by 800 gives 376 by 704. A wide one is a fixed
    // 720 by 520.
    frame->width = narrow ? w * 0.94 : 720;
    frame->height = narrow ? h * 0.88 : 520;
    frame->mobileScheme = gameUiSettings().scheme == ControlScheme::mobile;
    frame->body = padding(EdgeInsets::all(narrow ? 8 : 14),
                          column(body, {MainAxisAlignment::start, CrossAxisAlignment::stretch}));
    BoxDecoration scrim;
    scrim.color = Color(0xCC000000);
    // Order matters: the scrim lies under the panel. It is opaque to hits, so a tap beside the
    // panel closes the board and does not pass to what is behind.
    return keyed("quest-board",
                 stack({positionedFill(keyed("board-scrim", gestureDetector(decoratedBox(scrim),
                                                                            GestureCallbacks{.onTap = [this] { close(); }},
                                                                            HitBehavior::opaque))),
                        positionedFill(keyed("board-panel", frame))},
                       {Alignment::topLeft(), StackFit::expand}));
  });
}

std::unique_ptr<ViewStateBase> QuestBoardView::createState() const {
  return std::make_unique<QuestBoardViewState>();
}

}  // namespace

// The only entry point outside the unnamed namespace; an empty onClose is allowed, and closing
// then does nothing.
V questBoardPanel(std::function<void()> onClose) { return make<QuestBoardView>(std::move(onClose)); }

}  // namespace vorthune
