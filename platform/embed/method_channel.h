#pragma once
// Platform channels between the game and the native plug-ins: named channels
// carrying method calls with JSON arguments.
#include <boost/json/value.hpp>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/runtime/future.h"

namespace engine {

struct PlatformException : std::runtime_error {
  PlatformException(std::string code, const std::string& message)
      : std::runtime_error(message), code(std::move(code)) {}
  std::string code;
};

struct MissingPluginException : std::runtime_error {
  explicit MissingPluginException(const std::string& channel)
      : std::runtime_error("no plug-in answers on channel " + channel) {}
};

// A method handler answers with a value or throws PlatformException.
using MethodHandler = std::function<boost::json::value(const std::string& method, const boost::json::value& args)>;
// A handler whose answer comes later (a call to another process); the future
// fails with PlatformException.
using AsyncMethodHandler =
    std::function<Future<boost::json::value>(const std::string& method, const boost::json::value& args)>;

class MethodChannel {
 public:
  explicit MethodChannel(std::string name) : _name(std::move(name)) {}
  const std::string& name() const { return _name; }
  // Completes with the handler's answer, or fails with PlatformException or
  // MissingPluginException. Always completes asynchronously.
  Future<boost::json::value> invokeMethod(const std::string& method, boost::json::value args = {}) const;

  // Native side.
  void setMethodCallHandler(MethodHandler handler) const;
  void setAsyncMethodCallHandler(AsyncMethodHandler handler) const;

 private:
  std::string _name;
};

// Tests and tools: forget every handler.
void resetMethodChannels();

}  // namespace engine
