/*
 * Builds the item details popup in two steps. ItemDetailsViewData is filled from an item in hand
 * or from a stash entry, and itemDetailsPopup then lays it out without looking at the item again.
 * Chip labels and values stay English in the data and are translated as they are drawn. The same
 * data can also be handed to the hotbar binding. The popup closes nothing itself: buttons, the
 * close icon and a tap beside the card only run the callbacks it was given.
 */
#include "components/ui/inventory/item_details_view.h"

#include <cctype>

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/game/items/weapon.h"
#include "l10n/l10n.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/forge/forge_texts.h"
#include "sim/items/gear_tiers.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/item_icons.h"
#include "components/catalogs/item_import.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

namespace {

// The key uses the untranslated label, so a chip can be found under the same key in every
// language.
V detailsChip(const ItemStatLine& c, double width) {
  return statChipView("item-stat-" + c.label, L10n::render(c.label), L10n::render(c.value), c.accent, width);
}

// Ability cards of a class, and the cleave notice of a worn item whose
// wearer holds no melee weapon.
std::vector<std::string> cardAbilityLines(int64_t classId, const items::CraftedItemData* craft, int64_t enhanceLevel,
                                          bool equipped, const std::vector<int64_t>& equippedClassIds) {
  std::vector<std::string> lines = _abilityLines(classId, craft, enhanceLevel);
  // The notice concerns what the wearer holds, so an item that is not worn gets the plain lines
  // and the list of worn ids is not read.
  if (!equipped) return lines;
  const std::vector<AbilityRef> worn =
      UniqueItemRules::abilitiesForItemClassIds(UniqueItemRules::abilityClassIdsFor(classId, craft, enhanceLevel));
  // These pointers borrow from worn, which therefore has to live until the notice has been made.
  std::vector<const UniqueWeaponAbility*> abilities;
  for (const AbilityRef& a : worn)
    if (a) abilities.push_back(a.get());
  if (auto notice = UniqueItemRules::cleaveInactiveNotice(abilities, equippedClassIds)) lines.push_back(*notice);
  return lines;
}

}  // namespace

// Draws the texts as they come, so the caller translates them first, as detailsChip does. The
// accent changes only the colours of rim and value, so plain and accented chips of equal width
// line up in a row.
V statChipView(const std::string& key, const std::string& label, const std::string& value, bool accent, double width) {
  BoxDecoration d;
  d.color = Color(0xFF231B15);
  d.border = BorderSide{Color(accent ? 0xB3D4A84B : palette::kCardLine), 1};
  d.borderRadius = 6;
  return keyed(key, sizedBox(width, 40,
                             decoratedBox(d, padding(EdgeInsets::symmetric(8, 3),
                                                     column({itemPanelLine(label, itemPanelText(10, palette::kMuted)),
                                                             itemPanelLine(value, itemPanelText(14, accent ? palette::kGold
                                                                                                     : palette::kParchment,
                                                                                          700))},
                                                            FlexOptions{MainAxisAlignment::center,
                                                                        CrossAxisAlignment::start})))));
}

ItemDetailsViewData ItemDetailsViewData::fromItem(const Item& item, bool equipped,
                                                  const std::vector<int64_t>& equippedClassIds,
                                                  std::optional<std::string> footnote) {
  ItemDetailsViewData v;
  // Null for a class that is not in the catalogue. The item then has no shard passives, and counts
  // as unique only if its craft data says so.
  const ItemData* def = ItemImport::byId(item.classId);
  const items::CraftedItemData* craft = item.craft() ? &*item.craft() : nullptr;
  v.classId = item.classId;
  v.name = ItemDisplay::name(ItemInstanceView{item.classId, item.enhanceLevel, craft});
  // For a crafted item the forge names the kind from the craft data; the labels by class serve
  // only plain items.
  v.subtitle = craft ? ForgeTexts::craftedKindLabel(item.classId, *craft) : _kindLabel(item, def);
  // The picture may come from another class than the item. Rules, texts and the hotbar binding
  // keep using classId, and only drawing uses artClassId.
  v.artClassId = items::CraftedItemData::artOf(item.classId, craft);
  v.iconBytes = item.spriteBytes;
  v.equipped = equipped;
  v.element = wandGlow(item);
  v.enhanceLevel = item.enhanceLevel;
  v.materialTier = items::GearTiers::forgedTier(item.classId);
  v.statLines = _statLines(item, def);
  v.abilityLines = cardAbilityLines(item.classId, craft, item.enhanceLevel, equipped, equippedClassIds);
  // A footnote from the caller replaces the class's own, which is then not even composed.
  v.footnote = footnote ? std::move(footnote) : _itemFootnote(item.classId, item.enhanceLevel);
  if (def) v.passiveLines = ShardForgeUi::passiveLinesFor(item.appliedShardClassIds, item.classId, def->row.kind);
  // With craft data present it alone decides, whatever the catalogue entry says about the class.
  v.unique = craft ? craft->isUnique() : (def && def->row.unique);
  return v;
}

void ItemDetailsViewData::openBind(BagWorld* world) const {
  // Does nothing without a world. The slot is bound to the item's class, while the asset path
  // belongs to the class that lends the picture.
  if (world) world->openHotbarBind(classId, name, bindSubtitle(), iconBytes, ItemSprites::assetPathFor(artClassId));
}

// Squeezes the card into one line: the chips Atk 12 and Range 1 and a passive titled T give "Atk
// 12 - Range 1 - T". Passives add only their title. An item with neither chips nor passives shows
// its kind instead.
std::string ItemDetailsViewData::bindSubtitle() const {
  std::string out;
  for (const ItemStatLine& c : statLines) {
    if (!out.empty()) out += " - ";
    out += c.label + " " + c.value;
  }
  for (const ShardPassiveDisplay& p : passiveLines) {
    if (!out.empty()) out += " - ";
    out += p.title;
  }
  return out.empty() ? subtitle : out;
}

ItemDetailsViewData ItemDetailsViewData::fromStashEntry(const HeadlessInventoryEntry& e) {
  ItemDetailsViewData v;
  const ItemData* def = ItemImport::byId(e.itemClassId);
  const items::CraftedItemData* craft = e.craft ? &*e.craft : nullptr;
  v.classId = e.itemClassId;
  v.name = ItemDisplay::name(ItemInstanceView{e.itemClassId, e.enhanceLevel, craft});
  v.subtitle = craft ? ForgeTexts::craftedKindLabel(e.itemClassId, *craft) : _kindFromDef(def);
  v.artClassId = items::CraftedItemData::artOf(e.itemClassId, craft);
  // Unlike an item in hand, the entry is not asked for sprite bytes; they are looked up by the art
  // class, so artClassId must be set before this line.
  v.iconBytes = ItemSprites::bytesFor(v.artClassId);
  v.enhanceLevel = e.enhanceLevel;
  v.materialTier = e.materialTier;
  v.statLines = stashEntryStatLines(e, def);
  // A stashed item is not worn, so no cleave notice is wanted and the empty list of worn ids is
  // never looked at.
  v.abilityLines = cardAbilityLines(e.itemClassId, craft, e.enhanceLevel, false, {});
  v.footnote = _itemFootnote(e.itemClassId, e.enhanceLevel);
  if (def) v.passiveLines = ShardForgeUi::passiveLinesFor(e.appliedShardClassIds, e.itemClassId, def->row.kind);
  v.unique = craft ? craft->isUnique() : (def && def->row.unique);
  // An empty binding is treated like none, so boundTo is set only when there is a name to show.
  if (auto bound = UniqueItemRules::bindingOf(e); bound && !bound->empty()) v.boundTo = *bound;
  return v;
}

V shardPassiveBanner(const ShardPassiveDisplay& passive) {
  std::string caption = passive.label;
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char. The change happens before translation, so L10n::render is given the caption in
  // capitals.
  for (char& ch : caption) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  TextStyle captionStyle = itemPanelText(9, 0xFFD8B4FE, 700);
  captionStyle.letterSpacing = 1.5;
  TextStyle titleStyle = itemPanelText(15, 0xFFF0ABFC, 600);
  titleStyle.italic = true;
  titleStyle.letterSpacing = 0.4;
  TextStyle textStyle = itemPanelText(12, 0xFFD8B4FE);
  textStyle.height = 1.3;
  BoxDecoration d;
  d.color = Color(0xFF2E1065).withOpacity(0.2);
  d.border = BorderSide{Color(0xFF7C3AED).withOpacity(0.85), 1};
  d.borderRadius = 4;
  d.shadows = {BoxShadow{Color(0xFF7C3AED).withOpacity(0.38), {0, 0}, 12, 0}};
  return keyed("item-details-passive-" + passive.title,
               decoratedBox(d, padding(EdgeInsets::all(10),
                                       row({icon("sparkle", 16, Color(0xFFF0ABFC).withOpacity(0.95)), sizedBox(8, 0),
                                            expanded(column({text(L10n::render(caption), captionStyle), sizedBox(0, 2),
                                                             text(L10n::render(passive.title), titleStyle), sizedBox(0, 2),
                                                             text(L10n::render(passive.text), textStyle)},
                                                            FlexOptions{MainAxisAlignment::start,
                                                                        CrossAxisAlignment::start, MainAxisSize::min}))},
                                           FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start}))));
}

V uniqueAbilityCard(const std::string& line) {
  BoxDecoration d;
  d.color = Color(0x3324121C);
  d.border = BorderSide{Color(0xD9B83C73), 1};
  d.borderRadius = 4;
  d.shadows = {BoxShadow{Color(0x61B83C73), {0, 0}, 12, 0}};
  TextStyle caption = itemPanelText(9, 0xFFE47AA8, 700);
  caption.letterSpacing = 1.5;
  TextStyle body = itemPanelText(15, 0xFFF2A0BA);
  body.italic = true;
  // The key carries the whole ability line in English, which tells several cards on one popup
  // apart in any language.
  return keyed("unique-ability-card-" + line,
               decoratedBox(d, padding(EdgeInsets::symmetric(12, 8),
                                       row({icon("sparkle", 16, Color(0xFFF2A0BA)), sizedBox(8, 0),
                                            expanded(column({text(L10n::render("EPIC UNIQUE ABILITY"), caption),
                                                             sizedBox(0, 2), text(L10n::render(line), body)},
                                                            FlexOptions{MainAxisAlignment::start,
                                                                        CrossAxisAlignment::start, MainAxisSize::min}))},
                                           FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center}))));
}

V itemDetailsPopup(const ItemDetailsViewData& data, std::vector<ItemDetailAction> actions, std::function<void()> onClose,
                   std::function<void()> onBarrierTap) {
  // Without a handler of its own, a tap beside the card does the same as the close button. onClose
  // is copied here, since the close button still needs it below.
  if (!onBarrierTap) onBarrierTap = onClose;
  std::vector<V> buttons;
  for (auto& a : actions) {
    ButtonOptions bo;
    // Danger outranks primary: an action marked as both is red and outlined. Primary alone is gold
    // and filled, and anything else is bronze and outlined.
    bo.color = Color(a.danger ? 0xFFC45C5C : (a.primary ? palette::kGold : 0xFFA8885C));
    bo.icon = a.icon;
    bo.iconSize = 18;
    bo.minHeight = 42;
    // Taken before the label is translated, so the key does not depend on the language.
    const std::string key = "item-action-" + a.label;
    const std::string label = L10n::render(a.label);
    // Every button is enabled and clicks, unless its action sounds itself.
    auto press = GameSfx::withClick(a.onPressed ? a.onPressed : [] {});
    buttons.push_back(
        keyed(key, a.primary && !a.danger ? filledButton(label, press, bo) : outlinedButton(label, press, bo)));
  }
  // A rim around an inner panel: magenta for a unique item, bronze else.
  BoxDecoration rim;
  rim.color = Color(data.unique ? 0xFF1A0C14 : palette::kPanel);
  rim.border = BorderSide{Color(data.unique ? palette::kUnique : 0xFFA8885C), data.unique ? 2.5 : 1.5};
  rim.borderRadius = 14;
  rim.shadows = {BoxShadow{Color(data.unique ? 0x59B83C73 : 0x24D4A84B), {0, 0}, 16, 0}};
  // The panel lies 3 inside the rim, and its radius of 12 against the rim's 14 makes the corners
  // follow each other.
  BoxDecoration panel;
  panel.color = Color(data.unique ? 0xFF24121C : palette::kCard);
  panel.border = BorderSide{Color(data.unique ? 0xFF8F2E5A : palette::kCardLine), 1};
  panel.borderRadius = 12;
  ItemIconOptions io;
  io.enhanceLevel = data.enhanceLevel;
  io.materialTier = data.materialTier;
  io.bytes = data.iconBytes;
  io.unique = data.unique;
  io.elementGlow = data.element;
  io.animateGlow = true;
  BoxDecoration iconBox;
  iconBox.color = Color(palette::kCell);
  iconBox.border = BorderSide{Color(0xFFA8885C), 1};
  iconBox.borderRadius = 8;
  // The kind and the suffix are translated separately. The suffix brings its own leading space and
  // dash, which are part of the text looked up.
  const std::string kind = L10n::render(data.subtitle) + (data.equipped ? L10n::render(" - Equipped") : std::string());
  ButtonOptions closeOptions;
  closeOptions.tooltip = L10n::render("Close item details");
  closeOptions.semanticLabel = closeOptions.tooltip;
  // A lambda because the same line is drawn under the header and, when there are actions, above
  // their bar.
  auto bronzeRule = [] { return sizedBox(NAN, 1, coloredBox(Color(0x80A8885C))); };

  std::vector<V> titleColumn{text(L10n::render(data.name), itemPanelText(26, data.unique ? 0xFF6AF2B0 : 0xFFEDE3D0, 700))};
  if (data.unique)
    titleColumn.push_back(
        keyed("item-details-unique-label", text(L10n::render("Unique item"), itemPanelText(13, 0xFFE47AA8, 600))));
  if (data.boundTo && !data.boundTo->empty())
    titleColumn.push_back(keyed("item-details-bound-name",
                                text(L10n::render("Bound to account ") + *data.boundTo, itemPanelText(12, palette::kMuted))));

  // The header strip over its rule.
  std::vector<V> content{
      padding(EdgeInsets::only(18, 8, 8, 8),
              row({icon("mosaic", 14, Color(palette::kGold)), sizedBox(8, 0),
                   expanded(itemPanelLine(kind, itemPanelText(12, palette::kParchment))),
                   keyed("item-details-close", iconButton("close", GameSfx::withClick(onClose), closeOptions))})),
      bronzeRule()};

  std::vector<V> body{row(
      {keyed("item-details-icon",
             sizedBox(104, 104,
                      decoratedBox(iconBox, padding(EdgeInsets::all(10), ItemSprites::icon(data.artClassId, io))))),
       sizedBox(18, 0),
       flexible(column(std::move(titleColumn), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start}))})};
  // The gap is added together with the footnote, so an item without one leaves no hole under the
  // header row.
  if (data.footnote && !data.footnote->empty()) {
    body.push_back(sizedBox(0, 14));
    body.push_back(keyed("item-details-footnote", text(L10n::render(*data.footnote), itemPanelText(14, 0xFFBFA36A))));
  }
  if (!data.passiveLines.empty()) {
    body.push_back(sizedBox(0, 16));
    for (size_t i = 0; i < data.passiveLines.size(); ++i) {
      // The gap goes between banners only, as the 16 added after this block already parts the last
      // one from what follows.
      if (i > 0) body.push_back(sizedBox(0, 8));
      body.push_back(shardPassiveBanner(data.passiveLines[i]));
    }
  }
  body.push_back(sizedBox(0, 16));
  // The notice needs all three lists to be empty. An item with abilities but no chips shows
  // neither chips nor notice, and goes straight on to its ability cards.
  if (data.statLines.empty() && data.abilityLines.empty() && data.passiveLines.empty()) {
    body.push_back(text(L10n::render("No combat stats"), itemPanelText(13, palette::kMuted)));
  } else if (!data.statLines.empty()) {
    // A long value takes the body's whole width.
    body.push_back(layoutBuilder([lines = data.statLines](BuildContext&, const Constraints& k) -> V {
      // An unbounded width cannot be shared out among chips, so a fixed one steps in: the widest
      // card of 520 less the body's padding of 22 on both sides gives 476. The builder works on
      // its own copy of the chips, as it may run after data is gone.
      const double bodyWidth = std::isfinite(k.maxWidth) ? k.maxWidth : 476;
      std::vector<V> chips;
      for (const auto& c : lines) chips.push_back(detailsChip(c, statChipWidth(c.value, bodyWidth)));
      WrapOptions wo;
      wo.spacing = wo.runSpacing = 10;
      return wrap(std::move(chips), wo);
    }));
  }
  if (!data.abilityLines.empty()) {
    body.push_back(sizedBox(0, 16));
    for (const std::string& line : data.abilityLines) {
      body.push_back(uniqueAbilityCard(line));
      body.push_back(sizedBox(0, 8));
    }
  }
  content.push_back(padding(
      EdgeInsets::only(22, 18, 22, 8),
      column(std::move(body), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min})));
  // Without actions the bar is left out together with its gap and rule, so the card ends with its
  // body.
  if (!buttons.empty()) {
    // The action bar: a dark strip under a rule, its buttons at the end.
    WrapOptions bw;
    bw.spacing = bw.runSpacing = 8;
    bw.alignment = WrapAlignment::end;
    content.push_back(sizedBox(0, 8));
    content.push_back(bronzeRule());
    content.push_back(keyed("item-details-actions",
                            decoratedBox(BoxDecoration{.color = Color(0xFF15100C)},
                                         padding(EdgeInsets::symmetric(16, 12), wrap(std::move(buttons), bw)))));
  }
  BoxDecoration barrier;
  barrier.color = Color(0xB3000000);
  V list =
      column(std::move(content), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  // The order sets the layers: the darkened barrier fills the screen first and the card is laid
  // over it.
  return stack(
      {positionedFill(
           keyed("item-details-barrier",
                 gestureDetector(decoratedBox(barrier), GestureCallbacks{.onTap = onBarrierTap}, HitBehavior::opaque))),
       layoutBuilder([rim, panel, list](BuildContext&, const Constraints& k) -> V {
         // The card keeps a margin on small screens and scrolls when its
         // ability cards outgrow the screen.
         const double width = std::clamp(k.maxWidth - 36, 0.0, 520.0);
         // The smaller of two limits holds: 48 less than the screen, or 82% of it. A height of 600
         // allows 492, where the share rules; a height of 200 allows 152, where the margin does.
         // The lower bound of 0 keeps a tiny screen from giving a negative size.
         const double maxHeight = std::clamp(k.maxHeight - 48, 0.0, 0.82 * k.maxHeight);
         Constraints c;
         // Equal minimum and maximum fix the width, while the height gets only an upper limit.
         // With the shrink-wrapped scroll view, a short card stays as low as its content and a
         // long one scrolls.
         c.minWidth = c.maxWidth = width;
         c.maxHeight = maxHeight;
         // The clip has the panel's radius of 12, so content scrolled past the edge does not paint
         // over the rounded corners.
         V inner = decoratedBox(panel, clipRRect(12, scrollView(list, nullptr, ScrollOptions{.shrinkWrap = true})));
         // The empty tap handler is needed: it takes taps that land on the card itself, which
         // would otherwise reach the barrier behind it and run its callback.
         return center(keyed("item-details-card",
                             gestureDetector(constrainedBox(c, decoratedBox(rim, padding(EdgeInsets::all(3), inner))),
                                             GestureCallbacks{.onTap = [] {}}, HitBehavior::opaque)));
       })});
}

}  // namespace vorthune::inventory_ui
