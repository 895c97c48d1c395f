#include "sim/protocol/intent_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/codec/wire_text.h"
#include "core/spell_ids.h"

namespace vorthune {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct RosterClass {
  std::string_view id;
  std::string_view displayName;
};
constexpr std::array<RosterClass, 12> kRoster = {{
    {"fireMage", "Fire Mage"},
    {"iceMage", "Ice Mage"},
    {"deathMage", "Death Mage"},
    {"natureMage", "Nature Mage"},
    {"energyMage", "Energy Mage"},
    {"swordsman", "Swordsman"},
    {"axeman", "Axeman"},
    {"brawler", "Brawler"},
    {"archer", "Archer"},
    {"stalker", "Stalker"},
    {"necromancer", "Necromancer"},
    {"vampire", "Vampire"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kAliases = {{
    {"tank", "brawler"},
    {"mauler", "brawler"},
    {"club", "brawler"},
    {"fire", "fireMage"},
    {"ice", "iceMage"},
    {"death", "deathMage"},
    {"nature", "natureMage"},
    {"energy", "energyMage"},
    {"sword", "swordsman"},
    {"axe", "axeman"},
    {"bow", "archer"},
    {"necro", "necromancer"},
    {"vamp", "vampire"},
}};

int64_t clampInt(int64_t v, int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); }

}  // namespace

bool CombatIntentAuthority::isClientAttackKind(std::string_view kind) {
  return kind == "melee" || kind == "melee_left" || kind == "melee_right" || kind == "ranged" || kind == "wand";
}

AttackEntityIntent CombatIntentAuthority::sanitizeClientAttackEntity(const AttackEntityIntent& intent) {
  AttackEntityIntent out;
  out.actorId = intent.actorId;
  out.entityId = intent.entityId;
  out.attackKind = isClientAttackKind(intent.attackKind) ? intent.attackKind : "melee";
  out.element = "physical";
  out.armorPenetration = 0;
  return out;
}

AttackActorIntent CombatIntentAuthority::sanitizeClientAttackActor(const AttackActorIntent& intent) {
  AttackActorIntent out;
  out.actorId = intent.actorId;
  out.targetActorId = intent.targetActorId;
  out.attackKind = isClientAttackKind(intent.attackKind) ? intent.attackKind : "melee";
  out.element = "physical";
  out.armorPenetration = 0;
  return out;
}

UseRuneIntent CombatIntentAuthority::sanitizeClientUseRune(const UseRuneIntent& intent) {
  UseRuneIntent out = intent;
  out.element = "physical";
  return out;
}

std::optional<std::string> VirtualPlayerProfile::resolveRosterClass(const std::optional<std::string>& classText) {
  if (!classText) return std::nullopt;
  const std::string_view text = codec::trimWhiteSpace(*classText);
  if (text.empty()) return std::nullopt;
  const std::string lowered = lower(text);
  for (const auto& c : kRoster) {
    if (text == c.id || lowered == lower(c.id)) return std::string(c.id);
  }
  std::string key;
  for (char ch : lowered) {
    if (!std::isspace(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-') key.push_back(ch);
  }
  for (const auto& [alias, id] : kAliases) {
    if (key == alias) return std::string(id);
  }
  for (const auto& c : kRoster) {
    std::string name;
    for (char ch : c.displayName) {
      if (ch != ' ') name.push_back(ch);
    }
    if (key == lower(name)) return std::string(c.id);
  }
  return std::nullopt;
}

SpawnVirtualPlayerIntent sanitizeSpawnVirtualPlayerIntent(const SpawnVirtualPlayerIntent& intent,
                                                          const IntentPolicyContext& context) {
  SpawnVirtualPlayerIntent out;
  out.actorId = intent.actorId;
  out.classId = VirtualPlayerProfile::resolveRosterClass(intent.classId).value_or("");
  if (intent.level) out.level = clampInt(*intent.level, 1, 10000);
  if (intent.weaponProficiency) out.weaponProficiency = clampInt(*intent.weaponProficiency, 0, 50000);
  if (intent.equipmentGroup) out.equipmentGroup = clampInt(*intent.equipmentGroup, 1, 9);
  if (intent.summonCreatureId && context.creatureExists && context.creatureExists(*intent.summonCreatureId)) {
    out.summonCreatureId = intent.summonCreatureId;
  }
  return out;
}

SimIntentPtr sanitizeClientCombatIntent(const SimIntentPtr& intent, const IntentPolicyContext& context) {
  if (!intent) return intent;
  switch (intent->kind()) {
    case SimIntentKind::castSpell: {
      CastSpellIntent out = static_cast<const CastSpellIntent&>(*intent);
      out.element = std::string(spell_ids::elementOf(out.spellId).value_or("physical"));
      out.armorPenetration = 0;
      return makeIntent(std::move(out));
    }
    case SimIntentKind::useRune:
      return makeIntent(CombatIntentAuthority::sanitizeClientUseRune(static_cast<const UseRuneIntent&>(*intent)));
    case SimIntentKind::attackEntity:
      return makeIntent(
          CombatIntentAuthority::sanitizeClientAttackEntity(static_cast<const AttackEntityIntent&>(*intent)));
    case SimIntentKind::attackActor:
      return makeIntent(
          CombatIntentAuthority::sanitizeClientAttackActor(static_cast<const AttackActorIntent&>(*intent)));
    case SimIntentKind::spawnVirtualPlayer:
      return makeIntent(
          sanitizeSpawnVirtualPlayerIntent(static_cast<const SpawnVirtualPlayerIntent&>(*intent), context));
    default:
      return intent;
  }
}

bool isTradeIntent(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::requestTrade:
    case SimIntentKind::acceptTrade:
    case SimIntentKind::declineTrade:
    case SimIntentKind::cancelTrade:
    case SimIntentKind::updateTradeOffer:
    case SimIntentKind::setTradeReady:
    case SimIntentKind::confirmTrade:
      return true;
    default:
      return false;
  }
}

bool isStashIntent(SimIntentKind k) {
  switch (k) {
    case SimIntentKind::openStash:
    case SimIntentKind::stashDeposit:
    case SimIntentKind::stashWithdraw:
    case SimIntentKind::stashDepositAll:
    case SimIntentKind::stashWithdrawAll:
    case SimIntentKind::stashMove:
    case SimIntentKind::stashExpand:
    case SimIntentKind::stashGoldDeposit:
    case SimIntentKind::stashGoldWithdraw:
      return true;
    default:
      return false;
  }
}

}  // namespace vorthune
