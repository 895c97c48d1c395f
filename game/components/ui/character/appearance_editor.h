#pragma once
// The controls through which a player sees and changes a look: a row per
// colour region opening an HSV colour dialog, arrow pickers for the ragdoll
// hair and face styles, the animated layered preview, and `AppearanceEditor`,
// the whole editor as one widget (the character panel's Appearance tab and
// the character creation dialog both show it). Controls hold no look: they
// get the current one and report a new one through their callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/appearance/layered_character_sheets.h"
#include "platform/ui/animation.h"
#include "platform/ui/element.h"

namespace vorthune {

class ClientRuntime;

std::string_view appearanceRegionLabel(OutfitColorRegion region);
std::string_view appearanceRegionKey(OutfitColorRegion region);
// The regions in the order the editor lists them.
const std::vector<OutfitColorRegion>& appearanceEditorRegions();
const std::vector<int64_t>& appearancePresets(OutfitColorRegion region);
// "Original" for an unset colour, else "H 222 deg  S 66%  V 69%".
std::string appearanceColorText(std::optional<int64_t> rgb);

class AppearanceColorPickerRow : public engine::ui::StatelessView {
 public:
  AppearanceColorPickerRow(OutfitColorRegion r, std::optional<int64_t> c, std::function<void(std::optional<int64_t>)> f)
      : region(r), color(c), onChanged(std::move(f)) {}
  OutfitColorRegion region;
  std::optional<int64_t> color;
  std::function<void(std::optional<int64_t>)> onChanged;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

// Closes with -1 for "Use original" or the chosen 0xRRGGBB for "Apply".
class AppearanceColorDialog : public engine::ui::StatefulView {
 public:
  AppearanceColorDialog(OutfitColorRegion r, std::optional<int64_t> c) : region(r), initial(c) {}
  OutfitColorRegion region;
  std::optional<int64_t> initial;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class _AppearanceColorDialogState : public engine::ui::ViewState<AppearanceColorDialog> {
 public:
  void initState() override;
  engine::ui::V build(engine::ui::BuildContext& c) override;
  void _setHsv(OutfitHsv hsv);
  const OutfitHsv& hsv() const { return _hsv; }
  int64_t editedRgb() const;

 private:
  OutfitHsv _hsv{0, 1, 1};
};

class AppearanceStyleRow : public engine::ui::StatelessView {
 public:
  std::string label;
  std::vector<std::string> options;
  int64_t index = 0;
  std::function<void(int64_t)> onChanged;
  std::string keyPrefix;
  // (index + delta + count) mod count.
  int64_t _step(int64_t delta) const;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

class AppearanceStylePickers : public engine::ui::StatelessView {
 public:
  AppearanceStylePickers(CharacterPieceAppearance l, std::function<void(const CharacterPieceAppearance&)> f,
                         std::string prefix)
      : look(std::move(l)), onChanged(std::move(f)), keyPrefix(std::move(prefix)) {}
  CharacterPieceAppearance look;
  std::function<void(const CharacterPieceAppearance&)> onChanged;
  std::string keyPrefix;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

// An animated (or still) picture of any look with its armour and weapon.
class LayeredCharacterPreview : public engine::ui::StatefulView {
 public:
  CharacterPieceAppearance look;
  std::optional<ArmorLayerSet> armor;
  std::optional<int64_t> weaponItemId;
  std::optional<DamageElement> weaponElement;
  double scale = 5;
  bool animate = true;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class LayeredCharacterPreviewState : public engine::ui::ViewState<LayeredCharacterPreview> {
 public:
  void initState() override;
  void didUpdateView(const LayeredCharacterPreview& old) override;
  void dispose() override;
  engine::ui::V build(engine::ui::BuildContext& c) override;
  void _syncPlayback();
  void _loadLayers();
  int64_t frameCount() const { return _frameCount; }
  int64_t loads() const { return _loads; }
  bool failed() const { return _failed; }
  engine::Duration period() const;
  bool playing() const { return _tick && _tick->isAnimating(); }

 private:
  // Tests compare the sheets a frame is cut from; their reader lives with them.
  friend struct PreviewLayers;
  std::unique_ptr<engine::ui::AnimationController> _tick;
  std::vector<engine::gfx::Image> _layers;  // the sheet images a frame is cut from, bottom first
  engine::gfx::Image _weapon;
  int64_t _frameCount = 4;
  int64_t _loads = 0;
  bool _failed = false;
};

class AppearanceEditor : public engine::ui::StatelessView {
 public:
  CharacterPieceAppearance look;
  std::optional<ArmorLayerSet> armor;
  std::function<void(const CharacterPieceAppearance&)> onChanged;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

// The editor's entry point for the panels that show it.
engine::ui::V appearanceEditor(CharacterPieceAppearance look, std::optional<ArmorLayerSet> armor,
                               std::function<void(const CharacterPieceAppearance&)> onChanged);

// The character whose look is edited and what putting on a look touches;
// the game's controls answer for the hero in play.
class AppearanceWearer {
 public:
  virtual ~AppearanceWearer() = default;
  virtual CharacterPieceAppearance look() const = 0;
  virtual std::optional<ArmorLayerSet> armor() const = 0;
  // The wardrobe rule of the character build rules (outfit progress known
  // to the wearer).
  virtual bool canWear(const CharacterPieceAppearance& look) const = 0;
  // Null when the world has no simulation attached.
  virtual const ClientRuntime* runtime() const = 0;
  // The steps of putting a look on, in this order.
  virtual void setLookAndReload(const CharacterPieceAppearance& look) = 0;
  virtual void notifyUI() = 0;
  virtual void persist(const CharacterPieceAppearance& look) = 0;
};
// False (and nothing sent, changed or saved) when the wardrobe refuses.
bool applyAppearance(AppearanceWearer& wearer, const CharacterPieceAppearance& look);

// The running character's Appearance tab: the editor over the character's
// current look and worn armour. A change is put on through applyAppearance,
// and the tab then shows whatever look the character wears (the new one, or
// the old one when the wardrobe refused).
class CharacterAppearanceTab : public engine::ui::StatefulView {
 public:
  explicit CharacterAppearanceTab(std::shared_ptr<AppearanceWearer> w) : wearer(std::move(w)) {}
  std::shared_ptr<AppearanceWearer> wearer;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class CharacterAppearanceTabState : public engine::ui::ViewState<CharacterAppearanceTab> {
 public:
  engine::ui::V build(engine::ui::BuildContext& c) override;
  // What the editor reported, put on or refused.
  void _apply(const CharacterPieceAppearance& look);
  int64_t refused() const { return _refused; }

 private:
  int64_t _refused = 0;
};

}  // namespace vorthune
