/*
 * Builds the warp dropdown and its trigger button from a snapshot of the player. The snapshot and
 * the stone catalogue become a list of entries with lock flags, and each entry becomes a row that
 * can be tapped only when nothing is locked and the price is affordable. A tap takes a new
 * snapshot, checks the locks again and sends the warp through the world port, closing the dropdown
 * if it is accepted. Button and dropdown meet only through a shared layer link, which tells the
 * layer where the button stands.
 */
#include "components/ui/travel/warp_points.h"

#include <algorithm>
#include <memory>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_text_style.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/hud_widgets.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

namespace vorthune {

using namespace engine::ui;

std::string warpFloorLabel(int64_t floorId) {
  if (std::optional<std::string> l = Lands::labelFor(floorId)) return *l;
  return "Floor " + std::to_string(floorId);
}

std::vector<std::string> WarpPointsList::notices() const {
  std::vector<std::string> out;
  // At most two lines come out. Targeting monsters also set the combat flag, so the combat line is
  // shown only when no monster targets the player; a fight with monsters on the hero gives the
  // fight line, then the monster line.
  if (fightLocked) out.push_back("Fight status \u2014 warp locked");
  if (monstersTargeting)
    out.push_back("Monster targeting \u2014 warp locked");
  else if (combatLocked)
    out.push_back("Combat status \u2014 warp locked");
  return out;
}

WarpPointsList warpPointsList(const WarpPointsPlayer& player, const std::vector<TeleportStone>& stones) {
  WarpPointsList l;
  // Floor id 0 skips the lookup and leaves the land null.
  const Land* land = player.floorId ? DungeonInstanceService::landForFloor(player.floorId) : nullptr;
  l.entries = TeleportStoneAuthority::listDiscoveredDestinations(player.gold, land, stones, player.discoveredStoneIds);
  l.fightLocked = player.fightStatusSeconds > 0;
  l.monstersTargeting = player.monstersTargeting;
  // Monsters on the hero always mean the combat status.
  l.combatLocked = player.combatStatus || player.monstersTargeting;
  return l;
}

std::string warpRowSubtitle(const WarpPointListEntry& e) {
  const std::string price = std::to_string(e.stone.goldPrice);
  // A price of 20 reads "Need 20 gold" when it is out of reach; otherwise the floor's label comes
  // before the price.
  if (!e.affordable) return "Need " + price + " gold";
  return warpFloorLabel(e.stone.floorId) + " - " + price + " gold";
}

WarpPointsPorts& warpPointsPorts() {
  static const WorldStateSlot<WarpPointsPorts> slot;
  return slot.get();
}

LayerLink& warpPointsLink() {
  // One link for the whole program: the button registers itself as its target and the layer reads
  // the target's place, so both must use this same object.
  static LayerLink link;
  return link;
}

namespace {

constexpr Color kWarpGold{0xFFD4A84B};
constexpr Color kWarpBrown{0xFF8A6A3A};
constexpr Color kWarpDark{0xF2161210};
constexpr Color kWarpRowFill{0xFF2A211B};
constexpr Color kWarpMuted{0xFF8A7A66};
constexpr Color kWarpText{0xFFEDE3D0};
constexpr Color kWarpRed{0xFFE06060};
constexpr double kWarpDropdownWidth = 210;

V destinationRow(const WarpPointListEntry& e, std::function<void()> action) {
  // An empty action means a dead row: muted, dimmed and without a tap handler. Read before the
  // action is moved away at the end.
  const bool live = bool(action);
  V place = sizedBox(26, 26, hudFramedBox(live ? kWarpGold.withOpacity(0.2) : kWarpRowFill, live ? kWarpBrown : kWarpMuted,
                                     4, EdgeInsets::all(0), center(icon("pin", 14, live ? kWarpGold : kWarpMuted))));
  std::vector<V> parts{place, sizedBox(8, 0),
                       expanded(column({gameUiLine(e.stone.name, 12, live ? kWarpText : kWarpMuted, 700),
                                        gameUiLine(warpRowSubtitle(e), 10, e.affordable ? kWarpMuted : kWarpRed)},
                                       {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}))};
  if (live) parts.push_back(icon("route", 14, kWarpGold));
  V row = hudFramedBox(live ? Color(0xFF332820) : kWarpRowFill, live ? kWarpBrown : Color(0xFF3A2E24), 6,
                  EdgeInsets::symmetric(8, 6),
                  engine::ui::row(parts, {MainAxisAlignment::start, CrossAxisAlignment::center}));
  if (!live) row = opacity(0.6, row);
  V keyedRow = keyed("warp-row-" + e.stone.id, row);
  return live ? onTap(keyedRow, GameSfx::withClick(std::move(action))) : keyedRow;
}

V dropdown(double maxHeight, std::function<void()> close) {
  ButtonOptions x;
  x.semanticLabel = L10n::render("Close");
  std::vector<V> header{icon("route", 16, kWarpGold), sizedBox(6, 0),
                        expanded(column({gameUiLine("Warp Points", 13, kWarpGold, 700),
                                         gameUiLine("Travel to discovered stones", 10, kWarpMuted)},
                                        {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min})),
                        keyed("warp-close", iconButton("close", GameSfx::withClick(close), x))};
  std::vector<V> rows;
  const WarpPointsWorld* world = warpPointsPorts().world;
  // No world and no hero both end in an empty list, which shows the same hint as a player without
  // any stone to list.
  const std::optional<WarpPointsPlayer> player = world ? world->player() : std::nullopt;
  const WarpPointsList list = player ? warpPointsList(*player, TeleportStoneCatalog::stones()) : WarpPointsList{};
  if (list.entries.empty()) {
    rows.push_back(keyed("warp-empty", padding(EdgeInsets::all(8),
                                               make<GameUiText>("Visit a teleport stone to unlock warp travel.", true,
                                                                [] {
                                                                  TextStyle s;
                                                                  s.fontSize = 11;
                                                                  s.color = kWarpMuted;
                                                                  return s;
                                                                }()))));
  } else {
    for (const std::string& n : list.notices()) {
      rows.push_back(gameUiLine(n, 10, kWarpRed, 600));
      rows.push_back(sizedBox(0, 4));
    }
    for (const WarpPointListEntry& e : list.entries) {
      std::function<void()> tap;
      // When this fails the tap stays empty, and destinationRow draws the row as dead.
      if (!list.locked() && e.affordable)
        tap = [id = e.stone.id, close] {
          // Read again at the tap: a fight may have begun since the build.
          WarpPointsWorld* w = warpPointsPorts().world;
          const std::optional<WarpPointsPlayer> now = w ? w->player() : std::nullopt;
          // Only the lock flags are wanted here, so no stones are passed in.
          if (!now || warpPointsList(*now, {}).locked()) return;
          // A refused warp leaves the dropdown open.
          if (w->warp(id)) close();
        };
      rows.push_back(destinationRow(e, std::move(tap)));
      rows.push_back(sizedBox(0, 6));
    }
  }
  ScrollOptions so;
  // Lets a short list make a short panel; a list too long for the height limit scrolls under the
  // fixed header.
  so.shrinkWrap = true;
  const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min};
  V body = column({row(header, {MainAxisAlignment::start, CrossAxisAlignment::center}), sizedBox(0, 6),
                   flexible(scrollView(column(rows, col), nullptr, so))},
                  col);
  // The opaque detector has no callbacks of its own: it catches taps on the panel's gaps, which
  // would otherwise fall through to the scrim and close the dropdown.
  return keyed("warp-dropdown",
               constrainedBox({kWarpDropdownWidth, kWarpDropdownWidth, 0, maxHeight},
                              gestureDetector(hudFramedBox(kWarpDark, kWarpBrown, 8, EdgeInsets::all(8), body), {},
                                              HitBehavior::opaque)));
}

}  // namespace

V warpPointsButton(bool open, std::function<void()> toggle) {
  V face = sizedBox(28, 28, hudFramedBox(open ? kWarpGold.withOpacity(0.3) : Color(0xE6161210), open ? kWarpBrown : Color(0xFF6B4A2E),
                                    6, EdgeInsets::all(0), center(icon("route", 16, open ? kWarpText : kWarpGold))));
  return keyed("warp-points-button",
               make<LayerLinkTarget>(&warpPointsLink(),
                                     tooltip(L10n::render("Warp points (T)"), onTap(face, GameSfx::withClick(std::move(toggle))))));
}

V warpPointsLayer(std::function<void()> close) {
  // The builder gets only a raw pointer to the merged source, so its callback also captures the
  // shared pointer to keep it alive. A change in either equipment notifier rebuilds the rows with
  // new gold and lock states.
  auto sources = std::make_shared<MergedListenable>(std::vector<Listenable*>{&equipmentStateManager().statusNotifier,
                                                                              &equipmentStateManager().notifier});
  return listenableBuilder(sources.get(), [close, sources](BuildContext&) -> V {
    return layoutBuilder([close](BuildContext&, const Constraints& c) -> V {
      const std::optional<Rect> button = warpPointsLink().targetRect();
      BoxDecoration dim;
      dim.color = Color(0x59050403);
      // Fills the screen behind the dropdown, so a tap outside the panel closes it and does not
      // reach the game.
      std::vector<V> layers{positionedFill(keyed(
          "warp-scrim", gestureDetector(decoratedBox(dim), GestureCallbacks{.onTap = GameSfx::withClick(close)},
                                        HitBehavior::opaque)))};
      // Without its button on screen the dropdown has nowhere to open.
      if (button) {
        const double screenH = std::isfinite(c.maxHeight) ? c.maxHeight : 720;
        // Room from the button's top to 12 above the screen's bottom, kept within 120 to 420. On a
        // screen 720 high, a button at 500 gives 208, one at 100 is cut from 608 to 420, and one
        // at 650 is raised from 58 to 120.
        const double maxHeight = std::clamp(screenH - 12 - button->top, 120.0, 420.0);
        // Opens to the left of the button with a gap of 6: a button at 1000 puts the panel at 784.
        // A button at 150 would give -66, so the panel stops at the screen's edge.
        const double left = std::max(button->left - 6 - kWarpDropdownWidth, 0.0);
        // NAN leaves a side or size unset, so the panel's height follows its content up to the
        // limit.
        layers.push_back(positioned({left, button->top, NAN, NAN, kWarpDropdownWidth, NAN}, dropdown(maxHeight, close)));
      }
      return stack(layers, {Alignment::topLeft(), StackFit::expand});
    });
  });
}

}  // namespace vorthune
