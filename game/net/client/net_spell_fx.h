#pragma once
// A spell effect one client relays to the others ("sim_spell_fx"): a kind,
// the floor, two points in world pixels, a radius and a few extras. The
// record is peer input on arrival, so reading it never trusts a number.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

struct NetSpellFx {
  std::string kind = "hmm";
  int64_t floorId = 0;
  double fromX = 0, fromY = 0, toX = 0, toY = 0;
  double radius = 0;
  std::vector<double> points;  // x, y pairs, or one value of a follow kind
  std::optional<std::string> peerId;
  std::optional<std::string> spriteAsset;
  std::optional<std::string> targetId;

  NetSpellFx withPeer(std::string peer) const {
    NetSpellFx c = *this;
    c.peerId = std::move(peer);
    return c;
  }
  boost::json::object toJson() const;
  // A missing "kind" reads "hmm", a missing floor 0. Wrong kinds of values
  // and non-finite numbers give none: the record is dropped.
  static std::optional<NetSpellFx> fromJson(const boost::json::value& v);
  bool operator==(const NetSpellFx&) const = default;
};

}  // namespace vorthune
