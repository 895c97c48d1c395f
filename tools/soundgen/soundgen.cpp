// Synthesises every sound of the game, the same bytes on every run: the
// effects (WAV, two or three takes for steps, swings and hits), the music
// tracks and ambience beds (Ogg Vorbis), and the catalogue that names them,
// assets/import/audio.json, with each file's measured length.
//
//   soundgen --out <bundle>/assets [--stamp <file>]
#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/sound_decode.h"

namespace fs = std::filesystem;
namespace json = boost::json;
using engine::audio::encodeOgg;
using engine::audio::encodeWav16;

namespace {

constexpr int kSfxRate = 48000;
constexpr int kMusicRate = 24000;  // tracks and beds: half the rate keeps the bundle small
constexpr double kPi = 3.14159265358979323846;

// Folds the text into 64 bits by xor and multiply, wrapping on overflow. It seeds the generators,
// so a given key always yields the same sound; std::hash promises no fixed values across
// libraries. Any change here alters every generated file.
uint64_t fnv(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A small xorshift generator with its whole state in s. Its integer steps are fully defined by the
// language, unlike the standard distributions, whose results vary between libraries. Each draw
// moves the state, so adding, removing or reordering draws changes everything that the same
// generator produces afterwards.
struct Rng {
  uint64_t s;
  // A zero state would stay zero through every shift and xor, so seed 0 becomes 1.
  explicit Rng(uint64_t seed) : s(seed ? seed : 1) {}
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // The top 53 bits over 2 to the 53rd: as many bits as a double holds exactly, giving a value
  // from 0 up to but not including 1.
  double uni() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  double bi() { return uni() * 2 - 1; }
};

// A mono buffer with the few shapes the effects are made of.
struct Buf {
  // Samples per second, carried with the samples so that the shapes below can turn seconds into
  // indexes.
  int rate;
  std::vector<float> s;
  Buf(int r, double seconds) : rate(r), s(static_cast<size_t>(seconds * r), 0.0f) {}
  size_t n() const { return s.size(); }
  double t(size_t i) const { return static_cast<double>(i) / rate; }
};

// Rises linearly from 0 to 1 during the attack, then falls exponentially; decay is the time to
// drop to about 0.37, not the time to silence. With attack 0.002 and decay 0.025, the level is 1
// at 2 ms and 0.37 at 27 ms. An attack of 0 skips the first branch, so nothing is divided by zero.
double envelope(double t, double attack, double decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A tone gliding from f0 to f1 with harmonics, under an attack-decay envelope.
void tone(Buf& b, double start, double f0, double f1, double attack, double decay, double level, int harmonics = 1,
          double vibrato = 0) {
  // The phase is summed sample by sample instead of computed as frequency times time, so the wave
  // stays continuous and has the intended pitch while the frequency moves.
  double phase = 0;
  size_t from = static_cast<size_t>(start * b.rate);
  // Samples are added to what the buffer holds, which is how recipes layer several shapes. A start
  // past the end adds nothing.
  for (size_t i = from; i < b.n(); ++i) {
    double t = b.t(i - from);
    double len = b.t(b.n() - from);
    // The glide spans the rest of the buffer, not the decay: 880 to 1320 Hz over 0.22 s passes
    // 1100 Hz at 0.11 s. Lengthening a buffer therefore slows its glides. The lower bound keeps a
    // very short remainder from dividing by zero.
    double f = f0 + (f1 - f0) * std::min(1.0, t / std::max(1e-3, len));
    // Vibrato is a fraction of the pitch at 6 swings a second: 0.05 moves a 400 Hz tone between
    // 380 and 420 Hz.
    f *= 1 + vibrato * std::sin(2 * kPi * 6 * t);
    phase += 2 * kPi * f / b.rate;
    double v = 0;
    // Harmonic h has strength 1/h, so a higher count gives a brighter, buzzier tone and also a
    // higher peak; normalise settles the final loudness.
    for (int h = 1; h <= harmonics; ++h) v += std::sin(phase * h) / h;
    b.s[i] += static_cast<float>(level * envelope(t, attack, decay) * v);
  }
}

// Noise through a one-pole low-pass whose cut moves from c0 to c1 (0..1).
void noise(Buf& b, Rng& r, double start, double c0, double c1, double attack, double decay, double level,
           bool highpass = false) {
  double lp = 0;
  size_t from = static_cast<size_t>(start * b.rate);
  for (size_t i = from; i < b.n(); ++i) {
    double t = b.t(i - from);
    double len = b.t(b.n() - from);
    double c = c0 + (c1 - c0) * std::min(1.0, t / std::max(1e-3, len));
    double x = r.bi();
    // The cut is the share of the gap to the new sample closed at each step, not a frequency: 1
    // lets the noise through unchanged, and values near 0 leave a dull rumble. The same cut sounds
    // different at another sample rate.
    lp += c * (x - lp);
    // The high-pass is what the low-pass left out, so both come from the same draws.
    double v = highpass ? x - lp : lp;
    b.s[i] += static_cast<float>(level * envelope(t, attack, decay) * v);
  }
}

// Scales the largest absolute sample to peak: with a maximum of 1.6 and a peak of 0.8, every
// sample is halved. Recipes may thus exceed 1 while they mix. Interleaved stereo gets a single
// factor, which keeps the balance between the channels.
void normalise(std::vector<float>& s, double peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  // A silent or empty buffer has no peak to scale by and stays as it is.
  if (m <= 0) return;
  for (float& v : s) v = static_cast<float>(v / m * peak);
}

// Short fades at both ends: no click where a take starts or stops.
void edges(std::vector<float>& s, int rate) {
  // A 500th of a second, 96 samples at 48000 Hz, but at most half the buffer so that the two fades
  // never overlap. An empty buffer gives 0 and skips the loop.
  size_t k = std::min(s.size() / 2, static_cast<size_t>(rate / 500));
  for (size_t i = 0; i < k; ++i) {
    float g = static_cast<float>(i) / static_cast<float>(k);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

// For a key without a slash, both category and name return the whole key: npos takes everything
// here, and npos + 1 wraps to 0 in name.
std::string category(const std::string& key) { return key.substr(0, key.find('/')); }
std::string name(const std::string& key) { return key.substr(key.find('/') + 1); }
bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// One take of an effect: its recipe follows the key's category and words.
Buf effect(const std::string& key, int take) {
  // The seed depends on the key and the take alone, so takes differ from each other, and adding or
  // reordering effects leaves the others unchanged.
  Rng r(fnv(key) + static_cast<uint64_t>(take) * 7919);
  const std::string cat = category(key), nm = name(key);
  // A random pitch factor from 0.94 to 1.06, fixed for the take. It is the first draw, made even
  // by recipes that do not use it.
  const double jitter = 1 + 0.06 * r.bi();
  if (cat == "ui") {
    Buf b(kSfxRate, has(nm, "open") || has(nm, "close") ? 0.22 : 0.09);
    // These choices match parts of words, and the first match wins. "close_panel" starts at 660 Hz
    // and falls to about 436; "open_panel" starts at 880 and rises to 1320, both before jitter.
    double f = has(nm, "error") || has(nm, "not_ready") ? 220 : has(nm, "off") || has(nm, "close") ? 660 : 880;
    double f1 = has(nm, "open") ? f * 1.5 : has(nm, "close") ? f * 0.66 : f;
    tone(b, 0, f * jitter, f1 * jitter, 0.002, has(nm, "error") ? 0.08 : 0.025, 0.8, has(nm, "error") ? 5 : 2);
    if (has(nm, "open") || has(nm, "close") || has(nm, "drag") || has(nm, "drop"))
      noise(b, r, 0, 0.3, 0.05, 0.005, 0.05, 0.4);
    return b;
  }
  if (cat == "step") {
    Buf b(kSfxRate, 0.16);
    // The brightness is the starting cut of the noise, which darkens to 0.3 of it. Surfaces
    // without an entry, such as grass and forest, take 0.2. Stone and ice use the high-pass for a
    // harder click.
    double bright = nm == "snow" ? 0.5 : nm == "sand" ? 0.35 : nm == "wood" ? 0.12 : nm == "stone" ? 0.6
                    : nm == "ice" ? 0.8 : nm == "water" ? 0.25 : nm == "crunchy" ? 0.7 : 0.2;
    noise(b, r, 0, bright, bright * 0.3, 0.004, nm == "water" ? 0.06 : 0.03, 1.0, nm == "stone" || nm == "ice");
    if (nm == "wood") tone(b, 0, 180 * jitter, 140, 0.002, 0.03, 0.6, 3);
    if (nm == "water") tone(b, 0.01, 500 * jitter, 900, 0.005, 0.04, 0.3);
    return b;
  }
  if (cat == "combat") {
    Buf b(kSfxRate, 0.35);
    if (has(nm, "swing") || has(nm, "throw")) {
      // The noise opens to three times its starting cut, which makes the whoosh. A heavy weapon
      // goes from 0.08 to 0.24 and sounds duller than a sword, from 0.2 to 0.6.
      double weight = has(nm, "heavy") || has(nm, "axe") || has(nm, "blunt") ? 0.08 : has(nm, "dagger") ? 0.4 : 0.2;
      noise(b, r, 0, weight, weight * 3, 0.06, 0.07, 1.0);
    } else if (has(nm, "bow") || has(nm, "wand")) {
      tone(b, 0, 420 * jitter, 160, 0.002, 0.05, 0.7, 2);
      noise(b, r, 0, 0.6, 0.2, 0.003, 0.06, 0.5);
    } else if (has(nm, "block")) {
      // Six harmonics with hardly any glide ring like struck metal.
      tone(b, 0, 1200 * jitter, 1150, 0.001, 0.12, 0.8, 6);
    } else {  // hits
      // The fallback for combat: a noise burst for the contact over a low falling thump. The
      // earlier tests take precedence, so "wand_bolt_hit" gets the wand recipe although its name
      // says hit.
      noise(b, r, 0, 0.25, 0.05, 0.002, 0.06, 1.0);
      tone(b, 0, 110 * jitter, 60, 0.002, 0.08, has(nm, "critical") ? 1.0 : 0.6, 2);
      if (has(nm, "slime")) tone(b, 0.02, 300, 120, 0.01, 0.1, 0.5, 1, 0.2);
    }
    return b;
  }
  if (cat == "spell" || cat == "status") {
    Buf b(kSfxRate, cat == "status" ? 0.3 : has(nm, "impact") ? 0.6 : 0.8);
    // The order of the tests matters: "lightning" also contains "light", so it has to be tried
    // before the 660 Hz group. Names without a match, such as "stun", use 440 Hz.
    double base = has(nm, "fire") || has(nm, "inferno") || has(nm, "dragon") || has(nm, "burn") ? 180
                  : has(nm, "ice") || has(nm, "frozen") || has(nm, "hail") || has(nm, "freeze") ? 1400
                  : has(nm, "lightning") || has(nm, "chain") ? 900
                  : has(nm, "earth") || has(nm, "stone") || has(nm, "ground") ? 90
                  : has(nm, "death") || has(nm, "drain") || has(nm, "blood") || has(nm, "poison") ? 140
                  : has(nm, "heal") || has(nm, "light") || has(nm, "shield") ? 660 : 440;
    base *= jitter;
    bool impact = has(nm, "impact") || cat == "status";
    // An impact starts at once and falls from 1.5 to 0.5 of the base; a cast swells in and climbs
    // to twice the base. Fire runs from 270 down to 90 Hz on impact and from 180 up to 360 Hz on a
    // cast, before jitter.
    tone(b, 0, impact ? base * 1.5 : base, impact ? base * 0.5 : base * 2, impact ? 0.003 : 0.08, impact ? 0.12 : 0.3,
         0.6, 4, has(nm, "heal") ? 0.01 : 0.03);
    noise(b, r, 0, impact ? 0.5 : 0.05, impact ? 0.05 : 0.4, impact ? 0.002 : 0.1, 0.2, 0.5,
          has(nm, "ice") || has(nm, "lightning"));
    return b;
  }
  if (cat == "monster") {
    Buf b(kSfxRate, has(nm, "death") ? 0.9 : 0.5);
    double size = has(nm, "giant") || has(nm, "ogre") || has(nm, "dragon") || has(nm, "bone") ? 55
                  : has(nm, "insect") || has(nm, "mouse") || has(nm, "bat") || has(nm, "spider") ? 700
                  : has(nm, "rodent") ? 520 : 130;
    size *= jitter;
    // The ending sets the direction of the glide: a spider's 700 Hz falls to 350 on death, rises
    // to 910 on aggro and falls to 560 when hurt, before jitter.
    double end = has(nm, "death") ? size * 0.5 : has(nm, "aggro") || has(nm, "intro") ? size * 1.3 : size * 0.8;
    tone(b, 0, size, end, 0.02, has(nm, "death") ? 0.35 : 0.15, 0.8, 6, 0.04);
    noise(b, r, 0, 0.2, 0.05, 0.02, 0.15, 0.4);
    if (has(nm, "boss_intro")) tone(b, 0.1, 70, 65, 0.1, 0.4, 0.8, 4);
    return b;
  }
  if (cat == "critter") {
    Buf b(kSfxRate, 0.4);
    double f = has(nm, "bird") ? 3200 : has(nm, "cat") ? 600 : has(nm, "fox") ? 900 : has(nm, "frog") ? 180 : 400;
    // Movement sounds are noise bursts, and the other critter sounds are short rising calls at the
    // animal's pitch.
    if (has(nm, "steps") || has(nm, "wings") || has(nm, "hop") || has(nm, "emerge"))
      noise(b, r, 0, 0.3, 0.1, 0.005, 0.05, 0.6);
    else
      tone(b, 0, f * jitter, f * 1.3, 0.01, 0.08, 0.6, 2, 0.05);
    return b;
  }
  if (key == "player/low_health") {  // a heartbeat, looped
    Buf b(kSfxRate, 0.9);
    tone(b, 0.0, 65, 50, 0.005, 0.06, 1.0, 2);
    // The second, weaker beat comes 0.22 s after the first. The rest of the 0.9 s buffer is the
    // pause before the loop repeats, so the buffer length sets the pulse.
    tone(b, 0.22, 60, 48, 0.005, 0.05, 0.7, 2);
    return b;
  }
  if (key == "player/death" || key == "arena/defeat" || key == "world/night_reign_defeat") {
    Buf b(kSfxRate, 1.4);
    // Two voices a fifth apart slide down together; their ends, 110 and 73 Hz, keep nearly the
    // same interval.
    tone(b, 0, 330, 110, 0.02, 0.5, 0.7, 3);
    tone(b, 0, 220, 73, 0.02, 0.5, 0.5, 3);
    return b;
  }
  if (cat == "world" && (has(nm, "door") || has(nm, "stairs"))) {
    Buf b(kSfxRate, 0.5);
    if (has(nm, "door")) {
      tone(b, 0, has(nm, "open") ? 240 : 200, has(nm, "open") ? 300 : 150, 0.05, 0.15, 0.5, 5, 0.02);
      noise(b, r, 0.25, 0.2, 0.05, 0.002, 0.05, 0.8);
    } else {
      // Three bursts 0.12 s apart, one for each footfall.
      for (int i = 0; i < 3; ++i) noise(b, r, 0.12 * i, 0.3, 0.1, 0.003, 0.03, 0.8);
    }
    return b;
  }
  if (key == "world/thunder") {
    Buf b(kSfxRate, 2.5);
    noise(b, r, 0, 0.05, 0.005, 0.01, 0.8, 1.0);
    return b;
  }
  if (key == "loot/coins" || key == "shop/buy" || key == "shop/sell") {
    Buf b(kSfxRate, 0.5);
    for (int i = 0; i < 4; ++i) tone(b, 0.05 * i + 0.02 * r.uni(), 2600 + 600 * r.uni(), 2500, 0.001, 0.06, 0.5, 3);
    return b;
  }
  // Rewards and the rest: a short rising arpeggio, higher for better news.
  Buf b(kSfxRate, 0.9);
  double root = has(nm, "rare") || has(nm, "level") || has(nm, "complete") || has(nm, "victory") ? 523
                : has(nm, "fail") ? 196 : 392;
  // Frequency ratios of a major chord with its octave: from 392 Hz the notes are 392, 490, 588 and
  // 784. Count must not exceed the size of this array. Notes start 0.08 s apart and ring longer
  // than that, so they overlap.
  const double steps[] = {1.0, 1.25, 1.5, 2.0};
  int count = has(nm, "tick") || has(nm, "pickup") || has(nm, "drop") ? 2 : 4;
  for (int i = 0; i < count; ++i)
    tone(b, 0.08 * i, root * steps[i] * jitter, root * steps[i] * jitter, 0.005, 0.25, 0.5, 2);
  return b;
}

// ---- music

struct TrackStyle {
  double root;   // Hz
  double bpm;
  bool minor;
  double seconds;
  bool drums;
};

// Turns a scale degree into a frequency, 0 being the root and 7 the octave above it. The
// subtraction of 6 makes the division round down for negatives: degree -1 gives octave -1 and step
// 6, one semitone below the root in major. Without it the step would be negative and index outside
// the table.
double noteHz(double root, int degree, bool minor) {
  static const int major[] = {0, 2, 4, 5, 7, 9, 11};
  static const int minorScale[] = {0, 2, 3, 5, 7, 8, 10};
  int oct = degree >= 0 ? degree / 7 : (degree - 6) / 7;
  int d = degree - oct * 7;
  int semis = (minor ? minorScale : major)[d] + 12 * oct;
  return root * std::pow(2.0, semis / 12.0);
}

// A looping track: a chord pad, a bass line, a plucked melody and, for
// fights, a drum beat. Its length is whole bars so the loop closes.
std::vector<float> track(const std::string& id, const TrackStyle& st) {
  // Seeded by the id, so renaming a track gives it a different melody.
  Rng r(fnv(id));
  const int rate = kMusicRate;
  const double beat = 60.0 / st.bpm;
  // Rounds down to a multiple of four bars, with at least four. At 100 beats a minute a bar lasts
  // 2.4 s, so 40 s holds 16 whole bars and the track runs 38.4 s.
  const int bars = std::max(4, static_cast<int>(st.seconds / (4 * beat)) / 4 * 4);
  const size_t frames = static_cast<size_t>(bars * 4 * beat * rate);
  std::vector<float> L(frames, 0), R(frames, 0);
  // Scale degrees of four triads, on the first, sixth, fourth and fifth steps. Degrees of 7 and
  // more reach into the next octave through noteHz.
  const int progression[4][3] = {{0, 2, 4}, {5, 7, 9}, {3, 5, 7}, {4, 6, 8}};
  // Mixes one note into both channels. Pan runs from -1 for left to 1 for right: -0.3 gives the
  // left 0.65 and the right 0.35 of the level.
  auto add = [&](double start, double dur, double f, double level, double pan, int harmonics, double attack,
                 double decay) {
    size_t a = static_cast<size_t>(start * rate);
    size_t len = static_cast<size_t>(dur * rate);
    double phase = 0;
    for (size_t i = 0; i < len; ++i) {
      size_t k = (a + i) % frames;  // tails wrap around: the loop is seamless
      double t = static_cast<double>(i) / rate;
      phase += 2 * kPi * f / rate;
      double v = 0;
      for (int h = 1; h <= harmonics; ++h) v += std::sin(phase * h) / (h * h);
      // Fades the last 0.05 s of the note to zero, since the envelope alone may still be loud when
      // the note is cut off.
      double release = std::min(1.0, (dur - t) / 0.05);
      double e = level * envelope(t, attack, decay) * release;
      L[k] += static_cast<float>(v * e * (1 - pan) * 0.5);
      R[k] += static_cast<float>(v * e * (1 + pan) * 0.5);
    }
  };
  int last = 0;
  for (int bar = 0; bar < bars; ++bar) {
    // Tracks with drums change chord every bar, the others every two bars.
    const int* chord = progression[(bar / (st.drums ? 1 : 2)) % 4];
    double t0 = bar * 4 * beat;
    for (int n = 0; n < 3; ++n)
      add(t0, 4 * beat, noteHz(st.root, chord[n], st.minor), 0.10, -0.3 + 0.3 * n, 3, 0.6, 3.0);
    // Bass notes fall on each beat with drums and on every second beat without. The step below the
    // chord at q == 3 thus occurs only with drums, leading into the next bar; it can pass degree
    // -1 to noteHz.
    for (int q = 0; q < 4; q += st.drums ? 1 : 2)
      add(t0 + q * beat, beat * (st.drums ? 1 : 2), noteHz(st.root / 2, chord[0] - (q == 3 ? 1 : 0), st.minor), 0.22,
          0, 2, 0.01, 0.4);
    for (int e = 0; e < 8; ++e) {
      // A skipped eighth leaves last alone, so the melody resumes from where it stood.
      if (r.uni() < (st.drums ? 0.3 : 0.45)) continue;
      int step = static_cast<int>(r.next() % 5) - 2;
      // The melody walks up to two places at a time within -2 to 9. The place is then mapped onto
      // a chord tone, so it always fits the harmony: with last at 5 over {0, 2, 4}, the third tone
      // is taken an octave up, degree 11.
      last = std::clamp(last + step, -2, 9);
      int degree = chord[static_cast<size_t>(std::abs(last)) % 3] + 7 * (last > 4 ? 1 : 0);
      add(t0 + e * beat / 2, beat, noteHz(st.root * 2, degree, st.minor), 0.12, 0.4 * r.bi(), 2, 0.005, 0.25);
    }
    if (st.drums) {
      for (int q = 0; q < 4; ++q) {
        size_t a = static_cast<size_t>((t0 + q * beat) * rate);
        // Even beats are a kick, a sine that drops in pitch, and odd beats a burst of noise. The
        // noise draws from the melody's generator for each sample, so changing its length also
        // changes the melody of the following bars.
        for (size_t i = 0; i < static_cast<size_t>(0.15 * rate); ++i) {
          double t = static_cast<double>(i) / rate;
          float v = static_cast<float>((q % 2 == 0 ? std::sin(2 * kPi * (60 + 60 * std::exp(-t * 30)) * t) * 0.5
                                                   : r.bi() * 0.25) * std::exp(-t * 25));
          L[(a + i) % frames] += v;
          R[(a + i) % frames] += v;
        }
      }
    }
  }
  std::vector<float> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    out[2 * i] = L[i];
    out[2 * i + 1] = R[i];
  }
  // Scales the interleaved channels together, after the overlapping notes have been summed.
  normalise(out, 0.8);
  return out;
}

// An ambience bed: filtered noise (wind, water, hum) with sparse calls.
std::vector<float> bed(const std::string& id, double brightness, double hum, double callHz, double seconds) {
  Rng r(fnv(id));
  const int rate = kMusicRate;
  size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<float> out(frames * 2, 0);
  // Each channel filters its own random draws, which makes the noise wide, while the hum is the
  // same in both and sits in the middle.
  double lpL = 0, lpR = 0;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    // The swell completes whole cycles over the bed, so the loop closes.
    double swell = 0.6 + 0.4 * std::sin(2 * kPi * t * 3 / seconds);
    lpL += brightness * (r.bi() - lpL);
    lpR += brightness * (r.bi() - lpR);
    // The hum meets itself at the loop point only if hum times seconds is a whole number: 55 Hz
    // over 30 s is 1650 cycles.
    double h = hum > 0 ? 0.2 * std::sin(2 * kPi * hum * t) : 0;
    out[2 * i] = static_cast<float>(lpL * swell + h);
    out[2 * i + 1] = static_cast<float>(lpR * swell + h);
  }
  if (callHz > 0) {
    // One call for every three seconds on average, ten in a 30 s bed, at random places. Beds under
    // three seconds get none, so seconds - 1 is never negative here.
    for (int c = 0; c < static_cast<int>(seconds / 3); ++c) {
      // Starts stay out of the last second, so a quarter-second call ends before the loop point.
      size_t a = static_cast<size_t>((r.uni() * (seconds - 1)) * rate);
      double f = callHz * (0.8 + 0.4 * r.uni());
      double pan = r.bi();
      for (size_t i = 0; i < static_cast<size_t>(0.25 * rate) && a + i < frames; ++i) {
        double t = static_cast<double>(i) / rate;
        // The factor that grows with t makes the call rise in pitch, and the decay leaves about 3
        // percent of its level when it stops.
        double v = std::sin(2 * kPi * f * t * (1 + 0.3 * t)) * std::exp(-t * 14) * 0.3;
        out[2 * (a + i)] += static_cast<float>(v * (1 - pan) * 0.5);
        out[2 * (a + i) + 1] += static_cast<float>(v * (1 + pan) * 0.5);
      }
    }
  }
  normalise(out, 0.6);
  return out;
}

// The effect keys and how many takes each gets.
std::vector<std::pair<std::string, int>> effectKeys() {
  std::vector<std::pair<std::string, int>> out;
  // Builds "category/name" keys. The words matter beyond naming the file: effect picks its recipe
  // from them, so a renamed key may sound different.
  auto add = [&](const std::string& cat, std::initializer_list<const char*> names, int takes = 1) {
    for (const char* n : names) out.push_back({cat + "/" + n, takes});
  };
  add("arena", {"defeat", "start", "victory"});
  add("combat", {"block", "bow_shot", "critical_hit", "hit_slime", "throw", "wand_bolt_hit"});
  add("combat", {"arrow_hit_flesh", "hit_blade_flesh", "hit_blunt_flesh", "hit_player_soft"}, 2);
  add("combat", {"swing_axe", "swing_blunt", "swing_dagger", "swing_heavy", "swing_sword"}, 2);
  add("critter", {"bird_chirp", "bird_wings", "cat_meow", "cat_purr", "fox_steps", "fox_yip", "frog_croak", "frog_hop",
                  "salamander_steps", "snake_emerge"});
  add("forge", {"cooling", "enhance_fail", "enhance_success", "forging", "hammer", "salvage"});
  add("instance", {"boss_killed", "complete"});
  add("item", {"equip_armor", "equip_weapon", "potion_drink", "stash_deposit"});
  add("loot", {"coins", "drop", "drop_rare", "pickup"});
  add("monster", {"boss_intro", "generic_aggro", "generic_hurt", "generic_death", "insect_squeak"});
  for (const char* fam : {"rodent", "spider", "insect", "undead", "wolf", "slime", "bat", "ogre_giant", "humanoid"})
    for (const char* end : {"_aggro", "_hurt", "_death"}) out.push_back({std::string("monster/") + fam + end, 1});
  add("player", {"death", "level_up", "low_health", "revive", "xp_tick"});
  add("quest", {"accept", "complete", "progress", "ready", "unlock"});
  add("social", {"chat_send", "player_joined", "trade_complete"});
  add("spell", {"buff_generic", "chain_jump", "heal", "heal_friend", "leap", "light", "magic_shield_absorb",
                "magic_shield_up", "night_dash", "out_of_mana", "physical_cast", "pull", "push", "stealth_enter",
                "inferno", "hailstorm"});
  for (const char* el : {"fire", "ice", "lightning", "earth", "death", "blood"})
    for (const char* end : {"_cast", "_impact"}) out.push_back({std::string("spell/") + el + end, 1});
  add("status", {"bleed_tick", "burn_tick", "freeze_slow", "poison_tick", "stun"});
  add("step", {"grass", "sand", "snow", "stone", "wood", "forest", "crunchy", "ice", "water"}, 3);
  add("ui", {"click", "close_panel", "drag_item", "drop_item_slot", "error", "hotbar_ready", "not_ready", "open_panel",
             "slider_tick", "target", "toggle_on", "toggle_off", "open_bag", "close_bag"});
  add("world", {"altar_offer", "door_open", "door_close", "night_reign_begin", "night_reign_call", "night_reign_defeat",
                "night_reign_victory", "stairs_down", "stairs_up", "teleport_stone_warp", "thunder"});
  return out;
}

// Loaded before the first play, which would otherwise only load it: what a
// player does often and hears at once (the bag's pickups, the doors) too.
bool preloaded(const std::string& key) {
  return key.starts_with("ui/") || key.starts_with("step/") || key.starts_with("combat/") ||
         key.starts_with("loot/") || key.starts_with("world/door_") || key == "player/low_health" ||
         key == "monster/generic_hurt";
}

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so it is reported here along with a
  // failed write.
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

// The slash would otherwise make a folder: "step/grass_1" becomes "step_grass_1".
std::string fileName(const std::string& key) {
  std::string s = key;
  std::replace(s.begin(), s.end(), '/', '_');
  return s;
}

// Makes context names from floor numbers, negative ones included: -1 becomes "floor:-1".
json::array floorsOf(std::initializer_list<int> ids) {
  json::array a;
  for (int id : ids) a.emplace_back("floor:" + std::to_string(id));
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out;
  fs::path stamp;
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << "usage: soundgen --out <bundle>/assets [--stamp <file>]\n  writes the game's generated sounds\n";
    return 0;
  }
  // Arguments are read as pairs of flag and value; without an --out value the run stops with the
  // usage text and code 2.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--out") out = argv[i + 1];
    else if (a == "--stamp") stamp = argv[i + 1];
  }
  if (out.empty()) {
    std::cerr << "usage: soundgen --out <bundle>/assets [--stamp <file>]\n";
    return 2;
  }
  try {
    json::object doc;
    json::array sfx, music, ambience;
    for (const auto& [key, takes] : effectKeys()) {
      for (int t = 1; t <= takes; ++t) {
        // The recipe is given the plain key and the take number, not the numbered id.
        Buf b = effect(key, t);
        // The order counts: the peak is set first, then the ends are faded to zero. Interface
        // sounds are kept quieter than the rest.
        normalise(b.s, key.starts_with("ui/") ? 0.5 : 0.8);
        edges(b.s, b.rate);
        // Numbers are added only where there are several takes: "step/grass" gives "step/grass_1"
        // to "step/grass_3", while "ui/click" keeps its name.
        std::string id = takes > 1 ? key + "_" + std::to_string(t) : key;
        std::string file = "assets/audio/sfx/" + fileName(id) + ".wav";
        writeFile(out / "audio" / "sfx" / (fileName(id) + ".wav"), encodeWav16(b.s, 1, b.rate));
        // The length comes from the actual sample count, in whole milliseconds rounded down: 24000
        // samples at 48000 Hz give 500.
        json::object e{{"id", id}, {"file", file}, {"durationMs", static_cast<int64_t>(b.n() * 1000 / b.rate)}};
        if (key == "player/low_health") e["loop"] = true;
        if (preloaded(key)) e["preload"] = true;
        sfx.push_back(std::move(e));
      }
    }
    struct Track {
      const char* id;
      TrackStyle style;
      json::array contexts;
      double volume;
    };
    // Each style lists root, tempo, minor, target seconds and drums. The contexts are copied to
    // the catalogue as they stand, and an empty list leaves a track without any.
    std::vector<Track> tracks = {
        {"menu", {220, 72, false, 40, false}, {"screen:welcome"}, 0.9},
        {"vyre_watch", {196, 84, false, 48, false}, floorsOf({100, 101, 102, 103}), 0.8},
        {"east_meadow", {262, 96, false, 40, false}, {"ground:East Meadow"}, 0.8},
        {"cellars", {147, 66, true, 40, false}, floorsOf({-1, -2, -3}), 0.8},
        {"rat_warrens",
         {131, 110, true, 32, true},
         {"ground:Rat Tunnels", "ground:Spider Nest", "ground:The Cracked Wall"},
         0.8},
        {"kemet", {185, 90, true, 40, false}, floorsOf({200, 201, 202, 203, -101, -102}), 0.8},
        {"niflheim", {175, 70, true, 40, false}, floorsOf({300, 301, 302, 303, -201, -202}), 0.8},
        {"hallowmere", {156, 60, true, 40, false}, floorsOf({400, 401, 402, -301}), 0.8},
        {"isles", {233, 100, false, 40, false}, floorsOf({500, 501, 600, 601, 700}), 0.8},
        {"dungeon", {139, 76, true, 32, false}, {"instance:any"}, 0.8},
        {"boss", {110, 140, true, 24, true}, {"boss:any"}, 0.9},
        // Zorer Iziru's floor: the siege, and its last wave (asked for by id).
        {"night_reign", {104, 126, true, 32, true}, floorsOf({104}), 0.85},
        {"night_reign_final", {98, 152, true, 24, true}, {}, 0.95},
    };
    for (const auto& t : tracks) {
      auto samples = track(t.id, t.style);
      writeFile(out / "audio" / "music" / (std::string(t.id) + ".ogg"), encodeOgg(samples, 2, kMusicRate, 0.1f));
      music.push_back(json::object{{"id", t.id},
                                   {"file", std::string("assets/audio/music/") + t.id + ".ogg"},
                                   {"loop", true},
                                   {"volume", t.volume},
                                   {"contexts", t.contexts}});
    }
    struct Bed {
      const char* id;
      double brightness, hum, call, seconds;
      json::array contexts;
    };
    // The numbers are brightness, hum in Hz, call pitch in Hz and length in seconds. A 0 for hum
    // or call leaves that layer out.
    std::vector<Bed> beds = {
        {"wind_fields", 0.02, 0, 2800, 30, floorsOf({100, 101, 102, 103, 500, 501, 600, 601, 700})},
        {"wind_high", 0.05, 0, 0, 30, floorsOf({100, 101, 102, 103})},
        {"meadow_birds", 0.015, 0, 3400, 30, {"ground:East Meadow"}},
        {"cave_drips", 0.01, 55, 1200, 30, floorsOf({-1, -2, -3, -101, -102, -201, -202, -301})},
        {"cave_hum", 0.006, 48, 0, 30, floorsOf({-1, -2, -3})},
        {"desert_wind", 0.04, 0, 0, 30, floorsOf({200, 201, 202, 203})},
        {"snow_storm", 0.08, 0, 0, 30, floorsOf({300, 301, 302, 303})},
        {"marsh_night", 0.01, 0, 700, 30, floorsOf({400, 401, 402})},
        {"dungeon_hum", 0.005, 62, 0, 30, {"instance:any"}},
    };
    for (const auto& b : beds) {
      auto samples = bed(b.id, b.brightness, b.hum, b.call, b.seconds);
      writeFile(out / "audio" / "ambience" / (std::string(b.id) + ".ogg"), encodeOgg(samples, 2, kMusicRate, 0.0f));
      ambience.push_back(json::object{{"id", b.id},
                                      {"file", std::string("assets/audio/ambience/") + b.id + ".ogg"},
                                      {"loop", true},
                                      {"contexts", b.contexts}});
    }
    doc["music"] = std::move(music);
    doc["sfx"] = std::move(sfx);
    // Nothing here makes voices, so the list is written empty.
    doc["voice"] = json::array{};
    doc["ambience"] = std::move(ambience);
    std::string text = json::serialize(doc);
    // The catalogue is written after the sound files, so a run that fails on one of them does not
    // replace it.
    writeFile(out / "import" / "audio.json", std::vector<uint8_t>(text.begin(), text.end()));
    // The empty stamp file comes last, so it is written only when nothing before it threw.
    if (!stamp.empty()) writeFile(stamp, {});
  } catch (const std::exception& e) {
    std::cerr << "soundgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
