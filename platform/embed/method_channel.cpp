#include "platform/embed/method_channel.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, MethodHandler>& handlers() {
  static std::map<std::string, MethodHandler> h;
  return h;
}
}  // namespace

void MethodChannel::setMethodCallHandler(MethodHandler handler) const {
  if (handler) handlers()[_name] = std::move(handler);
  else handlers().erase(_name);
}

Future<boost::json::value> MethodChannel::invokeMethod(const std::string& method, boost::json::value args) const {
  Completer<boost::json::value> c;
  std::string name = _name;
  Executor::current().scheduleMicrotask([c, name, method, args = std::move(args)] {
    auto it = handlers().find(name);
    if (it == handlers().end()) {
      c.completeError(std::make_exception_ptr(MissingPluginException(name)));
      return;
    }
    try {
      c.complete(it->second(method, args));
    } catch (...) {
      c.completeError(std::current_exception());
    }
  });
  return c.future();
}

void resetMethodChannels() { handlers().clear(); }

}  // namespace engine
