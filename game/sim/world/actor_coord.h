#pragma once
// One of an actor's world coordinates. It reads as a double; every write
// (assignment, a whole record assigned over another) counts in writes(), so
// a pass that noted where the actors stood can tell with one compare that
// none has moved since, instead of reading every actor's record again. The
// count is the thread's: a world is stepped on one thread at a time, and a
// write elsewhere can only make a pass look again, never miss a move.
#include <cstdint>

namespace vorthune {

class ActorCoord {
 public:
  ActorCoord() = default;
  // A new record's place: no record a pass noted has moved.
  ActorCoord(double v) : _v(v) {}  // NOLINT: reads and writes as a double
  ActorCoord(const ActorCoord&) = default;

  ActorCoord& operator=(const ActorCoord& o) { return *this = o._v; }
  ActorCoord& operator=(double v) {
    _v = v;
    ++_writes;
    return *this;
  }
  ActorCoord& operator+=(double d) { return *this = _v + d; }
  ActorCoord& operator-=(double d) { return *this = _v - d; }

  operator double() const { return _v; }  // NOLINT: reads as a double
  double value() const { return _v; }

  // Writes of any actor coordinate on this thread so far.
  static uint64_t writes() { return _writes; }

 private:
  double _v = 0;
  static inline thread_local uint64_t _writes = 0;
};

}  // namespace vorthune
