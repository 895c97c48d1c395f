#pragma once
// The one short text a refused cast shows in the banner, for the client's own
// pre-check and for every refusal code of the simulation, and the
// diagnostics line for the debug console.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

class SpellCaster;
struct SpellDef;

struct CastRejectText {
  static std::string forReason(std::string_view reason, std::string_view spellName);
};

namespace Spells {
// None when nothing stands in the way of the cast now.
std::optional<std::string> castRefusal(const SpellCaster& character, const SpellDef& spell);
// origin: "client", or "sim:" and the refusal code.
std::string castDiagnostics(const SpellCaster& character, int64_t spellId, std::string_view origin);
}  // namespace Spells

}  // namespace vorthune
