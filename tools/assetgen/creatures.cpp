// Monster strips (one parametric body per family), pets and critters.
#include <algorithm>
#include <cmath>

#include "painters.h"

namespace assetgen {

using vorthune::Rng;

namespace {

// Draws animated creature strips, pet icons and critter sheets by turning a name into a body
// family and a colour ramp. The shared path is bodyFor, then body(), which works out the swing of
// the frame and calls the matching BodyFrame method; these place their shapes as fractions of the
// box, so one drawing serves many sizes. Creature strips add an outline and, for families that
// stay on the ground, a shadow, and they hand tall figures to paintCharacter. Pets reuse the
// creature strip, while critters call body() directly with colours of their own.
enum class Body { rodent, bat, slime, spider, canine, undead, humanoid, insect, ghost, dragon, golem, bird, frog };

// Searches for each word anywhere in the name, and the first hit in table order wins: "ghost_wolf"
// is a canine because "wolf" stands before "ghost". The words are lower case, so the name must be
// too. A name without a match is a humanoid.
Body bodyFor(std::string_view name) {
  struct Word {
    std::string_view w;
    Body b;
  };
  static constexpr Word kWords[] = {
      {"rat", Body::rodent},     {"mouse", Body::rodent},   {"bat", Body::bat},         {"slime", Body::slime},
      {"ooze", Body::slime},     {"jelly", Body::slime},    {"spider", Body::spider},   {"wolf", Body::canine},
      {"hound", Body::canine},   {"dog", Body::canine},     {"fox", Body::canine},      {"cat", Body::canine},
      {"skeleton", Body::undead}, {"zombie", Body::undead}, {"ghoul", Body::undead},    {"lich", Body::undead},
      {"beetle", Body::insect},  {"scarab", Body::insect},  {"ant", Body::insect},      {"scorpion", Body::insect},
      {"ghost", Body::ghost},    {"wisp", Body::ghost},     {"spirit", Body::ghost},    {"wraith", Body::ghost},
      {"dragon", Body::dragon},  {"wyvern", Body::dragon},  {"drake", Body::dragon},    {"imp", Body::dragon},
      {"golem", Body::golem},    {"elemental", Body::golem}, {"pumpkin", Body::golem},  {"owl", Body::bird},
      {"raven", Body::bird},     {"crow", Body::bird},      {"bird", Body::bird},       {"frog", Body::frog},
      {"toad", Body::frog},      {"salamander", Body::frog},
  };
  for (const auto& w : kWords)
    if (name.find(w.w) != std::string_view::npos) return w.b;
  return Body::humanoid;
}

// Words in the name come before the family, so a "fire" slime is ember whatever its id. Only when
// no word matches does the id choose among the family's variants, which gives the same creature
// the same colour each time.
const Ramp& hueFor(Body b, std::string_view name, int64_t id) {
  if (name.find("fire") != std::string_view::npos || name.find("hell") != std::string_view::npos) return ramp::ember;
  if (name.find("death") != std::string_view::npos) return ramp::night;
  if (name.find("bronze") != std::string_view::npos) return ramp::copper;
  if (name.find("grey") != std::string_view::npos) return ramp::stone;
  if (name.find("green") != std::string_view::npos) return ramp::leaf;
  if (name.find("eagle") != std::string_view::npos) return ramp::dirt;
  if (name.find("rime") != std::string_view::npos) return ramp::frost;
  static const Ramp* kAny[] = {&ramp::stone, &ramp::dirt, &ramp::leaf, &ramp::arcane,
                               &ramp::rose,  &ramp::teal, &ramp::sand};
  switch (b) {
    case Body::undead: return ramp::bone;
    case Body::ghost: return id % 2 ? ramp::frost : ramp::jade;
    // A negative id can leave a remainder of -1 or -2, which takes the last branch: -1 gives
    // arcane, -3 gives leaf.
    case Body::slime: return id % 3 == 0 ? ramp::leaf : id % 3 == 1 ? ramp::sea : ramp::arcane;
    case Body::spider: return ramp::ash;
    case Body::rodent:
      // A king keeps the stone colour with any id; other rodents alternate between stone and dirt.
      return name.find("king") != std::string_view::npos ? ramp::stone : id % 2 ? ramp::stone : ramp::dirt;
    case Body::canine: return id % 2 ? ramp::stone : ramp::dirt;
    case Body::golem: return name.find("pumpkin") != std::string_view::npos ? ramp::ember : ramp::stone;
    // The sign is dropped first because % keeps it and a negative index would miss the table: -8
    // becomes 8, and 8 % 7 = 1 gives dirt.
    default: return *kAny[static_cast<size_t>(id < 0 ? -id : id) % 7];
  }
}

// One frame of a body in the pixmap's w x h box: `s` swings with the frame
// and drives the legs or wings. One member per family draws it.
struct BodyFrame {
  // Pixmap and ramp are references, so a frame is meant to live only as long as the call that
  // draws with it. The methods are const but still paint, since the pixmap is reached through the
  // reference.
  Pixmap& c;
  const Ramp& r;
  int w, h;
  // The box size again as doubles, for fractions, and the swing from -1 to 1.
  double W, H, s;
  // Turns a fraction of the width into pixels, not rounded: 0.3 is 4.8 in a 16-pixel box and 9.6
  // in one of 32. The casts at the drawing calls then cut off the decimals.
  double X(double k) const { return k * W; }
  double Y(double k) const { return k * H; }
  void eye(double x, double y, Argb col) const { c.put(static_cast<int>(x), static_cast<int>(y), col); }
  void rodent(bool king) const;
  void bat() const;
  void slime() const;
  void spider() const;
  void canine() const;
  void insect() const;
  void ghost() const;
  void dragon() const;
  void golem() const;
  void bird() const;
  void frog() const;
  void fighter(bool bones) const;
};

void BodyFrame::rodent(bool king) const {
  // Side view: a long curled tail, a round back, a pointed snout with a
  // pink nose, round ears and little feet, so it reads as a rat at 16 px.
  fillMask(c,
           strokeMask(w, h, {{X(0.2), Y(0.74)}, {X(0.06), Y(0.7)}, {X(0.04), Y(0.5 + 0.05 * s)}, {X(0.12), Y(0.4)}},
                      std::max(1.0, X(0.05))),
           ramp::flesh.base());
  // The two feet move in opposite directions and are at least 2 by 2 pixels in a small box. They
  // are drawn before the torso, which covers their upper ends.
  for (int k = 0; k < 2; ++k)
    c.rect(static_cast<int>(X(0.3 + 0.3 * k) + s * (k ? 1 : -1)), static_cast<int>(Y(0.84)),
           std::max(2, static_cast<int>(X(0.1))), std::max(2, static_cast<int>(Y(0.08))), ramp::flesh.dark());
  Mask torso = ellipseMask(w, h, X(0.45), Y(0.68), X(0.3), Y(0.19));
  Mask head = ellipseMask(w, h, X(0.72), Y(0.6), X(0.14), Y(0.13));
  // The snout is joined to the head before shading, so both are lit as one round form.
  head.unite(polygonMask(w, h, {{X(0.78), Y(0.52)}, {X(0.98), Y(0.66)}, {X(0.78), Y(0.72)}}));
  fillRound(c, torso, r, X(0.42), Y(0.6), X(0.3));
  fillRound(c, head, r, X(0.72), Y(0.55), X(0.16));
  // Fur ridge along the back.
  for (double k = 0.25; k < 0.62; k += 0.09) c.put(static_cast<int>(X(k)), static_cast<int>(Y(0.52)), r.high());
  // The radius has a floor of 1.5, because 7 percent of a 16-pixel box is only about 1.1.
  Mask ear = ellipseMask(w, h, X(0.66), Y(0.46), std::max(1.5, X(0.07)), std::max(1.5, Y(0.07)));
  fillRound(c, ear, r, X(0.66), Y(0.44), X(0.07));
  c.put(static_cast<int>(X(0.66)), static_cast<int>(Y(0.47)), ramp::flesh.lit());
  eye(X(0.78), Y(0.57), kOutline);
  // From 24 pixels on there is room for a second eye pixel and a bright one above. Both calls hang
  // on the condition through the comma.
  if (w >= 24) eye(X(0.78) + 1, Y(0.57), kOutline), eye(X(0.78), Y(0.57) - 1, ramp::ember.high());
  c.put(static_cast<int>(X(0.97)), static_cast<int>(Y(0.65)), ramp::rose.lit());
  if (king) {
    // A gold crown with three points and a red stone.
    const double cx = X(0.7), base = Y(0.47), cw = std::max(3.0, X(0.2)), chh = std::max(3.0, Y(0.16));
    // The middle point reaches 1.1 times the crown's height and the outer ones just 1.0; the
    // notches between them lie at half height.
    Mask crown = polygonMask(w, h,
                             {{cx - cw / 2, base},
                              {cx - cw / 2, base - chh},
                              {cx - cw / 4, base - chh * 0.5},
                              {cx, base - chh * 1.1},
                              {cx + cw / 4, base - chh * 0.5},
                              {cx + cw / 2, base - chh},
                              {cx + cw / 2, base}});
    fillBevel(c, crown, ramp::gold, 2);
    c.put(static_cast<int>(cx), static_cast<int>(base - chh * 0.35), ramp::ember.base());
  }
}

void BodyFrame::bat() const {
  // Rows count downwards, so a positive swing lowers the wing tips: in a 16-pixel box by 2.4
  // pixels at most. The root stays fixed and the rear point moves half as far, so the wing seems
  // to bend.
  const double lift = s * Y(0.15);
  for (int side = -1; side <= 1; side += 2) {
    Mask wing = polygonMask(w, h,
                            {{X(0.5), Y(0.5)},
                             {X(0.5 + side * 0.46), Y(0.3) + lift},
                             {X(0.5 + side * 0.4), Y(0.62) + lift * 0.5},
                             {X(0.5 + side * 0.2), Y(0.55)}});
    fillBevel(c, wing, r, 1);
  }
  // Drawn after the wings to cover the place where they meet.
  Mask torso = ellipseMask(w, h, X(0.5), Y(0.52), X(0.14), Y(0.18));
  fillRound(c, torso, r, X(0.5), Y(0.48), X(0.16));
  c.put(static_cast<int>(X(0.43)), static_cast<int>(Y(0.36)), r.lit());
  c.put(static_cast<int>(X(0.57)), static_cast<int>(Y(0.36)), r.lit());
  eye(X(0.45), Y(0.47), ramp::ember.high());
  eye(X(0.55), Y(0.47), ramp::ember.high());
}

void BodyFrame::slime() const {
  // Widens the blob as it gets flatter. At s = 1 the radii are 0.44 by 0.20 of the box, at s = -1
  // they are 0.32 by 0.32.
  const double squash = 0.06 * s;
  Mask blob = ellipseMask(w, h, X(0.5), Y(0.68 + squash / 2), X(0.38 + squash), Y(0.26 - squash));
  // Cuts the blob flat at 90 percent of the height. Its lower edge lies between 0.91 and 0.97 over
  // the cycle, so the base stays on the same row while the top moves.
  blob.subtract(rectMask(w, h, 0, static_cast<int>(Y(0.9)), w, h));
  fillRound(c, blob, r, X(0.5), Y(0.62), X(0.38));
  eye(X(0.4), Y(0.62), kOutline);
  eye(X(0.6), Y(0.62), kOutline);
  c.put(static_cast<int>(X(0.32)), static_cast<int>(Y(0.52)), r.high());
}

void BodyFrame::spider() const {
  // From above: eight jointed legs spread wide, a small head and a big
  // abdomen with a pale mark, red eyes. Dark body, lit knees, so it reads
  // as a spider on a dark floor.
  for (int k = 0; k < 4; ++k) {
    // Neighbouring leg pairs kick in opposite directions. The 1.2 is in pixels and does not grow
    // with the box.
    const double kick = (k % 2 ? s : -s) * 1.2;
    const double ky = 0.44 + 0.08 * k;
    for (int side = -1; side <= 1; side += 2) {
      const double kneeX = X(0.5 + side * (0.26 + 0.03 * k)), kneeY = Y(ky - 0.12 + 0.04 * k);
      Points leg = {
          {X(0.5), Y(0.56)}, {kneeX, kneeY}, {X(0.5 + side * (0.46 - 0.02 * k)) + kick, Y(ky + 0.2 + 0.06 * k)}};
      // The legs all start at the body's middle and are painted first, so that abdomen and head
      // hide their inner ends.
      fillMask(c, strokeMask(w, h, leg, 1), r.dark());
      c.put(static_cast<int>(kneeX), static_cast<int>(kneeY), r.lit());
    }
  }
  fillRound(c, ellipseMask(w, h, X(0.5), Y(0.7), X(0.2), Y(0.17)), r, X(0.5), Y(0.66), X(0.2));
  fillRound(c, ellipseMask(w, h, X(0.5), Y(0.47), X(0.12), Y(0.1)), r, X(0.5), Y(0.45), X(0.12));
  // The mark on the abdomen.
  c.put(static_cast<int>(X(0.5)), static_cast<int>(Y(0.66)), ramp::bone.lit());
  c.put(static_cast<int>(X(0.5)), static_cast<int>(Y(0.72)), ramp::bone.lit());
  // The step of one pixel is taken after the cast, so the mark is symmetric around its centre
  // column in any box.
  c.put(static_cast<int>(X(0.5)) - 1, static_cast<int>(Y(0.69)), ramp::bone.base());
  c.put(static_cast<int>(X(0.5)) + 1, static_cast<int>(Y(0.69)), ramp::bone.base());
  eye(X(0.45), Y(0.44), ramp::ember.high());
  eye(X(0.55), Y(0.44), ramp::ember.high());
}

void BodyFrame::canine() const {
  for (int k = 0; k < 4; ++k) {
    // Odd and even legs swing against each other by 5 percent of the width, which is 0.8 pixels in
    // a 16-pixel box, so the cast decides whether a leg moves at all.
    const double step = (k % 2 ? s : -s) * X(0.05);
    c.rect(static_cast<int>(X(0.22 + 0.17 * k) + step), static_cast<int>(Y(0.72)),
           std::max(1, static_cast<int>(X(0.08))), static_cast<int>(Y(0.2)), r.dark());
  }
  fillMask(c, strokeMask(w, h, {{X(0.15), Y(0.55)}, {X(0.03), Y(0.4 + 0.04 * s)}}, std::max(1.0, X(0.08))), r.base());
  Mask torso = ellipseMask(w, h, X(0.45), Y(0.6), X(0.32), Y(0.17));
  Mask head = ellipseMask(w, h, X(0.78), Y(0.45), X(0.15), Y(0.14));
  head.unite(polygonMask(w, h, {{X(0.84), Y(0.42)}, {X(0.99), Y(0.5)}, {X(0.84), Y(0.55)}}));
  // The ear joins the head's mask, as the muzzle does above, and is shaded with it.
  head.unite(polygonMask(w, h, {{X(0.7), Y(0.36)}, {X(0.74), Y(0.2)}, {X(0.8), Y(0.34)}}));
  fillRound(c, torso, r, X(0.45), Y(0.56), X(0.32));
  fillRound(c, head, r, X(0.78), Y(0.42), X(0.15));
  eye(X(0.82), Y(0.42), ramp::gold.high());
}

void BodyFrame::insect() const {
  // Three legs on each side, the middle pair moving against the other two. The shell drawn next
  // covers their inner ends.
  for (int k = 0; k < 3; ++k)
    for (int side = -1; side <= 1; side += 2)
      fillMask(
          c,
          strokeMask(w, h, {{X(0.5), Y(0.6 + 0.08 * k)}, {X(0.5 + side * 0.38) + (k % 2 ? s : -s), Y(0.55 + 0.12 * k)}},
                     1),
          kOutline);
  Mask shell = ellipseMask(w, h, X(0.5), Y(0.66), X(0.3), Y(0.24));
  fillRound(c, shell, r, X(0.5), Y(0.62), X(0.3));
  // The seam down the shell, drawn after the fill so that the shading does not cover it.
  c.vline(static_cast<int>(X(0.5)), static_cast<int>(Y(0.48)), static_cast<int>(Y(0.86)), r.dark());
  // The head is in the night ramp whatever colour the body has.
  fillRound(c, ellipseMask(w, h, X(0.5), Y(0.4), X(0.14), Y(0.1)), ramp::night, X(0.5), Y(0.4), X(0.14));
}

void BodyFrame::ghost() const {
  // Added to the sheet and the eyes alike, so the face moves with the body.
  const double bob = s * Y(0.04);
  Mask sheet = ellipseMask(w, h, X(0.5), Y(0.45) + bob, X(0.3), Y(0.28));
  // The lower edge is a zigzag: three tips at 0.85 and 0.88 of the height with notches at 0.75
  // between them.
  sheet.unite(polygonMask(w, h,
                          {{X(0.2), Y(0.45) + bob},
                           {X(0.8), Y(0.45) + bob},
                           {X(0.85), Y(0.85) + bob},
                           {X(0.65), Y(0.75) + bob},
                           {X(0.5), Y(0.88) + bob},
                           {X(0.35), Y(0.75) + bob},
                           {X(0.15), Y(0.85) + bob}}));
  fillRound(c, sheet, r, X(0.5), Y(0.4), X(0.3));
  eye(X(0.42), Y(0.42) + bob, kOutline);
  eye(X(0.58), Y(0.42) + bob, kOutline);
}

void BodyFrame::dragon() const {
  // The wing tips move by the full lift and the rear points by 0.3 of it, while the root stays at
  // the back.
  const double lift = s * Y(0.12);
  for (int side = -1; side <= 1; side += 2) {
    Mask wing = polygonMask(
        w, h,
        {{X(0.45), Y(0.5)}, {X(0.45 + side * 0.3), Y(0.12) + lift}, {X(0.45 + side * 0.42), Y(0.45) + lift * 0.3}});
    fillBevel(c, wing, r, 0 + 1);
  }
  fillMask(c, strokeMask(w, h, {{X(0.3), Y(0.7)}, {X(0.05), Y(0.8)}, {X(0.02), Y(0.65)}}, std::max(1.0, Y(0.08))),
           r.base());
  Mask torso = ellipseMask(w, h, X(0.45), Y(0.65), X(0.22), Y(0.18));
  Mask head = ellipseMask(w, h, X(0.74), Y(0.45), X(0.13), Y(0.12));
  // The neck is a thick stroke from the torso to the head and is shaded together with the head.
  // The 1.5 keeps it visible in a low box.
  head.unite(strokeMask(w, h, {{X(0.55), Y(0.6)}, {X(0.7), Y(0.48)}}, std::max(1.5, Y(0.12))));
  fillRound(c, torso, r, X(0.45), Y(0.6), X(0.22));
  fillRound(c, head, r, X(0.74), Y(0.42), X(0.13));
  eye(X(0.78), Y(0.42), ramp::gold.high());
}

void BodyFrame::golem() const {
  Mask m = rectMask(w, h, static_cast<int>(X(0.22)), static_cast<int>(Y(0.35)), static_cast<int>(X(0.56)),
                    static_cast<int>(Y(0.45)));
  m.unite(rectMask(w, h, static_cast<int>(X(0.32)), static_cast<int>(Y(0.15)), static_cast<int>(X(0.36)),
                   static_cast<int>(Y(0.22))));
  for (int k = 0; k < 2; ++k)
    m.unite(rectMask(w, h, static_cast<int>(X(0.26 + 0.3 * k) + (k ? s : -s)), static_cast<int>(Y(0.78)),
                     static_cast<int>(X(0.16)), static_cast<int>(Y(0.16))));
  // Body, head and feet are one mask by now, so a single bevel runs around the whole figure
  // without seams between the blocks.
  fillBevel(c, m, r, 1);
  eye(X(0.42), Y(0.25), ramp::gold.high());
  eye(X(0.58), Y(0.25), ramp::gold.high());
}

void BodyFrame::bird() const {
  const double lift = s * Y(0.2);
  Mask torso = ellipseMask(w, h, X(0.5), Y(0.58), X(0.25), Y(0.24));
  fillRound(c, torso, r, X(0.5), Y(0.52), X(0.25));
  // Here the wings come after the torso and lie over it, unlike the bat's.
  for (int side = -1; side <= 1; side += 2)
    fillBevel(
        c, polygonMask(w, h, {{X(0.5), Y(0.5)}, {X(0.5 + side * 0.48), Y(0.4) + lift}, {X(0.5 + side * 0.3), Y(0.7)}}),
        r, 1);
  fillBevel(c, polygonMask(w, h, {{X(0.48), Y(0.45)}, {X(0.58), Y(0.5)}, {X(0.48), Y(0.55)}}), ramp::gold, 1);
  eye(X(0.42), Y(0.42), kOutline);
  eye(X(0.58), Y(0.42), kOutline);
}

void BodyFrame::frog() const {
  // Only the positive half of the swing lifts the frog; in the other half it sits on the ground.
  // In a four-frame strip just frame 1 is in the air, by 20 percent of the height.
  const double hop = std::max(0.0, s) * Y(0.2);
  Mask m = ellipseMask(w, h, X(0.5), Y(0.62) - hop, X(0.42), Y(0.32));
  fillRound(c, m, r, X(0.5), Y(0.55) - hop, X(0.42));
  eye(X(0.35), Y(0.45) - hop, kOutline);
  eye(X(0.65), Y(0.45) - hop, kOutline);
}

// With bones set, the figure gets bone limbs, ribs and dark eyes; without it, the creature's own
// ramp is the skin and a pointed ear is added on the left.
void BodyFrame::fighter(bool bones) const {
  // A squat fighter for 16-px sprites; tall ones use the character skeleton.
  const Ramp& skin = bones ? ramp::bone : r;
  for (int k = 0; k < 2; ++k)
    c.rect(static_cast<int>(X(0.36 + 0.18 * k) + (k ? s : -s)), static_cast<int>(Y(0.72)),
           std::max(1, static_cast<int>(X(0.12))), static_cast<int>(Y(0.22)),
           bones ? ramp::bone.base() : ramp::dirt.dark());
  Mask torso = rectMask(w, h, static_cast<int>(X(0.32)), static_cast<int>(Y(0.45)), static_cast<int>(X(0.38)),
                        static_cast<int>(Y(0.3)));
  fillBevel(c, torso, bones ? ramp::ash : ramp::dirt, 1);
  // The ribs go on after the torso's fill, which would otherwise cover them.
  if (bones)
    for (double k : {0.52, 0.6, 0.68})
      c.hline(static_cast<int>(X(0.36)), static_cast<int>(X(0.66)), static_cast<int>(Y(k)), ramp::bone.lit());
  Mask head = ellipseMask(w, h, X(0.52), Y(0.32), X(0.2), Y(0.16));
  if (!bones) head.unite(polygonMask(w, h, {{X(0.3), Y(0.3)}, {X(0.12), Y(0.2)}, {X(0.32), Y(0.38)}}));
  fillRound(c, head, skin, X(0.52), Y(0.3), X(0.2));
  eye(X(0.46), Y(0.32), bones ? kOutline : ramp::gold.high());
  eye(X(0.6), Y(0.32), bones ? kOutline : ramp::gold.high());
  // Only the far end of the weapon follows the swing; the hand end stays in place.
  fillMask(c, strokeMask(w, h, {{X(0.72), Y(0.55)}, {X(0.9), Y(0.3 + 0.05 * s)}}, 1), ramp::steel.lit());
}

// One frame in a w x h box; `f` of `frames` drives the legs or wings.
void body(Pixmap& c, Body b, const Ramp& r, int f, int frames, std::string_view name = {}) {
  const int w = c.width(), h = c.height();
  // The same phase as poseFor in the character code: four frames give a swing of 0, 1, 0 and -1.
  // The max() keeps a frame count of 0 from dividing by zero.
  const BodyFrame frame{c, r, w, h, double(w), double(h), std::sin(2 * M_PI * f / std::max(1, frames))};
  switch (b) {
    // The crown depends on the name, which is empty by default, so callers that pass none get an
    // ordinary rodent.
    case Body::rodent: frame.rodent(name.find("king") != std::string_view::npos); break;
    case Body::bat: frame.bat(); break;
    case Body::slime: frame.slime(); break;
    case Body::spider: frame.spider(); break;
    case Body::canine: frame.canine(); break;
    case Body::insect: frame.insect(); break;
    case Body::ghost: frame.ghost(); break;
    case Body::dragon: frame.dragon(); break;
    case Body::golem: frame.golem(); break;
    case Body::bird: frame.bird(); break;
    case Body::frog: frame.frog(); break;
    // Undead and humanoid share one figure, and the comparison picks the bone version.
    case Body::undead:
    case Body::humanoid: frame.fighter(b == Body::undead); break;
  }
}

}  // namespace

Pixmap paintCreatureStrip(std::string_view className, int64_t id, int fw, int fh, int frames) {
  Pixmap strip(fw * frames, fh);
  // The word tables are in lower case, so the name is lowered once here for all later searches,
  // including those in paintCharacter.
  const std::string name = lowerText(className);
  const Body b = bodyFor(name);
  // Tall sprites of people (and the doll) use the character skeleton.
  if (fh >= 2 * fw || (b == Body::humanoid && fh > fw && name.find("npc") != std::string::npos)) {
    // The box shape alone can lead here: at twice the width or more, any family becomes a standing
    // person. Otherwise it takes a humanoid with "npc" in its name and a box higher than wide.
    CharacterSheet s = paintCharacter(name, frames);
    // Centres the 16-pixel figure and puts its feet on the lower edge: a 32 by 64 box gives an
    // offset of 8 across and 32 down.
    for (int f = 0; f < frames; ++f) strip.blit(s.sheet.crop(f * 16, 0, 16, 32), f * fw + (fw - 16) / 2, fh - 32);
    return strip;
  }
  const Ramp& r = hueFor(b, name, id);
  for (int f = 0; f < frames; ++f) {
    Pixmap c(fw, fh);
    body(c, b, r, f, frames, name);
    // The outline is made before the shadow is added, so that it follows the creature and not the
    // shadow.
    outline(c);
    Pixmap framed(fw, fh);
    // Bats, ghosts, birds and dragons fly and get no shadow. For the others it goes into the frame
    // first, under the body.
    if (b != Body::bat && b != Body::ghost && b != Body::bird && b != Body::dragon)
      groundShadow(framed, fw * 0.5, fh * 0.92, fw * 0.34, std::max(1.0, fh * 0.07));
    framed.blit(c, 0, 0);
    strip.copyFrom(framed, 0, 0, fw, fh, f * fw, 0);
  }
  return strip;
}

Pixmap paintPetStrip(std::string_view path, int fw, int fh, int frames) {
  const std::string stem = stemOf(path);
  // A pet has no id of its own, so a number below 97 is derived from its file stem; the same name
  // leads to the same colour variant.
  return paintCreatureStrip(stem, static_cast<int64_t>(seedFor(stem) % 97), fw, fh, frames);
}

Pixmap paintPetIcon(std::string_view stripPath, int fw, int fh, int frames) {
  const Pixmap strip = paintPetStrip(stripPath, fw, fh, frames);
  // The icon is square, at least 16 pixels wide, and is not scaled. A 24 by 16 frame gives a side
  // of 24 and is placed 4 rows down.
  const int side = std::max({16, fw, fh});
  Pixmap icon(side, side);
  // Only the first frame of the strip is used.
  icon.blit(strip.crop(0, 0, fw, fh), (side - fw) / 2, (side - fh) / 2);
  return icon;
}

Pixmap paintCritterSheet(std::string_view path, int fw, int fh, int frames, int rows) {
  const std::string stem = stemOf(path);
  Pixmap sheet(fw * frames, fh * rows);
  // "butterfly" contains none of the table's words and would become a humanoid, so it is given the
  // bat's wings here.
  const Body b = stem == "butterfly" ? Body::bat : stem == "salamander" ? Body::frog : bodyFor(stem);
  static const Ramp* kVariants[] = {&ramp::ember, &ramp::sea, &ramp::gold};
  for (int row = 0; row < rows; ++row)
    for (int f = 0; f < frames; ++f) {
      Pixmap c(fw, fh);
      // With several rows each row is a colour variant, and a fourth row starts again with ember.
      // With one row the stem picks the colour, and unknown critters are dirt.
      const Ramp& r = rows > 1 ? *kVariants[row % 3]
                      : stem == "fox"        ? ramp::ember
                      : stem == "salamander" ? ramp::ember
                      : stem == "frog"       ? ramp::leaf
                      : stem == "cat"        ? ramp::ash
                                             : ramp::dirt;
      // Passes no name, so a critter rat wears no crown even if its stem contains "king".
      body(c, b, r, f, frames);
      // Frames narrower than 8 pixels stay without an outline, and critters of any size get no
      // ground shadow.
      if (fw >= 8) outline(c);
      sheet.copyFrom(c, 0, 0, fw, fh, f * fw, row * fh);
    }
  return sheet;
}

}  // namespace assetgen
