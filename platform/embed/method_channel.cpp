/*
 * Routes method calls to handlers held in one process-wide table keyed by channel name, so two
 * MethodChannel objects with the same name share a handler and the later registration wins.
 * Synchronous handlers are wrapped to fit the asynchronous form, and invokeMethod looks the
 * handler up in a queued microtask.
 */
#include "platform/embed/method_channel.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, AsyncMethodHandler>& handlers() {
  static std::map<std::string, AsyncMethodHandler> h;
  return h;
}
}  // namespace

void MethodChannel::setMethodCallHandler(MethodHandler handler) const {
  if (!handler) {
    handlers().erase(_name);
    return;
  }
  handlers()[_name] = [handler = std::move(handler)](const std::string& method, const boost::json::value& args) {
    return Future<boost::json::value>::value(handler(method, args));
  };
}

void MethodChannel::setAsyncMethodCallHandler(AsyncMethodHandler handler) const {
  if (handler) handlers()[_name] = std::move(handler);
  else handlers().erase(_name);
}

Future<boost::json::value> MethodChannel::invokeMethod(const std::string& method, boost::json::value args) const {
  Completer<boost::json::value> c;
  std::string name = _name;
  // The lookup waits for the microtask, so a handler set right after invokeMethod returns is still
  // found. The captures are copies because the channel may be gone by then.
  Executor::current().scheduleMicrotask([c, name, method, args = std::move(args)] {
    auto it = handlers().find(name);
    if (it == handlers().end()) {
      c.completeError(std::make_exception_ptr(MissingPluginException(name)));
      return;
    }
    Future<boost::json::value> answer;
    try {
      answer = it->second(method, args);
    } catch (...) {
      c.completeError(std::current_exception());
      return;
    }
    answer.onComplete([answer, c] {
      if (answer.hasError()) c.completeError(answer.exception());
      else c.complete(answer.get());
    });
  });
  return c.future();
}

void resetMethodChannels() { handlers().clear(); }

}  // namespace engine
