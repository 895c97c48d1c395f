/*
 * Adds up span times per name in one process-wide list, searched from the front by name.
 */
#include "platform/runtime/timeline.h"

namespace engine {

Timeline& Timeline::instance() {
  static Timeline t;
  return t;
}

void Timeline::record(std::string_view name, double micros) {
  for (Section& s : _sections) {
    if (s.name != name) continue;
    ++s.count;
    s.totalMicros += micros;
    s.lastMicros = micros;
    return;
  }
  _sections.push_back(Section{std::string(name), 1, micros, micros});
}

// The pointer holds only until a new name grows the list or a reset.
const Timeline::Section* Timeline::section(std::string_view name) const {
  for (const Section& s : _sections)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace engine
