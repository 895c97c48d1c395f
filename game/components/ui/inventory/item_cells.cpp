/*
 * Draws item cells for the bag, the gear and the stash, along with the category tabs, the
 * scrollbar wrapper and the selection grid. itemCell ties the cell parts together: it picks a face
 * from the spec, frames it, makes an occupied cell draggable and wraps the result in taps and a
 * drop target. A drag publishes its item through inventoryDraggedItem when it starts and clears it
 * on an accepted drop and again when the drag ends. Closures that run later share the spec, or a
 * copy of the bag's places, by shared pointer, so they don't depend on the caller's objects.
 */
#include "components/ui/inventory/item_cells.h"

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/game/items/weapon.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/inventory/gear_glyphs.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/item_icons.h"
#include "sim/protocol/crafted_item_data.h"
#include "l10n/l10n.h"
#include "sim/items/pets.h"
#include "components/catalogs/item_import.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

TextStyle itemPanelText(double size, uint32_t color, int weight) {
  TextStyle s;
  s.fontSize = size;
  s.color = Color(color);
  s.fontWeight = weight;
  return s;
}

// Text too long for its place ends in an ellipsis instead of wrapping, which keeps chips and tabs
// at one line's height.
V itemPanelLine(std::string t, TextStyle s) {
  TextOptions o;
  o.style = std::move(s);
  o.maxLines = 1;
  o.overflow = TextOverflow::ellipsis;
  o.softWrap = false;
  return text(std::move(t), std::move(o));
}

namespace {

// The 13 by 13 picture of a category in the tab's colour.
V itemCategoryIcon(ItemCategory c, Color colour) {
  switch (c) {
    case ItemCategory::weapons: return sizedBox(13, 13, gearGlyph(GearGlyphKind::sword, colour));
    case ItemCategory::armor: return sizedBox(13, 13, gearGlyph(GearGlyphKind::cuirass, colour));
    case ItemCategory::consumables: return icon("healing", 13, colour);
    case ItemCategory::materials: return icon("diamond", 13, colour);
    default: return icon("grid", 13, colour);
  }
}

}  // namespace

// Builds a row of tabs that scrolls sideways when it is wider than its panel. The selection is the
// caller's: a tap only reports the category, even for the tab already chosen, and the tabs change
// once they are built again with a new `selected`.
V itemCategoryTabs(ItemCategory selected, std::function<void(ItemCategory)> onSelect, const std::string& keyPrefix) {
  std::vector<V> tabs;
  for (ItemCategory cat : {ItemCategory::all, ItemCategory::weapons, ItemCategory::armor, ItemCategory::consumables,
                           ItemCategory::materials}) {
    const bool on = cat == selected;
    const Color colour(on ? palette::kGold : palette::kParchment);
    BoxDecoration d;
    d.color = Color(on ? 0x29D4A84B : 0x8C2A1F17);
    d.border = BorderSide{Color(on ? 0xB3D4A84B : 0x805A4630), 1};
    d.borderRadius = 4;
    const std::string label = L10n::render(itemCategoryLabel(cat));
    // Only the chosen tab spells its name; the others say it on hover.
    std::vector<V> inner{itemCategoryIcon(cat, colour)};
    if (on) {
      TextStyle ts = itemPanelText(11, palette::kGold, 600);
      ts.height = 1;
      inner.push_back(sizedBox(4, 0));
      inner.push_back(itemPanelLine(label, ts));
    }
    V tab = sizedBox(
        NAN, 22,
        decoratedBox(d, padding(EdgeInsets::symmetric(6, 0),
                                row(std::move(inner), FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                                  MainAxisSize::min}))));
    // The key is made from the category's name rather than the translated label, so it stays the
    // same in every language.
    tabs.push_back(keyed(keyPrefix + std::string(itemCategoryName(cat)),
                         semantics(label + L10n::render(" items"), on ? "selected" : "",
                                   tooltip(label, tapTarget(
                                                      std::move(tab),
                                                      [onSelect, cat] {
                                                        if (onSelect) onSelect(cat);
                                                      },
                                                      4)))));
    tabs.push_back(sizedBox(4, 0));
  }
  return sizedBox(NAN, 22,
                  scrollView(row(std::move(tabs),
                                 FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                             nullptr, ScrollOptions{.axis = Axis::horizontal}));
}

// Holds the item being dragged, or null when there is none. A drag of a stash entry that carries
// no item also leaves it null, so null alone doesn't prove that nothing is being dragged.
ValueNotifier<ItemPtr>& inventoryDraggedItem() {
  static const WorldStateSlot<ValueNotifier<ItemPtr>> slot;
  return slot.get();
}

// Equipment is tested first, so a move from gear to the stash gives no cue here. Bag to stash
// gives the deposit sound; stash to stash, stash to bag and bag to bag give the plain slot sound.
std::optional<std::string> itemDropSound(InventorySource from, InventorySource onto) {
  if (from == InventorySource::equipment || onto == InventorySource::equipment) return std::nullopt;
  if (onto == InventorySource::stash && from != InventorySource::stash) return std::string("item/stash_deposit");
  return std::string("ui/drop_item_slot");
}

namespace {

// A stack's count in outlined bold digits, readable over any picture.
V itemCellCount(int64_t count) {
  // Pinned 3 from the right and 2 from the bottom, the corner opposite the enhance badge, so the
  // two can show together.
  return positioned(PositionedSpec{NAN, NAN, 3, 2, NAN, NAN},
                    make<OutlinedNumberText>(std::to_string(count), itemPanelText(11, 0xFFFFFFFF, 700)));
}

V itemCellBadge(int64_t level) {
  TextStyle s = itemPanelText(10, palette::kGold, 900);
  s.shadows = std::vector<engine::gfx::TextShadow>{{Color(0xE6000000), {1, 1}, 0}};
  return positioned(PositionedSpec{3, 2, NAN, NAN, NAN, NAN}, text("+" + std::to_string(level), s));
}

// Crafted pieces are unique by their passives; others by their art class.
bool itemCellUnique(const ItemCellSpec& s) {
  if (s.stashEntry) return s.stashEntry->craft && s.stashEntry->craft->isUnique();
  if (!s.item) return false;
  if (s.item->craft()) return s.item->craft()->isUnique();
  return ItemSprites::isUniqueClassId(s.item->artClassId());
}

int64_t stashEntryArt(const HeadlessInventoryEntry& e) {
  // The craft record is passed as a pointer, null for an uncrafted entry, because it can decide
  // the art along with the class id.
  return items::CraftedItemData::artOf(e.itemClassId, e.craft ? &*e.craft : nullptr);
}

ItemIconOptions itemCellIconOptions(const Item& item) {
  ItemIconOptions io;
  io.bytes = item.spriteBytes;
  io.enhanceLevel = item.enhanceLevel;
  io.materialTier = item.materialTier;
  // An uncrafted item passes no value here rather than false, which leaves the question of
  // uniqueness to the icon code.
  io.unique = item.craft() ? std::optional<bool>(item.craft()->isUnique()) : std::nullopt;
  io.elementGlow = wandGlow(item);
  return io;
}

// The counterpart for a stash entry, which is a plain record and not an Item: sprite bytes and
// element glow keep their defaults.
ItemIconOptions stashEntryIconOptions(const HeadlessInventoryEntry& e) {
  ItemIconOptions io;
  io.enhanceLevel = e.enhanceLevel;
  io.materialTier = e.materialTier;
  io.unique = e.craft ? std::optional<bool>(e.craft->isUnique()) : std::nullopt;
  return io;
}

// The cell's frame: gold while an acceptable drag hovers or while selected,
// the fit colours for a gem over the gear, else dark with a thin border.
V itemCellFrame(V face, const ItemCellSpec& s, bool willAccept) {
  BoxDecoration d;
  const bool gear = s.source == InventorySource::equipment;
  const bool unique = itemCellUnique(s);
  // A hovering drag wins over selection, and selection over the plain cell. The two gold tints
  // differ only in alpha, 0x2E against 0x1F, so a selected cell still brightens when a drag comes
  // over it.
  d.color = Color(willAccept ? 0x2ED4A84B : s.selected ? 0x1FD4A84B : palette::kCell);
  uint32_t border = unique ? palette::kUnique : palette::kCellLine;
  double width = 1;
  // The comma puts both assignments under the one condition. Gold replaces the unique border too,
  // so a selected unique piece loses its own border colour for as long as it is selected.
  if (willAccept || s.selected) border = palette::kGold, width = 1.5;
  d.border = BorderSide{Color(border), width};
  d.borderRadius = 4;
  // Kept to idle gear cells so that the hover and selection tints set above aren't mixed with a
  // gradient.
  if (gear && !willAccept && !s.selected) {
    // A worn piece sits in a lit socket: red under a unique, gold under
    // any other, a dark hollow when the slot is empty.
    Gradient g;
    g.kind = Gradient::Kind::radial;
    g.radius = 0.75;
    const Color cell(palette::kCell);
    const Color socket = !s.item  ? Color(0xFF241A12)
                         : unique ? Color::lerp(cell, Color(palette::kRed), 0.12)
                                  : Color::lerp(cell, Color(palette::kGold), 0.16);
    g.colors = {socket, cell};
    d.gradient = g;
  }
  // The face keeps 2 or more pixels off every edge, clear of the rounded
  // corners: a square clip keeps its draws on the canvas's fast paths.
  return decoratedBox(d, clipRect(face));
}

// The first source present wins: stash entry, item, the caller's empty face, then the hint text.
// With none of them the result is null.
V itemCellFace(const ItemCellSpec& s) {
  if (s.stashEntry) return stashEntryFace(*s.stashEntry);
  if (s.item) return inventoryItemFace(*s.item, s.source == InventorySource::equipment);
  if (s.emptyFace) return s.emptyFace;
  if (!s.emptyHint.empty()) return center(text(s.emptyHint, itemPanelText(10, palette::kMuted)));
  return nullptr;
}

}  // namespace

// Gives an element only for a weapon that has an attack element and spends at least 1 mana a shot;
// an elemental weapon with no mana cost gets no glow, and neither does anything that isn't a
// Weapon.
std::optional<DamageElement> wandGlow(const Item& item) {
  const auto* w = dynamic_cast<const Weapon*>(&item);
  if (w && w->attackElement && w->manaPerShot >= 1) return w->attackElement;
  return std::nullopt;
}

// Layers go from back to front: the picture, then the enhance badge, the pet's hunger bar and the
// count, each added only when it applies. A count of 1 is left out. Only a worn item animates its
// glow.
V inventoryItemFace(const Item& item, bool equipped) {
  std::vector<V> layers;
  layers.reserve(3);
  ItemIconOptions io = itemCellIconOptions(item);
  io.animateGlow = equipped;
  layers.push_back(positionedFill(padding(EdgeInsets::all(3), ItemSprites::icon(item.artClassId(), io))));
  if (item.enhanceLevel > 0) layers.push_back(itemCellBadge(item.enhanceLevel));
  if (items::PetCatalog::forItem(item.classId))
    layers.push_back(positioned(PositionedSpec{4, NAN, 4, 3, NAN, 4},
                                petHungerBar(items::PetCatalog::fedFraction(item.wearRemainingSeconds))));
  if (item.count() > 1) layers.push_back(itemCellCount(item.count()));
  return stack(std::move(layers));
}

// An unknown element gives 0, which none of the listed opaque colours can be, so a caller can tell
// it apart.
uint32_t wandElementColour(std::string_view e) {
  if (e == "blood") return 0xFFD8545C;
  if (e == "fire") return 0xFFF07A3C;
  if (e == "ice") return 0xFF8CC8F0;
  if (e == "lightning") return 0xFFE8D86A;
  if (e == "earth") return 0xFF9FBF6A;
  if (e == "death") return 0xFFB08CD8;
  return 0;
}

// Both limits are exclusive: 0.51 is green, exactly 0.5 is amber and exactly 0.2 is red. Values
// outside 0..1 are clamped and NaN counts as 0.
uint32_t petHungerBarColor(double fraction) {
  const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  if (f > 0.5) return 0xFF4CAF50;
  if (f > 0.2) return 0xFFFFB300;
  return 0xFFE53935;
}

V petHungerBar(double fraction) {
  const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  BoxDecoration ground;
  ground.color = Color(0xCC000000);
  ground.border = BorderSide{Color(0xFF1A1410), 0.5};
  // At 0 there is no fill at all and just the dark ground shows. A fraction of 0.25 fills a
  // quarter of the width in amber.
  V filled = f > 0 ? make<FractionallySizedBox>(f, 1.0, coloredBox(Color(petHungerBarColor(f)))) : nullptr;
  return keyed("pet-hunger-bar",
               sizedBox(NAN, 4, decoratedBox(ground, align(Alignment::centerLeft(), std::move(filled)))));
}

namespace {

// Stateful because the scroll controller has to live on while the view is built again; a
// controller made with each new view would lose the scroll position.
class ItemGridScrollbarView : public StatefulView {
 public:
  ItemGridScrollbarView(std::function<V(ScrollController*)> b, double e) : builder(std::move(b)), extent(e) {}
  std::function<V(ScrollController*)> builder;
  double extent;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ItemGridScrollbarState : public ViewState<ItemGridScrollbarView> {
 public:
  V build(BuildContext&) override {
    const double thick = gameUiSettings().scheme == ControlScheme::mobile ? 10 : 6;
    // The bar and the built content get the same controller, so the builder must hand it to its
    // scrollable or the bar has nothing to follow.
    auto bar = make<Scrollbar>(&_controller, view().builder(&_controller));
    bar->thickness = thick;
    // The gutter is the bar's thickness plus the caller's extra space, with a negative extent
    // taken as 0: on mobile an extent of 8 gives 10 + 8 = 18.
    bar->gutter = thick + std::max(0.0, view().extent);
    return bar;
  }

 private:
  ScrollController _controller;
};

std::unique_ptr<ViewStateBase> ItemGridScrollbarView::createState() const {
  return std::make_unique<ItemGridScrollbarState>();
}

}  // namespace

V itemGridScrollbar(std::function<V(ScrollController*)> builder, double extent) {
  return make<ItemGridScrollbarView>(std::move(builder), extent);
}

// Mirrors inventoryItemFace for a stored entry, without the hunger bar or an animated glow.
V stashEntryFace(const HeadlessInventoryEntry& e) {
  std::vector<V> layers;
  layers.reserve(3);
  layers.push_back(
      positionedFill(padding(EdgeInsets::all(3), ItemSprites::icon(stashEntryArt(e), stashEntryIconOptions(e)))));
  if (e.enhanceLevel > 0) layers.push_back(itemCellBadge(e.enhanceLevel));
  if (e.count > 1) layers.push_back(itemCellCount(e.count));
  return stack(std::move(layers));
}

// The added 8 stands for the gap a row lacks after its last tile, so it must match the grid's
// kGap. Inside the limits of 2 and 10 no tile falls below 92: an inner width of 392 gives 400 /
// 100 = 4 columns, and (392 - 24) / 4 = 92. Below 192 two columns remain and the tiles shrink.
int inventorySelectionColumns(double width, const EdgeInsets& insets) {
  const double inner = width - insets.left - insets.right;
  return std::max(2, std::min(10, int(std::floor((inner + 8) / 100))));
}

V emptyInventorySelectionTile(double opacity) {
  BoxDecoration d;
  d.color = Color(0xFF15110D);
  d.border = BorderSide{Color(palette::kCellLine), 1};
  d.borderRadius = 4;
  V tile = decoratedBox(d);
  // Full opacity skips the wrapper, and a negative value is raised to 0. The call is qualified
  // because the parameter hides the function of the same name.
  return opacity >= 1 ? tile : engine::ui::opacity(std::max(0.0, opacity), tile);
}

V inventorySelectionGrid(const vorthune::Inventory& bag, SelectionCellBuilder itemBuilder, EdgeInsets insets) {
  constexpr double kGap = 8;
  // A copy of the places: rows built later while scrolling never reach
  // into a bag that changed or went away.
  auto places = std::make_shared<std::vector<ItemPtr>>(size_t(std::max(bag.capacity, bag.len())));
  for (int64_t i = 0; i < bag.len(); ++i) (*places)[size_t(i)] = bag.at(i);
  auto build = std::make_shared<const SelectionCellBuilder>(std::move(itemBuilder));
  return layoutBuilder([places, build, insets](BuildContext&, const Constraints& k) -> V {
    // An unbounded width would make the column arithmetic meaningless, so 800 stands in for it.
    const double width = std::isfinite(k.maxWidth) ? k.maxWidth : 800;
    const int columns = inventorySelectionColumns(width, insets);
    const double inner = std::max(0.0, width - insets.left - insets.right);
    const double side = std::max(0.0, (inner - kGap * (columns - 1)) / columns);
    const int64_t count = int64_t(places->size());
    // Rounds up so that a part-filled last row counts: 20 places in 6 columns give 25 / 6 = 4
    // rows.
    const int rows = int((count + columns - 1) / columns);
    // Each list row is a tile plus the gap beneath it; the grid inside is only a tile high and
    // sits at the top, which leaves the gap free.
    auto list = make<LazyList>(rows, side + kGap, [places, build, columns, side](BuildContext& c, int r) -> V {
      std::vector<V> cells;
      const int64_t count = int64_t(places->size());
      // The last row stops at the count: with 20 places in 6 columns, row 3 builds cells 18 and 19
      // only. The grid still gets all 6 columns, so those two keep the common size.
      for (int64_t i = int64_t(r) * columns; i < std::min(count, int64_t(r + 1) * columns); ++i)
        cells.push_back((*build)(c, i, (*places)[size_t(i)]));
      GridOptions g;
      g.columns = columns;
      g.crossSpacing = kGap;
      g.mainAxisExtent = side;
      return align(Alignment::topLeft(), grid(std::move(cells), g));
    });
    return padding(insets, list);
  });
}

static std::vector<BoxShadow> raisedDragShadows() {
  // A clear surface lifted to elevation 8: a tight key shadow straight under
  // it and two wider ambient ones, so the picture reads as picked up off
  // the grid whatever it passes over.
  return {BoxShadow{Color(0x33000000), {0, 5}, 5, -3}, BoxShadow{Color(0x24000000), {0, 8}, 10, 1},
          BoxShadow{Color(0x1F000000), {0, 3}, 14, 2}};
}

// The spec must hold a stash entry or an item, since the item is dereferenced when there is no
// entry; itemCell calls this for occupied cells only. The picture is 56 square whatever the size
// of the cell it came from.
V itemDragFeedback(const ItemCellSpec& s) {
  V image = s.stashEntry ? ItemSprites::icon(stashEntryArt(*s.stashEntry), stashEntryIconOptions(*s.stashEntry))
                         : ItemSprites::icon(s.item->artClassId(), itemCellIconOptions(*s.item));
  BoxDecoration surface;
  surface.shadows = raisedDragShadows();
  return keyed("item-drag-feedback", sizedBox(56, 56, decoratedBox(std::move(surface), image)));
}

V itemCell(ItemCellSpec spec) {
  auto s = std::make_shared<const ItemCellSpec>(std::move(spec));
  DragTargetOptions<ItemDragData> targetOptions;
  // A cell without a willAccept callback refuses every drop.
  targetOptions.onWillAccept = [s](const ItemDragData& p) { return s->willAccept && s->willAccept(p); };
  targetOptions.onAccept = [s](const ItemDragData& p) {
    // Asked again: the world may have changed while the drag hovered.
    if (!s->willAccept || !s->willAccept(p)) return;
    // Cleared before onAccept, so anything reacting to the move already sees the drag as over. The
    // sound also comes before the callback.
    inventoryDraggedItem().setValue(nullptr);
    if (auto cue = itemDropSound(p.source, s->source)) GameSfx::ui(*cue);
    if (s->onAccept) s->onAccept(p);
  };
  return dragTarget<ItemDragData>(
      [s](BuildContext&, const ItemDragData* hovering) -> V {
        V face = itemCellFace(*s);
        V framed = itemCellFrame(face, *s, hovering != nullptr);
        const bool occupied = s->item || s->stashEntry;
        if (occupied) {
          DraggableOptions<ItemDragData> d;
          d.feedback = itemDragFeedback(*s);
          d.childWhenDragging = opacity(0.25, framed);
          ItemPtr item = s->item;
          d.onDragStarted = [item] {
            inventoryDraggedItem().setValue(item);
            GameSfx::ui("ui/drag_item");
          };
          // Runs whether or not the drop was accepted, so a drag let go over nothing doesn't leave
          // its item published.
          d.onDragEnd = [](bool) { inventoryDraggedItem().setValue(nullptr); };
          framed = draggable(ItemDragData{s->item, s->index, s->source}, framed, std::move(d));
        }
        GestureCallbacks g;
        g.onTap = s->onTap;
        // An empty cell still answers a tap, but double tap and hold need something in the cell to
        // act on.
        if (occupied) {
          g.onDoubleTap = s->onDoubleTap;
          g.onLongPress = s->onHoldDrop;
        }
        // A cell with no tap or hold to answer goes without a gesture detector.
        if (!g.wantsTap() && !g.wantsLongPress()) return framed;
        return gestureDetector(framed, std::move(g), HitBehavior::opaque);
      },
      std::move(targetOptions));
}

}  // namespace vorthune::inventory_ui
