#pragma once
// Item classes that no longer exist as items; loaders drop them.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <vector>

namespace vorthune::items {

struct RetiredItems {
  // The fixed retired set, or a look-only catalogue entry.
  static bool isRetired(int64_t classId);
  // The numeric elements above 0 of a list, truncated, without retired ids.
  static std::vector<int64_t> withoutRetired(const boost::json::value& v);
};

}  // namespace vorthune::items
