/*
 * Holds the rules behind the auto-hunt dialog and toggle without drawing anything. The dialog's
 * side is a set of functions over a draft: autoHuntRows turns the draft into rows, the edit
 * functions return a changed copy, and the rows are then built again from it. Row keys tie the two
 * together, so a key or range changed in autoHuntRows must change in autoHuntWithSlider or
 * autoHuntWithSwitch too. The toggle's coroutines decide between stop, start and first setup, and
 * AutoHuntSetupRecord keeps one character's snapshot in memory and writes it back after each
 * change.
 */
#include "components/ui/auto_hunt/auto_hunt_settings_model.h"

#include <algorithm>
#include <cmath>

#include "imports/spell_balance.h"
#include "sim/spells/spell_access.h"

namespace vorthune {

// A toggle spell is never a damage skill, even if the balance data gives it an offensive kind.
bool autoHuntIsDamageSkill(int64_t id) {
  return !ToggleSpells::isToggle(id) && SpellBalanceData::offensiveKindFor(id).has_value();
}

// Sorts each visible spell into every list it fits, so one id can appear in several: 9035 lands in
// healing, partyHealing and keepActive. Each list keeps the order of `visible`, and duplicates
// there stay duplicates.
AutoHuntOfferedSpells autoHuntOfferedSpells(const std::vector<int64_t>& visible,
                                            const std::function<bool(int64_t)>& isSelfHeal) {
  AutoHuntOfferedSpells o;
  static const int64_t kNeverKept[] = {9034, 9037, 9059, 9072, 9062, 9032};
  for (int64_t id : visible) {
    // 9035 counts as healing even when no `isSelfHeal` rule is given.
    if (id == 9035 || (isSelfHeal && isSelfHeal(id))) o.healing.push_back(id);
    const bool damage = autoHuntIsDamageSkill(id);
    if (damage) o.damage.push_back(id);
    if (id == 9034 || id == 9035) o.partyHealing.push_back(id);
    // These two skip the exclusions below, so neither a damage kind nor healing power keeps them
    // out.
    bool keep = id == 9035 || id == 9036;
    if (!keep) {
      // A spell without a balance entry counts as not healing, so it can still be offered.
      const auto* entry = SpellBalanceData::entryFor(id);
      const bool heals = entry && entry->power.has(SpellPowerProfile::healBase);
      keep = std::find(std::begin(kNeverKept), std::end(kNeverKept), id) == std::end(kNeverKept) && !damage && !heals;
    }
    if (keep) o.keepActive.push_back(id);
  }
  return o;
}

// Joins without removing duplicates. Main 7 with fallbacks 8, 9 gives 7, 8, 9; without a main the
// list is 8, 9, and autoHuntSetPriority would then make 8 the main spell.
std::vector<int64_t> autoHuntPriority(std::optional<int64_t> main, const std::vector<int64_t>& fallbacks) {
  std::vector<int64_t> out;
  if (main) out.push_back(*main);
  out.insert(out.end(), fallbacks.begin(), fallbacks.end());
  return out;
}

// `list` must not be the same vector as `fallbacks`, because assign may not read from the vector
// it is filling.
void autoHuntSetPriority(const std::vector<int64_t>& list, std::optional<int64_t>& main,
                         std::vector<int64_t>& fallbacks) {
  main = list.empty() ? std::nullopt : std::optional<int64_t>(list.front());
  // An empty list has no begin() + 1, so it assigns the empty range end..end, which clears the
  // fallbacks.
  fallbacks.assign(list.empty() ? list.end() : list.begin() + 1, list.end());
}

// Index 0 has nothing above it and returns the list as it was. For 4, 5, 6 an index of 2 gives 4,
// 6, 5.
std::vector<int64_t> autoHuntMoveUp(std::vector<int64_t> list, int64_t index) {
  if (index <= 0 || index >= int64_t(list.size())) return list;
  std::swap(list[size_t(index)], list[size_t(index - 1)]);
  return list;
}

std::vector<int64_t> autoHuntRemoveAt(std::vector<int64_t> list, int64_t index) {
  if (index < 0 || index >= int64_t(list.size())) return list;
  list.erase(list.begin() + index);
  return list;
}

std::vector<int64_t> autoHuntAddable(const std::vector<int64_t>& chosen, const std::vector<int64_t>& offered,
                                     int64_t cap) {
  // A full list offers nothing, whatever is left: with a cap of 5 and five chosen the result is
  // empty, just as when every offered spell is already chosen.
  if (int64_t(chosen.size()) >= cap) return {};
  std::vector<int64_t> out;
  for (int64_t id : offered)
    if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) out.push_back(id);
  return out;
}

std::string autoHuntPercentText(int64_t v) { return v > 0 ? std::to_string(v) + "%" : "Off"; }

// Whole steps between min and max: 0..95 by 5 gives 19, 5..95 by 5 gives 18. A step of 0 or less
// counts as one division, and the clamp keeps the result within 1..1000.
int64_t AutoHuntRow::divisions() const {
  const int64_t n = step > 0 ? (max - min) / step : 1;
  return std::clamp<int64_t>(n, 1, 1000);
}

namespace {

// Stores the value as given, even outside lo..hi; only thumb() holds it within the range, so the
// text can show a number the thumb cannot reach.
AutoHuntRow autoHuntSlider(std::string key, std::string label, std::string text, int64_t v, int64_t lo, int64_t hi,
                           int64_t step) {
  AutoHuntRow r;
  r.kind = AutoHuntRowKind::slider;
  r.key = std::move(key);
  r.label = std::move(label);
  r.valueText = std::move(text);
  r.value = v;
  r.min = lo;
  r.max = hi;
  r.step = step;
  return r;
}

AutoHuntRow autoHuntSwitch(std::string key, std::string label, std::string line, bool on) {
  AutoHuntRow r;
  r.kind = AutoHuntRowKind::toggle;
  r.key = std::move(key);
  r.label = std::move(label);
  r.valueText = std::move(line);
  r.on = on;
  return r;
}

// Carries no spells, just kind, key and label; the key tells which list of the draft the row
// stands for.
AutoHuntRow autoHuntListRow(AutoHuntRowKind kind, std::string key, std::string label) {
  AutoHuntRow r;
  r.kind = kind;
  r.key = std::move(key);
  r.label = std::move(label);
  return r;
}

// A default row already has the divider kind.
AutoHuntRow autoHuntDivider() { return {}; }

}  // namespace

// The set of rows depends on the draft, so it has to be built again after an edit: the heal
// threshold needs a main healing spell, and the party rows need party healing switched on.
std::vector<AutoHuntRow> autoHuntRows(const AutoHuntSettings& d, bool showExpPerHour) {
  std::vector<AutoHuntRow> rows;
  rows.push_back(autoHuntSlider("auto-hunt-range", "Target range", std::to_string(d.targetRangeTiles) + " tiles",
                                d.targetRangeTiles, 1, 5, 1));
  rows.push_back(autoHuntSwitch("auto-hunt-follow", "Follow targets",
                                d.followTargets ? "Walk up to monsters in range"
                                                : "Stand still and attack only what is in reach",
                                d.followTargets));
  // 0 seconds turns the return off and reads "Never".
  rows.push_back(autoHuntSlider("auto-hunt-return", "Return to start point after",
                                d.returnAfterSeconds == 0 ? "Never" : std::to_string(d.returnAfterSeconds) + " s",
                                d.returnAfterSeconds, 0, 40, 1));
  rows.push_back(autoHuntDivider());
  rows.push_back(autoHuntSlider("auto-hunt-hp-potion", "Health potion below", autoHuntPercentText(d.hpPotionPercent),
                                d.hpPotionPercent, 0, 95, 5));
  rows.push_back(autoHuntSlider("auto-hunt-mp-potion", "Mana potion below", autoHuntPercentText(d.mpPotionPercent),
                                d.mpPotionPercent, 0, 95, 5));
  rows.push_back(autoHuntDivider());
  rows.push_back(autoHuntListRow(AutoHuntRowKind::priority, "auto-hunt-heal-spell", "Healing spells"));
  if (d.healSpellId)
    rows.push_back(autoHuntSlider("auto-hunt-heal-threshold", "Heal below", autoHuntPercentText(d.healHpPercent),
                                  d.healHpPercent, 0, 95, 5));
  rows.push_back(autoHuntSwitch("auto-hunt-heal-party", "Heal party members",
                                "Casts Heal Friend on the party member with the lowest HP below the limit.",
                                d.healPartyMembers));
  if (d.healPartyMembers) {
    rows.push_back(autoHuntListRow(AutoHuntRowKind::priority, "auto-hunt-heal-party-spells", "Party healing spells"));
    // Starts at 5 rather than 0, so this slider has no "Off"; the party switch above does that
    // job.
    rows.push_back(autoHuntSlider("auto-hunt-heal-party-threshold", "Heal party below",
                                  autoHuntPercentText(d.healPartyHpPercent), d.healPartyHpPercent, 5, 95, 5));
  }
  rows.push_back(autoHuntDivider());
  rows.push_back(autoHuntSlider("auto-hunt-enemy-threshold", "Many enemies means",
                                std::to_string(d.areaEnemyThreshold) + " or more", d.areaEnemyThreshold, 2, 10, 1));
  rows.push_back(autoHuntSlider("auto-hunt-count-range", "Count enemies within",
                                std::to_string(d.countRangeTiles) + " tiles", d.countRangeTiles, 1, 5, 1));
  rows.push_back(autoHuntListRow(AutoHuntRowKind::priority, "auto-hunt-single-skill", "Skills against fewer enemies"));
  rows.push_back(autoHuntListRow(AutoHuntRowKind::priority, "auto-hunt-area-skill", "Skills against many enemies"));
  rows.push_back(autoHuntDivider());
  rows.push_back(autoHuntListRow(AutoHuntRowKind::keepActive, "auto-hunt-keep-active", "Keep active"));
  rows.push_back(autoHuntDivider());
  rows.push_back(autoHuntSwitch(
      "auto-hunt-auto-accept-party", "Auto accept party invites",
      "Anyone who invites you to a party is added to it, also while the bot runs after you leave.",
      d.autoAcceptPartyInvites));
  // Shows the separate argument, not a field of the draft, so autoHuntWithSwitch leaves the draft
  // unchanged for this key.
  rows.push_back(autoHuntSwitch("auto-hunt-show-exp-per-hour", "Show exp/h",
                                "Experience per hour as text over the game. Turning it on starts a new count.",
                                showExpPerHour));
  rows.push_back(autoHuntListRow(AutoHuntRowKind::save, "auto-hunt-save", "Save"));
  return rows;
}

AutoHuntSettings autoHuntWithSlider(AutoHuntSettings s, const std::string& key, double value) {
  // NaN passes through clamp unchanged and has no whole number to round to, so a non-finite value
  // leaves the settings alone.
  if (!std::isfinite(value)) return s;
  // The wide clamp comes before rounding so the result fits an int64_t. For the target range, 7.6
  // rounds to 8 and is then held at 5. Only the range is enforced, not the step: 12 stays 12 for a
  // potion limit.
  const int64_t v = int64_t(std::llround(std::clamp(value, -1e9, 1e9)));
  // The dialog's ranges hold here too, so a stray value never reaches the store.
  auto in = [&](int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); };
  if (key == "auto-hunt-range") s.targetRangeTiles = in(1, 5);
  else if (key == "auto-hunt-return") s.returnAfterSeconds = in(0, 40);
  else if (key == "auto-hunt-hp-potion") s.hpPotionPercent = in(0, 95);
  else if (key == "auto-hunt-mp-potion") s.mpPotionPercent = in(0, 95);
  else if (key == "auto-hunt-heal-threshold") s.healHpPercent = in(0, 95);
  else if (key == "auto-hunt-heal-party-threshold") s.healPartyHpPercent = in(5, 95);
  else if (key == "auto-hunt-enemy-threshold") s.areaEnemyThreshold = in(2, 10);
  else if (key == "auto-hunt-count-range") s.countRangeTiles = in(1, 5);
  // An unknown key falls through and returns the settings unchanged.
  return s;
}

AutoHuntSettings autoHuntWithSwitch(AutoHuntSettings s, const std::string& key, bool on) {
  if (key == "auto-hunt-follow") s.followTargets = on;
  else if (key == "auto-hunt-heal-party") s.healPartyMembers = on;
  else if (key == "auto-hunt-auto-accept-party") s.autoAcceptPartyInvites = on;
  return s;
}

// Both pointers are taken by value so the coroutine keeps their objects alive while it is
// suspended. `world` must not be null; a null `mounted` counts as still mounted. Stopping a
// running hunt returns before the first-setup prompt is asked for, so it does not use the prompt
// up.
engine::Future<void> autoHuntToggleTap(std::shared_ptr<AutoHuntToggleWorld> world,
                                       std::shared_ptr<const bool> mounted) {
  if (world->running()) {
    world->stop();
    co_return;
  }
  // Not a co_await inside ?: (g++ 12 mis-compiles a suspended conditional).
  const bool prompt = co_await world->takeFirstSetupPrompt();
  if (!prompt) {
    world->start();
    co_return;
  }
  // The toggle may have gone while the prompt was awaited, so this must be read after that await.
  if (mounted && !*mounted) co_return;
  std::optional<AutoHuntSettings> saved = co_await world->openSettings();
  // The returned settings serve only as a yes or no here; start() is not given them. Closing
  // without saving leaves the hunt stopped.
  if (saved) world->start();
}

engine::Future<void> autoHuntToggleLongPress(std::shared_ptr<AutoHuntToggleWorld> world) {
  co_await world->openSettings();
}

// Neither pointer is owned, and both must outlive the record unless null. The character is kept as
// a pointer because its id is read anew at each access.
AutoHuntSetupRecord::AutoHuntSetupRecord(AutoHuntLocalStore* store, const std::optional<std::string>* characterInPlay)
    : _store(store), _characterInPlay(characterInPlay) {}

// Loads on the first access and again when the character in play has changed, so the other methods
// go through here before touching the snapshot. The reference points at the one shared snapshot,
// which the next character's load overwrites.
AutoHuntLocalSnapshot& AutoHuntSetupRecord::current() {
  const std::string id = _characterInPlay ? _characterInPlay->value_or("") : std::string();
  if (_loadedFor == id) return _snapshot;
  // Set before the load, so a failed load is not tried again until the id changes. As _loadedFor
  // starts out empty, even the id "" gets its first load.
  _loadedFor = id;
  _snapshot = {};
  if (_store) {
    // The store reads the preferences at once; an unready or failed load
    // leaves the defaults, as an unreadable record does.
    auto loaded = _store->load(id);
    if (loaded.isReady() && !loaded.hasError()) _snapshot = loaded.get();
  }
  return _snapshot;
}

std::optional<AutoHuntSettings> AutoHuntSetupRecord::settings() { return current().settings; }

bool AutoHuntSetupRecord::takeFirstSetupPrompt() {
  AutoHuntLocalSnapshot& s = current();
  if (s.settings || s.setupOffered) return false;
  // Marked and stored before the dialog opens, so closing it without saving does not bring the
  // prompt back.
  s.setupOffered = true;
  persist();
  return true;
}

void AutoHuntSetupRecord::saveSettings(const AutoHuntSettings& settings) {
  // Changes just the settings; the prompt flag and the exp/h switch loaded with them are written
  // back as they were.
  current().settings = settings;
  persist();
}

bool AutoHuntSetupRecord::showExpPerHour() { return current().showExpPerHour; }

void AutoHuntSetupRecord::setShowExpPerHour(bool on) {
  AutoHuntLocalSnapshot& s = current();
  // An unchanged value causes no write.
  if (s.showExpPerHour == on) return;
  s.showExpPerHour = on;
  persist();
}

// Saves under the id the snapshot was loaded for, not the one now in play, so one character's
// record cannot land under another's id. Without a store the change stays in memory and is dropped
// when the character changes.
void AutoHuntSetupRecord::persist() {
  if (!_store || !_loadedFor) return;
  // A failed write keeps the record in memory; the next change writes again.
  _store->save(*_loadedFor, _snapshot).onComplete([] {});
}

}  // namespace vorthune
