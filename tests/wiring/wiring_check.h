#pragma once
// The wiring check: the ports of one composition, walked through their
// descriptions, against two lists beside this file. `empty-ports.txt` holds
// the ports that stay empty by design, each with its reason; `wiring-pending.txt`
// the ports nobody has wired yet, accepted until their wire lands. A line is
// "<way> <port path> <reason>", the way one of solo, online, coop-host,
// coop-guest, world-server, or * for every way.
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/port_walk.h"

namespace wiring {

using vorthune::ports::PortState;

// The ports of one composition, record by record.
class Walk {
 public:
  template <class T>
  void add(const T& record, std::string_view name) {
    vorthune::ports::walk(record, name, _states);
  }
  // The record's ports as walked from `record` instead (a copy with a wire
  // taken out, say).
  template <class T>
  void replace(const T& record, std::string_view name) {
    std::erase_if(_states, [&](const PortState& s) { return s.path.starts_with(std::string(name) + "."); });
    add(record, name);
  }
  // Methods of an interface a class of the composition may override, each
  // walked as a port ("<name>.<method>") that is set when it is overridden.
  template <size_t N>
  void addOverrides(std::string_view name, const std::array<const char*, N>& methods,
                    const std::array<bool, N>& overridden) {
    for (size_t i = 0; i < N; ++i) _states.push_back({std::string(name) + "." + methods[i], overridden[i]});
  }
  // One collaborator a piece is bound to, set when it is there.
  void addOne(std::string_view path, bool set) { _states.push_back({std::string(path), set}); }
  // That collaborator walked as `set` in place of what the walk found.
  void replaceOne(std::string_view path, bool set) {
    std::erase_if(_states, [&](const PortState& s) { return s.path == path; });
    addOne(path, set);
  }
  const std::vector<PortState>& states() const { return _states; }

 private:
  std::vector<PortState> _states;
};

struct Listed {
  std::string reason;
  bool pending = false;
};

// The two lists' entries for one way of running (its own lines and the "*" ones).
std::map<std::string, Listed> listsFor(std::string_view way);

struct Verdict {
  // Empty and on neither list: each a failure.
  std::vector<std::string> unlisted;
  // Empty and on a list: the path with its list's reason.
  std::vector<std::string> accepted;
  // Listed, yet set now: its line can go (a note, not a failure).
  std::vector<std::string> stale;
};
Verdict check(const Walk& walk, std::string_view way);

// The members of `record` (walked under `name`) that are set in it and whose
// emptying the check of `way` would not report: each is copied out of the
// record, emptied alone and walked in place of the record. `tried` counts
// the members emptied.
template <class T>
std::vector<std::string> emptiedAndUnreported(const Walk& walk, const T& record, std::string_view name,
                                              std::string_view way, int& tried);

// One line per port of the verdict, for the test's output.
std::string describe(const Verdict& v, std::string_view way);

// The record members the walk went through, one "vorthune::Record::member" a
// line, written to the way's file under VORTHUNE_WIRING_WALKED: the check of
// every port record (tools/check-port-records) reads the files of all ways.
void writeWalkedMembers(const Walk& walk, std::string_view way);

// The check of one way as a test assertion: every port of the verdict goes
// to the output, and the failure names the ports on no list. The walk's
// members go to the way's file first.
::testing::AssertionResult everyPortWired(const Walk& walk, std::string_view way);

template <class T>
std::vector<std::string> emptiedAndUnreported(const Walk& walk, const T& record, std::string_view name,
                                              std::string_view way, int& tried) {
  std::vector<std::string> missed;
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
  boost::mp11::mp_for_each<Members>([&](auto d) {
    if constexpr (vorthune::ports::detail::IsPortValue<std::remove_cvref_t<decltype(record.*d.pointer)>>::value) {
      if (!(record.*d.pointer)) return;
      ++tried;
      T without = record;
      without.*d.pointer = nullptr;
      Walk w = walk;
      w.replace(without, name);
      const std::string path = std::string(name) + "." + d.name;
      if (check(w, way).unlisted != std::vector<std::string>{path}) missed.push_back(path);
    }
  });
  return missed;
}

}  // namespace wiring
