#pragma once
// Named spans of the frame: each span adds its wall time to its name's
// totals, so that a benchmark or a debug readout can see where a frame went.
// Names are expected to be few and fixed (string literals); after a name's
// first span nothing is allocated.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Timeline {
 public:
  struct Section {
    std::string name;
    int64_t count = 0;
    double totalMicros = 0;
    double lastMicros = 0;
  };
  static Timeline& instance() {
    static Timeline t;
    return t;
  }

  void record(std::string_view name, double micros) {
    for (Section& s : _sections) {
      if (s.name != name) continue;
      ++s.count;
      s.totalMicros += micros;
      s.lastMicros = micros;
      return;
    }
    _sections.push_back(Section{std::string(name), 1, micros, micros});
  }
  // None when the name has had no span.
  const Section* section(std::string_view name) const {
    for (const Section& s : _sections)
      if (s.name == name) return &s;
    return nullptr;
  }
  const std::vector<Section>& sections() const { return _sections; }
  void reset() { _sections.clear(); }
  bool enabled = true;

 private:
  std::vector<Section> _sections;
};

class TimelineSpan {
 public:
  explicit TimelineSpan(std::string_view name) : _name(name), _start(std::chrono::steady_clock::now()) {}
  ~TimelineSpan() {
    Timeline& t = Timeline::instance();
    if (!t.enabled) return;
    const auto d = std::chrono::steady_clock::now() - _start;
    t.record(_name, std::chrono::duration<double, std::micro>(d).count());
  }
  TimelineSpan(const TimelineSpan&) = delete;
  TimelineSpan& operator=(const TimelineSpan&) = delete;

 private:
  std::string_view _name;
  std::chrono::steady_clock::time_point _start;
};

}  // namespace engine
