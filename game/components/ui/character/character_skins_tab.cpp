/*
 * Turns the forge's skin lines into display data and text, then draws them as class chips, tier
 * rows and a detail box. On each build the state asks the hero port for its lines and unlocked
 * keys again, so no unlock is cached here. What the tab itself remembers is the picked class and
 * the picked look, both held as keys and checked against the fresh lines. Taps change those two
 * through setState, while a codex change just asks for a redraw.
 */
#include "components/ui/character/character_skins_tab.h"

#include "components/ui/character/forge_skin_tile.h"

#include <cmath>
#include <memory>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/shell_dialog.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/forge/forge_skins.h"
#include "sim/forge/forge_texts.h"

namespace vorthune {

using namespace engine::ui;

// The rarity's numeric value indexes the table, so the names must stay in the enum's order and a
// new rarity needs an entry of its own. Value 3 gives "Epic".
std::string forgeSkinRarityName(ForgeSkinRarity r) {
  static const char* const kNames[] = {"Common", "Uncommon", "Rare", "Epic", "Legendary"};
  return L10n::render(kNames[size_t(r)]);
}

// Rank 0 is skipped because the base look needs no key. With gear group 3 and arts {10, 41, 42}
// the keys looked for are 300041 and 300042; a set holding just 300041 gives 1. A line without
// arts gives 0.
int64_t forgeSkinsUnlockedIn(const ForgeSkinLineView& line, const std::set<int64_t>& keys) {
  int64_t n = 0;
  for (size_t rank = 1; rank < line.arts.size(); ++rank) n += keys.contains(line.gearGroup * 100000 + line.arts[rank]);
  return n;
}

std::string forgeSkinsCountLine(int64_t unlocked, int64_t total) {
  return L10n::render("SKINS UNLOCKED  ") + std::to_string(unlocked) + " / " + std::to_string(total);
}

// Indexed by rarity like the name table, so both must change together. Common returns before the
// lookup; value 3 gives "+15% main stat".
std::string forgeSkinsBonusLine(ForgeSkinRarity r) {
  static const int kBonus[] = {0, 5, 10, 15, 30};
  if (r == ForgeSkinRarity::common) return L10n::render("Default look: no bonus");
  return "+" + std::to_string(kBonus[size_t(r)]) + L10n::render("% main stat");
}

std::string forgeSkinsDetailLine(const ForgeSkinLineView& line, ForgeSkinRarity r) {
  return L10n::render(line.classLabel) + " · " + L10n::render("Tier ") + std::to_string(line.gearGroup) + " · " +
         forgeSkinRarityName(r);
}

// Rounds instead of truncating, because a product such as 0.29 * 100 lands just under 29 in
// floating point and would print as 28. A chance below half a percent shows as 0.
std::string forgeSkinsChanceLine(double chance) {
  return std::to_string(int64_t(std::round(chance * 100))) + L10n::render("% per boss roll");
}

std::string forgeSkinsPickCaption(int64_t art, ForgeSkinRarity r) {
  return L10n::render(ForgeTexts::itemName(art)) + " · " + forgeSkinRarityName(r) + " · " + forgeSkinsBonusLine(r);
}

// Prices the craft twice, plain and with the skin, and lists the difference. Both prices must use
// the same class, gear group, element and template, or the line would mix in costs that don't come
// from the skin.
std::string forgeSkinsExtraCostLine(const ForgeCraftClass& c, int64_t gearGroup, ForgeSkinRarity r,
                                    const std::optional<std::string>& element, int64_t templateClassId) {
  if (r == ForgeSkinRarity::common) return "";
  const ForgeCost base = ForgeCrafting::baseCraftCost(c, gearGroup, element, templateClassId);
  const ForgeCost skin = ForgeSkins::cost(base, gearGroup, r);
  std::string parts;
  // Puts ", " before each part except the first. The string stays empty until something is added,
  // which the check after the loop relies on.
  const auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
  if (skin.gold > base.gold) add(L10n::render("+" + std::to_string(skin.gold - base.gold) + " gold"));
  const auto baseItems = base.items();
  for (const auto& [id, n] : skin.items()) {
    // An item the plain craft doesn't need has no entry, so its full amount counts as extra. With
    // 5 against 3 the line says +2; equal or smaller amounts are skipped.
    const int64_t* had = baseItems.find(id);
    const int64_t more = n - (had ? *had : 0);
    if (more < 1) continue;
    const std::string name = id == ForgeCost::kSoulShardItemId ? "Soul Shard" : ForgeTexts::itemName(id);
    add("+" + std::to_string(more) + " " + L10n::render(name));
  }
  if (parts.empty()) return "";
  return L10n::trf("Skin cost: {parts}", {{"parts", parts}});
}

std::vector<ForgeSkinLineView> forgeSkinLineViews() {
  static const char* const kWeight[] = {"Light", "Medium", "Heavy"};
  std::vector<ForgeSkinLineView> out;
  for (const ForgeSkinLine& l : ForgeSkins::lines()) {
    ForgeSkinLineView v;
    v.key = l.key();
    // An unknown class key serves as its own label. The label is not translated here: the chips
    // and the detail line pass the finished string, weight included, to L10n::render.
    const ForgeCraftClass* c = ForgeCraftClass::byKey(l.classKey);
    v.classLabel = c ? std::string(c->label) : l.classKey;
    // The subclass number indexes the weights, so "Helmet" with subclass 2 becomes "Helmet
    // (Heavy)".
    if (l.subclass) v.classLabel += std::string(" (") + kWeight[size_t(*l.subclass)] + ")";
    v.gearGroup = l.gearGroup;
    v.arts = l.arts;
    // Rarities and names get one entry per art in the same order, so a single index reads all
    // three lists.
    for (size_t r = 0; r < l.arts.size(); ++r) {
      v.rarities.push_back(l.rarityAt(int64_t(r)));
      v.names.push_back(ItemDisplay::nameForId(l.arts[r]));
    }
    out.push_back(std::move(v));
  }
  return out;
}

namespace {

class CharacterSkinsTabState : public ViewState<CharacterSkinsTab> {
 public:
  // The callback captures this, so the id is kept for dispose to take the listener off again.
  void initState() override {
    if (Listenable* l = view().codexChanged) _codexListener = l->addListener([this] { setState(); });
  }
  void dispose() override {
    if (Listenable* l = view().codexChanged) l->removeListener(_codexListener);
  }

  V build(BuildContext& c) override {
    const SkinsTabHero& hero = *view().hero;
    const std::vector<ForgeSkinLineView> lines = hero.lines();
    // Has to return before classes.front() is read below, which needs at least one class.
    if (lines.empty()) return keyed("character-skins-empty", sizedBox(NAN, NAN));
    const std::set<int64_t> keys = hero.unlockedKeys();

    // One class per class key, in line order; the current one or the first.
    std::vector<const ForgeSkinLineView*> classes;
    // The pointers refer into the local lines vector, which doesn't change during the build. The
    // first line of each class is kept, and its label is the one the chip shows.
    for (const ForgeSkinLineView& l : lines) {
      bool seen = false;
      for (const ForgeSkinLineView* k : classes) seen = seen || k->classKey() == l.classKey();
      if (!seen) classes.push_back(&l);
    }
    // The picked class counts as long as some line still carries it. Otherwise the first class is
    // shown, so an outdated pick can't leave the tab without rows.
    std::string current = classes.front()->classKey();
    for (const ForgeSkinLineView* k : classes)
      if (_class && k->classKey() == *_class) current = *_class;
    int64_t unlocked = 0, total = 0;
    for (const ForgeSkinLineView& l : lines) {
      unlocked += forgeSkinsUnlockedIn(l, keys);
      // A line of 5 arts adds 4, since the base look is not an unlock. The empty case is split off
      // so that it adds 0 and not -1.
      total += l.arts.empty() ? 0 : int64_t(l.arts.size()) - 1;
    }

    TextStyle count;
    count.fontSize = 13;
    count.fontWeight = 700;
    count.color = Color(kAccentGold);
    TextStyle small = mutedTextStyle(c);
    small.fontSize = 12;
    std::vector<V> rows{keyed("character-skins-count", text(forgeSkinsCountLine(unlocked, total), count)),
                        sizedBox(NAN, 4),
                        text(L10n::render("Every forging takes the weakest look of its tier. Bosses unlock the next look "
                                          "of a tier, weakest first; stronger and summoned bosses unlock more often. "
                                          "Forge an unlocked skin in the Holy Forge: it costs more materials and makes "
                                          "a stronger item."),
                             small),
                        sizedBox(NAN, 8)};
    std::vector<V> chips;
    for (const ForgeSkinLineView* k : classes) {
      const std::string key = k->classKey();
      const bool on = key == current;
      BoxDecoration d;
      d.color = on ? Color(0xFF3A2E24) : Color(0xFF2A211B);
      d.border = BorderSide{on ? Color(kAccentGold) : Color(0xFF6B5340), 1};
      d.borderRadius = 12;
      TextStyle t;
      t.fontSize = 12;
      t.color = on ? Color(kAccentGold) : Color(kParchmentText);
      V chip = decoratedBox(d, padding(EdgeInsets::symmetric(10, 4), text(L10n::render(k->classLabel), t)));
      // The current chip gets no tap, so pressing it leaves the open detail alone. Switching class
      // clears the picked look, because the detail below is searched across all lines and would go
      // on showing a look of the class just left.
      if (!on)
        chip = onTap(chip, GameSfx::withClick([this, key] {
                       setState([&] {
                         _class = key;
                         _skin.reset();
                       });
                     }));
      chips.push_back(keyed("character-skins-class-" + key, chip));
    }
    rows.push_back(wrap(chips, {.spacing = 6, .runSpacing = 6}));
    for (const ForgeSkinLineView& l : lines) {
      if (l.classKey() != current) continue;
      rows.push_back(sizedBox(NAN, 8));
      rows.push_back(keyed("character-skins-row-" + l.key, _row(c, l, keys)));
    }
    // The pick is looked up again by key because the lines are new on each build. If its line is
    // gone or now has fewer looks, no detail is drawn.
    if (_skin)
      for (const ForgeSkinLineView& l : lines)
        if (l.key == _skin->first && _skin->second < l.arts.size()) {
          rows.push_back(sizedBox(NAN, 10));
          rows.push_back(keyed("character-skins-detail", _detail(l, _skin->second, keys)));
        }
    return keyed("character-skins-list",
                 scrollView(padding(EdgeInsets::all(14), column(rows, {MainAxisAlignment::start,
                                                                       CrossAxisAlignment::stretch, MainAxisSize::min}))));
  }

 private:
  // Compares the number of unlocked looks with the index instead of searching for this look's own
  // key, which fits unlocking weakest first. With 2 keys held, indexes 0, 1 and 2 pass and 3
  // doesn't. The base look passes even with no keys.
  static bool unlockedAt(const ForgeSkinLineView& l, size_t index, const std::set<int64_t>& keys) {
    return forgeSkinsUnlockedIn(l, keys) >= int64_t(index);
  }

  V _tile(const ForgeSkinLineView& l, size_t index, bool unlocked, bool selected) {
    ForgeSkinTileLook tile;
    tile.art = l.arts[index];
    tile.gearGroup = l.gearGroup;
    tile.rarity = l.rarityAt(index);
    // A names list shorter than the arts gives an empty name instead of a read past the end.
    tile.name = index < l.names.size() ? l.names[index] : std::string();
    tile.unlocked = unlocked;
    tile.selected = selected;
    // Copies the key and the index, because l refers to a vector that is gone once the build ends,
    // long before a tap.
    tile.onTap = [this, key = l.key, index] { setState([&] { _skin = std::make_pair(key, index); }); };
    return keyed("character-skin-" + l.key + "-" + std::to_string(index), forgeSkinTile(tile));
  }

  V _row(BuildContext& c, const ForgeSkinLineView& l, const std::set<int64_t>& keys) {
    TextStyle small = mutedTextStyle(c);
    small.fontSize = 11;
    std::vector<V> tiles;
    for (size_t i = 0; i < l.arts.size(); ++i)
      tiles.push_back(_tile(l, i, unlockedAt(l, i, keys), _skin && _skin->first == l.key && _skin->second == i));
    const int64_t looks = l.arts.empty() ? 0 : int64_t(l.arts.size()) - 1;
    return row({sizedBox(52, NAN, column({text(L10n::render("Tier ") + std::to_string(l.gearGroup), small),
                                          text(std::to_string(forgeSkinsUnlockedIn(l, keys)) + " / " + std::to_string(looks),
                                               small)},
                                         {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min})),
                expanded(wrap(tiles, {.spacing = 4, .runSpacing = 4}))},
               {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::max});
  }

  V _detail(const ForgeSkinLineView& l, size_t index, const std::set<int64_t>& keys) {
    const ForgeSkinRarity rarity = l.rarityAt(index);
    const Color color = forgeSkinRarityColor(rarity);
    TextStyle name;
    name.fontSize = 15;
    name.color = Color(kParchmentText);
    TextStyle line;
    line.fontSize = 12;
    line.color = color;
    TextStyle plain = line;
    plain.color = Color(0xFFC4B49A);
    std::vector<V> rows{text(L10n::render(index < l.names.size() ? l.names[index] : std::string()), name),
                        text(forgeSkinsDetailLine(l, rarity), line), text(forgeSkinsBonusLine(rarity), plain)};
    // The base look gets no unlock line. For later looks the chance appears just in the locked
    // text.
    if (index > 0) {
      const double chance = view().hero->chance(rarity);
      rows.push_back(text(unlockedAt(l, index, keys)
                              ? L10n::render("Unlocked. Pick it in the Holy Forge crucible.")
                              : L10n::render("Locked. Unlock chance: ") + forgeSkinsChanceLine(chance) + ".",
                          plain));
    }
    BoxDecoration d;
    d.color = Color(0xF2161210);
    d.border = BorderSide{color, 1.5};
    d.borderRadius = 6;
    return decoratedBox(d, padding(EdgeInsets::all(10), column(rows, {MainAxisAlignment::start, CrossAxisAlignment::start,
                                                                      MainAxisSize::min})));
  }

  // The class key of the tapped chip; empty until the first tap on one.
  std::optional<std::string> _class;
  // The line key and the index into its arts, where 0 is the base look.
  std::optional<std::pair<std::string, size_t>> _skin;
  ListenerId _codexListener{};
};

}  // namespace

std::unique_ptr<ViewStateBase> CharacterSkinsTab::createState() const {
  return std::make_unique<CharacterSkinsTabState>();
}

}  // namespace vorthune
