#pragma once
// Game time that does not depend on wall time, for scripted tests. A build
// with test seams (every build but a plain Release one) honours
// VORTHUNE_FIXED_FPS=<n>: each drawn frame then advances the program's clock
// by exactly 1/n s, and the executor's timers follow that clock, so a loaded
// machine plays the same frames more slowly, never differently. With
// VORTHUNE_FRAME_GATE=<file> as well, the program holds at the frame number
// written in that file (a driver raises it step by step; "run" lets it go)
// and reports where it holds ("[gate] frame <n>"), the pictures asked of
// a hold ("<n> picture": "[gate] picture <n>" once painted) and every key
// and button it receives, each with its frame, on standard error. Builds without seams never read either.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

class FramePacing {
 public:
  // Whether this build reads the seam's variables at all.
  static bool seamsBuilt();
  // The fixed step's frames per second (1 to 1000), from the environment;
  // none when the seam is off or not built.
  static std::optional<int> fixedFpsFromEnvironment();
  static std::optional<std::string> gateFileFromEnvironment();
  // "60" -> 60; anything else (empty, signs, trailing text, out of range) -> none.
  static std::optional<int> parseFps(const char* text);
  // The gate file's text: a frame number to hold at, "run" (no hold) or
  // anything unreadable (hold where it is). The number may be followed by
  // "picture": the frame held at is then painted (gateAsksPicture).
  static std::optional<int64_t> parseGate(const std::string& text, int64_t current);
  // Whether the gate's text asks for the picture of the frame it holds at.
  // Held frames are not painted otherwise: a driver that reads the game's
  // log between holds has no use for the pixels, which cost most of a
  // sanitized frame, and asks for them only where it takes a screenshot.
  static bool gateAsksPicture(const std::string& text);

  // The frame clock of the running program, set by the view that draws.
  static void start(int fps);
  static bool fixed() { return _fps > 0; }
  static int fps() { return _fps; }
  static int64_t frame() { return _frame; }
  // Frame n's time in microseconds: exact over any number of frames.
  static int64_t frameMicros(int64_t n) { return _fps > 0 ? n * 1000000 / _fps : 0; }
  static void advance() { ++_frame; }
  // Whether the frame running now is one of a gated batch that another
  // frame follows before the next paint (engine_view): its picture is never
  // shown, so the game view need not work out what it changed.
  static bool unseen() { return _unseen; }
  static void setUnseen(bool unseen) { _unseen = unseen; }
  // "[frame 1234] " while the fixed step runs, "" otherwise: prefixed to the
  // game's log lines so that two runs can be compared frame for frame.
  static std::string logPrefix();

  // The clocks the game reads besides the executor's: under the fixed step
  // both follow the frames (the wall clock from a fixed day, 2026-06-01
  // 10:00 UTC), so respawn times and the hour of day repeat with the frames.
  static constexpr int64_t kFixedEpochMicros = 1780308000LL * 1000000;
  static int64_t epochMicros();
  static int64_t monotonicMicros();
  static int64_t epochMillis() { return floorDiv(epochMicros(), 1000); }
  static int64_t monotonicMillis() { return monotonicMicros() / 1000; }

 private:
  static int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
  static inline int _fps = 0;
  static inline int64_t _frame = 0;
  static inline bool _unseen = false;
};

// The gate file's text, read again only when something in its folder
// changed since the last read (the driver replaces the file, a write then a
// rename, and the kernel tells of every such change): a frame that opened
// and read it each time paid five calls into the kernel sixty times a
// second. Where the folder cannot be watched, every call reads the file.
class FrameGateFile {
 public:
  explicit FrameGateFile(std::string path);
  ~FrameGateFile();
  FrameGateFile(const FrameGateFile&) = delete;
  FrameGateFile& operator=(const FrameGateFile&) = delete;
  // The text the file holds now ("" when it cannot be read).
  const std::string& text();
  // How many times the file was read (for tests).
  int64_t reads() const { return _reads; }

 private:
  bool mayHaveChanged();
  std::string _path, _text;
  int _watch = -1;
  bool _known = false;
  int64_t _reads = 0;
};

}  // namespace engine
