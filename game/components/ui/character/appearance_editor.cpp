/*
 * Builds the look editor, a moving character preview beside style steppers, colour rows and a
 * reset button, and puts a chosen look on the wearer. A control copies the current look, changes
 * its own part and hands the whole look to the callback. The tab applies that look and rebuilds
 * from the wearer, so the controls keep no look of their own. The colour dialog edits a private
 * HSV value and answers with packed RGB, with -1 for the original colour, or with nothing when
 * dismissed. The preview reloads its sheets when the look, armour or weapon changes and plays them
 * on one animation controller.
 */
#include "components/ui/character/appearance_editor.h"

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/game/appearance/held_weapon_painter.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/item_icons.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_items.h"
#include "utils/pixel_art_paint.h"

namespace vorthune {

namespace ui = engine::ui;
using engine::gfx::Color;

namespace {

constexpr Color kEditorPanel = Color(0xFF1E1813);
constexpr Color kEditorInk = Color(0xFFE9DCC4);
constexpr Color kEditorMuted = Color(0xFFA8885C);

ui::TextStyle editorStyle(double size, Color colour, int weight = 400) {
  ui::TextStyle s;
  s.fontSize = size;
  s.color = colour;
  s.fontWeight = weight;
  return s;
}

ui::V editorLabel(const std::string& text, double size = 13, Color colour = kEditorInk, int weight = 400) {
  return ui::make<GameUiText>(text, true, editorStyle(size, colour, weight));
}

// Changes only ASCII a to z; other bytes pass through untouched, so multi-byte text is not broken
// up.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  return out;
}

// Keeps the low 24 bits and forces full alpha, so stray higher bits in the stored number can't
// make the colour translucent.
Color opaque(int64_t rgb) { return Color(0xFF000000u | uint32_t(rgb & 0xFFFFFF)); }

// Splits 0xRRGGBB into its bytes for the colorizer. The rest of the editor reads the result as hue
// in degrees up to 360, with saturation and value from 0 to 1.
OutfitHsv hsvOf(int64_t rgb) {
  return OutfitColorizer::_rgbToHsv(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The way back from hsvOf: packs the three channels as 0xRRGGBB, the form in which looks, presets
// and the dialog's result carry a colour.
int64_t rgbOf(const OutfitHsv& hsv) {
  int r = 0, g = 0, b = 0;
  OutfitColorizer::_hsvToRgb(hsv, r, g, b);
  return (int64_t(r) << 16) | (int64_t(g) << 8) | b;
}

// The swatch of a colour row or a preset; an unset colour shows a texture.
ui::V swatch(std::optional<int64_t> rgb, bool selected, double size) {
  // The border carries the state: 3 px when selected, otherwise 1.5 px, and white for a set or
  // selected colour but muted for an unset one that is not selected.
  ui::BoxDecoration d;
  d.color = rgb ? opaque(*rgb) : Color(0xFF2A211B);
  d.border = {selected || rgb ? Color::white() : kEditorMuted, selected ? 3.0 : 1.5};
  d.borderRadius = 4;
  ui::V inner = rgb ? nullptr : ui::center(ui::icon("texture", size * 0.6, kEditorMuted));
  return ui::sizedBox(size, size, ui::decoratedBox(d, inner));
}

// Lets the preset tables be written as r, g, b triples. For example {74, 47, 27} becomes 0x4A2F1B.
std::vector<int64_t> rgbList(std::initializer_list<std::array<int, 3>> list) {
  std::vector<int64_t> out;
  for (const auto& c : list) out.push_back((int64_t(c[0]) << 16) | (int64_t(c[1]) << 8) | c[2]);
  return out;
}

}  // namespace

// The player-facing name of a region, which differs from the enum for two of them: decal reads as
// Trousers and robe as Shirt. A value outside the enum falls out of the switch and reads as Hair.
std::string_view appearanceRegionLabel(OutfitColorRegion r) {
  switch (r) {
    case OutfitColorRegion::hair: return "Hair";
    case OutfitColorRegion::skin: return "Skin";
    case OutfitColorRegion::decal: return "Trousers";
    case OutfitColorRegion::robe: return "Shirt";
    case OutfitColorRegion::eyes: return "Eyes";
    case OutfitColorRegion::shoes: return "Shoes";
  }
  return "Hair";
}

// The stable identifier of a region, used to build element keys. It follows the enum and not the
// label, so rewording a label leaves the keys alone. Two regions must not share a key, or their
// colour rows would get the same one.
std::string_view appearanceRegionKey(OutfitColorRegion r) {
  switch (r) {
    case OutfitColorRegion::hair: return "hair";
    case OutfitColorRegion::skin: return "skin";
    case OutfitColorRegion::decal: return "decal";
    case OutfitColorRegion::robe: return "robe";
    case OutfitColorRegion::eyes: return "eyes";
    case OutfitColorRegion::shoes: return "shoes";
  }
  return "hair";
}

// The order in which the colour rows appear, top to bottom. A region left out of this list gets no
// row in the editor, though the reset button goes through kOutfitColorRegions instead.
const std::vector<OutfitColorRegion>& appearanceEditorRegions() {
  static const std::vector<OutfitColorRegion> order = {OutfitColorRegion::hair, OutfitColorRegion::eyes,
                                                       OutfitColorRegion::skin, OutfitColorRegion::robe,
                                                       OutfitColorRegion::decal, OutfitColorRegion::shoes};
  return order;
}

// The tables are function statics, built on the first call, so the returned reference stays valid
// for callers to iterate. Shirt, trousers and shoes share the cloth table through the default
// branch.
const std::vector<int64_t>& appearancePresets(OutfitColorRegion r) {
  static const std::vector<int64_t> hair =
      rgbList({{28, 22, 18}, {74, 47, 27}, {122, 78, 38}, {168, 116, 58}, {217, 180, 90}, {232, 220, 176},
               {160, 160, 160}, {184, 54, 30}, {59, 95, 176}, {138, 63, 168}});
  static const std::vector<int64_t> eyes = rgbList({{24, 18, 26}, {90, 58, 34}, {58, 122, 192}, {62, 154, 74},
                                                    {138, 143, 154}, {192, 138, 42}, {192, 42, 42}, {122, 58, 192}});
  static const std::vector<int64_t> skin = rgbList({{246, 214, 188}, {236, 190, 150}, {212, 154, 106},
                                                    {174, 116, 72}, {124, 78, 46}, {78, 46, 28}, {154, 176, 122},
                                                    {138, 160, 200}});
  static const std::vector<int64_t> cloth =
      rgbList({{206, 196, 172}, {42, 42, 48}, {138, 42, 42}, {42, 74, 138}, {46, 106, 58}, {106, 74, 42},
               {176, 144, 42}, {106, 46, 122}, {74, 106, 122}, {224, 224, 224}});
  switch (r) {
    case OutfitColorRegion::hair: return hair;
    case OutfitColorRegion::eyes: return eyes;
    case OutfitColorRegion::skin: return skin;
    default: return cloth;
  }
}

std::string appearanceColorText(std::optional<int64_t> rgb) {
  if (!rgb) return "Original";
  const OutfitHsv c = hsvOf(*rgb);
  return "H " + std::to_string(int64_t(std::round(c.h))) + " deg  S " + std::to_string(int64_t(std::round(c.s * 100))) +
         "%  V " + std::to_string(int64_t(std::round(c.v * 100))) + "%";
}

// ---------------------------------------------------------------- colour row

ui::V AppearanceColorPickerRow::build(ui::BuildContext&) const {
  // The values are copied into locals because the tap handler and the dialog's continuation run
  // long after this build, and neither should reach back into this view.
  const OutfitColorRegion r = region;
  const std::optional<int64_t> current = color;
  auto changed = onChanged;
  auto pick = [r, current, changed](ui::BuildContext& ctx) {
    // Dismissed: nothing; -1: "Use original"; otherwise the new colour.
    ui::showDialogFor<int64_t>(ctx, [r, current](ui::BuildContext&) {
      return ui::make<AppearanceColorDialog>(r, current);
    }).then([changed](const std::optional<int64_t>& result) {
      if (!result || !changed) return;
      changed(*result < 0 ? std::nullopt : std::optional<int64_t>(*result & 0xFFFFFF));
    });
  };
  ui::V content = ui::row(
      {ui::sizedBox(84, 28, ui::align(ui::Alignment::centerLeft(), editorLabel(upper(appearanceRegionLabel(r)), 12, kEditorMuted, 700))),
       swatch(current, false, 28), ui::sizedBox(10, 1),
       ui::expanded(ui::make<GameUiText>(appearanceColorText(current), current == std::nullopt,
                                         editorStyle(13, kEditorInk))),
       ui::icon("chevron-right", 20, kEditorMuted)});
  // The dialog has to be opened from a build context, and the builder supplies the one at the
  // row's own place in the tree. The content is made once outside and only wrapped here.
  return ui::builder([content, pick](ui::BuildContext& ctx) {
    ui::BuildContext* at = &ctx;
    return ui::tapTarget(ui::padding(ui::EdgeInsets::symmetric(6, 4), content), GameSfx::withClick([pick, at] { pick(*at); }));
  });
}

// ---------------------------------------------------------------- colour dialog

std::unique_ptr<ui::ViewStateBase> AppearanceColorDialog::createState() const {
  return std::make_unique<_AppearanceColorDialogState>();
}

// Starts from the region's present colour. Without one it starts at hue 0 with full saturation and
// value, which is pure red, so pressing Apply untouched sets red rather than keeping the original.
void _AppearanceColorDialogState::initState() {
  if (view().initial) _hsv = hsvOf(*view().initial);
  else _hsv = {0, 1, 1};
}

// Sliders and presets both change the colour through here, so a change also rebuilds the dialog.
// That rebuild refreshes the preview, the texts and the colour that Apply has captured.
void _AppearanceColorDialogState::_setHsv(OutfitHsv hsv) {
  setState([&] { _hsv = hsv; });
}

// The state is kept in HSV and turned into RGB only on reading. A grey has no hue in RGB, so with
// RGB as the state, dragging saturation down to 0 and up again would lose the chosen hue.
int64_t _AppearanceColorDialogState::editedRgb() const { return rgbOf(_hsv); }

ui::V _AppearanceColorDialogState::build(ui::BuildContext& c) {
  const ui::Size screen = ui::ScreenMetrics::of(c).size;
  // Leaves 16 px on either side within fixed limits: a 360 px wide screen gives 328, and an 800 px
  // one stops at 380.
  const double width = std::clamp(screen.width - 32, 320.0, 380.0);
  const OutfitColorRegion region = view().region;
  const int64_t edited = editedRgb();

  std::vector<ui::V> presets;
  for (int64_t p : appearancePresets(region)) {
    const OutfitHsv target = hsvOf(p);
    // The ring appears when the edited colour, converted back from HSV, equals the preset exactly.
    // After a tap it therefore relies on the round trip through hsvOf and rgbOf giving the same
    // three bytes.
    presets.push_back(ui::keyed("appearance-preset-" + std::to_string(p),
                                ui::tapTarget(swatch(p, p == edited, 30), GameSfx::withClick([this, target] { _setHsv(target); }))));
  }
  // One labelled slider running from 0 to max. The value is clamped before it reaches the slider,
  // so a conversion result slightly outside the range still gives a valid position. The label and
  // the slider get separate keys.
  auto sliderRow = [&](const std::string& name, double value, double max, const std::string& valueText,
                       const std::string& key, std::function<void(double)> onChanged) {
    ui::SliderOptions o;
    o.min = 0, o.max = max;
    o.onChanged = std::move(onChanged);
    // Wide enough for "Saturation: 100%" on one line.
    auto label = ui::make<GameUiText>(name + ": " + valueText, false, editorStyle(12, kEditorInk));
    label->maxLines = 1;
    label->softWrap = false;
    return ui::row({ui::sizedBox(132, 24, ui::align(ui::Alignment::centerLeft(), ui::keyed(key + "-label", label))),
                    ui::expanded(ui::keyed(key, ui::slider(std::clamp(value, 0.0, max), o)))});
  };
  const OutfitHsv h = _hsv;
  // May be null when no navigator is above the dialog; both buttons check for that and then do
  // nothing.
  auto* nav = ui::Navigator::maybeOf(c);
  std::vector<ui::V> body = {
      editorLabel(std::string(appearanceRegionLabel(region)) + " color", 16, kEditorInk, 700),
      ui::sizedBox(1, 10),
      ui::keyed("outfit-hsv-preview", ui::sizedBox(ui::kInfinity, 64, ui::decoratedBox([&] {
                  ui::BoxDecoration d;
                  d.color = opaque(edited);
                  d.borderRadius = 6;
                  d.border = {Color::white(), 1};
                  return d;
                }()))),
      ui::sizedBox(1, 10),
      ui::wrap(presets, [] {
        ui::WrapOptions w;
        w.spacing = 6;
        w.runSpacing = 6;
        return w;
      }()),
      ui::sizedBox(1, 10),
      sliderRow("Hue", h.h, 360, std::to_string(int64_t(std::round(h.h))) + " deg", "outfit-hsv-hue",
                [this](double v) { _setHsv({v, _hsv.s, _hsv.v}); }),
      sliderRow("Saturation", h.s, 1, std::to_string(int64_t(std::round(h.s * 100))) + "%", "outfit-hsv-saturation",
                [this](double v) { _setHsv({_hsv.h, v, _hsv.v}); }),
      sliderRow("Value", h.v, 1, std::to_string(int64_t(std::round(h.v * 100))) + "%", "outfit-hsv-value",
                [this](double v) { _setHsv({_hsv.h, _hsv.s, v}); }),
      ui::sizedBox(1, 12),
      ui::row({ui::expanded(ui::keyed("outfit-hsv-original",
                                      ui::outlinedButton("Use original", GameSfx::withClick([nav] {
                                                           // The cast matters: std::any keeps the exact type,
                                                           // so a bare -1 would travel as an int while the row
                                                           // asks for an int64_t. A packed colour is never
                                                           // negative, which leaves -1 free as the mark for the
                                                           // original.
                                                           if (nav) nav->pop(std::any(int64_t(-1)));
                                                         })))),
               ui::sizedBox(10, 1),
               ui::expanded(ui::keyed("outfit-hsv-apply", ui::filledButton("Apply", GameSfx::withClick([nav, edited] {
                                                                          if (nav) nav->pop(std::any(edited));
                                                                        }))))}),
  };
  ui::BoxDecoration panel;
  panel.color = kEditorPanel;
  panel.borderRadius = 10;
  panel.border = {kEditorMuted, 1};
  // The width is fixed by equal limits, while the height follows the content up to 90% of the
  // screen. Beyond that the scroll view takes over, so the buttons stay reachable on a low screen.
  return ui::center(ui::constrainedBox(
      ui::Constraints{width, width, 0, screen.height * 0.9},
      ui::decoratedBox(panel, ui::scrollView(ui::padding(ui::EdgeInsets::all(16),
                                                         ui::column(body, [] {
                                                           ui::FlexOptions f;
                                                           f.cross = ui::CrossAxisAlignment::stretch;
                                                           f.size = ui::MainAxisSize::min;
                                                           return f;
                                                         }()))))));
}

// ---------------------------------------------------------------- style pickers

int64_t AppearanceStyleRow::_step(int64_t delta) const {
  const int64_t count = int64_t(options.size());
  if (count <= 0) return 0;
  return ((index + delta) % count + count) % count;
}

ui::V AppearanceStyleRow::build(ui::BuildContext&) const {
  // An empty list shows an empty name. Otherwise the index is clamped, so reading the name can't
  // run past the list.
  const std::string name = options.empty() ? std::string() : options[size_t(std::clamp<int64_t>(index, 0, int64_t(options.size()) - 1))];
  auto changed = onChanged;
  // Both targets are worked out at build time, so a tap reports a ready index and the row changes
  // nothing itself. It shows the new style once it is rebuilt with the new index.
  const int64_t prev = _step(-1), next = _step(+1);
  return ui::keyed(keyPrefix, ui::row({
      ui::sizedBox(84, 32, ui::align(ui::Alignment::centerLeft(), editorLabel(upper(label), 12, kEditorMuted, 700))),
      ui::keyed("style-previous", ui::iconButton("chevron-left", GameSfx::withClick([changed, prev] {
                                                   if (changed) changed(prev);
                                                 }))),
      ui::expanded(ui::center(editorLabel(name, 13))),
      ui::keyed("style-next", ui::iconButton("chevron-right", GameSfx::withClick([changed, next] {
                                               if (changed) changed(next);
                                             }))),
  }));
}

ui::V AppearanceStylePickers::build(ui::BuildContext&) const {
  // The styles on offer belong to the ragdoll, so a look without one has nothing to choose from
  // and the pickers take no room.
  const CharacterPieceSet* doll = look.ragdoll();
  if (!doll) return ui::emptyBox();
  auto names = [](std::span<const std::string_view> list) {
    return std::vector<std::string>(list.begin(), list.end());
  };
  auto hairRow = std::make_shared<AppearanceStyleRow>();
  hairRow->label = "Hair style";
  hairRow->options = names(RagdollLooks::hairs(doll->id));
  // The stored style is resolved against this ragdoll's list first, so the row steps from the
  // style the look resolves to and not from the raw stored number.
  hairRow->index = RagdollLooks::resolveHair(doll->id, look.hairStyle);
  hairRow->keyPrefix = keyPrefix + "-hair-style";
  auto faceRow = std::make_shared<AppearanceStyleRow>();
  faceRow->label = "Face";
  faceRow->options = names(RagdollLooks::faces(doll->id));
  faceRow->index = RagdollLooks::resolveFace(doll->id, look.faceStyle);
  faceRow->keyPrefix = keyPrefix + "-face-style";
  const CharacterPieceAppearance current = look;
  auto changed = onChanged;
  // Reports the whole look with only the hair style replaced; the face row does the same for the
  // face. Both start from the look of this build, so the owner must pass the new look back in or
  // the next choice would undo this one.
  hairRow->onChanged = [current, changed](int64_t i) {
    if (changed) changed(current.copyWith({.hairStyle = i}));
  };
  faceRow->onChanged = [current, changed](int64_t i) {
    if (changed) changed(current.copyWith({.faceStyle = i}));
  };
  return ui::column({hairRow, ui::sizedBox(1, 6), faceRow});
}

// ---------------------------------------------------------------- preview

std::unique_ptr<ui::ViewStateBase> LayeredCharacterPreview::createState() const {
  return std::make_unique<LayeredCharacterPreviewState>();
}

// The length of one loop. 120 ms lies within the clamp's limits and is used as it is, so four
// frames take 480 ms.
engine::Duration LayeredCharacterPreviewState::period() const {
  return engine::milliseconds(std::clamp<int64_t>(120, 40, 400) * _frameCount);
}

void LayeredCharacterPreviewState::initState() {
  // The controller has to exist before the first load, because a successful load writes its
  // duration and starts playback without a null check.
  _tick = std::make_unique<ui::AnimationController>(period());
  _loadLayers();
}

void LayeredCharacterPreviewState::dispose() {
  if (_tick) _tick->dispose();
}

// Only what alters the pictures causes a reload. Scale is left out because build reads it afresh,
// and the armour is compared by its wire id.
void LayeredCharacterPreviewState::didUpdateView(const LayeredCharacterPreview& old) {
  const auto& v = view();
  const auto wire = [](const std::optional<ArmorLayerSet>& a) { return a ? a->wireId() : std::string(); };
  const bool reload = !(v.look == old.look) || wire(v.armor) != wire(old.armor) || v.weaponItemId != old.weaponItemId ||
                      v.weaponElement != old.weaponElement;
  if (reload) _loadLayers();
  // A successful reload has already synced playback, but a failed one returns before that, so a
  // changed animate flag still needs its own sync here.
  if (v.animate != old.animate) _syncPlayback();
}

// Brings the controller in line with the animate flag. A running loop is left alone, so repeated
// calls don't restart it. Turning animation off also rewinds to 0, so the figure rests on its
// first frame.
void LayeredCharacterPreviewState::_syncPlayback() {
  if (!_tick) return;
  if (view().animate) {
    if (!_tick->isAnimating()) _tick->repeat();
  } else {
    _tick->stop();
    _tick->setValue(0);
  }
}

// Loads the figure's layers at once and the held weapon later. The counter goes up first, so a
// weapon image still on its way for an earlier look no longer matches.
void LayeredCharacterPreviewState::_loadLayers() {
  ++_loads;
  const auto& v = view();
  // The world's own composition of the look: with an armour set (even an
  // empty one) the figure stands on its ragdoll, as the hero is drawn.
  const LayeredCharacterSheets::Ptr sheets = LayeredCharacterSheets::load(v.look, v.armor);
  // A failed load keeps what was shown before.
  // Called from set-up and from a view update, both followed by a build.
  _failed = !sheets || sheets->layers.empty();
  // Leaves before the layers, frame count and weapon are touched, so those three always come from
  // the same successful load.
  if (_failed) return;
  _frameCount = sheets->frameCount;
  _layers = sheets->layers;
  // Cleared at once, so the new figure is not shown holding the previous weapon while the new
  // image loads or if it never arrives.
  _weapon = {};
  if (v.weaponItemId) {
    // Suppose load 1 asks for a weapon and load 2 starts before it arrives: the token is 1, the
    // counter 2, and the image is dropped. The mounted flag is shared and tested first, since the
    // counter belongs to a state that may be gone by then.
    const int64_t token = _loads;
    auto alive = mountedFlag();
    ItemSprites::loadImageAsync(*v.weaponItemId)
        .then([this, token, alive](const std::optional<engine::gfx::Image>& img) {
          // A superseded or unmounted load is dropped.
          if (!*alive || token != _loads || !img) return;
          setState([&] { _weapon = *img; });
        });
  }
  // The new length must be set and the old loop stopped before syncing. Playback that is still
  // running would be skipped by the sync and go on without a fresh start at the new duration.
  _tick->duration = period();
  if (_tick->isAnimating()) _tick->stop();
  _syncPlayback();
}

ui::V LayeredCharacterPreviewState::build(ui::BuildContext&) {
  const auto& v = view();
  // A frame is 16 by 32 art pixels, so a scale of 5 gives a figure of 80 by 160.
  const engine::gfx::Size size{16 * v.scale, 32 * v.scale};
  if (_layers.empty()) {
    // No sprite at all: a placeholder figure rather than an empty box, so a
    // look whose sheets are missing is seen to be broken.
    if (!_failed) return ui::sizedBox(size.width, size.height);
    return ui::customPaint([](engine::gfx::Canvas& c, ui::Size s) { paintPlaceholderFigure(c, {s.width, s.height}); },
                           {size.width, size.height});
  }
  // The painter works on copies taken here. Ticks repaint from these, and a later load becomes
  // visible only through the next build.
  std::vector<engine::gfx::Image> layers = _layers;
  engine::gfx::Image weapon = _weapon;
  const std::optional<int64_t> weaponId = v.weaponItemId;
  const std::optional<DamageElement> element = v.weaponElement;
  const double scale = v.scale;
  const int64_t frames = _frameCount;
  const bool animate = v.animate;
  ui::AnimationController* tick = _tick.get();
  // Only the part inside this builder is rebuilt on a tick; the layers and sizes are not gathered
  // again for every frame.
  return ui::listenableBuilder(tick, [=](ui::BuildContext&) {
    // Turns the controller's 0 to 1 into a frame index. With 4 frames, 0.6 gives floor(2.4) = 2,
    // and exactly 1.0 would give 4, which the clamp brings back to 3, the last frame in the sheet.
    const int64_t frame = animate ? std::clamp<int64_t>(int64_t(std::floor(tick->value() * double(frames))), 0, frames - 1) : 0;
    return ui::customPaint(
        [=](engine::gfx::Canvas& c, ui::Size s) {
          // The frames lie side by side in the sheet, 16 px apart, so frame 3 starts at x = 48.
          // The same rectangle is used for all layers, so their sheets must share this layout.
          const engine::gfx::Rect src = engine::gfx::Rect::fromLTWH(16.0 * double(frame), 0, 16, 32);
          const engine::gfx::Rect dst = engine::gfx::Rect::fromLTWH(0, 0, s.width, s.height);
          // Drawn before the layers, so the figure covers the weapon where they overlap. Until the
          // image has arrived the figure is painted without it.
          if (weapon && weaponId)
            HeldWeaponPainter::paintImage(c, element, frame, HeldWeaponLayout::poseFor(weaponId), weapon, scale);
          for (const auto& l : layers) c.drawImageRect(l, src, dst, pixelArtPaint());
        },
        {size.width, size.height});
  });
}

// ---------------------------------------------------------------- the editor

ui::V AppearanceEditor::build(ui::BuildContext&) const {
  const CharacterPieceAppearance current = look;
  auto changed = onChanged;
  // Takes over the check for an unset callback, so the controls below can report without testing
  // for it.
  auto report = [changed](const CharacterPieceAppearance& l) {
    if (changed) changed(l);
  };
  auto preview = ui::make<LayeredCharacterPreview>();
  preview->look = look;
  preview->armor = armor;
  preview->scale = 5;
  preview->animate = true;

  std::vector<ui::V> controls;
  controls.push_back(ui::make<AppearanceStylePickers>(look, report, "appearance"));
  controls.push_back(ui::sizedBox(1, 8));
  for (OutfitColorRegion r : appearanceEditorRegions()) {
    // The key comes from the region and not from the position, so a row keeps its identity if the
    // order of regions changes.
    controls.push_back(ui::keyed("appearance-color-" + std::string(appearanceRegionKey(r)),
                                 ui::make<AppearanceColorPickerRow>(r, regionColor(current, r),
                                                                    [current, r, report](std::optional<int64_t> c) {
                                                                      report(appearanceWithRegionColor(current, r, c));
                                                                    })));
  }
  // With no colour set, the reset button is given an empty function instead of a handler, as there
  // is nothing to reset.
  const bool anyColour = OutfitColorizer::hasColors(current);
  controls.push_back(ui::sizedBox(1, 8));
  controls.push_back(ui::keyed(
      "appearance-reset-colors",
      ui::outlinedButton("Reset all colors",
                         anyColour ? GameSfx::withClick([current, report] {
                           CharacterPieceAppearance plain = current;
                           // Clears the regions one after another on a copy and reports once, so
                           // the owner applies a single change. Hair and face style are kept.
                           for (OutfitColorRegion r : kOutfitColorRegions) plain = appearanceWithRegionColor(plain, r, std::nullopt);
                           report(plain);
                         })
                                   : std::function<void()>())));
  controls.push_back(ui::sizedBox(1, 6));
  controls.push_back(editorLabel("Armor you equip is drawn over these colors.", 12, kEditorMuted));

  ui::FlexOptions stretch;
  stretch.cross = ui::CrossAxisAlignment::stretch;
  ui::BoxDecoration stage;
  stage.color = Color(0xFF2A211B);
  stage.borderRadius = 8;
  return ui::keyed("appearance-editor",
                   ui::row({ui::decoratedBox(stage, ui::padding(ui::EdgeInsets::all(16), ui::center(preview))),
                            ui::sizedBox(16, 1),
                            ui::expanded(ui::scrollView(ui::column(controls, stretch)))}));
}

ui::V appearanceEditor(CharacterPieceAppearance look, std::optional<ArmorLayerSet> armor,
                       std::function<void(const CharacterPieceAppearance&)> onChanged) {
  auto e = ui::make<AppearanceEditor>();
  e->look = std::move(look);
  e->armor = std::move(armor);
  e->onChanged = std::move(onChanged);
  return e;
}

// The check comes first, so a refused look changes nothing and returns false. An accepted look is
// submitted as an intent if a runtime exists, then set on the wearer, announced to the UI and
// persisted. The UI is told after the look is set, so listeners read the new one.
bool applyAppearance(AppearanceWearer& wearer, const CharacterPieceAppearance& look) {
  if (!wearer.canWear(look)) return false;
  if (const ClientRuntime* runtime = wearer.runtime())
    runtime->submitIntent(std::make_shared<const SetAppearanceIntent>(SetAppearanceIntent::wear("local", look)));
  wearer.setLookAndReload(look);
  wearer.notifyUI();
  wearer.persist(look);
  return true;
}

// ---------------------------------------------------------------- the tab

std::unique_ptr<ui::ViewStateBase> CharacterAppearanceTab::createState() const {
  return std::make_unique<CharacterAppearanceTabState>();
}

void CharacterAppearanceTabState::_apply(const CharacterPieceAppearance& look) {
  const bool worn = applyAppearance(*view().wearer, look);
  // Runs for a refused look as well: the rebuild reads the wearer again, so the editor falls back
  // to what is really worn.
  setState([&] {
    if (!worn) ++_refused;
  });
}

ui::V CharacterAppearanceTabState::build(ui::BuildContext&) {
  const AppearanceWearer& w = *view().wearer;
  // Read from the wearer on each build and not cached, which is how an applied change gets back to
  // the controls and the preview.
  CharacterPieceAppearance look = w.look();
  std::optional<ArmorLayerSet> armor = w.armor();
  return ui::keyed("character-appearance-tab",
                   ui::padding(ui::EdgeInsets::all(12),
                               appearanceEditor(std::move(look), std::move(armor),
                                                [this](const CharacterPieceAppearance& l) { _apply(l); })));
}

}  // namespace vorthune
