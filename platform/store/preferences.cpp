#include "platform/store/preferences.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/object.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    off += size_t(n);
  }
  return true;
}

std::string errnoText(int e) { return std::error_code(e, std::generic_category()).message(); }

enum class ReadResult { ok, missing, failed };

// The whole file, telling a missing file from one that cannot be read.
ReadResult readFile(const fs::path& file, std::string& text, int& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return error == ENOENT ? ReadResult::missing : ReadResult::failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = EISDIR;
    return ReadResult::failed;
  }
  text.clear();
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return ReadResult::failed;
    }
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  ::close(fd);
  return ReadResult::ok;
}

// The advisory lock every writer of the file holds, on a file of its own (the
// preferences file itself is replaced by each write).
class FileLock {
 public:
  explicit FileLock(const fs::path& file) {
    fs::path lockPath = file;
    lockPath += ".lock";
    _fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) {
      _error = errno;
      return;
    }
    while (::flock(_fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      _error = errno;
      ::close(_fd);
      _fd = -1;
      return;
    }
  }
  ~FileLock() {
    if (_fd >= 0) ::close(_fd);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return _fd >= 0; }
  int error() const { return _error; }

 private:
  int _fd = -1;
  int _error = 0;
};

// Moves an unreadable file to a name of its own, never over an earlier copy.
std::optional<fs::path> quarantine(const fs::path& file) {
  for (int n = 1; n <= 1000; ++n) {
    fs::path aside = file;
    aside += n == 1 ? std::string(".broken") : ".broken-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
    // A file system without the no-replace rename: a hard link fails just as
    // safely on an existing name.
    if (::link(file.c_str(), aside.c_str()) == 0) {
      ::unlink(file.c_str());
      return aside;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Temporary files left by a writer that was killed. Only a writer holding the
// lock has one, so while we hold it every one found is an orphan.
void removeStaleTemporaries(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp";
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) fs::remove(it->path(), ec);
  }
}

// A temporary file of its own in the same folder, fsync, rename, fsync of the
// folder: readers see the old file or the new one, whole.
bool replaceFile(const fs::path& file, const std::string& text, std::string& why) {
  std::string tmpl = file.string() + ".tmp-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot create a temporary file: " + errnoText(errno);
    return false;
  }
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(tmpl.c_str(), file.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    why = errnoText(e);
    return false;
  }
  int dfd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// One write: this instance's changes on top of the file as it is now.
bool writeMerged(const fs::path& file, const prefs::Changes& changes) {
  std::string why;
  bool ok = [&] {
    Preferences::makePrivateFolder(file.parent_path());
    FileLock lock(file);
    if (!lock.held()) {
      why = "cannot lock: " + errnoText(lock.error());
      return false;
    }
    std::string text;
    int error = 0;
    boost::json::object doc;
    switch (readFile(file, text, error)) {
      case ReadResult::failed:
        // Replacing a file we cannot read would lose every key in it.
        why = "cannot read the file: " + errnoText(error);
        return false;
      case ReadResult::missing:
        break;
      case ReadResult::ok:
        if (auto parsed = prefs::parseDocument(text)) {
          doc = std::move(*parsed);
        } else if (auto aside = quarantine(file)) {
          std::fprintf(stderr, "preferences: %s is unreadable; moved aside to %s\n", file.c_str(), aside->c_str());
        } else {
          why = "the file is unreadable and could not be moved aside";
          return false;
        }
        break;
    }
    removeStaleTemporaries(file);
    prefs::applyChanges(doc, changes);
    return replaceFile(file, prefs::writeDocument(doc), why);
  }();
  if (!ok) std::fprintf(stderr, "preferences: cannot write %s: %s\n", file.c_str(), why.c_str());
  return ok;
}

// The one writer thread. It is never destroyed, so a store flushed during
// static destruction still finds it.
class Writer {
 public:
  Writer() { std::thread([this] { loop(); }).detach(); }
  void enqueue(std::shared_ptr<Preferences::WriteQueue> q) {
    {
      std::lock_guard<std::mutex> lock(_m);
      _queue.push_back(std::move(q));
    }
    _cv.notify_one();
  }

 private:
  void loop();
  std::mutex _m;
  std::condition_variable _cv;
  std::deque<std::shared_ptr<Preferences::WriteQueue>> _queue;
};

Writer& writer() {
  static Writer* w = new Writer;
  return *w;
}

}  // namespace

// What is waiting to be written to one file, shared by every store of that
// file in this process (so a store opened later sees what an earlier one wrote).
struct Preferences::WriteQueue : std::enable_shared_from_this<WriteQueue> {
  struct Waiter {
    Executor::Handle home;
    Completer<bool> done;
  };
  fs::path file;
  std::mutex m;
  std::condition_variable cv;
  prefs::Changes pending;
  std::vector<Waiter> waiters;
  bool busy = false;    // a batch is being written
  bool queued = false;  // a hand-off to the writer is on its way
  Executor::Handle queuedOn;  // the loop that will make that hand-off

  // Writes everything pending as one batch, after any batch already running;
  // answers the commits that were waiting for it. Any thread.
  bool runBatch() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [this] { return !busy; });
    queued = false;
    queuedOn = {};
    if (pending.empty() && waiters.empty()) return true;
    prefs::Changes batch = std::move(pending);
    pending = {};
    std::vector<Waiter> answer = std::move(waiters);
    waiters.clear();
    busy = true;
    lock.unlock();
    const bool ok = batch.empty() || writeMerged(file, batch);
    lock.lock();
    if (!ok) {
      // Kept for the next write; newer changes stay on top.
      batch.absorb(std::move(pending));
      pending = std::move(batch);
    }
    busy = false;
    lock.unlock();
    cv.notify_all();
    for (auto& w : answer) {
      w.home.post([done = w.done, ok] { done.complete(ok); });
      w.home.endOutsideWork();
    }
    return ok;
  }

  static std::shared_ptr<WriteQueue> forFile(const fs::path& file) {
    static auto* mutex = new std::mutex;
    static auto* queues = new std::map<fs::path, std::weak_ptr<WriteQueue>>;
    std::error_code ec;
    fs::path key = fs::absolute(file, ec).lexically_normal();
    if (ec) key = file;
    std::lock_guard<std::mutex> lock(*mutex);
    for (auto it = queues->begin(); it != queues->end();) {
      it = it->second.expired() ? queues->erase(it) : std::next(it);
    }
    if (auto q = (*queues)[key].lock()) return q;
    auto q = std::make_shared<WriteQueue>();
    q->file = file;
    (*queues)[key] = q;
    return q;
  }
};

namespace {
void Writer::loop() {
  for (;;) {
    std::shared_ptr<Preferences::WriteQueue> q;
    {
      std::unique_lock<std::mutex> lock(_m);
      _cv.wait(lock, [this] { return !_queue.empty(); });
      q = std::move(_queue.front());
      _queue.pop_front();
    }
    q->runBatch();
  }
}
}  // namespace

fs::path Preferences::defaultFolder() {
  if (const char* d = std::getenv("VORTHUNE_CONFIG_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return fs::path(x) / "vorthune";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".config" / "vorthune";
  return fs::temp_directory_path() / "vorthune";
}

bool Preferences::makePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !makePrivateFolder(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

Preferences::Preferences(fs::path file) : _file(std::move(file)), _io(WriteQueue::forFile(_file)) { reload(); }

Preferences::~Preferences() { flush(); }

Future<Preferences*> Preferences::getInstance() { return Future<Preferences*>::value(&instance()); }

Preferences& Preferences::instance() {
  if (!slot()) {
    // The executor that answers our commits must outlive the store, which
    // flushes at exit: create it first so it is destroyed after.
    Executor::current();
    slot() = std::make_unique<Preferences>(defaultFolder() / "preferences.json");
  }
  return *slot();
}

void Preferences::resetInstance() { slot().reset(); }

void Preferences::reload() {
  flush();
  _values.clear();
  _quarantined.reset();
  _loadError.reset();
  std::string text;
  int error = 0;
  switch (readFile(_file, text, error)) {
    case ReadResult::missing:
      return;
    case ReadResult::failed:
      // Not corruption: the file stays where it is, and writes fail until it
      // can be read again rather than replace it.
      _loadError = "cannot read " + _file.string() + ": " + errnoText(error);
      std::fprintf(stderr, "preferences: %s; leaving it in place, starting with defaults\n", _loadError->c_str());
      return;
    case ReadResult::ok:
      break;
  }
  auto doc = prefs::parseDocument(text);
  if (!doc) {
    // Another copy of the game may have just replaced it: look again under
    // the writers' lock before moving it aside.
    FileLock lock(_file);
    if (readFile(_file, text, error) == ReadResult::ok) doc = prefs::parseDocument(text);
    if (!doc) {
      _quarantined = quarantine(_file);
      std::fprintf(stderr, "preferences: %s is unreadable; %s, starting empty\n", _file.c_str(),
                   _quarantined ? ("moved aside to " + _quarantined->string()).c_str() : "could not move it aside");
      return;
    }
  }
  _values = prefs::readValues(*doc);
}

bool Preferences::stage(const std::string& key, Value v) {
  if (!prefs::isValidUtf8(key) || !prefs::isStorable(v)) return false;
  _values[key] = v;
  std::lock_guard<std::mutex> lock(_io->m);
  _io->pending.keys.insert_or_assign(key, std::move(v));
  return true;
}

void Preferences::stageRemove(const std::string& key) {
  if (_values.erase(key) == 0) return;
  std::lock_guard<std::mutex> lock(_io->m);
  _io->pending.keys.insert_or_assign(key, std::nullopt);
}

Future<bool> Preferences::commit() {
  std::lock_guard<std::mutex> lock(_io->m);
  if (_io->pending.empty() && !_io->busy && _io->waiters.empty()) return Future<bool>::value(true);
  Completer<bool> done;
  Executor& home = Executor::current();
  home.beginOutsideWork();
  _io->waiters.push_back({home.handle(), done});
  // A hand-off left on another loop may never be made (that loop is not
  // running): this loop then makes its own, and the later one writes nothing.
  if (!_io->queued || !(_io->queuedOn == home.handle())) {
    _io->queued = true;
    _io->queuedOn = home.handle();
    // After the current task: every change it makes joins this write.
    home.post([q = _io] { writer().enqueue(q); });
  }
  return done.future();
}

void Preferences::flush() { _io->runBatch(); }

Future<bool> Preferences::writeNow() { return Future<bool>::value(_io->runBatch()); }

Future<bool> Preferences::set(const std::string& key, Value v) {
  if (!stage(key, std::move(v))) return Future<bool>::value(false);
  return writeNow();
}

Future<bool> Preferences::setDouble(const std::string& key, double v) { return set(key, Value(v)); }

Future<bool> Preferences::remove(const std::string& key) {
  if (!containsKey(key)) return Future<bool>::value(true);
  stageRemove(key);
  return writeNow();
}

Future<bool> Preferences::clear() {
  _values.clear();
  {
    std::lock_guard<std::mutex> lock(_io->m);
    _io->pending.cleared = true;
    _io->pending.keys.clear();
  }
  return writeNow();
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
