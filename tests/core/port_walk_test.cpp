// The port walk lists every port of a described record with whether it is
// set, through described members, and passes over members that are no port.
#include <gtest/gtest.h>

#include <boost/describe/class.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/port_walk.h"

namespace port_walk_test {

struct Hooks {
  std::function<void()> onDone;
  std::function<int(int)> scale;
};
BOOST_DESCRIBE_STRUCT(Hooks, (), (onDone, scale))

class Owner {
 public:
  struct Ports {
    int* counter = nullptr;
    std::shared_ptr<int> shared;
    std::unique_ptr<int> owned;
    Hooks hooks;
    // Settings beside the ports are no ports.
    int retries = 3;
    std::string label = "x";
  };
};
// retries and label are described like the rest, so it is the walk itself that has to pass them
// over; left out of this list they would prove nothing.
BOOST_DESCRIBE_STRUCT(Owner::Ports, (), (counter, shared, owned, hooks, retries, label))

using vorthune::ports::PortState;

std::vector<std::string> paths(const std::vector<PortState>& states, bool set) {
  std::vector<std::string> out;
  for (const auto& s : states)
    if (s.set == set) out.push_back(s.path);
  return out;
}

TEST(PortWalk, ListsEveryPortUnderItsPathAndWhetherItIsSet) {
  int n = 0;
  struct Case {
    const char* name;
    std::function<void(Owner::Ports&)> fill;
    std::vector<std::string> set;
  };
  const std::vector<Case> cases{
      {"nothing", [](Owner::Ports&) {}, {}},
      {"pointer", [&](Owner::Ports& p) { p.counter = &n; }, {"P.counter"}},
      {"smart pointers",
       [](Owner::Ports& p) {
         p.shared = std::make_shared<int>(1);
         p.owned = std::make_unique<int>(2);
       },
       {"P.shared", "P.owned"}},
      {"nested hook", [](Owner::Ports& p) { p.hooks.scale = [](int v) { return v; }; }, {"P.hooks.scale"}},
      {"settings only", [](Owner::Ports& p) { p.retries = 0; p.label.clear(); }, {}},
  };
  // The order of the describe lists, with hooks unfolded in place: six described members give five
  // paths, since hooks yields two and the two settings none. It is the same for each case, as an
  // unset port is still listed.
  const std::vector<std::string> all{"P.counter", "P.shared", "P.owned", "P.hooks.onDone", "P.hooks.scale"};
  for (const auto& c : cases) {
    // Made anew for each case, or a port filled by one would show as set in the next.
    Owner::Ports p;
    c.fill(p);
    const auto states = vorthune::ports::walk(p, "P");
    std::vector<std::string> listed;
    for (const auto& s : states) listed.push_back(s.path);
    EXPECT_EQ(listed, all) << c.name;
    EXPECT_EQ(paths(states, true), c.set) << c.name;
  }
}

}  // namespace port_walk_test
