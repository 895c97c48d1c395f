/*
 * Serves a key-value store of secrets over a method channel, with the desktop keyring behind it
 * through libsecret. A channel call enters handleSecureStorage, which picks the backend's
 * operation and turns the answer into JSON; SecretServiceStorage runs that operation through
 * secretCall, which turns a GLib callback into a Future with a time limit. The backend sits in one
 * process-wide slot, filled on first use unless setSecureStorageBackend has filled it before.
 * Keyring errors and timeouts alike become a PlatformException and drop the libsecret connection.
 */
#include "platform/embed/plugins/secure_storage.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/embed/engine_embed.h"
#include "platform/embed/method_channel.h"
#include "platform/runtime/frame_pacing.h"

namespace engine {
namespace {

// Entries are tagged with key and app: single-entry calls match on both, while readAll and
// removeAll give app alone and so match the entries of all keys. The nullptr row ends the
// attribute list.
const SecretSchema* schema() {
  static const SecretSchema s = {"com.vorthune.Vorthune.SecureStorage",
                                 SECRET_SCHEMA_NONE,
                                 {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"app", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// libsecret keeps one connection to the keyring, with the session it
// opened there: a keyring started or replaced after a failure knows
// neither, and every later call would fail the same way until a restart.
// A failed call drops it, so the next one connects afresh.
std::exception_ptr unavailable(const std::string& message) {
  secret_service_disconnect();
  return std::make_exception_ptr(PlatformException(kSecureStorageUnavailable, message));
}

// One libsecret call in flight. It settles once: by the answer, or by the time
// limit, which also cancels the call (a late answer is then dropped).
template <class T>
struct PendingCall {
  Completer<T> done;
  GCancellable* cancellable = g_cancellable_new();
  Timer limit;
  bool settled = false;
  // Under a test run's fixed frame step the frames wait for the answer, so
  // that it lands on the same frame however slow the keyring is.
  Executor* waiting = nullptr;
  void settle() {
    settled = true;
    if (waiting) waiting->endOutsideWork(), waiting = nullptr;
  }
  PendingCall() = default;
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    // Still set here if the call is dropped unsettled; the beginOutsideWork in secretCall needs
    // its matching end. After settle() it is null, so the work isn't ended twice.
    if (waiting) waiting->endOutsideWork();
    g_object_unref(cancellable);
  }
};

// `start(cancellable, callback, data)` begins the call; `finish(source, result,
// error)` reads its answer and is always run, so GLib's resources are freed
// even when the answer comes too late. For T = void, finish returns a bool.
template <class T, class Start, class Finish>
Future<T> secretCall(Duration timeLimit, const char* what, Start start, Finish finish) {
  auto call = std::make_shared<PendingCall<T>>();
  if (FramePacing::fixed()) {
    call->waiting = &Executor::current();
    call->waiting->beginOutsideWork();
  }
  struct Context {
    std::shared_ptr<PendingCall<T>> call;
    Finish finish;
  };
  // The timer holds a weak reference, while the Context handed to libsecret holds a strong one, so
  // a running timer doesn't prolong the life of a finished call.
  call->limit = Executor::current().addTimer(timeLimit, [weak = std::weak_ptr<PendingCall<T>>(call), timeLimit, what] {
    auto c = weak.lock();
    if (!c || c->settled) return;
    // Settled before the cancel, so the answer that the cancellation brings finds the flag set and
    // is only cleaned up.
    c->settle();
    g_cancellable_cancel(c->cancellable);
    // The limit counts microseconds: 2,500,000 is reported as 2500 ms, and integer division turns
    // 1,999 into 1 ms.
    c->done.completeError(unavailable(std::string("the keyring did not answer ") + what + " within " +
                                      std::to_string(timeLimit.count() / 1000) + " ms"));
  });
  GAsyncReadyCallback callback = +[](GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back ownership of the Context released at start, so each return below frees it along
    // with its hold on the call.
    std::unique_ptr<Context> ctx(static_cast<Context*>(data));
    GError* error = nullptr;
    auto answer = ctx->finish(source, result, &error);
    PendingCall<T>& c = *ctx->call;
    // The time limit came first and has already failed the future, which must not be completed
    // twice, so only the error is left to free.
    if (c.settled) {
      if (error) g_error_free(error);
      return;
    }
    c.settle();
    c.limit.cancel();
    if (error) {
      std::string message = error->message;
      g_error_free(error);
      c.done.completeError(unavailable(message));
      return;
    }
    // For void calls the bool is ignored: success means that no error was set. Clearing a key that
    // isn't stored gives FALSE without an error, so it completes normally.
    if constexpr (std::is_void_v<T>) {
      (void)answer;
      c.done.complete();
    } else {
      c.done.complete(std::move(answer));
    }
  };
  // start runs before secretCall returns, which is why the callers' start lambdas may capture
  // their arguments by reference. finish runs later, from the Context, and so must not refer to
  // the caller's frame.
  start(call->cancellable, callback, new Context{call, std::move(finish)});
  return call->done.future();
}

using Retrievable = std::shared_ptr<SecretRetrievable>;

class SecretServiceStorage final : public SecureStorageBackend {
 public:
  explicit SecretServiceStorage(Duration timeLimit) : _limit(timeLimit) {}

  Future<std::optional<std::string>> read(const std::string& key) override {
    return secretCall<std::optional<std::string>>(
        _limit, "a read",
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_password_lookup(schema(), c, cb, d, "key", key.c_str(), "app", "vorthune", nullptr);
        },
        [](GObject*, GAsyncResult* r, GError** e) -> std::optional<std::string> {
          gchar* v = secret_password_lookup_finish(r, e);
          // Null means either no such entry or a failure. The callback in secretCall looks at the
          // error first, so nullopt reaches the caller just for a missing entry.
          if (!v) return std::nullopt;
          std::string out(v);
          secret_password_free(v);
          return out;
        });
  }

  Future<void> write(const std::string& key, const std::string& value) override {
    const std::string label = "Vorthune " + key;
    return secretCall<void>(
        _limit, "a write",
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), c, cb, d, "key",
                                key.c_str(), "app", "vorthune", nullptr);
        },
        [](GObject*, GAsyncResult* r, GError** e) { return secret_password_store_finish(r, e) != FALSE; });
  }

  Future<void> remove(const std::string& key) override {
    return secretCall<void>(
        _limit, "a removal",
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_password_clear(schema(), c, cb, d, "key", key.c_str(), "app", "vorthune", nullptr);
        },
        [](GObject*, GAsyncResult* r, GError** e) { return secret_password_clear_finish(r, e) != FALSE; });
  }

  // Searches for the entries, then retrieves their secrets one by one, since the search isn't
  // asked to load them. Each call has its own time limit: three entries mean four calls in a row,
  // so up to four limits in all. _limit is read again after suspensions, so the backend must stay
  // alive until the result is complete.
  Future<std::map<std::string, std::string>> readAll() override {
    std::vector<Retrievable> items = co_await secretCall<std::vector<Retrievable>>(
        _limit, "a search",
        [](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          // Without ALL the search would stop at one match, and without UNLOCK entries in a locked
          // collection would come back still locked.
          secret_password_search(schema(),
                                 static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                                 c, cb, d, "app", "vorthune", nullptr);
        },
        [](GObject*, GAsyncResult* r, GError** e) {
          std::vector<Retrievable> out;
          GList* list = secret_password_search_finish(r, e);
          for (GList* l = list; l; l = l->next) {
            // The list's references move into the vector.
            out.emplace_back(static_cast<SecretRetrievable*>(l->data), [](SecretRetrievable* p) { g_object_unref(p); });
          }
          g_list_free(list);
          return out;
        });
    std::map<std::string, std::string> out;
    for (const Retrievable& item : items) {
      std::optional<std::string> key;
      if (GHashTable* a = secret_retrievable_get_attributes(item.get())) {
        if (auto* k = static_cast<const char*>(g_hash_table_lookup(a, "key"))) key = k;
        g_hash_table_unref(a);
      }
      if (!key) continue;
      std::optional<std::string> secret = co_await secretCall<std::optional<std::string>>(
          _limit, "a secret",
          [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
            secret_retrievable_retrieve_secret(item.get(), c, cb, d);
          },
          [](GObject* source, GAsyncResult* r, GError** e) -> std::optional<std::string> {
            SecretValue* v = secret_retrievable_retrieve_secret_finish(SECRET_RETRIEVABLE(source), r, e);
            if (!v) return std::nullopt;
            std::optional<std::string> text;
            // Null for a secret whose content type isn't text; the entry is then left out of the
            // map.
            if (const gchar* t = secret_value_get_text(v)) text = t;
            secret_value_unref(v);
            return text;
          });
      // Should two entries carry the same key, the one later in the search result wins.
      if (secret) out[*key] = *secret;
    }
    co_return out;
  }

  Future<void> removeAll() override {
    return secretCall<void>(
        _limit, "a removal",
        [](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
          secret_password_clear(schema(), c, cb, d, "app", "vorthune", nullptr);
        },
        [](GObject*, GAsyncResult* r, GError** e) { return secret_password_clear_finish(r, e) != FALSE; });
  }

 private:
  Duration _limit;
};

std::unique_ptr<SecureStorageBackend>& backendSlot() {
  static std::unique_ptr<SecureStorageBackend> b;
  return b;
}

// A missing member, a member of another type and args that aren't an object all fail alike:
// {"key": 5} gives bad_arguments with "missing string argument key".
std::string stringArg(const boost::json::value& args, const char* name) {
  if (const auto* o = args.if_object()) {
    if (const auto* v = o->if_contains(name); v && v->is_string()) return std::string(v->as_string());
  }
  throw PlatformException("bad_arguments", std::string("missing string argument ") + name);
}

}  // namespace

Future<std::optional<std::string>> MemorySecureStorage::read(const std::string& key) {
  auto it = _values.find(key);
  return Future<std::optional<std::string>>::value(it == _values.end() ? std::nullopt : std::optional(it->second));
}
Future<void> MemorySecureStorage::write(const std::string& key, const std::string& value) {
  _values[key] = value;
  return Future<void>::value();
}
// Removing an absent key succeeds, as it does in SecretServiceStorage.
Future<void> MemorySecureStorage::remove(const std::string& key) {
  _values.erase(key);
  return Future<void>::value();
}
Future<std::map<std::string, std::string>> MemorySecureStorage::readAll() {
  return Future<std::map<std::string, std::string>>::value(_values);
}
Future<void> MemorySecureStorage::removeAll() {
  _values.clear();
  return Future<void>::value();
}

std::unique_ptr<SecureStorageBackend> makeSecretServiceStorage(Duration timeLimit) {
  return std::make_unique<SecretServiceStorage>(timeLimit);
}

void disconnectSecretService() { secret_service_disconnect(); }

// Builds the backend on first use, then returns the same one until it is replaced. The reference
// is valid until the next setSecureStorageBackend.
SecureStorageBackend& secureStorageBackend() {
  auto& b = backendSlot();
  if (!b) {
#ifdef VORTHUNE_TEST_SEAMS
    // A test seam: a release build always keeps its keys in the keyring.
    const char* env = std::getenv("VORTHUNE_SECURE_STORAGE");
    if (env && std::strcmp(env, "memory") == 0) b = std::make_unique<MemorySecureStorage>();
    else b = makeSecretServiceStorage();
#else
    b = makeSecretServiceStorage();
#endif
  }
  return *b;
}

// Destroys the previous backend at once, so no readAll may still be running on it. A null backend
// empties the slot, and the next secureStorageBackend call builds the default again.
void setSecureStorageBackend(std::unique_ptr<SecureStorageBackend> backend) { backendSlot() = std::move(backend); }

namespace {

// Arguments are taken by value: the coroutine outlives the caller's frame.
Future<boost::json::value> handleSecureStorage(std::string method, boost::json::value args) {
  auto& store = secureStorageBackend();
  if (method == "read") {
    auto v = co_await store.read(stringArg(args, "key"));
    // A missing key becomes JSON null, while a stored value stays a string even when it is empty.
    co_return v ? boost::json::value(*v) : boost::json::value(nullptr);
  }
  if (method == "write") {
    co_await store.write(stringArg(args, "key"), stringArg(args, "value"));
    co_return boost::json::value(nullptr);
  }
  if (method == "delete") {
    co_await store.remove(stringArg(args, "key"));
    co_return boost::json::value(nullptr);
  }
  if (method == "containsKey") {
    // Fetches the whole secret to test for presence; has_value is true for an empty stored value
    // as well.
    auto v = co_await store.read(stringArg(args, "key"));
    co_return boost::json::value(v.has_value());
  }
  if (method == "readAll") {
    std::map<std::string, std::string> all = co_await store.readAll();
    boost::json::object o;
    for (auto& [k, v] : all) o[k] = v;
    co_return boost::json::value(std::move(o));
  }
  if (method == "deleteAll") {
    co_await store.removeAll();
    co_return boost::json::value(nullptr);
  }
  throw PlatformException("unimplemented", "secure storage has no method " + method);
}

}  // namespace

// Replaces an earlier handler on this channel. The backend isn't created until the first call
// arrives.
void installSecureStorageChannel() {
  MethodChannel(kSecureStorageChannel).setAsyncMethodCallHandler(
      [](const std::string& method, const boost::json::value& args) { return handleSecureStorage(method, args); });
}

}  // namespace engine

void secure_storage_plugin_register_with_registrar(EnginePluginRegistrar* registrar) {
  // A null registrar logs a critical warning and leaves the handler table as it was.
  g_return_if_fail(registrar != nullptr);
  engine::installSecureStorageChannel();
}
