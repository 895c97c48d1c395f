#include "platform/embed/plugins/secure_storage.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>

#include "platform/embed/engine_embed.h"
#include "platform/embed/method_channel.h"

namespace engine {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.vorthune.Vorthune.SecureStorage",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"app", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

[[noreturn]] void raise(GError* error) {
  std::string msg = error ? error->message : "secure storage failed";
  if (error) g_error_free(error);
  throw PlatformException("secure_storage_unavailable", msg);
}

class SecretServiceStorage final : public SecureStorageBackend {
 public:
  std::optional<std::string> read(const std::string& key) override {
    GError* error = nullptr;
    gchar* v = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), "app", "vorthune", nullptr);
    if (error) raise(error);
    if (!v) return std::nullopt;
    std::string out(v);
    secret_password_free(v);
    return out;
  }
  void write(const std::string& key, const std::string& value) override {
    GError* error = nullptr;
    std::string label = "Vorthune " + key;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
                               "key", key.c_str(), "app", "vorthune", nullptr);
    if (error) raise(error);
  }
  void remove(const std::string& key) override {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), "app", "vorthune", nullptr);
    if (error) raise(error);
  }
  std::map<std::string, std::string> readAll() override {
    GError* error = nullptr;
    GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attrs, const_cast<char*>("app"), const_cast<char*>("vorthune"));
    GList* items = secret_password_search_sync(
        schema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error, "app", "vorthune", nullptr);
    g_hash_table_unref(attrs);
    if (error) raise(error);
    std::map<std::string, std::string> out;
    for (GList* l = items; l; l = l->next) {
      auto* item = static_cast<SecretRetrievable*>(l->data);
      GHashTable* a = secret_retrievable_get_attributes(item);
      auto* key = static_cast<const char*>(g_hash_table_lookup(a, "key"));
      SecretValue* v = secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr);
      if (key && v) out[key] = secret_value_get_text(v);
      if (v) secret_value_unref(v);
      g_hash_table_unref(a);
    }
    g_list_free_full(items, g_object_unref);
    return out;
  }
  void removeAll() override {
    for (const auto& [k, v] : readAll()) remove(k);
  }
};

std::unique_ptr<SecureStorageBackend>& backendSlot() {
  static std::unique_ptr<SecureStorageBackend> b;
  return b;
}

std::string stringArg(const boost::json::value& args, const char* name) {
  if (const auto* o = args.if_object()) {
    if (const auto* v = o->if_contains(name); v && v->is_string()) return std::string(v->as_string());
  }
  throw PlatformException("bad_arguments", std::string("missing string argument ") + name);
}

}  // namespace

std::optional<std::string> MemorySecureStorage::read(const std::string& key) {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  return it->second;
}

SecureStorageBackend& secureStorageBackend() {
  auto& b = backendSlot();
  if (!b) {
    const char* env = std::getenv("VORTHUNE_SECURE_STORAGE");
    if (env && std::strcmp(env, "memory") == 0) b = std::make_unique<MemorySecureStorage>();
    else b = std::make_unique<SecretServiceStorage>();
  }
  return *b;
}

void setSecureStorageBackend(std::unique_ptr<SecureStorageBackend> backend) { backendSlot() = std::move(backend); }

void installSecureStorageChannel() {
  MethodChannel(kSecureStorageChannel).setMethodCallHandler([](const std::string& method, const boost::json::value& args) -> boost::json::value {
    auto& store = secureStorageBackend();
    if (method == "read") {
      auto v = store.read(stringArg(args, "key"));
      return v ? boost::json::value(*v) : boost::json::value(nullptr);
    }
    if (method == "write") {
      store.write(stringArg(args, "key"), stringArg(args, "value"));
      return nullptr;
    }
    if (method == "delete") {
      store.remove(stringArg(args, "key"));
      return nullptr;
    }
    if (method == "containsKey") return store.read(stringArg(args, "key")).has_value();
    if (method == "readAll") {
      boost::json::object o;
      for (auto& [k, v] : store.readAll()) o[k] = v;
      return o;
    }
    if (method == "deleteAll") {
      store.removeAll();
      return nullptr;
    }
    throw PlatformException("unimplemented", "secure storage has no method " + method);
  });
}

}  // namespace engine

void secure_storage_plugin_register_with_registrar(EnginePluginRegistrar* registrar) {
  g_return_if_fail(registrar != nullptr);
  engine::installSecureStorageChannel();
}
