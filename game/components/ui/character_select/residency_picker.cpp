/*
 * Builds the picker page and its map dialog over one static list of cards and hands the chosen
 * land id back to the caller. showResidencyPicker() pushes the route and waits for it; the confirm
 * button pops that route with the id of the selected card, which becomes the result. The page
 * state keeps just the index of the selected card, and a tap on a card changes it and rebuilds. A
 * card's map button opens a dialog that gets a pointer into the static list, loads its minimap
 * asynchronously and disposes a snapshot only if it made it itself. Loads that outlive their view
 * check a mounted flag before they touch its state.
 */
#include "components/ui/character_select/residency_picker.h"

#include <algorithm>

#include "audio/game_sfx.h"
#include "components/game/map/game_map.h"
#include "components/game/map/minimap_cache.h"
#include "components/ui/creature_animation_preview.h"
#include "components/ui/shell_dialog.h"
#include "l10n/l10n.h"
#include "platform/gfx/codec.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"
#include "sim/residency_areas.h"

namespace vorthune {

using namespace engine::ui;

// Built on first use and kept for the whole run, so references and pointers to its cards stay
// valid; the map dialog and the tap handlers below rely on that.
const std::vector<ResidencyCard>& residencyCards() {
  static const std::vector<ResidencyCard> cards = [] {
    struct Text {
      const char* town;
      const char* blurb;
      std::array<int64_t, 3> monsters;
    };
    // Paired with kResidencyAreas by position, not by land id: texts[0] goes with the first area.
    // Reordering one list means reordering the other, and the areas may not outnumber these three
    // entries.
    const std::array<Text, 3> texts{{{"Kaldvik", "A timber village on a frozen fjord.", {1350, 1351, 1352}},
                                     {"Waset", "A river town between the dunes and the tombs.", {1300, 1301, 1302}},
                                     {"Vyre Watch", "The walled city above the Vorthune.", {1100, 1147, 1149}}}};
    std::vector<ResidencyCard> out;
    for (size_t i = 0; i < kResidencyAreas.size(); ++i) {
      const auto& a = kResidencyAreas[i];
      // The land pointer is stored as found, and landId() and floorId() dereference it without a
      // test, so the land id of an area has to be one that Lands knows.
      out.push_back({Lands::byId(a.landId), texts[i].town, texts[i].blurb, std::string(a.mapAsset),
                     {a.column, a.row, a.width, a.height}, texts[i].monsters});
    }
    return out;
  }();
  return cards;
}

// A 1280 x 800 screen gives 800 - 120 = 680; 1920 x 1080 would give 960 and is cut to 720; 400 x
// 300 would give 180 and is raised to 240.
double residencyMapSide(double width, double height) { return std::clamp(std::min(width, height) - 120, 240.0, 720.0); }

namespace {

constexpr uint32_t kResidencyGold = 0xFFD4A84B;
constexpr uint32_t kResidencyParchment = 0xFFEDE3D0;

// The town picture, decoded once per card view; a plain dark box until (or
// unless) it loads.
class ResidencyAreaPicture : public StatefulView {
 public:
  explicit ResidencyAreaPicture(std::string a) : asset(std::move(a)) {}
  std::string asset;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Loads once in initState(), so rebuilding the card, for instance on a selection change, does not
// read the file again while this state lives.
class ResidencyAreaPictureState : public ViewState<ResidencyAreaPicture> {
 public:
  void initState() override {
    auto mounted = mountedFlag();
    // The lambda captures nothing and takes the path by value: its closure dies with initState(),
    // while the coroutine goes on and may use only what its own frame holds.
    auto load = [](std::string path) -> engine::Future<engine::gfx::Image> {
      auto read = engine::AssetBundle::root().loadBytes(path);
      auto bytes = co_await read;
      auto decode = engine::gfx::decodeImageAsync(std::move(bytes), 640);
      co_return co_await decode;
    };
    auto f = load(view().asset);
    // The flag is tested first because the view may be gone when the load ends, and then this
    // points to nothing. An error leaves _image empty, so the dark box stays.
    f.onComplete([this, f, mounted] {
      if (!*mounted || f.hasError()) return;
      setState([&] { _image = f.get(); });
    });
  }
  V build(BuildContext&) override {
    V fill = _image ? image(*_image, NAN, NAN, BoxFit::cover) : coloredBox(Color(0xFF14100E));
    // Box and picture share one aspect ratio, so the card keeps its height when the picture
    // arrives.
    return clipRRect(10, aspectRatio(1.6, fill));
  }

 private:
  std::optional<engine::gfx::Image> _image;
};

std::unique_ptr<ViewStateBase> ResidencyAreaPicture::createState() const {
  return std::make_unique<ResidencyAreaPictureState>();
}

// Stateless: the selection comes in as a flag and both actions as callbacks. The land id is part
// of the keys, which keeps those of the cards apart on one page.
V residencyCardView(BuildContext& c, const ResidencyCard& card, bool selected, std::function<void()> onTap,
                    std::function<void()> onMap) {
  const std::string id = card.landId();
  TextStyle title;
  title.fontSize = 24;
  title.fontWeight = 700;
  title.color = selected ? Color(kResidencyGold) : Color(kResidencyParchment);
  TextOptions to;
  to.style = title;
  to.maxLines = 1;
  to.overflow = TextOverflow::ellipsis;
  TextOptions blurb;
  blurb.style = mutedTextStyle(c);
  blurb.maxLines = 2;
  blurb.overflow = TextOverflow::ellipsis;

  ButtonOptions mapButton;
  mapButton.tooltip = L10n::render("Map");
  mapButton.semanticLabel = L10n::render("Map");
  // The map button lies over the picture, 8 from the top and 8 from the right; NAN leaves a side
  // or a size unset.
  V picture = stack({keyed("residency-area-" + id, make<ResidencyAreaPicture>(card.areaAsset())),
                     positioned(PositionedSpec{NAN, 8, 8, NAN, NAN, NAN},
                                keyed("residency-map-" + id,
                                      decoratedBox(BoxDecoration{Color(0xCC000000), {}, BorderSide{}, 0, true},
                                                   tooltip(L10n::render("Map"), iconButton("map", GameSfx::withClick(onMap), mapButton)))))});

  std::vector<V> monsters;
  for (int64_t creature : card.monsters) {
    // A creature the catalogue has no look for keeps its place with a paw.
    V paw = keyed("residency-monster-placeholder-" + id + "-" + std::to_string(creature), center(icon("pets", 30, Color(kResidencyParchment).withOpacity(0.8))));
    // The paw goes into the preview as its fallback. Land and creature are both in the key, so a
    // creature listed for two lands would still get two different keys.
    monsters.push_back(keyed("residency-monster-" + id + "-" + std::to_string(creature),
                             sizedBox(56, 56, fittedBox(make<CreatureAnimationPreview>(creature, 3, paw), BoxFit::scaleDown))));
  }
  BoxDecoration band;
  band.color = Color(0xFF000000).withOpacity(0.3);
  band.border = BorderSide{Color(kResidencyGold).withOpacity(0.3), 1};
  band.borderRadius = 8;
  // The 56 high creature cells are centred in a band of 64, which leaves 4 above and 4 below.
  V monsterRow = decoratedBox(band, sizedBox(NAN, 64, row(monsters, FlexOptions{MainAxisAlignment::spaceEvenly,
                                                                                 CrossAxisAlignment::center,
                                                                                 MainAxisSize::max, 0})));

  BoxDecoration frame;
  frame.color = selected ? Color(0xFF2A211B) : Color(0xFF1F1814);
  frame.border = BorderSide{selected ? Color(kResidencyGold) : Color(kResidencyGold).withOpacity(0.35), selected ? 3.0 : 1.0};
  frame.borderRadius = 14;
  V body = decoratedBox(
      frame, padding(EdgeInsets::all(14),
                     column({keyed("residency-title-" + id, text(L10n::render(card.town), to)), sizedBox(NAN, 4),
                             text(L10n::render(card.blurb), blurb), sizedBox(NAN, 10), picture, sizedBox(NAN, 10),
                             monsterRow},
                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min, 0})));
  // The tap area covers the whole card and uses the same radius of 14 as the frame.
  return keyed("residency-card-" + id, tapTarget(body, GameSfx::withClick(onTap), 14));
}

// Holds the selection and nothing else; cards and texts are taken from residencyCards() at every
// build.
class ResidencyPickerPageState : public ViewState<ResidencyPickerPage> {
 public:
  V build(BuildContext& c) override {
    // Tap handlers and the layout callback use this pointer after build() has returned, so it has
    // to be the view's own context and not a temporary one.
    BuildContext* ctx = &c;
    const auto& cards = residencyCards();
    const ResidencyCard& chosen = cards[_selected];
    TextStyle title;
    title.fontSize = 32;
    title.fontWeight = 700;
    title.color = Color(kResidencyGold);
    // Copied into the layout callback below. Holding cards by reference is fine there because it
    // refers to the static list and not to a local of this build.
    auto cardAt = [this, ctx, &cards](size_t i) {
      return residencyCardView(*ctx, cards[i], i == _selected, [this, i] { setState([&] { _selected = i; }); },
                               [ctx, card = &cards[i]] {
                                 // The dialog receives the address of a card in the static list,
                                 // so it does not depend on this page's state being rebuilt.
                                 std::function<V(BuildContext&)> b = [card](BuildContext&) -> V {
                                   return make<ResidencyMapDialog>(card);
                                 };
                                 showDialog(*ctx, b);
                               });
    };
    ButtonOptions confirm;
    confirm.minHeight = 52;
    confirm.textStyle.fontSize = 18;
    confirm.textStyle.fontWeight = 700;
    // Called during layout, after this build has returned: it holds copies only.
    auto confirmButton = [confirm, ctx, town = std::string(chosen.town), id = chosen.landId()](bool expand) {
      // The captured options are const inside the lambda, so the width setting goes on a copy.
      ButtonOptions o = confirm;
      o.expand = expand;
      // The id given to popRoute() is the route's result, which showResidencyPicker() is waiting
      // for.
      return keyed("residency-confirm", filledButton(L10n::render("Live in ") + L10n::render(town),
                                                     GameSfx::withClick([ctx, id] { popRoute(*ctx, id); }), o));
    };
    V hint = keyed("residency-hint", uiText("A Hearthwarden in every town can move your residency later.", mutedTextStyle(c)));

    // Chooses the arrangement by the width the page really gets, before its padding of 24 is taken
    // off: 900 is wide, 899 is narrow. It runs again on a new width without a new build of the
    // state.
    V content = layoutBuilder([cardAt, confirmButton, hint, title](BuildContext& lc, const Constraints& k) -> V {
      const bool wide = k.maxWidth >= ResidencyPickerPage::kWideFrom;
      V header = column({uiText("Choose your residency", title, TextAlign::center), sizedBox(NAN, 6),
                         uiText("Your adventure starts in this town, and you wake here after death.", bodyTextStyle(lc),
                                TextAlign::center)},
                        FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min, 0});
      V cardsView;
      V footer;
      if (wide) {
        std::vector<V> items;
        for (size_t i = 0; i < residencyCards().size(); ++i) {
          if (i) items.push_back(sizedBox(18, NAN));
          // The cards share the row evenly. With three cards in the full 1500, two gaps of 18
          // leave 1464, so 488 for each.
          items.push_back(expanded(cardAt(i)));
        }
        // Only the cards scroll. Header and footer stay outside the scroll view, which keeps the
        // confirm button in reach on a low screen.
        cardsView = keyed("residency-wide", expanded(scrollView(center(maxWidth(1500, row(items, FlexOptions{
                                                                                      MainAxisAlignment::start,
                                                                                      CrossAxisAlignment::start,
                                                                                      MainAxisSize::max, 0})))))) ;
        footer = row({expanded(hint), sizedBox(16, NAN), confirmButton(false)});
      } else {
        std::vector<V> items;
        for (size_t i = 0; i < residencyCards().size(); ++i) {
          if (i) items.push_back(sizedBox(NAN, 14));
          // One card per row, centred and no wider than 560, so that it does not stretch on a
          // width just below the wide limit.
          items.push_back(center(maxWidth(560, cardAt(i))));
        }
        cardsView = keyed("residency-narrow",
                          expanded(scrollView(column(items, FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                                        MainAxisSize::min, 0}))));
        footer = column({center(hint), sizedBox(NAN, 10), confirmButton(true)},
                        FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min, 0});
      }
      return padding(EdgeInsets::all(24),
                     column({header, sizedBox(NAN, 18), cardsView, sizedBox(NAN, 14), footer},
                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::max, 0}));
    });
    return keyed("residency-picker", coloredBox(Color(0xFF120E0B), content));
  }

 private:
  // Index into residencyCards(). The start value 0 needs a list that is not empty, since build()
  // reads the chosen card without a test.
  size_t _selected = 0;
};

// Goes from spinner to map or message exactly once; a failed load is not tried again until the
// dialog is opened anew.
class ResidencyMapDialogState : public ViewState<ResidencyMapDialog> {
 public:
  // Takes the floor's snapshot from the shared cache if there is one, else makes one from the
  // card's map asset. The two differ in ownership: the cached one belongs to the cache, the one
  // made here must be disposed by this dialog.
  void initState() override {
    auto mounted = mountedFlag();
    const ResidencyCard* card = view().card;
    // The card, the flag and the owner box are parameters, not captures, because the coroutine
    // outlives the closure. It never touches this, as the dialog may close while it waits.
    auto load = [](const ResidencyCard* card, std::shared_ptr<const bool> mounted,
                   std::shared_ptr<std::shared_ptr<MinimapSnapshot>> owned)
        -> engine::Future<std::shared_ptr<MinimapSnapshot>> {
      auto grounds = MinimapCache::instance().loadHuntingGrounds();
      co_await grounds;
      if (auto cached = MinimapCache::instance().snapshotFor(card->floorId())) {
        // The cached snapshot is handed over after the wait for its floor, so the spinner stays
        // until then. It is not put in the owner box, which keeps dispose() away from it.
        auto wait = MinimapCache::instance().waitForFloor(card->floorId());
        co_await wait;
        co_return cached;
      }
      auto map = GameMap::loadCacheEntry(card->mapAsset);
      auto entry = co_await map;
      auto snap = MinimapSnapshot::fromCachedFloorMap(*entry, std::string(card->town));
      auto raster = snap->rasterize();
      // Awaited before the future completes, since build() shows the map only when the snapshot
      // has an image.
      co_await raster;
      // Closed meanwhile: nobody will show it, so it goes at once.
      if (!*mounted) {
        // The snapshot returned next is already disposed. That does no harm, as the completion
        // handler sees the same flag and drops the result.
        snap->dispose();
        co_return snap;
      }
      *owned = snap;
      co_return snap;
    };
    // A shared box around the pointer: the coroutine can fill it without reaching into this state,
    // and dispose() can look into it whether the load has finished or not.
    _owned = std::make_shared<std::shared_ptr<MinimapSnapshot>>();
    auto f = load(card, mounted, _owned);
    f.onComplete([this, f, mounted] {
      if (!*mounted) return;
      // Done is set for success and failure alike, as it is what ends the spinner. The result is
      // read only without an error.
      setState([&] {
        _done = true;
        if (f.hasError()) _failed = true;
        else _snapshot = f.get();
      });
    });
  }
  // While the load still runs the box is empty and nothing is freed here; the coroutine then
  // disposes its snapshot itself once it finds the dialog closed.
  void dispose() override {
    if (_owned && *_owned) (*_owned)->dispose();
  }
  V build(BuildContext& c) override {
    auto& theme = ThemeData::of(c);
    const Size screen = ScreenMetrics::of(c).size;
    const double side = residencyMapSide(screen.width, screen.height);
    BuildContext* ctx = &c;
    TextStyle title;
    title.fontSize = 20;
    title.fontWeight = 700;
    title.color = theme.primary;
    TextOptions to;
    to.style = title;
    to.maxLines = 1;
    to.overflow = TextOverflow::ellipsis;
    V inner;
    // The order matters: before the load ends _snapshot is null too, and without the first test
    // the dialog would open with the failure message. A snapshot without an image counts as a
    // failure.
    if (!_done) inner = center(spinner());
    else if (_failed || !_snapshot || !_snapshot->image) inner = center(uiText("Map unavailable.", bodyTextStyle(c)));
    else inner = image(*_snapshot->image, side, side, BoxFit::contain);
    BoxDecoration box;
    box.color = Color(0xFF0B0907);
    box.border = BorderSide{theme.primary.withOpacity(0.5), 1};
    box.borderRadius = 8;
    const std::string id = view().card->landId();
    // The title row gets the same width as the map square, so the close button ends at the map's
    // right edge and a long title is cut with an ellipsis.
    return keyed("residency-map-dialog",
                 decoratedBox(BoxDecoration{theme.surface, {}, BorderSide{theme.primary.withOpacity(0.6), 1}, 14},
                              padding(EdgeInsets::all(14),
                                      column({sizedBox(side, NAN, row({expanded(text(L10n::render("Map of ") +
                                                                                         Lands::labelForOffset(*view().card->land, 0),
                                                                                     to)),
                                                                       keyed("residency-map-close",
                                                                             iconButton("close", GameSfx::withClick([ctx] { popRoute(*ctx); })))})),
                                              sizedBox(NAN, 10),
                                              keyed("residency-minimap-" + id,
                                                    decoratedBox(box, sizedBox(side, side, clipRRect(8, inner))))},
                                             FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center,
                                                         MainAxisSize::min, 0}))));
  }

 private:
  // Holds a snapshot made by this dialog, never one from the cache; null inside until there is
  // one.
  std::shared_ptr<std::shared_ptr<MinimapSnapshot>> _owned;
  // The snapshot on show, whether cached or made here; it says nothing about who disposes it.
  std::shared_ptr<MinimapSnapshot> _snapshot;
  bool _done = false;
  bool _failed = false;
};

}  // namespace

std::unique_ptr<ViewStateBase> ResidencyPickerPage::createState() const {
  return std::make_unique<ResidencyPickerPageState>();
}
std::unique_ptr<ViewStateBase> ResidencyMapDialog::createState() const {
  return std::make_unique<ResidencyMapDialogState>();
}

// The result is passed on as the route gives it, so callers have to deal with an optional without
// a value.
engine::Future<std::optional<std::string>> showResidencyPicker(BuildContext& context) {
  auto route = std::make_shared<PageRoute>([](BuildContext&) -> V { return make<ResidencyPickerPage>(); },
                                           "residency-picker");
  // Only the confirm button leaves the page.
  route->willPop = [] { return false; };
  auto closed = pushRoute<std::string>(context, route);
  auto r = co_await closed;
  co_return r;
}

}  // namespace vorthune
