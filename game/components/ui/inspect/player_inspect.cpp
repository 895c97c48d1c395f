/*
 * Asks to look at another player's gear and shows the answer in a read-only panel. request()
 * checks locally and sends an intent; the reply reaches apply(), which fills the shared
 * PlayerInspectState and notifies; the panel view listens to that state and rebuilds from it.
 * Whether `equipment` holds a value decides if the panel is visible, so close() empties it. The
 * view itself keeps just the selected slot.
 */
#include "components/ui/inspect/player_inspect.h"

#include <map>
#include <utility>
#include <vector>

#include "audio/game_sfx.h"
#include "components/ui/character/rebirth_emblem.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/inventory_sync.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/inventory/item_details_view.h"
#include "components/ui/shell_services.h"
#include "components/ui/party/party_states.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/intent_social.h"
#include "sim/social/player_inspect_authority.h"

namespace vorthune {

using namespace engine::ui;

// The first failing test wins, and the viewer's own state comes before the target's: a viewer in
// combat who picks a moving target gets viewerInCombat. Without a world, only the target's
// movement is tested.
PlayerInspectResult PlayerInspectState::localCheck(bool targetMoving) const {
  const SocialWorld* world = socialIntentPorts().world;
  if (world && world->heroInCombat()) return PlayerInspectResult::viewerInCombat;
  if (world && world->heroMoving()) return PlayerInspectResult::viewerMoving;
  if (targetMoving) return PlayerInspectResult::targetMoving;
  return PlayerInspectResult::ok;
}

// A refusal message ends the request with a banner and nothing is sent. Sending does not open the
// panel either; that waits for apply().
void PlayerInspectState::request(const std::string& targetActorId, bool targetMoving, const std::string& name) {
  if (auto refusal = PlayerInspectAuthority::refusalMessage(localCheck(targetMoving), name)) {
    gameBannerState().show(*refusal);
    return;
  }
  auto i = std::make_shared<InspectPlayerIntent>();
  i->actorId = socialIntentPorts().actorId();
  i->targetActorId = targetActorId;
  socialIntentPorts().send(i);
}

// Replies addressed to another actor are ignored. A refused reply shows a banner and leaves gear
// that is already on display untouched.
void PlayerInspectState::apply(const PlayerInspectedEvent& e) {
  if (!socialIntentPorts().isLocal(e.actorId)) return;
  if (auto refusal = PlayerInspectAuthority::refusalMessage(e.result, e.targetName)) {
    gameBannerState().show(*refusal);
    return;
  }
  // Rows that give no item are skipped, so their slots appear empty instead of failing the whole
  // reply.
  std::map<int64_t, ItemPtr> bySlot;
  for (const auto& [slot, row] : e.equipment)
    if (ItemPtr item = itemFromInventorySnapshot(row)) bySlot[slot] = std::move(item);
  Equipment worn;
  worn.replaceAllFromAuthority(bySlot);
  targetName = e.targetName;
  rebirths = e.rebirths;
  // Any other text becomes nullopt, and the panel then leaves the sex out.
  sex = e.sex == "male" ? std::optional(CharacterSex::male)
        : e.sex == "female" ? std::optional(CharacterSex::female)
                            : std::nullopt;
  equipment = std::move(worn);
  notifyListeners();
}

// Closing while nothing is shown returns early, so listeners are not woken for nothing.
void PlayerInspectState::close() {
  if (!equipment) return;
  targetName.reset();
  sex.reset();
  equipment.reset();
  rebirths = 0;
  notifyListeners();
}

PlayerInspectState& playerInspectState() {
  static const WorldStateSlot<PlayerInspectState> slot;
  return slot.get();
}

// Slots run from 0 to 11 in this order; a number outside that range gives an empty label.
const char* inspectSlotLabel(int64_t slot) {
  static constexpr const char* labels[] = {"Necklace", "Main hand", "Armor",   "Off-hand", "Ring 1", "Ring 2",
                                           "Ammunition", "Pet",     "Helmet", "Trousers", "Boots",  "Wings"};
  return slot >= 0 && slot < 12 ? labels[slot] : "";
}

namespace {

constexpr Color kInspectText{0xFFEDE3D0};
constexpr Color kInspectGold{0xFFD4A84B};

// Five rows of three: wings on top, then necklace, helmet, pet; the hands
// beside the armour; the rings beside the trousers; the boots over the ammo.
constexpr int64_t kInspectGrid[5][3] = {
    {-1, 11, -1}, {0, 8, 7}, {1, 2, 3}, {4, 9, 5}, {-1, 10, 6},
};

class InspectPanelView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

class InspectPanelViewState : public ViewState<InspectPanelView> {
 public:
  void initState() override {
    // The callback captures this view state, so dispose() has to cancel the subscription before
    // the object goes away.
    _sub = Subscription(&playerInspectState(), [this] {
      if (mounted()) setState();
    });
  }
  void dispose() override { _sub.cancel(); }
  V build(BuildContext&) override {
    PlayerInspectState& s = playerInspectState();
    // Dropping the selection here keeps the details popup of one player's slot from appearing when
    // the next player is inspected.
    if (!s.equipment) {
      _selected.reset();
      return emptyBox();
    }
    auto closePanel = [this] {
      _selected.reset();
      playerInspectState().close();
    };
    // Trims blanks from both ends: for "  Ann " the first letter is at 2 and the last at 4, so 4 -
    // 2 + 1 = 3 characters remain. A name of blanks alone becomes empty, and the header then falls
    // back to the Inspect title.
    std::string name = s.targetName.value_or("");
    const auto b = name.find_first_not_of(" \t\r\n");
    name = b == std::string::npos ? std::string() : name.substr(b, name.find_last_not_of(" \t\r\n") - b + 1);
    TextOptions header;
    header.maxLines = 1;
    header.overflow = TextOverflow::ellipsis;
    header.style = gameTextStyle(17, 800, kInspectGold);
    ButtonOptions close;
    close.kind = ButtonKind::icon;
    close.icon = "close";
    close.tooltip = L10n::render("Close");
    close.onPressed = GameSfx::withClick(closePanel);
    std::vector<V> info;
    if (s.sex)
      info.push_back(keyed("player-inspect-sex", gameUiText(*s.sex == CharacterSex::male ? "Male" : "Female", true,
                                                            gameTextStyle(12, 600, kInspectText))));
    // The gap belongs between sex and rebirth count, so it is added only when the sex is there.
    if (!info.empty()) info.push_back(sizedBox(10, 0));
    info.push_back(keyed("player-inspect-rebirths",
                         gameUiText(ReincarnationRules::countLine(s.rebirths), false,
                                    gameTextStyle(12, s.rebirths >= 1 ? 800 : 500,
                                                  s.rebirths >= 1 ? kInspectGold : kInspectText))));
    if (s.rebirths > 0) {
      info.push_back(sizedBox(8, 0));
      info.push_back(keyed("player-inspect-rebirth-emblem", make<RebirthEmblem>(s.rebirths, 2)));
    }
    std::vector<V> gridRows;
    for (const auto& r : kInspectGrid) {
      std::vector<V> cells;
      for (int64_t slot : r) {
        if (!cells.empty()) cells.push_back(sizedBox(6, 0));
        // A slot of -1 still takes a full 52 by 52 cell, which keeps the columns aligned. Three
        // cells and two gaps make 3 * 52 + 2 * 6 = 168 across; five rows and four gaps make 284
        // down, within the section's height of 360.
        cells.push_back(sizedBox(52, 52, slot < 0 ? emptyBox() : slotCell(*s.equipment, slot)));
      }
      if (!gridRows.empty()) gridRows.push_back(sizedBox(0, 6));
      gridRows.push_back(row(cells, {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}));
    }
    V grid = column(gridRows, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
    std::vector<V> rows{
        row({icon("person-search", 18, kInspectGold), sizedBox(6, 0),
             expanded(text(name.empty() ? L10n::render("Inspect") : name, header)), button(close)},
            {MainAxisAlignment::start, CrossAxisAlignment::center}),
        sizedBox(0, 6),
        row(info, {MainAxisAlignment::start, CrossAxisAlignment::center}),
        sizedBox(0, 10),
        sizedBox(NAN, 360, inventory_ui::inventorySectionCard(L10n::render("Gear"), center(grid))),
    };
    // A tap on the dim layer around the card closes the panel; the card
    // keeps its own taps.
    V card = onTap(sizedBox(320, NAN, keyed("player-inspect-card", overlayCard(rows))), [] {});
    // Later layers lie on top: the dim colour, then the scrolling card with the closing tap around
    // it, then the item details if a slot is selected.
    std::vector<V> layers{positionedFill(coloredBox(Color(0xB3000000))),
                          positionedFill(onTap(overlayPopupScroll(card, 320), closePanel))};
    // The selection is a slot number, and a new reply can replace the gear beneath it, so the slot
    // is looked up on each build and an empty one shows no popup. Closing the popup clears the
    // selection and leaves the panel open.
    if (_selected)
      if (ItemPtr item = s.equipment->at(*_selected))
        layers.push_back(positionedFill(inventory_ui::itemDetailsPopup(
            inventory_ui::ItemDetailsViewData::fromItem(*item, true), {}, [this] { setState([&] { _selected.reset(); }); })));
    return keyed("player-inspect-panel", stack(layers, {Alignment::topLeft(), StackFit::expand}));
  }

 private:
  // Builds one gear cell. An empty slot gets no tap handler, so it can't be selected; it shows its
  // label as a hint and a tooltip saying that it is empty. A filled one shows label and item name,
  // as in "Helmet: " followed by the name.
  V slotCell(const Equipment& worn, int64_t slot) {
    const std::string label = L10n::render(inspectSlotLabel(slot));
    inventory_ui::ItemCellSpec spec;
    spec.source = InventorySource::equipment;
    spec.index = slot;
    spec.item = worn.at(slot);
    spec.selected = _selected == slot;
    spec.emptyHint = label;
    if (spec.item)
      spec.onTap = GameSfx::withClick([this, slot] { setState([&] { _selected = slot; }); });
    const std::string tip = spec.item ? label + ": " +
                                                     ItemDisplay::name(ItemInstanceView{spec.item->classId, spec.item->enhanceLevel,
                                                                                        spec.item->craft() ? &*spec.item->craft() : nullptr})
                                      : L10n::trf("Empty {slot} slot", {{"slot", label}});
    return keyed("player-inspect-slot-" + std::to_string(slot), tooltip(tip, inventory_ui::itemCell(std::move(spec))));
  }

  // Slot whose details popup is open, or empty for none.
  std::optional<int64_t> _selected;
  Subscription _sub;
};

std::unique_ptr<ViewStateBase> InspectPanelView::createState() const {
  return std::make_unique<InspectPanelViewState>();
}

}  // namespace

// Can stay mounted all the time, since it draws an empty box while nobody is being inspected.
V playerInspectPanel() { return make<InspectPanelView>(); }

}  // namespace vorthune
