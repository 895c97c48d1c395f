#include "components/ui/inventory/inventory_panel.h"

#include <cmath>

#include "components/ui/game_ui_theme.h"
#include "components/ui/hud_widgets.h"
#include "components/ui/inventory/item_cells.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"

// The frame every full panel shares and the titled card inside it.
namespace vorthune::inventory_ui {

using namespace engine::ui;

// The header's band, darker than the panel.
constexpr uint32_t kFrameHeaderFill = 0xFF0F0C09;

// ---- frame and cards ------------------------------------------------------------------------

V InventoryPanel::build(BuildContext&) const {
  auto self = *this;
  return layoutBuilder([self](BuildContext& context, const Constraints& c) -> V {
    const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 1280;
    const double h = std::isfinite(c.maxHeight) ? c.maxHeight : 720;
    const PanelFrameLayout l =
        panelFrameLayout(w, h, self.mobileScheme, self.width, self.height, self.subtitle.has_value(), self.fitContent);
    // A panel docked beside the world is closed by its pane, not by itself.
    std::function<void()> close = DockedPanel::of(context) ? nullptr : self.onClose;
    V subtitleLine;
    if (self.subtitle)
      subtitleLine =
          self.subtitleView ? self.subtitleView : itemPanelLine(*self.subtitle, itemPanelText(13, palette::kMuted));
    auto closeButton = [&close, &l](double least) -> V {
      ButtonOptions o;
      o.tooltip = L10n::render("Close");
      o.semanticLabel = o.tooltip;
      if (l.compact) o.minHeight = least;
      return keyed("inventory-close", iconButton("close", close, o));
    };
    V headerRow;
    if (l.portraitHeader) {
      // Phones held upright: the title and close on one line, the subtitle
      // on up to two under it.
      std::vector<V> top{icon("shield", 20, Color(kAccentGold)), sizedBox(8, 0),
                         expanded(itemPanelLine(self.title, itemPanelText(17, kAccentGold, 700)))};
      if (close) top.push_back(sizedBox(36, 36, closeButton(36)));
      TextOptions two;
      two.style = itemPanelText(12, palette::kMuted);
      two.maxLines = 2;
      two.overflow = TextOverflow::ellipsis;
      V second = self.subtitleView ? self.subtitleView : text(*self.subtitle, two);
      headerRow = keyed("inventory-portrait-header",
                        column({row(std::move(top)), sizedBox(0, 2), second},
                               FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::stretch}));
    } else {
      std::vector<V> titles{itemPanelLine(self.title, itemPanelText(l.titleSize, kAccentGold, 700))};
      if (subtitleLine) {
        titles.push_back(sizedBox(10, 0));
        titles.push_back(flexible(subtitleLine));
      }
      std::vector<V> header{icon("shield", l.compact && l.landscape ? 18 : 22, Color(kAccentGold)), sizedBox(10, 0),
                            expanded(row(std::move(titles)))};
      if (close) header.push_back(closeButton(32));
      headerRow = row(std::move(header));
    }
    BoxDecoration band;
    band.color = Color(kFrameHeaderFill);
    band.borderRadius = 12;
    BoxDecoration frame;
    frame.color = Color(palette::kPanel);
    frame.border = BorderSide{Color(kAccentGold), 1.5};
    frame.borderRadius = 12;
    frame.shadows = {BoxShadow{Color(0x99000000), {0, 6}, 18, 0}};
    // The band's top corners follow the frame's; its lower ones are cut
    // away. No rounded clip over the whole panel: under one, every draw of
    // the body leaves the canvas's fast paths.
    V headerBox = sizedBox(
        NAN, l.headerHeight,
        clipRect(stack({positioned(PositionedSpec{.left = 0, .top = 0, .right = 0, .height = l.headerHeight + 12},
                                   decoratedBox(band)),
                        positionedFill(padding(EdgeInsets::symmetric(l.compact ? 10 : 16, 0), headerRow))})));
    V rule = sizedBox(NAN, 1, coloredBox(Color(0x80D4A84B)));
    if (self.fitContent) {
      // As tall as the content, up to the screen; a body that does not
      // flex itself scrolls once it is taller.
      const bool flexes = dynamic_cast<const Flexible*>(self.body.get()) != nullptr;
      V body = flexes ? self.body : flexible(scrollView(self.body, nullptr, ScrollOptions{.shrinkWrap = true}));
      Constraints k;
      k.minWidth = k.maxWidth = l.width;
      k.maxHeight = l.height;
      return center(keyed(
          "inventory-panel",
          constrainedBox(k, decoratedBox(frame, column({headerBox, rule, body},
                                                       FlexOptions{MainAxisAlignment::start,
                                                                   CrossAxisAlignment::stretch, MainAxisSize::min})))));
    }
    return center(keyed(
        "inventory-panel",
        sizedBox(l.width, l.height,
                 decoratedBox(frame, column({headerBox, rule, expanded(clipRect(self.body))},
                                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch})))));
  });
}

V inventorySectionCard(const std::string& title, V child, SectionCardOptions o) {
  return builder([title, child = std::move(child), o = std::move(o)](BuildContext& context) -> V {
    BoxDecoration card;
    card.color = Color(palette::kCard);
    card.border = BorderSide{Color(palette::kCardLine), 1};
    card.borderRadius = 8;
    V content = padding(EdgeInsets::all(o.padding), child);
    std::vector<V> parts;
    if (!DockedPanel::of(context)) {
      TextStyle ts = itemPanelText(o.compact ? 12 : 13, 0xFFBFA268, 600);
      ts.letterSpacing = 0.6;
      std::vector<V> head;
      if (o.leading) {
        head.push_back(o.leading);
        head.push_back(sizedBox(6, 0));
      }
      head.push_back(flexible(itemPanelLine(title, ts), 1));
      if (o.trailing) {
        head.push_back(sizedBox(8, 0));
        // A long badge shrinks rather than push the title out.
        head.push_back(flexible(align(Alignment::centerRight(), fittedBox(o.trailing, BoxFit::scaleDown)), 3));
      }
      parts.push_back(padding(EdgeInsets::symmetric(10, o.compact ? 4 : 7),
                              row(std::move(head), FlexOptions{MainAxisAlignment::spaceBetween})));
      parts.push_back(sizedBox(NAN, 1, coloredBox(Color(0x59D4A84B))));
    }
    parts.push_back(o.scrollable ? expanded(content) : content);
    // A square clip: the padding keeps the content off the rounded
    // corners, and under a rounded clip every draw of the cards' cells
    // leaves the canvas's fast paths.
    return decoratedBox(
        card, clipRect(column(std::move(parts), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                            o.scrollable ? MainAxisSize::max : MainAxisSize::min})));
  });
}

}  // namespace vorthune::inventory_ui
