#pragma once
// The Skins tab of the character window: the forge skin lines of one craft
// class at a time, one row per tier with every look, which looks are
// unlocked, and the detail of the tapped look. It only reads the unlocked
// keys. The lines come through a port (the game hands `forgeSkinLineViews`).
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/color.h"
#include "components/ui/character/forge_skin_tile.h"
#include "platform/ui/element.h"
#include "sim/forge/forge_crafting.h"

namespace engine::ui {
class Listenable;
}

namespace vorthune {

std::string forgeSkinRarityName(ForgeSkinRarity r);

// One skin line as the tab reads it.
struct ForgeSkinLineView {
  std::string key;        // "sword:3", "helmet.heavy:6"
  std::string classLabel; // "Sword", "Helmet (Heavy)"
  int64_t gearGroup = 1;
  std::vector<int64_t> arts;              // rank 0 is the base look
  std::vector<ForgeSkinRarity> rarities;  // one per art
  std::vector<std::string> names;         // the item name of each art
  ForgeSkinRarity rarityAt(size_t index) const {
    return index < rarities.size() ? rarities[index] : ForgeSkinRarity::common;
  }
  // The part of the key before the first ":".
  std::string classKey() const { return key.substr(0, key.find(':')); }
};

// Skin keys are gear group x 100000 + art id; a line counts the keys of its
// group that name one of its later looks (at most arts - 1).
int64_t forgeSkinsUnlockedIn(const ForgeSkinLineView& line, const std::set<int64_t>& keys);
std::string forgeSkinsCountLine(int64_t unlocked, int64_t total);
std::string forgeSkinsBonusLine(ForgeSkinRarity r);
std::string forgeSkinsDetailLine(const ForgeSkinLineView& line, ForgeSkinRarity r);
// "<n>% per boss roll": the chance (0..1) of one boss roll, in whole percent.
std::string forgeSkinsChanceLine(double chance);
// The forge picker's caption of a look: its name, rarity and bonus.
std::string forgeSkinsPickCaption(int64_t art, ForgeSkinRarity r);
// What a look of this rarity adds to the forging's price, "Skin cost: +<n>
// gold, +<n> <item>, ..."; empty for a common look or when it adds nothing.
std::string forgeSkinsExtraCostLine(const ForgeCraftClass& c, int64_t gearGroup, ForgeSkinRarity r,
                                    const std::optional<std::string>& element, int64_t templateClassId);
// The forge's skin lines as the tab reads them, labelled and named.
std::vector<ForgeSkinLineView> forgeSkinLineViews();

// The looks the tab lists and which of them the hero has; the game's
// controls answer for the hero in play.
class SkinsTabHero {
 public:
  virtual ~SkinsTabHero() = default;
  virtual std::vector<ForgeSkinLineView> lines() const = 0;
  virtual std::set<int64_t> unlockedKeys() const = 0;
  // The chance of one boss roll for a rarity, 0..1.
  virtual double chance(ForgeSkinRarity rarity) const = 0;
};

class CharacterSkinsTab : public engine::ui::StatefulView {
 public:
  // `codexChanged`: the tab redraws on it (none: never).
  CharacterSkinsTab(std::shared_ptr<const SkinsTabHero> h, engine::ui::Listenable* codexChanged = nullptr)
      : hero(std::move(h)), codexChanged(codexChanged) {}
  std::shared_ptr<const SkinsTabHero> hero;
  engine::ui::Listenable* codexChanged;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
