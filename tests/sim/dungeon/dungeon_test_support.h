/*
 * Supplies dungeon tests with two random sources and a shortcut from JSON text to a class
 * definition. One source passes calls on to a seeded generator and counts them; the other hands
 * out queued answers in order and then repeats a fallback, so a test can dictate each decision.
 * Both keep separate counts of integer and real draws and report their sum.
 */
#pragma once
#include <boost/json.hpp>
#include <deque>
#include <string>

#include "dungeon/dungeon_classes.h"
#include "dungeon/dungeon_random.h"

namespace vorthune::testing_dungeon {

inline DungeonClassDef classFrom(const std::string& json) {
  return DungeonClassDef::fromJson(boost::json::parse(json).as_object());
}

// Counts draws on top of a seeded sequence.
class CountingRandom final : public DungeonRandom {
 public:
  explicit CountingRandom(uint64_t seed = 1) : _inner(seed) {}
  int64_t intBelow(int64_t n) override {
    ++ints;
    lastBound = n;
    return _inner.intBelow(n);
  }
  double real() override {
    ++reals;
    return _inner.real();
  }
  int64_t draws() const { return ints + reals; }
  int64_t ints = 0, reals = 0, lastBound = 0;

 private:
  RngDungeonRandom _inner;
};

// Answers from scripts; a fallback value once a script runs dry.
class ScriptedRandom final : public DungeonRandom {
 public:
  std::deque<int64_t> intAnswers;
  std::deque<double> realAnswers;
  int64_t intFallback = 0;
  // High enough to fail chance tests that compare the draw with a smaller chance, so an unscripted
  // step tends to do nothing.
  double realFallback = 0.99;
  int64_t ints = 0, reals = 0;

  int64_t intBelow(int64_t n) override {
    ++ints;
    int64_t v = intFallback;
    if (!intAnswers.empty()) {
      v = intAnswers.front();
      intAnswers.pop_front();
    }
    // Too large an answer is cut to the last valid index: with n = 3, a scripted 5 becomes 2.
    return std::min(v, n - 1);
  }
  double real() override {
    ++reals;
    double v = realFallback;
    if (!realAnswers.empty()) {
      v = realAnswers.front();
      realAnswers.pop_front();
    }
    return v;
  }
  int64_t draws() const { return ints + reals; }
};

}  // namespace vorthune::testing_dungeon
