#include "platform/store/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;

namespace {
std::unique_ptr<Preferences>& slot() {
  static std::unique_ptr<Preferences> p;
  return p;
}

bool writeAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) return false;
    off += size_t(n);
  }
  return true;
}
}  // namespace

fs::path Preferences::defaultFolder() {
  if (const char* d = std::getenv("VORTHUNE_CONFIG_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return fs::path(x) / "vorthune";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".config" / "vorthune";
  return fs::temp_directory_path() / "vorthune";
}

Preferences::Preferences(fs::path file) : _file(std::move(file)) { reload(); }

Future<Preferences*> Preferences::getInstance() { return Future<Preferences*>::value(&instance()); }

Preferences& Preferences::instance() {
  if (!slot()) slot() = std::make_unique<Preferences>(defaultFolder() / "preferences.json");
  return *slot();
}

void Preferences::resetInstance() { slot().reset(); }

void Preferences::reload() {
  _values.clear();
  std::error_code ec;
  if (!fs::exists(_file, ec)) return;
  std::ifstream in(_file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  boost::system::error_code jec;
  boost::json::value doc = boost::json::parse(ss.str(), jec);
  if (jec || !doc.is_object()) {
    // Keep the unreadable file for the player instead of overwriting it.
    fs::path aside = _file;
    aside += ".broken";
    fs::rename(_file, aside, ec);
    if (!ec) _quarantined = aside;
    std::fprintf(stderr, "preferences: %s is unreadable; moved aside, starting empty\n", _file.c_str());
    return;
  }
  for (const auto& [k, v] : doc.get_object()) {
    std::string key(k);
    if (v.is_string()) _values[key] = std::string(v.get_string());
    else if (v.is_bool()) _values[key] = v.get_bool();
    else if (v.is_int64()) _values[key] = v.get_int64();
    else if (v.is_uint64()) _values[key] = int64_t(std::min<uint64_t>(v.get_uint64(), INT64_MAX));
    else if (v.is_double()) _values[key] = v.get_double();
    else if (v.is_array()) {
      std::vector<std::string> list;
      bool ok = true;
      for (const auto& e : v.get_array()) {
        if (!e.is_string()) { ok = false; break; }
        list.emplace_back(e.get_string());
      }
      if (ok) _values[key] = std::move(list);
    }
  }
}

bool Preferences::persist() {
  boost::json::object o;
  for (const auto& [k, v] : _values) {
    std::visit([&](const auto& x) {
      using T = std::decay_t<decltype(x)>;
      if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        boost::json::array a;
        for (const auto& s : x) a.emplace_back(s);
        o[k] = std::move(a);
      } else {
        o[k] = x;
      }
    }, v);
  }
  std::string text = boost::json::serialize(o);
  std::error_code ec;
  fs::create_directories(_file.parent_path(), ec);
  fs::path tmp = _file;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, _file, ec);
  if (ec) return false;
  int dfd = ::open(_file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

Future<bool> Preferences::set(const std::string& key, Value v) {
  _values[key] = std::move(v);
  return Future<bool>::value(persist());
}

Future<bool> Preferences::setDouble(const std::string& key, double v) {
  if (!std::isfinite(v)) return Future<bool>::value(false);  // JSON cannot hold it
  return set(key, Value(v));
}

Future<bool> Preferences::remove(const std::string& key) {
  if (_values.erase(key) == 0) return Future<bool>::value(true);
  return Future<bool>::value(persist());
}

Future<bool> Preferences::clear() {
  _values.clear();
  return Future<bool>::value(persist());
}

std::vector<std::string> Preferences::getKeys() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : _values) out.push_back(k);
  return out;
}

std::optional<std::string> Preferences::getString(const std::string& key) const {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::nullopt;
}

std::optional<int64_t> Preferences::getInt(const std::string& key) const {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  if (auto* i = std::get_if<int64_t>(&it->second)) return *i;
  return std::nullopt;
}

std::optional<double> Preferences::getDouble(const std::string& key) const {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  if (auto* d = std::get_if<double>(&it->second)) return *d;
  if (auto* i = std::get_if<int64_t>(&it->second)) return double(*i);
  return std::nullopt;
}

std::optional<bool> Preferences::getBool(const std::string& key) const {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  if (auto* b = std::get_if<bool>(&it->second)) return *b;
  return std::nullopt;
}

std::optional<std::vector<std::string>> Preferences::getStringList(const std::string& key) const {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  if (auto* l = std::get_if<std::vector<std::string>>(&it->second)) return *l;
  return std::nullopt;
}

}  // namespace engine
