/*
 * Settles the player's craft choices against what the codex allows and builds the pickers that
 * change them. Each build first runs the draft through resolve, which corrects it and lists the
 * valid options, and then makes the chips from that result. A tap writes back into the same draft
 * and calls the changed callback, so the next build settles the choices again. The draft is the
 * shared state and must outlive the widgets, whose handlers refer to it.
 */
#include "components/ui/ingame/high_forge_craft_tab.h"

#include <algorithm>
#include <cctype>

#include "components/catalogs/item_import.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/ingame/hud_widgets.h"
#include "components/ui/item_icons.h"
#include "components/ui/ingame/high_forge_stand_in.h"
#include "imports/item_services.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/pointer_events.h"
#include "sim/items/wand_infusion.h"
#include "sim/world_rates.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::Color;

// The groups come out in ascending order, which resolve relies on when it takes the last one as
// the highest.
std::vector<int64_t> ForgeCraftSelection::learnedGroupsOf(const Codex& codex, const ForgeCraftClass& c) {
  std::vector<int64_t> out;
  for (int64_t g = 1; g <= 8; ++g)
    if (ForgeCrafting::knowsBasePattern(codex, c.key, g)) out.push_back(g);
  return out;
}

// The class is settled first because groups, elements and base items all depend on it. Group,
// element and amount are written back into the draft; the base item in force is given only in the
// result, so read it there.
ForgeCraftSelection ForgeCraftSelection::resolve(HighForgeDraft& draft, const Codex& codex) {
  ForgeCraftSelection s;
  s.craftClass = draft.classKey ? ForgeCraftClass::byKey(*draft.classKey) : nullptr;
  if (s.craftClass) {
    s.learnedGroups = learnedGroupsOf(codex, *s.craftClass);
    const bool known = std::find(s.learnedGroups.begin(), s.learnedGroups.end(), draft.group) != s.learnedGroups.end();
    // A group that is not learned gives way to the highest that is: with 1, 2 and 4 learned, a
    // draft at 3 becomes 4, while one at 2 stays. With none learned the group is 0, which also
    // skips the base items below.
    s.group = known ? draft.group : s.learnedGroups.empty() ? 0 : s.learnedGroups.back();
    draft.group = s.group;
    if (s.craftClass->takesElement()) {
      const auto runes = ForgeCrafting::runeIdsByElement();
      // The order of kElements is kept and elements without a rune are dropped, so the fallback
      // below is the first element in that order that has one.
      for (std::string_view e : items::SimWandInfusion::kElements)
        if (runes.count(std::string(e))) s.elements.emplace_back(e);
      const bool known =
          draft.element && std::find(s.elements.begin(), s.elements.end(), *draft.element) != s.elements.end();
      if (known) s.element = draft.element;
      else if (!s.elements.empty()) s.element = s.elements.front();
      // This runs only for classes that take an element; for the others the draft keeps its
      // earlier choice, ready for a return to a class that does.
      draft.element = s.element;
    }
  }
  if (s.craftClass && s.group > 0 && s.craftClass->picksBaseItem()) {
    s.templates = ForgeCrafting::templatesFor(*s.craftClass, s.group);
    // An id left over from another class or group is not in this list, so the first template takes
    // its place.
    const bool offered = std::find(s.templates.begin(), s.templates.end(), draft.templateClassId) != s.templates.end();
    s.templateClassId = offered ? draft.templateClassId : s.templates.empty() ? 0 : s.templates.front();
  }
  // The amount is settled even when no class is chosen, and before the pickers compute the next
  // lower and higher values from it.
  s.amount = WorldRates::clampMultiplier(draft.amount);
  draft.amount = s.amount;
  return s;
}

std::string forgeTierLabel(const ForgeCraftClass& c, int64_t group) {
  // Materials count from 0 and groups from 1, so group 3 reads "T3" with the material of tier 2.
  // The clamp limits only the material index; the printed number is the group as given.
  const int64_t tier = std::clamp<int64_t>(group - 1, 0, 7);
  const std::string_view material = c.category == ForgeCraftCategory::weapon ? weapon_upgrade::materialLabel(tier)
                                                                              : weapon_upgrade::armorMaterialLabel(tier);
  return "T" + std::to_string(group) + " " + L10n::render(std::string(material));
}

std::string forgeElementLabel(std::string_view element) {
  std::string label(element);
  // The cast matters because toupper is undefined for negative char values. Only the first byte is
  // raised, and the capitalised word is what gets translated: "fire" is looked up as "Fire".
  if (!label.empty()) label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
  return L10n::render(label);
}

V forgeChip(const std::string& key, const std::string& label, std::function<void()> action, bool selected) {
  // A selected chip stays lit even without an action (an empty action would
  // grey it out); an unselected one without an action is shown disabled.
  if (selected) return keyed(key, filledButton(label, action ? std::move(action) : [] {}));
  return keyed(key, outlinedButton(label, std::move(action)));
}

namespace {

constexpr size_t kMaxNameLength = 32;

TextStyle hintStyle() {
  TextStyle s;
  s.fontSize = 12;
  s.fontWeight = 600;
  s.color = Color(0xFFEDE3D0);
  return s;
}

// Takes the untranslated text, since the translation happens here.
V hint(const char* text) { return gameUiText(L10n::render(text), true, hintStyle()); }

// A base item: its icon over its name, lit when it is the one in force; a
// tap picks it, also when it is already picked.
V lookChip(int64_t classId, bool selected, std::function<void()> pick) {
  TextStyle name = hintStyle();
  name.fontSize = 10;
  name.fontWeight = 500;
  V body = padding(EdgeInsets::all(4),
                   column({sizedBox(36, 36, ItemSprites::icon(classId)), sizedBox(0, 2),
                           gameUiText(ItemDisplay::nameForId(classId), false, name)},
                          {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  return keyed("forge-look-" + std::to_string(classId),
               tapTarget(hudFramedBox(Color(selected ? 0xFF3A2E24 : 0xFF2A211B),
                                      Color(selected ? 0xFFD4A84B : 0xFF6B5340), 4, EdgeInsets::all(0),
                                      std::move(body), 96),
                         std::move(pick)));
}

// An edit of the draft, held while a kindling waits for its answer like
// every other edit of the panel.
std::function<void()> edit(HighForgeDraft& draft, const std::function<void()>& changed,
                           std::function<void(HighForgeDraft&)> apply) {
  return [&draft, changed, apply = std::move(apply)] {
    // The flag is read at the tap, not at the build, so chips built before the wait began are held
    // too. The draft is captured by reference, the two callbacks by value.
    if (draft.pending) return;
    apply(draft);
    changed();
  };
}

}  // namespace

std::optional<V> forgeCraftPickers(HighForgeDraft& draft, const Codex& codex, const std::function<void()>& changed) {
  const ForgeCraftSelection s = ForgeCraftSelection::resolve(draft, codex);
  if (!s.craftClass) return std::nullopt;
  std::vector<V> lines;
  if (!s.learnedGroups.empty()) {
    lines.push_back(hint("Tier:"));
    lines.push_back(sizedBox(0, 4));
    std::vector<V> tiers;
    for (int64_t g : s.learnedGroups) {
      const bool selected = g == s.group;
      // The tier in force gets no action, so tapping it again cannot reset the base item chosen
      // for it.
      tiers.push_back(forgeChip("forge-craft-tier-" + std::to_string(g), forgeTierLabel(*s.craftClass, g),
                                selected ? std::function<void()>() : edit(draft, changed, [g](HighForgeDraft& d) {
                                  // Base items are listed per group, so a new tier drops the old
                                  // choice; resolve then puts the first template of the new group
                                  // in force.
                                  d.group = g;
                                  d.templateClassId = 0;
                                  d.lookClassId = 0;
                                }),
                                selected));
    }
    lines.push_back(keyed("forge-craft-tiers", wrap(std::move(tiers), {.spacing = 6, .runSpacing = 6})));
    lines.push_back(sizedBox(0, 8));
  }
  lines.push_back(hint("Amount (each item rolls on its own):"));
  lines.push_back(sizedBox(0, 4));
  // The handlers store a value fixed at build time: at 3, minus writes 2 and plus writes 4,
  // however often they are tapped before the next build. At either end of the range the chip gets
  // an empty action and is disabled.
  const int64_t amount = s.amount;
  lines.push_back(row(
      {forgeChip("forge-craft-amount-minus", "-",
                 amount > 1 ? edit(draft, changed, [amount](HighForgeDraft& d) { d.amount = amount - 1; })
                            : std::function<void()>(),
                 false),
       sizedBox(10, 0), keyed("forge-craft-amount", gameUiText(std::to_string(amount), false, hintStyle())),
       sizedBox(10, 0),
       forgeChip("forge-craft-amount-plus", "+",
                 amount < ForgeCraftSelection::kMaxAmount ? edit(draft, changed, [amount](HighForgeDraft& d) { d.amount = amount + 1; })
                                          : std::function<void()>(),
                 false)},
      {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  if (!s.templates.empty()) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(hint("Base item:"));
    lines.push_back(sizedBox(0, 4));
    std::vector<V> chips;
    // The item in force may be only the fallback of resolve, with another id still in the draft.
    // Its chip therefore keeps its action, and a tap on it stores the id.
    for (int64_t id : s.templates)
      chips.push_back(lookChip(id, id == s.templateClassId,
                               edit(draft, changed, [id](HighForgeDraft& d) { d.templateClassId = id; })));
    lines.push_back(keyed("forge-craft-base-items", wrap(std::move(chips), {.spacing = 6, .runSpacing = 6})));
  }
  if (!s.elements.empty()) {
    lines.push_back(sizedBox(0, 8));
    lines.push_back(hint("Element:"));
    lines.push_back(sizedBox(0, 4));
    std::vector<V> chips;
    for (const std::string& e : s.elements) {
      const bool selected = e == s.element;
      chips.push_back(forgeChip("forge-craft-element-" + e, forgeElementLabel(e),
                                selected ? std::function<void()>()
                                         : edit(draft, changed, [e](HighForgeDraft& d) { d.element = e; }),
                                selected));
    }
    lines.push_back(keyed("forge-craft-elements", wrap(std::move(chips), {.spacing = 6, .runSpacing = 6})));
  }
  lines.push_back(sizedBox(0, 8));
  lines.push_back(hint("Name"));
  lines.push_back(sizedBox(0, 4));
  TextFieldOptions field;
  field.hint = L10n::render("Name your item");
  field.maxLength = kMaxNameLength;
  field.enabled = !draft.pending;
  // The new text is not used here; the handler only reports that something changed. The field is
  // enabled or locked by the pending flag as it stood at the build, so it takes a new build to
  // follow a change of that flag.
  field.onChanged = [changed](const std::string&) { changed(); };
  lines.push_back(keyed("forge-craft-name", textField(draft.name.get(), std::move(field))));
  return keyed("forge-craft-pickers",
               column(std::move(lines), {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}));
}

}  // namespace vorthune
