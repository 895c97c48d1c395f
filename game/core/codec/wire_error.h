#pragma once
// The failure of decoding a wire object: a present value of the wrong JSON
// kind. The key names the offending field.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorthune::codec {

class WireError : public std::runtime_error {
 public:
  WireError(std::string_view key, std::string_view expected)
      : std::runtime_error("\"" + std::string(key) + "\": expected " + std::string(expected)), _key(key) {}
  const std::string& key() const { return _key; }

 private:
  std::string _key;
};

}  // namespace vorthune::codec
