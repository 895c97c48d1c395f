/*
 * Chooses between real time and a clock counted in frames, and reads the file that can hold the
 * program at a frame. Once start() stores a rate above 0, both clocks are worked out from the
 * frame number alone; until then they read the system clocks. The gate text comes from
 * FrameGateFile, and parseGate and gateAsksPicture each take their part of it: the frame to hold
 * at and the request for a picture.
 */
#include "platform/runtime/frame_pacing.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Self-contained on purpose: the test of a build without seams compiles this
// file alone, without VORTHUNE_TEST_SEAMS.
namespace engine {

bool FramePacing::seamsBuilt() {
#ifdef VORTHUNE_TEST_SEAMS
  return true;
#else
  return false;
#endif
}

std::optional<int> FramePacing::parseFps(const char* text) {
  // strtol would skip leading blanks and accept a sign, so the first character must already be a
  // digit.
  if (!text || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Trailing text fails ("60fps" stops at 'f'), and so does an overflowing number, which strtol
  // caps far above 1000.
  if (!end || *end != '\0' || v < 1 || v > 1000) return std::nullopt;
  return int(v);
}

namespace {
constexpr const char* kPictureWord = " picture";

// The gate's text without its blanks around it.
std::string gateWords(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\n')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\n')) --to;
  return text.substr(from, to - from);
}

bool endsWithPicture(const std::string& words) {
  const size_t n = std::strlen(kPictureWord);
  // Strictly longer, so something is left in front of the suffix: "12 picture" has 10 characters
  // against 8.
  return words.size() > n && words.compare(words.size() - n, n, kPictureWord) == 0;
}
}  // namespace

bool FramePacing::gateAsksPicture(const std::string& text) { return endsWithPicture(gateWords(text)); }

std::optional<int64_t> FramePacing::parseGate(const std::string& text, int64_t current) {
  std::string word = gateWords(text);
  if (endsWithPicture(word)) word.resize(word.size() - std::strlen(kPictureWord));
  if (word == "run") return std::nullopt;
  // Eighteen digits always fit in int64_t, so strtoll cannot overflow. Empty text, as from a file
  // that cannot be opened, keeps the hold at `current`.
  if (word.empty() || word.size() > 18 || word.find_first_not_of("0123456789") != std::string::npos) return current;
  return std::strtoll(word.c_str(), nullptr, 10);
}

std::optional<int> FramePacing::fixedFpsFromEnvironment() {
  if (!seamsBuilt()) return std::nullopt;
  return parseFps(std::getenv("VORTHUNE_FIXED_FPS"));
}

std::optional<std::string> FramePacing::gateFileFromEnvironment() {
  if (!seamsBuilt() || !fixedFpsFromEnvironment()) return std::nullopt;
  const char* path = std::getenv("VORTHUNE_FRAME_GATE");
  if (!path || !*path) return std::nullopt;
  return std::string(path);
}

void FramePacing::start(int fps) {
  _fps = fps;
  _frame = 0;
}

std::string FramePacing::logPrefix() {
  if (_fps <= 0) return {};
  return "[frame " + std::to_string(_frame) + "] ";
}

int64_t FramePacing::epochMicros() {
  // At 60 fps, frame 90 lies 1500000 microseconds after the fixed epoch.
  if (_fps > 0) return kFixedEpochMicros + frameMicros(_frame);
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t FramePacing::monotonicMicros() {
  if (_fps > 0) return frameMicros(_frame);
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

FrameGateFile::FrameGateFile(std::string path) : _path(std::move(path)) {
  // The folder, not the file: a rename over the file replaces the watched
  // file itself. Set before the first read, so that no change is missed.
  const size_t slash = _path.rfind('/');
  // "gate" watches ".", "/gate" watches "/", and "/tmp/gate" watches "/tmp".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : _path.substr(0, slash);
  _watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (_watch >= 0 && inotify_add_watch(_watch, folder.c_str(),
                                       IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                           IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
    // With _watch at -1, mayHaveChanged answers true each time, so text() falls back to reading
    // the file on every call.
    close(_watch);
    _watch = -1;
  }
}

FrameGateFile::~FrameGateFile() {
  if (_watch >= 0) close(_watch);
}

bool FrameGateFile::mayHaveChanged() {
  if (_watch < 0 || !_known) return true;
  alignas(inotify_event) char events[4096];
  bool changed = false;
  for (;;) {
    const ssize_t n = read(_watch, events, sizeof events);
    if (n > 0) {
      changed = true;  // any change in the folder: the file is read again
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing waiting; anything else (an overflow, a watch gone) reads.
    return changed || !(n < 0 && errno == EAGAIN);
  }
}

const std::string& FrameGateFile::text() {
  // The events are drained before the file is opened: a change made during the read leaves a new
  // event, and the next call reads again. Opening and reading raise none of the watched events.
  if (!mayHaveChanged()) return _text;
  _text.clear();
  if (FILE* f = std::fopen(_path.c_str(), "r")) {
    char buf[64];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    _text.assign(buf, n);
  }
  _known = true;
  ++_reads;
  return _text;
}

}  // namespace engine
