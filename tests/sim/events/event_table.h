#pragma once
// One hand-written row per event wire type: a value, its golden object, the
// object that spells out every read default, and the keys whose readers are
// lenient about the JSON kind.
#include <boost/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_wire.h"

namespace vorthune::test {

struct EventRow {
  std::string type;
  std::string golden;
  SimEventPtr value;
  std::string defaults;
  std::vector<std::string> lenient;
  SimEventAudience audience;
};
inline void PrintTo(const EventRow& row, std::ostream* os) { *os << row.type; }

std::vector<EventRow> presenceEventRows();
std::vector<EventRow> combatEventRows();
std::vector<EventRow> itemEventRows();
std::vector<EventRow> economyEventRows();
std::vector<EventRow> buildEventRows();
std::vector<EventRow> questEventRows();
std::vector<EventRow> nightReignAndArenaEventRows();
std::vector<EventRow> partyEventRows();
std::vector<EventRow> guildEventRows();
std::vector<EventRow> chatAndFriendEventRows();
std::vector<EventRow> worldEventRows();

inline std::vector<EventRow> allEventRows() {
  std::vector<EventRow> all;
  for (auto rows : {presenceEventRows(), combatEventRows(), itemEventRows(), economyEventRows(), buildEventRows(),
                    questEventRows(), nightReignAndArenaEventRows(), partyEventRows(), guildEventRows(),
                    chatAndFriendEventRows(), worldEventRows()}) {
    for (auto& r : rows) all.push_back(std::move(r));
  }
  return all;
}

bool eventEquals(const SimEvent& a, const SimEvent& b);
inline boost::json::object parseObject(const std::string& s) { return boost::json::parse(s).as_object(); }

}  // namespace vorthune::test
