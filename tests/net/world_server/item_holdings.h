#pragma once
// Every item and coin a world server's store holds, counted from what it
// keeps: the character sheets' bags, equipment and gold, and the piles of
// the ground kept beside them.
#include <boost/json.hpp>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace vorthune::test {

struct ItemHoldings {
  std::map<int64_t, int64_t> pieces;  // by item class
  int64_t gold = 0;
  bool operator==(const ItemHoldings&) const = default;

  void addSheet(const boost::json::object& sheet) {
    if (const auto* g = sheet.if_contains("gold"); g && g->is_number()) gold += g->to_number<int64_t>();
    if (const auto* bag = sheet.if_contains("inventory"); bag && bag->is_array())
      for (const auto& r : bag->as_array()) pieces[r.at("itemClassId").to_number<int64_t>()] += r.at("count").to_number<int64_t>();
    if (const auto* worn = sheet.if_contains("equipment"); worn && worn->is_object())
      for (const auto& [slot, r] : worn->as_object()) pieces[r.at("itemClassId").to_number<int64_t>()] += 1;
  }
  void addSheetText(const std::string& text) { addSheet(boost::json::parse(text).as_object()); }
  // One kept floor: a JSON array of kept piles.
  void addGround(const std::string& piles) {
    const boost::json::value parsed = boost::json::parse(piles);
    for (const auto& kept : parsed.as_array()) {
      const auto& p = kept.at("pile").as_object();
      if (p.at("isCurrency").as_bool()) gold += p.at("gold").to_number<int64_t>();
      else pieces[p.at("itemClassId").to_number<int64_t>()] += p.at("count").to_number<int64_t>();
    }
  }
};

inline std::ostream& operator<<(std::ostream& o, const ItemHoldings& h) {
  o << "gold " << h.gold;
  for (const auto& [c, n] : h.pieces) o << ", " << n << " of " << c;
  return o;
}

}  // namespace vorthune::test
